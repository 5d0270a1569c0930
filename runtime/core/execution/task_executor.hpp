#pragma once
// Where the work of host-future tasks runs: executors, submitters, and the two
// fixed starters that give every runnable a new thread named "vesk-task".
// Task threads are never kept or pooled; each ends with its runnable.

#include <functional>
#include <memory>
#include <string_view>

#include "runtime/core/base/failure.hpp"

namespace vesk::core::execution {

using Runnable = std::function<void()>;
using FailureConsumer = std::function<void(FailurePtr)>;

// Runs runnables somewhere else. An executor that cannot take a runnable
// refuses by throwing (a RejectedExecutionFailure as a rule).
class Executor {
 public:
  virtual ~Executor() = default;
  virtual void execute(Runnable runnable) = 0;
};

using ExecutorPtr = std::shared_ptr<Executor>;

// Starts a task body: given the runnable and a consumer to tell when the body
// cannot be started.
using TaskSubmitter = std::function<void(Runnable runnable, FailureConsumer onFailure)>;

inline constexpr std::string_view kTaskThreadName = "vesk-task";

// The task executor: each execute starts a new "vesk-task" thread for the
// runnable. When no thread can be started, execute fails with a
// RejectedExecutionFailure. One shared instance.
const ExecutorPtr& taskExecutor();

// The default submitter: starts a new "vesk-task" thread for the runnable.
// When no thread can be started, the failure goes to `onFailure`, so that the
// task fails instead of waiting for a body that never runs.
const TaskSubmitter& defaultTaskSubmitter();

}  // namespace vesk::core::execution
