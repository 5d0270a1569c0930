// The toolkit's clipboard, on Qt's offscreen platform: texts reach the
// clipboard through the UI thread, and a toolkit that does not run refuses.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include <cstdlib>
#include <memory>
#include <string>

#include "qorvex/runtime/desktop/browser_and_clipboard.hpp"
#include "qorvex/runtime/desktop/toolkit_clipboard.hpp"
#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/platform.hpp"

namespace qorvex::runtime {
namespace {

using vesk::ui::toolkit::Platform;

std::string onClipboard(Platform& platform) {
  std::string text;
  platform.runAndWait([&] { text = QGuiApplication::clipboard()->text().toStdString(); });
  return text;
}

TEST(ToolkitClipboardTest, TextsReachTheClipboardFromAnyThreadAndRefusalsAreCopyFailures) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  auto platform = std::make_shared<Platform>();
  auto clipboard = std::make_shared<ToolkitClipboard>(platform);
  EXPECT_EQ(clipboard->putText("before"), ClipboardAccess::Outcome::Refused);

  platform->startup([] {});
  WindowsPlatform windows(nullptr, clipboard);
  for (const std::string text : {"复制 \xF0\x9D\x84\x9E link", "", "https://example.test/ws/proxy/a?role=server"}) {
    windows.copy(text);
    EXPECT_EQ(onClipboard(*platform), text);
  }
  // On the UI thread itself the text is put there at once.
  ClipboardAccess::Outcome onUi = ClipboardAccess::Outcome::Refused;
  platform->runAndWait([&] { onUi = clipboard->putText("from the UI thread"); });
  EXPECT_EQ(onUi, ClipboardAccess::Outcome::Stored);
  EXPECT_EQ(onClipboard(*platform), "from the UI thread");

  platform->exit();
  platform->awaitTermination();
  std::string failure;
  try {
    windows.copy("after");
  } catch (const vesk::core::Failure& refused) {
    failure = refused.messageText();
  }
  EXPECT_EQ(failure, "复制失败");
}

}  // namespace
}  // namespace qorvex::runtime
