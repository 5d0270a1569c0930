#include "qorvex/runtime/desktop/toolkit_clipboard.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/platform.hpp"

namespace qorvex::runtime {
namespace {

// UI thread only.
ClipboardAccess::Outcome store(const std::string& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return ClipboardAccess::Outcome::Refused;
  const QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  clipboard->setText(value, QClipboard::Clipboard);
  return clipboard->text(QClipboard::Clipboard) == value ? ClipboardAccess::Outcome::Stored
                                                         : ClipboardAccess::Outcome::Refused;
}

}  // namespace

ToolkitClipboard::ToolkitClipboard(std::shared_ptr<vesk::ui::toolkit::Platform> platform)
    : platform_(std::move(platform)) {
  if (!platform_) throw vesk::core::NullPointerFailure("platform");
}

ClipboardAccess::Outcome ToolkitClipboard::putText(const std::string& text) {
  if (platform_->isFxApplicationThread()) return store(text);
  Outcome outcome = Outcome::Refused;
  try {
    platform_->runAndWait([&] { outcome = store(text); });
  } catch (const vesk::core::IllegalStateFailure&) {
    // The toolkit is not running: nothing can reach the clipboard.
    return Outcome::Refused;
  }
  return outcome;
}

}  // namespace qorvex::runtime
