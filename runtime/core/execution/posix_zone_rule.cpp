/*
 * Works out a zone's offset from UTC from a POSIX TZ text. The text comes from the end of the
 * zone's database file, and the outcome is cached per zone. Parsing walks it once from left to
 * right without backing up, gives nothing at the first mismatch, and stores offsets as seconds
 * east of UTC, the reverse of the text's sign. For an instant, offsetAt finds the calendar year,
 * has localStart place both changes in it as local seconds, and shifts them to UTC to see whether
 * daylight time holds.
 */
#include "runtime/core/execution/posix_zone_rule.hpp"

#include <date/tz.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>

namespace vesk::core::execution {

namespace {

constexpr std::int64_t kDaySeconds = 86400;

// C++ division rounds toward zero; this rounds down, so second -1 falls on day -1 and not on day
// 0.
std::int64_t flooredQuotient(std::int64_t value, std::int64_t divisor) {
  std::int64_t quotient = value / divisor;
  if ((value % divisor != 0) && ((value < 0) != (divisor < 0))) --quotient;
  return quotient;
}

bool leap(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Days from 1970-01-01 to the first of `month` (1..12) of `year`.
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
  // Years are counted from March, which puts the leap day last, in eras of 400 years or 146097
  // days. 1970-01-01 becomes year 1969, era 4, day 135080 of the era, and 4 * 146097 + 135080 -
  // 719468 is 0.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = flooredQuotient(year, 400);
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

int daysInMonth(std::int64_t year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : kDays[month - 1];
}

// Reads a TZ text from left to right.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool atEnd() const { return position_ == text_.size(); }
  bool take(char c) {
    if (atEnd() || text_[position_] != c) return false;
    ++position_;
    return true;
  }
  char peek() const { return atEnd() ? '\0' : text_[position_]; }

  // "EST" (three or more letters) or "<+0330>".
  bool name() {
    if (take('<')) {
      const std::size_t close = text_.find('>', position_);
      if (close == std::string_view::npos || close == position_) return false;
      position_ = close + 1;
      return true;
    }
    std::size_t letters = 0;
    while (!atEnd() && ((peek() >= 'a' && peek() <= 'z') || (peek() >= 'A' && peek() <= 'Z'))) {
      ++position_;
      ++letters;
    }
    return letters >= 3;
  }

  std::optional<int> number(int maximum) {
    if (atEnd() || peek() < '0' || peek() > '9') return std::nullopt;
    int value = 0;
    while (!atEnd() && peek() >= '0' && peek() <= '9') {
      value = value * 10 + (peek() - '0');
      // Checked after each digit, so a long run of digits stops before value can overflow.
      if (value > maximum) return std::nullopt;
      ++position_;
    }
    return value;
  }

  // [+-]hh[:mm[:ss]] in seconds, hours up to `maximumHours`.
  std::optional<std::int64_t> clock(int maximumHours) {
    const bool negative = take('-');
    if (!negative) take('+');
    auto hours = number(maximumHours);
    if (!hours) return std::nullopt;
    std::int64_t total = *hours * 3600;
    if (take(':')) {
      auto minutes = number(59);
      if (!minutes) return std::nullopt;
      total += *minutes * 60;
      if (take(':')) {
        auto secondsPart = number(59);
        if (!secondsPart) return std::nullopt;
        total += *secondsPart;
      }
    }
    // The sign covers the whole clock: "-3:30" is -12600, not -9000.
    return negative ? -total : total;
  }

  std::optional<PosixZoneRule::Change> change() {
    using ChangeKind = PosixZoneRule::Change::Kind;
    PosixZoneRule::Change change;
    if (take('M')) {
      auto month = number(12);
      if (!month || *month < 1 || !take('.')) return std::nullopt;
      auto week = number(5);
      if (!week || *week < 1 || !take('.')) return std::nullopt;
      auto day = number(6);
      if (!day) return std::nullopt;
      change.kind = ChangeKind::MONTH_WEEK_DAY;
      change.month = *month;
      change.week = *week;
      change.day = *day;
    } else if (take('J')) {
      auto day = number(365);
      if (!day || *day < 1) return std::nullopt;
      change.kind = ChangeKind::JULIAN_NO_LEAP;
      change.day = *day;
    } else {
      auto day = number(365);
      if (!day) return std::nullopt;
      change.kind = ChangeKind::ZERO_BASED;
      change.day = *day;
    }
    if (take('/')) {
      // A sign and hours up to 167 let the time leave the named day: a Thursday with "/50" means
      // Saturday 02:00. Without a slash the default of 7200 stays.
      auto time = clock(167);
      if (!time) return std::nullopt;
      change.time = *time;
    }
    return change;
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

// The first second, in local time of the offset in force before it, of
// `change` in `year`, as seconds from 1970-01-01T00:00:00 local.
std::int64_t localStart(const PosixZoneRule::Change& change, std::int64_t year) {
  using ChangeKind = PosixZoneRule::Change::Kind;
  std::int64_t day = 0;
  switch (change.kind) {
    case ChangeKind::JULIAN_NO_LEAP:
      // Day 60 is March 1st in every year.
      day = daysFromCivil(year, 1, 1) + change.day - 1 + (leap(year) && change.day >= 60 ? 1 : 0);
      break;
    case ChangeKind::ZERO_BASED: day = daysFromCivil(year, 1, 1) + change.day; break;
    case ChangeKind::MONTH_WEEK_DAY: {
      const std::int64_t first = daysFromCivil(year, change.month, 1);
      // 1970-01-01 was a Thursday (weekday 4).
      const int firstWeekday = static_cast<int>(((first % 7) + 7 + 4) % 7);
      // Takes the first matching weekday, then adds whole weeks. For M3.2.0 in 2024, March 1 is a
      // Friday (5), so 1 + 2 + 7 gives March 10. M10.5.0 gives 34, which the loop brings back to
      // October 27, the last Sunday.
      int dayOfMonth = 1 + (change.day - firstWeekday + 7) % 7 + (change.week - 1) * 7;
      const int length = daysInMonth(year, change.month);
      while (dayOfMonth > length) dayOfMonth -= 7;
      day = first + dayOfMonth - 1;
      break;
    }
  }
  return day * kDaySeconds + change.time;
}

}  // namespace

std::optional<PosixZoneRule> PosixZoneRule::parse(std::string_view text) {
  Reader reader(text);
  PosixZoneRule rule;
  if (!reader.name()) return std::nullopt;
  // POSIX offsets count west of Greenwich: "EST5" is five hours behind UTC.
  auto standard = reader.clock(24);
  if (!standard) return std::nullopt;
  rule.standard_ = std::chrono::seconds{-*standard};
  if (reader.atEnd()) return rule;
  if (!reader.name()) return std::nullopt;
  // Daylight time is one hour ahead unless the text gives its own offset: "EST5EDT," leads to
  // -18000 + 3600 = -14400. A daylight name with nothing after it fails in clock below.
  std::int64_t daylight = -*standard + 3600;
  if (reader.peek() != ',') {
    auto given = reader.clock(24);
    if (!given) return std::nullopt;
    daylight = -*given;
  }
  if (!reader.take(',')) return std::nullopt;
  auto start = reader.change();
  if (!start || !reader.take(',')) return std::nullopt;
  auto end = reader.change();
  if (!end || !reader.atEnd()) return std::nullopt;
  rule.daylight_ = std::chrono::seconds{daylight};
  rule.start_ = *start;
  rule.end_ = *end;
  return rule;
}

const std::optional<PosixZoneRule>& PosixZoneRule::of(const date::time_zone& zone) {
  static std::mutex mutex;
  static std::map<const date::time_zone*, std::optional<PosixZoneRule>> rules;
  // The lock is held through the file read, so other threads see an entry only once it is filled.
  // Map nodes do not move, so the returned reference stays valid after unlocking. A file that
  // cannot be read leaves an empty entry, which is not tried again.
  std::lock_guard guard(mutex);
  auto [entry, fresh] = rules.try_emplace(&zone);
  if (!fresh) return entry->second;
  const char* folder = std::getenv("TZDIR");
  std::string path = std::string(folder && *folder ? folder : "/usr/share/zoneinfo") + "/" + std::string(zone.name());
  std::ifstream file(path, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The text stands between the file's last two line ends.
  if (content.size() >= 2 && content.back() == '\n') {
    // Searching from size - 2 skips the final line end. In a 7-character content whose last line
    // is UTC0, start is 1 and the 4 characters from index 2 are taken.
    const std::size_t start = content.rfind('\n', content.size() - 2);
    if (start != std::string::npos) {
      entry->second = parse(std::string_view(content).substr(start + 1, content.size() - start - 2));
    }
  }
  return entry->second;
}

std::chrono::seconds PosixZoneRule::offsetAt(std::int64_t epochSecond) const {
  // start_ and end_ are filled only together with daylight_; a default Change has month 0, outside
  // the 1..12 that daysInMonth needs.
  if (!daylight_) return standard_;
  const std::int64_t localStandard = epochSecond + standard_.count();
  // The year of the standard-time date; the year is what the changes need.
  std::int64_t days = flooredQuotient(localStandard, kDaySeconds) + 719468;
  const std::int64_t era = flooredQuotient(days, 146097);
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  // Reverses daysFromCivil: shifted months 10 and 11 are January and February, which belong to the
  // next calendar year.
  const std::int64_t year = yearOfEra + era * 400 + (shiftedMonth >= 10 ? 1 : 0);
  // Daylight time starts at a standard-time clock reading and ends at a
  // daylight-time one.
  const std::int64_t start = localStart(start_, year) - standard_.count();
  // For EST5EDT,M3.2.0,M11.1.0 in 2024, start is March 10 07:00 UTC and end is November 3 06:00
  // UTC.
  const std::int64_t end = localStart(end_, year) - daylight_->count();
  // The start second counts as daylight time, the end second as standard time. When start falls
  // after end, as in southern zones, daylight time runs across the new year and standard time
  // fills the stretch from end to start.
  const bool daylight =
      start < end ? (epochSecond >= start && epochSecond < end) : !(epochSecond >= end && epochSecond < start);
  return daylight ? *daylight_ : standard_;
}

}  // namespace vesk::core::execution
