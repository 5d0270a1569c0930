#include "runtime/core/base/interruption.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace vesk::core {
namespace {

using namespace std::chrono_literals;

// Starts `body` on a std::thread and hands back its interrupt handle once the
// thread runs, so the tests interrupt a real other thread.
struct OtherThread {
  std::thread thread;
  InterruptHandle handle;

  template <class Body>
  explicit OtherThread(Body body) {
    std::promise<InterruptHandle> started;
    auto ready = started.get_future();
    thread = std::thread([&started, body = std::move(body)]() mutable {
      started.set_value(currentInterruptHandle());
      body();
    });
    handle = ready.get();
  }
  ~OtherThread() {
    if (thread.joinable()) thread.join();
  }
};

TEST(Interruption, FlagIsStickyUntilTestedAndCleared) {
  // Each thread starts with its own clear flag.
  std::thread([] {
    EXPECT_FALSE(interruption::isSet());
    interruption::set();
    EXPECT_TRUE(interruption::isSet());
    EXPECT_TRUE(interruption::isSet()) << "isSet must not clear";
    EXPECT_TRUE(currentInterruptHandle().isInterrupted());
    EXPECT_TRUE(interruption::testAndClear());
    EXPECT_FALSE(interruption::testAndClear());
    EXPECT_FALSE(interruption::isSet());

    interruption::set();
    EXPECT_THROW(interruption::throwIfSet(), InterruptionFailure);
    EXPECT_FALSE(interruption::isSet()) << "a throwing check clears the flag";
    EXPECT_NO_THROW(interruption::throwIfSet());
  }).join();
  EXPECT_FALSE(interruption::isSet()) << "another thread's flag is not this one's";
}

TEST(Interruption, HandlesNameOneThreadAndOutliveIt) {
  InterruptHandle none;
  EXPECT_FALSE(none.valid());
  EXPECT_NO_THROW(none.interrupt());
  EXPECT_FALSE(none.isInterrupted());

  InterruptHandle ended;
  std::thread([&] { ended = currentInterruptHandle(); }).join();
  EXPECT_TRUE(ended.valid());
  EXPECT_NE(ended, currentInterruptHandle());
  EXPECT_EQ(currentInterruptHandle(), currentInterruptHandle());
  ended.interrupt();  // the thread is gone: harmless
  EXPECT_TRUE(ended.isInterrupted());
  EXPECT_FALSE(interruption::isSet());

  // An unbound handle becomes the flag of the thread that adopts it.
  InterruptHandle early = InterruptHandle::unbound();
  early.interrupt();
  std::thread([&] {
    early.adoptForCurrentThread();
    EXPECT_TRUE(interruption::testAndClear());
  }).join();
  EXPECT_FALSE(early.isInterrupted());
}

TEST(Interruption, BlockedConditionWaitWakesAtOnceAndClearsTheFlag) {
  std::mutex mutex;
  std::condition_variable cv;
  std::atomic<bool> waiting{false};
  std::atomic<bool> threw{false};
  std::atomic<bool> heldLockOnThrow{false};
  std::atomic<bool> flagAfter{true};
  std::chrono::steady_clock::duration wokeAfter{};
  std::chrono::steady_clock::time_point interruptedAt;

  OtherThread other([&] {
    std::unique_lock lock(mutex);
    waiting = true;
    try {
      interruption::wait(cv, lock, [] { return false; });
    } catch (const InterruptionFailure&) {
      threw = true;
      heldLockOnThrow = lock.owns_lock();
      wokeAfter = std::chrono::steady_clock::now() - interruptedAt;
    }
    flagAfter = interruption::isSet();
  });
  while (!waiting) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(30ms);  // let it block past a first slice
  {
    std::lock_guard guard(mutex);  // the waiter is inside cv.wait once we have the lock
    interruptedAt = std::chrono::steady_clock::now();
  }
  other.handle.interrupt();
  other.thread.join();
  EXPECT_TRUE(threw);
  EXPECT_TRUE(heldLockOnThrow);
  EXPECT_FALSE(flagAfter);
  EXPECT_LT(wokeAfter, 500ms);
}

TEST(Interruption, ConditionWaitOutcomes) {
  std::mutex mutex;
  std::condition_variable cv;
  std::unique_lock lock(mutex);

  // A condition that holds wins over a set flag, which stays set.
  interruption::set();
  EXPECT_TRUE(interruption::waitFor(cv, lock, 1s, [] { return true; }));
  EXPECT_NO_THROW(interruption::wait(cv, lock, [] { return true; }));
  EXPECT_TRUE(interruption::testAndClear());

  // A flag set before the wait throws at once, even with a long time-out.
  interruption::set();
  auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(interruption::waitFor(cv, lock, 10s, [] { return false; }), InterruptionFailure);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_FALSE(interruption::isSet());

  // Without an interrupt the deadline ends the wait with the condition's value.
  EXPECT_FALSE(interruption::waitFor(cv, lock, 30ms, [] { return false; }));
  EXPECT_FALSE(interruption::waitUntil(cv, lock, std::chrono::system_clock::now() - 1s, [] { return false; }));

  // A notified condition ends the wait with true.
  bool ready = false;
  std::thread notifier([&] {
    std::lock_guard guard(mutex);
    ready = true;
    cv.notify_all();
  });
  EXPECT_TRUE(interruption::waitFor(cv, lock, 10s, [&] { return ready; }));
  lock.unlock();
  notifier.join();
}

TEST(Interruption, ConditionVariableAnyIsHonouredToo) {
  std::mutex mutex;
  std::condition_variable_any cv;
  std::atomic<bool> threw{false};
  std::atomic<bool> waiting{false};
  OtherThread other([&] {
    std::unique_lock lock(mutex);
    waiting = true;
    try {
      interruption::waitFor(cv, lock, 10s, [] { return false; });
    } catch (const InterruptionFailure&) {
      threw = true;
    }
  });
  while (!waiting) std::this_thread::sleep_for(1ms);
  other.handle.interrupt();
  other.thread.join();
  EXPECT_TRUE(threw);
}

TEST(Interruption, SleepThrowsAndTheCatcherSetsTheFlagAgain) {
  std::atomic<bool> sleeping{false};
  std::string message;
  bool flagAfterCatch = false;
  OtherThread other([&] {
    sleeping = true;
    try {
      interruption::sleepFor(std::chrono::hours(1));
    } catch (const InterruptionFailure& failure) {
      message = failure.messageText();
      // The host pattern: whoever swallows the failure re-asserts the flag.
      interruption::set();
    }
    flagAfterCatch = interruption::isSet();
  });
  while (!sleeping) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(10ms);
  other.handle.interrupt();
  other.thread.join();
  EXPECT_EQ(message, "sleep interrupted");
  EXPECT_TRUE(flagAfterCatch);

  // A sleep that is not interrupted lasts its time; a zero sleep still honours the flag.
  auto start = std::chrono::steady_clock::now();
  interruption::sleepFor(25ms);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 25ms);
  interruption::set();
  EXPECT_THROW(interruption::sleepFor(0ms), InterruptionFailure);
  EXPECT_FALSE(interruption::isSet());
}

TEST(Interruption, WakeClosesWhatABlockedLibraryCallWaitsOn) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::atomic<bool> blocking{false};
  ssize_t readResult = 1;
  bool threw = false;
  std::thread::id actionThread;
  OtherThread other([&] {
    {
      InterruptWake wake([&] {
        actionThread = std::this_thread::get_id();
        close(fds[1]);  // the read sees the end of the pipe
      });
      blocking = true;
      char byte;
      readResult = read(fds[0], &byte, 1);
    }
    try {
      interruption::throwIfSet();
    } catch (const InterruptionFailure&) {
      threw = true;
    }
  });
  while (!blocking) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(10ms);
  other.handle.interrupt();
  other.thread.join();
  close(fds[0]);
  EXPECT_EQ(readResult, 0);
  EXPECT_TRUE(threw);
  EXPECT_EQ(actionThread, std::this_thread::get_id()) << "the action runs on the interrupting thread";
}

TEST(Interruption, WakeRunsAtOnceWhenAlreadyInterruptedAndNotAfterItEnds) {
  int runs = 0;
  interruption::set();
  {
    InterruptWake wake([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(interruption::isSet()) << "registration leaves the flag to the caller";
  }
  EXPECT_TRUE(interruption::testAndClear());
  {
    InterruptWake wake([&] { ++runs; });
  }
  currentInterruptHandle().interrupt();  // no registration any more
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(interruption::testAndClear());

  // A throwing action does not stop the interrupt.
  InterruptWake failing([] { throw IoFailure("close failed"); });
  currentInterruptHandle().interrupt();
  EXPECT_TRUE(interruption::testAndClear());
}

TEST(Interruption, HugeTimeoutsSaturateInsteadOfWrapping) {
  auto now = std::chrono::steady_clock::now();
  EXPECT_EQ(interruption::deadlineAfter(std::chrono::hours::max()), std::chrono::steady_clock::time_point::max());
  EXPECT_EQ(interruption::deadlineAfter(std::chrono::nanoseconds::max()), std::chrono::steady_clock::time_point::max());
  auto past = interruption::deadlineAfter(-5s);
  EXPECT_LE(past, std::chrono::steady_clock::now());
  auto soon = interruption::deadlineAfter(1s);
  EXPECT_GE(soon, now + 1s);
  EXPECT_LT(soon, now + 2s);
}

}  // namespace
}  // namespace vesk::core
