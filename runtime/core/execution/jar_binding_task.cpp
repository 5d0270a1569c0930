#include "runtime/core/execution/jar_binding_task.hpp"

namespace vesk::core::execution {

namespace {

// A future tied to a task: cancelling it cancels the task, and only a
// cancellation of the task that took effect cancels the future.
class TaskCompletionFuture final : public CompletableFuture<void> {
 public:
  explicit TaskCompletionFuture(std::shared_ptr<JarBindingTask> task) : task_(std::move(task)) {}

  bool cancel(bool mayInterrupt) override {
    if (isDone()) return isCancelled();
    if (!task_->cancel(mayInterrupt)) return false;
    return CompletableFuture<void>::cancel(mayInterrupt);
  }

 private:
  std::shared_ptr<JarBindingTask> task_;
};

}  // namespace

std::shared_ptr<CompletableFuture<void>> JarBindingTask::completionFuture(const std::shared_ptr<JarBindingTask>& task) {
  if (!task) throw NullPointerFailure("task");
  auto future = std::make_shared<TaskCompletionFuture>(task);
  // Held weakly: the future holds the task, and a future nobody holds needs no completing.
  std::weak_ptr<TaskCompletionFuture> weak = future;
  task->completion()->whenComplete([weak](const Outcome<JarBindingResultPtr>& outcome) {
    auto target = weak.lock();
    if (!target) return;
    if (outcome.succeeded()) {
      target->complete();
    } else {
      target->fail(unwrapFailure(outcome.failure()));
    }
  });
  return future;
}

}  // namespace vesk::core::execution
