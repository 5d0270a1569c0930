/*
 * Pins down which texts NumberParsing accepts, the values it gives and the exact messages of its
 * failures. The tests are table-driven: accepted texts are compared by value, refused ones by the
 * message that numberFormatMessage catches. Integer and floating-point parsing are held to
 * different rules on surrounding white space and on non-ASCII digits. The last test changes the
 * process-wide locale and puts it back.
 */
#include "runtime/values/text/number_parsing.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "runtime/core/base/failure.hpp"
#include "runtime/values/text/guest_string.hpp"

namespace vesk::values {
namespace {

// Returns a marker text when nothing is thrown, so a missing failure shows up as an ordinary
// mismatch of messages. Exceptions of other types pass through and fail the test.
template <class Body>
std::string numberFormatMessage(Body&& body) {
  try {
    body();
  } catch (const core::NumberFormatFailure& failure) {
    return failure.messageText();
  }
  return "<no failure>";
}

TEST(NumberParsingTest, IntegersTheHostWay) {
  struct Case {
    std::u16string_view text;
    std::int64_t value;
  };
  const Case ints[] = {
      {u"0", 0},
      {u"-0", 0},
      {u"+42", 42},
      {u"007", 7},
      {u"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {u"2147483647", std::numeric_limits<std::int32_t>::max()},
      // Any Unicode decimal digit counts: Arabic-Indic and full-width digits.
      {u"\u0661\u0662", 12},
      {u"\uFF13", 3},
  };
  for (const Case& c : ints) EXPECT_EQ(NumberParsing::parseInt(c.text), c.value);
  EXPECT_EQ(NumberParsing::parseLong(u"-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(NumberParsing::parseLong(u"9223372036854775807"), std::numeric_limits<std::int64_t>::max());
}

TEST(NumberParsingTest, IntegerFailuresQuoteTheInput) {
  // Integers are not trimmed, so " 1" fails with its space quoted. U+00B2 is a superscript, not a
  // decimal digit. U+1D7CE is a decimal digit but takes two UTF-16 units, and is refused too.
  for (std::u16string_view text : {u"", u"-", u"+", u"1.0", u"1e3", u" 1", u"1 ", u"2147483648", u"-2147483649",
                                   u"99999999999", u"0x10", u"\u00B2", u"--1", u"\U0001D7CE"}) {
    EXPECT_EQ(numberFormatMessage([&] { NumberParsing::parseInt(text); }),
              "For input string: \"" + GuestString(text).toUtf8() + "\"");
  }
  EXPECT_EQ(numberFormatMessage([] { NumberParsing::parseLong(u"9223372036854775808"); }),
            "For input string: \"9223372036854775808\"");
}

// The long float text lies just below the midpoint of two neighbouring floats. Parsed as a double
// first it would land on the midpoint and then round to even, giving 0x3f800002 instead of
// 0x3f800001.
TEST(NumberParsingTest, FloatingPointForms) {
  struct Case {
    std::u16string_view text;
    double value;
  };
  // Hexadecimal forms scale by a power of two: 0x1.8p1 is 1.5 * 2 = 3, and 0X10P-4 is 16 / 16 = 1.
  // Values out of range become infinity or zero rather than failing.
  const Case cases[] = {
      {u"1", 1.0},
      {u"  -2.5e3\n", -2500.0},
      {u".5", 0.5},
      {u"5.", 5.0},
      {u"1e-4", 1e-4},
      {u"1E+2", 100.0},
      {u"3d", 3.0},
      {u"3.5F", 3.5},
      {u"Infinity", std::numeric_limits<double>::infinity()},
      {u"-Infinity", -std::numeric_limits<double>::infinity()},
      {u"0x1.8p1", 3.0},
      {u"0X10P-4", 1.0},
      {u"1e400", std::numeric_limits<double>::infinity()},
      {u"4.9e-324", std::numeric_limits<double>::denorm_min()},
      {u"1e-400", 0.0},
      {u"0.1", 0.1},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberParsing::parseDouble(c.text), c.value) << GuestString(c.text).toUtf8();
  // Negative zero equals zero and NaN equals nothing, so these need signbit and isnan instead of
  // EXPECT_EQ.
  EXPECT_TRUE(std::signbit(NumberParsing::parseDouble(u"-0")));
  EXPECT_TRUE(std::isnan(NumberParsing::parseDouble(u"NaN")));
  EXPECT_TRUE(std::isnan(NumberParsing::parseDouble(u"-NaN")));
  // Rounded once, to float, not through double.
  EXPECT_EQ(NumberParsing::parseFloat(u"1.00000017881393432617187499"), std::bit_cast<float>(0x3f800001u));
  EXPECT_EQ(NumberParsing::parseFloat(u"0.1"), 0.1f);
}

TEST(NumberParsingTest, FloatingPointFailures) {
  struct Case {
    std::u16string_view text;
    const char* message;
  };
  // The message quotes the trimmed text: " 1e " is reported as "1e". U+00A0 is not trimmed and
  // stays in the quote. A hexadecimal form without its `p` exponent is refused.
  const Case cases[] = {
      {u"", "empty String"},
      {u" \t ", "empty String"},
      {u".", "For input string: \".\""},
      {u" 1e ", "For input string: \"1e\""},
      {u"1e+", "For input string: \"1e+\""},
      {u"nan", "For input string: \"nan\""},
      {u"Infinityf", "For input string: \"Infinityf\""},
      {u"1ff", "For input string: \"1ff\""},
      {u"1,5", "For input string: \"1,5\""},
      {u"0x1.8", "For input string: \"0x1.8\""},
      {u"\u0661", "For input string: \"\u0661\""},
      {u"1\u00A0", "For input string: \"1\u00A0\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(numberFormatMessage([&] { NumberParsing::parseDouble(c.text); }), c.message);
  }
}

TEST(NumberParsingTest, ProcessLocaleDoesNotChangeTheDecimalPoint) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string that `previous` points to.
  const std::string saved = previous ? previous : "C";
  // Any locale with a decimal comma, when the system has one.
  const bool changed = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  EXPECT_EQ(NumberParsing::parseDouble(u"1.5"), 1.5);
  // Restored before the skip below, which returns from the test; otherwise later tests in the
  // process would run under the changed locale.
  std::setlocale(LC_NUMERIC, saved.c_str());
  if (!changed) GTEST_SKIP() << "no locale with a decimal comma installed";
}

}  // namespace
}  // namespace vesk::values
