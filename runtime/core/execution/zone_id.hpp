#pragma once
// Zone identifiers as the guest writes them, read by the host's rules:
//
//   "Z"                         UTC as a fixed offset, id "Z"
//   "+h", "+hh", "+hhmm", "+hh:mm", "+hhmmss", "+hh:mm:ss" (or "-")
//                               a fixed offset within -18:00..+18:00, id in
//                               the normal form "+08:00" ("+05:30:15" with
//                               seconds, "Z" for a zero offset)
//   "UTC", "GMT", "UT"          a zero offset under that name
//   one of those and an offset  a fixed offset under the name, id "UTC+08:00"
//                               (the name alone when the offset is zero)
//   anything else               a region of the time-zone database
//                               ("Asia/Shanghai"), kept under the id asked for
//
// Lengths and positions count UTF-16 units, as the guest's strings do. A
// malformed id fails with a DateTimeFailure; a well-formed region id that the
// database does not hold with a ZoneRulesFailure "Unknown time-zone ID: ...".
// The id of a parsed zone parses again to the same zone.

#include <string_view>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/context_time_zone.hpp"

namespace vesk::core::execution {

VESK_FAILURE_KIND(DateTimeFailure, RuntimeFailure, "java.time.DateTimeException");
VESK_FAILURE_KIND(ZoneRulesFailure, DateTimeFailure, "java.time.zone.ZoneRulesException");

// `id` is UTF-8 (lone surrogates in their generalised form).
ExecutionTimeZone parseZoneId(std::string_view id);

}  // namespace vesk::core::execution
