/*
 * Drives host tasks through registration, completion and guest callbacks. A test makes a task from
 * a submitted body or an existing future, registers it with the scope and binds a guest value to
 * it, which calls the "registered" callback. Completion, cancellation or the scope's close then
 * finishes the registration, closes its record and calls "released". A failure nobody has observed
 * goes through the dispatcher to the unhandled handler. Guest callbacks run under the execution
 * lock, which the test thread holds, so waits go through runUntil or hostCall to let other threads
 * have it.
 */
#include "runtime/interpreter/execution/tasks.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/completable_future.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/interruption.hpp"
#include "runtime/core/base/threads.hpp"
#include "runtime/core/execution/jar_binding_result.hpp"
#include "runtime/interpreter/execution/tests/guest_test_support.hpp"

namespace vesk::interpreter {
namespace {

using namespace std::chrono_literals;
using core::execution::FutureBindingTask;
using core::execution::HostValue;
using core::execution::JarBindingResult;
using core::execution::JarBindingResultPtr;
using testing::guestFunction;
using testing::Journal;
using values::Value;

// The converter given to the tasks here: it wraps the body's host value unchanged, so a test can
// read it back from the awaited result.
JarBindingResultPtr scalar(const HostValue& value) { return std::make_shared<const JarBindingResult::Scalar>(value); }

template <class Body>
std::string taskFailureMessage(Body body) {
  core::FailurePtr failure = core::failureOf(body);
  return failure ? failure->messageText() : std::string("<no failure>");
}

// One run as the task machinery sees it: the test's thread owns the lock.
struct TaskTest : ::testing::Test {
  testing::FakeState state;
  std::shared_ptr<GuestCallbackScheduler> scheduler = std::make_shared<GuestCallbackScheduler>();
  std::shared_ptr<ResourceScope> scope = ResourceScope::create();
  Journal journal;
  // Dispatched actions kept for the test to run ("queued" dispatcher).
  std::vector<Value> queued;  // under the execution lock
  // Lets a wait condition see that an action has arrived. It is raised after the push, so a count
  // above zero means that the vector already holds the entry.
  std::atomic<int> queuedCount{0};

  ~TaskTest() override {
    // The queued actions are guest values and belong under the execution lock, so they are dropped
    // before the scheduler closes.
    queued.clear();
    if (!scheduler->closed()) scheduler->close();
  }

  TaskRun run() {
    TaskRun run{&state, scheduler, {}};
    // Stands in for turning a host failure into a guest exception. The prefix shows that a failure
    // came through this hook: "disk gone" is reported as "guest exception: disk gone".
    run.raiseHostCallFailure = [](const core::execution::JarBindingInvocationException& failure) {
      throw core::InvalidArgumentFailure("guest exception: " + failure.failure()->messageText());
    };
    return run;
  }

  Value ownerCallback(const std::string& what) {
    return guestFunction([this, what](const std::vector<Value>& arguments) {
      // The plain name is journaled only if the callback gets exactly one argument and that is a
      // resource. Anything else gives "registered?" or "released?", which breaks the expected
      // entries.
      journal.add(what + (arguments.size() == 1 && arguments[0].isHeap(values::HeapKind::RESOURCE) ? "" : "?"));
      return Value();
    });
  }

  // dispatch: runs the action at once on the dispatching thread, or queues it.
  Value dispatcher(bool queue) {
    return guestFunction([this, queue](const std::vector<Value>& arguments) {
      // Journaled before the action runs, so an entry exists even if the action is queued and
      // never called.
      journal.add("dispatch");
      if (queue) {
        queued.push_back(arguments.at(0));
        ++queuedCount;
      } else {
        testing::callGuest(&state, arguments.at(0));
      }
      return Value();
    });
  }

  // unhandled: calls the failing action inside a try, as the guest library does.
  Value unhandled() {
    return guestFunction([this](const std::vector<Value>& arguments) {
      // The argument is an action that raises the task's failure when called. Catching it here,
      // inside guest code, is what makes the failure count as handled.
      core::FailurePtr failure = core::failureOf([&] { testing::callGuest(&state, arguments.at(0)); });
      journal.add("report: " + (failure ? failure->messageText() : std::string("nothing thrown")));
      return Value();
    });
  }

  // Without dispatch both the dispatcher and the unhandled handler are null, while the two owner
  // callbacks stay. With queue set, dispatched actions wait in queued until the test calls them.
  std::shared_ptr<TaskCallbackExecutor> executor(bool withDispatch, bool queue = false) {
    return std::make_shared<TaskCallbackExecutor>(run(), withDispatch ? dispatcher(queue) : Value::null(),
                                                  ownerCallback("registered"), ownerCallback("released"),
                                                  withDispatch ? unhandled() : Value::null());
  }

  struct Bound {
    std::shared_ptr<TaskRegistration> registration;
    ManagedResourcePtr managed;
    Value value;
  };

  // Register and bind, as the task intrinsics do.
  Bound bind(std::shared_ptr<core::execution::JarBindingTask> task) {
    Bound bound;
    // The order is fixed: the record needs the registration, the guest value needs the record, and
    // bind passes that value to the owner's callback, so it comes last. For a task that is already
    // complete, bind also runs the release.
    bound.registration = TaskRegistration::create(std::move(task), run());
    bound.managed = scope->registerResource("Vesk Task", bound.registration);
    bound.value = Value(values::makeRef<values::OpaqueResource>(core::ir::WellKnownTypes::anyType(), bound.managed,
                                                                Value(), "Vesk Task", nullptr));
    bound.registration->bind(bound.value);
    return bound;
  }

  // Gives the lock up while waiting. Blocking in any other way here would keep task threads from
  // entering guest code and the condition might never come true.
  void waitUntil(const std::function<bool()>& condition) { scheduler->runUntil(condition); }
};

TEST_F(TaskTest, StartedTaskRunsOnAVeskTaskThreadAndFinishesOnce) {
  std::string bodyThread;
  auto task = FutureBindingTask::create(
      core::execution::defaultTaskSubmitter(),
      [&] {
        // Written on the task's thread and read after await has returned, so it needs no lock of
        // its own.
        bodyThread = core::currentThreadName();
        return HostValue(std::int32_t{7});
      },
      scalar, executor(false));
  Bound bound = bind(task);
  waitUntil([&] { return bound.registration->completed(); });
  JarBindingResultPtr result = bound.registration->await();
  auto* value = dynamic_cast<const JarBindingResult::Scalar*>(result.get());
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(*value->value().getIf<std::int32_t>(), 7);
  EXPECT_EQ(bodyThread, "vesk-task");
  // A completed task has its result, but the release follows on another thread, so it is waited
  // for separately.
  waitUntil([&] { return journal.count("released") == 1; });
  // Closing a finished registration, even twice, adds no second "released" to the journal.
  bound.registration->close();
  bound.registration->close();
  EXPECT_EQ(journal.entries(), (std::vector<std::string>{"registered", "released"}));
  EXPECT_TRUE(bound.managed->closed());
  EXPECT_EQ(scope->openCount(), 0u);
}

TEST_F(TaskTest, AlreadyCompleteTaskIsReleasedBeforeBindReturns) {
  auto future = core::CompletableFuture<HostValue>::create();
  // Completed before the bind, so there is no later event to trigger the release: bind itself has
  // to call "registered" and then "released". No wait is needed before the checks.
  future->complete(HostValue(std::int32_t{5}));
  Bound bound = bind(FutureBindingTask::fromCompletion(future, scalar, executor(false)));
  EXPECT_EQ(journal.entries(), (std::vector<std::string>{"registered", "released"}));
  EXPECT_TRUE(bound.registration->finished());
  EXPECT_TRUE(bound.managed->closed());
}

TEST_F(TaskTest, ForeignContinuationExecutorMeansNoGuestCallbacks) {
  auto future = core::CompletableFuture<HostValue>::create();
  // This executor is not a TaskCallbackExecutor, so the registration has no guest callbacks to
  // call. It must still finish and close its record when the future fails.
  Bound bound = bind(FutureBindingTask::fromCompletion(future, scalar, core::execution::taskExecutor()));
  EXPECT_EQ(bound.registration->executor(), nullptr);
  future->fail(std::make_shared<core::IoFailure>("lost"));
  EXPECT_TRUE(bound.registration->finished());
  EXPECT_TRUE(bound.managed->closed());
  EXPECT_TRUE(journal.entries().empty());
}

TEST_F(TaskTest, DispatchedCommandsRunUnderTheExecutionLock) {
  auto tasks = executor(true);
  // Starts at -1, so a command that never ran cannot be mistaken for one that ran without the
  // lock.
  std::atomic<int> holds{-1};
  std::atomic<bool> ran{false};
  std::thread other([&] {
    // Handed over from a thread that does not hold the lock. The guest dispatcher and the command
    // inside it can run once the wait below gives the lock up, and the command must then see at
    // least one hold.
    tasks->execute([&] {
      holds = scheduler->holdCount();
      ran = true;
    });
  });
  waitUntil([&] { return ran.load(); });
  other.join();
  EXPECT_GE(holds, 1);
  EXPECT_EQ(journal.entries(), (std::vector<std::string>{"dispatch"}));
}

TEST_F(TaskTest, CommandsWithoutDispatchRunOnTheirOwnVeskTaskThreads) {
  auto tasks = executor(false);
  std::mutex mutex;
  std::vector<std::string> names;
  std::vector<std::thread::id> ids;
  std::atomic<int> done{0};
  for (int i = 0; i < 3; ++i) {
    tasks->execute([&] {
      {
        // The three commands may run at the same time, each on its own thread, so the lists need a
        // lock.
        std::lock_guard guard(mutex);
        names.push_back(core::currentThreadName());
        ids.push_back(std::this_thread::get_id());
      }
      // Raised after both lists are filled, so a count of 3 means that all entries are in. The
      // names are equal, so the order of finishing does not matter.
      ++done;
    });
  }
  waitUntil([&] { return done.load() == 3; });
  std::lock_guard guard(mutex);
  EXPECT_EQ(names, (std::vector<std::string>{"vesk-task", "vesk-task", "vesk-task"}));
  EXPECT_NE(ids[0], std::this_thread::get_id());
  EXPECT_TRUE(journal.entries().empty());
}

TEST_F(TaskTest, ClosedRunRefusesDispatchedWork) {
  auto tasks = executor(true);
  scheduler->close();
  bool ran = false;
  core::FailurePtr failure = core::failureOf([&] { tasks->execute([&] { ran = true; }); });
  // The type matters as well as the message: a refusal by an executor is what the continuation in
  // the next test turns into a failed task.
  ASSERT_NE(dynamic_cast<const core::RejectedExecutionFailure*>(failure.get()), nullptr);
  EXPECT_EQ(failure->messageText(), "Vesk execution is closed");
  EXPECT_FALSE(ran);
}

// A continuation task hands its body to the source's executor; after the run
// has closed that refusal fails the continuation instead of leaving it pending.
TEST_F(TaskTest, ContinuationAfterCloseFailsWithTheRefusal) {
  auto tasks = executor(true);
  auto source = core::CompletableFuture<HostValue>::create();
  auto continuation = FutureBindingTask::create(
      FutureBindingTask::after(source, tasks), [] { return HostValue(std::int32_t{1}); }, scalar, tasks);
  scheduler->close();
  // The source completes after the run has closed, so the executor refuses the body. The refusal
  // has to end the continuation; otherwise the await below would never return.
  source->complete(HostValue(std::int32_t{0}));
  EXPECT_EQ(taskFailureMessage([&] { continuation->await(); }), "Java task completed exceptionally");
  core::FailurePtr failure = core::failureOf([&] { continuation->await(); });
  // The await raises a general message, and the reason for the refusal is found one level down, as
  // its cause.
  ASSERT_NE(failure->cause(), nullptr);
  EXPECT_EQ(failure->cause()->messageText(), "Vesk execution is closed");
}

TEST_F(TaskTest, UnobservedFailureIsReportedExactlyOnce) {
  // Queued dispatch leaves the moment at which the report runs to the test.
  auto tasks = executor(true, /*queue=*/true);
  auto task = FutureBindingTask::create(
      core::execution::defaultTaskSubmitter(), []() -> HostValue { throw core::IoFailure("disk gone"); }, scalar,
      tasks);
  Bound bound = bind(task);
  waitUntil([&] { return queuedCount.load() > 0; });
  ASSERT_EQ(queued.size(), 1u);
  // The report action runs twice (a dispatcher may call an action again);
  // the failure reaches the guest handler once.
  testing::callGuest(&state, queued[0]);
  testing::callGuest(&state, queued[0]);
  EXPECT_EQ(journal.count("report: guest exception: disk gone"), 1u);
  EXPECT_EQ(journal.count("released"), 1u);
  // Handing the failure to the guest handler counts as observing it, which is why the second call
  // of the same action found nothing left to report.
  EXPECT_TRUE(bound.registration->observed());
}

TEST_F(TaskTest, FailureObservedBeforeTheReportRunsIsNotReported) {
  auto tasks = executor(true, /*queue=*/true);
  auto task = FutureBindingTask::create(
      core::execution::defaultTaskSubmitter(), []() -> HostValue { throw core::IoFailure("disk gone"); }, scalar,
      tasks);
  Bound bound = bind(task);
  waitUntil([&] { return queuedCount.load() > 0; });
  // Awaiting marks the failure as observed while the report is still queued. The action has to
  // look again when it runs: it was dispatched once, yet must not call the handler.
  EXPECT_EQ(taskFailureMessage([&] { bound.registration->await(); }), "Java task completed exceptionally");
  testing::callGuest(&state, queued[0]);
  EXPECT_EQ(journal.count("dispatch"), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests for the prefix
  // "report".
  for (const auto& entry : journal.entries()) EXPECT_EQ(entry.rfind("report", 0), std::string::npos) << entry;
}

TEST_F(TaskTest, FailureIsNeverReportedWithoutAHandler) {
  auto task = FutureBindingTask::create(
      core::execution::defaultTaskSubmitter(), []() -> HostValue { throw core::IoFailure("disk gone"); }, scalar,
      executor(false));
  Bound bound = bind(task);
  // The release marks the end of the task's handling. With neither dispatcher nor handler the
  // failure leaves no entry between the two owner callbacks.
  waitUntil([&] { return journal.count("released") == 1; });
  EXPECT_EQ(journal.entries(), (std::vector<std::string>{"registered", "released"}));
}

TEST_F(TaskTest, CancelledTaskIsNotReportedAndItsWorkIsInterrupted) {
  auto tasks = executor(true);
  std::atomic<bool> started{false};
  std::atomic<bool> interrupted{false};
  auto task = FutureBindingTask::create(
      core::execution::defaultTaskSubmitter(),
      [&]() -> HostValue {
        started = true;
        try {
          // Far longer than the test should take, so an interruption is what ends the sleep and
          // sets the flag.
          core::interruption::sleepFor(30s);
        } catch (const core::InterruptionFailure&) {
          interrupted = true;
          throw;
        }
        return HostValue();
      },
      scalar, tasks);
  Bound bound = bind(task);
  // Cancelling before the body has started would leave nothing to interrupt, and the flag would
  // stay false.
  waitUntil([&] { return started.load(); });
  // The first cancel takes effect and answers true; the second finds the task already finished and
  // answers false.
  EXPECT_TRUE(bound.registration->cancel(true));
  EXPECT_FALSE(bound.registration->cancel(true));
  EXPECT_TRUE(bound.registration->finished());
  EXPECT_EQ(taskFailureMessage([&] { bound.registration->await(); }), "Java task was cancelled");
  // Cancelling finishes the registration while the body may still be unwinding. Waiting for its
  // real end makes the flag reliable and keeps the locals it refers to alive; hostCall gives the
  // lock up meanwhile.
  scheduler->hostCall([&] { task->ownedTermination()->await(); });
  EXPECT_TRUE(interrupted);
  // A dispatcher and a handler are present here, so the missing "dispatch" entry shows that a
  // cancellation is not treated as an unobserved failure.
  EXPECT_EQ(journal.entries(), (std::vector<std::string>{"registered", "released"}));
}

// The run's end: the scope closes the open task values while the execution
// thread still holds the lock, so the owner hears of the release.
TEST_F(TaskTest, ScopeCloseAtTheEndOfTheRunReleasesPendingTasks) {
  auto future = core::CompletableFuture<HostValue>::create();
  Bound bound = bind(FutureBindingTask::fromCompletion(future, scalar, executor(false)));
  // Nobody has completed the future, so closing the scope has to cancel it; the lock is still
  // held, which allows the "released" callback to run.
  scope->close();
  EXPECT_TRUE(future->isCancelled());
  EXPECT_TRUE(bound.registration->finished());
  EXPECT_EQ(journal.entries(), (std::vector<std::string>{"registered", "released"}));
}

TEST_F(TaskTest, CompletionAfterTheRunEndedRunsNoGuestCode) {
  auto future = core::CompletableFuture<HostValue>::create();
  Bound bound = bind(FutureBindingTask::fromCompletion(future, scalar, executor(true)));
  // Closed after the bind, so "registered" is in the journal but the failure below comes too late
  // for any guest callback. The host side must still be tidied: registration finished, record
  // closed, nothing printed.
  scheduler->close();
  ::testing::internal::CaptureStderr();
  future->fail(std::make_shared<core::IoFailure>("late"));
  std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(bound.registration->finished());
  EXPECT_TRUE(bound.managed->closed());
  EXPECT_EQ(journal.entries(), (std::vector<std::string>{"registered"}));
  EXPECT_EQ(printed, "");
}

TEST_F(TaskTest, FailingRegistrationFinishesTheTask) {
  auto tasks = std::make_shared<TaskCallbackExecutor>(
      run(), Value::null(),
      guestFunction([](const std::vector<Value>&) -> Value { throw core::IllegalStateFailure("owner refused"); }),
      ownerCallback("released"), Value::null());
  auto future = core::CompletableFuture<HostValue>::create();
  auto registration = TaskRegistration::create(FutureBindingTask::fromCompletion(future, scalar, tasks), run());
  auto managed = scope->registerResource("Vesk Task", registration);
  Value value(values::makeRef<values::OpaqueResource>(core::ir::WellKnownTypes::anyType(), managed, Value(),
                                                      "Vesk Task", nullptr));
  // The owner's failure comes out of bind unchanged. By then the task must be wound up: future
  // cancelled, record closed, and the failure marked observed so that it is not reported a second
  // time.
  EXPECT_EQ(taskFailureMessage([&] { registration->bind(value); }), "owner refused");
  EXPECT_TRUE(registration->observed());
  EXPECT_TRUE(registration->finished());
  EXPECT_TRUE(future->isCancelled());
  EXPECT_TRUE(managed->closed());
  EXPECT_TRUE(journal.entries().empty());  // never registered, so never released
}

TEST_F(TaskTest, CallbackClosureRunsItsCommandAndTakesNothing) {
  auto tasks = executor(false);
  int runs = 0;
  auto closure = tasks->callback([&] { ++runs; });
  const auto* type = closure->functionType()->as<core::ir::CoreType::Function>();
  ASSERT_NE(type, nullptr);
  EXPECT_TRUE(type->parameterTypes().empty());
  EXPECT_EQ(*type->returnType(), *core::ir::WellKnownTypes::voidType());
  EXPECT_EQ(type->nullability(), core::ir::CoreNullability::NON_NULL);
  // Called as guest code would call it, with the run state and no arguments. The absent result
  // matches the Void return type checked above.
  Value result = values::RuntimeInvocation::invoke(&state, closure.get(), {});
  EXPECT_TRUE(result.isAbsent());
  EXPECT_EQ(runs, 1);
  // Two calls give two closures, so one command's closure cannot stand for another's.
  EXPECT_NE(tasks->callback([] {}).get(), closure.get());
}

// A wait for a task looks again as soon as the task completes: with a poll
// period of a minute, only the completion's wake-up can end it in time.
TEST(TaskAwaitTest, CompletionWakesTheWaitBeforeThePoll) {
  testing::FakeState state;
  // With a poll period of one minute, a wait that missed the completion would sleep on far beyond
  // the limit checked below.
  auto scheduler = std::make_shared<GuestCallbackScheduler>(SchedulerBindings{}, std::chrono::minutes(1));
  auto future = core::CompletableFuture<HostValue>::create();
  auto registration =
      TaskRegistration::create(FutureBindingTask::fromCompletion(future, scalar, core::execution::taskExecutor()),
                               TaskRun{&state, scheduler, {}});
  auto scope = ResourceScope::create();
  auto managed = scope->registerResource("Completion task", registration);
  registration->bind(Value(values::makeRef<values::OpaqueResource>(core::ir::WellKnownTypes::anyType(), managed,
                                                                   Value(), "Completion task", nullptr)));
  // Completes only once the wait has begun (it has given the lock up then).
  std::thread completer([&] {
    // An empty call that needs the execution lock. It returns only after runUntil has given the
    // lock up, so the future cannot complete before the wait has begun.
    scheduler->invoke([] { return 0; });
    std::this_thread::sleep_for(20ms);
    future->complete(HostValue(std::int32_t{3}));
  });
  const auto started = std::chrono::steady_clock::now();
  scheduler->runUntil([&] { return registration->completed(); });
  const auto waited = std::chrono::steady_clock::now() - started;
  // The completing thread finishes the registration under the lock.
  scheduler->hostCall([&] { completer.join(); });
  // Half the poll period: slow machines have plenty of room, yet a wait ended by the poll would
  // still fail.
  EXPECT_LT(waited, 30s);
  scheduler->close();
}

TEST_F(TaskTest, IncompleteRunsAndNonFunctionsAreRefused) {
  // Each bad run differs from a complete one in a single part, so the message has to name that
  // part. The state and the scheduler are checked even though no callbacks are given.
  auto noState = run();
  noState.state = nullptr;
  EXPECT_EQ(taskFailureMessage([&] { TaskCallbackExecutor(noState, {}, {}, {}, {}); }), "state");
  auto noScheduler = run();
  noScheduler.scheduler = nullptr;
  EXPECT_EQ(taskFailureMessage([&] { TaskCallbackExecutor(noScheduler, {}, {}, {}, {}); }), "scheduler");
  // An integer in the dispatcher's place is refused when the executor is built, and not later when
  // the first command is dispatched.
  EXPECT_EQ(taskFailureMessage([&] { TaskCallbackExecutor(run(), Value::integer(1), {}, {}, {}); }),
            "task callback is not a function");
  EXPECT_EQ(taskFailureMessage([&] { TaskRegistration::create(nullptr, run()); }), "task");
}

}  // namespace
}  // namespace vesk::interpreter
