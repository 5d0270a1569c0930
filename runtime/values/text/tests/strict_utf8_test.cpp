/*
 * Checks the strict UTF-8 codec in both directions: which inputs decode and encode accept, the
 * exact result, and that a refused input gives an empty optional and not a repaired text. Two
 * tables pin the boundary cases, one test round-trips the whole scalar range, and the last moves a
 * single odd unit through a run of ASCII. Decoded texts are compared through one helper, so a
 * refusal and a text fit the same EXPECT_EQ.
 */
#include "runtime/values/text/strict_utf8.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesk::values {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the units out of the local decoder result, so the returned string owns its text. A
// refusal stays distinct from an empty text.
std::optional<std::u16string> decoded(const Bytes& bytes) {
  auto text = strict_utf8::decode(bytes);
  if (!text) return std::nullopt;
  return std::u16string(text->view());
}

TEST(StrictUtf8Test, DecodesWellFormedInputAndRefusesEveryMalformedForm) {
  struct Case {
    const char* label;
    Bytes bytes;
    std::optional<std::u16string> text;
  };
  // Several refusals sit one step past an accepted row: F4 8F BF BF is U+10FFFF and F4 90 80 80
  // would be the next number. The ASCII row passes the length 3, because a literal without it
  // would end at its NUL.
  const Case cases[] = {
      {"empty", {}, u""},
      {"ascii", {0x41, 0x00, 0x7f}, std::u16string(u"A\0\x7f", 3)},
      {"two bytes", {0xc3, 0xa9}, u"\u00e9"},
      {"three bytes", {0xe4, 0xb8, 0xad}, u"\u4e2d"},
      {"four bytes", {0xf0, 0x9f, 0x98, 0x80}, u"\U0001F600"},
      {"largest scalar", {0xf4, 0x8f, 0xbf, 0xbf}, u"\U0010FFFF"},
      {"before the surrogates", {0xed, 0x9f, 0xbf}, u"\ud7ff"},
      {"after the surrogates", {0xee, 0x80, 0x80}, u"\ue000"},
      {"byte-order mark kept", {0xef, 0xbb, 0xbf, 0x41}, u"\ufeffA"},
      {"bad continuation", {0xc3, 0x28}, std::nullopt},
      {"stray continuation", {0x80}, std::nullopt},
      {"overlong two bytes", {0xc0, 0xaf}, std::nullopt},
      {"overlong C1", {0xc1, 0xbf}, std::nullopt},
      {"overlong three bytes", {0xe0, 0x9f, 0xbf}, std::nullopt},
      {"overlong four bytes", {0xf0, 0x8f, 0xbf, 0xbf}, std::nullopt},
      {"encoded high surrogate", {0xed, 0xa0, 0x80}, std::nullopt},
      {"encoded low surrogate", {0xed, 0xbf, 0xbf}, std::nullopt},
      {"above U+10FFFF", {0xf4, 0x90, 0x80, 0x80}, std::nullopt},
      {"lead F5", {0xf5, 0x80, 0x80, 0x80}, std::nullopt},
      {"lead FF", {0xff}, std::nullopt},
      {"cut after the lead", {0x41, 0xe4}, std::nullopt},
      {"cut in three bytes", {0xe4, 0xb8}, std::nullopt},
      {"cut in four bytes", {0xf0, 0x9f, 0x98}, std::nullopt},
      {"third byte not a continuation", {0xe4, 0xb8, 0x41}, std::nullopt},
      {"fourth byte not a continuation", {0xf0, 0x9f, 0x98, 0x41}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(decoded(c.bytes), c.text) << c.label;
}

TEST(StrictUtf8Test, EncodingRefusesUnpairedSurrogatesOnly) {
  struct Case {
    const char* label;
    std::u16string text;
    std::optional<Bytes> bytes;
  };
  // Lone surrogates are written as hex escapes, since a universal character name cannot name one.
  // Such an escape takes every hex digit that follows, which the letter x is not.
  const Case cases[] = {
      {"empty", u"", Bytes{}},
      {"mixed", u"a\u00e9\u4e2d\U0001F600", Bytes{0x61, 0xc3, 0xa9, 0xe4, 0xb8, 0xad, 0xf0, 0x9f, 0x98, 0x80}},
      {"byte-order mark", u"\ufeff", Bytes{0xef, 0xbb, 0xbf}},
      {"lone high at the end", u"ab\xd800", std::nullopt},
      {"lone high before a letter", u"\xd800x", std::nullopt},
      {"lone low", u"x\xdc00", std::nullopt},
      {"reversed pair", u"\xdc00\xd800", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(strict_utf8::encode(c.text), c.bytes) << c.label;
}

TEST(StrictUtf8Test, EveryScalarValueRoundTrips) {
  std::u16string all;
  for (char32_t point = 0; point <= 0x10ffff; ++point) {
    // One surrogate on its own would make encode refuse the whole text.
    if (point >= 0xd800 && point <= 0xdfff) continue;
    if (point < 0x10000) {
      all.push_back(static_cast<char16_t>(point));
    } else {
      // U+1F600 leaves 0xF600 after the subtraction: the upper ten bits, 0x3D, give 0xD83D and the
      // lower ten, 0x200, give 0xDE00.
      all.push_back(static_cast<char16_t>(0xd800 + ((point - 0x10000) >> 10)));
      all.push_back(static_cast<char16_t>(0xdc00 + ((point - 0x10000) & 0x3ff)));
    }
  }
  auto bytes = strict_utf8::encode(all);
  ASSERT_TRUE(bytes);
  // 128 one-byte, 1920 two-byte, 61440 three-byte and 1048576 four-byte forms.
  EXPECT_EQ(bytes->size(), 128u + 1920u * 2 + 61440u * 3 + 1048576u * 4);
  EXPECT_EQ(decoded(*bytes), all);
}

// The ASCII runs are taken in blocks; a non-ASCII unit or byte at any place
// within or after a block must still be seen.
TEST(StrictUtf8Test, NonAsciiIsFoundAtEveryPlaceOfAnAsciiRun) {
  for (std::size_t at = 0; at < 20; ++at) {
    std::u16string text(20, u'x');
    text[at] = u'\u00e9';
    auto bytes = strict_utf8::encode(text);
    ASSERT_TRUE(bytes) << at;
    // Nineteen one-byte letters and the two bytes of U+00E9.
    EXPECT_EQ(bytes->size(), 21u) << at;
    EXPECT_EQ(decoded(*bytes), text) << at;

    // Overwrites the same place, so the surrogate is the one non-ASCII unit and has no partner
    // beside it.
    text[at] = u'\xd800';
    EXPECT_FALSE(strict_utf8::encode(text)) << at;

    Bytes bad(20, 'x');
    bad[at] = 0x80;
    EXPECT_FALSE(strict_utf8::decode(bad)) << at;
  }
}

}  // namespace
}  // namespace vesk::values
