// The year-month: its fields and text, turning months across years, its
// refusals, and equality by value.

#include <gtest/gtest.h>

#include <string>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_year_month.hpp"

namespace vesk::core::execution {
namespace {

TEST(HostYearMonthTest, MonthsTurnAcrossYearsAndWriteTheirIsoText) {
  struct Case {
    std::int32_t year, month;
    std::int64_t plus;
    const char* text;
  };
  // Counting months from year 0, 2026-03 is 2026 * 12 + 2 = 24314. Less 27 that is 24287, or 2023
  // * 12 + 11, hence 2023-12. Going back from 0000-01 gives -1, which has to round down to year
  // -1, month 12; rounding towards zero would stay in year 0.
  for (const Case& c : {Case{2026, 3, 0, "2026-03"}, Case{2026, 1, -1, "2025-12"}, Case{2025, 12, 1, "2026-01"},
                        Case{2026, 3, -27, "2023-12"}, Case{0, 1, -1, "-0001-12"}, Case{9999, 12, 1, "+10000-01"}}) {
    EXPECT_EQ(HostYearMonth(c.year, c.month).plusMonths(c.plus).toString(), c.text) << c.year << "-" << c.month;
  }
  const HostYearMonth march(2026, 3);
  EXPECT_EQ(march.getYear(), 2026);
  EXPECT_EQ(march.getMonthValue(), 3);
  EXPECT_EQ(march.atDay(31).toString(), "2026-03-31");
  EXPECT_EQ(HostYearMonth::from(HostLocalDate(2026, 2, 14)), HostYearMonth(2026, 2));
  EXPECT_TRUE(march.equals(HostYearMonth(2026, 3)));
  EXPECT_FALSE(march.equals(HostYearMonth(2026, 4)));
  EXPECT_EQ(march.hashCode(), HostYearMonth(2026, 3).hashCode());
  // The year decides first, although month 12 is greater than month 3.
  EXPECT_LT(HostYearMonth(2025, 12), march);
  EXPECT_THROW(HostYearMonth(2026, 13), core::DateTimeFailure);
  EXPECT_THROW(HostYearMonth(2026, 0), core::DateTimeFailure);
}

}  // namespace
}  // namespace vesk::core::execution
