#include "runtime/core/base/threads.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace vesk::core {
namespace {

using namespace std::chrono_literals;

std::string kernelNameOfCurrentThread() {
  char buffer[32] = {};
  pthread_getname_np(pthread_self(), buffer, sizeof buffer);
  return buffer;
}

TEST(Threads, KernelNamesAreCutToFifteenBytesAtACharacterBoundary) {
  struct Case {
    std::string name;
    std::string kernel;
  };
  const Case cases[] = {
      {"vesk-task", "vesk-task"},
      {"cli-activation", "cli-activation"},
      {"123456789012345", "123456789012345"},
      {"vesk-java-binding", "vesk-java-bindi"},
      {"cli-task-scheduler", "cli-task-schedu"},
      {"", ""},
      // "线" is three bytes: five of them fill 15 bytes, a sixth does not fit.
      {"线线线线线线", "线线线线线"},
      {"abcdefghijklm线", "abcdefghijklm"},
  };
  for (const auto& c : cases) EXPECT_EQ(kernelThreadName(c.name), c.kernel) << c.name;
}

TEST(Threads, StartedThreadKeepsItsFullNameAndTheKernelTheShortOne) {
  std::string label;
  std::string kernel;
  HostThread thread = HostThread::start("vesk-java-binding", [&] {
    label = currentThreadName();
    kernel = kernelNameOfCurrentThread();
  });
  EXPECT_EQ(thread.name(), "vesk-java-binding");
  thread.join();
  EXPECT_FALSE(thread.joinable());
  EXPECT_EQ(label, "vesk-java-binding");
  EXPECT_EQ(kernel, "vesk-java-bindi");

  // A thread the runtime did not start can be named, and is otherwise known by
  // its kernel name.
  std::string before;
  std::string after;
  std::thread([&] {
    before = currentThreadName();
    setCurrentThreadName("cli-task-scheduler");
    after = currentThreadName();
    kernel = kernelNameOfCurrentThread();
  }).join();
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(after, "cli-task-scheduler");
  EXPECT_EQ(kernel, "cli-task-schedu");
}

TEST(Threads, StacksAreLargeEnoughForDeepRecursion) {
  std::size_t stackSize = 0;
  HostThread::start("deep", [&] {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stackSize);
    pthread_attr_destroy(&attributes);
  }).join();
  EXPECT_GE(stackSize, kDefaultThreadStackSize);

  HostThread::start(
      "small",
      [&] {
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stackSize);
        pthread_attr_destroy(&attributes);
      },
      ThreadOptions{std::size_t{1} << 20})
      .join();
  EXPECT_GE(stackSize, std::size_t{1} << 20);
  EXPECT_LT(stackSize, kDefaultThreadStackSize);
}

// The lowest address and the size of the calling thread's stack.
std::pair<std::uintptr_t, std::size_t> currentStack() {
  pthread_attr_t attributes;
  pthread_getattr_np(pthread_self(), &attributes);
  void* low = nullptr;
  std::size_t size = 0;
  pthread_attr_getstack(&attributes, &low, &size);
  pthread_attr_destroy(&attributes);
  return {reinterpret_cast<std::uintptr_t>(low), size};
}

// Touches `bytes` of the stack below the caller's frame.
std::size_t touchStack(std::size_t bytes) {
  volatile char frame[64 * 1024];
  frame[0] = 1;
  frame[sizeof frame - 1] = 1;
  if (bytes <= sizeof frame) return frame[0];
  return touchStack(bytes - sizeof frame) + frame[sizeof frame - 1];
}

TEST(Threads, AReusedStackKeepsItsSizeAndServesOneRunningThreadOnly) {
  const ThreadOptions reused{.reuseStack = true};
  std::pair<std::uintptr_t, std::size_t> first;
  std::pair<std::uintptr_t, std::size_t> second;
  // Deep use of a stack that a joined thread gave back: the whole size is there again.
  for (auto* seen : {&first, &second}) {
    HostThread::start(
        "vesk-java-binding",
        [seen] {
          *seen = currentStack();
          (void)touchStack(kDefaultThreadStackSize / 2);
        },
        reused)
        .join();
    EXPECT_GE(seen->second, kDefaultThreadStackSize);
  }

  // A thread whose handle let it go while it runs keeps its stack to itself.
  // Shared with the thread, which may still look at it after the test.
  auto release = std::make_shared<std::atomic<bool>>(false);
  std::pair<std::uintptr_t, std::size_t> held;
  std::atomic<bool> started{false};
  {
    HostThread running = HostThread::start(
        "held",
        [&held, &started, release] {
          held = currentStack();
          started = true;
          while (!*release) std::this_thread::sleep_for(1ms);
        },
        reused);
    while (!started) std::this_thread::sleep_for(1ms);
    running.detach();
  }
  for (int i = 0; i < 3; ++i) {
    std::pair<std::uintptr_t, std::size_t> other;
    HostThread::start(
        "other", [&] { other = currentStack(); }, reused)
        .join();
    const bool apart = other.first + other.second <= held.first || held.first + held.second <= other.first;
    EXPECT_TRUE(apart) << "a running thread's stack was handed to another thread";
  }
  *release = true;
}

TEST(Threads, AThreadTheSystemRefusesFailsClearlyAndRunsNothing) {
  std::atomic<bool> ran{false};
  // No system gives a thread a stack of half the address space.
  ThreadOptions impossible{std::size_t{1} << 62};
  try {
    HostThread::start(
        "vesk-task", [&] { ran = true; }, impossible);
    FAIL() << "the thread should not start";
  } catch (const RejectedExecutionFailure& failure) {
    EXPECT_EQ(failure.messageText().rfind("unable to start thread \"vesk-task\": ", 0), 0u) << failure.messageText();
  }
  EXPECT_THROW(startDetachedThread(
                   "vesk-task", [&] { ran = true; }, impossible),
               RejectedExecutionFailure);
  impossible.reuseStack = true;
  EXPECT_THROW(HostThread::start(
                   "vesk-task", [&] { ran = true; }, impossible),
               RejectedExecutionFailure);
  EXPECT_FALSE(ran);
  EXPECT_THROW(HostThread::start("x", nullptr), NullPointerFailure);
}

TEST(Threads, TheHandleInterruptsTheThreadFromItsFirstInstruction) {
  // Interrupting right after start must reach the thread even if it has not
  // yet begun to run.
  std::atomic<bool> interrupted{false};
  HostThread thread = HostThread::start("sleeper", [&] {
    try {
      interruption::sleepFor(1h);
    } catch (const InterruptionFailure&) {
      interrupted = true;
    }
  });
  thread.interrupt();
  thread.join();
  EXPECT_TRUE(interrupted);

  // Detached threads give their handle too.
  std::atomic<bool> done{false};
  InterruptHandle handle = startDetachedThread("detached-sleeper", [&] {
    try {
      interruption::sleepFor(1h);
    } catch (const InterruptionFailure&) {
    }
    done = true;
  });
  handle.interrupt();
  for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(2ms);
  EXPECT_TRUE(done);
}

TEST(Threads, JoinIsInterruptibleAndLeavesTheThreadJoinable) {
  std::atomic<bool> release{false};
  HostThread worker = HostThread::start("worker", [&] {
    while (!release) std::this_thread::sleep_for(1ms);
  });
  interruption::set();
  EXPECT_THROW(worker.join(), InterruptionFailure);
  EXPECT_FALSE(interruption::isSet());
  EXPECT_TRUE(worker.joinable());
  release = true;
  worker.join();
  EXPECT_THROW(worker.join(), IllegalStateFailure);
}

TEST(Threads, AnUncaughtFailureIsReportedAndEndsOnlyItsThread) {
  testing::internal::CaptureStderr();
  HostThread::start("vesk-java-binding", [] { throw IllegalStateFailure("boom"); }).join();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("Exception in thread \"vesk-java-binding\" java.lang.IllegalStateException: boom\n", 0), 0u)
      << err;

  // Dropping the handle of a running thread detaches it instead of ending the process.
  std::atomic<bool> finished{false};
  {
    HostThread dropped = HostThread::start("dropped", [&] {
      std::this_thread::sleep_for(20ms);
      finished = true;
    });
  }
  for (int i = 0; i < 500 && !finished; ++i) std::this_thread::sleep_for(2ms);
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace vesk::core
