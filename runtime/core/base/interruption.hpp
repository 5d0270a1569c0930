#pragma once
// Thread interruption for the whole runtime.
//
// C++ threads cannot be interrupted, so every thread gets a sticky interrupt
// flag that another thread sets through an InterruptHandle. The flag is honoured
// by every wait of the runtime:
//
//   - interruption::wait / waitUntil / waitFor wait on a condition variable in
//     slices of at most 20 ms and are woken at once by an interrupt;
//   - interruption::sleepFor / sleepUntil are such waits without a condition;
//   - OnInterrupt lets a thread that blocks in a library call (a socket read, a
//     curl transfer) have what it waits on closed by the interrupting thread.
//
// The host pattern holds throughout: a wait that is interrupted clears the flag
// and throws InterruptionFailure; code that catches the failure and does not
// rethrow it sets the flag again with interruption::set(), so that an interrupt
// is never swallowed.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "runtime/core/base/failure.hpp"

namespace vesk::core {

namespace detail {
class InterruptState;
}

// Names one thread's interrupt flag. Copies name the same thread; a handle
// made by default names no thread, and interrupting it does nothing.
class InterruptHandle {
 public:
  InterruptHandle() = default;

  // Sets the thread's flag and wakes the wait it is blocked in, if any: a
  // condition wait returns within its slice, an OnInterrupt action runs (on the
  // calling thread). Interrupting a thread that has ended is harmless.
  void interrupt() const;

  // Whether the thread's flag is set; the flag is left as it is.
  bool isInterrupted() const;

  bool valid() const noexcept { return state_ != nullptr; }

  friend bool operator==(const InterruptHandle& a, const InterruptHandle& b) noexcept { return a.state_ == b.state_; }

  // A flag for a thread that is not running yet; the new thread makes it its
  // own with adoptForCurrentThread() before it runs anything else. This lets the
  // starter hand out the handle before the thread exists.
  static InterruptHandle unbound();

  // Makes this handle's flag the calling thread's flag. Used by thread
  // starters only, first thing on the new thread.
  void adoptForCurrentThread() const;

 private:
  explicit InterruptHandle(std::shared_ptr<detail::InterruptState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::InterruptState> state_;
  friend InterruptHandle currentInterruptHandle();
  friend class InterruptWake;
};

// The handle of the calling thread.
InterruptHandle currentInterruptHandle();

// A wake-up registered for the calling thread while it blocks: while it lives,
// interrupting the thread runs `action` on the interrupting thread. When the
// flag is already set at registration, the action runs at once on this thread.
// The flag is not changed; after the blocking call the caller checks it (see
// interruption::throwIfSet). The destructor waits for an action that is running
// to finish, so the guard must not be destroyed while holding a lock that the
// action takes. An action must not throw; a failure it raises is ignored.
class InterruptWake {
 public:
  explicit InterruptWake(std::function<void()> action);
  ~InterruptWake();
  InterruptWake(const InterruptWake&) = delete;
  InterruptWake& operator=(const InterruptWake&) = delete;

 private:
  std::shared_ptr<detail::InterruptState> state_;
  std::function<void()> action_;
  int running_ = 0;  // guarded by the state's lock
  friend class detail::InterruptState;
};

// Wraps a library call: OnInterrupt guard([&] { socket.close(); });
using OnInterrupt = InterruptWake;

namespace interruption {

// The longest a wait sleeps before it looks at the flag again; interrupts
// normally wake a wait at once, the slice only bounds a missed wake-up.
inline constexpr std::chrono::milliseconds kWaitSlice{20};

// The steady-clock time point `timeout` from now, saturated at the clock's end
// (a huge time-out must not wrap around into the past).
template <class Rep, class Period>
std::chrono::steady_clock::time_point deadlineAfter(const std::chrono::duration<Rep, Period>& timeout) {
  using namespace std::chrono;
  auto now = steady_clock::now();
  if (timeout <= duration<Rep, Period>::zero()) return now;
  auto room = steady_clock::time_point::max() - now;
  if (duration<double, std::nano>(timeout).count() >= static_cast<double>(duration_cast<nanoseconds>(room).count())) {
    return steady_clock::time_point::max();
  }
  return now + ceil<nanoseconds>(timeout);
}

// Whether the calling thread's flag is set, clearing it.
bool testAndClear();
// Whether the calling thread's flag is set; the flag is left as it is.
bool isSet();
// Sets the calling thread's flag (what a catcher of InterruptionFailure does).
void set();
// When the flag is set: clears it and throws InterruptionFailure.
void throwIfSet();

// Sleeps; an interrupt before or during the sleep clears the flag and throws
// InterruptionFailure "sleep interrupted".
void sleepFor(std::chrono::nanoseconds duration);
void sleepUntil(std::chrono::steady_clock::time_point deadline);

// Waits on `cv` (with `lock` held) until `done()` holds or `deadline` passes;
// answers `done()`. A wait whose condition already holds returns at once, even
// when the flag is set. Otherwise an interrupt before or during the wait clears
// the flag and throws InterruptionFailure (the lock is held again when it is
// thrown). Works with std::condition_variable and std::condition_variable_any.
template <class Cv, class Lock, class Clock, class Duration, class Done>
bool waitUntil(Cv& cv, Lock& lock, const std::chrono::time_point<Clock, Duration>& deadline, Done done) {
  if (done()) return true;
  InterruptWake wake([&cv] { cv.notify_all(); });
  while (!done()) {
    throwIfSet();
    auto now = Clock::now();
    if (now >= deadline) return done();
    auto remaining = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now);
    cv.wait_for(lock, std::min<std::chrono::nanoseconds>(remaining, kWaitSlice));
  }
  return true;
}

template <class Cv, class Lock, class Rep, class Period, class Done>
bool waitFor(Cv& cv, Lock& lock, const std::chrono::duration<Rep, Period>& timeout, Done done) {
  return waitUntil(cv, lock, deadlineAfter(timeout), std::move(done));
}

// Waits without a deadline until `done()` holds; interruption as above.
template <class Cv, class Lock, class Done>
void wait(Cv& cv, Lock& lock, Done done) {
  if (done()) return;
  InterruptWake wake([&cv] { cv.notify_all(); });
  while (!done()) {
    throwIfSet();
    cv.wait_for(lock, kWaitSlice);
  }
}

}  // namespace interruption

}  // namespace vesk::core
