#include "runtime/interpreter/execution_lock.hpp"

#include <chrono>

#include "runtime/core/base/failure.hpp"

namespace vesk::interpreter {

namespace {

// How long a thread that finds the lock taken spins before it sleeps.
constexpr std::chrono::microseconds kSpin{20};

inline void spinPause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

// Why the paths without the mutex keep arrival order and lose no wake-up:
//
//  - queued_ counts the threads that entered the mutex to wait. It rises and,
//    unless the thread took a free lock there, the thread joins the queue in
//    one turn of the mutex; it falls when a thread is granted the lock, also
//    under the mutex. So under the mutex it is exactly the queue's length.
//  - A thread takes a free lock without the mutex only while queued_ is 0:
//    nobody waits, so nobody is overtaken (a thread that arrives at the same
//    moment may go first, as it could with the mutex).
//  - A holder gives the lock up without the mutex by clearing holder_ and
//    then reading queued_; a waiter raises queued_ and then tries holder_.
//    Both are sequentially consistent, so at least one of them sees the
//    other: the waiter finds the lock free and takes it, or the holder sees
//    it and, under the mutex, hands the lock to the head of the queue unless
//    somebody took it first (who then hands it on in turn, as it finds
//    queued_ above 0).
//  - holds_ is only read by the holder; it is written by the thread that
//    makes itself the holder, or by the hand-off before it wakes the waiter.

void ExecutionLock::lock(int holds) {
  if (holds < 1) throw core::InvalidArgumentFailure("hold count must be positive");
  auto self = std::this_thread::get_id();
  if (holder_.load(std::memory_order_acquire) == self) {
    holds_ += holds;
    return;
  }
  if (queued_.load() == 0 && takeFree(self)) {
    holds_ = holds;
    return;
  }
  std::unique_lock guard(mutex_);
  queued_.fetch_add(1);
  if (head_ == nullptr && takeFree(self)) {
    queued_.fetch_sub(1);
    holds_ = holds;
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
  // The holder is often about to let go (a starter about to wait for what it
  // started): a short spin then takes the lock without a sleep and a wake.
  guard.unlock();
  if (spinUntilGranted(waiter)) return;
  guard.lock();
  // The releasing thread makes us the holder before it wakes us.
  waiter.ready.wait(guard, [&waiter] { return waiter.granted.load(std::memory_order_acquire); });
}

bool ExecutionLock::spinUntilGranted(const Waiter& waiter) noexcept {
  const auto deadline = std::chrono::steady_clock::now() + kSpin;
  while (true) {
    for (int i = 0; i < 64; ++i) {
      if (waiter.granted.load(std::memory_order_acquire)) return true;
      spinPause();
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
}

bool ExecutionLock::takeFree(std::thread::id self) noexcept {
  std::thread::id none;
  return holder_.compare_exchange_strong(none, self);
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
  if (queued_.load() == 0) {
    holder_.store(std::thread::id());
    if (queued_.load() == 0) return;
    // A thread queued meanwhile and may have found the lock still held.
    std::lock_guard guard(mutex_);
    if (head_ != nullptr && takeFree(head_->thread)) grantHead();
    return;
  }
  std::lock_guard guard(mutex_);
  if (head_ == nullptr) {
    holder_.store(std::thread::id());
    return;
  }
  holder_.store(head_->thread);
  grantHead();
}

void ExecutionLock::grantHead() noexcept {
  Waiter* next = head_;
  head_ = next->next;
  if (head_ == nullptr) tail_ = nullptr;
  queued_.fetch_sub(1);
  holds_ = next->holds;
  // Notified under the mutex, so a sleeping waiter cannot look at `granted`
  // between the two; a spinning one may return (and drop its record, which
  // lives on its stack) as soon as it sees `granted`, so that is the last
  // touch of the record.
  next->ready.notify_one();
  next->granted.store(true, std::memory_order_release);
}

std::size_t ExecutionLock::queueLength() const { return queued_.load(); }

}  // namespace vesk::interpreter
