// The UI thread: start-up, the order and thread of queued actions, failures
// that stay inside the loop, blocking calls, and the end of the toolkit.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/platform.hpp"

namespace vesk::ui::toolkit {
namespace {

// Each test plays the part of the application's own thread: it hands work to the UI thread through
// startup, runLater or runAndWait, then reads what that work left in its local variables. Those
// variables carry no locks. A test reads them only after a blocking call, usually an empty
// runAndWait that queues behind the earlier actions, or after awaitTermination.
class PlatformTest : public ::testing::Test {
 protected:
  // The last argument 0 leaves a platform plugin that the environment already names in place. It
  // has to be set before startup makes the QApplication, which reads it then.
  void SetUp() override { ::setenv("QT_QPA_PLATFORM", "offscreen", 0); }
};

// Turns the outcome of a call into text that can be compared: the failure's message, "" for a
// failure without one, and "no failure" when the body returns normally, so a call that wrongly
// succeeds shows up as a mismatch.
std::string failureText(const std::function<void()>& body) {
  core::FailurePtr failure = core::failureOf(body);
  return failure ? failure->message().value_or("") : "no failure";
}

TEST_F(PlatformTest, TheFirstActionAndThenEveryQueuedOneRunInOrderOnTheUiThread) {
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  Platform platform;
  std::vector<int> ran;  // touched on the UI thread only, read after a blocking call
  bool firstOnUi = false;
  bool applicationInFirst = false;
  std::thread::id uiThread;
  platform.startup([&] {
    firstOnUi = platform.isFxApplicationThread();
    applicationInFirst = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    uiThread = std::this_thread::get_id();
    ran.push_back(0);
  });
  EXPECT_FALSE(platform.isFxApplicationThread());

  // Two threads queue at once: each one's actions keep their order.
  std::vector<int> fromOther;
  std::thread other([&] {
    // The index is captured by value because the loop has moved on by the time the action runs.
    // The vector is touched by the actions alone until the blocking call, so both threads can
    // queue without a lock.
    for (int i = 0; i < 500; ++i) platform.runLater([&, i] { fromOther.push_back(i); });
  });
  bool allOnUi = true;
  for (int i = 1; i <= 500; ++i) {
    platform.runLater([&, i] {
      allOnUi = allOnUi && std::this_thread::get_id() == uiThread;
      ran.push_back(i);
    });
  }
  // Joined before the blocking call, so that all 500 actions of the other thread are already
  // queued ahead of the empty one. Without the join the checks below could run too early.
  other.join();
  platform.runAndWait([] {});

  EXPECT_TRUE(firstOnUi);
  EXPECT_TRUE(applicationInFirst);
  EXPECT_TRUE(allOnUi);
  // The 0 pushed by the startup action plus 1 to 500 from the loop; index and value agree only if
  // the startup action ran first and nothing was reordered.
  ASSERT_EQ(ran.size(), 501U);
  for (int i = 0; i <= 500; ++i) EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
  ASSERT_EQ(fromOther.size(), 500U);
  for (int i = 0; i < 500; ++i) EXPECT_EQ(fromOther[static_cast<std::size_t>(i)], i);
}

TEST_F(PlatformTest, AFailingActionIsLoggedAndKeptWhileTheNextOnesRun) {
  Platform platform;
  platform.startup([] {});
  bool after = false;
  ::testing::internal::CaptureStderr();
  // One toolkit failure and one standard exception, since the loop has to survive both kinds. Both
  // are logged, but firstFailure keeps the earlier one.
  platform.runLater([] { throw core::IllegalStateFailure("first fault"); });
  platform.runLater([] { throw std::runtime_error("second fault"); });
  platform.runLater([&] { after = true; });
  // Queued behind the three actions, so both faults have reached stderr before the capture ends.
  platform.runAndWait([] {});
  const std::string logged = ::testing::internal::GetCapturedStderr();

  EXPECT_TRUE(after);
  ASSERT_NE(platform.firstFailure(), nullptr);
  EXPECT_EQ(platform.firstFailure()->message().value_or(""), "first fault");
  EXPECT_NE(logged.find("GUI callback aborted"), std::string::npos) << logged;
  EXPECT_NE(logged.find("second fault"), std::string::npos) << logged;

  // A blocking call's own failure goes to its caller, not to the log.
  EXPECT_EQ(failureText([&] { platform.runAndWait([] { throw core::IoFailure("clipboard busy"); }); }),
            "clipboard busy");
}

TEST_F(PlatformTest, ExitRunsWhatWasQueuedThenTheHooksAndDropsLaterWork) {
  Platform platform;
  std::vector<std::string> order;  // UI thread until termination
  bool hooksOnUi = true;
  platform.addExitHook([&] {
    hooksOnUi = hooksOnUi && platform.isFxApplicationThread();
    order.push_back("icon");
    // Thrown after the hook has recorded itself: a failing hook must not keep the next one from
    // running.
    throw core::IllegalStateFailure("icon gone");
  });
  platform.addExitHook([&] {
    hooksOnUi = hooksOnUi && platform.isFxApplicationThread();
    order.push_back("windows");
  });
  platform.startup([&] { order.push_back("first"); });
  platform.runLater([&] { order.push_back("queued"); });
  platform.exit();
  // Work queued after exit is dropped without a failure, whereas runAndWait below has to fail,
  // because its caller would otherwise wait for an action that never runs.
  platform.runLater([&] { order.push_back("after exit"); });
  EXPECT_EQ(failureText([&] { platform.runAndWait([] {}); }), "the toolkit has ended");
  // A second exit changes nothing; if it ran the hooks again, "icon" and "windows" would stand in
  // the order twice.
  platform.exit();
  platform.awaitTermination();

  EXPECT_EQ(order, (std::vector<std::string>{"first", "queued", "icon", "windows"}));
  EXPECT_TRUE(hooksOnUi);
  EXPECT_EQ(QCoreApplication::instance(), nullptr);
  EXPECT_FALSE(platform.isFxApplicationThread());
}

TEST_F(PlatformTest, AnActionMayEndTheToolkitItRunsOn) {
  Platform platform;
  bool hook = false;
  platform.addExitHook([&] { hook = true; });
  // Here exit is called on the UI thread itself, from the very first action, so it cannot wait for
  // that thread to end. The waiting is left to awaitTermination on the test's thread.
  platform.startup([&] { platform.exit(); });
  platform.awaitTermination();
  EXPECT_TRUE(hook);
}

TEST_F(PlatformTest, MisuseIsRefusedWithoutWaitingOrStarting) {
  {
    // Without a display Qt would abort the process: the start fails and a
    // later one may still succeed.
    const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    // An optional tells an unset variable from one set to an empty string, so each can be put back
    // exactly as it was.
    std::vector<std::optional<std::string>> kept;
    for (const char* name : names) {
      const char* value = std::getenv(name);
      kept.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
    ::setenv("DISPLAY", "", 1);
    Platform platform;
    EXPECT_EQ(failureText([&] { platform.startup([] {}); }), "the toolkit cannot start: no display");
    // A failed start leaves the platform in the state "not started", neither running nor ended,
    // which is what allows the second startup further down.
    EXPECT_EQ(failureText([&] { platform.runLater([] {}); }), "the toolkit is not started");
    // Put back before the next startup, which needs the plugin chosen in SetUp to get by without a
    // display.
    for (std::size_t i = 0; i < kept.size(); ++i) {
      if (kept[i]) {
        ::setenv(names[i], kept[i]->c_str(), 1);
      } else {
        ::unsetenv(names[i]);
      }
    }
    platform.startup([] {});
    platform.exit();
    platform.awaitTermination();
  }
  {
    Platform notStarted;
    EXPECT_EQ(failureText([&] { notStarted.runLater([] {}); }), "the toolkit is not started");
    EXPECT_EQ(failureText([&] { notStarted.runAndWait([] {}); }), "the toolkit is not started");
  }
  {
    Platform platform;
    platform.startup([] {});
    EXPECT_EQ(failureText([&] { platform.startup([] {}); }), "the toolkit was started before");
    std::string onUi;
    platform.runAndWait([&] {
      // Both calls would wait for the thread they are made on and never return, so they must be
      // refused at once. The failures are caught inside the action, so the outer runAndWait ends
      // normally.
      onUi = failureText([&] { platform.runAndWait([] {}); });
      onUi += "; " + failureText([&] { platform.awaitTermination(); });
    });
    EXPECT_EQ(onUi,
              "a blocking toolkit call cannot be made on the UI thread; the UI thread cannot wait for its own end");
  }
}

TEST_F(PlatformTest, TheProcessHasOneToolkitForEveryThreadToReach) {
  // This platform lives as long as the process and can be started once, so no other test in the
  // same process may start it.
  Platform& process = Platform::instance();
  Platform* seen = nullptr;
  std::thread([&] { seen = &Platform::instance(); }).join();
  EXPECT_EQ(seen, &process);
  process.startup([] {});
  bool ranOnUi = false;
  Platform::instance().runAndWait([&] { ranOnUi = Platform::instance().isFxApplicationThread(); });
  EXPECT_TRUE(ranOnUi);
  process.exit();
  process.awaitTermination();
  // Its one life is over; it is not started again.
  EXPECT_EQ(failureText([&] { Platform::instance().startup([] {}); }), "the toolkit was started before");
}

TEST_F(PlatformTest, AQtApplicationMadeBeforeTheToolkitIsRefused) {
  // Every Qt object is made on the UI thread, after the toolkit made the application.
  {
    // Qt keeps referring to argc and argv, so they are declared before the application and outlive
    // it.
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication foreign(argc, argv);
    Platform platform;
    EXPECT_EQ(failureText([&] { platform.startup([] {}); }), "a Qt application exists before the toolkit started");
  }
}

}  // namespace
}  // namespace vesk::ui::toolkit
