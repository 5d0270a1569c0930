/*
 * Shows a text panel by an anchor on hover or on lasting keyboard focus. Hover is handled by the
 * installed toolkit tool tip, focus by the delay_ timeline, which ends in show; both lead to the
 * same showing and hidden handlers, which connect and close the theme. attachOwner ties the
 * tooltip to the nearest open App, and close undoes all of this once. create must call wire after
 * the shared_ptr exists, because weak_from_this is empty inside the constructor.
 */
#include "ui/desktop/kit/component/kit_tooltip.hpp"

#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/app.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/desktop/kit/component/util.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/stage.hpp"

namespace vesk::ui::desktop::kit {

const core::execution::HostClassPtr& KitTooltip::javaClass() { return KitHostClasses::get().kitTooltip; }

std::shared_ptr<KitTooltip> KitTooltip::create(std::shared_ptr<toolkit::Node> anchor, const std::string* text) {
  if (!anchor || text == nullptr) throw core::NullPointerFailure();
  std::shared_ptr<KitTooltip> made(
      new KitTooltip(std::move(anchor), ConfigProvider::create(toolkit::Label::create(*text), ContentOwnership::Owned)),
      toolkit::UiDeleter());
  made->wire();
  return made;
}

KitTooltip::KitTooltip(std::shared_ptr<toolkit::Node> anchor, std::shared_ptr<ConfigProvider> panel)
    : anchor_(std::move(anchor)),
      tooltip_(toolkit::Tooltip::create()),
      panel_(std::move(panel)),
      delay_(toolkit::Timeline::create({toolkit::KeyFrame(kDelay, {})})) {
  panel_->getStyleClass().add("vesk-popover");
  theme_ = std::make_unique<ThemeConnection>(anchor_, panel_);
  // The window shows the panel alone: the tool tip's graphic stands for its text.
  tooltip_->setGraphic(panel_);
  // The same delay as the focus timeline, so pointer and focus wait equally long.
  tooltip_->setShowDelay(kDelay);
}

KitTooltip::~KitTooltip() = default;

void KitTooltip::wire() {
  // The handlers hold the tooltip weakly: it owns them.
  const std::weak_ptr<KitTooltip> self = weak_from_this();
  tooltip_->setOnShowing([self](toolkit::WindowEvent&) {
    if (auto made = self.lock()) made->theme_->connect();
  });
  tooltip_->setOnHidden([self](toolkit::WindowEvent&) {
    std::shared_ptr<KitTooltip> made = self.lock();
    if (!made) return;
    made->theme_->close();
    // Runs a copy, so the callback may call setOnHidden without destroying the function being
    // executed. The strong pointer above keeps the tooltip alive meanwhile.
    if (const std::function<void()> onHidden = made->onHidden_) onHidden();
  });
  delay_->setOnFinished([self](toolkit::ActionEvent&) {
    std::shared_ptr<KitTooltip> made = self.lock();
    if (made && made->anchor_->isFocused()) made->show();
  });
  toolkit::Tooltip::install(anchor_, tooltip_);
  // Both listeners are kept as members because close has to remove these very objects.
  focusListener_ = toolkit::InvalidationListener::of([self](toolkit::Observable&) {
    if (auto made = self.lock()) made->focusChanged();
  });
  anchor_->focusedProperty()->addListener(focusListener_);
  sceneListener_ = toolkit::InvalidationListener::of([self](toolkit::Observable&) {
    std::shared_ptr<KitTooltip> made = self.lock();
    if (!made) return;
    if (!made->anchor_->getScene()) {
      made->close();
    } else {
      made->attachOwner();
    }
  });
  anchor_->sceneProperty()->addListener(sceneListener_);
  // An anchor already placed under an App may see no scene change, so the first attempt is made
  // right away.
  attachOwner();
}

void KitTooltip::focusChanged() {
  if (anchor_->isFocused()) {
    delay_->playFromStart();
    return;
  }
  delay_->stop();
  // A pointer still resting on the anchor keeps the tooltip up after focus has left.
  if (!anchor_->hasPseudoClass("hover")) tooltip_->hide();
}

void KitTooltip::attachOwner() {
  // An expired owner_ means either that none was ever found or that the App is gone; both allow a
  // new search.
  if (closed_ || !owner_.expired()) return;
  for (std::shared_ptr<toolkit::Node> at = anchor_; at; at = at->getParent()) {
    auto app = std::dynamic_pointer_cast<App>(at);
    // A closed App is passed over and the climb goes on, so an open one further up can still take
    // the tooltip.
    if (!app || app->isClosed()) continue;
    app->own(shared_from_this());
    owner_ = app;
    return;
  }
}

void KitTooltip::show() {
  Util::requireFxThread();
  if (closed_ || tooltip_->isShowing()) return;
  const std::shared_ptr<toolkit::Scene> scene = anchor_->getScene();
  const std::shared_ptr<toolkit::Window> window = scene ? scene->getWindow() : nullptr;
  if (!window || !window->isShowing()) return;
  // Tried again here because moving the anchor under an App within the same scene does not change
  // its scene property.
  attachOwner();
  const std::optional<toolkit::Bounds> screen = anchor_->localToScreen(anchor_->getBoundsInLocal());
  if (!screen) return;
  // Aligned with the anchor's left edge and 4 below it: an anchor whose bottom is at 230 on screen
  // puts the tooltip at 234.
  tooltip_->show(anchor_, screen->getMinX(), screen->getMaxY() + 4.0);
}

void KitTooltip::hide() {
  Util::requireFxThread();
  tooltip_->hide();
}

bool KitTooltip::isShowing() const { return tooltip_->isShowing(); }

void KitTooltip::close() {
  Util::requireFxThread();
  if (closed_) return;
  // Set before anything else, so a close called again from the hidden callback returns at once,
  // and show and attachOwner do nothing from here on.
  closed_ = true;
  delay_->stop();
  tooltip_->hide();
  theme_->close();
  toolkit::Tooltip::uninstall(anchor_, tooltip_);
  anchor_->focusedProperty()->removeListener(focusListener_);
  anchor_->sceneProperty()->removeListener(sceneListener_);
  // A failing panel must not stop the cleanup: the failure is held until the graphic is detached
  // and the App has released the tooltip, and is raised last.
  core::FailurePtr failure = core::failureOf([&] { panel_->close(); });
  tooltip_->setGraphic(nullptr);
  if (std::shared_ptr<App> owner = owner_.lock()) owner->release(shared_from_this());
  owner_.reset();
  if (failure) failure->raise();
}

}  // namespace vesk::ui::desktop::kit
