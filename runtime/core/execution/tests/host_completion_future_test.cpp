/*
 * Checks how a host future completes: by competing threads, by following a binding task, and by
 * cancellation in both directions. Tasks are built through hostFutureTask, which runs a lambda on
 * the shared executor, and are then handed to HostCompletionFuture::ofTask. Outcomes are read
 * through await or through a whenComplete callback. The race test shares its atomics between
 * threads, so it joins them before it reads any result.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "runtime/core/base/interruption.hpp"
#include "runtime/core/execution/future_binding_task.hpp"
#include "runtime/core/execution/host_completion_future.hpp"
#include "runtime/core/execution/task_executor.hpp"

namespace vesk::core::execution {
namespace {

using namespace std::chrono_literals;

JarBindingResultPtr hostFutureScalar(const HostValue& value) {
  return std::make_shared<JarBindingResult::Scalar>(value);
}

// The body is moved into the task and may run on another thread, so whatever a lambda captures by
// reference has to outlive that run.
std::shared_ptr<JarBindingTask> hostFutureTask(FutureBindingTask::Body body) {
  return FutureBindingTask::create(defaultTaskSubmitter(), std::move(body), hostFutureScalar, taskExecutor());
}

TEST(HostCompletionFutureTest, IsACompletableFutureAndACompletionStageToTheHost) {
  auto future = HostCompletionFuture::create();
  EXPECT_EQ(future->hostClassName(), "java.util.concurrent.CompletableFuture");
  EXPECT_TRUE(HostCompletionStage::javaClass()->isAssignableFrom(*future->hostClass()));
  EXPECT_TRUE(HostCompletionStage::javaClass()->isInstance(HostValue(HostObjectPtr(future))));
  // A null value is no instance, not even of the void class.
  EXPECT_FALSE(HostVoid::javaClass()->isInstance(HostValue()));
}

TEST(HostCompletionFutureTest, OnlyTheFirstOfConcurrentCompletionsWinsAndEveryCallbackSeesIt) {
  // One round exercises a single thread interleaving; repeating it gives different contenders a
  // chance to win.
  for (int round = 0; round < 50; ++round) {
    auto future = HostCompletionFuture::create();
    // Both are read straight after the joins, so the test relies on the callback having run by the
    // time the completing threads end. seenValue stays at -1 when the failure or the cancellation
    // wins.
    std::atomic<int> callbacks{0};
    std::atomic<int> seenValue{-1};
    future->whenComplete([&](const Outcome<HostValue>& outcome) {
      ++callbacks;
      if (outcome.succeeded()) seenValue = std::get<std::int32_t>(outcome.value().storage());
    });
    std::atomic<int> winners{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
      // The index is captured by value because the loop changes it while earlier threads may still
      // be starting. The rest can go by reference, since the threads are joined within the round.
      threads.emplace_back([&, i] {
        // cancel answers whether the future is cancelled, which only it can bring about here.
        bool won = i == 0   ? future->complete(HostValue(7))
                   : i == 1 ? future->fail(std::make_shared<IoFailure>("broken"))
                   : i == 2 ? future->cancel(true)
                            : future->complete(HostValue(8));
        if (won) ++winners;
      });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_TRUE(future->isDone());
    EXPECT_EQ(callbacks, 1);
    // A late callback runs at once with the same outcome.
    std::optional<Outcome<HostValue>> late;
    future->whenComplete([&](const Outcome<HostValue>& outcome) { late = outcome; });
    ASSERT_TRUE(late);
    // Cancellation counts as exceptional completion too, so this holds whichever of the four calls
    // won.
    EXPECT_EQ(late->succeeded(), !future->isCompletedExceptionally());
    if (late->succeeded()) {
      EXPECT_EQ(std::get<std::int32_t>(late->value().storage()), seenValue.load());
    }
    EXPECT_EQ(winners, 1);
  }
}

TEST(HostCompletionFutureTest, ATaskFutureFollowsTheTask) {
  auto ok = HostCompletionFuture::ofTask(hostFutureTask([] { return HostValue(1); }));
  Outcome<HostValue> okOutcome = ok->await();
  ASSERT_TRUE(okOutcome.succeeded());
  // The body returns 1, yet the future yields null: it signals that the task ended and does not
  // carry its result.
  EXPECT_TRUE(okOutcome.value().isNull()) << "completes without the task's value";

  auto root = std::make_shared<IoFailure>("broken");
  auto bad =
      HostCompletionFuture::ofTask(hostFutureTask([&]() -> HostValue { throw CompletionFailure("wrapped", root); }));
  Outcome<HostValue> badOutcome = bad->await();
  ASSERT_FALSE(badOutcome.succeeded());
  // The outcome shows the root failure and not the CompletionFailure around it, so the text
  // "wrapped" must not appear.
  EXPECT_EQ(badOutcome.failure()->toString(), root->toString());
  EXPECT_FALSE(bad->cancel(true)) << "failed already";
}

TEST(HostCompletionFutureTest, CancellingATaskFutureCancelsTheTask) {
  std::atomic<bool> running{false};
  std::shared_ptr<JarBindingTask> busy = hostFutureTask([&] {
    running = true;
    try {
      // The sleep is far longer than the test, so in practice an interruption is what ends it. The
      // failure is swallowed and 0 returned, so the cancelled state cannot come from the body
      // throwing.
      interruption::sleepFor(1h);
    } catch (const InterruptionFailure&) {
    }
    return HostValue(0);
  });
  auto future = HostCompletionFuture::ofTask(busy);
  // Waits up to 5000 naps of 1 ms, about five seconds, so that the cancel meets a body that is
  // already running and not one still queued.
  for (int i = 0; i < 5000 && !running; ++i) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(running);
  EXPECT_TRUE(future->cancel(true));
  EXPECT_TRUE(future->isCancelled());
  EXPECT_TRUE(busy->completed());

  // The other way round: a task cancelled by itself cancels its future.
  std::shared_ptr<JarBindingTask> pending =
      FutureBindingTask::fromCompletion(CompletableFuture<HostValue>::create(), hostFutureScalar, taskExecutor());
  // The completion behind this task is never fulfilled, so the cancel below is what settles both
  // the task and its follower.
  auto follower = HostCompletionFuture::ofTask(pending);
  EXPECT_TRUE(pending->cancel(true));
  EXPECT_TRUE(follower->isCancelled());
}

TEST(HostCompletionFutureTest, OnlyAHostFutureIsAStage) {
  auto future = HostCompletionFuture::create();
  EXPECT_EQ(HostCompletionFuture::stageOf(HostValue(HostObjectPtr(future))), future);
  // Null, a number and a string each give an empty stage, not a failure.
  for (const HostValue& other : {HostValue(), HostValue(7), HostValue("text")}) {
    EXPECT_FALSE(HostCompletionFuture::stageOf(other));
  }
}

}  // namespace
}  // namespace vesk::core::execution
