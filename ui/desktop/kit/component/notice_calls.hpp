#pragma once
// The host-call forms of the notice layers and the notice host (the `via`
// adapters of their declarations): texts as host texts, durations as the
// toolkit's duration values, actions as the binding runtime's runnables. A
// layer's `show` without an action shows without one.

#include <memory>
#include <string>

#include "runtime/binding/callback_proxies.hpp"
#include "ui/desktop/kit/component/duration_value.hpp"
#include "ui/desktop/kit/component/handle.hpp"
#include "ui/desktop/kit/component/notice_host.hpp"
#include "ui/desktop/kit/component/notices.hpp"

namespace vesk::ui::desktop::kit {

struct NoticeCalls {
  // Message. A null text or duration fails without a message.
  static std::int32_t getVisibleCount(Message& self) { return self.getVisibleCount(); }
  static std::shared_ptr<Handle> show(Message& self, const std::string* text, std::shared_ptr<DurationValue> duration);
  static std::shared_ptr<Handle> show(Message& self, const std::string* text, std::shared_ptr<DurationValue> duration,
                                      std::shared_ptr<binding::HostRunnable> onClose);
  static std::shared_ptr<Handle> success(Message& self, const std::string* text);

  // Notification.
  static std::shared_ptr<Handle> show(Notification& self, const std::string* title,
                                      std::shared_ptr<ui::toolkit::Node> content);
  static std::shared_ptr<Handle> show(Notification& self, const std::string* title,
                                      std::shared_ptr<ui::toolkit::Node> content,
                                      std::shared_ptr<binding::HostRunnable> onClose);

  // NoticeHost.
  static std::shared_ptr<NoticeHost> message() { return NoticeHost::message(); }
  static std::shared_ptr<NoticeHost> notification() { return NoticeHost::notification(); }
  static void close(NoticeHost& self) { self.close(); }
  static void content(NoticeHost& self, std::shared_ptr<ui::toolkit::Node> node) { self.content(std::move(node)); }
  static void dismiss(NoticeHost& self) { self.dismiss(); }
  static void update(NoticeHost& self, const std::string* text, double duration, bool open,
                     std::shared_ptr<binding::HostRunnable> onClosed);
};

}  // namespace vesk::ui::desktop::kit
