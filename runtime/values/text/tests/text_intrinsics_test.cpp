/*
 * Pins the rules of the text intrinsics with tables of inputs and expected results: white space,
 * literal matching, code point properties, normalization, case mapping and the served ids. Many
 * rows sit where two similar rules part, such as blank against trimmed or ASCII digit against
 * decimal digit. Two tests also check that a text which needs no change comes back on the buffer
 * it came with.
 */
#include "runtime/values/text/text_intrinsics.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace vesk::values {
namespace {

TEST(TextIntrinsicsTest, IsBlankIsNarrowerThanTrim) {
  struct Case {
    std::u16string_view text;
    bool blank;
    bool trimsToEmpty;
  };
  // In the row with U+202F between two spaces, the plain spaces pass the narrow rule and the
  // middle character alone makes the text not blank.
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
  // The empty receiver is among them, so the empty argument has to match even where there is no
  // unit to match against.
  for (std::u16string_view receiver : {u"", u"abc", u"\U0001F600"}) {
    const GuestString text(receiver);
    EXPECT_TRUE(TextIntrinsics::contains(text, GuestString()));
    EXPECT_TRUE(TextIntrinsics::startsWith(text, GuestString()));
    EXPECT_TRUE(TextIntrinsics::endsWith(text, GuestString()));
  }
  // The three parts of this text differ, so a test at the wrong end cannot pass by chance. The
  // capital in Body shows that matching minds the case.
  const GuestString text(u"prefix-body-suffix");
  EXPECT_TRUE(TextIntrinsics::contains(text, u"-body-"_gs));
  EXPECT_FALSE(TextIntrinsics::contains(text, u"Body"_gs));
  EXPECT_TRUE(TextIntrinsics::startsWith(text, u"prefix"_gs));
  EXPECT_FALSE(TextIntrinsics::startsWith(text, u"suffix"_gs));
  EXPECT_TRUE(TextIntrinsics::endsWith(text, u"suffix"_gs));
  // The suffix is longer than the receiver. The answer must be false, with no start position
  // computed below zero.
  EXPECT_FALSE(TextIntrinsics::endsWith(u"ab"_gs, u"abc"_gs));
  EXPECT_TRUE(TextIntrinsics::isEmpty(GuestString()));
  EXPECT_FALSE(TextIntrinsics::isEmpty(u" "_gs));
}

TEST(TextIntrinsicsTest, CodePointMembers) {
  // The code point comes back as the plain number: 0x1F600 is 128512 in decimal.
  EXPECT_EQ(TextIntrinsics::scalarValue(0x1F600), 128512);
  struct Case {
    std::int32_t codePoint;
    bool asciiDigit;
    std::int32_t asciiValue;
    bool decimalDigit;
    bool letter;
    bool whitespace;
    bool upper;
    bool lower;
  };
  // The slash and the colon are the direct neighbours of 0 and 9, so a range that is off by one at
  // either end fails here. The value for a non-digit is -1, because 0 is the value of a real
  // digit.
  const Case cases[] = {
      {'0', true, 0, true, false, false, false, false},
      {'9', true, 9, true, false, false, false, false},
      {'/', false, -1, false, false, false, false, false},
      {':', false, -1, false, false, false, false, false},
      // Arabic-Indic and full-width zero: decimal digits, not ASCII ones.
      {0x0660, false, -1, true, false, false, false, false},
      {0xFF10, false, -1, true, false, false, false, false},
      // Roman numeral one (Nl) is no digit, yet uppercase by Other_Uppercase.
      {0x2160, false, -1, false, false, false, true, false},
      {'A', false, -1, false, true, false, true, false},
      {0x00DF, false, -1, false, true, false, false, true},
      // The feminine ordinal (Lo) is lowercase by Other_Lowercase.
      {0x00AA, false, -1, false, true, false, false, true},
      // A title-case letter is neither upper nor lower case.
      {0x01C5, false, -1, false, true, false, false, false},
      {0x4E2D, false, -1, false, true, false, false, false},
      {0x10400, false, -1, false, true, false, true, false},
      // Whitespace as isBlank counts it: no-break spaces are not.
      {' ', false, -1, false, false, true, false, false},
      {0x2028, false, -1, false, false, true, false, false},
      {0x00A0, false, -1, false, false, false, false, false},
      {0x202F, false, -1, false, false, false, false, false},
      {0x0085, false, -1, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    // The trace prints the code point in decimal, so a failure at U+2160 shows 8544.
    SCOPED_TRACE(c.codePoint);
    EXPECT_EQ(TextIntrinsics::isAsciiDigit(c.codePoint), c.asciiDigit);
    EXPECT_EQ(TextIntrinsics::asciiDigitValue(c.codePoint), c.asciiValue);
    EXPECT_EQ(TextIntrinsics::isDecimalDigit(c.codePoint), c.decimalDigit);
    EXPECT_EQ(TextIntrinsics::isLetter(c.codePoint), c.letter);
    EXPECT_EQ(TextIntrinsics::isWhitespace(c.codePoint), c.whitespace);
    EXPECT_EQ(TextIntrinsics::isUppercase(c.codePoint), c.upper);
    EXPECT_EQ(TextIntrinsics::isLowercase(c.codePoint), c.lower);
  }
}

TEST(TextIntrinsicsTest, NormalizationForms) {
  using Form = TextIntrinsics::NormalForm;
  struct Case {
    std::u16string_view text;
    std::u16string_view nfc, nfd, nfkc, nfkd;
  };
  // U+00E9 and its decomposed spelling are both inputs, so each form is tested from either side.
  // In the row with two marks, U+0323 sorts before U+0301 because its combining class is lower;
  // NFC then joins a and U+0323 into U+1EA1 and leaves U+0301 behind. The last row splits its
  // literals after the surrogate, as the hex escape would otherwise take the letter e as one more
  // digit.
  const Case cases[] = {
      {u"", u"", u"", u"", u""},
      {u"plain", u"plain", u"plain", u"plain", u"plain"},
      {u"\u00E9", u"\u00E9", u"e\u0301", u"\u00E9", u"e\u0301"},
      {u"e\u0301", u"\u00E9", u"e\u0301", u"\u00E9", u"e\u0301"},
      // Compatibility forms fold the ligature; canonical ones keep it.
      {u"\uFB01", u"\uFB01", u"\uFB01", u"fi", u"fi"},
      // Hangul syllables compose and decompose by rule.
      {u"\u1100\u1161", u"\uAC00", u"\u1100\u1161", u"\uAC00", u"\u1100\u1161"},
      // Combining marks take their canonical order.
      {u"a\u0301\u0323", u"\u1EA1\u0301", u"a\u0323\u0301", u"\u1EA1\u0301", u"a\u0323\u0301"},
      // A lone surrogate stays where it is.
      {u"\xD800"
       u"e\u0301",
       u"\xD800\u00E9",
       u"\xD800"
       u"e\u0301",
       u"\xD800\u00E9",
       u"\xD800"
       u"e\u0301"},
  };
  for (const Case& c : cases) {
    const GuestString text(c.text);
    SCOPED_TRACE(text.toUtf8());
    const std::pair<Form, std::u16string_view> forms[] = {
        {Form::NFC, c.nfc}, {Form::NFD, c.nfd}, {Form::NFKC, c.nfkc}, {Form::NFKD, c.nfkd}};
    for (const auto& [form, expected] : forms) {
      EXPECT_EQ(TextIntrinsics::normalize(text, form).view(), expected) << static_cast<int>(form);
      // The expected answer needs no column of its own: a text is normalized exactly when the form
      // leaves it unchanged. U+00E9 is therefore normalized for NFC but not for NFD.
      EXPECT_EQ(TextIntrinsics::isNormalized(text, form), c.text == expected) << static_cast<int>(form);
    }
  }
  const GuestString normalized(u"caf\u00E9");
  // The text is in NFC already, so normalize must return it on the same buffer and not an equal
  // copy.
  EXPECT_TRUE(TextIntrinsics::normalize(normalized, Form::NFC).sharesBufferWith(normalized));
}

TEST(TextIntrinsicsTest, CaseMappingUsesTheRootLocale) {
  struct Case {
    std::u16string_view text;
    std::u16string_view lower;
    std::u16string_view upper;
  };
  // Two rows outgrow their input and so reach the second mapping call in mapCase: U+0130 lowers
  // from one unit to two, and the word with the sharp s uppers from six units to seven.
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
  // Equal text would not be enough here; callers get the very buffer back when the mapping changes
  // nothing.
  EXPECT_TRUE(TextIntrinsics::toLowercase(lower).sharesBufferWith(lower));
}

TEST(TextIntrinsicsTest, ServedIds) {
  using core::abi::IntrinsicId;
  // A sample from the start, middle and end of kServed, followed by ids that the list leaves out.
  // A new entry in the list is not covered until it is added here.
  for (IntrinsicId id : {IntrinsicId::TO_STRING, IntrinsicId::BUILDER_APPEND, IntrinsicId::STRING_SPLIT,
                         IntrinsicId::CODE_POINT_IS_ASCII_DIGIT}) {
    EXPECT_TRUE(TextIntrinsics::serves(id));
  }
  for (IntrinsicId id : {IntrinsicId::SIZE, IntrinsicId::LIST_ADD, IntrinsicId::CLASS_NAME}) {
    EXPECT_FALSE(TextIntrinsics::serves(id));
  }
  EXPECT_EQ(TextIntrinsics::absentText().view(), u"Void");
}

}  // namespace
}  // namespace vesk::values
