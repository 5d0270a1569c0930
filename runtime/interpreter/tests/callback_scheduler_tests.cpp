#include "runtime/interpreter/callback_scheduler.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/interruption.hpp"
#include "runtime/values/text/guest_failure.hpp"

namespace vesk::interpreter {
namespace {

using namespace std::chrono_literals;

// Waits (bounded) until `done` holds; the tests use it to order threads.
template <class Done>
bool eventuallyTrue(Done done) {
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Runs `wait` on this thread; should a wake-up be missed, a watchdog
// interrupts it after eventuallyTrue's bound so the test fails instead of
// hanging. True when the watchdog had to fire (its interrupt is cleared).
template <class Wait>
bool waitFiredWatchdog(Wait wait) {
  std::atomic<bool> finished{false};
  std::atomic<bool> fired{false};
  core::InterruptHandle owner = core::currentInterruptHandle();
  std::thread watchdog([&] {
    if (!eventuallyTrue([&] { return finished.load(); })) {
      fired = true;
      owner.interrupt();
    }
  });
  wait();
  finished = true;
  watchdog.join();
  if (fired) core::interruption::testAndClear();
  return fired;
}

template <class Body>
std::string failureMessage(Body body) {
  core::FailurePtr failure = core::failureOf(body);
  return failure ? failure->messageText() : std::string("<no failure>");
}

class Journal {
 public:
  void add(std::string entry) {
    std::lock_guard guard(mutex_);
    entries_.push_back(std::move(entry));
  }
  std::vector<std::string> entries() const {
    std::lock_guard guard(mutex_);
    return entries_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

TEST(GuestCallbackScheduler, CreatorOwnsAndHoldsTheLock) {
  GuestCallbackScheduler scheduler;
  EXPECT_EQ(scheduler.owner(), std::this_thread::get_id());
  EXPECT_EQ(scheduler.holdCount(), 1);
  EXPECT_FALSE(scheduler.isBorrowedExecution());
  EXPECT_NO_THROW(scheduler.requireOwner());
}

TEST(GuestCallbackScheduler, CallbacksOfSeveralThreadsAreServedInArrivalOrder) {
  GuestCallbackScheduler scheduler;
  Journal journal;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> firstInside{false};
  std::vector<std::thread> threads;

  scheduler.hostCall([&] {
    // The first callback holds the lock until the others have queued behind it.
    threads.emplace_back([&] {
      scheduler.invoke([&] {
        firstInside = true;
        journal.add("callback-0");
        released.wait();
        return 0;
      });
    });
    ASSERT_TRUE(eventuallyTrue([&] { return firstInside.load(); }));
    for (int i = 1; i <= 4; ++i) {
      threads.emplace_back([&, i] { scheduler.invoke([&] { journal.add("callback-" + std::to_string(i)); }); });
      ASSERT_TRUE(eventuallyTrue([&] { return scheduler.waitingThreads() == static_cast<std::size_t>(i); }));
    }
    // The owner queues last; a helper lets the first callback go once it has.
    threads.emplace_back([&] {
      EXPECT_TRUE(eventuallyTrue([&] { return scheduler.waitingThreads() == 5; }));
      release.set_value();
    });
  });
  journal.add("owner");
  EXPECT_EQ(scheduler.holdCount(), 1);
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(journal.entries(),
            (std::vector<std::string>{"callback-0", "callback-1", "callback-2", "callback-3", "callback-4", "owner"}));
}

TEST(GuestCallbackScheduler, ContendedCallbacksAndHostCallsExcludeEachOtherAndAllFinish) {
  // Callbacks of several threads and the owner's host calls take the lock in
  // turns, uncontended and contended: a lost wake-up hangs here, a lost
  // exclusion loses increments of the plain counter.
  GuestCallbackScheduler scheduler;
  constexpr int kThreads = 4;
  constexpr int kCallbacks = 2000;
  long counter = 0;
  std::atomic<int> finished{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kCallbacks; ++i) scheduler.invoke([&] { ++counter; });
      ++finished;
    });
  }
  long own = 0;
  while (finished.load() < kThreads) {
    ++counter;
    ++own;
    scheduler.hostCall([] { std::this_thread::yield(); });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, own + static_cast<long>(kThreads) * kCallbacks);
  EXPECT_EQ(scheduler.holdCount(), 1);
  EXPECT_EQ(scheduler.waitingThreads(), 0u);
}

TEST(GuestCallbackScheduler, HostCallGivesUpEveryHoldAndRestoresExactlyAsMany) {
  std::atomic<int> heapHolds{0};
  SchedulerBindings bindings;
  bindings.holdTaken = [&] { ++heapHolds; };
  bindings.holdReleased = [&] { --heapHolds; };
  GuestCallbackScheduler scheduler(bindings);
  EXPECT_EQ(heapHolds, 1);

  scheduler.invoke([&] {
    scheduler.invoke([&] {
      EXPECT_EQ(scheduler.holdCount(), 3);
      EXPECT_EQ(heapHolds, 3);
      int seen = scheduler.hostCall([&] {
        EXPECT_EQ(scheduler.holdCount(), 0);
        EXPECT_EQ(scheduler.hostCallDepth(), 1);
        // With the lock free, another thread's callback runs at once.
        int fromOther = 0;
        std::thread other([&] { fromOther = scheduler.invoke([&] { return heapHolds.load(); }); });
        other.join();
        return fromOther;
      });
      EXPECT_EQ(seen, 1);  // the callback thread's own hold
      EXPECT_EQ(scheduler.holdCount(), 3);
      EXPECT_EQ(scheduler.hostCallDepth(), 0);
      EXPECT_EQ(heapHolds, 3);
    });
    EXPECT_EQ(scheduler.holdCount(), 2);
  });
  EXPECT_EQ(scheduler.holdCount(), 1);
  EXPECT_EQ(heapHolds, 1);
}

TEST(GuestCallbackScheduler, FailingHostCallRestoresHoldsAndDepthBeforeTheFailureLeaves) {
  GuestCallbackScheduler scheduler;
  scheduler.invoke([&] {
    try {
      scheduler.hostCall([]() -> int { throw core::IoFailure("transfer failed"); });
      ADD_FAILURE() << "the host call's failure must propagate";
    } catch (const core::IoFailure& failure) {
      EXPECT_EQ(failure.messageText(), "transfer failed");
      EXPECT_EQ(scheduler.holdCount(), 2);
      EXPECT_EQ(scheduler.hostCallDepth(), 0);
    }
  });
  // The scheduler stays usable.
  EXPECT_EQ(scheduler.hostCall([] { return 7; }), 7);
}

TEST(GuestCallbackScheduler, FailingCallbackGivesItsHoldBack) {
  GuestCallbackScheduler scheduler;
  scheduler.hostCall([&] {
    std::thread other([&] {
      EXPECT_THROW(scheduler.invoke([]() -> int { throw core::InvalidArgumentFailure("bad"); }),
                   core::InvalidArgumentFailure);
      EXPECT_THROW(scheduler.tryInvoke([] { throw core::InvalidArgumentFailure("bad"); }),
                   core::InvalidArgumentFailure);
      EXPECT_EQ(scheduler.holdCount(), 0);
    });
    other.join();
  });
  EXPECT_EQ(scheduler.holdCount(), 1);
}

TEST(GuestCallbackScheduler, BorrowedExecution) {
  GuestCallbackScheduler scheduler;
  EXPECT_FALSE(scheduler.isBorrowedExecution());
  scheduler.hostCall([&] {
    // Inside its host call the owner holds nothing.
    EXPECT_FALSE(scheduler.isBorrowedExecution());
    // Re-entering guest code from inside its own host call borrows the execution.
    scheduler.invoke([&] {
      EXPECT_TRUE(scheduler.isBorrowedExecution());
      EXPECT_EQ(scheduler.holdCount(), 1);
    });
    std::thread callback([&] {
      EXPECT_FALSE(scheduler.isBorrowedExecution());
      scheduler.invoke([&] {
        EXPECT_TRUE(scheduler.isBorrowedExecution());
        // A callback thread's own host call releases and restores its holds the same way.
        scheduler.invoke([&] {
          scheduler.hostCall([&] {
            EXPECT_EQ(scheduler.holdCount(), 0);
            EXPECT_FALSE(scheduler.isBorrowedExecution());
          });
          EXPECT_EQ(scheduler.holdCount(), 2);
          EXPECT_TRUE(scheduler.isBorrowedExecution());
        });
      });
    });
    callback.join();
  });
  EXPECT_FALSE(scheduler.isBorrowedExecution());
}

TEST(GuestCallbackScheduler, OnlyAHolderMayMakeHostCallsOrClose) {
  GuestCallbackScheduler scheduler;
  scheduler.hostCall([&] {
    std::thread stranger([&] {
      bool ran = false;
      EXPECT_EQ(failureMessage([&] { scheduler.hostCall([&] { ran = true; }); }),
                "Vesk callbacks must run on the execution thread");
      EXPECT_FALSE(ran);
      EXPECT_EQ(failureMessage([&] { scheduler.close(); }), "Vesk callbacks must run on the execution thread");
      EXPECT_EQ(failureMessage([&] { scheduler.migrationScope(); }), "Vesk callbacks must run on the execution thread");
      EXPECT_THROW(scheduler.requireOwner(), core::IllegalStateFailure);
    });
    stranger.join();
  });
  EXPECT_FALSE(scheduler.closed());
}

TEST(GuestCallbackScheduler, ClosedSchedulerRunsNoGuestCode) {
  GuestCallbackScheduler scheduler;
  scheduler.close();
  EXPECT_TRUE(scheduler.closed());
  EXPECT_EQ(scheduler.holdCount(), 0);
  scheduler.close();  // a second close does nothing

  bool ran = false;
  core::FailurePtr failure = core::failureOf([&] { scheduler.invoke([&] { ran = true; }); });
  ASSERT_TRUE(failure);
  EXPECT_NE(dynamic_cast<const core::IllegalStateFailure*>(failure.get()), nullptr);
  EXPECT_EQ(failure->messageText(), "Vesk execution is closed");
  EXPECT_FALSE(scheduler.tryInvoke([&] { ran = true; }));
  EXPECT_FALSE(ran);
  // The refused callbacks left the lock free.
  std::thread other([&] {
    EXPECT_FALSE(scheduler.tryInvoke([&] { ran = true; }));
    EXPECT_EQ(scheduler.holdCount(), 0);
  });
  other.join();
  EXPECT_EQ(scheduler.waitingThreads(), 0u);
}

TEST(GuestCallbackScheduler, CallbacksWaitingAtCloseAreRefused) {
  GuestCallbackScheduler scheduler;
  std::atomic<int> ran{0};
  std::vector<std::thread> waiting;
  std::vector<std::string> outcomes(3);
  for (int i = 0; i < 3; ++i) {
    waiting.emplace_back([&, i] {
      if (i == 2) {
        outcomes[i] = scheduler.tryInvoke([&] { ++ran; }) ? "ran" : "refused";
      } else {
        outcomes[i] = failureMessage([&] { scheduler.invoke([&] { ++ran; }); });
      }
    });
    ASSERT_TRUE(eventuallyTrue([&] { return scheduler.waitingThreads() == static_cast<std::size_t>(i + 1); }));
  }
  scheduler.close();
  for (auto& thread : waiting) thread.join();
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(outcomes, (std::vector<std::string>{"Vesk execution is closed", "Vesk execution is closed", "refused"}));
}

// A callback inside a host call of its own when the owner closes: it takes
// the lock back after the close and finishes, and the owner's wait for the
// callbacks ends only once it has given its hold back; with a bound shorter
// than the callback, the wait gives up at the bound instead.
TEST(GuestCallbackScheduler, TheEndWaitsForCallbacksThatEnteredBeforeClose) {
  struct Case {
    const char* name;
    std::chrono::milliseconds bound;
    bool ended;  // what the wait answers
  };
  const Case cases[] = {{"within the bound", 10s, true}, {"past the bound", 50ms, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuestCallbackScheduler scheduler;
    std::atomic<bool> release{false};
    std::atomic<bool> resumedClosed{false};
    std::atomic<bool> left{false};
    std::thread task;
    scheduler.hostCall([&] {
      task = std::thread([&] {
        scheduler.invoke([&] {
          scheduler.hostCall([&] { EXPECT_TRUE(eventuallyTrue([&] { return release.load(); })); });
          // Back under the lock after the close, still in the callback.
          resumedClosed = scheduler.closed();
          std::this_thread::sleep_for(20ms);
          left = true;
        });
      });
      ASSERT_TRUE(eventuallyTrue([&] { return scheduler.runningCallbacks() == 1; }));
    });
    EXPECT_EQ(failureMessage([&] { scheduler.awaitCallbacksEnded(0s); }), "Vesk execution is still open");
    scheduler.close();
    if (c.ended) release = true;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(scheduler.awaitCallbacksEnded(c.bound), c.ended);
    if (c.ended) {
      EXPECT_TRUE(resumedClosed);
      EXPECT_TRUE(left);
      EXPECT_EQ(scheduler.runningCallbacks(), 0u);
    } else {
      EXPECT_GE(std::chrono::steady_clock::now() - start, c.bound);
      EXPECT_FALSE(left);
      release = true;
      EXPECT_TRUE(scheduler.awaitCallbacksEnded(10s));
    }
    task.join();
    // Callbacks refused after the close are never counted.
    EXPECT_FALSE(scheduler.tryInvoke([] {}));
    EXPECT_EQ(scheduler.runningCallbacks(), 0u);
    EXPECT_TRUE(scheduler.awaitCallbacksEnded(0s));
  }
}

TEST(GuestCallbackScheduler, AWaitIsWokenByACallbackOrAWakerNotByThePoll) {
  struct Case {
    const char* name;
    // Makes the condition true from another thread and wakes the wait.
    std::function<void(GuestCallbackScheduler&, std::atomic<bool>&)> finish;
  };
  const Case cases[] = {
      {"a callback that ran",
       [](GuestCallbackScheduler& scheduler, std::atomic<bool>& done) { scheduler.invoke([&] { done = true; }); }},
      // A host call's result arriving on its own thread, outside any callback.
      {"a waker outside any callback",
       [](GuestCallbackScheduler& scheduler, std::atomic<bool>& done) {
         done = true;
         scheduler.wake();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A poll period far beyond the test's patience: only the waker can end the wait.
    GuestCallbackScheduler scheduler({}, std::chrono::hours(1));
    std::atomic<bool> done{false};
    std::atomic<int> looks{0};
    std::thread waker([&] {
      EXPECT_TRUE(eventuallyTrue([&] { return looks.load() >= 1; }));
      c.finish(scheduler, done);
    });
    const bool fired = waitFiredWatchdog([&] {
      EXPECT_NO_THROW(scheduler.runUntil([&] {
        ++looks;
        return done.load();
      }));
    });
    waker.join();
    EXPECT_TRUE(done);
    EXPECT_FALSE(fired) << "the wait was not woken";
    EXPECT_EQ(scheduler.holdCount(), 1);
  }
}

// A callback that has taken the lock wakes the wait before it ends: the wait
// sees what the callback's thread did before it called in while the callback
// still runs.
TEST(GuestCallbackScheduler, AWaitLooksAgainWhenACallbackStarts) {
  GuestCallbackScheduler scheduler({}, std::chrono::hours(1));
  std::atomic<bool> arrived{false};
  std::atomic<bool> seenWhileRunning{false};
  std::atomic<int> looks{0};
  std::thread caller([&] {
    EXPECT_TRUE(eventuallyTrue([&] { return looks.load() >= 1; }));
    arrived = true;
    scheduler.invoke([&] { seenWhileRunning = eventuallyTrue([&] { return looks.load() >= 2; }); });
  });
  const bool fired = waitFiredWatchdog([&] {
    EXPECT_NO_THROW(scheduler.runUntil([&] {
      ++looks;
      return arrived.load();
    }));
  });
  caller.join();
  EXPECT_FALSE(fired) << "the wait was not woken";
  EXPECT_TRUE(seenWhileRunning) << "the wait looked again only after the callback ended";
  EXPECT_EQ(scheduler.holdCount(), 1);
}

// The wait of a host call's result serves callbacks without looking at its
// condition for each of them; only the waker makes it look again.
TEST(GuestCallbackScheduler, AWokenWaitServesCallbacksWithoutWaking) {
  GuestCallbackScheduler scheduler({}, std::chrono::hours(1));
  std::atomic<bool> done{false};
  std::atomic<int> looks{0};
  int served = 0;
  std::thread host([&] {
    EXPECT_TRUE(eventuallyTrue([&] { return looks.load() >= 1; }));
    for (int i = 0; i < 50; ++i) scheduler.invoke([&] { ++served; });
    done = true;
    scheduler.wake();
  });
  const bool fired = waitFiredWatchdog([&] {
    EXPECT_NO_THROW(scheduler.runUntilWoken([&] {
      ++looks;
      return done.load();
    }));
  });
  host.join();
  EXPECT_FALSE(fired) << "the waker did not end the wait";
  EXPECT_EQ(served, 50);
  EXPECT_EQ(looks.load(), 2) << "once at the start, once for the waker";
  EXPECT_EQ(scheduler.holdCount(), 1);
}

TEST(GuestCallbackScheduler, WaitPollsWhenNothingWakesIt) {
  GuestCallbackScheduler scheduler;
  std::atomic<int> looks{0};
  scheduler.runUntil([&] { return ++looks >= 3; });
  EXPECT_EQ(looks, 3);
}

TEST(GuestCallbackScheduler, InterruptedWaitFailsUnlessTheConditionHolds) {
  struct Case {
    const char* name;
    bool holdsAfterInterrupt;
  };
  for (const Case& c : {Case{"condition still false", false}, Case{"condition holds by then", true}}) {
    SCOPED_TRACE(c.name);
    GuestCallbackScheduler scheduler;
    core::InterruptHandle self = core::currentInterruptHandle();
    std::atomic<bool> interrupted{false};
    std::atomic<int> looks{0};
    std::thread interrupter([&] {
      EXPECT_TRUE(eventuallyTrue([&] { return looks.load() >= 1; }));
      interrupted = true;
      self.interrupt();
    });
    core::FailurePtr failure = core::failureOf([&] {
      scheduler.runUntil([&] {
        ++looks;
        return c.holdsAfterInterrupt && interrupted.load();
      });
    });
    interrupter.join();
    EXPECT_TRUE(core::interruption::testAndClear()) << "the interrupt flag is set again";
    EXPECT_EQ(scheduler.holdCount(), 1);
    if (c.holdsAfterInterrupt) {
      EXPECT_FALSE(failure);
    } else {
      ASSERT_TRUE(failure);
      EXPECT_NE(dynamic_cast<const core::IllegalStateFailure*>(failure.get()), nullptr);
      EXPECT_EQ(failure->messageText(), "Vesk callback wait was interrupted");
      ASSERT_TRUE(failure->cause());
      EXPECT_NE(dynamic_cast<const core::InterruptionFailure*>(failure->cause().get()), nullptr);
    }
  }
}

// Only the interrupt can end these waits in time: their poll is an hour off.
TEST(GuestCallbackScheduler, AnInterruptEndsAWaitAtOnceWhetherItCameBeforeOrDuringTheSleep) {
  struct Case {
    const char* name;
    bool woken;          // runUntilWoken rather than runUntil
    bool beforeTheWait;  // the flag is set before the wait begins
  };
  const Case cases[] = {
      {"runUntil, during", false, false},
      {"runUntil, before", false, true},
      {"runUntilWoken, during", true, false},
      {"runUntilWoken, before", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuestCallbackScheduler scheduler({}, std::chrono::hours(1));
    core::InterruptHandle self = core::currentInterruptHandle();
    std::atomic<int> looks{0};
    std::atomic<bool> ended{false};
    std::atomic<bool> rescued{false};
    if (c.beforeTheWait) core::interruption::set();
    std::thread interrupter([&] {
      if (!c.beforeTheWait) {
        EXPECT_TRUE(eventuallyTrue([&] { return looks.load() >= 1; }));
        std::this_thread::sleep_for(5ms);  // most likely asleep by now
        self.interrupt();
      }
      // A lost interrupt fails the test instead of hanging it.
      if (!eventuallyTrue([&] { return ended.load(); })) {
        rescued = true;
        scheduler.wake();
      }
    });
    core::FailurePtr failure = core::failureOf([&] {
      auto condition = [&] {
        ++looks;
        return rescued.load();
      };
      if (c.woken) {
        scheduler.runUntilWoken(condition);
      } else {
        scheduler.runUntil(condition);
      }
    });
    ended = true;
    interrupter.join();
    EXPECT_FALSE(rescued) << "the interrupt did not end the wait";
    EXPECT_TRUE(core::interruption::testAndClear()) << "the interrupt flag is set again";
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->messageText(), "Vesk callback wait was interrupted");
    EXPECT_EQ(scheduler.holdCount(), 1);
  }
}

TEST(GuestCallbackScheduler, InterruptWhileTheConditionAlreadyHoldsIsNoFailure) {
  GuestCallbackScheduler scheduler;
  core::interruption::set();
  EXPECT_NO_THROW(scheduler.runUntil([] { return true; }));
  EXPECT_TRUE(core::interruption::testAndClear());
}

VESK_FAILURE_KIND(TestMigrationFailure, core::RuntimeFailure, "test.MigrationFailure");

TEST(GuestCallbackScheduler, HostCallOfAMigrationRefusesOtherThreadsAtOnce) {
  std::thread::id migratingThread = std::this_thread::get_id();
  std::atomic<bool> migrating{true};
  SchedulerBindings bindings;
  bindings.migrating = [&](const void*) { return migrating.load() && std::this_thread::get_id() == migratingThread; };
  bindings.raiseMigrationFailure = [](const std::string& message) { throw TestMigrationFailure(message); };
  GuestCallbackScheduler scheduler(bindings);

  scheduler.hostCall([&] {
    std::thread other([&] {
      bool ran = false;
      EXPECT_THROW(scheduler.invoke([&] { ran = true; }), TestMigrationFailure);
      EXPECT_EQ(failureMessage([&] { scheduler.tryInvoke([&] { ran = true; }); }),
                "Asynchronous guest callbacks are not allowed during state migration");
      EXPECT_FALSE(ran);
      EXPECT_EQ(scheduler.waitingThreads(), 0u);
    });
    other.join();
    // The migrating thread itself may call back.
    EXPECT_EQ(scheduler.invoke([] { return 5; }), 5);
  });
  migrating = false;
  // The scope ended with the host call.
  scheduler.hostCall([&] {
    std::thread other([&] { EXPECT_EQ(scheduler.invoke([] { return 6; }), 6); });
    other.join();
  });
}

TEST(GuestCallbackScheduler, MigrationScopesNest) {
  GuestCallbackScheduler scheduler;
  MigrationScope outer = scheduler.migrationScope();
  MigrationScope inner = scheduler.migrationScope();
  auto otherThreadRefused = [&] {
    bool refused = false;
    std::thread other([&] { refused = core::failureOf([&] { scheduler.requireMigrationOwner(); }) != nullptr; });
    other.join();
    return refused;
  };
  EXPECT_TRUE(otherThreadRefused());
  inner.close();
  inner.close();  // a second close does nothing
  EXPECT_TRUE(otherThreadRefused());
  outer.close();
  EXPECT_FALSE(otherThreadRefused());
}

TEST(RunCallbacksUntil, CancellationIsReadBeforeEveryLookAtTheCondition) {
  GuestCallbackScheduler scheduler;
  std::vector<std::string> order;
  int polls = 0;
  core::FailurePtr failure = core::failureOf([&] {
    runCallbacksUntil(
        scheduler,
        [&] {
          order.push_back("cancellation");
          return ++polls == 3;
        },
        [&] {
          order.push_back("condition");
          return false;
        });
  });
  EXPECT_EQ(order,
            (std::vector<std::string>{"cancellation", "condition", "cancellation", "condition", "cancellation"}));
  ASSERT_TRUE(failure);
  const auto* guest = dynamic_cast<const values::VeskGuestException*>(failure.get());
  ASSERT_NE(guest, nullptr);
  EXPECT_EQ(guest->code(), core::execution::RuntimeErrorCode::CANCELLED);
  EXPECT_EQ(scheduler.holdCount(), 1);
}

TEST(RunCallbacksUntil, WithoutCancellationEndsWhenTheConditionHolds) {
  GuestCallbackScheduler scheduler;
  int looks = 0;
  runCallbacksUntil(
      scheduler, [] { return false; }, [&] { return ++looks == 2; });
  EXPECT_EQ(looks, 2);
  runCallbacksUntil(scheduler, core::execution::CancellationCheck(), [] { return true; });
}

}  // namespace
}  // namespace vesk::interpreter
