/*
 * Converts between date-time text, seconds and nanoseconds since 1970 in UTC, and the local time
 * of day. Parsing moves a scanner once from left to right, checks the ranges, then turns the date
 * into a day count and subtracts the offset. The scanner's position doubles as the index in the
 * failure message, so range checks move it back to the offending field before failing.
 */
#include "qorvex/runtime/service/instant.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace qorvex::runtime {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // January and February count as the end of the previous year, which puts the leap day last. For
  // 1970-01-01 the year becomes 1969, the era 4, the year of the era 369 and the day of the year
  // 306; the result is 584388 + 135080 - 719468 = 0.
  year -= month <= 2;
  // Division truncates toward zero, so negative years are shifted first to round down. January of
  // year 0 becomes year -1, which belongs to era -1.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

bool leap(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  [[noreturn]] void fail() const {
    throw DateTimeParseFailure("Text '" + std::string(text_) + "' could not be parsed at index " + std::to_string(at_));
  }
  // Reads exactly the given number of digits; on failure the position stays at the first character
  // that does not fit.
  int digits(std::size_t count) {
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (at_ >= text_.size() || text_[at_] < '0' || text_[at_] > '9') fail();
      value = value * 10 + (text_[at_++] - '0');
    }
    return value;
  }
  void expect(char c) {
    if (at_ >= text_.size() || text_[at_] != c) fail();
    ++at_;
  }
  bool take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool takeEither(char a, char b) { return take(a) || take(b); }
  bool done() const { return at_ == text_.size(); }
  bool nextIsDigit() const { return at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9'; }
  std::size_t at() const { return at_; }
  void rewind(std::size_t to) { at_ = to; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

Instant parseInstant(std::string_view text) {
  Scanner s(text);
  int year = s.digits(4);
  s.expect('-');
  std::size_t monthAt = s.at();
  int month = s.digits(2);
  s.expect('-');
  std::size_t dayAt = s.at();
  int day = s.digits(2);
  static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Must come before the table lookup below, which uses the month as an index.
  if (month < 1 || month > 12) s.rewind(monthAt), s.fail();
  int monthDays = kMonthDays[month - 1] + (month == 2 && leap(year) ? 1 : 0);
  if (day < 1 || day > monthDays) s.rewind(dayAt), s.fail();
  if (!s.takeEither('T', 't')) s.fail();
  std::size_t timeAt = s.at();
  int hour = s.digits(2);
  s.expect(':');
  int minute = s.digits(2);
  int second = 0;
  std::int32_t nanos = 0;
  // Seconds are optional, and a fraction is accepted only after them.
  if (s.take(':')) {
    second = s.digits(2);
    if (s.take('.')) {
      int count = 0;
      while (s.nextIsDigit() && count < 9) {
        nanos = nanos * 10 + s.digits(1);
        ++count;
      }
      if (count == 0) s.fail();
      // Scales the fraction to nanoseconds: ".5" is read as 5 and multiplied by ten eight times,
      // giving 500000000. A tenth digit is left unread and fails as a bad offset.
      for (int i = count; i < 9; ++i) nanos *= 10;
    }
  }
  if (hour > 23 || minute > 59 || second > 59) s.rewind(timeAt), s.fail();
  int offsetSeconds = 0;
  if (!s.takeEither('Z', 'z')) {
    int sign = s.take('+') ? 1 : (s.take('-') ? -1 : 0);
    if (sign == 0) s.fail();
    int offsetHours = s.digits(2);
    s.expect(':');
    int offsetMinutes = s.digits(2);
    if (offsetHours > 18 || offsetMinutes > 59) s.fail();
    offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
  }
  if (!s.done()) s.fail();
  // Local time minus offset gives UTC: 08:00 at +08:00 subtracts 28800 seconds and yields 00:00Z.
  std::int64_t seconds = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
                         hour * 3600 + minute * 60 + second - offsetSeconds;
  return Instant{seconds, nanos};
}

Instant currentInstant() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  // Rounding down keeps the nanoseconds in 0..999999999 even for a clock before 1970: -0.3 s
  // becomes -1 s plus 700000000 ns.
  auto seconds = std::chrono::floor<std::chrono::seconds>(since);
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
  return Instant{seconds.count(), static_cast<std::int32_t>(nanos.count())};
}

std::string localTimeOfDay(const Instant& instant) {
  std::time_t seconds = static_cast<std::time_t>(instant.epochSecond);
  std::tm local{};
  ::tzset();
  // localtime_r need not read the TZ setting itself, hence the tzset call before it. It returns
  // null when the year does not fit the calendar structure.
  if (!::localtime_r(&seconds, &local)) {
    throw vesk::core::ArithmeticFailure(std::string("instant out of the local calendar's range"));
  }
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return buffer;
}

}  // namespace qorvex::runtime
