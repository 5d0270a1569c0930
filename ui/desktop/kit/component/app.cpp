/*
 * Builds the frame in two steps and takes it apart in one. Creation makes the object first, then
 * wires up the content, overlay layer and notice stacks, which need a shared pointer to it.
 * Closeables and closing actions gather in two lists; close works through the first, shuts the
 * provider down, then runs the second.
 */
#include "ui/desktop/kit/component/app.hpp"

#include <algorithm>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/desktop/kit/component/notices.hpp"
#include "ui/desktop/kit/component/util.hpp"

namespace vesk::ui::desktop::kit {

const core::execution::HostClassPtr& App::javaClass() { return KitHostClasses::get().app; }

App::App(ContentOwnership ownership) : ConfigProvider(ownership) {}

App::~App() = default;

std::shared_ptr<App> App::create(std::shared_ptr<toolkit::Node> content, ContentOwnership ownership) {
  // The frame must be owned by a shared_ptr before startApp runs, because shared_from_this() would
  // throw std::bad_weak_ptr inside the constructor.
  std::shared_ptr<App> app(new App(ownership), toolkit::UiDeleter());
  app->start();
  app->startApp(std::move(content));
  return app;
}

void App::startApp(std::shared_ptr<toolkit::Node> content) {
  setContent(std::move(content));
  const std::shared_ptr<App> self =
      std::static_pointer_cast<App>(std::static_pointer_cast<toolkit::Node>(shared_from_this()));
  overlay_ = OverlayLayer::create();
  messages_ = Message::create(self);
  notifications_ = Notification::create(self);
  getChildren().add(overlay_);
}

void App::own(std::shared_ptr<interpreter::HostResource> closeable) {
  Util::requireFxThread();
  if (isClosed()) throw core::IllegalStateFailure("Component root is closed");
  if (!closeable) throw core::NullPointerFailure();
  if (std::find(owned_.begin(), owned_.end(), closeable) != owned_.end()) return;
  owned_.push_back(std::move(closeable));
}

void App::release(const std::shared_ptr<interpreter::HostResource>& closeable) {
  Util::requireFxThread();
  auto found = std::find(owned_.begin(), owned_.end(), closeable);
  if (found != owned_.end()) owned_.erase(found);
}

void App::onClose(std::function<void()> action) {
  if (!action) throw core::NullPointerFailure();
  if (isClosed()) {
    action();
    return;
  }
  onClose_.push_back(std::move(action));
}

void App::close() {
  Util::requireFxThread();
  if (isClosed()) return;
  // Moving the list out first lets a closeable call release() on the frame while it is being
  // closed without disturbing the loop below.
  std::vector<std::shared_ptr<interpreter::HostResource>> owned = std::move(owned_);
  owned_.clear();
  std::shared_ptr<core::Failure> kept;
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
    core::FailurePtr failure = core::failureOf([&] { (*it)->close(); });
    if (!failure) continue;
    if (!kept) {
      // With A, B and C registered in that order, C closes first. If C and A fail, C's failure
      // goes into the new one, A's is added as suppressed, and B is still closed in between.
      kept = std::make_shared<core::IllegalStateFailure>("Component cleanup failed", failure);
    } else {
      kept->addSuppressed(failure);
    }
  }
  closeProvider();
  std::vector<std::function<void()>> actions = std::move(onClose_);
  onClose_.clear();
  for (const std::function<void()>& action : actions) action();
  if (kept) kept->raise();
}

std::shared_ptr<App> App::containing(const std::shared_ptr<toolkit::Node>& node) {
  if (!node) throw core::NullPointerFailure();
  // The walk starts at the parent, so a frame passed in is not its own answer. It ends at the
  // nearest frame, even a closed one with an open frame further out.
  for (std::shared_ptr<toolkit::Node> at = node->getParent(); at; at = at->getParent()) {
    if (auto app = std::dynamic_pointer_cast<App>(at)) {
      if (app->isClosed()) throw core::IllegalStateFailure("Component root is closed");
      return app;
    }
  }
  throw core::IllegalStateFailure("Node must belong to an App");
}

}  // namespace vesk::ui::desktop::kit
