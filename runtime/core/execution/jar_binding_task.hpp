#pragma once
// A host-future task: work that finishes later on another thread (a guest
// task's body, or a host operation that answered a future), as the guest sees
// it. The outcome is a JarBindingResult; waiting for it translates failures
// into the host-call failures; the task can be cancelled or closed, tells
// where guest continuations of it run and, when it started its body itself,
// when that body has really stopped.

#include <memory>

#include "runtime/core/base/completable_future.hpp"
#include "runtime/core/execution/jar_binding_result.hpp"
#include "runtime/core/execution/task_executor.hpp"

namespace vesk::core::execution {

class JarBindingTask {
 public:
  virtual ~JarBindingTask() = default;

  // Cancels with interruption when not yet done; otherwise nothing.
  virtual void close() = 0;

  // Blocks until the outcome is known and answers it. Fails with
  // JarBindingInvocationException "Java task await was interrupted" (flag set
  // again), "Java task was cancelled" or "Java task completed exceptionally";
  // a failure of a guest callback is raised as the guest failure it carries.
  virtual JarBindingResultPtr await() = 0;

  // Answers whether the cancellation took effect.
  virtual bool cancel(bool mayInterrupt) = 0;

  // Whether the task's future is done: by value, failure or cancellation.
  virtual bool completed() const = 0;

  // The outcome, read-only. The first call attaches the settling of the outcome.
  virtual std::shared_ptr<const CompletionStage<JarBindingResultPtr>> completion() = 0;

  virtual const ExecutorPtr& continuationExecutor() const = 0;

  // Completes when the body the task started has stopped running; null for a
  // task over a host future, which runs no body of its own.
  virtual std::shared_ptr<const CompletionStage<void>> ownedTermination() const = 0;

  // The task as a host future without value: completes when the task succeeds,
  // fails with the task's (unwrapped) failure. Cancelling it cancels the task
  // first and takes effect only when that did. An absent task fails with
  // NullPointerFailure "task".
  static std::shared_ptr<CompletableFuture<void>> completionFuture(const std::shared_ptr<JarBindingTask>& task);
};

}  // namespace vesk::core::execution
