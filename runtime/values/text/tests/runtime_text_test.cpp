/*
 * Checks RuntimeText through tables of UTF-16 texts and expected results: counting, slicing,
 * comparing, splitting, replacing, trimming and the text forms of scalars. The tables lean on lone
 * surrogates, surrogate pairs and multi-code-point clusters, where counts by unit, code point and
 * grapheme part ways. Operations that can raise a guest failure are given the shared kLocation,
 * and expectGuestFailure checks that the failure carries that very object. The last test covers
 * the type descriptors for arrays and strings.
 */
#include "runtime/values/text/runtime_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/ids/content_hash.hpp"

namespace vesk::values {
namespace {

using core::execution::RuntimeErrorCode;

// A stand-alone location with constant answers. The tests compare its address, not its node index
// or occurrence.
class FixedLocation final : public RuntimeLocation {
 public:
  std::int32_t nodeIndex() const noexcept override { return 7; }
  const core::ids::DefinitionOccurrenceId& occurrence() const noexcept override { return occurrence_; }

 private:
  // The hash is parsed from 64 repeated 'a' digits; both indexes around it are 0.
  core::ids::DefinitionOccurrenceId occurrence_{
      core::ids::DefinitionId(core::ids::DefinitionGroupId(core::ids::ContentHash::parse(std::string(64, 'a'))), 0), 0};
};

// One object for the whole file, because expectGuestFailure compares pointers. At namespace scope
// it can also be named inside lambdas that capture nothing.
const FixedLocation kLocation;

// Runs `body` and checks that it raised the guest failure, located at kLocation.
void expectGuestFailure(const std::function<void()>& body, RuntimeErrorCode code, const std::string& message) {
  // Only VeskGuestException is caught, so an exception of another type escapes and fails the test.
  // The message also labels a mismatch of codes, which tells the rows of a table apart.
  try {
    body();
    ADD_FAILURE() << "no failure, expected: " << message;
  } catch (const VeskGuestException& failure) {
    EXPECT_EQ(failure.code(), code) << message;
    EXPECT_EQ(failure.messageText(), message);
    EXPECT_EQ(failure.location(), &kLocation);
    EXPECT_EQ(failure.cause(), nullptr);
  }
}

// Copies into u16string so that whole lists compare unit by unit, lone surrogates included.
std::vector<std::u16string> unitsOf(const std::vector<GuestString>& texts) {
  std::vector<std::u16string> out;
  for (const auto& text : texts) out.push_back(text.toU16String());
  return out;
}

TEST(RuntimeTextTest, CodePointsAndGraphemesCountDifferently) {
  struct Case {
    std::u16string_view text;
    std::int32_t units;
    std::int32_t codePoints;
    std::int32_t graphemes;
  };
  // The family is three characters of two units each plus two joiners: 3 * 2 + 2 = 8 units and 3 +
  // 2 = 5 code points. In the last row the low surrogate comes first, so the two do not form a
  // pair.
  const Case cases[] = {
      {u"", 0, 0, 0},
      {u"abc", 3, 3, 3},
      {u"\U0001F600", 2, 1, 1},
      // A letter and a combining acute accent.
      {u"e\u0301", 2, 2, 1},
      // A flag: two regional indicators.
      {u"\U0001F1E9\U0001F1EA", 4, 2, 1},
      {u"\r\n", 2, 2, 1},
      // A family joined with zero-width joiners is one cluster.
      {u"\U0001F468\u200D\U0001F469\u200D\U0001F467", 8, 5, 1},
      // Lone surrogates count one code point each.
      {u"a\xD800", 2, 2, 2},
      {u"\xDC00\xD800", 2, 2, 2},
  };
  for (const Case& c : cases) {
    const GuestString text(c.text);
    // Names the text in any failure below, since the loop would otherwise not say which row
    // failed.
    SCOPED_TRACE(text.toUtf8());
    EXPECT_EQ(text.length(), c.units);
    EXPECT_EQ(RuntimeText::codePointSize(text), c.codePoints);
    EXPECT_EQ(RuntimeText::graphemeSize(text), c.graphemes);
    // The count and the list must agree on where clusters end.
    EXPECT_EQ(static_cast<std::int32_t>(RuntimeText::graphemes(text).size()), c.graphemes);
  }
  EXPECT_EQ(unitsOf(RuntimeText::graphemes(GuestString(u"e\u0301x\U0001F600"))),
            (std::vector<std::u16string>{u"e\u0301", u"x", u"\U0001F600"}));
}

TEST(RuntimeTextTest, CodePointArraysRefuseLoneSurrogates) {
  EXPECT_EQ(RuntimeText::codePoints(GuestString(u"a\U0001F600")), (std::vector<std::int32_t>{97, 0x1F600}));
  EXPECT_TRUE(RuntimeText::codePoints(GuestString()).empty());
  // The last literal is split in two because a hex escape takes as many hex digits as follow:
  // written together, the `a` would become part of the escape.
  for (std::u16string_view text : {u"\xD800", u"ab\xDC00",
                                   u"\xDBFF"
                                   "a"}) {
    // This failure is a core InvalidArgumentFailure, not a guest failure: codePoints is given no
    // location to report, so expectGuestFailure does not apply.
    try {
      RuntimeText::codePoints(GuestString(text));
      ADD_FAILURE() << "no failure";
    } catch (const core::InvalidArgumentFailure& failure) {
      EXPECT_EQ(failure.messageText(), "invalid Unicode code point");
    }
  }
}

TEST(RuntimeTextTest, SliceByCodePoints) {
  struct Case {
    std::u16string_view text;
    std::int32_t start;
    std::int32_t end;
    std::u16string_view slice;
  };
  // Indexes count code points. In "a", U+1F600, "b" the slice 1 to 3 covers units 1 to 4, and the
  // slice 2 to 3 is just "b". An empty slice at the very end, 3 to 3 of "abc", is allowed.
  const Case cases[] = {
      {u"abc", 0, 3, u"abc"},
      {u"abc", 1, 2, u"b"},
      {u"abc", 3, 3, u""},
      {u"abc", 0, 0, u""},
      {u"\U0001F600", 0, 1, u"\U0001F600"},
      {u"a\U0001F600b", 1, 3, u"\U0001F600b"},
      {u"a\U0001F600b", 2, 3, u"b"},
      {u"x\xD800y", 1, 2, u"\xD800"},
      {u"", 0, 0, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RuntimeText::sliceCodePoints(GuestString(c.text), c.start, c.end, &kLocation).view(), c.slice);
  }
  const GuestString whole(u"whole");
  // A slice of the full range hands back the same buffer instead of a copy.
  EXPECT_TRUE(RuntimeText::sliceCodePoints(whole, 0, 5, &kLocation).sharesBufferWith(whole));
}

TEST(RuntimeTextTest, SliceFailures) {
  struct Case {
    std::u16string_view text;
    std::int32_t start;
    std::int32_t end;
    const char* message;
  };
  // Both indexes are checked against the limit before they are compared with each other: 2 to 1 of
  // "abc" is in range on both sides and so gets the message about order. The lowest 32-bit value
  // must be printed whole, minus sign included.
  const Case cases[] = {
      {u"abc", 4, 4, "code point index 4 is outside 0..3"},
      // The start is checked before the end.
      {u"abc", 5, 9, "code point index 5 is outside 0..3"},
      {u"abc", -1, 2, "code point index -1 is outside 0..3"},
      {u"abc", 0, 4, "code point index 4 is outside 0..3"},
      {u"abc", 2, 1, "code point slice start exceeds end"},
      // The limit counts code points, not units.
      {u"\U0001F600", 0, 2, "code point index 2 is outside 0..1"},
      {u"", 0, std::numeric_limits<std::int32_t>::min(), "code point index -2147483648 is outside 0..0"},
  };
  for (const Case& c : cases) {
    expectGuestFailure([&] { RuntimeText::sliceCodePoints(GuestString(c.text), c.start, c.end, &kLocation); },
                       RuntimeErrorCode::INDEX_OUT_OF_BOUNDS, c.message);
  }
  // An index equal to the size passes, as it is a valid end position, and the checked index is
  // returned unchanged.
  EXPECT_EQ(RuntimeText::checkedTextIndex(5, 5, "code point", &kLocation), 5);
  expectGuestFailure([] { RuntimeText::checkedTextIndex(7, 5, "code point", &kLocation); },
                     RuntimeErrorCode::INDEX_OUT_OF_BOUNDS, "code point index 7 is outside 0..5");
}

TEST(RuntimeTextTest, SliceByGraphemes) {
  struct Case {
    std::u16string_view text;
    std::int32_t start;
    std::int32_t end;
    std::u16string_view slice;
  };
  // In "e", U+0301, "x" cluster 0 spans two units, so cluster 1 starts at unit 2.
  const Case cases[] = {
      {u"", 0, 0, u""},
      {u"abc", 1, 3, u"bc"},
      {u"e\u0301x", 0, 1, u"e\u0301"},
      {u"e\u0301x", 1, 2, u"x"},
      // A flag of two regional indicators is one cluster.
      {u"\U0001F1E9\U0001F1EA!", 0, 1, u"\U0001F1E9\U0001F1EA"},
      {u"ab", 2, 2, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RuntimeText::sliceGraphemes(GuestString(c.text), c.start, c.end, &kLocation).view(), c.slice);
  }
  struct Failure {
    std::u16string_view text;
    std::int32_t start;
    std::int32_t end;
    const char* message;
  };
  // Same order of checks as for code points: -1 is reported though 9 is out of range too, and for
  // 1 to 0 of an empty text the start is out of range before the order is looked at.
  const Failure failures[] = {
      // The limit counts clusters: two, not three code points.
      {u"e\u0301x", 0, 3, "grapheme index 3 is outside 0..2"},
      {u"abc", -1, 9, "grapheme index -1 is outside 0..3"},
      {u"abc", 2, 1, "grapheme slice start exceeds end"},
      {u"", 1, 0, "grapheme index 1 is outside 0..0"},
  };
  for (const Failure& c : failures) {
    expectGuestFailure([&] { RuntimeText::sliceGraphemes(GuestString(c.text), c.start, c.end, &kLocation); },
                       RuntimeErrorCode::INDEX_OUT_OF_BOUNDS, c.message);
  }
}

TEST(RuntimeTextTest, ByteSizeCountsTheUtf8Form) {
  struct Case {
    std::u16string_view text;
    std::int32_t bytes;
  };
  // The reversed surrogates count 3 + 3 = 6 bytes; as a proper pair they would be one character of
  // 4 bytes.
  const Case cases[] = {
      {u"", 0},
      {u"abc", 3},
      {u"\u00E9", 2},
      {u"\u20AC", 3},
      {u"\U0001F600", 4},
      // A lone surrogate takes the three bytes it is written with.
      {u"a\xD800", 4},
      {u"\xDC00\xD800", 6},
  };
  for (const Case& c : cases) EXPECT_EQ(RuntimeText::byteSize(GuestString(c.text), &kLocation), c.bytes);
}

TEST(RuntimeTextTest, CompareCodePointsOrdersByScalarValue) {
  struct Case {
    std::u16string_view left;
    std::u16string_view right;
    std::int32_t order;
  };
  // The result is just -1, 0 or 1, unlike GuestString::compareTo, which returns a difference.
  // U+1F600 starts with unit 0xD83D, so comparing units would put it before U+FFFF and U+E000.
  const Case cases[] = {
      {u"", u"", 0},
      {u"a", u"a", 0},
      {u"a", u"b", -1},
      {u"b", u"a", 1},
      {u"ab", u"abc", -1},
      {u"abc", u"ab", 1},
      {u"", u"a", -1},
      // Above U+FFFF sorts after U+FFFF, though its first UTF-16 unit is smaller.
      {u"\uFFFF", u"\U0001F600", -1},
      {u"\U0001F600", u"\uE000", 1},
      // A lone surrogate compares by its unit.
      {u"\xD800", u"\U0001F600", -1},
      {u"\xDC00", u"\xD800", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RuntimeText::compareCodePoints(GuestString(c.left), GuestString(c.right)), c.order)
        << GuestString(c.left).toUtf8() << " vs " << GuestString(c.right).toUtf8();
  }
}

TEST(RuntimeTextTest, SplitByLiteralSeparator) {
  struct Case {
    std::u16string_view text;
    std::u16string_view separator;
    std::vector<std::u16string> parts;
  };
  // Empty parts are kept, also at the end: three commas in "a,,b," give four parts, and an empty
  // text gives one empty part. For "aaa" split by "aa" the match takes units 0 and 1 and the
  // search goes on at 2, leaving "a".
  const std::vector<Case> cases = {
      {u"a,,b,", u",", {u"a", u"", u"b", u""}},
      {u"", u",", {u""}},
      {u"abc", u",", {u"abc"}},
      {u",", u",", {u"", u""}},
      // Occurrences do not overlap.
      {u"aaa", u"aa", {u"", u"a"}},
      {u"a::b::c", u"::", {u"a", u"b", u"c"}},
      // No pattern syntax.
      {u"a.b|c", u".", {u"a", u"b|c"}},
      {u"x\U0001F600y", u"\U0001F600", {u"x", u"y"}},
      // A lone surrogate as separator splits only where it stands alone in units.
      {u"a\xD800"
       "b",
       u"\xD800",
       {u"a", u"b"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unitsOf(RuntimeText::split(GuestString(c.text), GuestString(c.separator), &kLocation)), c.parts)
        << GuestString(c.text).toUtf8();
  }
  // An empty separator would match everywhere, so it is refused as an invalid argument.
  expectGuestFailure([] { RuntimeText::split(u"a,b"_gs, GuestString(), &kLocation); },
                     RuntimeErrorCode::INVALID_ARGUMENT, "string separator must not be empty");
}

TEST(RuntimeTextTest, ReplaceEveryAndFirst) {
  struct Case {
    std::u16string_view text;
    std::u16string_view target;
    std::u16string_view replacement;
    std::u16string_view all;
    std::u16string_view first;
  };
  // Matches are taken from the left without overlap: "aaa" with "aa" becomes "b" plus the
  // remaining "a". The replacement is literal as well, so "$1" is written out and not read as a
  // group reference.
  const Case cases[] = {
      {u"aaa", u"aa", u"b", u"ba", u"ba"},
      {u"abcabc", u"b", u"", u"acac", u"acabc"},
      {u"abc", u"x", u"y", u"abc", u"abc"},
      {u"abc", u"abc", u"", u"", u""},
      {u"a.b.c", u".", u"$1", u"a$1b$1c", u"a$1b.c"},
      {u"", u"a", u"b", u"", u""},
      {u"\xD800-\xD800", u"\xD800", u"\U0001F600", u"\U0001F600-\U0001F600", u"\U0001F600-\xD800"},
  };
  for (const Case& c : cases) {
    const GuestString text(c.text);
    EXPECT_EQ(RuntimeText::replace(text, GuestString(c.target), GuestString(c.replacement), &kLocation).view(), c.all);
    EXPECT_EQ(RuntimeText::replaceFirst(text, GuestString(c.target), GuestString(c.replacement), &kLocation).view(),
              c.first);
  }
  // Without an occurrence the same text comes back.
  const GuestString text(u"unchanged");
  // Sharing the buffer shows that no new text was built, which equal contents alone would not
  // prove.
  EXPECT_TRUE(RuntimeText::replaceFirst(text, u"x"_gs, u"y"_gs, &kLocation).sharesBufferWith(text));
  EXPECT_TRUE(RuntimeText::replace(text, u"x"_gs, u"y"_gs, &kLocation).sharesBufferWith(text));

  // An empty target fails in both, even on an empty text.
  expectGuestFailure([] { RuntimeText::replace(u"abc"_gs, GuestString(), u"x"_gs, &kLocation); },
                     RuntimeErrorCode::INVALID_ARGUMENT, "replace target must not be empty");
  expectGuestFailure([] { RuntimeText::replaceFirst(GuestString(), GuestString(), u"x"_gs, &kLocation); },
                     RuntimeErrorCode::INVALID_ARGUMENT, "replace target must not be empty");
}

TEST(RuntimeTextTest, TrimUsesTheWideWhitespaceSet) {
  struct Case {
    std::u16string_view text;
    std::u16string_view trimmed;
    std::u16string_view start;
    std::u16string_view end;
  };
  // White space inside the text stays. The no-break spaces U+00A0, U+2007 and U+202F are trimmed
  // like the others. The three results are listed separately so that each end is checked alone.
  const Case cases[] = {
      {u"  a b  ", u"a b", u"a b  ", u"  a b"},
      {u"\u00A0\u00A0", u"", u"", u""},
      {u"\u2007x\u202F", u"x", u"x\u202F", u"\u2007x"},
      {u"\t\n\v\f\r\x1C\x1D\x1E\x1Fx", u"x", u"x", u"\t\n\v\f\r\x1C\x1D\x1E\x1Fx"},
      {u"\u3000\u2028x\u2029\u1680", u"x", u"x\u2029\u1680", u"\u3000\u2028x"},
      // Not white space here: NEL, zero-width space, byte-order mark.
      {u"\u0085x\u0085", u"\u0085x\u0085", u"\u0085x\u0085", u"\u0085x\u0085"},
      {u"\u200Bx\uFEFF", u"\u200Bx\uFEFF", u"\u200Bx\uFEFF", u"\u200Bx\uFEFF"},
      // Surrogates are stepped over whole; lone ones are kept.
      {u" \U0001F600 ", u"\U0001F600", u"\U0001F600 ", u" \U0001F600"},
      {u" \xDC00 \xD800 ", u"\xDC00 \xD800", u"\xDC00 \xD800 ", u" \xDC00 \xD800"},
      {u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    const GuestString text(c.text);
    SCOPED_TRACE(text.toUtf8());
    EXPECT_EQ(RuntimeText::trim(text).view(), c.trimmed);
    EXPECT_EQ(RuntimeText::trimStart(text).view(), c.start);
    EXPECT_EQ(RuntimeText::trimEnd(text).view(), c.end);
  }
}

TEST(RuntimeTextTest, WhitespaceRule) {
  // Includes both ends of the control ranges 0x09 to 0x0D and 0x1C to 0x1F, and of the run 0x2000
  // to 0x200A.
  for (std::int32_t cp :
       {0x09, 0x0D, 0x1C, 0x1F, 0x20, 0xA0, 0x1680, 0x2000, 0x2007, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000}) {
    EXPECT_TRUE(RuntimeText::isWhitespace(cp)) << std::hex << cp;
  }
  // Mostly direct neighbours of the accepted ranges, such as 0x0E, 0x1B and 0x200B. Values that
  // are no code points, -1 and 0x110000, must give false rather than a failure.
  for (std::int32_t cp : {0x08, 0x0E, 0x1B, 0x21, 0x85, 0x200B, 0xFEFF, 0xD800, -1, 0x110000}) {
    EXPECT_FALSE(RuntimeText::isWhitespace(cp)) << std::hex << cp;
  }
}

TEST(RuntimeTextTest, EqualsIgnoreCaseAsciiFoldsOnlyAsciiLetters) {
  struct Case {
    std::u16string_view a;
    std::u16string_view b;
    bool equal;
  };
  // '@' and '`' are 0x40 and 0x60, and '[' and '{' are 0x5B and 0x7B: they differ by 0x20, just as
  // upper and lower case letters do. A fold that flipped that bit without a range check would call
  // them equal.
  const Case cases[] = {
      {u"ABC", u"abc", true},
      {u"", u"", true},
      {u"aBc1-", u"AbC1-", true},
      {u"ab", u"abc", false},
      {u"\u00C9", u"\u00E9", false},
      {u"\u03A3", u"\u03C3", false},
      {u"\u0416", u"\u0436", false},
      {u"\u00DF", u"ss", false},
      // '@' and '`' sit next to the letters and must not fold.
      {u"@", u"`", false},
      {u"[", u"{", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RuntimeText::equalsIgnoreCaseAscii(GuestString(c.a), GuestString(c.b)), c.equal)
        << GuestString(c.a).toUtf8() << " / " << GuestString(c.b).toUtf8();
  }
}

TEST(RuntimeTextTest, ConcatenateWritesAbsentOperands) {
  struct Case {
    std::optional<GuestString> left;
    std::optional<GuestString> right;
    std::u16string_view result;
  };
  // An absent left operand is written "null" and an absent right one "Void", so the two sides are
  // not interchangeable. An empty text is not absent and adds nothing. In the last row a high and
  // a low surrogate meet at the seam and form a pair.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, u"nullVoid"},
      {u"x"_gs, RuntimeText::booleanText(true), u"xtrue"},
      {u"a"_gs, std::nullopt, u"aVoid"},
      {std::nullopt, u"b"_gs, u"nullb"},
      {u"n="_gs, RuntimeText::doubleText(1e7), u"n=1.0E7"},
      {u"n="_gs, RuntimeText::doubleText(100.5), u"n=100.5"},
      {u"n="_gs, RuntimeText::doubleText(0.001), u"n=0.001"},
      {u"n="_gs, RuntimeText::doubleText(0.0001), u"n=1.0E-4"},
      {GuestString(), GuestString(), u""},
      {GuestString(u"\xD83D"), GuestString(u"\xDE00"), u"\U0001F600"},
  };
  for (const Case& c : cases) EXPECT_EQ(RuntimeText::concatenate(c.left, c.right).view(), c.result);
}

TEST(RuntimeTextTest, ScalarTextForms) {
  struct DoubleCase {
    double value;
    std::u16string_view text;
  };
  // Plain notation holds from 0.001 up to but not including 1e7, hence 9999999.0 beside 1.0E7. At
  // least one digit follows the point, and the sign of negative zero is kept.
  const DoubleCase doubles[] = {
      {2.0, u"2.0"},
      {0.0, u"0.0"},
      {-0.0, u"-0.0"},
      {9999999.0, u"9999999.0"},
      {1e7, u"1.0E7"},
      {1.0E-3, u"0.001"},
      {1.5e300, u"1.5E300"},
      {-1.25e-7, u"-1.25E-7"},
      {0.1, u"0.1"},
      {4.9e-324, u"4.9E-324"},
      {std::numeric_limits<double>::quiet_NaN(), u"NaN"},
      {std::numeric_limits<double>::infinity(), u"Infinity"},
      {-std::numeric_limits<double>::infinity(), u"-Infinity"},
  };
  for (const DoubleCase& c : doubles) EXPECT_EQ(RuntimeText::doubleText(c.value).view(), c.text) << c.value;

  EXPECT_EQ(RuntimeText::floatText(1.0e10f).view(), u"1.0E10");
  // The digits must be the shortest for a float: printed as a double, 0.1f would read
  // 0.10000000149011612.
  EXPECT_EQ(RuntimeText::floatText(0.1f).view(), u"0.1");
  EXPECT_EQ(RuntimeText::floatText(-0.0f).view(), u"-0.0");
  EXPECT_EQ(RuntimeText::integerText(-5).view(), u"-5");
  EXPECT_EQ(RuntimeText::longText(std::numeric_limits<std::int64_t>::min()).view(), u"-9223372036854775808");
  EXPECT_EQ(RuntimeText::booleanText(false).view(), u"false");
  // The argument is a code point, so 0x41 gives the letter "A" and not the number 65.
  EXPECT_EQ(RuntimeText::codePointText(0x41).view(), u"A");
  EXPECT_EQ(RuntimeText::codePointText(0x1F600).view(), u"\U0001F600");
}

// Each call builds a new object, so pointers differ while the types compare equal by structure.
// Code that compares such types must compare the pointees.
TEST(RuntimeTextTest, ArrayTypesAreNewNonNullValueTypes) {
  const auto first = RuntimeText::arrayType(RuntimeText::codePointType());
  const auto second = RuntimeText::arrayType(RuntimeText::codePointType());
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(*first, *second);

  const auto* declared = first->as<core::ir::CoreType::Declared>();
  // ASSERT rather than EXPECT, since the lines below dereference the pointer and a null one must
  // end the test here.
  ASSERT_NE(declared, nullptr);
  const auto* builtin = declared->constructor()->as<core::ir::CoreTypeConstructor::Builtin>();
  ASSERT_NE(builtin, nullptr);
  EXPECT_EQ(builtin->id().value(), "std.core.Array");
  // Guards the access to element 0 on the next line.
  ASSERT_EQ(declared->arguments().size(), 1u);
  EXPECT_EQ(*declared->arguments()[0], *RuntimeText::codePointType());
  EXPECT_EQ(declared->category(), core::ir::CoreValueCategory::VALUE);
  EXPECT_EQ(declared->nullability(), core::ir::CoreNullability::NON_NULL);

  const auto* element = RuntimeText::stringType()->as<core::ir::CoreType::Declared>();
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->constructor()->as<core::ir::CoreTypeConstructor::Builtin>()->id().value(), "std.core.String");
  EXPECT_TRUE(element->arguments().empty());
}

}  // namespace
}  // namespace vesk::values
