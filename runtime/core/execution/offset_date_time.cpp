/*
 * Writes an instant as local date-time text: it finds the zone's offset at that instant, shifts
 * the seconds by it, splits the result into a day and a second of day, and turns the day into a
 * calendar date by integer arithmetic. The offset is looked up once and serves both the shift and
 * the suffix, so the two agree. One range check comes before the shift and another after it, since
 * the instants allowed reach further than the dates allowed.
 */
#include "runtime/core/execution/offset_date_time.hpp"

#include <date/tz.h>

#include <cstdio>

#include "runtime/core/execution/posix_zone_rule.hpp"
#include "runtime/core/execution/zone_id.hpp"

namespace vesk::core::execution {

namespace {

// The instant range reaches 366 days past the day range at each end: kMinimumEpochSecond falls on
// day -365243219528, while kMinimumEpochDay is -365243219162. An instant can therefore pass the
// first check of formatOffsetDateTime and fail the second.
constexpr std::int64_t kMinimumEpochSecond = -31557014167219200LL;
constexpr std::int64_t kMaximumEpochSecond = 31556889864403199LL;
constexpr std::int64_t kMinimumEpochDay = -365243219162LL;
constexpr std::int64_t kMaximumEpochDay = 365241780471LL;
constexpr std::int64_t kSecondsPerDay = 86400;

// Rounds toward negative infinity, where C++ division truncates toward zero. For -1 / 86400 the
// quotient 0 leaves a remainder and becomes -1, so the second before the epoch falls on day -1;
// -86400 divides evenly and stays at -1.
std::int64_t floorDivide(std::int64_t value, std::int64_t divisor) {
  std::int64_t quotient = value / divisor;
  if ((value % divisor != 0) && ((value < 0) != (divisor < 0))) --quotient;
  return quotient;
}

struct CivilDate {
  std::int64_t year;
  int month;
  int day;
};

// The proleptic Gregorian date of a day count from 1970-01-01, in 64 bits
// (the date library's own types end at year 32767).
CivilDate civilFromDays(std::int64_t days) {
  // Moves day zero to 0000-03-01, so a leap day comes last in the counted year and the month
  // arithmetic needs no special case for it. Day 0 becomes 719468: era 4, day of era 135080, year
  // of era 369, day of year 306.
  days += 719468;
  const std::int64_t era = floorDivide(days, 146097);
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months count from March as 0; March to July have 153 days, and so do August to December. Day
  // of year 306 gives shifted month 10 and day 1, which is January 1.
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  // January and February close the counted year but belong to the next calendar year, hence the
  // added 1: 369 + 4 * 400 + 1 = 1970.
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

std::string offsetText(std::chrono::seconds offset) {
  const std::int64_t total = offset.count();
  if (total == 0) return "Z";
  // The sign is taken from total when printing, because the hours alone can lose it: -1800 has
  // zero hours and must still read "-00:30".
  const std::int64_t magnitude = total < 0 ? -total : total;
  char text[16];
  const int hours = static_cast<int>(magnitude / 3600);
  const int minutes = static_cast<int>(magnitude / 60 % 60);
  const int secondsPart = static_cast<int>(magnitude % 60);
  if (secondsPart == 0) {
    std::snprintf(text, sizeof text, "%c%02d:%02d", total < 0 ? '-' : '+', hours, minutes);
  } else {
    std::snprintf(text, sizeof text, "%c%02d:%02d:%02d", total < 0 ? '-' : '+', hours, minutes, secondsPart);
  }
  return text;
}

}  // namespace

std::chrono::seconds offsetAt(const ExecutionTimeZone& zone, std::int64_t epochSecond) {
  if (!zone.isRegion()) return zone.offset();
  // The database's answers are constant before its first transition and
  // after its last; keeping the instant within years -30000..30000 spares
  // the library's 16-bit years.
  using date::sys_days;
  static const std::int64_t earliest =
      std::chrono::duration_cast<std::chrono::seconds>(sys_days{date::year{-30000} / 1 / 1}.time_since_epoch()).count();
  static const std::int64_t latest =
      std::chrono::duration_cast<std::chrono::seconds>(sys_days{date::year{30000} / 1 / 1}.time_since_epoch()).count();
  const std::int64_t clamped = epochSecond < earliest ? earliest : (epochSecond > latest ? latest : epochSecond);
  const date::sys_seconds instant{std::chrono::seconds{clamped}};
  const date::sys_info info = zone.zone()->get_info(instant);
  // After the last transition the database file lists (in 2037), the zone's
  // recurring rule gives the offsets.
  if (info.end.time_since_epoch().count() > latest) {
    // Intervals exclude their end, so an instant clamped to latest also gets here. The rule
    // receives the unclamped epochSecond, since the clamped one could fall in another season. A
    // zone without a rule keeps the offset of this last interval.
    if (const auto& rule = PosixZoneRule::of(*zone.zone())) return rule->offsetAt(epochSecond);
  }
  return info.offset;
}

std::string formatOffsetDateTime(std::int64_t epochSecond, const ExecutionTimeZone& zone) {
  if (epochSecond < kMinimumEpochSecond || epochSecond > kMaximumEpochSecond) {
    throw DateTimeFailure("Instant exceeds minimum or maximum instant");
  }
  const std::chrono::seconds offset = offsetAt(zone, epochSecond);
  // Within the instant range and ±18 hours this cannot overflow.
  const std::int64_t local = epochSecond + offset.count();
  const std::int64_t epochDay = floorDivide(local, kSecondsPerDay);
  if (epochDay < kMinimumEpochDay || epochDay > kMaximumEpochDay) {
    throw DateTimeFailure("Invalid value for EpochDay (valid values " + std::to_string(kMinimumEpochDay) + " - " +
                          std::to_string(kMaximumEpochDay) + "): " + std::to_string(epochDay));
  }
  // Floor division keeps this within 0..86399 even before 1970: local -1 gives day -1 and second
  // 86399, printed as 1969-12-31T23:59:59.
  const std::int64_t secondOfDay = local - epochDay * kSecondsPerDay;
  const CivilDate date = civilFromDays(epochDay);

  std::string yearText;
  // The minus is added apart from the digits because "%04lld" would count it in the width: year -1
  // must give "-0001", not "-001".
  const std::int64_t magnitude = date.year < 0 ? -date.year : date.year;
  char digits[24];
  std::snprintf(digits, sizeof digits, "%04lld", static_cast<long long>(magnitude));
  if (date.year < 0) {
    yearText = std::string("-") + digits;
  } else if (date.year > 9999) {
    yearText = std::string("+") + digits;
  } else {
    yearText = digits;
  }
  char rest[32];
  std::snprintf(rest, sizeof rest, "-%02d-%02dT%02d:%02d:%02d", date.month, date.day,
                static_cast<int>(secondOfDay / 3600), static_cast<int>(secondOfDay / 60 % 60),
                static_cast<int>(secondOfDay % 60));
  return yearText + rest + offsetText(offset);
}

}  // namespace vesk::core::execution
