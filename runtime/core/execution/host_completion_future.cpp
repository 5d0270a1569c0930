#include "runtime/core/execution/host_completion_future.hpp"

namespace vesk::core::execution {

namespace {

// The future of a task: it follows the task's completion future, and
// cancelling it goes through that future, which cancels the task first.
class TaskLinkedFuture final : public HostCompletionFuture {
 public:
  explicit TaskLinkedFuture(std::shared_ptr<CompletableFuture<void>> taskFuture) : taskFuture_(std::move(taskFuture)) {}

  bool cancel(bool mayInterrupt) override {
    if (isDone()) return isCancelled();
    if (!taskFuture_->cancel(mayInterrupt)) return false;
    // The task's future has settled this one by now; this only covers a
    // settling that has not reached here yet.
    HostCompletionFuture::cancel(mayInterrupt);
    return isCancelled();
  }

 private:
  const std::shared_ptr<CompletableFuture<void>> taskFuture_;
};

}  // namespace

std::shared_ptr<HostCompletionFuture> HostCompletionFuture::create() {
  return std::make_shared<HostCompletionFuture>();
}

std::shared_ptr<HostCompletionFuture> HostCompletionFuture::ofTask(const std::shared_ptr<JarBindingTask>& task) {
  std::shared_ptr<CompletableFuture<void>> taskFuture = JarBindingTask::completionFuture(task);
  auto future = std::make_shared<TaskLinkedFuture>(taskFuture);
  // Held weakly: this future holds the task's future, and a future nobody
  // holds needs no completing.
  std::weak_ptr<TaskLinkedFuture> weak = future;
  taskFuture->whenComplete([weak](const Outcome<void>& outcome) {
    auto target = weak.lock();
    if (!target) return;
    if (outcome.succeeded()) {
      target->complete(HostValue());
    } else {
      target->fail(outcome.failure());
    }
  });
  return future;
}

std::shared_ptr<HostCompletionFuture> HostCompletionFuture::stageOf(const HostValue& value) {
  const auto* object = std::get_if<HostObjectPtr>(&value.storage());
  if (!object) return nullptr;
  return std::dynamic_pointer_cast<HostCompletionFuture>(*object);
}

}  // namespace vesk::core::execution
