#pragma once
// The callback scheduler of one run: the execution lock under which all guest
// code runs, and the only door into guest code.
//
//  - The thread that creates the scheduler (the execution thread) takes the
//    lock at once and holds it for the whole run.
//  - It gives the lock up only inside hostCall, around a blocking host
//    operation: all of its holds are released and exactly as many taken back.
//  - Every other thread runs guest code only inside invoke or tryInvoke, which
//    take the lock first, in arrival order. Callbacks of several threads are
//    therefore served first come, first served.
//  - A thread waiting in runUntil is woken whenever a callback starts (has
//    taken the lock) or has run, or when wake is called, so a condition that a callback or a waker
//    made true is seen at once; the 10 ms poll only bounds how late any other
//    change is noticed.
//  - After close, invoke fails with "Vesk execution is closed" and tryInvoke
//    answers false; no guest code runs through this scheduler again. The
//    callbacks that entered before close still finish, since one inside a
//    host call takes the lock back to return: awaitCallbacksEnded lets the
//    owner wait for them before the run's state goes away.
//  - While a host call of a state migration is open, callbacks from any other
//    thread are refused at once, so nobody sees half-migrated state.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "runtime/core/execution/context.hpp"
#include "runtime/interpreter/execution_lock.hpp"

namespace vesk::values {
class RuntimeLocation;
}

namespace vesk::interpreter {

// How often a wait that serves callbacks looks at its condition when nothing wakes it.
inline constexpr std::chrono::milliseconds kCallbackPollPeriod{10};

// What the scheduler needs of the value model, handed in by the run so that
// the lock itself depends on nothing above the core. Every member may be left
// empty.
struct SchedulerBindings {
  // Called on a thread right after it took one hold of the lock, and right
  // before it gives one up (the guest heap counts the holds of its threads).
  std::function<void()> holdTaken;
  std::function<void()> holdReleased;
  // Whether the calling thread is inside a state migration of the run whose
  // scheduler is `scheduler`.
  std::function<bool(const void* scheduler)> migrating;
  // Throws the value model's state-migration failure with `message`. Without
  // it the refusal is an illegal-state failure with the same message.
  std::function<void(const std::string& message)> raiseMigrationFailure;
};

class GuestCallbackScheduler;

// The token of one host call of a state migration. Closing it ends the scope;
// a second close does nothing. A scope still open when the token is dropped is
// closed then, with any failure of that close ignored.
// Marks the calling thread, while it lives, as running a host call for
// `caller` (a binding thread): callbacks it makes count as the caller's
// during the caller's migration. Nests; the marks are the thread's own.
class ServingHostCall {
 public:
  ServingHostCall(const GuestCallbackScheduler& scheduler, std::thread::id caller) noexcept;
  ~ServingHostCall();
  ServingHostCall(const ServingHostCall&) = delete;
  ServingHostCall& operator=(const ServingHostCall&) = delete;
  // Whether the calling thread serves a host call of `caller` with `scheduler`.
  static bool serves(const GuestCallbackScheduler& scheduler, std::thread::id caller) noexcept;

 private:
  const GuestCallbackScheduler* scheduler_;
  std::thread::id caller_;
  const ServingHostCall* outer_;
};

class MigrationScope {
 public:
  MigrationScope(MigrationScope&& other) noexcept
      : scheduler_(std::exchange(other.scheduler_, nullptr)), closed_(std::exchange(other.closed_, true)) {}
  MigrationScope& operator=(MigrationScope&&) = delete;
  MigrationScope(const MigrationScope&) = delete;
  ~MigrationScope();

  void close();
  bool closed() const noexcept { return closed_; }

 private:
  friend class GuestCallbackScheduler;
  explicit MigrationScope(GuestCallbackScheduler* scheduler) noexcept : scheduler_(scheduler) {}
  GuestCallbackScheduler* scheduler_;
  bool closed_ = false;
};

class GuestCallbackScheduler {
 public:
  // The calling thread becomes the owner and takes the lock (hold count 1).
  explicit GuestCallbackScheduler(SchedulerBindings bindings = {},
                                  std::chrono::nanoseconds pollPeriod = kCallbackPollPeriod);
  GuestCallbackScheduler(const GuestCallbackScheduler&) = delete;
  GuestCallbackScheduler& operator=(const GuestCallbackScheduler&) = delete;
  ~GuestCallbackScheduler() = default;

  // Runs a guest callback from any thread under the lock and answers its
  // result. Fails with "Vesk execution is closed" once the scheduler is closed.
  // A failure of the callback propagates after its hold is given back.
  template <class Callback>
  std::invoke_result_t<Callback&> invoke(Callback&& callback) {
    enter(true);
    CallbackExit exit{*this};
    return std::invoke(callback);
  }

  // The same for an action without a result: true when it ran, false when the
  // scheduler is closed (nothing runs, no failure).
  template <class Action>
  bool tryInvoke(Action&& action) {
    if (!enter(false)) return false;
    CallbackExit exit{*this};
    std::invoke(action);
    return true;
  }

  // Runs a blocking host operation with the lock completely released and
  // answers its result. Must be called by a thread holding the lock. All of
  // the thread's holds are taken back afterwards, in arrival order behind the
  // callbacks that came in meanwhile, before the result or failure leaves.
  template <class Operation>
  std::invoke_result_t<Operation&> hostCall(Operation&& operation) {
    using Result = std::invoke_result_t<Operation&>;
    static_assert(!std::is_reference_v<Result>, "a host call answers a value");
    HostCallToken token;
    beginHostCall(token);
    if constexpr (std::is_void_v<Result>) {
      try {
        std::invoke(operation);
      } catch (...) {
        failHostCall(token, std::current_exception());
      }
      endHostCall(token);
    } else {
      std::optional<Result> result;
      try {
        result.emplace(std::invoke(operation));
      } catch (...) {
        failHostCall(token, std::current_exception());
      }
      endHostCall(token);
      return std::move(*result);
    }
  }

  // A host call that waits until `condition` holds. The condition is asked
  // with the lock released, at once, after every callback and at least every
  // poll period. An interrupt ends the wait with "Vesk callback wait was
  // interrupted" (the thread's interrupt flag set again) unless the condition
  // holds by then.
  void runUntil(const std::function<bool()>& condition);
  // The same for a condition that only a waker makes true (a host call's
  // result arriving): the callbacks served meanwhile do not wake this wait,
  // so that host code calling back many times does not wake the waiter for
  // each call. wake, an interrupt and the poll period do.
  void runUntilWoken(const std::function<bool()>& condition);

  // Makes every wait in runUntil and runUntilWoken look at its condition
  // again at once. Called from any thread, with or without the lock, by
  // whatever makes a waited-for condition true outside a callback.
  void wake() noexcept;

  // Whether the calling thread holds the lock as a callback thread, or as the
  // owner that re-entered guest code from inside one of its own host calls.
  bool isBorrowedExecution() const;
  // Fails with "Vesk callbacks must run on the execution thread" unless the
  // calling thread holds the lock.
  void requireOwner() const;
  // Fails with the state-migration failure when a migration runs on another
  // thread, unless the calling thread serves a host call of that thread
  // (ServingHostCall): host code calling back synchronously from inside the
  // migrating thread's own host call counts as that thread.
  void requireMigrationOwner() const;
  MigrationScope migrationScope();
  // Marks the scheduler closed and gives up the owner's creation hold. A
  // second close does nothing.
  void close();
  // After close: waits, without the lock, until every callback of another
  // thread that entered before close has left, at most `bound`. True when
  // none is left. A callback counts from the moment it holds the lock until
  // it has given its hold back, host calls made inside it included.
  bool awaitCallbacksEnded(std::chrono::nanoseconds bound);

  bool closed() const noexcept { return closed_.load(std::memory_order_acquire); }
  std::thread::id owner() const noexcept { return owner_; }
  // The calling thread's host-call depth with this scheduler.
  int hostCallDepth() const;
  // The calling thread's hold count of the lock.
  int holdCount() const noexcept { return lock_.holdCount(); }
  // Threads waiting for the lock.
  std::size_t waitingThreads() const { return lock_.queueLength(); }
  // Callbacks that have entered and not yet left, on any thread.
  std::uint32_t runningCallbacks() const noexcept { return running_.load(); }

 private:
  friend class MigrationScope;

  struct CallbackExit {
    GuestCallbackScheduler& scheduler;
    ~CallbackExit() { scheduler.leave(); }
  };

  // One open host call of a thread. The open calls of a thread nest strictly
  // (a host call returns before the one it was made inside), so they form a
  // stack through `outer`, innermost first, that lives in the callers' frames.
  struct HostCallToken {
    const GuestCallbackScheduler* scheduler = nullptr;
    int holds = 0;
    int depth = 0;  // this scheduler's host-call depth inside the call
    HostCallToken* outer = nullptr;
    std::optional<MigrationScope> scope;
  };

  // Takes the lock for a callback; false (lock given back) when closed and
  // `failWhenClosed` is false.
  bool enter(bool failWhenClosed);
  void leave() noexcept;
  // The calling thread's innermost open host call with any scheduler.
  static thread_local HostCallToken* innermostHostCall_;

  // Opens `token`, which stays in place until endHostCall or failHostCall.
  void beginHostCall(HostCallToken& token);
  void restoreHostCall(HostCallToken& token) noexcept;
  void endHostCall(HostCallToken& token);
  [[noreturn]] void failHostCall(HostCallToken& token, std::exception_ptr failure);

  void takeHolds(int holds);
  void releaseOneHold();
  void notifyActivity() noexcept;
  // A host call waiting until `condition` holds, woken by changes of `counter`.
  void serveUntil(const std::function<bool()>& condition, std::atomic<std::uint32_t>& counter,
                  std::atomic<int>& waiters);
  void closeMigrationScope();
  [[noreturn]] void raiseMigrationFailure() const;

  SchedulerBindings bindings_;
  std::chrono::nanoseconds pollPeriod_;
  std::thread::id owner_;
  ExecutionLock lock_;
  std::atomic<std::thread::id> migrationOwner_{};
  int migrationDepth_ = 0;  // under the lock only
  std::atomic<bool> closed_{false};
  // Callbacks that entered and have not left; raised under the lock, lowered
  // after the hold is given back, so that awaitCallbacksEnded can sleep on it.
  std::atomic<std::uint32_t> running_{0};

  // Wakes waits that serve callbacks: activity_ counts callbacks and wakes,
  // wakes_ the wakes alone; each with the number of waits looking at it.
  // The counters wrap around; a wait only asks whether its counter changed.
  std::atomic<std::uint32_t> activity_{0};
  std::atomic<int> activityWaiters_{0};
  std::atomic<std::uint32_t> wakes_{0};
  std::atomic<int> wakeWaiters_{0};
};

// The wait of a run that serves callbacks: like runUntil, but the run's
// cancellation check is read before every look at `condition`. A cancelled run
// ends the wait with a guest failure coded CANCELLED ("Vesk execution was
// cancelled"), which ends the run unless host code catches it.
void runCallbacksUntil(GuestCallbackScheduler& scheduler, const core::execution::CancellationCheck& cancellation,
                       const std::function<bool()>& condition);
// The same over runUntilWoken.
void runCallbacksUntilWoken(GuestCallbackScheduler& scheduler, const core::execution::CancellationCheck& cancellation,
                            const std::function<bool()>& condition);

// The failure with which a reported cancellation ends guest code: CANCELLED
// "Vesk execution was cancelled" at `location` (nullptr for none). Raised by
// the callback wait above and by the loops.
[[noreturn]] void raiseExecutionCancelled(const values::RuntimeLocation* location);

}  // namespace vesk::interpreter
