#pragma once
// A future completed at most once: with a value, with a failure, or cancelled.
//
// Futures are shared between threads and live in std::shared_ptr. The first
// completion wins; later ones are ignored and answer false. Callbacks
// registered with whenComplete run on the thread that completes the future, or
// at once on the registering thread when it is already complete. Blocking
// waits are interruptible (see interruption.hpp).
//
// As on the host, a cancelled future is one that completed with a
// CancellationFailure: cancel() completes it so, and a future failed with a
// CancellationFailure counts as cancelled.
//
//   CompletionStage<T>    what a reader may do: wait, look, register callbacks
//   Cancellable           a future that can be cancelled and asked whether it is done
//   CompletableFuture<T>  both, plus complete / fail / cancel

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/interruption.hpp"

namespace vesk::core {

// The two wrappers of asynchronous results: a dependent stage fails with a
// completion wrapper, a blocking get with an execution wrapper. Their cause is
// the failure that matters.
VESK_FAILURE_KIND(CompletionFailure, RuntimeFailure, "java.util.concurrent.CompletionException");
VESK_FAILURE_KIND(ExecutionFailure, CheckedFailure, "java.util.concurrent.ExecutionException");

// Removes completion and execution wrappers that have a cause.
FailurePtr unwrapFailure(FailurePtr failure);

// Whether `failure` is a cancellation.
bool isCancellation(const FailurePtr& failure) noexcept;

template <class T>
using FutureValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

// How a future completed: a value, or a failure (a cancellation is a failure
// of the cancellation kind).
template <class T>
class Outcome {
 public:
  static Outcome success(FutureValue<T> value) { return Outcome(std::move(value), nullptr); }
  static Outcome failure(FailurePtr failure) { return Outcome(FutureValue<T>{}, std::move(failure)); }

  bool succeeded() const noexcept { return failure_ == nullptr; }
  bool cancelled() const noexcept { return isCancellation(failure_); }
  const FutureValue<T>& value() const noexcept { return value_; }
  const FailurePtr& failure() const noexcept { return failure_; }

  // The value, or the failure raised.
  const FutureValue<T>& valueOrRaise() const {
    if (failure_) failure_->raise();
    return value_;
  }

 private:
  Outcome(FutureValue<T> value, FailurePtr failure) : value_(std::move(value)), failure_(std::move(failure)) {}
  FutureValue<T> value_;
  FailurePtr failure_;
};

// What every stage offers whatever its value type.
class StageBase {
 public:
  virtual ~StageBase() = default;
  virtual bool isDone() const = 0;
  virtual bool isCancelled() const = 0;
  virtual bool isCompletedExceptionally() const = 0;
  // Runs `action` once the stage is complete (see whenComplete).
  virtual void whenDone(std::function<void()> action) const = 0;
};

template <class T>
class CompletionStage : public StageBase {
 public:
  using Callback = std::function<void(const Outcome<T>&)>;

  // Runs `callback` with the outcome on the completing thread, or at once on
  // this thread when the stage is already complete. A callback must not throw:
  // a failure it raises is reported as an uncaught failure of the thread and
  // does not stop the other callbacks.
  virtual void whenComplete(Callback callback) const = 0;

  // Blocks until complete and answers the outcome. Interruptible: an interrupt
  // clears the flag and throws InterruptionFailure. A complete stage answers at
  // once, interrupted or not.
  virtual Outcome<T> await() const = 0;
  // As await, giving up after `timeout` (answers nothing then).
  virtual std::optional<Outcome<T>> awaitFor(std::chrono::nanoseconds timeout) const = 0;
  // The outcome if complete, without waiting.
  virtual std::optional<Outcome<T>> outcomeNow() const = 0;

  // Blocks as await, then answers the value or raises the failure.
  FutureValue<T> get() const { return await().valueOrRaise(); }

  void whenDone(std::function<void()> action) const override {
    whenComplete([action = std::move(action)](const Outcome<T>&) { action(); });
  }
};

class Cancellable {
 public:
  virtual ~Cancellable() = default;
  // Answers whether the future is (now) cancelled by this or an earlier cancel.
  // `mayInterrupt` lets a future that runs work interrupt the thread running it.
  virtual bool cancel(bool mayInterrupt) = 0;
  virtual bool isDone() const = 0;
  virtual bool isCancelled() const = 0;
};

namespace detail {

// Runs one callback, keeping its failure from reaching the completer.
void runFutureCallback(const std::function<void()>& call) noexcept;

// The non-template part: the lock, the wake-up and the interruptible waits.
class FutureSync {
 public:
  std::mutex mutex;
  void notifyDone() { cv_.notify_all(); }
  // Both wait with `lock` held on `mutex` until `done()`.
  void awaitDone(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done);
  bool awaitDoneFor(std::unique_lock<std::mutex>& lock, std::chrono::nanoseconds timeout,
                    const std::function<bool()>& done);

 private:
  std::condition_variable cv_;
};

}  // namespace detail

template <class T>
class CompletableFuture : public CompletionStage<T>, public Cancellable {
 public:
  using Callback = typename CompletionStage<T>::Callback;

  CompletableFuture() = default;
  CompletableFuture(const CompletableFuture&) = delete;
  CompletableFuture& operator=(const CompletableFuture&) = delete;

  static std::shared_ptr<CompletableFuture> create() { return std::make_shared<CompletableFuture>(); }
  static std::shared_ptr<CompletableFuture> completed(FutureValue<T> value) {
    auto future = create();
    future->settle(Outcome<T>::success(std::move(value)));
    return future;
  }
  static std::shared_ptr<CompletableFuture> failed(FailurePtr failure) {
    auto future = create();
    future->fail(std::move(failure));
    return future;
  }

  // Each answers whether this call completed the future.
  bool complete(FutureValue<T> value) requires(!std::is_void_v<T>) {
    return settle(Outcome<T>::success(std::move(value)));
  }
  bool complete() requires std::is_void_v<T> { return settle(Outcome<T>::success(std::monostate{})); }
  // An absent failure is refused with a NullPointerFailure "failure".
  bool fail(FailurePtr failure) {
    if (!failure) throw NullPointerFailure("failure");
    return settle(Outcome<T>::failure(std::move(failure)));
  }

  // Completes with a CancellationFailure when pending; `mayInterrupt` has no
  // effect here, since no work of its own runs for this future.
  bool cancel(bool mayInterrupt) override {
    settle(Outcome<T>::failure(std::make_shared<CancellationFailure>()));
    return isCancelled();
  }

  // Completes the future with `outcome` unless it is complete; answers whether
  // it did. Callbacks run after the lock is released.
  bool settle(Outcome<T> outcome) {
    std::vector<Callback> callbacks;
    {
      std::lock_guard guard(sync_.mutex);
      if (outcome_) return false;
      outcome_.emplace(std::move(outcome));
      callbacks.swap(callbacks_);
    }
    sync_.notifyDone();
    const Outcome<T>& settled = *outcome_;  // never changes once set
    for (auto& callback : callbacks) {
      detail::runFutureCallback([&] { callback(settled); });
    }
    return true;
  }

  bool isDone() const override {
    std::lock_guard guard(sync_.mutex);
    return outcome_.has_value();
  }
  bool isCancelled() const override {
    std::lock_guard guard(sync_.mutex);
    return outcome_ && outcome_->cancelled();
  }
  bool isCompletedExceptionally() const override {
    std::lock_guard guard(sync_.mutex);
    return outcome_ && !outcome_->succeeded();
  }

  void whenComplete(Callback callback) const override {
    {
      std::lock_guard guard(sync_.mutex);
      if (!outcome_) {
        callbacks_.push_back(std::move(callback));
        return;
      }
    }
    detail::runFutureCallback([&] { callback(*outcome_); });
  }

  Outcome<T> await() const override {
    std::unique_lock lock(sync_.mutex);
    sync_.awaitDone(lock, [this] { return outcome_.has_value(); });
    return *outcome_;
  }

  std::optional<Outcome<T>> awaitFor(std::chrono::nanoseconds timeout) const override {
    std::unique_lock lock(sync_.mutex);
    if (!sync_.awaitDoneFor(lock, timeout, [this] { return outcome_.has_value(); })) return std::nullopt;
    return *outcome_;
  }

  std::optional<Outcome<T>> outcomeNow() const override {
    std::lock_guard guard(sync_.mutex);
    return outcome_;
  }

 private:
  mutable detail::FutureSync sync_;
  std::optional<Outcome<T>> outcome_;        // set once, under the lock
  mutable std::vector<Callback> callbacks_;  // until complete
};

// A read-only view of a future: it can be waited on and observed, but not
// completed or cancelled through the view.
template <class T>
class ReadOnlyStage final : public CompletionStage<T> {
 public:
  explicit ReadOnlyStage(std::shared_ptr<const CompletionStage<T>> stage) : stage_(std::move(stage)) {}
  bool isDone() const override { return stage_->isDone(); }
  bool isCancelled() const override { return stage_->isCancelled(); }
  bool isCompletedExceptionally() const override { return stage_->isCompletedExceptionally(); }
  void whenComplete(typename CompletionStage<T>::Callback callback) const override {
    stage_->whenComplete(std::move(callback));
  }
  Outcome<T> await() const override { return stage_->await(); }
  std::optional<Outcome<T>> awaitFor(std::chrono::nanoseconds timeout) const override {
    return stage_->awaitFor(timeout);
  }
  std::optional<Outcome<T>> outcomeNow() const override { return stage_->outcomeNow(); }

 private:
  std::shared_ptr<const CompletionStage<T>> stage_;
};

template <class T>
std::shared_ptr<const CompletionStage<T>> readOnlyView(std::shared_ptr<const CompletionStage<T>> stage) {
  if (!stage) throw NullPointerFailure("stage");
  return std::make_shared<ReadOnlyStage<T>>(std::move(stage));
}

template <class T>
std::shared_ptr<const CompletionStage<T>> readOnlyView(const std::shared_ptr<CompletableFuture<T>>& future) {
  return readOnlyView<T>(std::shared_ptr<const CompletionStage<T>>(future));
}

}  // namespace vesk::core
