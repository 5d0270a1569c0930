#pragma once
// Instants written as ISO-8601 extended offset date-times in a run's zone:
// "2026-01-02T03:04:05+08:00", "1970-01-01T00:00:00Z", "+10000-01-01T00:00:00Z".

#include <chrono>
#include <cstdint>
#include <string>

#include "runtime/core/execution/context_time_zone.hpp"

namespace vesk::core::execution {

// The offset from UTC that `zone` has at the instant `epochSecond`.
std::chrono::seconds offsetAt(const ExecutionTimeZone& zone, std::int64_t epochSecond);

// The whole second `epochSecond` after 1970-01-01T00:00:00Z in `zone`: the
// date (years beyond 9999 with a "+", before year 0 with a "-", at least four
// digits), "T", hours, minutes and seconds, then "Z" for a zero offset, else
// "+HH:MM" and ":SS" when the offset has seconds.
//
// Only instants from -1000000000-01-01T00:00:00Z to
// 1000000000-12-31T23:59:59Z exist ("Instant exceeds minimum or maximum
// instant"), and only local dates of years -999999999..999999999 ("Invalid
// value for EpochDay ..."): beyond them a DateTimeFailure (zone_id.hpp).
std::string formatOffsetDateTime(std::int64_t epochSecond, const ExecutionTimeZone& zone);

}  // namespace vesk::core::execution
