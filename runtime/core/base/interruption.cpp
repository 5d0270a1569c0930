#include "runtime/core/base/interruption.hpp"

#include <vector>

namespace vesk::core {

namespace detail {

// One thread's flag and the wake-ups registered while it blocks. Shared by the
// thread and every handle to it, so a handle outlives the thread safely.
class InterruptState {
 public:
  void interrupt() {
    std::vector<InterruptWake*> toRun;
    {
      std::lock_guard guard(mutex_);
      flag_ = true;
      for (auto* wake : wakes_) {
        ++wake->running_;
        toRun.push_back(wake);
      }
    }
    // The actions run without the lock: they may close sockets or take locks of
    // their own. A registration stays alive until its running count is zero.
    for (auto* wake : toRun) {
      try {
        wake->action_();
      } catch (...) {
        // Closing what a thread waits on is best effort; the flag is set anyway.
      }
    }
    {
      std::lock_guard guard(mutex_);
      for (auto* wake : toRun) --wake->running_;
    }
    idle_.notify_all();
  }

  bool isSet() {
    std::lock_guard guard(mutex_);
    return flag_;
  }

  bool testAndClear() {
    std::lock_guard guard(mutex_);
    bool was = flag_;
    flag_ = false;
    return was;
  }

  void set() {
    // Setting one's own flag wakes nothing: this thread is not blocked.
    std::lock_guard guard(mutex_);
    flag_ = true;
  }

  // Answers whether the flag was already set, in which case the caller runs
  // the action itself.
  bool add(InterruptWake* wake) {
    std::lock_guard guard(mutex_);
    wakes_.push_back(wake);
    return flag_;
  }

  void remove(InterruptWake* wake) {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [wake] { return wake->running_ == 0; });
    std::erase(wakes_, wake);
  }

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  bool flag_ = false;
  std::vector<InterruptWake*> wakes_;
};

}  // namespace detail

namespace {

// The interrupt state of the thread, made on first use; an interrupt is a
// request to one thread.
thread_local std::shared_ptr<detail::InterruptState> threadState;

const std::shared_ptr<detail::InterruptState>& currentState() {
  if (!threadState) threadState = std::make_shared<detail::InterruptState>();
  return threadState;
}

}  // namespace

void InterruptHandle::interrupt() const {
  if (state_) state_->interrupt();
}

bool InterruptHandle::isInterrupted() const { return state_ && state_->isSet(); }

InterruptHandle InterruptHandle::unbound() { return InterruptHandle(std::make_shared<detail::InterruptState>()); }

void InterruptHandle::adoptForCurrentThread() const {
  if (state_) threadState = state_;
}

InterruptHandle currentInterruptHandle() { return InterruptHandle(currentState()); }

InterruptWake::InterruptWake(std::function<void()> action) : state_(currentState()), action_(std::move(action)) {
  if (state_->add(this)) {
    try {
      action_();
    } catch (...) {
      // As for actions run by the interrupter.
    }
  }
}

InterruptWake::~InterruptWake() { state_->remove(this); }

namespace interruption {

bool testAndClear() { return currentState()->testAndClear(); }

bool isSet() { return currentState()->isSet(); }

void set() { currentState()->set(); }

void throwIfSet() {
  if (testAndClear()) throw InterruptionFailure();
}

void sleepUntil(std::chrono::steady_clock::time_point deadline) {
  std::mutex mutex;
  std::condition_variable cv;
  std::unique_lock lock(mutex);
  try {
    InterruptWake wake([&cv] { cv.notify_all(); });
    while (true) {
      throwIfSet();
      auto now = std::chrono::steady_clock::now();
      if (now >= deadline) return;
      cv.wait_for(lock, std::min<std::chrono::nanoseconds>(deadline - now, kWaitSlice));
    }
  } catch (const InterruptionFailure&) {
    throw InterruptionFailure("sleep interrupted");
  }
}

void sleepFor(std::chrono::nanoseconds duration) { sleepUntil(deadlineAfter(duration)); }

}  // namespace interruption

}  // namespace vesk::core
