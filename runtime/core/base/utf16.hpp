#pragma once
// Texts of the core records are UTF-8 std::strings. A lone surrogate, which
// host texts may hold, is kept in the generalised form (its three-byte
// encoding), so every UTF-16 text maps to one byte string and back.
//
// Lengths, offsets, columns and orders of the system count UTF-16 code units;
// these helpers give them without converting the whole text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::core {

// Number of UTF-16 code units of a UTF-8 text. An invalid byte counts as one
// unit (it decodes to U+FFFD).
std::size_t utf16Length(std::string_view utf8) noexcept;

// The order of two texts by UTF-16 code unit: negative, zero or positive.
// This differs from byte order for characters above U+FFFF against U+E000..U+FFFF.
int compareUtf16(std::string_view a, std::string_view b) noexcept;

struct Utf16Less {
  bool operator()(std::string_view a, std::string_view b) const noexcept { return compareUtf16(a, b) < 0; }
};

// UTF-16 surrogates, tested on a code unit or on a code point decoded from
// the generalised form.
constexpr bool isSurrogate(char32_t unit) noexcept { return unit >= 0xD800 && unit <= 0xDFFF; }
constexpr bool isHighSurrogate(char32_t unit) noexcept { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool isLowSurrogate(char32_t unit) noexcept { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The code point a high surrogate and the low surrogate after it stand for.
constexpr char32_t joinSurrogates(char32_t high, char32_t low) noexcept {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// Writes the UTF-16 units of a code point (at most U+10FFFF) to `units` and
// answers their count, 1 or 2.
constexpr int encodeUtf16(char32_t codePoint, char16_t units[2]) noexcept {
  if (codePoint < 0x10000) {
    units[0] = static_cast<char16_t>(codePoint);
    return 1;
  }
  const char32_t v = codePoint - 0x10000;
  units[0] = static_cast<char16_t>(0xD800 + (v >> 10));
  units[1] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
  return 2;
}

// Decodes the code point of the UTF-16 units at `pos`, advancing it past
// them; a lone surrogate yields itself.
constexpr char32_t decodeUtf16(std::u16string_view utf16, std::size_t& pos) noexcept {
  const char16_t unit = utf16[pos++];
  if (isHighSurrogate(unit) && pos < utf16.size() && isLowSurrogate(utf16[pos])) {
    return joinSurrogates(unit, utf16[pos++]);
  }
  return unit;
}

std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

// The byte offset of the UTF-16 offset `units` (clamped to the end), and back.
std::size_t byteOffsetOfUtf16(std::string_view utf8, std::size_t units) noexcept;
std::size_t utf16OffsetOfByte(std::string_view utf8, std::size_t bytes) noexcept;

// Decodes one code point at `pos`, advancing it. Invalid bytes yield U+FFFD
// and advance by one; a lone surrogate in generalised form yields itself.
char32_t decodeUtf8(std::string_view utf8, std::size_t& pos) noexcept;
void appendUtf8(std::string& out, char32_t codePoint);

// A UTF-8 continuation byte (10xxxxxx), which starts no character.
constexpr bool isUtf8Continuation(unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

// Strict UTF-8 is what the Unicode standard's table of well-formed byte
// sequences admits: no overlong forms, no surrogates (so not the generalised
// form), nothing above U+10FFFF and no sequence cut short.
//
// The length (1 to 4) of the well-formed sequence that starts at `pos` (a
// position inside the text), or 0 when the bytes there start none.
std::size_t wellFormedUtf8Length(std::string_view utf8, std::size_t pos) noexcept;
// The byte offset of the first byte that starts no well-formed sequence.
std::optional<std::size_t> firstInvalidUtf8(std::string_view utf8) noexcept;
inline bool isWellFormedUtf8(std::string_view utf8) noexcept { return !firstInvalidUtf8(utf8).has_value(); }

// The host's white-space test for one code point (space, line and paragraph
// separators other than the no-break ones, and the ASCII controls
// \t \n \v \f \r and U+001C..U+001F).
bool isHostWhitespace(char32_t codePoint) noexcept;

// Empty or made only of white space by the host's test.
bool isBlank(std::string_view utf8) noexcept;

}  // namespace vesk::core
