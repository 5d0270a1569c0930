#include "qorvex/runtime/desktop/browser_and_clipboard.hpp"

#include "qorvex/runtime/native/linux_platform.hpp"
#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime {

using vesk::core::IllegalStateFailure;

WindowsPlatform::WindowsPlatform(std::shared_ptr<ShellOpener> opener, std::shared_ptr<ClipboardAccess> clipboard)
    : opener_(opener ? std::move(opener) : defaultShellOpener()), clipboard_(std::move(clipboard)) {}

void WindowsPlatform::browse(const std::string& address) const {
  int code = opener_->open(address);
  if (code != 0) throw IllegalStateFailure("Windows 无法打开默认浏览器，错误码 " + std::to_string(code));
}

void WindowsPlatform::copy(const std::string& text) const {
  if (!clipboard_) throw IllegalStateFailure("复制失败");
  switch (clipboard_->putText(text)) {
    case ClipboardAccess::Outcome::Stored: return;
    case ClipboardAccess::Outcome::Busy: throw IllegalStateFailure("剪贴板正被占用，请重试");
    case ClipboardAccess::Outcome::Refused: throw IllegalStateFailure("复制失败");
  }
  throw vesk::core::NoMatchingCaseFailure("clipboard outcome");
}

}  // namespace qorvex::runtime
