// The notification-area icon on Qt's offscreen platform: its menu, what the
// icon and the menu's entries call, and the refusal without a notification area.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QSystemTrayIcon>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "qorvex/runtime/desktop/notification_tray.hpp"
#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/platform.hpp"

namespace qorvex::runtime {
namespace {

using vesk::ui::toolkit::Platform;

class NotificationTrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform = std::make_shared<Platform>();
    platform->startup([] {});
  }
  void TearDown() override {
    platform->exit();
    platform->awaitTermination();
  }

  // UI thread only.
  static QSystemTrayIcon* icon() {
    return QCoreApplication::instance()->findChild<QSystemTrayIcon*>(QString::fromLatin1(WindowsTray::kObjectName));
  }

  std::shared_ptr<Platform> platform;
};

TEST_F(NotificationTrayTest, AClickShowsAndTheMenuShowsOrExitsUntilClosed) {
  std::vector<std::string> called;  // UI thread, read after a blocking call
  WindowsTray tray(
      platform, [&] { called.emplace_back("show"); },
      [&] {
        called.emplace_back("exit");
        throw vesk::core::IllegalStateFailure("exit failed");
      },
      [] { return true; });

  std::vector<std::string> entries;
  bool visible = false;
  platform->runAndWait([&] {
    QSystemTrayIcon* shown = icon();
    ASSERT_NE(shown, nullptr);
    visible = shown->isVisible();
    EXPECT_EQ(shown->toolTip().toStdString(), "Qorvex CLI");
    EXPECT_FALSE(shown->icon().isNull());
    for (QAction* action : shown->contextMenu()->actions()) entries.push_back(action->text().toStdString());
    Q_EMIT shown->activated(QSystemTrayIcon::Trigger);
    Q_EMIT shown->activated(QSystemTrayIcon::Context);  // the menu opens itself
    Q_EMIT shown->activated(QSystemTrayIcon::DoubleClick);
    shown->contextMenu()->actions()[0]->trigger();
    shown->contextMenu()->actions()[1]->trigger();  // its failure stays in the icon
    shown->contextMenu()->actions()[0]->trigger();
  });
  EXPECT_TRUE(visible);
  EXPECT_EQ(entries, (std::vector<std::string>{"打开 Qorvex CLI", "退出"}));
  // Only the plain click shows: the secondary button opens the menu, and a
  // double click is not a show of its own.
  EXPECT_EQ(called, (std::vector<std::string>{"show", "show", "exit", "show"}));

  tray.close();
  bool gone = false;
  platform->runAndWait([&] { gone = icon() == nullptr; });
  EXPECT_TRUE(gone);
  tray.close();
}

TEST_F(NotificationTrayTest, TheToolkitsExitRemovesAnIconStillShown) {
  auto tray = std::make_unique<WindowsTray>(
      platform, [] {}, [] {}, [] { return true; });
  platform->exit();
  platform->awaitTermination();
  tray.reset();  // nothing of Qt is left to touch
}

TEST_F(NotificationTrayTest, WithoutANotificationAreaTheIconIsRefusedAndNothingStays) {
  std::string failure;
  try {
    // The offscreen desktop has no notification area.
    ToolkitNotificationArea(platform).attach([] {}, [] {});
  } catch (const vesk::core::Failure& refused) {
    failure = refused.messageText();
  }
  EXPECT_EQ(failure, "无法创建 Windows 托盘图标");
  bool none = false;
  platform->runAndWait([&] { none = icon() == nullptr; });
  EXPECT_TRUE(none);
}

}  // namespace
}  // namespace qorvex::runtime
