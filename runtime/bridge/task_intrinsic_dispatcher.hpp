#pragma once
// The operations behind std.concurrent's tasks and completions: starting
// guest work on a task thread, chaining continuations, waiting for a task
// while callbacks run, cancelling and closing tasks, and completing a task
// from guest code through a Completion.
//
// Served ids: TASK_START, TASK_CONTINUE, TASK_TERMINATION,
// TASK_FROM_COMPLETION_STAGE, TASK_JAVA_COMPLETION, JAR_TASK_AWAIT,
// JAR_TASK_CANCEL, JAR_TASK_COMPLETED, JAR_TASK_CLOSE, COMPLETION_CREATE,
// COMPLETION_TASK, COMPLETION_SUCCEED, COMPLETION_FAIL, COMPLETION_CLOSE.
//
// Values:
//  - A task value is an owned resource of the run ("Vesk Task" for started
//    and continued tasks, "Task termination", "Completion task") of the
//    site's declared type, whose host object is a TaskRegistration over a
//    host-future task.
//  - A task over a host completion stage ("Vesk Task") completes with the
//    stage: a null value as the guest null, any other as its host object.
//  - A task's completion future is an opaque value ("Task completion
//    future"): a host CompletableFuture of no value that completes when the
//    task succeeds, fails with its failure, and cancels the task when it is
//    cancelled.
//  - A completion value is an owned resource ("Completion") whose host object
//    is a CompletionSource: one pending future of a guest value, shared by
//    every task the completion hands out.
//
// Threads: started work runs on a new "vesk-task" thread per task; a
// continuation runs after its source has finished, through the source's
// continuation executor (a new "vesk-task" thread per hand-over, or the
// guest's dispatcher). Guest code of either runs under the execution lock.
// An await gives the lock up until the task is done: the task's completion
// wakes the wait at once, the poll only bounds how late anything else is
// seen, and a cancelled run ends the wait.
//
// Failures:
//  - a task whose work threw: await throws the very exception object (a
//    Completion's fail gives the object handed to it);
//  - work that failed in host code, a cancelled task, an interrupted await:
//    the standard Exception made from the host failure ("Java task was
//    cancelled" carries the cancellation, so the guest sees
//    "java.util.concurrent.CancellationException"), thrown at the call site;
//  - a failed close of a resource: the standard Exception of its cause;
//  - a task made of a stage that is not a host completion stage (a guest
//    object implementing the interface, say): "stage is not a host
//    completion stage";
//  - closing a borrowed completion: "borrowed resource must be closed by its
//    owner".
// Internal errors, which the standard library's declarations never cause:
// "JAR task resource host value is unavailable", "task runtime type is
// unavailable", "completion error is not an exception object" and "unsupported
// task intrinsic <ID>".

#include <array>
#include <memory>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/core/base/completable_future.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/program/prepared_program.hpp"

namespace vesk::bridge {

// The host side of one Completion: a one-shot future of a guest value.
// Closing it cancels the future when it is still pending.
class CompletionSource final : public interpreter::HostResource {
 public:
  CompletionSource() : future_(core::CompletableFuture<core::execution::HostValue>::create()) {}

  const std::shared_ptr<core::CompletableFuture<core::execution::HostValue>>& future() const noexcept {
    return future_;
  }

  void close() override { future_->cancel(true); }

 private:
  const std::shared_ptr<core::CompletableFuture<core::execution::HostValue>> future_;
};

class TaskIntrinsicDispatcher {
 public:
  TaskIntrinsicDispatcher() = delete;

  static constexpr std::array kServed{
      core::abi::IntrinsicId::TASK_START,           core::abi::IntrinsicId::TASK_CONTINUE,
      core::abi::IntrinsicId::TASK_TERMINATION,     core::abi::IntrinsicId::TASK_FROM_COMPLETION_STAGE,
      core::abi::IntrinsicId::TASK_JAVA_COMPLETION, core::abi::IntrinsicId::JAR_TASK_AWAIT,
      core::abi::IntrinsicId::JAR_TASK_CANCEL,      core::abi::IntrinsicId::JAR_TASK_COMPLETED,
      core::abi::IntrinsicId::JAR_TASK_CLOSE,       core::abi::IntrinsicId::COMPLETION_CREATE,
      core::abi::IntrinsicId::COMPLETION_TASK,      core::abi::IntrinsicId::COMPLETION_SUCCEED,
      core::abi::IntrinsicId::COMPLETION_FAIL,      core::abi::IntrinsicId::COMPLETION_CLOSE,
  };

  // The operation of `intrinsic`, or nullptr when this dispatcher does not serve it.
  static interpreter::IntrinsicCallPtr resolve(core::abi::IntrinsicId intrinsic);
  // Adds the operation of every served id.
  static void registerAll(interpreter::IntrinsicTable& table);
};

}  // namespace vesk::bridge
