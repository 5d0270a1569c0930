#include "runtime/values/text/text_intrinsics.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vesk::values {
namespace {

TEST(TextIntrinsicsTest, IsBlankIsNarrowerThanTrim) {
  struct Case {
    std::u16string_view text;
    bool blank;
    bool trimsToEmpty;
  };
  const Case cases[] = {
      {u"", true, true},
      {u" \t \t", true, true},
      {u"\n\r\v\f\x1C\x1F", true, true},
      {u"\u2028\u2029\u3000\u1680", true, true},
      // The no-break spaces: not blank, yet trimmed away.
      {u"\u00A0", false, true},
      {u"\u2007", false, true},
      {u" \u202F ", false, true},
      // Neither rule counts these.
      {u"\u0085", false, false},
      {u"\u200B", false, false},
      {u"\uFEFF", false, false},
      {u"\xD800", false, false},
      {u" x ", false, false},
  };
  for (const Case& c : cases) {
    const GuestString text(c.text);
    SCOPED_TRACE(text.toUtf8());
    EXPECT_EQ(TextIntrinsics::isBlank(text), c.blank);
    EXPECT_EQ(RuntimeText::trim(text).empty(), c.trimsToEmpty);
  }
}

TEST(TextIntrinsicsTest, LiteralTestsMatchTheEmptyArgumentEverywhere) {
  for (std::u16string_view receiver : {u"", u"abc", u"\U0001F600"}) {
    const GuestString text(receiver);
    EXPECT_TRUE(TextIntrinsics::contains(text, GuestString()));
    EXPECT_TRUE(TextIntrinsics::startsWith(text, GuestString()));
    EXPECT_TRUE(TextIntrinsics::endsWith(text, GuestString()));
  }
  const GuestString text(u"prefix-body-suffix");
  EXPECT_TRUE(TextIntrinsics::contains(text, u"-body-"_gs));
  EXPECT_FALSE(TextIntrinsics::contains(text, u"Body"_gs));
  EXPECT_TRUE(TextIntrinsics::startsWith(text, u"prefix"_gs));
  EXPECT_FALSE(TextIntrinsics::startsWith(text, u"suffix"_gs));
  EXPECT_TRUE(TextIntrinsics::endsWith(text, u"suffix"_gs));
  EXPECT_FALSE(TextIntrinsics::endsWith(u"ab"_gs, u"abc"_gs));
  EXPECT_TRUE(TextIntrinsics::isEmpty(GuestString()));
  EXPECT_FALSE(TextIntrinsics::isEmpty(u" "_gs));
}

TEST(TextIntrinsicsTest, CodePointMembers) {
  EXPECT_EQ(TextIntrinsics::scalarValue(0x1F600), 128512);
  struct Case {
    std::int32_t codePoint;
    bool digit;
  };
  const Case cases[] = {{'0', true}, {'9', true}, {'/', false}, {':', false}, {0x0660, false}, {0xFF10, false}};
  for (const Case& c : cases) EXPECT_EQ(TextIntrinsics::isAsciiDigit(c.codePoint), c.digit) << c.codePoint;
}

TEST(TextIntrinsicsTest, CaseMappingUsesTheRootLocale) {
  struct Case {
    std::u16string_view text;
    std::u16string_view lower;
    std::u16string_view upper;
  };
  const Case cases[] = {
      {u"", u"", u""},
      {u"MiXeD 123", u"mixed 123", u"MIXED 123"},
      // No Turkish rules: I lowers to i, i uppers to I.
      {u"Ii", u"ii", u"II"},
      // The capital I with dot lowers to i and a combining dot above.
      {u"\u0130", u"i\u0307", u"\u0130"},
      // The sharp s uppers to two letters; the length changes.
      {u"stra\u00DFe", u"stra\u00DFe", u"STRASSE"},
      // A final sigma takes its final form.
      {u"\u039F\u0394\u039F\u03A3", u"\u03BF\u03B4\u03BF\u03C2", u"\u039F\u0394\u039F\u03A3"},
      {u"\U00010400", u"\U00010428", u"\U00010400"},
      // Lone surrogates survive.
      {u"A\xD800z", u"a\xD800z", u"A\xD800Z"},
  };
  for (const Case& c : cases) {
    const GuestString text(c.text);
    SCOPED_TRACE(text.toUtf8());
    EXPECT_EQ(TextIntrinsics::toLowercase(text).view(), c.lower);
    EXPECT_EQ(TextIntrinsics::toUppercase(text).view(), c.upper);
  }
  const GuestString lower(u"already lower");
  EXPECT_TRUE(TextIntrinsics::toLowercase(lower).sharesBufferWith(lower));
}

TEST(TextIntrinsicsTest, ServedIds) {
  using core::abi::IntrinsicId;
  for (IntrinsicId id : {IntrinsicId::TO_STRING, IntrinsicId::BUILDER_APPEND, IntrinsicId::STRING_SPLIT,
                         IntrinsicId::CODE_POINT_IS_ASCII_DIGIT}) {
    EXPECT_TRUE(TextIntrinsics::serves(id));
  }
  for (IntrinsicId id : {IntrinsicId::STRING_BYTE_SIZE, IntrinsicId::STRING_NORMALIZE_NFC,
                         IntrinsicId::CODE_POINT_IS_LETTER, IntrinsicId::SIZE}) {
    EXPECT_FALSE(TextIntrinsics::serves(id));
  }
  EXPECT_EQ(TextIntrinsics::absentText().view(), u"Void");
}

}  // namespace
}  // namespace vesk::values
