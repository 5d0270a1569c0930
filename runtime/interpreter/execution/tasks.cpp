#include "runtime/interpreter/execution/tasks.hpp"

#include <exception>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/ir/core_type.hpp"

namespace vesk::interpreter {

namespace {

using core::execution::JarBindingResultPtr;
using values::Value;

// The root made at run time around one host action: calling it runs the
// action and answers nothing.
class TaskCallbackRoot final : public values::CallTarget {
 public:
  explicit TaskCallbackRoot(core::execution::Runnable command) : command_(std::move(command)) {}
  Value call(std::span<const values::FrameArgument>) const override {
    if (command_) command_();
    return Value();
  }

 private:
  core::execution::Runnable command_;
};

// Function<Void()>, non-null.
const core::ir::CoreTypePtr& callbackType() {
  static const core::ir::CoreTypePtr type = std::make_shared<const core::ir::CoreType::Function>(
      core::ir::WellKnownTypes::voidType(), std::vector<core::ir::CoreTypePtr>{}, core::ir::CoreNullability::NON_NULL);
  return type;
}

TaskRun checkedRun(TaskRun run) {
  if (!run.state) throw core::NullPointerFailure("state");
  if (!run.scheduler) throw core::NullPointerFailure("scheduler");
  return run;
}

Value checkedFunction(Value function) {
  if (function.isNull()) return Value();
  if (!function.isAbsent() && !function.isHeap(values::HeapKind::CLOSURE)) {
    throw core::TypeMismatchFailure("task callback is not a function");
  }
  return function;
}

}  // namespace

TaskCallbackExecutor::TaskCallbackExecutor(TaskRun run, Value dispatch, Value registered, Value released,
                                           Value unhandled)
    : run_(checkedRun(std::move(run))),
      dispatch_(checkedFunction(std::move(dispatch))),
      registered_(checkedFunction(std::move(registered))),
      released_(checkedFunction(std::move(released))),
      unhandled_(checkedFunction(std::move(unhandled))) {}

TaskCallbackExecutor::~TaskCallbackExecutor() = default;

void TaskCallbackExecutor::call(const Value& function, std::vector<Value> arguments) const {
  if (!present(function)) return;
  values::RuntimeInvocation::invoke(run_.state, function.as<values::Closure>(), arguments);
}

values::Ref<values::Closure> TaskCallbackExecutor::callback(core::execution::Runnable command) const {
  return values::makeRef<values::Closure>(std::make_shared<const TaskCallbackRoot>(std::move(command)), std::nullopt,
                                          false, Value(), std::vector<Value>{}, std::vector<core::ir::CoreTypePtr>{},
                                          std::vector<core::ir::CoreTypePtr>{}, callbackType(), nullptr);
}

void TaskCallbackExecutor::execute(core::execution::Runnable command) {
  if (!hasDispatch()) {
    // Outside the execution lock: guest code the command reaches takes the
    // lock itself.
    core::execution::taskExecutor()->execute(std::move(command));
    return;
  }
  bool ran = run_.scheduler->tryInvoke([&] { call(dispatch_, {Value(callback(std::move(command)))}); });
  if (!ran) throw core::RejectedExecutionFailure("Vesk execution is closed");
}

void TaskCallbackExecutor::report(core::execution::Runnable command) {
  // The report is reached from a dispatched command, whose thread already
  // holds the lock; taking it once more keeps a report from anywhere else
  // from calling guest code without it.
  run_.scheduler->invoke([&] {
    call(unhandled_, {Value(callback(std::move(command)))});
    return 0;
  });
}

void TaskCallbackExecutor::notifyRegistered(const Value& task) const { call(registered_, {task}); }

void TaskCallbackExecutor::notifyReleased(const Value& task) const { call(released_, {task}); }

std::shared_ptr<TaskRegistration> TaskRegistration::create(std::shared_ptr<core::execution::JarBindingTask> task,
                                                           TaskRun run) {
  if (!task) throw core::NullPointerFailure("task");
  return std::shared_ptr<TaskRegistration>(new TaskRegistration(std::move(task), checkedRun(std::move(run))));
}

TaskRegistration::TaskRegistration(std::shared_ptr<core::execution::JarBindingTask> task, TaskRun run)
    : task_(std::move(task)),
      run_(std::move(run)),
      executor_(std::dynamic_pointer_cast<TaskCallbackExecutor>(task_->continuationExecutor())) {}

TaskRegistration::~TaskRegistration() = default;

bool TaskRegistration::finished() const {
  std::lock_guard guard(mutex_);
  return finished_;
}

void TaskRegistration::bind(const Value& resource) {
  resource_ = resource;
  if (auto* value = resource.as<values::OpaqueResource>()) {
    managed_ = std::dynamic_pointer_cast<ManagedResource>(value->resource());
  }
  try {
    if (executor_) {
      executor_->notifyRegistered(resource);
      bound_ = true;
    }
    // Runs at once, on this thread, when the host task is already done.
    auto self = shared_from_this();
    task_->completion()->whenComplete(
        [self](const core::Outcome<JarBindingResultPtr>& outcome) { self->taskCompleted(outcome); });
  } catch (...) {
    observed_ = true;
    std::exception_ptr failure = std::current_exception();
    // The bind failure is the one that matters; a failure of finishing goes with it.
    if (core::FailurePtr finishing = core::failureOf([&] { finish(); })) {
      try {
        std::rethrow_exception(failure);
      } catch (core::Failure& original) {
        original.addSuppressed(std::move(finishing));
      } catch (...) {
      }
    }
    std::rethrow_exception(failure);
  }
}

void TaskRegistration::taskCompleted(const core::Outcome<JarBindingResultPtr>& outcome) {
  // An await of this task looks again at once instead of at its next poll.
  run_.scheduler->wake();
  finish();
  if (outcome.succeeded() || outcome.cancelled()) return;
  if (observed_) return;
  if (!executor_ || !executor_->hasUnhandled()) return;
  auto self = shared_from_this();
  try {
    executor_->execute([self] { self->reportUnobserved(); });
  } catch (const core::RejectedExecutionFailure&) {
    // The run has ended: nobody is left to tell.
    if (!run_.scheduler->closed()) throw;
  }
}

void TaskRegistration::reportUnobserved() {
  // Once: whoever sets the flag first (an await, a cancel, this report) wins.
  if (observed_.exchange(true)) return;
  auto self = shared_from_this();
  executor_->report([self] { self->rethrowTaskFailure(); });
}

void TaskRegistration::rethrowTaskFailure() {
  try {
    task_->await();
  } catch (const core::execution::JarBindingInvocationException& failure) {
    if (run_.raiseHostCallFailure) run_.raiseHostCallFailure(failure);
    throw;
  }
}

void TaskRegistration::finish() {
  {
    std::lock_guard guard(mutex_);
    if (finished_) return;
    finished_ = true;
  }
  bool ran = run_.scheduler->tryInvoke([this] {
    Value resource = std::move(resource_);
    ManagedResourcePtr managed = std::move(managed_);
    core::FailurePtr failure = core::failureOf([&] {
      task_->close();
      if (bound_ && executor_) executor_->notifyReleased(resource);
    });
    if (managed) managed->closedExternally();
    if (failure) failure->raise();
  });
  if (!ran) {
    // The run has closed: release the host side without guest callbacks.
    ManagedResourcePtr managed = std::move(managed_);
    core::FailurePtr failure = core::failureOf([&] { task_->close(); });
    if (managed) managed->closedExternally();
    // Queued for the lock holder, if there ever is one again.
    Value dropped = std::move(resource_);
    if (failure) failure->raise();
  }
}

void TaskRegistration::afterAwait() {
  if (task_->completed()) {
    observed_ = true;
    finish();
  }
}

JarBindingResultPtr TaskRegistration::await() {
  observed_ = true;
  JarBindingResultPtr result;
  try {
    result = task_->await();
  } catch (...) {
    afterAwait();
    throw;
  }
  afterAwait();
  return result;
}

bool TaskRegistration::cancel(bool mayInterrupt) {
  observed_ = true;
  bool cancelled = task_->cancel(mayInterrupt);
  if (task_->completed()) finish();
  return cancelled;
}

void TaskRegistration::close() {
  observed_ = true;
  finish();
}

bool TaskRegistration::completed() const { return task_->completed(); }

std::shared_ptr<const core::CompletionStage<JarBindingResultPtr>> TaskRegistration::completion() {
  observed_ = true;
  return task_->completion();
}

}  // namespace vesk::interpreter
