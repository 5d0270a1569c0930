/*
 * Pins down the platform's value types, the timeout and cancellation arithmetic of
 * OperationControl, and the cancellable delay, down to exact failure texts. A helper turns an
 * expected failure into its message, so that tables of cases can compare plain strings. Timing
 * checks use the steady clock, with upper bounds loose enough for a busy machine. Interrupts are
 * raised on short-lived threads, so a flag left set does not stay with the thread that runs the
 * next test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

#include "runtime/core/base/interruption.hpp"
#include "runtime/platform/cancellable_delay.hpp"
#include "runtime/platform/platform_values.hpp"

namespace vesk::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const CancellationSignal kNever = [] { return false; };

// Failure cannot be deduced and must be named by the caller. An exception of another type passes
// through and fails the test, while a body that completes gives "<no failure>".
template <class Failure, class Body>
std::string messageOf(Body&& body) {
  try {
    body();
  } catch (const Failure& failure) {
    return failure.messageText();
  }
  return "<no failure>";
}

// ---- Values.

TEST(PlatformValues, DurationAndInstantRules) {
  struct Case {
    std::int64_t seconds;
    std::int32_t nanos;
    std::string durationFailure;  // empty: valid
    std::string instantFailure;
  };
  // Each row is tried as a duration and as an instant. The row -1, -1 breaks both duration rules
  // and expects the seconds text, which fixes the order of the checks. Instants take negative
  // seconds, down to the smallest 64-bit value.
  const std::vector<Case> cases = {
      {0, 0, "", ""},
      {-1, 0, "seconds must not be negative", ""},
      {-1, -1, "seconds must not be negative", "nanosecond must be within 0..999999999"},
      {0, 1'000'000'000, "nanoseconds must be within 0..999999999", "nanosecond must be within 0..999999999"},
      {0, -1, "nanoseconds must be within 0..999999999", "nanosecond must be within 0..999999999"},
      {std::numeric_limits<std::int64_t>::max(), 999'999'999, "", ""},
      {std::numeric_limits<std::int64_t>::min(), 0, "seconds must not be negative", ""},
  };
  for (const auto& c : cases) {
    auto duration = messageOf<core::InvalidArgumentFailure>([&] { PlatformDuration(c.seconds, c.nanos); });
    EXPECT_EQ(duration, c.durationFailure.empty() ? "<no failure>" : c.durationFailure) << c.seconds << "," << c.nanos;
    auto instant = messageOf<core::InvalidArgumentFailure>([&] { PlatformInstant(c.seconds, c.nanos); });
    EXPECT_EQ(instant, c.instantFailure.empty() ? "<no failure>" : c.instantFailure) << c.seconds << "," << c.nanos;
  }
  EXPECT_EQ(PlatformDuration(1, 2).toString(), "PlatformDuration[seconds=1, nanoseconds=2]");
  EXPECT_EQ(PlatformInstant(-5, 7).toString(), "PlatformInstant[epochSecond=-5, nanosecond=7]");
  EXPECT_EQ(PlatformDuration(1, 2), PlatformDuration(1, 2));
  EXPECT_NE(PlatformDuration(1, 2), PlatformDuration(2, 1));
  // Equal values must hash alike; nothing is asked of unequal ones, since hashes may collide.
  EXPECT_EQ(PlatformInstant(3, 4).hash(), PlatformInstant(3, 4).hash());
}

TEST(PlatformValues, DataLengthMustLieWithinItsStorage) {
  auto storage = std::make_shared<const ByteArray>(10);
  // For ten bytes the valid lengths are 1 to 10, so zero is refused along with 11 and -1.
  for (std::int32_t length : {0, 11, -1}) {
    EXPECT_EQ(messageOf<core::InvalidArgumentFailure>([&] { PlatformRead::Data(storage, length); }),
              "data length must be within its storage")
        << length;
  }
  EXPECT_EQ(PlatformRead::Data(storage, 1).length(), 1);
  EXPECT_EQ(PlatformRead::Data(storage, 10).bytes().size(), 10u);
  EXPECT_EQ(messageOf<core::NullPointerFailure>([] { PlatformRead::Data(nullptr, 1); }), "storage");
}

TEST(PlatformValues, DataComparesStorageByIdentity) {
  auto storage = std::make_shared<const ByteArray>(4, 1);
  auto twin = std::make_shared<const ByteArray>(4, 1);
  PlatformRead::Data a(storage, 4);
  EXPECT_TRUE(a == PlatformRead::Data(storage, 4));
  EXPECT_FALSE(a == PlatformRead::Data(storage, 3));
  // The twin holds the same four bytes in another object, so a comparison by content would wrongly
  // succeed here.
  EXPECT_FALSE(a == PlatformRead::Data(twin, 4));
  // The cast to the base type compares two different kinds of read through the common interface.
  EXPECT_FALSE(static_cast<const PlatformRead&>(a) == *PlatformRead::Eof::instance());
  EXPECT_TRUE(*PlatformRead::Eof::instance() == *PlatformRead::Eof::instance());
  EXPECT_EQ(PlatformRead::Eof::instance(), PlatformRead::Eof::instance());
  auto text = a.toString();
  EXPECT_TRUE(text.starts_with("Data[storage=[B@")) << text;
  EXPECT_TRUE(text.ends_with(", length=4]")) << text;
}

// ---- Operation control.

TEST(OperationControl, TimeoutInNanosecondsSaturates) {
  EXPECT_EQ(OperationControl(kNever, PlatformDuration(1, 5)).timeoutNanos(), 1'000'000'005);
  // 9'223'372'036 s and 854'775'807 ns make exactly the largest 64-bit count. The next case is one
  // nanosecond more and must stay at that limit instead of wrapping to a negative number.
  EXPECT_EQ(OperationControl(kNever, PlatformDuration(9'223'372'036, 854'775'807)).timeoutNanos(),
            std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(OperationControl(kNever, PlatformDuration(9'223'372'036, 854'775'808)).timeoutNanos(),
            std::numeric_limits<std::int64_t>::max());
  OperationControl endless(kNever, PlatformDuration(std::numeric_limits<std::int64_t>::max(), 0));
  EXPECT_EQ(endless.timeoutNanos(), std::numeric_limits<std::int64_t>::max());
  // A deadline that wrapped around would look long past; a positive remainder rules that out.
  EXPECT_GT(endless.remainingNanos(), 0);
  EXPECT_EQ(endless.waitSliceNanos(), OperationControl::kWaitSliceNanos);
}

TEST(OperationControl, RemainingTimeAndSlices) {
  OperationControl none(kNever, PlatformDuration(0, 0));
  // The check leaves room for a remainder below zero, whereas the slice must be exactly 0, never
  // negative.
  EXPECT_LT(none.remainingNanos(), 1);
  EXPECT_EQ(none.waitSliceNanos(), 0);

  OperationControl shortOne(kNever, PlatformDuration(0, 5'000'000));
  // Only an upper bound is possible, as part of the 5 ms has already gone by. The remaining time,
  // not the 20 ms slice, is the limit here.
  EXPECT_LE(shortOne.waitSliceNanos(), 5'000'000);
  std::this_thread::sleep_for(10ms);
  EXPECT_LT(shortOne.remainingNanos(), 1);
  EXPECT_EQ(shortOne.waitSliceNanos(), 0);

  OperationControl longOne(kNever, PlatformDuration(60, 0));
  EXPECT_EQ(longOne.waitSliceNanos(), 20'000'000);
  EXPECT_LE(longOne.remainingNanos(), 60'000'000'000);
}

TEST(OperationControl, CancelledBySignalOrInterruptWithoutClearingIt) {
  EXPECT_EQ(messageOf<core::NullPointerFailure>([] { OperationControl(CancellationSignal(), PlatformDuration(1, 0)); }),
            "cancellation");
  bool stop = false;
  // The lambda holds stop by reference, so changing the variable changes what this same control
  // reports.
  OperationControl control([&] { return stop; }, PlatformDuration(1, 0));
  EXPECT_FALSE(control.cancelled());
  stop = true;
  EXPECT_TRUE(control.cancelled());
  EXPECT_TRUE(control.signalled());
  // Lowered again so that inside the thread the interrupt is the only possible reason for
  // cancellation.
  stop = false;

  std::thread([&] {
    core::interruption::set();
    EXPECT_TRUE(control.cancelled());
    EXPECT_FALSE(control.signalled());
    EXPECT_TRUE(core::interruption::isSet());  // only read
  }).join();
}

// ---- Cancellable delay.

TEST(CancellableDelay, WaitsOutItsDuration) {
  auto started = Clock::now();
  CancellableDelay::await(kNever, PlatformDuration(0, 50'000'000));
  auto elapsed = Clock::now() - started;
  EXPECT_GE(elapsed, 50ms);
  EXPECT_LT(elapsed, 1s);

  started = Clock::now();
  CancellableDelay::await(kNever, PlatformDuration(0, 0));
  EXPECT_LT(Clock::now() - started, 20ms);
}

TEST(CancellableDelay, CancellationComesBeforeTime) {
  // With a zero duration there is nothing to wait for, yet the signal must still win over a normal
  // return.
  EXPECT_EQ(messageOf<core::InterruptionFailure>(
                [] { CancellableDelay::await([] { return true; }, PlatformDuration(0, 0)); }),
            "delay cancelled");
  std::thread([] {
    core::interruption::set();
    auto started = Clock::now();
    EXPECT_EQ(messageOf<core::InterruptionFailure>([] { CancellableDelay::await(kNever, PlatformDuration(5, 0)); }),
              "delay cancelled");
    EXPECT_LT(Clock::now() - started, 20ms);  // failed before sleeping
    // Failing before the sleep leaves the flag raised, unlike an interrupt that lands during a
    // sleep.
    EXPECT_TRUE(core::interruption::isSet());
  }).join();
}

TEST(CancellableDelay, SignalIsNoticedWithinASlice) {
  std::atomic<bool> stop{false};
  std::atomic<Clock::time_point::rep> stoppedAt{0};
  std::thread stopper([&] {
    std::this_thread::sleep_for(60ms);
    // Stored before stop is raised, so the measured time cannot begin later than the signal
    // itself.
    stoppedAt = Clock::now().time_since_epoch().count();
    stop = true;
  });
  std::string message = messageOf<core::InterruptionFailure>(
      [&] { CancellableDelay::await([&] { return stop.load(); }, PlatformDuration(10, 0)); });
  // Taken before the join, so that waiting for the other thread does not count toward the reaction
  // time.
  auto noticed = Clock::now();
  stopper.join();
  EXPECT_EQ(message, "delay cancelled");
  EXPECT_LT(noticed - Clock::time_point(Clock::duration(stoppedAt.load())), 200ms);
}

TEST(CancellableDelay, InterruptDuringASliceEndsTheDelayAtOnce) {
  core::InterruptHandle handle;
  std::atomic<bool> waiting{false};
  std::string message;
  // Starts as true so that the final check passes only if the sleeper really stored a cleared
  // flag.
  bool flagAfter = true;
  std::thread sleeper([&] {
    // The handle must be stored before waiting is set: the main thread reads it as soon as it sees
    // that flag.
    handle = core::currentInterruptHandle();
    waiting = true;
    message = messageOf<core::InterruptionFailure>([] { CancellableDelay::await(kNever, PlatformDuration(10, 0)); });
    flagAfter = core::interruption::isSet();
  });
  while (!waiting) std::this_thread::sleep_for(1ms);
  // The flag goes up just before the delay begins. This pause lets the sleeper get into a slice;
  // an interrupt ahead of that would end in "delay cancelled" instead.
  std::this_thread::sleep_for(30ms);
  auto started = Clock::now();
  handle.interrupt();
  // After the join, message and flagAfter can be read without a lock, because their writer has
  // finished.
  sleeper.join();
  EXPECT_LT(Clock::now() - started, 200ms);
  // The sleep's own failure, which clears the flag as a host sleep does.
  EXPECT_EQ(message, "sleep interrupted");
  EXPECT_FALSE(flagAfter);
}

}  // namespace
}  // namespace vesk::platform
