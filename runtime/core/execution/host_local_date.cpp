#include "runtime/core/execution/host_local_date.hpp"

#include <cstdio>
#include <functional>

#include <date/tz.h>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/context_time_zone.hpp"
#include "runtime/core/execution/host_collections.hpp"

namespace vesk::core::execution {

namespace {

const char* const monthNames[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                  "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

constexpr std::int32_t earliestYear = -999'999'999;
constexpr std::int32_t latestYear = 999'999'999;

std::chrono::year_month_day checkedDate(std::int32_t year, std::int32_t month, std::int32_t day) {
  if (year < earliestYear || year > latestYear) {
    throw DateTimeFailure("Invalid value for Year (valid values -999999999 - 999999999): " + std::to_string(year));
  }
  if (month < 1 || month > 12) {
    throw DateTimeFailure("Invalid value for MonthOfYear (valid values 1 - 12): " + std::to_string(month));
  }
  if (day < 1 || day > 31) {
    throw DateTimeFailure("Invalid value for DayOfMonth (valid values 1 - 28/31): " + std::to_string(day));
  }
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (!date.ok()) {
    if (month == 2 && day == 29) {
      throw DateTimeFailure("Invalid date 'February 29' as '" + std::to_string(year) + "' is not a leap year");
    }
    throw DateTimeFailure(std::string("Invalid date '") + monthNames[month - 1] + " " + std::to_string(day) + "'");
  }
  return date;
}

}  // namespace

const HostClassPtr& HostLocalDate::javaClass() {
  static const auto made = HostClass::declare("java.time.LocalDate", HostClass::Kind::Class, host_classes::object(),
                                              {host_classes::serializable(), host_classes::comparable()});
  return made;
}

HostLocalDate::HostLocalDate(std::int32_t year, std::int32_t month, std::int32_t day)
    : date_(checkedDate(year, month, day)) {}

HostLocalDate::HostLocalDate(std::chrono::year_month_day date) : date_(date) {
  if (!date_.ok()) throw DateTimeFailure("Invalid date");
}

std::shared_ptr<HostLocalDate> HostLocalDate::now() {
  const auto zone = ExecutionTimeZone::systemDefault();
  const auto instant = std::chrono::system_clock::now();
  std::chrono::sys_days day;
  if (zone.isRegion()) {
    const auto local = zone.zone()->to_local(instant);
    day = std::chrono::sys_days(std::chrono::floor<std::chrono::days>(local.time_since_epoch()));
  } else {
    day = std::chrono::floor<std::chrono::days>(instant + zone.offset());
  }
  return std::make_shared<HostLocalDate>(std::chrono::year_month_day(day));
}

std::optional<HostLocalDate> HostLocalDate::parse(const std::string& text) {
  int year = 0;
  int month = 0;
  int day = 0;
  int used = 0;
  if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &used) != 3 || used != 10 ||
      text[4] != '-' || text[7] != '-') {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (!date.ok()) return std::nullopt;
  return HostLocalDate(date);
}

std::int32_t HostLocalDate::dayOfWeek() const noexcept {
  return static_cast<std::int32_t>(std::chrono::weekday(days()).iso_encoding());
}

std::int32_t HostLocalDate::lengthOfMonth() const noexcept {
  const std::chrono::year_month_day_last last{date_.year(), std::chrono::month_day_last(date_.month())};
  return static_cast<std::int32_t>(static_cast<unsigned>(last.day()));
}

HostLocalDate HostLocalDate::plusDays(std::int64_t days) const {
  return HostLocalDate(std::chrono::year_month_day(this->days() + std::chrono::days(days)));
}

HostLocalDate HostLocalDate::plusMonths(std::int64_t months) const {
  const std::chrono::year_month shifted =
      std::chrono::year_month(date_.year(), date_.month()) + std::chrono::months(months);
  const std::chrono::year_month_day_last last{shifted.year(), std::chrono::month_day_last(shifted.month())};
  const auto day = std::min(date_.day(), last.day());
  return HostLocalDate(std::chrono::year_month_day(shifted.year(), shifted.month(), day));
}

HostLocalDate HostLocalDate::withDayOfMonth(std::int32_t day) const {
  return HostLocalDate(getYear(), getMonthValue(), day);
}

std::int32_t HostLocalDate::compareTo(const HostLocalDate& other) const noexcept {
  const auto order = *this <=> other;
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

bool HostLocalDate::equals(const HostObject& other) const noexcept {
  const auto* date = dynamic_cast<const HostLocalDate*>(&other);
  return date != nullptr && *date == *this;
}

std::size_t HostLocalDate::hashCode() const noexcept {
  return std::hash<std::int64_t>{}(days().time_since_epoch().count()) ^ 0x2545F491;
}

std::string HostLocalDate::toString() const {
  char text[32];
  const int year = getYear();
  if (year >= 0 && year <= 9999) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, getMonthValue(), getDayOfMonth());
  } else if (year > 9999) {
    std::snprintf(text, sizeof text, "+%d-%02d-%02d", year, getMonthValue(), getDayOfMonth());
  } else {
    std::snprintf(text, sizeof text, "-%04d-%02d-%02d", -year, getMonthValue(), getDayOfMonth());
  }
  return text;
}

}  // namespace vesk::core::execution
