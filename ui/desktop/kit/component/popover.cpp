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
  std::shared_ptr<Popover> popover(new Popover(std::move(anchor), std::move(content), ownership), toolkit::UiDeleter());
  popover->wire();
  return popover;
}

Popover::Popover(std::shared_ptr<toolkit::Node> anchor, std::shared_ptr<toolkit::Node> content,
                 ContentOwnership ownership)
    : panel_(std::move(anchor), std::move(content), ownership, "vesk-popover"),
      window_(toolkit::PopupWindow::create()) {
  window_->setContent(panel_.panel());
}

Popover::~Popover() = default;

void Popover::wire() {
  // The handlers hold the popover weakly: it owns its window and panel.
  const std::weak_ptr<Popover> self = weak_from_this();
  panel_.onAnchorLost([self] {
    if (std::shared_ptr<Popover> popover = self.lock()) popover->close();
  });
  window_->setOnHidden([self](toolkit::WindowEvent&) {
    if (std::shared_ptr<Popover> popover = self.lock()) popover->hidden();
  });
}

void Popover::show() {
  Util::requireFxThread();
  if (closed_) throw core::IllegalStateFailure("Popover is closed");
  if (window_->isShowing()) return;
  const std::shared_ptr<toolkit::Scene> scene = anchor()->getScene();
  if (!scene || !scene->getWindow()) throw core::IllegalStateFailure("Popover requires a window");
  core::FailurePtr failure = core::failureOf([&] {
    panel_.connect();
    window_->show(anchor(), toolkit::Side::BOTTOM, 0.0, 4.0);
    panel_.enter(0.0, -8.0);
  });
  if (failure) {
    panel_.disconnect();
    failure->raise();
  }
}

void Popover::hide() {
  Util::requireFxThread();
  window_->hide();
  panel_.disconnect();
}

bool Popover::isShowing() const { return window_->isShowing(); }

void Popover::hidden() {
  panel_.disconnect();
  // The callback may let go of the popover: it runs on a copy.
  if (const std::function<void()> onHidden = onHidden_) onHidden();
}

void Popover::close() {
  Util::requireFxThread();
  if (closed_) return;
  closed_ = true;
  hide();
  core::FailurePtr failure = core::failureOf([&] { panel_.close(); });
  window_->setOnHidden(nullptr);
  window_->setContent(nullptr);
  if (failure) failure->raise();
}

}  // namespace vesk::ui::desktop::kit
