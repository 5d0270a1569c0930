/*
 * Shows a panel in its own window-modal stage, owned by the window that holds the anchor node.
 * show() ties the modal to that window, remembers the focus, connects the panel and opens the
 * stage; disconnect() undoes the connection and gives the focus back. Escape, a lost anchor and
 * close() all lead through hide(). Closing is final, while a hidden modal can be shown again.
 */
#include "ui/desktop/kit/component/modal.hpp"

#include <algorithm>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/desktop/kit/component/util.hpp"
#include "ui/toolkit/platform.hpp"
#include "ui/toolkit/scene.hpp"

namespace vesk::ui::desktop::kit {

const core::execution::HostClassPtr& Modal::javaClass() { return KitHostClasses::get().modal; }

std::shared_ptr<Modal> Modal::create(std::shared_ptr<toolkit::Node> anchor, const std::string* title,
                                     std::shared_ptr<toolkit::Node> content, ContentOwnership ownership) {
  if (!anchor) throw core::NullPointerFailure();
  std::shared_ptr<Modal> modal(new Modal(std::move(anchor), std::move(content), ownership), toolkit::UiDeleter());
  // Wiring waits until the shared pointer exists: in the constructor weak_from_this() would be
  // empty and no handler could reach the modal.
  modal->wire(title == nullptr ? std::string() : *title);
  return modal;
}

Modal::Modal(std::shared_ptr<toolkit::Node> anchor, std::shared_ptr<toolkit::Node> content, ContentOwnership ownership)
    : panel_(std::move(anchor), std::move(content), ownership, "vesk-card"),
      stage_(toolkit::Stage::create(toolkit::Platform::instance())) {
  stage_->initStyle(toolkit::StageStyle::DECORATED);
}

Modal::~Modal() = default;

void Modal::wire(const std::string& title) {
  stage_->setTitle(title);
  stage_->initModality(toolkit::Modality::WINDOW_MODAL);
  stage_->setScene(toolkit::Scene::create(panel(), 1.0, 1.0));
  // The handlers hold the modal weakly: it owns its stage and panel.
  const std::weak_ptr<Modal> self = weak_from_this();
  panel_.onAnchorLost([self] {
    if (std::shared_ptr<Modal> modal = self.lock()) modal->close();
  });
  stage_->setOnHidden([self](toolkit::WindowEvent&) {
    std::shared_ptr<Modal> modal = self.lock();
    if (!modal) return;
    // Runs before the onHidden callback, so the callback finds the panel disconnected. The
    // callback is copied, so it may replace itself while running.
    modal->disconnect();
    if (const std::function<void()> onHidden = modal->onHidden_) onHidden();
  });
  panel()->setOnKeyPressed([self](toolkit::KeyEvent& event) {
    if (event.getCode() != toolkit::KeyCode::ESCAPE) return;
    if (std::shared_ptr<Modal> modal = self.lock()) modal->hide();
    event.consume();
  });
}

void Modal::show() {
  Util::requireFxThread();
  if (closed_) throw core::IllegalStateFailure("Modal is closed");
  if (stage_->isShowing()) return;
  const std::shared_ptr<toolkit::Scene> scene = panel_.anchor()->getScene();
  const std::shared_ptr<toolkit::Window> window = scene ? scene->getWindow() : nullptr;
  if (!window) throw core::IllegalStateFailure("Modal requires a window");
  const bool first = !ownerSet_;
  if (first) {
    stage_->initOwner(window);
    owner_ = window;
    // The owner is fixed by the first showing. A later show() from another window fails, as it
    // does when the first owner is gone, since the expired pointer is null.
    ownerSet_ = true;
  } else if (owner_.lock() != window) {
    throw core::IllegalStateFailure("Create a new modal after moving to another window");
  }
  // Taken before the stage opens and can draw the focus away.
  previousFocus_ = scene->getFocusOwner();
  core::FailurePtr failure = core::failureOf([&] {
    panel_.connect();
    if (first) fitScene();
    stage_->show();
    panel_.enter(0.0, 18.0);
  });
  // A failure midway would leave the panel connected, so it is disconnected before the failure is
  // raised again.
  if (failure) {
    disconnect();
    failure->raise();
  }
}

void Modal::fitScene() {
  // The window takes its scene's size before it first shows: the panel's
  // preferred size, as its theme and sheets make it; later showings keep
  // the window's size.
  const std::shared_ptr<toolkit::Scene> scene = stage_->getScene();
  scene->applyCss();
  const double width = std::max(1.0, panel()->prefWidth(-1));
  // The height is asked for the width just chosen: a preferred width of 400 gives prefHeight(400).
  // The floor of 1 keeps an empty panel from giving a zero size.
  const double height = std::max(1.0, panel()->prefHeight(width));
  stage_->setScene(nullptr);
  scene->resize(width, height);
  stage_->setScene(scene);
}

void Modal::hide() {
  Util::requireFxThread();
  stage_->hide();
  disconnect();
}

bool Modal::isShowing() const { return stage_->isShowing(); }

void Modal::disconnect() {
  panel_.disconnect();
  const std::shared_ptr<toolkit::Node> focus = previousFocus_.lock();
  // Forgotten before the request, so a second disconnect(), as when hide() follows the hidden
  // handler, doesn't move the focus again.
  previousFocus_.reset();
  if (focus && focus->getScene()) focus->requestFocus();
}

void Modal::close() {
  Util::requireFxThread();
  if (closed_) return;
  // Set before hiding, so a close() made from the hidden callback returns at once.
  closed_ = true;
  hide();
  // A failure of the panel is held back until the stage has been emptied and closed, then raised.
  core::FailurePtr failure = core::failureOf([&] { panel_.close(); });
  stage_->setOnHidden(nullptr);
  stage_->setScene(nullptr);
  // The stage goes now rather than with the last reference to the modal.
  stage_->close();
  if (failure) failure->raise();
}

}  // namespace vesk::ui::desktop::kit
