/*
 * Checks the year and month on construction, and does month arithmetic, equality, hashing and text
 * on that checked pair. Arithmetic goes through one running count of months and builds its result
 * with the checking constructor, so a year out of range fails there too.
 */
#include "runtime/core/execution/host_year_month.hpp"

#include <cstdio>
#include <functional>

#include "runtime/core/base/failure.hpp"

namespace vesk::core::execution {

const HostClassPtr& HostYearMonth::javaClass() {
  static const auto made = HostClass::declare("java.time.YearMonth", HostClass::Kind::Class, host_classes::object(),
                                              {host_classes::serializable(), host_classes::comparable()});
  return made;
}

HostYearMonth::HostYearMonth(std::int32_t year, std::int32_t month) : year_(year), month_(month) {
  if (year < -999999999 || year > 999999999) {
    throw DateTimeFailure("Invalid value for Year (valid values -999999999 - 999999999): " + std::to_string(year));
  }
  if (month < 1 || month > 12) {
    throw DateTimeFailure("Invalid value for MonthOfYear (valid values 1 - 12): " + std::to_string(month));
  }
}

HostYearMonth HostYearMonth::plusMonths(std::int64_t months) const {
  const std::int64_t count = static_cast<std::int64_t>(year_) * 12 + (month_ - 1) + months;
  // Division rounds towards negative infinity, which keeps the month in 1 to 12 before year 0.
  // Year 0, month 1, minus one month gives count -1, year -((1 + 11) / 12) = -1 and month -1 + 12
  // + 1 = 12.
  const std::int64_t year = count >= 0 ? count / 12 : -((-count + 11) / 12);
  return {static_cast<std::int32_t>(year), static_cast<std::int32_t>(count - year * 12 + 1)};
}

bool HostYearMonth::equals(const HostObject& other) const noexcept {
  const auto* month = dynamic_cast<const HostYearMonth*>(&other);
  return month != nullptr && *month == *this;
}

std::size_t HostYearMonth::hashCode() const noexcept {
  // With months limited to 1 to 12, each year and month has its own number before hashing.
  return std::hash<std::int64_t>{}(static_cast<std::int64_t>(year_) * 12 + month_) ^ 0x5F3759DF;
}

std::string HostYearMonth::toString() const {
  char text[32];
  if (year_ >= 0 && year_ <= 9999) {
    std::snprintf(text, sizeof text, "%04d-%02d", year_, month_);
  } else if (year_ > 9999) {
    std::snprintf(text, sizeof text, "+%d-%02d", year_, month_);
  } else {
    // The sign is written apart because %04d would count it in the width: year -5 gives "-0005",
    // not "-005".
    std::snprintf(text, sizeof text, "-%04d-%02d", -year_, month_);
  }
  return text;
}

}  // namespace vesk::core::execution
