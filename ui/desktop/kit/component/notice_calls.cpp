/*
 * Turns calls whose texts, durations and actions arrive as pointers into calls on the two notice
 * layers and the notice host. The layer forms reject a null text here, before the layer is
 * reached, and pass actions through actionOf. The shorter show forms forward to the longer ones
 * with a null action, so checks and conversions stand in one place.
 */
#include "ui/desktop/kit/component/notice_calls.hpp"

#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/app_calls.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"

namespace vesk::ui::desktop::kit {
namespace {

// The result refers to the caller's string and is valid only as long as that string is.
const std::string& requiredNoticeText(const std::string* text) {
  if (text == nullptr) throw core::NullPointerFailure();
  return *text;
}

}  // namespace

const core::execution::HostClassPtr& DurationValue::javaClass() { return KitHostClasses::get().duration; }

std::shared_ptr<Handle> NoticeCalls::show(Message& self, const std::string* text,
                                          std::shared_ptr<DurationValue> duration) {
  return show(self, text, std::move(duration), nullptr);
}

std::shared_ptr<Handle> NoticeCalls::show(Message& self, const std::string* text,
                                          std::shared_ptr<DurationValue> duration,
                                          std::shared_ptr<binding::HostRunnable> onClose) {
  const std::string& shown = requiredNoticeText(text);
  if (!duration) throw core::NullPointerFailure();
  return self.show(shown, duration->duration(), actionOf(std::move(onClose)));
}

std::shared_ptr<Handle> NoticeCalls::success(Message& self, const std::string* text) {
  return self.success(requiredNoticeText(text));
}

std::shared_ptr<Handle> NoticeCalls::show(Notification& self, const std::string* title,
                                          std::shared_ptr<toolkit::Node> content) {
  return show(self, title, std::move(content), nullptr);
}

std::shared_ptr<Handle> NoticeCalls::show(Notification& self, const std::string* title,
                                          std::shared_ptr<toolkit::Node> content,
                                          std::shared_ptr<binding::HostRunnable> onClose) {
  // Null content is not checked here; Notification::show rejects it.
  return self.show(requiredNoticeText(title), std::move(content), actionOf(std::move(onClose)));
}

void NoticeCalls::update(NoticeHost& self, const std::string* text, double duration, bool open,
                         std::shared_ptr<binding::HostRunnable> onClosed) {
  // The text goes on as a pointer because NoticeHost::update checks the closed state and the
  // duration before it fails on a null text.
  self.update(text, duration, open, actionOf(std::move(onClosed)));
}

}  // namespace vesk::ui::desktop::kit
