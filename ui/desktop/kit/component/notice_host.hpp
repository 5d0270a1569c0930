#pragma once
// The placeholder a guest notice mounts: an empty region, unmanaged, that
// takes no room where it is declared. While its notice is open and the host
// is in a scene below an application frame, it keeps exactly one notice shown
// in that frame's message or notification layer; a close it did not cause
// itself (the toast's timer, the card's button, the frame's close) sets open
// to false and runs the guest's callback. A new text or duration, a new
// content node, a scene change, open set to false and `dismiss` close the
// shown notice without reporting it. UI thread only.

#include <functional>
#include <memory>
#include <string>

#include "runtime/interpreter/execution/resources.hpp"
#include "ui/desktop/kit/component/handle.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/region.hpp"

namespace vesk::ui::desktop::kit {

class NoticeHost final : public ui::toolkit::Region, public interpreter::HostResource {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<NoticeHost> message();
  static std::shared_ptr<NoticeHost> notification();
  ~NoticeHost() override;

  // The guest's state, once per render: "Notice is closed" on a closed host,
  // "Duration must be positive" unless the duration (milliseconds) is finite
  // and above 0; a null text or callback fails without a message.
  void update(const std::string* text, double duration, bool open, std::function<void()> onClosed);
  void content(std::shared_ptr<ui::toolkit::Node> node);
  void dismiss();
  void close() override;

  bool isOpen() const noexcept { return open_; }
  bool isShowing() const noexcept { return handle_ != nullptr; }

 private:
  explicit NoticeHost(bool notification);
  void start();
  void reconcile();
  void closedByItself();

  bool notification_;
  std::string text_;
  std::shared_ptr<ui::toolkit::Node> content_;
  std::shared_ptr<Handle> handle_;
  std::function<void()> onClosed_;
  std::shared_ptr<ui::toolkit::InvalidationListener> sceneListener_;
  double duration_ = 3000.0;
  bool open_ = false;
  bool closed_ = false;
  bool dismissing_ = false;
};

}  // namespace vesk::ui::desktop::kit
