#include "runtime/bridge/task_intrinsic_dispatcher.hpp"

#include <string>
#include <utility>
#include <vector>

#include "runtime/bridge/java_value_adapter.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/future_binding_task.hpp"
#include "runtime/core/execution/host_call_failures.hpp"
#include "runtime/core/execution/host_completion_future.hpp"
#include "runtime/core/execution/jar_binding_result.hpp"
#include "runtime/core/execution/jar_binding_runtime.hpp"
#include "runtime/interpreter/execution/tasks.hpp"
#include "runtime/interpreter/intrinsics/intrinsic_operations.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/values/model/records.hpp"

namespace vesk::bridge {

using namespace interpreter;  // NOLINT: the operations are written in the interpreter's terms

namespace {

using core::abi::IntrinsicId;
using core::execution::FutureBindingTask;
using core::execution::HostCompletionFuture;
using core::execution::HostValue;
using core::execution::JarBindingCallbackException;
using core::execution::JarBindingInvocationException;
using core::execution::JarBindingResult;
using core::execution::JarBindingResultPtr;
using core::execution::JarBindingTask;

constexpr const char* kStartedTask = "Vesk Task";
constexpr const char* kTermination = "Task termination";
constexpr const char* kCompletionTask = "Completion task";
constexpr const char* kCompletion = "Completion";
constexpr const char* kTaskCompletionFuture = "Task completion future";

GuestCallbackScheduler& schedulerOf(const ExecutionState& state) {
  GuestCallbackScheduler* scheduler = state.callbacks().get();
  if (!scheduler) internalError("the run has no callback scheduler");
  return *scheduler;
}

// What the task machinery keeps of the run. A failed host task that a
// failure handler rethrows arrives there as the guest exception of its cause.
TaskRun taskRun(const ExecutionState& state) {
  TaskRun run{&state, state.callbacks(), {}};
  run.raiseHostCallFailure = [&state](const JarBindingInvocationException& failure) {
    state.values()->javaException(state, *failure.failure(), nullptr).raise();
  };
  return run;
}

const CoreTypePtr& declaredType(const IntrinsicInvocation& call) {
  if (!call.typeArgument()) throw core::IllegalStateFailure(std::string("task runtime type is unavailable"));
  return call.typeArgument();
}

// A guest value on its way through host code; made and read under the lock.
HostValue carried(Value value) { return HostValue(std::make_shared<GuestValueHost>(std::move(value))); }

JarBindingResultPtr scalarResult(const HostValue& value) {
  return std::make_shared<const JarBindingResult::Scalar>(value);
}

// The body of a started or continued task: the guest function, called on
// whatever thread runs the body, under the execution lock. Any failure of the
// guest function travels as a callback failure, which an await raises as the
// guest failure it carries.
FutureBindingTask::Body guestWork(const ExecutionState& state, const Value& work) {
  intrinsic_values::function(work, "work");
  return [&state, scheduler = state.callbacks(), work]() -> HostValue {
    return scheduler->invoke([&] {
      Value result;
      try {
        result = values::RuntimeInvocation::invoke(&state, work.as<values::Closure>(), {});
      } catch (...) {
        throw JarBindingCallbackException(core::currentFailure());
      }
      return carried(std::move(result));
    });
  };
}

// The task behind a task value; the value keeps it alive, finished or not.
std::shared_ptr<TaskRegistration> taskOf(const Value& value) {
  const auto* resource = value.as<values::OpaqueResource>();
  auto task = resource ? std::dynamic_pointer_cast<TaskRegistration>(resource->host()) : nullptr;
  if (!task) throw core::IllegalStateFailure(std::string("JAR task resource host value is unavailable"));
  return task;
}

std::shared_ptr<CompletionSource> sourceOf(const Value& value) {
  const auto* resource = value.as<values::OpaqueResource>();
  auto source = resource ? std::dynamic_pointer_cast<CompletionSource>(resource->host()) : nullptr;
  if (!source) throw core::IllegalStateFailure(std::string("JAR task resource host value is unavailable"));
  return source;
}

// Register and bind: the task becomes an owned resource of the run, its
// guest value bound to the registration (which tells the guest's owner).
Value registerTask(const ExecutionState& state, const CoreTypePtr& type, std::shared_ptr<JarBindingTask> task,
                   const std::string& displayName) {
  std::shared_ptr<TaskRegistration> registration = TaskRegistration::create(task, taskRun(state));
  Value value;
  try {
    value = state.values()->resource(state, type, registration, displayName);
  } catch (core::Failure& refused) {
    if (core::FailurePtr failure = core::failureOf([&] { task->close(); })) refused.addSuppressed(std::move(failure));
    throw;
  }
  registration->bind(value);
  return value;
}

Value start(const IntrinsicInvocation& call) {
  const ExecutionState& state = call.run();
  const CoreTypePtr& type = declaredType(call);
  auto executor = std::make_shared<TaskCallbackExecutor>(taskRun(state), call.argument(1), call.argument(2),
                                                         call.argument(3), call.argument(4));
  auto task = FutureBindingTask::create(core::execution::defaultTaskSubmitter(), guestWork(state, call.argument(0)),
                                        scalarResult, executor);
  return registerTask(state, type, std::move(task), kStartedTask);
}

Value continueTask(const IntrinsicInvocation& call) {
  const ExecutionState& state = call.run();
  const CoreTypePtr& type = declaredType(call);
  std::shared_ptr<TaskRegistration> source = taskOf(call.argument(0));
  const core::execution::ExecutorPtr& executor = source->continuationExecutor();
  auto task = FutureBindingTask::create(FutureBindingTask::after(source->completion(), executor),
                                        guestWork(state, call.argument(1)), scalarResult, executor);
  return registerTask(state, type, std::move(task), kStartedTask);
}

Value termination(const IntrinsicInvocation& call) {
  const ExecutionState& state = call.run();
  const CoreTypePtr& type = declaredType(call);
  std::shared_ptr<TaskRegistration> source = taskOf(call.argument(0));
  std::shared_ptr<const core::CompletionStage<void>> stopped = source->ownedTermination();
  if (!stopped) return Value::null();
  const values::Closure& completed = intrinsic_values::function(call.argument(1), "completed");
  const HostValue kept = carried(values::RuntimeInvocation::invoke(&state, &completed, {}));
  auto future = core::CompletableFuture<HostValue>::create();
  stopped->whenDone([future, kept] { future->complete(kept); });
  auto task = FutureBindingTask::fromCompletion(future, scalarResult, core::execution::taskExecutor());
  return registerTask(state, type, std::move(task), kTermination);
}

// The host completion stage a guest value holds: the host object of an opaque
// value or a resource. Guest null and anything else is refused.
std::shared_ptr<HostCompletionFuture> stageOf(const Value& value) {
  std::shared_ptr<HostCompletionFuture> stage;
  if (const auto* opaque = value.as<values::OpaqueValue>()) {
    stage = HostCompletionFuture::stageOf(HostValue(opaque->value()));
  } else if (const auto* resource = value.as<values::OpaqueResource>()) {
    stage = HostCompletionFuture::stageOf(HostValue(resource->host()));
  }
  if (!stage) throw core::InvalidArgumentFailure(std::string("stage is not a host completion stage"));
  return stage;
}

// A task over a host completion stage, with continuations and unawaited
// failures going where the guest's executor functions say. Its value reaches
// the guest as the host object it is (null as the guest null).
Value fromCompletionStage(const IntrinsicInvocation& call) {
  const ExecutionState& state = call.run();
  const CoreTypePtr& type = declaredType(call);
  std::shared_ptr<HostCompletionFuture> stage = stageOf(call.argument(0));
  auto executor = std::make_shared<TaskCallbackExecutor>(taskRun(state), call.argument(1), call.argument(2),
                                                         call.argument(3), call.argument(4));
  std::shared_ptr<core::execution::JarBindingRuntime> runtime = call.context().jarBindingRuntime();
  auto referenceOrNull = [runtime](const HostValue& value) -> JarBindingResultPtr {
    if (value.isNull()) return JarBindingResult::Null::instance();
    return runtime->referenceResult(value);
  };
  auto task = FutureBindingTask::fromCompletion(std::move(stage), referenceOrNull, executor);
  return registerTask(state, type, std::move(task), kStartedTask);
}

// The task as a host completion future without value; cancelling the future
// cancels the task.
Value javaCompletion(const IntrinsicInvocation& call) {
  const ExecutionState& state = call.run();
  const CoreTypePtr& type = declaredType(call);
  std::shared_ptr<HostCompletionFuture> future = HostCompletionFuture::ofTask(taskOf(call.argument(0)));
  return state.values()->opaque(type, std::move(future), kTaskCompletionFuture);
}

// The guest value of a task's result: what its work returned (or what a
// Completion was given), else the host result as the declared type.
Value resultValue(const IntrinsicInvocation& call, const JarBindingResultPtr& result) {
  if (result && result->kind() == JarBindingResult::Kind::Scalar) {
    if (const Value* guest = GuestValueHost::in(static_cast<const JarBindingResult::Scalar&>(*result).value())) {
      return *guest;
    }
  }
  const ExecutionState& state = call.run();
  return jarBindingValue(call.typeArgument(), result, programAnnotations(&state), &state, Value());
}

Value await(const IntrinsicInvocation& call) {
  std::shared_ptr<TaskRegistration> task = taskOf(call.argument(0));
  const ExecutionState& state = call.run();
  try {
    // Only the task's end wakes the wait (its registration wakes the
    // scheduler then): callbacks that run meanwhile, the task's own guest
    // work among them, take the lock on their own threads without waking it.
    runCallbacksUntilWoken(schedulerOf(state), call.context().cancellation(), [&] { return task->completed(); });
  } catch (const core::IllegalStateFailure& failure) {
    // The wait was interrupted (the thread's flag is set again by then).
    if (!dynamic_cast<const core::InterruptionFailure*>(failure.cause().get())) throw;
    throw JarBindingInvocationException("Java task await was interrupted", failure.cause());
  }
  return resultValue(call, task->await());
}

Value cancel(const IntrinsicInvocation& call) { return Value::boolean(taskOf(call.argument(0))->cancel(true)); }

Value completed(const IntrinsicInvocation& call) { return Value::boolean(taskOf(call.argument(0))->completed()); }

Value closeTask(const IntrinsicInvocation& call) {
  std::shared_ptr<TaskRegistration> task = taskOf(call.argument(0));
  const auto* resource = call.argument(0).as<values::OpaqueResource>();
  auto* managed = dynamic_cast<ManagedResource*>(resource->resource().get());
  core::FailurePtr failure = core::failureOf([&] { task->close(); });
  if (managed) managed->closedExternally();
  if (failure) failure->raise();
  return Value();
}

Value createCompletion(const IntrinsicInvocation& call) {
  const ExecutionState& state = call.run();
  return state.values()->resource(state, declaredType(call), std::make_shared<CompletionSource>(), kCompletion);
}

Value completionTask(const IntrinsicInvocation& call) {
  const ExecutionState& state = call.run();
  const CoreTypePtr& type = declaredType(call);
  std::shared_ptr<CompletionSource> source = sourceOf(call.argument(0));
  auto task = FutureBindingTask::fromCompletion(source->future(), scalarResult, core::execution::taskExecutor());
  return registerTask(state, type, std::move(task), kCompletionTask);
}

Value succeed(const IntrinsicInvocation& call) {
  std::shared_ptr<CompletionSource> source = sourceOf(call.argument(0));
  return Value::boolean(source->future()->complete(carried(call.argument(1))));
}

Value fail(const IntrinsicInvocation& call) {
  std::shared_ptr<CompletionSource> source = sourceOf(call.argument(0));
  const Value& error = call.argument(1);
  if (!error.as<values::ObjectValue>()) {
    throw core::IllegalStateFailure(std::string("completion error is not an exception object"));
  }
  // An await raises the carried failure itself: the guest catches this very object.
  auto thrown = std::make_shared<VeskThrownException>(error, call.node());
  return Value::boolean(source->future()->fail(std::make_shared<JarBindingCallbackException>(std::move(thrown))));
}

Value closeCompletion(const IntrinsicInvocation& call) {
  sourceOf(call.argument(0));
  const auto* resource = call.argument(0).as<values::OpaqueResource>();
  auto* managed = dynamic_cast<ManagedResource*>(resource->resource().get());
  if (!managed) throw core::IllegalStateFailure(std::string("JAR task resource host value is unavailable"));
  if (!resource->owner().isAbsent() || managed->borrowed()) {
    throw core::IllegalStateFailure(std::string("borrowed resource must be closed by its owner"));
  }
  managed->close();
  return Value();
}

// A failed host task and a failed close reach the guest as the standard
// Exception of their cause; everything else passes.
void mapFailure(const core::Failure& failure, const IntrinsicInvocation& call) {
  const core::Failure* cause = nullptr;
  if (const auto* invocation = dynamic_cast<const JarBindingInvocationException*>(&failure)) {
    cause = invocation->failure().get();
  } else if (dynamic_cast<const ResourceCloseException*>(&failure)) {
    cause = failure.cause() ? failure.cause().get() : &failure;
  }
  if (!cause) return;
  const ExecutionState& state = call.run();
  state.values()->javaException(state, *cause, call.node()).raise();
}

DirectIntrinsic::Implementation implementationOf(IntrinsicId intrinsic) {
  switch (intrinsic) {
    case IntrinsicId::TASK_START: return &start;
    case IntrinsicId::TASK_CONTINUE: return &continueTask;
    case IntrinsicId::TASK_TERMINATION: return &termination;
    case IntrinsicId::TASK_FROM_COMPLETION_STAGE: return &fromCompletionStage;
    case IntrinsicId::TASK_JAVA_COMPLETION: return &javaCompletion;
    case IntrinsicId::JAR_TASK_AWAIT: return &await;
    case IntrinsicId::JAR_TASK_CANCEL: return &cancel;
    case IntrinsicId::JAR_TASK_COMPLETED: return &completed;
    case IntrinsicId::JAR_TASK_CLOSE: return &closeTask;
    case IntrinsicId::COMPLETION_CREATE: return &createCompletion;
    case IntrinsicId::COMPLETION_TASK: return &completionTask;
    case IntrinsicId::COMPLETION_SUCCEED: return &succeed;
    case IntrinsicId::COMPLETION_FAIL: return &fail;
    case IntrinsicId::COMPLETION_CLOSE: return &closeCompletion;
    default: return nullptr;
  }
}

}  // namespace

IntrinsicCallPtr TaskIntrinsicDispatcher::resolve(IntrinsicId intrinsic) {
  DirectIntrinsic::Implementation implementation = implementationOf(intrinsic);
  if (!implementation) return nullptr;
  return std::make_shared<const FailureMappingIntrinsic>(
      std::make_shared<const DirectIntrinsic>(intrinsic, implementation), &mapFailure);
}

void TaskIntrinsicDispatcher::registerAll(IntrinsicTable& table) { registerServed(table, kServed, &resolve, "task"); }

}  // namespace vesk::bridge
