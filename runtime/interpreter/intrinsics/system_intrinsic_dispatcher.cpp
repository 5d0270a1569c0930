/*
 * Implements the clock, time zone and system ids as functions that take only the call, which
 * resolve wraps in a DirectIntrinsic. A guest clock is an opaque value around a ClockHost:
 * systemClock makes it, and clockNow later unwraps it from its argument to take a reading.
 * Operations that build a value of a declared type get that type through declaredType, which fails
 * when the site has none. The time zone is the state that guest calls change here:
 * systemSetTimeZone stores it through the run's context, and systemTimeZone and systemFormatTime
 * read it from there.
 */
#include "runtime/interpreter/intrinsics/system_intrinsic_dispatcher.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "runtime/core/execution/offset_date_time.hpp"
#include "runtime/core/execution/zone_id.hpp"
#include "runtime/interpreter/intrinsics/intrinsic_operations.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/values/model/records.hpp"

namespace vesk::interpreter {

namespace {

using core::abi::IntrinsicId;
using core::execution::ExecutionContext;
using core::execution::SystemClock;
namespace take = intrinsic_values;

// The host object of a guest clock.
class ClockHost final : public core::execution::HostObject {
 public:
  explicit ClockHost(std::shared_ptr<const SystemClock> clock) : clock_(std::move(clock)) {}
  core::execution::HostClassPtr hostClass() const override {
    // Declared once, on the first call, and then shared by every ClockHost; C++ makes the first
    // initialization of a local static safe across threads.
    static const core::execution::HostClassPtr type = core::execution::HostClass::declare(
        "dev.vesk.runtime.platform.SystemClock", core::execution::HostClass::Kind::Class);
    return type;
  }
  const std::shared_ptr<const SystemClock>& clock() const noexcept { return clock_; }

 private:
  // Shared ownership keeps the clock alive for as long as a guest holds the value. It may be null,
  // which clockNow checks.
  std::shared_ptr<const SystemClock> clock_;
};

// The host object of a guest System: the run's context.
class SystemHost final : public core::execution::HostObject {
 public:
  explicit SystemHost(std::shared_ptr<const ExecutionContext> context) : context_(std::move(context)) {}
  core::execution::HostClassPtr hostClass() const override {
    static const core::execution::HostClassPtr type = core::execution::HostClass::declare(
        "dev.vesk.runtime.api.ExecutionContext", core::execution::HostClass::Kind::Class);
    return type;
  }

 private:
  // Keeps the run's context alive for as long as the guest value that wraps it.
  std::shared_ptr<const ExecutionContext> context_;
};

// Callers ask for the type first, so a site without one fails before a clock is read or a host
// object is made. Each passes its own message, which tells the failures apart. The reference
// returned is the call's own.
const CoreTypePtr& declaredType(const IntrinsicInvocation& call, const char* unavailable) {
  const CoreTypePtr& type = call.typeArgument();
  if (!type) throw core::IllegalStateFailure(std::string(unavailable));
  return type;
}

Value systemClock(const IntrinsicInvocation& call) {
  const CoreTypePtr& type = declaredType(call, "system clock runtime type is unavailable");
  const ExecutionState& run = call.run();
  auto host = std::make_shared<ClockHost>(call.context().platform()->clock());
  return run.values()->opaque(type, std::move(host), "Clock");
}

Value clockNow(const IntrinsicInvocation& call) {
  const CoreTypePtr& type = declaredType(call, "instant runtime type is unavailable");
  const auto* opaque = call.argument(0).as<values::OpaqueValue>();
  // One message covers three cases: the argument is not an opaque value, it wraps another host
  // object, such as the SystemHost of systemCurrent, or its ClockHost has no clock. The cast
  // yields null for a null pointer, so an empty opaque value fails here too.
  const auto* host = opaque ? dynamic_cast<const ClockHost*>(opaque->value().get()) : nullptr;
  if (!host || !host->clock()) throw core::IllegalStateFailure(std::string("clock host value is unavailable"));
  const ExecutionState& run = call.run();
  try {
    const core::execution::PlatformInstant now = host->clock()->now();
    // The fields go by position: whole seconds as a long, then the nanoseconds within the second
    // as an integer. monotonicNow fills its Duration in the same order.
    const Value fields[2] = {Value::longValue(now.epochSecond()), Value::integer(now.nanosecond())};
    return run.values()->construct(run, type, fields);
  } catch (const core::execution::PlatformTimeException& failure) {
    // A clock that cannot give a reading becomes a time exception for the guest, located at the
    // calling node.
    run.values()->timeException(run, failure, call.node()).raise();
  }
}

// The steady clock's time since its fixed origin, as a Duration.
Value monotonicNow(const IntrinsicInvocation& call) {
  const CoreTypePtr& type = declaredType(call, "duration runtime type is unavailable");
  // The clock's origin is unspecified, so only the difference between two readings has a meaning.
  // A signed 64-bit count of nanoseconds spans about 292 years.
  const std::int64_t nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  const ExecutionState& run = call.run();
  // For example, 5250000000 nanoseconds become 5 seconds and 250000000 nanoseconds. The remainder
  // is below 1000000000 and so fits the 32-bit integer.
  const Value fields[2] = {Value::longValue(nanoseconds / 1000000000),
                           Value::integer(static_cast<std::int32_t>(nanoseconds % 1000000000))};
  return run.values()->construct(run, type, fields);
}

Value systemCurrent(const IntrinsicInvocation& call) {
  const CoreTypePtr& type = declaredType(call, "system runtime type is unavailable");
  const ExecutionState& run = call.run();
  return run.values()->opaque(type, std::make_shared<SystemHost>(run.executionContext()), "System");
}

// The run's live-update capability, over the same context as System.
Value systemRuntime(const IntrinsicInvocation& call) {
  const CoreTypePtr& type = declaredType(call, "runtime capability type is unavailable");
  const ExecutionState& run = call.run();
  // The host object is of the same class as that of systemCurrent; the declared type and the label
  // are what differ.
  return run.values()->opaque(type, std::make_shared<SystemHost>(run.executionContext()), "Runtime");
}

Value systemTimeZone(const IntrinsicInvocation& call) { return Value::string(call.context().timeZone().id()); }

Value systemSetTimeZone(const IntrinsicInvocation& call) {
  const std::string id = take::text(call.argument(0), "id").toUtf8();
  std::optional<core::execution::ExecutionTimeZone> zone;
  // Parsing comes before the setting is touched, so an id that is refused leaves the zone as it
  // was. throwAsGuest does not return, hence zone holds a value whenever the code below is
  // reached.
  try {
    zone = core::execution::parseZoneId(id);
  } catch (const core::execution::DateTimeFailure& failure) {
    call.run().throwAsGuest(failure, call.node());
  }
  call.context().timeZoneSetting()->set(std::move(zone));
  return Value();
}

Value systemFormatTime(const IntrinsicInvocation& call) {
  const std::int64_t epochSecond = take::longInteger(call.argument(0), "epochSecond");
  // The zone is read at each call, so a change of zone affects later calls but not text already
  // made.
  return Value::string(core::execution::formatOffsetDateTime(epochSecond, call.context().timeZone()));
}

// The single mapping from id to function; nullptr marks an id that is not served, and resolve
// passes that on. A new id needs a case here and an entry in kServed.
DirectIntrinsic::Implementation systemImplementationOf(IntrinsicId intrinsic) {
  switch (intrinsic) {
    case IntrinsicId::TIME_SYSTEM_CLOCK: return &systemClock;
    case IntrinsicId::TIME_CLOCK_NOW: return &clockNow;
    case IntrinsicId::TIME_MONOTONIC_NOW: return &monotonicNow;
    case IntrinsicId::SYSTEM_CURRENT: return &systemCurrent;
    case IntrinsicId::SYSTEM_RUNTIME: return &systemRuntime;
    case IntrinsicId::SYSTEM_TIME_ZONE: return &systemTimeZone;
    case IntrinsicId::SYSTEM_SET_TIME_ZONE: return &systemSetTimeZone;
    case IntrinsicId::SYSTEM_FORMAT_TIME: return &systemFormatTime;
    default: return nullptr;
  }
}

}  // namespace

IntrinsicCallPtr SystemIntrinsicDispatcher::resolve(IntrinsicId intrinsic) {
  DirectIntrinsic::Implementation implementation = systemImplementationOf(intrinsic);
  if (!implementation) return nullptr;
  return std::make_shared<const DirectIntrinsic>(intrinsic, implementation);
}

void SystemIntrinsicDispatcher::registerAll(IntrinsicTable& table) {
  registerServed(table, kServed, &resolve, "system");
}

}  // namespace vesk::interpreter
