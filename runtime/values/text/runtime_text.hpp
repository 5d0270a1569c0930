#pragma once
// Operations on guest text: counting and slicing by code points, grapheme
// clusters, code point arrays, split, literal replacement, trimming, ASCII
// case-insensitive comparison, and the concatenation behind the guest `+`.
//
// Positions given to guest code count code points (a surrogate pair is one,
// and so is a lone surrogate); the guest string itself counts code units.
//
// The text runtime knows guest strings but no other value kind. Operations
// that the guest sees as arrays answer plain vectors, which the value model
// wraps into array values of `arrayType` of the element type. Concatenation
// takes the right operand already in its text form (the value model renders
// values; the scalar forms are here).

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "runtime/core/ir/core_type.hpp"
#include "runtime/values/text/guest_failure.hpp"
#include "runtime/values/text/guest_string.hpp"

namespace vesk::values {

class RuntimeText {
 public:
  RuntimeText() = delete;

  // Number of code points.
  static std::int32_t codePointSize(const GuestString& text) noexcept;
  // Number of extended grapheme clusters; 0 for the empty text.
  static std::int32_t graphemeSize(const GuestString& text);
  // The scalar values of the code points in order. A lone surrogate is no
  // code point value: fails with the invalid-argument failure
  // "invalid Unicode code point".
  static std::vector<std::int32_t> codePoints(const GuestString& text);
  // The extended grapheme clusters in order.
  static std::vector<GuestString> graphemes(const GuestString& text);

  // The text between two code point positions; fails with the guest
  // failures of checkedTextIndex (start first, then end) and
  // "code point slice start exceeds end".
  static GuestString sliceCodePoints(const GuestString& text, std::int32_t start, std::int32_t end,
                                     const RuntimeLocation* location);
  // The same by grapheme cluster positions: label "grapheme", and
  // "grapheme slice start exceeds end".
  static GuestString sliceGraphemes(const GuestString& text, std::int32_t start, std::int32_t end,
                                    const RuntimeLocation* location);

  // Number of bytes of the text's UTF-8 form, a lone surrogate counting the
  // three bytes it is written with at the edges. A size above 2147483647
  // fails with INVALID_ARGUMENT "string byte size exceeds Integer".
  static std::int32_t byteSize(const GuestString& text, const RuntimeLocation* location);
  // The order by code point (scalar value; a lone surrogate by its unit), so
  // that characters above U+FFFF sort after U+E000..U+FFFF, unlike the order
  // by UTF-16 unit; a text sorts after its own prefixes. -1, 0 or 1.
  static std::int32_t compareCodePoints(const GuestString& text, const GuestString& other) noexcept;

  // Parts between the literal, non-overlapping occurrences of `separator`;
  // k occurrences give k + 1 parts. An empty separator fails with
  // "string separator must not be empty".
  static std::vector<GuestString> split(const GuestString& text, const GuestString& separator,
                                        const RuntimeLocation* location);

  // Every (first) literal occurrence of `target`, left to right without
  // overlap, replaced. An empty target fails with
  // "replace target must not be empty".
  static GuestString replace(const GuestString& text, const GuestString& target, const GuestString& replacement,
                             const RuntimeLocation* location);
  static GuestString replaceFirst(const GuestString& text, const GuestString& target, const GuestString& replacement,
                                  const RuntimeLocation* location);

  // Without leading and/or trailing white space by isWhitespace.
  static GuestString trim(const GuestString& text);
  static GuestString trimStart(const GuestString& text);
  static GuestString trimEnd(const GuestString& text);

  // Equal after mapping A-Z to a-z in both; nothing else is folded.
  static bool equalsIgnoreCaseAscii(const GuestString& text, const GuestString& other) noexcept;

  // left + right for the guest `+`: an absent left operand reads "null", an
  // absent right operand (no value at all) "Void". `rightText` is the text
  // form of the right operand; a value whose text form is itself absent is
  // passed as u"null".
  static GuestString concatenate(const std::optional<GuestString>& left, const std::optional<GuestString>& rightText);

  // The index when 0 <= index <= limit; else the guest failure
  // INDEX_OUT_OF_BOUNDS "<label> index <index> is outside 0..<limit>".
  static std::int32_t checkedTextIndex(std::int32_t index, std::int32_t limit, std::string_view label,
                                       const RuntimeLocation* location);
  // The target when not empty; else INVALID_ARGUMENT "replace target must not be empty".
  static const GuestString& requireReplaceTarget(const GuestString& target, const RuntimeLocation* location);

  // U+0009..U+000D, U+001C..U+001F and the general categories Zs, Zl and Zp
  // (the no-break spaces included).
  static bool isWhitespace(std::int32_t codePoint) noexcept;

  // Array of `elementType`: builtin "std.core.Array", VALUE, NON_NULL; a new
  // type object at each call.
  static core::ir::CoreTypePtr arrayType(core::ir::CoreTypePtr elementType);
  // The shared non-null value types of "std.core.CodePoint" and "std.core.String".
  static const core::ir::CoreTypePtr& codePointType();
  static const core::ir::CoreTypePtr& stringType();

  // Text forms of the scalar values.
  static GuestString booleanText(bool value);
  static GuestString integerText(std::int32_t value) { return GuestString::ofInt(value); }
  static GuestString longText(std::int64_t value) { return GuestString::ofLong(value); }
  // The host's shortest round-trip forms ("1.0E7", "100.5", "1.0E-4", "NaN").
  static GuestString floatText(float value);
  static GuestString doubleText(double value);
  // The character of a code point value (a surrogate pair above U+FFFF).
  static GuestString codePointText(std::int32_t codePoint);
};

}  // namespace vesk::values
