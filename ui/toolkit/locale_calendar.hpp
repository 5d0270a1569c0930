#pragma once
// The calendar conventions of a locale, from ICU: which weekday starts a
// week, the weekdays' short names, a month's title ("LLLL yyyy": "March
// 2026", "三月 2026") and a date's short text ("3/10/26", "2026/3/10") with
// its parser. The date pickers and the month calendar lay out and label
// their days with it. A calendar is made for one locale and used on one
// thread at a time (its formatters are ICU's, which are not shared).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/execution/host_local_date.hpp"

namespace vesk::ui::toolkit {

class LocaleCalendar {
 public:
  using LocalDate = core::execution::HostLocalDate;

  // The calendar of an ICU locale name ("en_US", "zh_CN"); the empty name is
  // the process's default locale.
  explicit LocaleCalendar(const std::string& locale = {});
  ~LocaleCalendar();
  LocaleCalendar(LocaleCalendar&&) noexcept;
  LocaleCalendar& operator=(LocaleCalendar&&) noexcept;

  // 1 for Monday to 7 for Sunday.
  std::int32_t firstDayOfWeek() const noexcept { return firstDayOfWeek_; }
  // The seven short standalone weekday names, from the first day of the week.
  const std::vector<std::string>& weekdayNames() const noexcept { return weekdayNames_; }
  // The week's column of a date: 0 for the first day of the week.
  std::int32_t columnOf(const LocalDate& date) const noexcept;

  // "LLLL yyyy" of the date's month.
  std::string monthYear(const LocalDate& date) const;
  // The locale's short date text.
  std::string shortDate(const LocalDate& date) const;
  // The date of a short date text, parsed strictly; none for a text that is
  // not one (surrounding blanks are allowed).
  std::optional<LocalDate> parseShortDate(const std::string& text) const;

 private:
  struct Formats;
  std::unique_ptr<Formats> formats_;
  std::int32_t firstDayOfWeek_ = 1;
  std::vector<std::string> weekdayNames_;
};

}  // namespace vesk::ui::toolkit
