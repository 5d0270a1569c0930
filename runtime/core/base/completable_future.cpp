/*
 * Holds the parts of the futures that do not depend on the value type: looking through wrapper
 * failures, shielding the completing thread from callbacks, and waits that an interrupt can end.
 */
#include "runtime/core/base/completable_future.hpp"

#include "runtime/core/base/threads.hpp"

namespace vesk::core {

FailurePtr unwrapFailure(FailurePtr failure) {
  // Nested wrappers are peeled one by one. A wrapper without a cause is kept, so a non-null
  // failure never turns into null.
  while (
      failure && failure->cause() &&
      (dynamic_cast<const CompletionFailure*>(failure.get()) || dynamic_cast<const ExecutionFailure*>(failure.get()))) {
    failure = failure->cause();
  }
  return failure;
}

bool isCancellation(const FailurePtr& failure) noexcept {
  return dynamic_cast<const CancellationFailure*>(failure.get()) != nullptr;
}

namespace detail {

void runFutureCallback(const std::function<void()>& call) noexcept {
  try {
    call();
  } catch (...) {
    // Nothing may leave this noexcept function, or the process would terminate.
    if (auto failure = currentFailure()) reportUncaughtFailure(*failure);
  }
}

void FutureSync::awaitDone(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done) {
  interruption::wait(cv_, lock, done);
}

bool FutureSync::awaitDoneFor(std::unique_lock<std::mutex>& lock, std::chrono::nanoseconds timeout,
                              const std::function<bool()>& done) {
  return interruption::waitFor(cv_, lock, timeout, done);
}

}  // namespace detail

}  // namespace vesk::core
