#include "runtime/interpreter/callback_scheduler.hpp"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/interruption.hpp"
#include "runtime/values/text/guest_failure.hpp"

namespace vesk::interpreter {

namespace {

constexpr const char* kClosed = "Vesk execution is closed";
constexpr const char* kNotOwner = "Vesk callbacks must run on the execution thread";
constexpr const char* kMigrating = "Asynchronous guest callbacks are not allowed during state migration";
constexpr const char* kWaitInterrupted = "Vesk callback wait was interrupted";

// The waits sleep on their counter itself: a condition variable would make the
// woken waiter take its mutex back as contended, which costs one more system
// call for every wake-up.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free);

std::uint32_t* wordOf(std::atomic<std::uint32_t>& counter) noexcept {
  return reinterpret_cast<std::uint32_t*>(&counter);
}

// Sleeps while `counter` still holds `seen`, at most `timeout`; any wake of
// the counter, a signal or the time-out ends the sleep (the caller looks again).
void sleepWhile(std::atomic<std::uint32_t>& counter, std::uint32_t seen, std::chrono::nanoseconds timeout) noexcept {
  if (timeout < std::chrono::nanoseconds::zero()) timeout = std::chrono::nanoseconds::zero();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
  timespec relative{};
  relative.tv_sec = static_cast<std::time_t>(seconds.count());
  relative.tv_nsec = static_cast<long>((timeout - seconds).count());
  syscall(SYS_futex, wordOf(counter), FUTEX_WAIT_PRIVATE, seen, &relative, nullptr, 0);
}

void wakeAll(std::atomic<std::uint32_t>& counter) noexcept {
  syscall(SYS_futex, wordOf(counter), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace

// A plain pointer, so reaching it costs no initialisation check; a thread
// outside every host call has none, and nothing is left behind by a
// scheduler that is gone.
constinit thread_local GuestCallbackScheduler::HostCallToken* GuestCallbackScheduler::innermostHostCall_ = nullptr;

MigrationScope::~MigrationScope() {
  if (closed_ || scheduler_ == nullptr) return;
  try {
    close();
  } catch (...) {
    // Dropped without close on a failure path; the failure that got us here wins.
  }
}

void MigrationScope::close() {
  if (closed_ || scheduler_ == nullptr) return;
  scheduler_->requireOwner();
  scheduler_->requireMigrationOwner();
  closed_ = true;
  scheduler_->closeMigrationScope();
}

GuestCallbackScheduler::GuestCallbackScheduler(SchedulerBindings bindings, std::chrono::nanoseconds pollPeriod)
    : bindings_(std::move(bindings)), pollPeriod_(pollPeriod), owner_(std::this_thread::get_id()) {
  takeHolds(1);
}

void GuestCallbackScheduler::takeHolds(int holds) {
  lock_.lock(holds);
  if (bindings_.holdTaken) {
    for (int i = 0; i < holds; ++i) bindings_.holdTaken();
  }
}

void GuestCallbackScheduler::releaseOneHold() {
  if (bindings_.holdReleased) bindings_.holdReleased();
  lock_.unlock();
}

bool GuestCallbackScheduler::enter(bool failWhenClosed) {
  requireMigrationOwner();
  takeHolds(1);
  notifyActivity();
  try {
    requireMigrationOwner();
  } catch (...) {
    releaseOneHold();
    throw;
  }
  if (closed()) {
    releaseOneHold();
    if (failWhenClosed) throw core::IllegalStateFailure(kClosed);
    return false;
  }
  running_.fetch_add(1);
  return true;
}

void GuestCallbackScheduler::leave() noexcept {
  // A callback that closed the run from inside gave its hold up already.
  if (lock_.holdCount() > 0) releaseOneHold();
  notifyActivity();
  // The last touch of the run on this thread. The owner sets closed_ and
  // then reads running_; this lowers running_ and then reads closed_, all
  // sequentially consistent: either the owner's wait sees this callback gone,
  // or this sees the flag and wakes the wait.
  running_.fetch_sub(1);
  if (closed_.load()) wakeAll(running_);
}

// Called by a callback thread that holds the lock or gave it up a moment ago,
// never before it first took it. A wait registers in activityWaiters_ while
// its thread still holds the lock, before its host call lets the lock go (see
// serveUntil). So for any callback and any wait of runUntil, one of two holds:
//
//  - The callback took the lock after the wait let it go. Then the
//    registration happens before the callback's hold, and so before this
//    load, which therefore sees it (the wait's own count stays in until the
//    wait has ended). The counter is raised and the waiters are woken; a wait
//    that reads the raised counter (an acquire of a release sequence) sees
//    all the callback did before it, and one that read it earlier finds it
//    changed by the time it sleeps on it, so the sleep does not begin.
//  - The callback's hold ended before the wait's thread took the lock back
//    for the last time before the wait. Then all it did happens before the
//    wait's first look at its condition, and there is nothing to wake it for.
//
// Holds cannot overlap, so there is no third case. With no wait registered,
// a callback therefore costs one load here instead of an atomic increment.
// wake() is different: it may come from any thread without the lock, so it
// always raises the counter first and relies on the sequentially consistent
// order of that increment and its look at the waiters, against the wait's
// registration and its read of the counter.
void GuestCallbackScheduler::notifyActivity() noexcept {
  if (activityWaiters_.load(std::memory_order_acquire) == 0) return;
  activity_.fetch_add(1);
  wakeAll(activity_);
}

// The kernel compares a sleeper's counter with the value it last saw as the
// sleep begins, and a counter is raised before the wake-up is sent, so a
// wake-up cannot be lost between a waiter's last look and its sleep.
void GuestCallbackScheduler::wake() noexcept {
  wakes_.fetch_add(1);
  activity_.fetch_add(1);
  if (wakeWaiters_.load() > 0) wakeAll(wakes_);
  if (activityWaiters_.load() > 0) wakeAll(activity_);
}

int GuestCallbackScheduler::hostCallDepth() const {
  for (const HostCallToken* call = innermostHostCall_; call != nullptr; call = call->outer) {
    if (call->scheduler == this) return call->depth;
  }
  return 0;
}

void GuestCallbackScheduler::beginHostCall(HostCallToken& token) {
  requireOwner();
  if (bindings_.migrating && bindings_.migrating(this)) token.scope.emplace(migrationScope());
  token.scheduler = this;
  token.holds = lock_.holdCount();
  token.depth = hostCallDepth() + 1;
  if (bindings_.holdReleased) {
    for (int i = 0; i < token.holds; ++i) bindings_.holdReleased();
  }
  token.outer = innermostHostCall_;
  innermostHostCall_ = &token;
  lock_.unlockAll();
}

void GuestCallbackScheduler::restoreHostCall(HostCallToken& token) noexcept {
  innermostHostCall_ = token.outer;
  lock_.lock(token.holds);
  if (bindings_.holdTaken) {
    for (int i = 0; i < token.holds; ++i) bindings_.holdTaken();
  }
}

void GuestCallbackScheduler::endHostCall(HostCallToken& token) {
  restoreHostCall(token);
  if (token.scope) token.scope->close();
}

void GuestCallbackScheduler::failHostCall(HostCallToken& token, std::exception_ptr failure) {
  restoreHostCall(token);
  if (token.scope) {
    core::FailurePtr scopeFailure = core::failureOf([&] { token.scope->close(); });
    if (scopeFailure) {
      try {
        std::rethrow_exception(failure);
      } catch (core::Failure& operationFailure) {
        operationFailure.addSuppressed(std::move(scopeFailure));
        throw;
      }
    }
  }
  std::rethrow_exception(failure);
}

void GuestCallbackScheduler::runUntil(const std::function<bool()>& condition) {
  serveUntil(condition, activity_, activityWaiters_);
}

void GuestCallbackScheduler::runUntilWoken(const std::function<bool()>& condition) {
  serveUntil(condition, wakes_, wakeWaiters_);
}

void GuestCallbackScheduler::serveUntil(const std::function<bool()>& condition, std::atomic<std::uint32_t>& counter,
                                        std::atomic<int>& waiters) {
  // Registered while this thread still holds the lock (see notifyActivity),
  // and only taken out once it holds it again: a look too many is harmless.
  requireOwner();
  waiters.fetch_add(1);
  struct Leave {
    std::atomic<int>& waiters;
    ~Leave() { waiters.fetch_sub(1); }
  } leave{waiters};
  hostCall([&] {
    while (true) {
      std::uint32_t seen = counter.load();
      if (condition()) return;
      try {
        // A callback, a waker or an interrupt wakes the sleep, else the poll
        // period ends it. An interrupt raises the counter too, so that one
        // arriving before the sleep begins is not lost.
        core::InterruptWake wake([&counter] {
          counter.fetch_add(1);
          wakeAll(counter);
        });
        if (!core::interruption::isSet()) sleepWhile(counter, seen, pollPeriod_);
        core::interruption::throwIfSet();
      } catch (const core::InterruptionFailure&) {
        core::FailurePtr cause = core::currentFailure();
        core::interruption::set();
        if (condition()) return;
        throw core::IllegalStateFailure(kWaitInterrupted, cause);
      }
    }
  });
}

bool GuestCallbackScheduler::isBorrowedExecution() const {
  if (!lock_.heldByCurrentThread()) return false;
  if (std::this_thread::get_id() != owner_) return true;
  return hostCallDepth() >= 1;
}

void GuestCallbackScheduler::requireOwner() const {
  if (!lock_.heldByCurrentThread()) throw core::IllegalStateFailure(kNotOwner);
}

namespace {
// The innermost host call the calling thread serves.
thread_local const ServingHostCall* servedCall = nullptr;
}  // namespace

ServingHostCall::ServingHostCall(const GuestCallbackScheduler& scheduler, std::thread::id caller) noexcept
    : scheduler_(&scheduler), caller_(caller), outer_(servedCall) {
  servedCall = this;
}

ServingHostCall::~ServingHostCall() { servedCall = outer_; }

bool ServingHostCall::serves(const GuestCallbackScheduler& scheduler, std::thread::id caller) noexcept {
  for (const ServingHostCall* call = servedCall; call != nullptr; call = call->outer_) {
    if (call->scheduler_ == &scheduler && call->caller_ == caller) return true;
  }
  return false;
}

void GuestCallbackScheduler::requireMigrationOwner() const {
  std::thread::id migrating = migrationOwner_.load(std::memory_order_acquire);
  if (migrating == std::thread::id() || migrating == std::this_thread::get_id()) return;
  if (!ServingHostCall::serves(*this, migrating)) raiseMigrationFailure();
}

void GuestCallbackScheduler::raiseMigrationFailure() const {
  if (bindings_.raiseMigrationFailure) bindings_.raiseMigrationFailure(kMigrating);
  throw core::IllegalStateFailure(kMigrating);
}

MigrationScope GuestCallbackScheduler::migrationScope() {
  requireOwner();
  requireMigrationOwner();
  migrationOwner_.store(std::this_thread::get_id(), std::memory_order_release);
  ++migrationDepth_;
  return MigrationScope(this);
}

void GuestCallbackScheduler::closeMigrationScope() {
  if (--migrationDepth_ == 0) migrationOwner_.store(std::thread::id(), std::memory_order_release);
}

void GuestCallbackScheduler::close() {
  if (closed()) return;
  requireOwner();
  // Sequentially consistent for the wait of awaitCallbacksEnded (see leave).
  closed_.store(true);
  releaseOneHold();
}

bool GuestCallbackScheduler::awaitCallbacksEnded(std::chrono::nanoseconds bound) {
  if (!closed()) throw core::IllegalStateFailure("Vesk execution is still open");
  // Callbacks of the calling thread itself (a run closed from inside one)
  // cannot end while it waits; each holds the lock once.
  const std::uint32_t own = static_cast<std::uint32_t>(lock_.holdCount());
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (true) {
    std::uint32_t running = running_.load();
    if (running <= own) return true;
    auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::nanoseconds::zero()) return false;
    sleepWhile(running_, running, std::chrono::duration_cast<std::chrono::nanoseconds>(left));
  }
}

namespace {

template <class Wait>
void untilCancelledOr(const core::execution::CancellationCheck& cancellation, const std::function<bool()>& condition,
                      Wait wait) {
  bool cancelled = false;
  wait([&] {
    if (cancellation && cancellation()) {
      cancelled = true;
      return true;
    }
    return condition();
  });
  if (cancelled) raiseExecutionCancelled(nullptr);
}

}  // namespace

void runCallbacksUntil(GuestCallbackScheduler& scheduler, const core::execution::CancellationCheck& cancellation,
                       const std::function<bool()>& condition) {
  untilCancelledOr(cancellation, condition, [&](const std::function<bool()>& until) { scheduler.runUntil(until); });
}

void runCallbacksUntilWoken(GuestCallbackScheduler& scheduler, const core::execution::CancellationCheck& cancellation,
                            const std::function<bool()>& condition) {
  untilCancelledOr(cancellation, condition,
                   [&](const std::function<bool()>& until) { scheduler.runUntilWoken(until); });
}

void raiseExecutionCancelled(const values::RuntimeLocation* location) {
  throw values::VeskGuestException(core::execution::RuntimeErrorCode::CANCELLED, "Vesk execution was cancelled",
                                   location);
}

}  // namespace vesk::interpreter
