#pragma once
// The rule a zone follows after the last transition its database file lists:
// the POSIX TZ text at the end of a TZif file ("EST5EDT,M3.2.0,M11.1.0"). The
// files list transitions up to 2037 only; later instants take their offsets
// from this rule, as the host's recurring rules give them.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace date {
class time_zone;
}

namespace vesk::core::execution {

class PosixZoneRule {
 public:
  // The rule of a TZ text, or nothing when the text is not one this reads
  // (names, offsets, and the Jn, n and Mm.w.d dates with optional times).
  static std::optional<PosixZoneRule> parse(std::string_view text);
  // The rule at the end of the database file of `zone`, read once per zone;
  // nothing when the file has none or cannot be read.
  static const std::optional<PosixZoneRule>& of(const date::time_zone& zone);

  // The offset from UTC at `epochSecond`.
  std::chrono::seconds offsetAt(std::int64_t epochSecond) const;

  // One end of daylight time: a day of the year and a local time on it.
  struct Change {
    enum class Kind : std::uint8_t { JULIAN_NO_LEAP, ZERO_BASED, MONTH_WEEK_DAY };
    Kind kind = Kind::MONTH_WEEK_DAY;
    int day = 0;    // Jn: 1..365; n: 0..365; Mm.w.d: the weekday 0 (Sunday)..6
    int month = 0;  // Mm.w.d only
    int week = 0;   // Mm.w.d only: 1..5, 5 the last
    std::int64_t time = 7200;
  };

 private:
  std::chrono::seconds standard_{0};
  std::optional<std::chrono::seconds> daylight_;
  Change start_;
  Change end_;
};

}  // namespace vesk::core::execution
