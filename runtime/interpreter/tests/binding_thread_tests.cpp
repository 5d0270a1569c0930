/*
 * Tests that a host call runs on a binding thread while its caller waits and still lets callbacks
 * into the guest. The fixture pairs a scheduler that polls once an hour with a watchdog thread, so
 * each test depends on real wake-ups and still ends. The cases cover the threads that callbacks
 * run on, the limits during a migration, the passing on of failures, and cancellation.
 */
#include "runtime/interpreter/binding_thread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/interruption.hpp"
#include "runtime/core/base/threads.hpp"

namespace vesk::interpreter {
namespace {

using namespace std::chrono_literals;
using core::execution::HostValue;
using core::execution::JarBindingResult;
using core::execution::JarBindingResultPtr;

// Polls about every millisecond for up to 10 seconds. The condition is tested before the deadline,
// so one that already holds returns true without sleeping.
template <class Done>
bool eventually(Done done) {
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

JarBindingResultPtr text(std::string value) { return std::make_shared<JarBindingResult::Scalar>(HostValue(value)); }

// A null or non-scalar result becomes a marker text, so the comparison fails with a readable
// message instead of a crash.
std::string textOf(const JarBindingResultPtr& result) {
  const auto* scalar = dynamic_cast<const JarBindingResult::Scalar*>(result.get());
  return scalar ? scalar->value().toString() : "<not a scalar>";
}

// A scheduler whose poll never comes within the test: a wait can only end by
// being woken. Should a wake-up be missed, the watchdog interrupts the owner so
// the test fails instead of hanging.
class BindingThreadTest : public ::testing::Test {
 protected:
  std::shared_ptr<GuestCallbackScheduler> scheduler =
      std::make_shared<GuestCallbackScheduler>(SchedulerBindings{}, std::chrono::hours(1));

  void TearDown() override {
    // Must be set before the join; otherwise the join would wait out the 10 seconds and the
    // watchdog would fire on a test that passed.
    finished = true;
    if (watchdog.joinable()) watchdog.join();
    EXPECT_FALSE(watchdogFired) << "the end of the call was not noticed";
    // Clears an interrupt that may still be pending on this thread, so that it does not leak into
    // the next test.
    if (watchdogFired) core::interruption::testAndClear();
    // The test thread must end with one hold on the scheduler; another count means that holds and
    // releases did not balance.
    EXPECT_EQ(scheduler->holdCount(), 1);
  }

  void SetUp() override {
    // Taken on the test thread, since inside the lambda the current handle would be the watchdog's
    // own.
    core::InterruptHandle owner = core::currentInterruptHandle();
    watchdog = std::thread([this, owner] {
      if (!eventually([&] { return finished.load(); })) {
        watchdogFired = true;
        owner.interrupt();
      }
    });
  }

  std::atomic<bool> finished{false};
  std::atomic<bool> watchdogFired{false};
  std::thread watchdog;
};

TEST_F(BindingThreadTest, CallRunsOnABindingThreadWhileCallbacksRunOnTheirOwnThreads) {
  std::string callbackFromBindingThread;
  std::string callbackFromEventThread;
  JarBindingResultPtr result = runOnBindingThread(scheduler, nullptr, [&] {
    // Host code calling back synchronously, and an event thread calling back
    // while the host call is still open: both run now, under the lock.
    callbackFromBindingThread = scheduler->invoke([] { return core::currentThreadName(); });
    core::HostThread events = core::HostThread::start("test-event-thread", [&] {
      callbackFromEventThread = scheduler->invoke([] { return core::currentThreadName(); });
    });
    // Keeps the host call open until the event thread's callback has run. It also orders that
    // thread's write to the string before the checks below.
    events.join();
    return text(core::currentThreadName());
  });
  EXPECT_EQ(textOf(result), "vesk-java-binding");
  EXPECT_EQ(callbackFromBindingThread, "vesk-java-binding");
  EXPECT_EQ(callbackFromEventThread, "test-event-thread");
}

TEST_F(BindingThreadTest, DuringAMigrationOnlyTheBindingThreadOfTheOwnersCallMayCallBack) {
  // Turns a refusal into its message, so both outcomes compare as text. Catching inside the
  // callable also keeps the failure from leaving the event thread.
  auto outcome = [&](auto&& invoke) {
    try {
      return std::string(invoke());
    } catch (const core::Failure& failure) {
      return failure.message().value_or("");
    }
  };
  std::string fromBindingThread;
  std::string fromEventThread;
  // Opened by the owner before the call, so both callbacks arrive while the migration is in
  // progress.
  MigrationScope scope = scheduler->migrationScope();
  runOnBindingThread(scheduler, nullptr, [&] {
    fromBindingThread = outcome([&] { return scheduler->invoke([] { return "ran"; }); });
    core::HostThread events = core::HostThread::start("test-event-thread", [&] {
      fromEventThread = outcome([&] { return scheduler->invoke([] { return "ran"; }); });
    });
    events.join();
    return text("done");
  });
  scope.close();
  EXPECT_EQ(fromBindingThread, "ran") << "same-thread host reentry";
  EXPECT_EQ(fromEventThread, "Asynchronous guest callbacks are not allowed during state migration");
}

TEST_F(BindingThreadTest, FailureOfTheCallReachesTheCallerUnchanged) {
  try {
    runOnBindingThread(scheduler, nullptr, []() -> JarBindingResultPtr { throw core::IoFailure("disk gone"); });
    ADD_FAILURE() << "the call did not fail";
  } catch (const core::IoFailure& failure) {
    EXPECT_EQ(failure.messageText(), "disk gone");
  }
}

TEST_F(BindingThreadTest, CancelledWaitInterruptsTheBindingThreadAndLeaves) {
  std::atomic<bool> cancelled{false};
  // Shared ownership, because the binding thread may still be in its sleep when the caller's wait
  // has ended.
  auto interrupted = std::make_shared<std::atomic<bool>>(false);
  core::FailurePtr failure = core::failureOf([&] {
    runOnBindingThread(
        scheduler, [&] { return cancelled.load(); },
        [&cancelled, interrupted, scheduler = scheduler]() -> JarBindingResultPtr {
          // Set before the wake: a waiter woken first could still read false and wait again, with
          // the next poll an hour away.
          cancelled = true;
          scheduler->wake();
          // A host call that blocks until it is interrupted.
          try {
            core::interruption::sleepFor(10s);
          } catch (const core::InterruptionFailure&) {
            *interrupted = true;
          }
          return nullptr;
        });
  });
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->messageText(), "Vesk execution was cancelled");
  // The caller may return before the binding thread has handled its interrupt, so the flag is
  // polled rather than read once.
  EXPECT_TRUE(eventually([&] { return interrupted->load(); }));
}

}  // namespace
}  // namespace vesk::interpreter
