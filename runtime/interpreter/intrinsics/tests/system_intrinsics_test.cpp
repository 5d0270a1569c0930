/*
 * Drives the time and system intrinsics through a real ExecutionState whose platform and
 * guest-value factory are small local classes. SystemRun::call passes each request to the shared
 * call helper. A clock reading comes from Clock by way of Platform, and the arguments meant for
 * the guest constructor land in SystemValues::constructed, because the value handed back is only
 * null. Each construction replaces that record, so a test has to read it before the next call. A
 * platform time failure surfaces as TimeRejection, while an absent type or a value that is no
 * clock surfaces as IllegalStateFailure.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/ir/core_type.hpp"
#include "runtime/interpreter/intrinsics/testing/intrinsic_test_support.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/values/model/records.hpp"

namespace vesk::interpreter::testing {
namespace {

using core::execution::ExecutionContext;
using core::execution::PlatformInstant;
using core::execution::PlatformTimeException;

// Stands for the standard TimeException, so a test sees which failure became one.
class TimeRejection final : public core::FailureKind<TimeRejection, core::RuntimeFailure> {
 public:
  using FailureKind::FailureKind;
};

class SystemValues final : public HostlessTestValues {
 public:
  // Uses the same failure class that the host failure test catches, so that test tells the two
  // apart by the whole message: the prefix added here makes the comparison fail.
  void throwAsGuest(const ExecutionState&, const core::Failure& failure, const RuntimeLocation*) const override {
    throw core::IllegalStateFailure("unexpected guest exception: " + failure.messageText());
  }
  // Keeps the host object inside the guest value, which is how a clock from TIME_SYSTEM_CLOCK can
  // go back in as the argument of TIME_CLOCK_NOW.
  Value opaque(const CoreTypePtr& type, values::HostObject value, std::string displayName) const override {
    return Value(
        values::makeRef<values::OpaqueValue>(Value(), type, std::move(value), std::move(displayName), nullptr));
  }
  Value construct(const ExecutionState&, const CoreTypePtr&, std::span<const Value> arguments) const override {
    constructed.assign(arguments.begin(), arguments.end());
    return Value::null();
  }
  VeskThrownException timeException(const ExecutionState&, const PlatformTimeException& failure,
                                    const RuntimeLocation* location) const override {
    // Compares addresses: the failure must carry the very location object of the call, not an
    // equal one. The method then leaves by throwing, so no VeskThrownException is ever made.
    EXPECT_EQ(location, &callSite());
    throw TimeRejection(failure.messageText());
  }
  // Mutable because construct is const and SystemRun holds this object through a pointer to const.
  mutable std::vector<Value> constructed;
};

class Clock final : public core::execution::SystemClock {
 public:
  PlatformInstant now() const override {
    // Looked up at each reading, so a test can switch the failure on after the guest clock already
    // exists.
    if (failing) {
      throw PlatformTimeException(core::execution::TimeOperation::NOW, core::execution::TimeFailure::CLOCK_UNAVAILABLE,
                                  "clock is off");
    }
    return PlatformInstant(1767323045, 250);
  }
  bool failing = false;
};

class Platform final : public core::execution::SystemPlatform {
 public:
  std::shared_ptr<const core::execution::SystemClock> clock() const override { return clock_; }
  std::shared_ptr<const core::execution::HttpTransport> httpTransport() const override { return nullptr; }
  std::shared_ptr<const core::execution::WebSocketTransport> webSocketTransport() const override { return nullptr; }
  // Kept as a pointer to the non-const Clock so that a test can set failing, while callers of
  // clock() get a const view of the same object.
  std::shared_ptr<Clock> clock_ = std::make_shared<Clock>();
};

struct SystemRun {
  SystemRun() {
    ExecutionContext::Builder builder;
    builder.platform(platform);
    context = builder.build();
    state = std::make_unique<ExecutionState>(context, nullptr, values, ResourceScope::create(), scheduler,
                                             std::make_shared<ExecutionContexts>(),
                                             std::make_shared<ApplicationLogSession>());
  }
  // Runs before the members are destroyed, so the state and the context are still alive while the
  // scheduler closes.
  ~SystemRun() { scheduler->close(); }

  Value call(IntrinsicId id, const std::vector<Value>& arguments, const CoreTypePtr& type) const {
    // The qualifier is needed: a plain call would find this member instead of the namespace
    // function.
    return testing::call(id, Value(), arguments, type, state.get());
  }

  std::shared_ptr<Platform> platform = std::make_shared<Platform>();
  std::shared_ptr<const SystemValues> values = std::make_shared<const SystemValues>();
  std::shared_ptr<GuestCallbackScheduler> scheduler = std::make_shared<GuestCallbackScheduler>();
  std::shared_ptr<const ExecutionContext> context;
  std::unique_ptr<ExecutionState> state;
};

TEST(SystemIntrinsics, AClockReadsThePlatformClockAndHandsOnItsFailure) {
  SystemRun run;
  const CoreTypePtr& type = core::ir::WellKnownTypes::integerType();
  const Value clock = run.call(IntrinsicId::TIME_SYSTEM_CLOCK, {}, type);
  run.call(IntrinsicId::TIME_CLOCK_NOW, {clock}, type);
  ASSERT_EQ(run.values->constructed.size(), 2u);
  EXPECT_EQ(run.values->constructed[0].asLong(), 1767323045);
  EXPECT_EQ(run.values->constructed[1].asInteger(), 250);

  // The guest clock made earlier is used again, which shows that it reads the platform clock anew
  // and kept no instant.
  run.platform->clock_->failing = true;
  try {
    run.call(IntrinsicId::TIME_CLOCK_NOW, {clock}, type);
    ADD_FAILURE() << "the clock was read";
  } catch (const TimeRejection& rejection) {
    EXPECT_EQ(rejection.messageText(), "clock is off");
  }
}

// The monotonic reading never goes back; its fraction is a nanosecond of the
// second.
TEST(SystemIntrinsics, TheMonotonicReadingNeverGoesBack) {
  SystemRun run;
  const CoreTypePtr& type = core::ir::WellKnownTypes::integerType();
  // Joins both parts into one number of nanoseconds, so 2 seconds and 5 nanoseconds give
  // 2000000005. The size check is not fatal because fatal assertions cannot be used in a lambda
  // that returns a value.
  const auto read = [&] {
    run.call(IntrinsicId::TIME_MONOTONIC_NOW, {}, type);
    EXPECT_EQ(run.values->constructed.size(), 2u);
    const std::int32_t fraction = run.values->constructed[1].asInteger();
    EXPECT_GE(fraction, 0);
    EXPECT_LE(fraction, 999999999);
    return run.values->constructed[0].asLong() * 1000000000 + fraction;
  };
  // The first reading gets its own statement to fix the order of the two calls. Equal readings are
  // allowed.
  const std::int64_t first = read();
  EXPECT_LE(first, read());
  EXPECT_THROW(run.call(IntrinsicId::TIME_MONOTONIC_NOW, {}, nullptr), core::IllegalStateFailure);
}

TEST(SystemIntrinsics, MissingTypesAndForeignClocksAreHostFailures) {
  SystemRun run;
  const CoreTypePtr& type = core::ir::WellKnownTypes::integerType();
  // The second entry lacks both the type and a clock and expects the type message, so the type is
  // checked first. The fourth passes a value from another system intrinsic, which must be turned
  // down like a plain integer.
  const struct {
    IntrinsicId id;
    std::vector<Value> arguments;
    CoreTypePtr type;
    const char* message;
  } cases[] = {
      {IntrinsicId::TIME_SYSTEM_CLOCK, {}, nullptr, "system clock runtime type is unavailable"},
      {IntrinsicId::TIME_CLOCK_NOW, {Value::integer(1)}, nullptr, "instant runtime type is unavailable"},
      {IntrinsicId::TIME_CLOCK_NOW, {Value::integer(1)}, type, "clock host value is unavailable"},
      {IntrinsicId::TIME_CLOCK_NOW,
       {run.call(IntrinsicId::SYSTEM_CURRENT, {}, type)},
       type,
       "clock host value is unavailable"},
      {IntrinsicId::SYSTEM_CURRENT, {}, nullptr, "system runtime type is unavailable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      run.call(c.id, c.arguments, c.type);
      ADD_FAILURE() << "no failure";
    } catch (const core::IllegalStateFailure& failure) {
      EXPECT_EQ(failure.messageText(), c.message);
    }
  }
}

}  // namespace
}  // namespace vesk::interpreter::testing
