#pragma once
// java.time.YearMonth as a host object: a month of a year of the proleptic
// Gregorian calendar. Months compare and are equal by year and month; the
// text is ISO's "2026-03". Immutable; any thread.

#include <chrono>
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "runtime/core/execution/host_local_date.hpp"

namespace vesk::core::execution {

class HostYearMonth final : public HostObject {
 public:
  static const HostClassPtr& javaClass();
  HostClassPtr hostClass() const override { return javaClass(); }

  // A month outside 1 to 12 fails with a DateTimeFailure that names it.
  HostYearMonth(std::int32_t year, std::int32_t month);
  static std::shared_ptr<HostYearMonth> of(std::int32_t year, std::int32_t month) {
    return std::make_shared<HostYearMonth>(year, month);
  }
  // The month of a date.
  static HostYearMonth from(const HostLocalDate& date) { return {date.getYear(), date.getMonthValue()}; }

  std::int32_t getYear() const noexcept { return year_; }
  std::int32_t getMonthValue() const noexcept { return month_; }
  HostYearMonth plusMonths(std::int64_t months) const;
  HostYearMonth minusMonths(std::int64_t months) const { return plusMonths(-months); }
  // The day of this month; a day the month lacks fails as LocalDate does.
  HostLocalDate atDay(std::int32_t day) const { return {year_, month_, day}; }

  std::strong_ordering operator<=>(const HostYearMonth& other) const noexcept {
    return std::pair(year_, month_) <=> std::pair(other.year_, other.month_);
  }
  bool operator==(const HostYearMonth& other) const noexcept { return year_ == other.year_ && month_ == other.month_; }
  bool equals(const HostObject& other) const noexcept override;
  std::size_t hashCode() const noexcept override;
  // "2026-03"; a year beyond four digits carries its sign ("+12026-01").
  std::string toString() const override;

 private:
  std::int32_t year_;
  std::int32_t month_;
};

// The guest's calls.
struct YearMonthCalls {
  static std::shared_ptr<HostYearMonth> of(std::int32_t year, std::int32_t month) {
    return HostYearMonth::of(year, month);
  }
  static std::int32_t getYear(HostYearMonth& self) { return self.getYear(); }
  static std::int32_t getMonthValue(HostYearMonth& self) { return self.getMonthValue(); }
  static std::optional<std::string> toString(HostYearMonth& self) { return self.toString(); }
};

}  // namespace vesk::core::execution
