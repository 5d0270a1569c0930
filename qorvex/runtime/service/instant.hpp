#pragma once
// ISO-8601 instants as the service writes them ("2025-01-31T08:00:00Z"):
// date, "T", hours and minutes, optional seconds with an optional fraction of
// up to nine digits, then "Z" or an offset "+HH:MM" / "-HH:MM". "T" and "Z"
// may be written in either letter case.

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime {

VESK_FAILURE_KIND(DateTimeParseFailure, vesk::core::RuntimeFailure, "java.time.format.DateTimeParseException");

struct Instant {
  std::int64_t epochSecond = 0;
  std::int32_t nanosecond = 0;
  auto operator<=>(const Instant&) const = default;
};

// Fails with a DateTimeParseFailure "Text '...' could not be parsed at index N".
Instant parseInstant(std::string_view text);

// The current instant from the system's clock.
Instant currentInstant();

// The instant's time of day in the computer's current time zone, "HH:mm:ss".
std::string localTimeOfDay(const Instant& instant);

}  // namespace qorvex::runtime
