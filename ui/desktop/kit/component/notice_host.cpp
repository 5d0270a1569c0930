/*
 * Keeps at most one notice in an application frame in step with the state its caller sets. Changes
 * to the state or the scene first drop a shown notice that no longer fits, then call reconcile,
 * the one place that opens a new one. The notice's close callback comes back through
 * closedByItself, where `dismissing_` tells closes made here from closes made elsewhere.
 */
#include "ui/desktop/kit/component/notice_host.hpp"

#include <cmath>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/app.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/desktop/kit/component/notices.hpp"
#include "ui/desktop/kit/component/util.hpp"

namespace vesk::ui::desktop::kit {

const core::execution::HostClassPtr& NoticeHost::javaClass() { return KitHostClasses::get().noticeHost; }

NoticeHost::NoticeHost(bool notification)
    : Region("NoticeHost", makeWidget<QWidget>()), notification_(notification), onClosed_([] {}) {}

NoticeHost::~NoticeHost() = default;

std::shared_ptr<NoticeHost> NoticeHost::message() {
  // start() uses shared_from_this, which works only once a shared_ptr owns the host, so the
  // constructor can't call it.
  std::shared_ptr<NoticeHost> host(new NoticeHost(false), toolkit::UiDeleter());
  host->start();
  return host;
}

std::shared_ptr<NoticeHost> NoticeHost::notification() {
  std::shared_ptr<NoticeHost> host(new NoticeHost(true), toolkit::UiDeleter());
  host->start();
  return host;
}

void NoticeHost::start() {
  setManaged(false);
  const std::weak_ptr<NoticeHost> self =
      std::static_pointer_cast<NoticeHost>(std::static_pointer_cast<toolkit::Node>(shared_from_this()));
  // The host owns this listener, so capturing the host strongly would form a cycle and keep it
  // alive.
  sceneListener_ = toolkit::InvalidationListener::of([self](toolkit::Observable&) {
    std::shared_ptr<NoticeHost> host = self.lock();
    if (!host) return;
    host->dismiss();
    host->reconcile();
  });
  sceneProperty()->addListener(sceneListener_);
}

void NoticeHost::update(const std::string* text, double duration, bool open, std::function<void()> onClosed) {
  Util::requireFxThread();
  if (closed_) throw core::IllegalStateFailure("Notice is closed");
  if (!std::isfinite(duration) || !(duration > 0.0)) throw core::InvalidArgumentFailure("Duration must be positive");
  // Unchanged values leave the running notice and its timer alone. With 3000 stored, an update to
  // 5000 closes the toast, and reconcile opens another that runs for the full 5000 ms.
  if (text == nullptr || *text != text_ || duration != duration_) dismiss();
  if (text == nullptr) throw core::NullPointerFailure();
  text_ = *text;
  duration_ = duration;
  open_ = open;
  if (!onClosed) throw core::NullPointerFailure();
  onClosed_ = std::move(onClosed);
  reconcile();
}

void NoticeHost::content(std::shared_ptr<toolkit::Node> node) {
  if (node == content_) return;
  dismiss();
  content_ = std::move(node);
  reconcile();
}

void NoticeHost::dismiss() {
  if (!handle_) return;
  dismissing_ = true;
  // The close calls closedByItself before it returns, and `dismissing_` stops that call short of
  // the guest's callback. A failure is held until the flag is reset; otherwise later closes would
  // go unreported.
  core::FailurePtr failure = core::failureOf([&] { handle_->close(); });
  handle_ = nullptr;
  dismissing_ = false;
  if (failure) failure->raise();
}

void NoticeHost::reconcile() {
  if (closed_ || !open_ || !getScene()) {
    dismiss();
    return;
  }
  if (handle_) return;
  // A card can't be shown without content; content() reconciles again once there is a node.
  if (notification_ && !content_) return;
  std::shared_ptr<App> frame = App::containing(std::static_pointer_cast<toolkit::Node>(shared_from_this()));
  const std::weak_ptr<NoticeHost> self =
      std::static_pointer_cast<NoticeHost>(std::static_pointer_cast<toolkit::Node>(shared_from_this()));
  std::function<void()> onClose = [self] {
    if (std::shared_ptr<NoticeHost> host = self.lock()) host->closedByItself();
  };
  if (notification_) {
    handle_ = frame->getNotifications()->show(text_, content_, std::move(onClose));
  } else {
    handle_ = frame->getMessages()->show(text_, toolkit::Duration(duration_), std::move(onClose));
  }
}

void NoticeHost::closedByItself() {
  handle_ = nullptr;
  if (closed_ || dismissing_) return;
  // Cleared before the callback, so a reconcile from inside it doesn't reopen the notice.
  open_ = false;
  // The callback may update this host again: it runs on a copy.
  std::function<void()> onClosed = onClosed_;
  onClosed();
}

void NoticeHost::close() {
  Util::requireFxThread();
  if (closed_) return;
  // Set first: from here on update fails and reconcile can do nothing but dismiss.
  closed_ = true;
  if (sceneListener_) sceneProperty()->removeListener(sceneListener_);
  sceneListener_ = nullptr;
  dismiss();
  content_ = nullptr;
  // Lets go of whatever the guest's callback captured.
  onClosed_ = [] {};
}

}  // namespace vesk::ui::desktop::kit
