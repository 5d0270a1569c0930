#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/inline_sequence.hpp"
#include "runtime/core/base/text_form.hpp"
#include "runtime/core/base/utf16.hpp"

namespace vesk::core {
namespace {

TEST(Failure, TextFormCauseAndSuppressed) {
  auto cause = std::make_shared<NumberFormatFailure>("For input string: \"x\"");
  InvalidArgumentFailure failure("content hash contains a non-hexadecimal character", cause);
  failure.addSuppressed(std::make_shared<IoFailure>("closed"));
  EXPECT_EQ(failure.toString(),
            "java.lang.IllegalArgumentException: content hash contains a non-hexadecimal character");
  EXPECT_EQ(NullPointerFailure().toString(), "java.lang.NullPointerException");
  ASSERT_EQ(failure.suppressed().size(), 1u);
  const std::string trace = failure.stackTraceText();
  EXPECT_NE(trace.find("\tSuppressed: java.io.IOException: closed"), std::string::npos) << trace;
  EXPECT_NE(trace.find("Caused by: java.lang.NumberFormatException: For input string: \"x\""), std::string::npos);
  EXPECT_FALSE(failure.hostFrames().empty());
}

TEST(Failure, CloneKeepsKindAndRaiseThrowsIt) {
  FailurePtr captured = failureOf([] { throw CancellationFailure("gone"); });
  ASSERT_TRUE(captured);
  EXPECT_EQ(captured->hostTypeName(), "java.util.concurrent.CancellationException");
  EXPECT_THROW(captured->raise(), IllegalStateFailure);  // a cancellation is an illegal state
  FailurePtr foreign = failureOf([] { throw std::runtime_error("boom"); });
  EXPECT_EQ(foreign->toString(), "java.lang.RuntimeException: boom");
  EXPECT_EQ(failureOf([] {}), nullptr);
}

TEST(TextForm, RecordConvention) {
  std::vector<std::string> list{"a", "b"};
  std::map<std::string, int> map{{"k", 1}};
  std::optional<int> some = 3;
  std::optional<int> none;
  std::string text =
      RecordText("Name").field("a", 1).field("b", list).field("c", map).field("d", some).field("e", none).str();
  EXPECT_EQ(text, "Name[a=1, b=[a, b], c={k=1}, d=Optional[3], e=Optional.empty]");
}

TEST(TextForm, HostDoubleAndFloatTexts) {
  const std::pair<double, const char*> doubles[] = {
      {1.0, "1.0"},
      {1e7, "1.0E7"},
      {1e-4, "1.0E-4"},
      {100.5, "100.5"},
      {0.001, "0.001"},
      {9999999.0, "9999999.0"},
      {-0.0, "-0.0"},
      {0.1, "0.1"},
      {4.9e-324, "4.9E-324"},
      {1.7976931348623157e308, "1.7976931348623157E308"},
      {123456789.0, "1.23456789E8"},
      {2e-3, "0.002"},
      {std::nan(""), "NaN"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
      {2.0E22, "2.0E22"},
      // Whole numbers of sixteenths on both sides of the plain range.
      {0.0625, "0.0625"},
      {-2.75, "-2.75"},
      {9999999.9375, "9999999.9375"},
      {10000000.5, "1.00000005E7"},
      {0.5e-3, "5.0E-4"},
  };
  for (const auto& [value, expected] : doubles) EXPECT_EQ(javaDoubleText(value), expected) << expected;
  EXPECT_EQ(javaFloatText(1.1f), "1.1");
  EXPECT_EQ(javaFloatText(1e10f), "1.0E10");
  EXPECT_EQ(javaFloatText(1.4e-45f), "1.4E-45");
}

TEST(Utf16, LengthOrderAndOffsets) {
  const std::string emoji = "\xF0\x9F\x98\x80";   // U+1F600, two units
  const std::string privateUse = "\xEE\x80\x80";  // U+E000, one unit
  EXPECT_EQ(utf16Length("a" + emoji + "\xC3\xA9"), 4u);
  // Byte order puts U+E000 first; UTF-16 order puts the surrogate pair first.
  EXPECT_LT(privateUse, emoji);
  EXPECT_LT(compareUtf16(emoji, privateUse), 0);
  EXPECT_EQ(compareUtf16("ab", "ab"), 0);
  EXPECT_LT(compareUtf16("ab", "abc"), 0);
  const std::string text = "x" + emoji + "y";
  EXPECT_EQ(byteOffsetOfUtf16(text, 3), 5u);
  EXPECT_EQ(utf16OffsetOfByte(text, 5), 3u);
  // A lone surrogate survives the round trip.
  std::u16string lone{u'a', char16_t(0xD800), u'b'};
  EXPECT_EQ(toUtf16(toUtf8(lone)), lone);
  EXPECT_TRUE(isBlank(" \t\xE3\x80\x80"));
  EXPECT_FALSE(isBlank("\xC2\xA0"));  // no-break space is not white space
}

TEST(Utf16, StrictUtf8FindsTheFirstBadSequence) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::size_t> invalidAt;
  };
  const Case cases[] = {
      {"empty", "", std::nullopt},
      {"ASCII", "plain ascii", std::nullopt},
      {"two, three and four bytes", "\u00E9\u20AC\U0001F600", std::nullopt},
      {"the borders of the surrogates and the largest scalar", "\uD7FF\uE000\uFFFF\U0010FFFF", std::nullopt},
      {"a genuine replacement character", "\xEF\xBF\xBD", std::nullopt},
      {"a surrogate in generalised form after an ASCII word", "0123456789\xED\xA0\x80", 10},
      {"a bad byte right after an ASCII word", "01234567\xFF", 8},
      {"two-byte overlong", "\xC0\xAF", 0},
      {"three-byte overlong", "a\xE0\x80\xAF", 1},
      {"four-byte overlong", "\xF0\x8F\xBF\xBF", 0},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0},
      {"cut short at the end", "ab\xE2\x82", 2},
      {"cut short by ASCII", "\xE2\x82z", 0},
      {"a stray continuation byte", "\u00E9\x80", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(firstInvalidUtf8(c.text), c.invalidAt) << c.name;
    EXPECT_EQ(isWellFormedUtf8(c.text), !c.invalidAt) << c.name;
  }
  const std::string euro = "a\u20AC";
  EXPECT_EQ(wellFormedUtf8Length(euro, 0), 1u);
  EXPECT_EQ(wellFormedUtf8Length(euro, 1), 3u);
  EXPECT_EQ(wellFormedUtf8Length(euro, 2), 0u) << "a continuation byte starts no sequence";
}

TEST(Utf16, InAWellFormedTextOnlyContinuationBytesStartNoSequence) {
  const std::string text = "a\u00E9\u20AC\U0001F600";
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    EXPECT_EQ(isUtf8Continuation(text[pos]), wellFormedUtf8Length(text, pos) == 0) << pos;
  }
}

TEST(Utf16, SurrogatesJoinOnlyInPairs) {
  const std::u16string units{char16_t(0xD83D), char16_t(0xDE00), char16_t(0xDE00), u'x', char16_t(0xD83D)};
  std::size_t pos = 0;
  EXPECT_EQ(decodeUtf16(units, pos), U'\U0001F600');
  EXPECT_EQ(pos, 2u);
  EXPECT_EQ(decodeUtf16(units, pos), char32_t(0xDE00)) << "a lone low surrogate yields itself";
  EXPECT_EQ(decodeUtf16(units, pos), U'x');
  EXPECT_EQ(decodeUtf16(units, pos), char32_t(0xD83D)) << "a high surrogate at the end yields itself";
  EXPECT_EQ(pos, units.size());

  for (char32_t codePoint : {U'\0', U'\uD7FF', U'\uFFFF', U'\U00010000', U'\U0001F600', U'\U0010FFFF'}) {
    char16_t encoded[2];
    const int count = encodeUtf16(codePoint, encoded);
    std::size_t at = 0;
    EXPECT_EQ(decodeUtf16(std::u16string_view(encoded, count), at), codePoint);
    EXPECT_EQ(at, static_cast<std::size_t>(count));
  }
}

// In place up to its room and in one allocation beyond, a sequence keeps
// the pushed order and destroys each element once.
TEST(InlineSequence, KeepsOrderInPlaceAndBeyond) {
  for (std::size_t count : {std::size_t{0}, std::size_t{2}, std::size_t{3}, std::size_t{5}}) {
    SCOPED_TRACE(count);
    auto owner = std::make_shared<int>(0);
    std::vector<int> values(count);
    {
      InlineSequence<std::shared_ptr<int>, 3> sequence(count);
      for (std::size_t i = 0; i < count; ++i) sequence.push(std::shared_ptr<int>(owner, &values[i]));
      ASSERT_EQ(sequence.view().size(), count);
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(sequence.view()[i].get(), &values[i]);
      EXPECT_EQ(owner.use_count(), 1 + static_cast<long>(count));
    }
    EXPECT_EQ(owner.use_count(), 1);
  }
}

}  // namespace
}  // namespace vesk::core
