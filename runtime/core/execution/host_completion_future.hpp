#pragma once
// The host completable future that guest code holds as a
// java.util.concurrent.CompletableFuture (and so a CompletionStage): a
// one-shot future of a host value, thread-safe. It completes with a value,
// fails or is cancelled once; callbacks registered on it run when it
// completes (see completable_future.hpp). Since it is itself a future of host
// values, a host task can be made over it directly.

#include <memory>

#include "runtime/core/base/completable_future.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_platform_types.hpp"
#include "runtime/core/execution/jar_binding_task.hpp"

namespace vesk::core::execution {

class HostCompletionFuture : public CompletableFuture<HostValue>, public HostCompletableFuture {
 public:
  // A pending future.
  static std::shared_ptr<HostCompletionFuture> create();

  // The completion future of `task`: completes with the host null when the
  // task succeeds and fails with the task's unwrapped failure when it fails.
  // Cancelling it cancels the task, and it is cancelled only when that took
  // effect. An absent task fails with NullPointerFailure "task".
  static std::shared_ptr<HostCompletionFuture> ofTask(const std::shared_ptr<JarBindingTask>& task);

  // The completion stage that `value` holds, or nullptr when it holds none
  // (the host null, a scalar, or an object of another class).
  static std::shared_ptr<HostCompletionFuture> stageOf(const HostValue& value);

  HostClassPtr hostClass() const override { return HostCompletableFuture::javaClass(); }
};

}  // namespace vesk::core::execution
