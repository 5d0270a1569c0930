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

std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

// The byte offset of the UTF-16 offset `units` (clamped to the end), and back.
std::size_t byteOffsetOfUtf16(std::string_view utf8, std::size_t units) noexcept;
std::size_t utf16OffsetOfByte(std::string_view utf8, std::size_t bytes) noexcept;

// Decodes one code point at `pos`, advancing it. Invalid bytes yield U+FFFD
// and advance by one; a lone surrogate in generalised form yields itself.
char32_t decodeUtf8(std::string_view utf8, std::size_t& pos) noexcept;
void appendUtf8(std::string& out, char32_t codePoint);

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
