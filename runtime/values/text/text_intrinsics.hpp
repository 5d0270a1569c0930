#pragma once
// The text work behind the intrinsic operations of the builtin String,
// CodePoint and StringBuilder members and of the scalar toString members.
// The dispatcher that unpacks guest values and boxes results calls these;
// the operations that have a text runtime counterpart call RuntimeText.

#include <array>
#include <cstdint>
#include <optional>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/values/text/guest_string.hpp"
#include "runtime/values/text/runtime_text.hpp"

namespace vesk::values {

class TextIntrinsics {
 public:
  TextIntrinsics() = delete;

  // The ids with an operation here, in id order.
  static constexpr std::array kServed{
      core::abi::IntrinsicId::TO_STRING,
      core::abi::IntrinsicId::STRING_BUILDER_CONSTRUCT,
      core::abi::IntrinsicId::BUILDER_APPEND,
      core::abi::IntrinsicId::BUILDER_TO_STRING,
      core::abi::IntrinsicId::STRING_CODE_POINT_SIZE,
      core::abi::IntrinsicId::STRING_GRAPHEME_SIZE,
      core::abi::IntrinsicId::STRING_CODE_POINTS,
      core::abi::IntrinsicId::STRING_GRAPHEMES,
      core::abi::IntrinsicId::STRING_SLICE_CODE_POINTS,
      core::abi::IntrinsicId::STRING_SPLIT,
      core::abi::IntrinsicId::STRING_IS_BLANK,
      core::abi::IntrinsicId::STRING_IS_EMPTY,
      core::abi::IntrinsicId::STRING_CONTAINS,
      core::abi::IntrinsicId::STRING_STARTS_WITH,
      core::abi::IntrinsicId::STRING_ENDS_WITH,
      core::abi::IntrinsicId::STRING_REPLACE,
      core::abi::IntrinsicId::STRING_REPLACE_FIRST,
      core::abi::IntrinsicId::STRING_TRIM,
      core::abi::IntrinsicId::STRING_TRIM_START,
      core::abi::IntrinsicId::STRING_TRIM_END,
      core::abi::IntrinsicId::STRING_TO_LOWERCASE,
      core::abi::IntrinsicId::STRING_TO_UPPERCASE,
      core::abi::IntrinsicId::STRING_EQUALS_IGNORE_CASE_ASCII,
      core::abi::IntrinsicId::STRING_BYTE_SIZE,
      core::abi::IntrinsicId::STRING_SLICE_GRAPHEMES,
      core::abi::IntrinsicId::STRING_COMPARE_CODE_POINTS,
      core::abi::IntrinsicId::STRING_NORMALIZE_NFC,
      core::abi::IntrinsicId::STRING_NORMALIZE_NFD,
      core::abi::IntrinsicId::STRING_NORMALIZE_NFKC,
      core::abi::IntrinsicId::STRING_NORMALIZE_NFKD,
      core::abi::IntrinsicId::STRING_IS_NORMALIZED_NFC,
      core::abi::IntrinsicId::STRING_IS_NORMALIZED_NFD,
      core::abi::IntrinsicId::STRING_IS_NORMALIZED_NFKC,
      core::abi::IntrinsicId::STRING_IS_NORMALIZED_NFKD,
      core::abi::IntrinsicId::CODE_POINT_SCALAR_VALUE,
      core::abi::IntrinsicId::CODE_POINT_IS_DECIMAL_DIGIT,
      core::abi::IntrinsicId::CODE_POINT_IS_LETTER,
      core::abi::IntrinsicId::CODE_POINT_IS_WHITESPACE,
      core::abi::IntrinsicId::CODE_POINT_IS_UPPERCASE,
      core::abi::IntrinsicId::CODE_POINT_IS_LOWERCASE,
      core::abi::IntrinsicId::CODE_POINT_IS_ASCII_DIGIT,
      core::abi::IntrinsicId::CODE_POINT_ASCII_DIGIT_VALUE,
  };
  static bool serves(core::abi::IntrinsicId id) noexcept;

  // STRING_IS_BLANK: empty, or only white space by the narrow rule.
  static bool isBlank(const GuestString& text) noexcept;
  // The narrow white-space rule: as RuntimeText::isWhitespace without the
  // no-break spaces U+00A0, U+2007 and U+202F.
  static bool isNarrowWhitespace(std::int32_t codePoint) noexcept;

  static bool isEmpty(const GuestString& text) noexcept { return text.empty(); }
  // Literal tests; the empty argument always matches.
  static bool contains(const GuestString& text, const GuestString& value) noexcept { return text.contains(value); }
  static bool startsWith(const GuestString& text, const GuestString& prefix) noexcept {
    return text.startsWith(prefix);
  }
  static bool endsWith(const GuestString& text, const GuestString& suffix) noexcept { return text.endsWith(suffix); }

  // Case mapping of the root locale, independent of the process locale
  // (context rules such as the final sigma apply; the text's length may change).
  static GuestString toLowercase(const GuestString& text);
  static GuestString toUppercase(const GuestString& text);

  // The Unicode normalization forms (Unicode Standard Annex #15). A lone
  // surrogate is kept as it is and never keeps a text from being normalized.
  enum class NormalForm : std::uint8_t { NFC, NFD, NFKC, NFKD };
  static GuestString normalize(const GuestString& text, NormalForm form);
  static bool isNormalized(const GuestString& text, NormalForm form);

  static std::int32_t scalarValue(std::int32_t codePoint) noexcept { return codePoint; }
  // General category Nd (any script's decimal digits).
  static bool isDecimalDigit(std::int32_t codePoint) noexcept;
  // General categories Lu, Ll, Lt, Lm and Lo.
  static bool isLetter(std::int32_t codePoint) noexcept;
  // The narrow white-space rule of isBlank.
  static bool isWhitespace(std::int32_t codePoint) noexcept { return isNarrowWhitespace(codePoint); }
  // The Unicode properties Uppercase and Lowercase (Lu or Ll with the
  // Other_Uppercase or Other_Lowercase characters, such as U+2160 or U+00AA).
  static bool isUppercase(std::int32_t codePoint) noexcept;
  static bool isLowercase(std::int32_t codePoint) noexcept;
  // U+0030..U+0039 only.
  static bool isAsciiDigit(std::int32_t codePoint) noexcept { return codePoint >= 0x30 && codePoint <= 0x39; }
  // 0 to 9 for U+0030..U+0039, -1 for every other code point.
  static std::int32_t asciiDigitValue(std::int32_t codePoint) noexcept {
    return isAsciiDigit(codePoint) ? codePoint - 0x30 : -1;
  }

  // TO_STRING of an absent receiver, and BUILDER_APPEND of an absent argument.
  static GuestString absentText() { return u"Void"_gs; }
};

}  // namespace vesk::values
