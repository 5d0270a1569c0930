/*
 * Shows a content panel in a popup window below an anchor and ties its lifetime to the anchor's
 * scene. Showing connects the theme and scene listener before opening the window; every hiding
 * path undoes both through disconnect. A hide started by the window itself arrives through the
 * hidden handler, so the cleanup does not depend on who caused it.
 */
#include "ui/desktop/kit/component/popover.hpp"

#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/desktop/kit/component/util.hpp"
#include "ui/toolkit/scene.hpp"

namespace vesk::ui::desktop::kit {

const core::execution::HostClassPtr& Popover::javaClass() { return KitHostClasses::get().popover; }

std::shared_ptr<Popover> Popover::create(std::shared_ptr<toolkit::Node> anchor, std::shared_ptr<toolkit::Node> content,
                                         ContentOwnership ownership) {
  if (!anchor) throw core::NullPointerFailure();
  std::shared_ptr<Popover> popover(
      new Popover(std::move(anchor), ConfigProvider::create(std::move(content), ownership)), toolkit::UiDeleter());
  // Wiring waits until the shared pointer exists, since weak_from_this would still be empty inside
  // the constructor.
  popover->wire();
  return popover;
}

Popover::Popover(std::shared_ptr<toolkit::Node> anchor, std::shared_ptr<ConfigProvider> panel)
    : anchor_(std::move(anchor)), panel_(std::move(panel)), window_(toolkit::PopupWindow::create()) {
  theme_ = std::make_unique<ThemeConnection>(anchor_, panel_);
  motion_ = std::make_unique<Motion>(panel_);
  panel_->getStyleClass().add("vesk-popover");
  window_->setContent(panel_);
}

Popover::~Popover() = default;

void Popover::wire() {
  // The handlers hold the popover weakly: it owns its window and listener.
  const std::weak_ptr<Popover> self = weak_from_this();
  sceneListener_ = toolkit::InvalidationListener::of([self](toolkit::Observable&) {
    std::shared_ptr<Popover> popover = self.lock();
    if (popover && !popover->anchor_->getScene()) popover->close();
  });
  window_->setOnHidden([self](toolkit::WindowEvent&) {
    if (std::shared_ptr<Popover> popover = self.lock()) popover->hidden();
  });
}

void Popover::show() {
  Util::requireFxThread();
  if (closed_) throw core::IllegalStateFailure("Popover is closed");
  if (window_->isShowing()) return;
  const std::shared_ptr<toolkit::Scene> scene = anchor_->getScene();
  if (!scene || !scene->getWindow()) throw core::IllegalStateFailure("Popover requires a window");
  // A failure at any step is held until disconnect has undone the steps already taken, then raised
  // to the caller.
  core::FailurePtr failure = core::failureOf([&] {
    theme_->connect();
    if (!listening_) {
      anchor_->sceneProperty()->addListener(sceneListener_);
      listening_ = true;
    }
    window_->show(anchor_, toolkit::Side::BOTTOM, 0.0, 4.0);
    motion_->enter(0.0, -8.0);
  });
  if (failure) {
    disconnect();
    failure->raise();
  }
}

void Popover::hide() {
  Util::requireFxThread();
  window_->hide();
  // The window's handler may already have disconnected; the listening_ flag keeps the listener
  // from being removed twice.
  disconnect();
}

bool Popover::isShowing() const { return window_->isShowing(); }

void Popover::hidden() {
  disconnect();
  // The callback may let go of the popover: it runs on a copy.
  if (const std::function<void()> onHidden = onHidden_) onHidden();
}

void Popover::disconnect() {
  motion_->finish();
  theme_->close();
  if (listening_) {
    anchor_->sceneProperty()->removeListener(sceneListener_);
    listening_ = false;
  }
}

void Popover::close() {
  Util::requireFxThread();
  if (closed_) return;
  // Set before hiding, because the hidden callback can run during it: a nested close then returns
  // at once and a nested show is refused.
  closed_ = true;
  hide();
  motion_->close();
  // The failure is kept so that the window still lets go of its handler and content before it is
  // raised. The handler is cleared only after hide, so closing a shown popover can still report
  // its hiding.
  core::FailurePtr failure = core::failureOf([&] { panel_->close(); });
  window_->setOnHidden(nullptr);
  window_->setContent(nullptr);
  if (failure) failure->raise();
}

}  // namespace vesk::ui::desktop::kit
