#pragma once
// The operations of the guest's clock and system capability: the platform
// clock as a guest value and its readings as instants, the run's time zone,
// and instants written in that zone; and the monotonic clock's reading.
//
// Served ids: TIME_SYSTEM_CLOCK, TIME_CLOCK_NOW, TIME_MONOTONIC_NOW,
// SYSTEM_CURRENT, SYSTEM_RUNTIME, SYSTEM_TIME_ZONE, SYSTEM_SET_TIME_ZONE,
// SYSTEM_FORMAT_TIME.
//
// The monotonic reading is the host's steady clock as a value of the site's
// type (a Duration: whole seconds and nanoseconds since the clock's fixed
// origin); it never steps back, whatever happens to the wall clock.
//
// The guest clock is an opaque value of the site's type ("Clock") over the
// run platform's clock; the guest System one ("System") over the run's
// context, as is its live-update capability ("Runtime"). A reading that the
// platform clock refuses reaches the guest as the standard TimeException of
// its failure. The zone is the one the guest
// set in this run, else the machine's default now; setting one parses the
// id by the host's zone-id rules (zone_id.hpp) and keeps the zone unchanged
// when that fails, which reaches the guest as an Exception with the
// parser's message. Formatting drops nothing but the fraction the guest
// does not pass; an epoch second beyond the host's instants is a host
// failure, which guest code does not catch.

#include <array>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/program/prepared_program.hpp"

namespace vesk::interpreter {

class SystemIntrinsicDispatcher {
 public:
  SystemIntrinsicDispatcher() = delete;

  static constexpr std::array kServed{
      core::abi::IntrinsicId::TIME_SYSTEM_CLOCK,  core::abi::IntrinsicId::TIME_CLOCK_NOW,
      core::abi::IntrinsicId::SYSTEM_CURRENT,     core::abi::IntrinsicId::SYSTEM_RUNTIME,
      core::abi::IntrinsicId::SYSTEM_TIME_ZONE,   core::abi::IntrinsicId::SYSTEM_SET_TIME_ZONE,
      core::abi::IntrinsicId::SYSTEM_FORMAT_TIME, core::abi::IntrinsicId::TIME_MONOTONIC_NOW,
  };

  // The operation of `intrinsic`, or nullptr when this dispatcher does not serve it.
  static IntrinsicCallPtr resolve(core::abi::IntrinsicId intrinsic);
  // Adds the operation of every served id.
  static void registerAll(IntrinsicTable& table);
};

}  // namespace vesk::interpreter
