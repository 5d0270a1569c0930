#pragma once
// java.time.LocalDate as a host object: a calendar date of the proleptic
// Gregorian calendar without a time or a zone. Dates compare and are equal
// by day; the text is ISO's "2026-05-05". Today is the local date of the
// system clock in the process's time zone. Immutable; any thread.

#include <chrono>
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"

namespace vesk::core::execution {

class HostLocalDate final : public HostObject {
 public:
  static const HostClassPtr& javaClass();
  HostClassPtr hostClass() const override { return javaClass(); }

  // A date that does not exist (month 13, 30 February) fails with a
  // DateTimeFailure that names it.
  HostLocalDate(std::int32_t year, std::int32_t month, std::int32_t day);
  explicit HostLocalDate(std::chrono::year_month_day date);
  static std::shared_ptr<HostLocalDate> of(std::int32_t year, std::int32_t month, std::int32_t day) {
    return std::make_shared<HostLocalDate>(year, month, day);
  }
  static std::shared_ptr<HostLocalDate> now();
  // The date of an ISO text ("2026-05-05"); none for any other text.
  static std::optional<HostLocalDate> parse(const std::string& text);

  std::chrono::year_month_day date() const noexcept { return date_; }
  std::chrono::sys_days days() const noexcept { return std::chrono::sys_days(date_); }
  std::int32_t getYear() const noexcept { return static_cast<int>(date_.year()); }
  std::int32_t getMonthValue() const noexcept { return static_cast<int>(static_cast<unsigned>(date_.month())); }
  std::int32_t getDayOfMonth() const noexcept { return static_cast<int>(static_cast<unsigned>(date_.day())); }
  // 1 for Monday to 7 for Sunday.
  std::int32_t dayOfWeek() const noexcept;
  std::int32_t lengthOfMonth() const noexcept;

  HostLocalDate plusDays(std::int64_t days) const;
  // Months added with the day clamped to the new month's length.
  HostLocalDate plusMonths(std::int64_t months) const;
  HostLocalDate withDayOfMonth(std::int32_t day) const;

  std::strong_ordering operator<=>(const HostLocalDate& other) const noexcept { return days() <=> other.days(); }
  bool operator==(const HostLocalDate& other) const noexcept { return days() == other.days(); }
  std::int32_t compareTo(const HostLocalDate& other) const noexcept;
  bool isBefore(const HostLocalDate& other) const noexcept { return *this < other; }
  bool isAfter(const HostLocalDate& other) const noexcept { return *this > other; }

  bool equals(const HostObject& other) const noexcept override;
  std::size_t hashCode() const noexcept override;
  // "2026-05-05"; a year beyond four digits carries its sign ("+12026-01-01").
  std::string toString() const override;

 private:
  std::chrono::year_month_day date_;
};

// The guest's calls.
struct LocalDateCalls {
  static std::shared_ptr<HostLocalDate> of(std::int32_t year, std::int32_t month, std::int32_t day) {
    return HostLocalDate::of(year, month, day);
  }
  static std::shared_ptr<HostLocalDate> now() { return HostLocalDate::now(); }
  static std::optional<std::string> toString(HostLocalDate& self) { return self.toString(); }
};

}  // namespace vesk::core::execution
