#pragma once
// Guest tasks: the join between a host-future task and guest code.
//
//  - TaskCallbackExecutor is the continuation executor of the host tasks of one
//    task start. What the host task machinery hands it runs either through the
//    guest's own dispatcher function, under the execution lock, or on a new
//    thread named "vesk-task" (never pooled; one per hand-over) outside the
//    lock. Once the run has closed it refuses with a rejection "Vesk execution
//    is closed".
//  - TaskRegistration is the guest-facing side of one host task: it tells the
//    guest's resource owner when the task is registered and released, finishes
//    exactly once, and reports a failure nobody observed exactly once, through
//    the guest's failure handler. Its completion wakes the run's callback
//    waits, so an await of the task looks again at once, not at its next poll.
//
// Guest values held here are read, copied and dropped only under the
// execution lock; threads outside it only test whether a function is present.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "runtime/core/execution/future_binding_task.hpp"
#include "runtime/core/execution/host_call_failures.hpp"
#include "runtime/core/execution/jar_binding_task.hpp"
#include "runtime/core/execution/task_executor.hpp"
#include "runtime/interpreter/callback_scheduler.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/value.hpp"

namespace vesk::interpreter {

// What the task machinery needs of its run.
struct TaskRun {
  // The run's state as the value model sees it; argument 0 of every guest call.
  const values::RunServices* state = nullptr;
  // The run's scheduler. Shared, because task threads may outlive the run.
  std::shared_ptr<GuestCallbackScheduler> scheduler;
  // Throws the guest exception that stands for a failed host call (made from
  // the failure the invocation failure carries, without a node). When empty,
  // the invocation failure itself is thrown.
  std::function<void(const core::execution::JarBindingInvocationException&)> raiseHostCallFailure;
};

class TaskCallbackExecutor final : public core::execution::Executor {
 public:
  // The four functions are guest function values, or guest null / the absent
  // value for none: `dispatch` takes the action to run, `registered` and
  // `released` the task value, `unhandled` an action that throws the task's
  // failure. Fails with a null-pointer failure "state" or "scheduler" for an
  // incomplete run, and with a type-mismatch failure "task callback is not a
  // function" for any other value.
  TaskCallbackExecutor(TaskRun run, values::Value dispatch, values::Value registered, values::Value released,
                       values::Value unhandled);
  ~TaskCallbackExecutor() override;

  // Without a dispatcher: a new "vesk-task" thread runs the command (a
  // rejection when no thread can be started). With one: the dispatcher is
  // called, under the execution lock, with the command's callback closure.
  // A rejection "Vesk execution is closed" once the run has closed.
  void execute(core::execution::Runnable command) override;

  // Calls the failure handler with the callback closure of `command`, which
  // throws the task's failure. Takes the execution lock (re-entrantly: it is
  // normally reached from a command the dispatcher runs).
  void report(core::execution::Runnable command);

  // A guest function value that takes nothing, answers Void and runs
  // `command`. A new one for every command; nothing is cached.
  values::Ref<values::Closure> callback(core::execution::Runnable command) const;

  bool hasDispatch() const noexcept { return present(dispatch_); }
  bool hasUnhandled() const noexcept { return present(unhandled_); }
  const TaskRun& run() const noexcept { return run_; }

  // Tell the guest's resource owner about the task value; under the lock.
  void notifyRegistered(const values::Value& task) const;
  void notifyReleased(const values::Value& task) const;

 private:
  static bool present(const values::Value& function) noexcept { return function.isHeap(values::HeapKind::CLOSURE); }
  void call(const values::Value& function, std::vector<values::Value> arguments) const;

  TaskRun run_;
  values::Value dispatch_;
  values::Value registered_;
  values::Value released_;
  values::Value unhandled_;
};

class TaskRegistration final : public core::execution::JarBindingTask,
                               public HostResource,
                               public std::enable_shared_from_this<TaskRegistration> {
 public:
  // The executor is the host task's continuation executor when that is a
  // TaskCallbackExecutor, else none. Null-pointer failures "task", "state",
  // "scheduler".
  static std::shared_ptr<TaskRegistration> create(std::shared_ptr<core::execution::JarBindingTask> task, TaskRun run);
  ~TaskRegistration() override;

  // Attaches the guest task value (an owned resource value whose host object
  // is this registration), tells the guest owner, and starts watching the
  // host task. Runs under the execution lock. On failure the registration is
  // observed and finished before the failure leaves.
  void bind(const values::Value& resource);

  // The guest released the task: finishes it (cancelling unfinished work).
  // Also the host close of the task's managed resource.
  void close() override;
  // Waits for the host task and answers its result, or fails as it does.
  core::execution::JarBindingResultPtr await() override;
  bool cancel(bool mayInterrupt) override;
  // Whether the host future is done; does not count as looking at the outcome.
  bool completed() const override;
  std::shared_ptr<const core::CompletionStage<core::execution::JarBindingResultPtr>> completion() override;
  const core::execution::ExecutorPtr& continuationExecutor() const override { return task_->continuationExecutor(); }
  std::shared_ptr<const core::CompletionStage<void>> ownedTermination() const override {
    return task_->ownedTermination();
  }

  // Ends the registration once: closes the host task, tells the guest owner
  // (when it was told of the registration) and marks the task value's managed
  // resource closed from outside. After the run has closed only the host
  // side is released, without guest callbacks.
  void finish();

  const std::shared_ptr<TaskCallbackExecutor>& executor() const noexcept { return executor_; }
  bool observed() const noexcept { return observed_.load(); }
  // Whether finishing has begun (its guest callback may still be waiting for the lock).
  bool finished() const;

 private:
  TaskRegistration(std::shared_ptr<core::execution::JarBindingTask> task, TaskRun run);

  void taskCompleted(const core::Outcome<core::execution::JarBindingResultPtr>& outcome);
  void reportUnobserved();
  void rethrowTaskFailure();
  void afterAwait();

  const std::shared_ptr<core::execution::JarBindingTask> task_;
  const TaskRun run_;
  const std::shared_ptr<TaskCallbackExecutor> executor_;
  values::Value resource_;      // the task value; set by bind, dropped by finish (under the execution lock)
  ManagedResourcePtr managed_;  // its managed resource; set by bind, dropped by finish
  std::atomic<bool> bound_{false};
  std::atomic<bool> observed_{false};
  mutable std::mutex mutex_;
  bool finished_ = false;  // under mutex_
};

}  // namespace vesk::interpreter
