// A locale's calendar conventions as the date pickers use them: the first
// weekday and the names that head the columns, the month title and the
// short date text with its strict parser, for two locales that differ in
// all of them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/toolkit/locale_calendar.hpp"

namespace vesk::ui::toolkit {
namespace {

using Date = core::execution::HostLocalDate;

TEST(LocaleCalendarTest, WeeksStartAndAreNamedAsTheLocaleHasThem) {
  const LocaleCalendar us("en_US");
  EXPECT_EQ(us.firstDayOfWeek(), 7);
  EXPECT_EQ(us.weekdayNames(), (std::vector<std::string>{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));
  EXPECT_EQ(us.columnOf(Date(2026, 3, 8)), 0);  // a Sunday
  const LocaleCalendar germany("de_DE");
  EXPECT_EQ(germany.firstDayOfWeek(), 1);
  EXPECT_EQ(germany.columnOf(Date(2026, 3, 8)), 6);
  EXPECT_EQ(germany.weekdayNames().front(), "Mo");
}

TEST(LocaleCalendarTest, MonthTitlesAndShortDatesFormatAndParseTheirDay) {
  const LocaleCalendar us("en_US");
  EXPECT_EQ(us.monthYear(Date(2026, 3, 31)), "March 2026");
  EXPECT_EQ(us.shortDate(Date(2026, 3, 10)), "3/10/26");
  EXPECT_EQ(us.parseShortDate(" 3/10/26 "), Date(2026, 3, 10));
  const LocaleCalendar china("zh_CN");
  EXPECT_EQ(china.shortDate(Date(2026, 3, 10)), "2026/3/10");
  EXPECT_EQ(china.parseShortDate("2026/3/10"), Date(2026, 3, 10));
  EXPECT_NE(china.monthYear(Date(2026, 3, 1)).find("2026"), std::string::npos);
  for (const std::string bad : {"", "   ", "hello", "2/30/26", "3/10/26x"}) {
    EXPECT_FALSE(us.parseShortDate(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace vesk::ui::toolkit
