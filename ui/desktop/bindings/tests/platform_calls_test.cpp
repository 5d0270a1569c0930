// The toolkit's static operations as the desktop module's stubs call them:
// one toolkit per process, started once, reached from any thread, and an
// exit off the UI thread that returns once that thread has ended. (CTest
// runs each test in a process of its own.)

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/core/base/failure.hpp"
#include "ui/desktop/bindings/platform_calls.hpp"

namespace vesk::ui::desktop::bindings {
namespace {

class Runnable final : public binding::HostRunnable {
 public:
  explicit Runnable(std::function<void()> body) : body_(std::move(body)) {}
  void run() override { body_(); }

 private:
  std::function<void()> body_;
};

std::shared_ptr<binding::HostRunnable> runnable(std::function<void()> body) {
  return std::make_shared<Runnable>(std::move(body));
}

std::string failureText(const std::function<void()>& body) {
  const core::FailurePtr failure = core::failureOf(body);
  return failure ? failure->toString() : "none";
}

TEST(PlatformCalls, OneToolkitStartsOnceRunsActionsOnItsThreadAndEndsBeforeExitReturns) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  EXPECT_FALSE(PlatformCalls::isFxApplicationThread());
  EXPECT_EQ(failureText([] { PlatformCalls::runLater(runnable([] {})); }),
            "java.lang.IllegalStateException: the toolkit is not started");
  EXPECT_EQ(failureText([] { PlatformCalls::startup(nullptr); }), "java.lang.NullPointerException");

  std::vector<std::string> ran;  // written on the UI thread, read once it has ended
  std::promise<void> done;
  PlatformCalls::startup(runnable(
      [&] { ran.push_back(PlatformCalls::isFxApplicationThread() ? "first on the UI thread" : "first elsewhere"); }));
  PlatformCalls::setImplicitExit(false);
  PlatformCalls::runLater(runnable([&] {
    ran.push_back(QCoreApplication::instance() != nullptr ? "later with the application" : "later without");
    done.set_value();
  }));
  done.get_future().wait();
  EXPECT_EQ(failureText([] { PlatformCalls::startup(runnable([] {})); }),
            "java.lang.IllegalStateException: the toolkit was started before");
  EXPECT_EQ(failureText([] { PlatformCalls::runLater(nullptr); }), "java.lang.NullPointerException");

  PlatformCalls::exit();
  EXPECT_EQ(QCoreApplication::instance(), nullptr) << "the UI thread has ended";
  EXPECT_EQ(ran, (std::vector<std::string>{"first on the UI thread", "later with the application"}));
  PlatformCalls::exit();  // again: nothing more to end
  PlatformCalls::runLater(runnable([&] { ran.emplace_back("after the exit"); }));
  EXPECT_EQ(ran.size(), 2U) << "dropped";
}

TEST(PlatformCalls, ExitOnTheUiThreadEndsTheToolkitWithoutWaitingForItself) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::promise<std::string> exited;
  PlatformCalls::startup(runnable([] {}));
  PlatformCalls::runLater(runnable([&] { exited.set_value(failureText([] { PlatformCalls::exit(); })); }));
  EXPECT_EQ(exited.get_future().get(), "none");
  PlatformCalls::exit();  // waits for the end the UI thread began
  EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

}  // namespace
}  // namespace vesk::ui::desktop::bindings
