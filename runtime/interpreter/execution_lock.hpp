#pragma once
// The execution lock of one run: fair and re-entrant.
//
// Fair means strict arrival order: a thread that finds the lock taken joins
// the end of a queue, and a release hands the lock directly to the head of
// the queue, so no later arrival can overtake a waiting thread. A queued
// thread watches for its turn for a few microseconds before it sleeps, since
// the holder is often just about to let go; it keeps its place meanwhile.
// Re-entrant means the holder may take the lock again; each take adds one
// hold and needs its own release. A holder may also give up all of its holds
// at once and take back the same number later in one turn of the queue, which
// is what a host call does around a blocking operation.
//
// We keep our own lock instead of std::recursive_mutex: that mutex is neither
// fair nor able to report or restore a hold count.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace vesk::interpreter {

class ExecutionLock {
 public:
  ExecutionLock() = default;
  ExecutionLock(const ExecutionLock&) = delete;
  ExecutionLock& operator=(const ExecutionLock&) = delete;

  // Takes `holds` holds (at least 1). A holder adds them at once; any other
  // thread waits its turn in arrival order. The wait cannot be interrupted:
  // a thread that gave its holds up must always be able to take them back.
  void lock(int holds = 1);

  // Gives up one hold of the calling thread; the last one hands the lock to the
  // next waiting thread. Fails with an illegal-state failure when the calling
  // thread does not hold the lock.
  void unlock();

  // Gives up every hold of the calling thread and answers how many there were
  // (0 when it held none).
  int unlockAll();

  bool heldByCurrentThread() const noexcept {
    return holder_.load(std::memory_order_acquire) == std::this_thread::get_id();
  }
  // The calling thread's hold count; 0 when it does not hold the lock.
  int holdCount() const noexcept { return heldByCurrentThread() ? holds_ : 0; }
  bool locked() const noexcept { return holder_.load(std::memory_order_acquire) != std::thread::id(); }
  // Threads waiting for their turn.
  std::size_t queueLength() const;

 private:
  struct Waiter {
    std::thread::id thread;
    int holds;
    std::atomic<bool> granted{false};
    Waiter* next = nullptr;
    std::condition_variable ready;
  };

  // Makes `thread` the holder of a free lock; false when it is held.
  bool takeFree(std::thread::id thread) noexcept;
  void handOff();
  // Spins a moment for the lock to be handed to `waiter`; true when it was.
  static bool spinUntilGranted(const Waiter& waiter) noexcept;
  // Under the mutex, with holder_ already the head's thread: dequeues and wakes it.
  void grantHead() noexcept;

  // The queue, under the mutex. Taking a free lock and giving up an
  // uncontended one do not need it (see the source for why that is safe).
  mutable std::mutex mutex_;
  std::atomic<std::thread::id> holder_{};
  int holds_ = 0;  // the holder's count; written by the holder or by the hand-off
  Waiter* head_ = nullptr;
  Waiter* tail_ = nullptr;
  std::atomic<std::size_t> queued_{0};  // threads queued or about to be; written under the mutex
};

}  // namespace vesk::interpreter
