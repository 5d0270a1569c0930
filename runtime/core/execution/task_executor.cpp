#include "runtime/core/execution/task_executor.hpp"

#include <string>

#include "runtime/core/base/threads.hpp"

namespace vesk::core::execution {

namespace {

void startTaskThread(Runnable runnable) {
  if (!runnable) throw NullPointerFailure("runnable");
  // A task thread is let go at once; its stack comes back to the runtime once
  // the thread has ended, so that one task after another does not map, fault
  // in and unmap a fresh stack each.
  HostThread::start(std::string(kTaskThreadName), std::move(runnable), ThreadOptions{.reuseStack = true}).detach();
}

class ThreadPerTaskExecutor final : public Executor {
 public:
  void execute(Runnable runnable) override { startTaskThread(std::move(runnable)); }
};

}  // namespace

const ExecutorPtr& taskExecutor() {
  static const ExecutorPtr executor = std::make_shared<ThreadPerTaskExecutor>();
  return executor;
}

const TaskSubmitter& defaultTaskSubmitter() {
  static const TaskSubmitter submitter = [](Runnable runnable, FailureConsumer onFailure) {
    try {
      startTaskThread(std::move(runnable));
    } catch (...) {
      if (!onFailure) throw;
      onFailure(currentFailure());
    }
  };
  return submitter;
}

}  // namespace vesk::core::execution
