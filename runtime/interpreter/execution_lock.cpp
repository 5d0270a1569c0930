#include "runtime/interpreter/execution_lock.hpp"

#include "runtime/core/base/failure.hpp"

namespace vesk::interpreter {

void ExecutionLock::lock(int holds) {
  if (holds < 1) throw core::InvalidArgumentFailure("hold count must be positive");
  auto self = std::this_thread::get_id();
  if (holder_.load(std::memory_order_acquire) == self) {
    holds_ += holds;
    return;
  }
  std::unique_lock guard(mutex_);
  if (holder_.load(std::memory_order_relaxed) == std::thread::id() && head_ == nullptr) {
    holds_ = holds;
    holder_.store(self, std::memory_order_release);
    return;
  }
  Waiter waiter;
  waiter.thread = self;
  waiter.holds = holds;
  if (tail_) {
    tail_->next = &waiter;
  } else {
    head_ = &waiter;
  }
  tail_ = &waiter;
  ++waiting_;
  // The releasing thread makes us the holder before it wakes us.
  waiter.ready.wait(guard, [&waiter] { return waiter.granted; });
}

void ExecutionLock::unlock() {
  if (!heldByCurrentThread()) throw core::IllegalStateFailure("execution lock is not held by the current thread");
  if (--holds_ > 0) return;
  handOff();
}

int ExecutionLock::unlockAll() {
  if (!heldByCurrentThread()) return 0;
  int holds = holds_;
  holds_ = 0;
  handOff();
  return holds;
}

void ExecutionLock::handOff() {
  std::lock_guard guard(mutex_);
  Waiter* next = head_;
  if (next == nullptr) {
    holder_.store(std::thread::id(), std::memory_order_release);
    return;
  }
  head_ = next->next;
  if (head_ == nullptr) tail_ = nullptr;
  --waiting_;
  holds_ = next->holds;
  holder_.store(next->thread, std::memory_order_release);
  next->granted = true;
  // Notified under the mutex: the waiter's record lives on its stack and it
  // cannot return (and drop the record) before we let the mutex go.
  next->ready.notify_one();
}

std::size_t ExecutionLock::queueLength() const {
  std::lock_guard guard(mutex_);
  return waiting_;
}

}  // namespace vesk::interpreter
