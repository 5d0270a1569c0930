// Cross-thread callbacks against the cost of a plain mutex and condition
// variable ping-pong between two threads. Target: an invoke round trip costs
// at most three ping-pong rounds.

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "runtime/interpreter/callback_scheduler.hpp"

namespace {

using vesk::interpreter::GuestCallbackScheduler;

// One round: this thread hands a token to the partner and waits for it back.
void MutexConditionPingPong(benchmark::State& state) {
  std::mutex mutex;
  std::condition_variable changed;
  int turn = 0;  // 0: the benchmark thread's turn, 1: the partner's, 2: stop
  std::thread partner([&] {
    std::unique_lock lock(mutex);
    while (true) {
      changed.wait(lock, [&] { return turn != 0; });
      if (turn == 2) return;
      turn = 0;
      changed.notify_one();
    }
  });
  for (auto _ : state) {
    std::unique_lock lock(mutex);
    turn = 1;
    changed.notify_one();
    changed.wait(lock, [&] { return turn == 0; });
  }
  {
    std::lock_guard lock(mutex);
    turn = 2;
  }
  changed.notify_one();
  partner.join();
}
BENCHMARK(MutexConditionPingPong)->UseRealTime();

// The execution thread as the run keeps it: `ownerLoop` runs on it with the
// scheduler it created, until `stop` is set.
template <class OwnerLoop>
void withExecutionThread(benchmark::State& state, OwnerLoop ownerLoop,
                         void (*body)(benchmark::State&, GuestCallbackScheduler&)) {
  std::atomic<GuestCallbackScheduler*> published{nullptr};
  std::atomic<bool> stop{false};
  std::thread owner([&] {
    GuestCallbackScheduler scheduler;
    published = &scheduler;
    ownerLoop(scheduler, stop);
    scheduler.close();
  });
  while (published.load() == nullptr) std::this_thread::yield();
  body(state, *published.load());
  stop = true;
  owner.join();
}

void invokeLoop(benchmark::State& state, GuestCallbackScheduler& scheduler) {
  int value = 0;
  for (auto _ : state) {
    value = scheduler.invoke([&] { return value + 1; });
  }
  benchmark::DoNotOptimize(value);
}

// The common case: the execution thread waits serving callbacks while another
// thread calls back into guest code (each callback also wakes the waiter).
void InvokeWhileOwnerWaits(benchmark::State& state) {
  withExecutionThread(
      state,
      [](GuestCallbackScheduler& scheduler, std::atomic<bool>& stop) {
        scheduler.runUntil([&] { return stop.load(); });
      },
      invokeLoop);
}
BENCHMARK(InvokeWhileOwnerWaits)->UseRealTime();

// The lock handed back and forth: the execution thread keeps making host
// calls, so callbacks compete with it for the lock and are handed it on release.
void InvokeAgainstBusyOwner(benchmark::State& state) {
  withExecutionThread(
      state,
      [](GuestCallbackScheduler& scheduler, std::atomic<bool>& stop) {
        while (!stop.load()) scheduler.hostCall([] {});
      },
      invokeLoop);
}
BENCHMARK(InvokeAgainstBusyOwner)->UseRealTime();

// hostCall itself on the lock's holder with no other thread waiting: every
// hold given up around an empty operation and restored afterwards.
void HostCallOnOwner(benchmark::State& state) {
  GuestCallbackScheduler scheduler;
  int value = 0;
  for (auto _ : state) {
    value = scheduler.hostCall([&] { return value + 1; });
  }
  benchmark::DoNotOptimize(value);
  scheduler.close();
}
BENCHMARK(HostCallOnOwner);

// Nested invoke on the lock's holder: the re-entrant fast path.
void ReentrantInvoke(benchmark::State& state) {
  GuestCallbackScheduler scheduler;
  int value = 0;
  for (auto _ : state) {
    value = scheduler.invoke([&] { return value + 1; });
  }
  benchmark::DoNotOptimize(value);
  scheduler.close();
}
BENCHMARK(ReentrantInvoke);

}  // namespace
