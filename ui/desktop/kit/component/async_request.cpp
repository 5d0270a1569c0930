/*
 * Runs starters on two shared threads and joins their futures to results that callers already
 * hold. start queues run and returns at once; run calls the starter, publishes its future under
 * the mutex and forwards the outcome. cancel takes the same mutex, so it can meet run at any
 * point.
 */
#include "ui/desktop/kit/component/async_request.hpp"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <thread>
#include <utility>

#include "runtime/core/base/failure.hpp"

namespace vesk::ui::desktop::kit {
namespace {

// The kit's two worker threads, made on first use and kept for the
// process's life (a starter may block; the process does not wait for it).
class Workers {
 public:
  static Workers& get() {
    static Workers* workers = new Workers();  // never destroyed: its threads may still run at exit
    return *workers;
  }

  void submit(std::function<void()> work) {
    {
      std::lock_guard guard(mutex_);
      queue_.push_back(std::move(work));
    }
    ready_.notify_one();
  }

 private:
  Workers() {
    // All requests share these threads in queue order, so two starters that block hold up the
    // later ones until one of them returns.
    for (int i = 0; i < 2; ++i) {
      std::thread([this] { serve(); }).detach();
    }
  }

  void serve() {
    pthread_setname_np(pthread_self(), "vesk-kit-worker");
    for (;;) {
      std::function<void()> work;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !queue_.empty(); });
        work = std::move(queue_.front());
        queue_.pop_front();
      }
      work();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace

std::shared_ptr<AsyncRequest> AsyncRequest::start(Starter starter) {
  if (!starter) throw core::NullPointerFailure();
  auto request = std::make_shared<AsyncRequest>(Token{});
  Workers::get().submit([request, starter = std::move(starter)] { request->run(starter); });
  return request;
}

void AsyncRequest::run(const Starter& starter) {
  std::shared_ptr<Future> future;
  try {
    future = starter();
    if (!future) throw core::NullPointerFailure();
  } catch (...) {
    result_->fail(core::currentFailure());
    return;
  }
  bool cancel = false;
  {
    std::lock_guard guard(mutex_);
    // Storing the future and reading the flag under one lock leaves no gap: if cancel() locked
    // first, its flag is seen here; if it locks later, it finds started_ and cancels that itself.
    started_ = future;
    cancel = cancelled_;
  }
  if (cancel) future->cancel(true);
  // The weak pointer stops a long-running future from keeping the result alive; once nobody holds
  // the result, the outcome is dropped.
  std::weak_ptr<Future> result = result_;
  future->whenComplete([result](const core::Outcome<core::execution::HostValue>& outcome) {
    if (std::shared_ptr<Future> held = result.lock()) held->settle(outcome);
  });
}

void AsyncRequest::cancel() {
  std::shared_ptr<Future> started;
  {
    std::lock_guard guard(mutex_);
    cancelled_ = true;
    started = started_;
  }
  if (started) started->cancel(true);
  result_->cancel(true);
}

}  // namespace vesk::ui::desktop::kit
