#include "runtime/core/base/completable_future.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "runtime/core/base/threads.hpp"

namespace vesk::core {
namespace {

using namespace std::chrono_literals;

TEST(CompletableFuture, TheFirstCompletionWins) {
  enum class Op { Complete, Fail, Cancel };
  struct Case {
    Op first;
    Op second;
    bool cancelled;
    bool exceptionally;
  };
  const Case cases[] = {
      {Op::Complete, Op::Fail, false, false},     {Op::Complete, Op::Cancel, false, false},
      {Op::Fail, Op::Complete, false, true},      {Op::Fail, Op::Cancel, false, true},
      {Op::Cancel, Op::Complete, true, true},     {Op::Cancel, Op::Fail, true, true},
      {Op::Complete, Op::Complete, false, false},
  };
  for (const auto& c : cases) {
    auto future = CompletableFuture<std::string>::create();
    auto apply = [&](Op op, const char* value) {
      switch (op) {
        case Op::Complete: return future->complete(value);
        case Op::Fail: return future->fail(std::make_shared<IoFailure>(value));
        case Op::Cancel: return future->cancel(true);
      }
      return false;
    };
    EXPECT_FALSE(future->isDone());
    EXPECT_TRUE(apply(c.first, "first"));
    // A cancel of a cancelled future still answers true: it is cancelled.
    EXPECT_EQ(apply(c.second, "second"), c.second == Op::Cancel && c.cancelled);
    EXPECT_TRUE(future->isDone());
    EXPECT_EQ(future->isCancelled(), c.cancelled);
    EXPECT_EQ(future->isCompletedExceptionally(), c.exceptionally);
    auto outcome = future->outcomeNow();
    ASSERT_TRUE(outcome);
    if (c.first == Op::Complete) {
      EXPECT_EQ(future->get(), "first");
    } else if (c.first == Op::Fail) {
      EXPECT_EQ(outcome->failure()->messageText(), "first");
      EXPECT_THROW(future->get(), IoFailure);
    } else {
      EXPECT_THROW(future->get(), CancellationFailure);
    }
  }
}

TEST(CompletableFuture, AFailureOfTheCancellationKindCountsAsCancelled) {
  auto future = CompletableFuture<int>::create();
  future->fail(std::make_shared<CancellationFailure>("stopped"));
  EXPECT_TRUE(future->isCancelled());
  EXPECT_TRUE(future->outcomeNow()->cancelled());
  EXPECT_THROW(CompletableFuture<int>::create()->fail(nullptr), NullPointerFailure);
}

TEST(CompletableFuture, CallbacksRunOnTheCompletingThreadOrAtOnce) {
  auto future = CompletableFuture<int>::create();
  std::string pendingThread;
  int seen = 0;
  future->whenComplete([&](const Outcome<int>& outcome) {
    pendingThread = currentThreadName();
    seen = outcome.value();
  });
  future->whenComplete([](const Outcome<int>&) { throw IllegalStateFailure("a bad callback"); });
  bool third = false;
  future->whenComplete([&](const Outcome<int>&) { third = true; });
  testing::internal::CaptureStderr();
  HostThread::start("completer", [&] { EXPECT_TRUE(future->complete(7)); }).join();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(pendingThread, "completer");
  EXPECT_EQ(seen, 7);
  EXPECT_TRUE(third) << "a throwing callback must not stop the others";
  EXPECT_NE(err.find("java.lang.IllegalStateException: a bad callback"), std::string::npos) << err;

  std::string lateThread;
  HostThread::start("registrar", [&] {
    future->whenComplete([&](const Outcome<int>&) { lateThread = currentThreadName(); });
  }).join();
  EXPECT_EQ(lateThread, "registrar");
  bool done = false;
  future->whenDone([&] { done = true; });
  EXPECT_TRUE(done);
}

TEST(CompletableFuture, AwaitIsInterruptibleButAnswersACompleteFutureAtOnce) {
  auto future = CompletableFuture<void>::create();
  std::atomic<bool> interrupted{false};
  std::atomic<bool> flagAfter{true};
  HostThread waiter = HostThread::start("waiter", [&] {
    try {
      future->await();
    } catch (const InterruptionFailure&) {
      interrupted = true;
    }
    flagAfter = interruption::isSet();
  });
  std::this_thread::sleep_for(20ms);
  waiter.interrupt();
  waiter.join();
  EXPECT_TRUE(interrupted);
  EXPECT_FALSE(flagAfter);
  EXPECT_FALSE(future->isDone());

  EXPECT_FALSE(future->awaitFor(20ms));
  EXPECT_TRUE(future->complete());
  interruption::set();
  EXPECT_TRUE(future->await().succeeded());
  EXPECT_TRUE(future->awaitFor(0ms));
  EXPECT_TRUE(interruption::testAndClear());
}

TEST(CompletableFuture, AWaiterWakesWhenAnotherThreadCompletes) {
  auto future = CompletableFuture<int>::create();
  HostThread completer = HostThread::start("completer", [&] {
    std::this_thread::sleep_for(20ms);
    future->complete(42);
  });
  EXPECT_EQ(future->get(), 42);
  completer.join();
}

TEST(CompletableFuture, AReadOnlyViewObservesButCannotComplete) {
  auto future = CompletableFuture<int>::create();
  auto view = readOnlyView(future);
  EXPECT_EQ(dynamic_cast<const Cancellable*>(view.get()), nullptr);
  EXPECT_EQ(dynamic_cast<const CompletableFuture<int>*>(view.get()), nullptr);
  int seen = 0;
  view->whenComplete([&](const Outcome<int>& outcome) { seen = outcome.value(); });
  EXPECT_FALSE(view->isDone());
  future->complete(3);
  EXPECT_TRUE(view->isDone());
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(view->get(), 3);
  EXPECT_FALSE(view->isCancelled());
}

TEST(CompletableFuture, UnwrappingRemovesOnlyWrappersWithACause) {
  auto root = std::make_shared<IoFailure>("root");
  auto twice = std::make_shared<CompletionFailure>("outer", std::make_shared<ExecutionFailure>("inner", root));
  EXPECT_EQ(unwrapFailure(twice), root);
  auto bare = std::make_shared<CompletionFailure>("no cause");
  EXPECT_EQ(unwrapFailure(bare), bare);
  auto notWrapper = std::make_shared<IllegalStateFailure>("kept", root);
  EXPECT_EQ(unwrapFailure(notWrapper), notWrapper);
  EXPECT_EQ(unwrapFailure(nullptr), nullptr);
}

}  // namespace
}  // namespace vesk::core
