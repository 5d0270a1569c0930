#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "runtime/core/base/threads.hpp"
#include "runtime/core/execution/future_binding_task.hpp"
#include "runtime/core/execution/host_call_failures.hpp"

namespace vesk::core::execution {
namespace {

using namespace std::chrono_literals;
using Result = JarBindingResult;

JarBindingResultPtr scalar(const HostValue& value) { return std::make_shared<Result::Scalar>(value); }

std::string kernelThreadNameNow() {
  char buffer[32] = {};
  pthread_getname_np(pthread_self(), buffer, sizeof buffer);
  return buffer;
}

// Waits for a condition another thread brings about; a test fails rather than hangs.
template <class Condition>
bool eventually(Condition condition) {
  for (int i = 0; i < 5000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return condition();
}

// A continuation executor the tests never expect to be used.
class RecordingExecutor final : public Executor {
 public:
  void execute(Runnable runnable) override {
    ++executed;
    runnable();
  }
  std::atomic<int> executed{0};
};

class RefusingExecutor final : public Executor {
 public:
  explicit RefusingExecutor(FailurePtr refusal) : refusal_(std::move(refusal)) {}
  void execute(Runnable) override { refusal_->raise(); }

 private:
  FailurePtr refusal_;
};

// The failure an await raises, as one of ours.
FailurePtr awaitFailure(JarBindingTask& task) {
  return failureOf([&] { task.await(); });
}

void expectInvocationFailure(const FailurePtr& failure, const std::string& message) {
  ASSERT_TRUE(failure) << "await should have failed with " << message;
  auto* invocation = dynamic_cast<const JarBindingInvocationException*>(failure.get());
  ASSERT_TRUE(invocation) << failure->toString();
  EXPECT_EQ(invocation->messageText(), message);
}

class FutureBindingTaskTest : public testing::Test {
 protected:
  std::shared_ptr<Executor> continuations = std::make_shared<RecordingExecutor>();
};

TEST_F(FutureBindingTaskTest, ABodyRunsOnItsOwnVeskTaskThreadAndAnswersThroughTheConverter) {
  std::string label;
  std::string kernel;
  std::thread::id bodyThread;
  std::string converterThread;
  auto task = FutureBindingTask::create(
      defaultTaskSubmitter(),
      [&] {
        label = currentThreadName();
        kernel = kernelThreadNameNow();
        bodyThread = std::this_thread::get_id();
        return HostValue(42);
      },
      [&](const HostValue& value) {
        converterThread = currentThreadName();
        return scalar(value);
      },
      continuations);
  JarBindingResultPtr result = task->await();
  ASSERT_TRUE(result);
  EXPECT_TRUE(*result == Result::Scalar(HostValue(42)));
  EXPECT_EQ(label, "vesk-task");
  EXPECT_EQ(kernel, "vesk-task");
  EXPECT_NE(bodyThread, std::this_thread::get_id());
  EXPECT_TRUE(task->completed());
  EXPECT_EQ(task->continuationExecutor(), continuations);
  ASSERT_TRUE(task->ownedTermination());
  EXPECT_TRUE(eventually([&] { return task->ownedTermination()->isDone(); }));
  // Settling ran either on the body's thread or here, whichever came second.
  EXPECT_TRUE(converterThread == "vesk-task" || converterThread == currentThreadName()) << converterThread;
  EXPECT_EQ(static_cast<RecordingExecutor&>(*continuations).executed, 0);
}

TEST_F(FutureBindingTaskTest, TheTaskExecutorStartsAFreshThreadForEveryRunnable) {
  std::mutex mutex;
  std::set<std::thread::id> threads;
  std::set<std::string> names;
  std::atomic<int> done{0};
  auto gate = CompletableFuture<void>::create();
  for (int i = 0; i < 4; ++i) {
    taskExecutor()->execute([&] {
      {
        std::lock_guard guard(mutex);
        threads.insert(std::this_thread::get_id());
        names.insert(currentThreadName());
      }
      gate->await();  // all four are alive at once: none is reused
      ++done;
    });
  }
  ASSERT_TRUE(eventually([&] {
    std::lock_guard guard(mutex);
    return threads.size() == 4;
  }));
  gate->complete();
  EXPECT_TRUE(eventually([&] { return done == 4; }));
  EXPECT_EQ(names, std::set<std::string>{"vesk-task"});
  EXPECT_THROW(taskExecutor()->execute(nullptr), NullPointerFailure);
}

TEST_F(FutureBindingTaskTest, CancelledBeforeItsThreadStartsTheBodyNeverRuns) {
  auto gate = CompletableFuture<void>::create();
  std::atomic<bool> bodyRan{false};
  std::atomic<bool> runnerStarted{false};
  auto startedExecutor = std::make_shared<RecordingExecutor>();
  // The body's thread starts only once the gate opens, and then on a real
  // "vesk-task" thread.
  auto submitter = FutureBindingTask::after(gate, taskExecutor());
  auto task = FutureBindingTask::create(
      [&](Runnable runnable, FailureConsumer onFailure) {
        submitter(
            [&, runnable] {
              runnerStarted = currentThreadName() == "vesk-task";
              runnable();
            },
            onFailure);
      },
      [&] {
        bodyRan = true;
        return HostValue(1);
      },
      scalar, continuations);

  EXPECT_FALSE(task->completed());
  EXPECT_FALSE(task->ownedTermination()->isDone());
  EXPECT_TRUE(task->cancel(true));
  EXPECT_FALSE(task->cancel(true)) << "a second cancel takes no effect";
  EXPECT_TRUE(task->completed());
  EXPECT_TRUE(task->ownedTermination()->isDone());
  expectInvocationFailure(awaitFailure(*task), "Java task was cancelled");
  EXPECT_TRUE(task->completion()->isCancelled());

  gate->complete();  // the thread starts now and finds the runner cancelled
  EXPECT_TRUE(eventually([&] { return runnerStarted.load(); }));
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(bodyRan);
}

TEST_F(FutureBindingTaskTest, CancelledWhileRunningTheAwaitEndsAtOnceAndTerminationWaitsForTheBody) {
  auto release = CompletableFuture<void>::create();
  std::atomic<bool> running{false};
  std::atomic<bool> sawInterrupt{false};
  std::atomic<bool> returned{false};
  auto task = FutureBindingTask::create(
      defaultTaskSubmitter(),
      [&] {
        running = true;
        try {
          interruption::sleepFor(1h);
        } catch (const InterruptionFailure&) {
          sawInterrupt = currentThreadName() == "vesk-task";
        }
        // The body goes on after the cancellation until it is released.
        while (!release->isDone()) std::this_thread::sleep_for(1ms);
        returned = true;
        return HostValue(1);
      },
      scalar, continuations);
  ASSERT_TRUE(eventually([&] { return running.load(); }));

  EXPECT_TRUE(task->cancel(true));
  expectInvocationFailure(awaitFailure(*task), "Java task was cancelled");
  EXPECT_TRUE(eventually([&] { return sawInterrupt.load(); }));
  EXPECT_TRUE(task->completed());
  EXPECT_FALSE(returned);
  EXPECT_FALSE(task->ownedTermination()->isDone()) << "the body is still running";

  release->complete();
  EXPECT_TRUE(eventually([&] { return task->ownedTermination()->isDone(); }));
  EXPECT_TRUE(returned);
  // The body's late value does not replace the cancellation.
  expectInvocationFailure(awaitFailure(*task), "Java task was cancelled");
}

TEST_F(FutureBindingTaskTest, FailuresOfTheBodyReachTheAwaiter) {
  auto guestFailure = std::make_shared<IllegalStateFailure>("guest callback failed");
  auto hostFailure = std::make_shared<IoFailure>("disk gone");
  struct Case {
    std::string name;
    FailurePtr thrown;
    bool raisedUnchanged;  // the guest failure itself, not an invocation failure
    FailurePtr expected;   // the failure raised, or the invocation failure's cause
  };
  const Case cases[] = {
      {"callback", std::make_shared<JarBindingCallbackException>(guestFailure), true, guestFailure},
      {"host", hostFailure, false, hostFailure},
      {"wrapped", std::make_shared<CompletionFailure>("w", std::make_shared<ExecutionFailure>("e", hostFailure)), false,
       hostFailure},
  };
  for (const auto& c : cases) {
    auto task = FutureBindingTask::create(
        defaultTaskSubmitter(),
        [&]() -> HostValue {
          c.thrown->raise();
          return HostValue();  // not reached
        },
        scalar, continuations);
    FailurePtr failure = awaitFailure(*task);
    ASSERT_TRUE(failure) << c.name;
    if (c.raisedUnchanged) {
      EXPECT_EQ(dynamic_cast<const JarBindingInvocationException*>(failure.get()), nullptr) << c.name;
      EXPECT_EQ(failure->toString(), c.expected->toString()) << c.name;
      EXPECT_TRUE(dynamic_cast<const IllegalStateFailure*>(failure.get())) << c.name;
    } else {
      expectInvocationFailure(failure, "Java task completed exceptionally");
      ASSERT_TRUE(failure->cause()) << c.name;
      EXPECT_EQ(failure->cause()->toString(), c.expected->toString()) << c.name;
    }
    EXPECT_TRUE(eventually([&] { return task->ownedTermination()->isDone(); })) << c.name;
  }
}

TEST_F(FutureBindingTaskTest, AFailingConverterFailsTheOutcome) {
  // A guest task answers its raw value as a scalar; an absent value has none.
  auto task = FutureBindingTask::create(
      defaultTaskSubmitter(), [] { return HostValue(); }, scalar, continuations);
  FailurePtr failure = awaitFailure(*task);
  expectInvocationFailure(failure, "Java task completed exceptionally");
  ASSERT_TRUE(dynamic_cast<const NullPointerFailure*>(failure->cause().get()));
  EXPECT_EQ(failure->cause()->messageText(), "value");

  // A converter that answers nothing is refused the same way.
  auto empty = FutureBindingTask::create(
      defaultTaskSubmitter(), [] { return HostValue(1); }, [](const HostValue&) { return JarBindingResultPtr(); },
      continuations);
  FailurePtr none = awaitFailure(*empty);
  expectInvocationFailure(none, "Java task completed exceptionally");
  EXPECT_TRUE(dynamic_cast<const NullPointerFailure*>(none->cause().get()));
}

TEST_F(FutureBindingTaskTest, CompletionAttachesSettlingOnceAndOnlyWhenAsked) {
  std::atomic<int> conversions{0};
  auto task = FutureBindingTask::create(
      defaultTaskSubmitter(), [] { return HostValue("done"); },
      [&](const HostValue& value) {
        ++conversions;
        return scalar(value);
      },
      continuations);
  ASSERT_TRUE(eventually([&] { return task->ownedTermination()->isDone(); }));
  EXPECT_TRUE(task->completed());
  EXPECT_EQ(conversions, 0) << "the raw outcome waits until someone asks";

  auto first = task->completion();
  auto second = task->completion();
  EXPECT_EQ(conversions, 1);
  ASSERT_TRUE(first->isDone());
  EXPECT_TRUE(*first->get() == *second->get());
  EXPECT_TRUE(*task->await() == Result::Scalar(HostValue("done")));
  EXPECT_EQ(conversions, 1);
  // The view cannot be completed or cancelled.
  EXPECT_EQ(dynamic_cast<const Cancellable*>(first.get()), nullptr);
}

TEST_F(FutureBindingTaskTest, CloseCancelsOnlyWhatIsStillRunning) {
  auto done = FutureBindingTask::create(
      defaultTaskSubmitter(), [] { return HostValue(5); }, scalar, continuations);
  EXPECT_TRUE(*done->await() == Result::Scalar(HostValue(5)));
  done->close();
  EXPECT_TRUE(*done->await() == Result::Scalar(HostValue(5)));
  EXPECT_FALSE(done->completion()->isCancelled());

  std::atomic<bool> running{false};
  std::atomic<bool> interrupted{false};
  auto busy = FutureBindingTask::create(
      defaultTaskSubmitter(),
      [&] {
        running = true;
        try {
          interruption::sleepFor(1h);
        } catch (const InterruptionFailure&) {
          interrupted = true;
        }
        return HostValue(0);
      },
      scalar, continuations);
  ASSERT_TRUE(eventually([&] { return running.load(); }));
  busy->close();
  EXPECT_TRUE(eventually([&] { return interrupted.load(); }));
  expectInvocationFailure(awaitFailure(*busy), "Java task was cancelled");
  EXPECT_TRUE(eventually([&] { return busy->ownedTermination()->isDone(); }));
}

TEST_F(FutureBindingTaskTest, ATaskOverACompletedHostFutureSettlesInTheCallingThread) {
  auto stage = CompletableFuture<HostValue>::completed(HostValue(3));
  std::thread::id converterThread;
  auto task = FutureBindingTask::fromCompletion(
      stage,
      [&](const HostValue& value) {
        converterThread = std::this_thread::get_id();
        return scalar(value);
      },
      continuations);
  EXPECT_EQ(task->ownedTermination(), nullptr);
  EXPECT_TRUE(task->completed());
  auto completion = task->completion();
  EXPECT_TRUE(completion->isDone()) << "settled at once";
  EXPECT_EQ(converterThread, std::this_thread::get_id());
  EXPECT_TRUE(*task->await() == Result::Scalar(HostValue(3)));
}

TEST_F(FutureBindingTaskTest, ATaskOverAPendingHostFutureFollowsIt) {
  // Settled on the host's completing thread, wrappers of the host's failure removed.
  auto stage = CompletableFuture<HostValue>::create();
  auto task = FutureBindingTask::fromCompletion(stage, scalar, taskExecutor());
  auto completion = task->completion();
  auto root = std::make_shared<IoFailure>("connection reset");
  HostThread::start("host-library", [&] { stage->fail(std::make_shared<CompletionFailure>("x", root)); }).join();
  ASSERT_TRUE(completion->isDone());
  EXPECT_EQ(completion->outcomeNow()->failure()->toString(), root->toString());
  FailurePtr failure = awaitFailure(*task);
  expectInvocationFailure(failure, "Java task completed exceptionally");
  EXPECT_EQ(failure->cause()->toString(), root->toString());

  // Cancelling the task cancels the host's future itself.
  auto pending = CompletableFuture<HostValue>::create();
  auto cancellable = FutureBindingTask::fromCompletion(pending, scalar, taskExecutor());
  EXPECT_FALSE(cancellable->completed());
  EXPECT_TRUE(cancellable->cancel(false));
  EXPECT_TRUE(pending->isCancelled());
  expectInvocationFailure(awaitFailure(*cancellable), "Java task was cancelled");
}

TEST_F(FutureBindingTaskTest, AnAwaiterThatIsInterruptedFailsAndKeepsItsFlag) {
  auto stage = CompletableFuture<HostValue>::create();
  auto task = FutureBindingTask::fromCompletion(stage, scalar, continuations);
  FailurePtr failure;
  bool flagAfter = false;
  std::atomic<bool> waiting{false};
  HostThread awaiter = HostThread::start("vesk-task", [&] {
    waiting = true;
    failure = awaitFailure(*task);
    flagAfter = interruption::isSet();
  });
  ASSERT_TRUE(eventually([&] { return waiting.load(); }));
  std::this_thread::sleep_for(20ms);
  awaiter.interrupt();
  awaiter.join();
  expectInvocationFailure(failure, "Java task await was interrupted");
  EXPECT_TRUE(dynamic_cast<const InterruptionFailure*>(failure->cause().get()));
  EXPECT_TRUE(flagAfter);
  EXPECT_FALSE(task->completed()) << "the task itself goes on";
}

TEST_F(FutureBindingTaskTest, ASubmitterThatCannotStartTheBodyFailsTheTask) {
  // As a submitter does when no thread can be started for the body.
  auto refusal = std::make_shared<RejectedExecutionFailure>("unable to start thread \"vesk-task\": out of threads");
  std::atomic<bool> bodyRan{false};
  auto task = FutureBindingTask::create([&](Runnable, FailureConsumer onFailure) { onFailure(refusal); },
                                        [&] {
                                          bodyRan = true;
                                          return HostValue(1);
                                        },
                                        scalar, continuations);
  EXPECT_TRUE(task->completed());
  EXPECT_TRUE(task->ownedTermination()->isDone());
  FailurePtr failure = awaitFailure(*task);
  expectInvocationFailure(failure, "Java task completed exceptionally");
  EXPECT_EQ(failure->cause()->toString(), refusal->toString());
  EXPECT_FALSE(bodyRan);

  // A submitter that throws lets its failure out of create.
  EXPECT_THROW(FutureBindingTask::create([](Runnable, FailureConsumer) { throw IllegalStateFailure("no"); },
                                         [] { return HostValue(1); }, scalar, continuations),
               IllegalStateFailure);
}

TEST_F(FutureBindingTaskTest, AnExecutorThatRefusesTheBodyAfterTheStageFailsTheTask) {
  struct Case {
    std::string name;
    FailurePtr refusal;
  };
  const Case cases[] = {
      {"rejection", std::make_shared<RejectedExecutionFailure>("Vesk execution is closed")},
      // Not a run-time failure, yet the task must not wait forever either.
      {"error", std::make_shared<OutOfMemoryFailure>("unable to create native thread")},
  };
  for (const auto& c : cases) {
    auto gate = CompletableFuture<int>::create();
    auto task = FutureBindingTask::create(
        FutureBindingTask::after(gate, std::make_shared<RefusingExecutor>(c.refusal)), [] { return HostValue(1); },
        scalar, continuations);
    EXPECT_FALSE(task->completed()) << c.name;
    gate->fail(std::make_shared<IoFailure>("the stage's own failure is ignored"));
    EXPECT_TRUE(task->completed()) << c.name;
    FailurePtr failure = awaitFailure(*task);
    expectInvocationFailure(failure, "Java task completed exceptionally");
    EXPECT_EQ(failure->cause()->toString(), c.refusal->toString()) << c.name;
    EXPECT_TRUE(task->ownedTermination()->isDone()) << c.name;
  }
}

TEST_F(FutureBindingTaskTest, AfterStartsTheBodyOnlyOnceTheStageIsComplete) {
  auto gate = CompletableFuture<void>::create();
  std::atomic<bool> bodyRan{false};
  std::string label;
  auto task = FutureBindingTask::create(
      FutureBindingTask::after(gate, taskExecutor()),
      [&] {
        bodyRan = true;
        label = currentThreadName();
        return HostValue(true);
      },
      scalar, continuations);
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(bodyRan);
  gate->complete();
  EXPECT_TRUE(*task->await() == Result::Scalar(HostValue(true)));
  EXPECT_EQ(label, "vesk-task");
}

TEST_F(FutureBindingTaskTest, MissingPartsAreRefused) {
  struct Case {
    std::function<void()> make;
    std::string message;
  };
  auto stage = CompletableFuture<HostValue>::create();
  const Case cases[] = {
      {[&] {
         FutureBindingTask::create(
             defaultTaskSubmitter(), [] { return HostValue(); }, scalar, nullptr);
       },
       "continuationExecutor"},
      {[&] { FutureBindingTask::fromCompletion(stage, scalar, nullptr); }, "continuationExecutor"},
      {[&] { FutureBindingTask::fromCompletion(nullptr, scalar, continuations); }, "stage"},
      {[&] { FutureBindingTask::create(defaultTaskSubmitter(), nullptr, scalar, continuations); }, "body"},
      {[&] {
         FutureBindingTask::create(
             nullptr, [] { return HostValue(); }, scalar, continuations);
       },
       "submitter"},
      {[&] { FutureBindingTask::after(nullptr, taskExecutor()); }, "stage"},
      {[&] { FutureBindingTask::after(stage, nullptr); }, "executor"},
      {[&] { JarBindingTask::completionFuture(nullptr); }, "task"},
  };
  for (const auto& c : cases) {
    FailurePtr failure = failureOf(c.make);
    ASSERT_TRUE(dynamic_cast<const NullPointerFailure*>(failure.get())) << c.message;
    EXPECT_EQ(failure->messageText(), c.message);
  }
}

TEST_F(FutureBindingTaskTest, TheCompletionFutureFollowsTheTask) {
  // Success: completed without a value.
  std::shared_ptr<JarBindingTask> ok = FutureBindingTask::create(
      defaultTaskSubmitter(), [] { return HostValue(1); }, scalar, continuations);
  auto okFuture = JarBindingTask::completionFuture(ok);
  EXPECT_TRUE(okFuture->await().succeeded());

  // Failure: the task's failure, unwrapped.
  auto root = std::make_shared<IoFailure>("broken");
  std::shared_ptr<JarBindingTask> bad = FutureBindingTask::create(
      defaultTaskSubmitter(), [&]() -> HostValue { throw CompletionFailure("w", root); }, scalar, continuations);
  auto badOutcome = JarBindingTask::completionFuture(bad)->await();
  ASSERT_FALSE(badOutcome.succeeded());
  EXPECT_EQ(badOutcome.failure()->toString(), root->toString());

  // Cancelling it cancels a running task and then itself.
  std::atomic<bool> running{false};
  std::shared_ptr<JarBindingTask> busy = FutureBindingTask::create(
      defaultTaskSubmitter(),
      [&] {
        running = true;
        try {
          interruption::sleepFor(1h);
        } catch (const InterruptionFailure&) {
        }
        return HostValue(0);
      },
      scalar, continuations);
  auto busyFuture = JarBindingTask::completionFuture(busy);
  ASSERT_TRUE(eventually([&] { return running.load(); }));
  EXPECT_TRUE(busyFuture->cancel(true));
  EXPECT_TRUE(busyFuture->isCancelled());
  EXPECT_TRUE(busy->completed());
  EXPECT_TRUE(busyFuture->cancel(true)) << "complete and cancelled already";
  EXPECT_FALSE(okFuture->cancel(true)) << "complete without cancellation";
}

// A task that refuses to be cancelled, as one whose work can no longer stop.
class StubbornTask final : public JarBindingTask {
 public:
  void close() override {}
  JarBindingResultPtr await() override { return result_->get(); }
  bool cancel(bool) override {
    ++cancelCalls;
    return false;
  }
  bool completed() const override { return result_->isDone(); }
  std::shared_ptr<const CompletionStage<JarBindingResultPtr>> completion() override { return result_; }
  const ExecutorPtr& continuationExecutor() const override { return taskExecutor(); }
  std::shared_ptr<const CompletionStage<void>> ownedTermination() const override { return nullptr; }
  int cancelCalls = 0;

 private:
  std::shared_ptr<CompletableFuture<JarBindingResultPtr>> result_ = CompletableFuture<JarBindingResultPtr>::create();
};

TEST_F(FutureBindingTaskTest, TheCompletionFutureStaysPendingWhenTheTaskRefusesCancellation) {
  auto stubborn = std::make_shared<StubbornTask>();
  auto future = JarBindingTask::completionFuture(stubborn);
  EXPECT_FALSE(future->cancel(true));
  EXPECT_EQ(stubborn->cancelCalls, 1);
  EXPECT_FALSE(future->isDone());
  EXPECT_FALSE(future->isCancelled());
}

}  // namespace
}  // namespace vesk::core::execution
