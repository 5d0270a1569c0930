// The platform's exact decimals and calendar dates: the decimal's text
// grammar, exact sums and products, rounding half away from zero, value
// comparison against scale-sensitive equality; the date's checks, ISO text
// and calendar arithmetic.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_big_decimal.hpp"
#include "runtime/core/execution/host_local_date.hpp"

namespace vesk::core::execution {
namespace {

HostBigDecimal decimalOf(const std::string& text) { return HostBigDecimal(text); }

TEST(HostBigDecimalTest, TextsParseToUnscaledAndScaleAndWriteBackPlain) {
  // The value is unscaled times ten to the power of minus scale. For "12.5e-3" the digits are 125,
  // and one fraction digit less the exponent -3 gives scale 1 + 3 = 4. The plain form writes out
  // the zeros, while the canonical form may keep an exponent, as "1E+2" does against "100".
  struct Case {
    std::string text;
    std::string unscaled;
    std::int32_t scale;
    std::string plain;
    std::string canonical;
  };
  const std::vector<Case> cases{
      {"0", "0", 0, "0", "0"},
      {"1.50", "150", 2, "1.50", "1.50"},
      {"-0.005", "-5", 3, "-0.005", "-0.005"},
      {"1.", "1", 0, "1", "1"},
      {".5", "5", 1, "0.5", "0.5"},
      {"+7", "7", 0, "7", "7"},
      {"-1E+100", "-1", -100, "-1" + std::string(100, '0'), "-1E+100"},
      {"1E+2", "1", -2, "100", "1E+2"},
      {"12.5e-3", "125", 4, "0.0125", "0.0125"},
      {"1E-7", "1", 7, "0.0000001", "1E-7"},
      {"0.25", "25", 2, "0.25", "0.25"},
      {"0099", "99", 0, "99", "99"},
  };
  for (const auto& c : cases) {
    const auto decimal = decimalOf(c.text);
    EXPECT_EQ(decimal.unscaled().str(), c.unscaled) << c.text;
    EXPECT_EQ(decimal.scale(), c.scale) << c.text;
    EXPECT_EQ(decimal.toPlainString(), c.plain) << c.text;
    EXPECT_EQ(decimal.toString(), c.canonical) << c.text;
  }
  // A sign, a point or an exponent mark needs digits with it: "1." and ".5" parse above, but "."
  // alone does not. Trailing characters are refused as well, even a single space.
  for (const std::string bad : {"", "-", ".", "-.", "1e", "1e+", "1 ", "1.2.3", "--1", "abc", "1E5x"}) {
    EXPECT_THROW(decimalOf(bad), NumberFormatFailure) << bad;
  }
  // The cast picks the constructor that takes a pointer, where null is reported as a null failure
  // and not as a malformed number.
  EXPECT_THROW(HostBigDecimal(static_cast<const std::string*>(nullptr)), NullPointerFailure);
  // The exponent does not fit a 32-bit scale and must be refused, not wrapped round.
  EXPECT_THROW(decimalOf("1E+99999999999"), NumberFormatFailure);
}

TEST(HostBigDecimalTest, SumsAndProductsAreExactAndRoundingGoesHalfAwayFromZero) {
  EXPECT_EQ(decimalOf("0.1").add(decimalOf("0.2")).toPlainString(), "0.3");
  // A sum keeps the larger of the two scales, so 9.50 + 1 is 10.50 and not 10.5.
  EXPECT_EQ(decimalOf("9.50").add(decimalOf("1")).toPlainString(), "10.50");
  // The exact sum has 101 digits: a 1, 99 zeros and the final 1. A double would lose that last
  // digit.
  EXPECT_EQ(decimalOf("1E+100").add(decimalOf("1")).toPlainString(), "1" + std::string(99, '0') + "1");
  EXPECT_EQ(decimalOf("1.5").multiply(decimalOf("-3")).toPlainString(), "-4.5");
  EXPECT_EQ(decimalOf("2").subtract(decimalOf("0.25")).toPlainString(), "1.75");

  struct Case {
    std::string text;
    std::int32_t scale;
    std::string rounded;
  };
  // Ties move away from zero on both sides, so 2.5 gives 3 and -2.5 gives -3. A scale above the
  // current one pads (2.5 at 2 is 2.50), and a negative scale rounds left of the point (123 at -1
  // is 120). A carry may lengthen the number, as 9.995 becomes 10.00, and -0.4 becomes 0 without a
  // sign.
  const std::vector<Case> cases{
      {"1.005", 2, "1.01"}, {"-0.005", 2, "-0.01"}, {"2.5", 0, "3"},       {"-2.5", 0, "-3"},
      {"2.49", 0, "2"},     {"2.5", 2, "2.50"},     {"0.5", 0, "1"},       {"-0.4", 0, "0"},
      {"123", -1, "120"},   {"0", 3, "0.000"},      {"9.995", 2, "10.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(decimalOf(c.text).rounded(c.scale).toPlainString(), c.rounded) << c.text;
}

TEST(HostBigDecimalTest, ComparisonIsByValueWhileEqualityTakesTheScale) {
  EXPECT_EQ(decimalOf("2.5").compareTo(decimalOf("2.50")), 0);
  // 2.5 is 25 at scale 1 and 2.50 is 250 at scale 2: the same value, but different parts.
  EXPECT_FALSE(decimalOf("2.5").equals(decimalOf("2.50")));
  EXPECT_TRUE(decimalOf("2.50").equals(decimalOf("2.50")));
  EXPECT_EQ(decimalOf("2.50").hashCode(), decimalOf("2.50").hashCode());
  EXPECT_LT(decimalOf("-1E+100").compareTo(decimalOf("-99")), 0);
  // The left side is 10 to the 101st written out in digits, the right 10 to the 100th with an
  // exponent, so the order cannot be taken from the unscaled digits or the scale alone.
  EXPECT_GT(decimalOf("1" + std::string(101, '0')).compareTo(decimalOf("1E+100")), 0);
  EXPECT_LT(decimalOf("0.001").compareTo(decimalOf("0.01")), 0);
  EXPECT_GT(decimalOf("-0.001").compareTo(decimalOf("-0.01")), 0);
  EXPECT_EQ(decimalOf("0").compareTo(decimalOf("0.000")), 0);
  EXPECT_EQ(decimalOf("10.005").toDouble(), 10.005);
  // The double nearest to 0.1 is not exactly 0.1. The conversion goes by the double's short
  // decimal text and not by its full binary expansion.
  EXPECT_EQ(HostBigDecimal::ofDouble(0.1)->toPlainString(), "0.1");
  // The division gives infinity, which has no decimal form.
  EXPECT_THROW(HostBigDecimal::ofDouble(1.0 / 0.0), NumberFormatFailure);
}

TEST(HostLocalDateTest, DatesAreCheckedAndWriteTheirIsoText) {
  EXPECT_EQ(HostLocalDate(2026, 5, 5).toString(), "2026-05-05");
  // A year of more than four digits takes a plus sign.
  EXPECT_EQ(HostLocalDate(12026, 1, 1).toString(), "+12026-01-01");
  EXPECT_EQ(HostLocalDate(2024, 2, 29).getDayOfMonth(), 29);
  // In turn: 29 February outside a leap year, a thirteenth month, the 31st of a 30-day month, and
  // day zero.
  for (const auto& [y, m, d] :
       std::vector<std::tuple<int, int, int>>{{2026, 2, 29}, {2026, 13, 1}, {2026, 4, 31}, {2026, 1, 0}}) {
    EXPECT_THROW(HostLocalDate(y, m, d), DateTimeFailure) << y << "-" << m << "-" << d;
  }
  ASSERT_TRUE(HostLocalDate::parse("2026-03-10").has_value());
  EXPECT_EQ(*HostLocalDate::parse("2026-03-10"), HostLocalDate(2026, 3, 10));
  // Parsing answers an impossible date with an empty result, whereas the constructor throws.
  EXPECT_FALSE(HostLocalDate::parse("2026-02-30").has_value());
  EXPECT_FALSE(HostLocalDate::parse("2026-3-10").has_value());
}

TEST(HostLocalDateTest, DaysAndMonthsAddOnTheCalendar) {
  const HostLocalDate march10(2026, 3, 10);
  // 10 + 25 is day 35; March has 31 days, which leaves 4 April.
  EXPECT_EQ(march10.plusDays(25), HostLocalDate(2026, 4, 4));
  EXPECT_EQ(march10.plusDays(-10), HostLocalDate(2026, 2, 28));
  // February has no 31st, so the day is cut back to the month's last and does not spill into
  // March.
  EXPECT_EQ(HostLocalDate(2026, 1, 31).plusMonths(1), HostLocalDate(2026, 2, 28));
  EXPECT_EQ(HostLocalDate(2026, 12, 15).plusMonths(1), HostLocalDate(2027, 1, 15));
  EXPECT_EQ(march10.dayOfWeek(), 2);  // a Tuesday
  EXPECT_EQ(HostLocalDate(2024, 2, 1).lengthOfMonth(), 29);
  EXPECT_TRUE(march10.isBefore(HostLocalDate(2026, 3, 20)));
  EXPECT_TRUE(march10.equals(HostLocalDate(2026, 3, 10)));
  EXPECT_EQ(march10.hashCode(), HostLocalDate(2026, 3, 10).hashCode());
  // The date depends on the day of the run, so the test asks just that there is one.
  EXPECT_NE(HostLocalDate::now(), nullptr);
}

}  // namespace
}  // namespace vesk::core::execution
