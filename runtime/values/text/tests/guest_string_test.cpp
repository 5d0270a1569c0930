#include "runtime/values/text/guest_string.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "runtime/core/base/failure.hpp"

namespace vesk::values {
namespace {

TEST(GuestStringTest, LiteralsAndCopiesShareOneBuffer) {
  const GuestString a = u"hello"_gs;
  const GuestString b = u"hello"_gs;
  EXPECT_TRUE(a.sharesBufferWith(b));
  EXPECT_EQ(a.size(), 5u);

  const GuestString built(std::u16string_view(u"built"));
  GuestString copy = built;
  EXPECT_TRUE(copy.sharesBufferWith(built));
  GuestString moved = std::move(copy);
  EXPECT_TRUE(moved.sharesBufferWith(built));
  EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from text is empty

  EXPECT_TRUE(u""_gs.empty());
  EXPECT_EQ(u""_gs, GuestString());
}

TEST(GuestStringTest, HashIsTheHostPolynomialOverCodeUnits) {
  struct Case {
    std::u16string_view units;
    std::int32_t hash;
  };
  const Case cases[] = {
      {u"", 0},
      {u"a", 97},
      {u"hello", 99162322},
      // Wraps around in 32 bits.
      {u"The quick brown fox", -1739336029},
      // A lone surrogate is one unit like any other.
      {u"\xD800", 0xD800},
      // U+1F600 as its pair: 31 * 0xD83D + 0xDE00.
      {u"\U0001F600", 31 * 0xD83D + 0xDE00},
  };
  for (const Case& c : cases) {
    const GuestString text(c.units);
    EXPECT_EQ(text.hashCode(), c.hash) << text.toUtf8();
    // Cached: asking again gives the same answer.
    EXPECT_EQ(text.hashCode(), c.hash);
  }
}

TEST(GuestStringTest, EqualityAndOrderCountCodeUnits) {
  EXPECT_EQ(GuestString(u"abc"), u"abc"_gs);
  EXPECT_NE(GuestString(u"abc"), u"abd"_gs);
  EXPECT_NE(GuestString(u"ab"), u"abc"_gs);

  struct Case {
    std::u16string_view a;
    std::u16string_view b;
    std::int32_t order;
  };
  const Case cases[] = {
      {u"a", u"b", -1},
      {u"b", u"a", 1},
      {u"ab", u"abc", -1},
      {u"abcde", u"ab", 3},
      {u"", u"", 0},
      // By code unit: U+1F600 (0xD83D ...) sorts before U+E000, unlike by code point.
      {u"\U0001F600", u"\uE000", 0xD83D - 0xE000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GuestString(c.a).compareTo(GuestString(c.b)), c.order);
  }
  EXPECT_LT(GuestString(u"\U0001F600"), GuestString(u"\uE000"));

  // Equal texts from different buffers are equal and hash alike, also after
  // one of them has cached its hash.
  const GuestString left(u"same");
  const GuestString right(u"same");
  (void)left.hashCode();
  EXPECT_EQ(left, right);
  std::unordered_set<GuestString> set{left};
  EXPECT_TRUE(set.contains(right));
}

TEST(GuestStringTest, Utf8EdgesKeepLoneSurrogatesAndAstralCharacters) {
  struct Case {
    std::string utf8;
    std::u16string units;
  };
  const std::vector<Case> cases = {
      {"", u""},
      {"plain", u"plain"},
      {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      // Lone surrogates in the generalised three-byte form.
      {"a\xED\xA0\x80z", u"a\xD800z"},
      {"\xED\xB0\x80", u"\xDC00"},
  };
  for (const Case& c : cases) {
    const GuestString text = GuestString::fromUtf8(c.utf8);
    EXPECT_EQ(text.view(), c.units);
    EXPECT_EQ(text.toUtf8(), c.utf8);
  }
  // An invalid byte reads as U+FFFD.
  EXPECT_EQ(GuestString::fromUtf8("a\xFF").view(), u"a\uFFFD");
}

TEST(GuestStringTest, NumberAndCodePointTexts) {
  struct Case {
    std::int64_t value;
    std::u16string_view text;
  };
  const Case cases[] = {
      {0, u"0"},
      {-5, u"-5"},
      {1234567890, u"1234567890"},
      {std::numeric_limits<std::int64_t>::min(), u"-9223372036854775808"},
      {std::numeric_limits<std::int64_t>::max(), u"9223372036854775807"},
  };
  for (const Case& c : cases) EXPECT_EQ(GuestString::ofLong(c.value).view(), c.text);
  EXPECT_EQ(GuestString::ofInt(std::numeric_limits<std::int32_t>::min()).view(), u"-2147483648");

  EXPECT_EQ(GuestString::ofCodePoint(U'A').view(), u"A");
  EXPECT_EQ(GuestString::ofCodePoint(0x1F600).view(), u"\U0001F600");
  EXPECT_EQ(GuestString::ofCodePoint(0x1F600).size(), 2u);
}

TEST(GuestStringTest, SubstringConcatAndSearch) {
  const GuestString text(u"abcabc");
  EXPECT_TRUE(text.substring(0, text.size()).sharesBufferWith(text));
  EXPECT_EQ(text.substring(1, 3).view(), u"bc");
  EXPECT_EQ(text.substring(4).view(), u"bc");
  EXPECT_EQ(text.substring(5, 2).view(), u"");  // clamped

  EXPECT_EQ(text.indexOf(u"ca"), 2u);
  EXPECT_EQ(text.indexOf(u"bc", 2), 4u);
  EXPECT_EQ(text.indexOf(u"x"), GuestString::npos);
  EXPECT_TRUE(text.contains(u""));
  EXPECT_TRUE(text.startsWith(u"ab"));
  EXPECT_TRUE(text.endsWith(u"bc"));

  EXPECT_EQ((u"ab"_gs + u"cd"_gs).view(), u"abcd");
  EXPECT_TRUE((text + GuestString()).sharesBufferWith(text));
  EXPECT_TRUE((GuestString() + text).sharesBufferWith(text));
  // A high surrogate at the end of one text and a low one at the start of
  // the next join into a pair; neither is lost.
  EXPECT_EQ((GuestString(u"\xD83D") + GuestString(u"\xDE00")).view(), u"\U0001F600");
}

TEST(GuestStringTest, BuilderAppendsUnitsCodePointsAndNumbers) {
  GuestStringBuilder builder;
  EXPECT_EQ(builder.toGuestString(), GuestString());
  builder.append(u"a"_gs).appendInt(-12).appendLong(std::numeric_limits<std::int64_t>::min());
  builder.appendCodePoint(0x1F600).appendUnit(u'\xDC00').appendUtf8("\xC3\xA9");
  EXPECT_EQ(builder.toGuestString().view(), u"a-12-9223372036854775808\U0001F600\xDC00\u00E9");
  EXPECT_EQ(builder.size(), builder.toGuestString().size());

  // The builder's text is a snapshot: later appends do not change it.
  const GuestString before = builder.toGuestString();
  builder.append(u"!");
  EXPECT_NE(before, builder.toGuestString());
  builder.clear();
  EXPECT_TRUE(builder.empty());
}

TEST(GuestStringTest, LengthLimitFailsAsOutOfMemory) {
  try {
    GuestString::checkSize(GuestString::kMaxSize + 1);
    FAIL() << "no failure";
  } catch (const core::OutOfMemoryFailure& failure) {
    EXPECT_EQ(failure.messageText(), "Overflow: String length out of range");
  }
  EXPECT_NO_THROW(GuestString::checkSize(GuestString::kMaxSize));
}

TEST(GuestStringTest, CopiesAreSafeAcrossThreads) {
  const GuestString shared(u"shared between threads");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&shared] {
      for (int i = 0; i < 20000; ++i) {
        GuestString copy = shared;
        if (copy.hashCode() != shared.hashCode()) std::abort();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(shared.view(), u"shared between threads");
}

}  // namespace
}  // namespace vesk::values
