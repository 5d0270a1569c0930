// libFuzzer target of the zone-id parser. Every input is read as a zone id:
// it must parse or fail with a DateTimeFailure, and a parsed zone's id must
// parse again to the same zone (the normal form is a fixed point). The first
// eight bytes also give an epoch second, which must format in the parsed zone
// or fail with a DateTimeFailure. Any other failure, a crash or a sanitizer
// report is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "runtime/core/execution/offset_date_time.hpp"
#include "runtime/core/execution/zone_id.hpp"

namespace {

using namespace vesk::core::execution;

[[noreturn]] void finding(const char* what) {
  std::fprintf(stderr, "zone id fuzz finding: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view id(reinterpret_cast<const char*>(data), size);
  try {
    const ExecutionTimeZone zone = parseZoneId(id);
    try {
      if (!(parseZoneId(zone.id()) == zone)) finding("the normal form parses to another zone");
    } catch (const DateTimeFailure&) {
      finding("the normal form does not parse");
    }
    if (size >= sizeof(std::int64_t)) {
      std::int64_t epochSecond;
      std::memcpy(&epochSecond, data, sizeof epochSecond);
      try {
        (void)formatOffsetDateTime(epochSecond, zone);
      } catch (const DateTimeFailure&) {
        // Beyond the host's instants or local dates.
      }
    }
  } catch (const DateTimeFailure&) {
    // A malformed or unknown id.
  }
  return 0;
}
