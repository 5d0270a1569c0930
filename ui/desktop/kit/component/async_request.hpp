#pragma once
// dev.vesklanguage.ui.component.AsyncRequest: a cancellable request that
// starts work off the UI thread. Its starter runs on one of the kit's two
// worker threads and answers the future of the work; the request's result
// completes with that future's value or failure, or fails with the
// starter's own failure (a starter that answers no future fails it with a
// NullPointerFailure). Nothing moves to the UI thread: completion handlers
// run where the future completes, and users hand their completion to the
// UI thread themselves (Platform::runLater).
//
// cancel() may come from any thread, before the starter ran (it still runs
// once, and its future is cancelled at once), while it runs, or after (a
// completed result stays as it is).

#include <functional>
#include <memory>
#include <mutex>

#include "runtime/core/execution/host_completion_future.hpp"

namespace vesk::ui::desktop::kit {

class AsyncRequest final {
 public:
  using Future = core::execution::HostCompletionFuture;
  using Starter = std::function<std::shared_ptr<Future>()>;

  // Starts the work at once. A missing starter fails with a message-less
  // NullPointerFailure.
  static std::shared_ptr<AsyncRequest> start(Starter starter);

  const std::shared_ptr<Future>& result() const noexcept { return result_; }
  // Cancels the starter's future (once it has one) and the result.
  void cancel();

 private:
  struct Token {};

 public:
  explicit AsyncRequest(Token) : result_(Future::create()) {}

 private:
  void run(const Starter& starter);

  std::shared_ptr<Future> result_;
  std::mutex mutex_;
  bool cancelled_ = false;           // under mutex_
  std::shared_ptr<Future> started_;  // under mutex_
};

}  // namespace vesk::ui::desktop::kit
