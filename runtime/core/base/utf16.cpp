/*
 * Walks UTF-8 text one code point at a time to convert it to and from UTF-16 and to measure, order
 * and index it in UTF-16 units. Two readings of UTF-8 live side by side: the lenient decodeUtf8
 * drives the counting, comparing and converting loops, while sequenceLength backs the strict
 * validation, which refuses the surrogates the lenient one lets through. The lenient loops end on
 * any input because decodeUtf8 moves the position on by at least one byte.
 */
#include "runtime/core/base/utf16.hpp"

#include "runtime/core/base/ascii.hpp"

#include <cstdint>
#include <cstring>

namespace vesk::core {

// Reads the byte at `pos` unchecked, so callers must keep `pos` below the size. Each continuation
// byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
char32_t decodeUtf8(std::string_view s, std::size_t& pos) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int length = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++pos;
    return 0xFFFD;
  }
  // Tested before the continuation bytes are read, which keeps the loop inside the text. Only the
  // lead is skipped, so a text ending in E2 82 yields two U+FFFD, one per byte.
  if (pos + length > s.size()) {
    ++pos;
    return 0xFFFD;
  }
  for (int i = 1; i < length; ++i) {
    const unsigned char b = byte(pos + i);
    if (!isUtf8Continuation(b)) {
      ++pos;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // `min` refuses overlong forms: C0 80 decodes to 0, below 0x80. Surrogates are deliberately not
  // tested here, so ED A0 80 yields U+D800.
  if (cp < min || cp > 0x10FFFF) {
    ++pos;
    return 0xFFFD;
  }
  pos += length;
  return cp;
}

// The value is not checked: a surrogate gets three bytes like its neighbours, and `cp` must be at
// most U+10FFFF. U+1F600 becomes F0 9F 98 80.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::size_t utf16Length(std::string_view s) noexcept {
  std::size_t units = 0;
  for (std::size_t pos = 0; pos < s.size();) {
    units += decodeUtf8(s, pos) >= 0x10000 ? 2 : 1;
  }
  return units;
}

// Each side buffers the units of its current code point and refills on its own, since a pair may
// face two single units. U+1F600 sorts before U+FF5E because 0xD83D < 0xFF5E, although its bytes
// sort after. An invalid byte compares equal to a real U+FFFD, so 0 does not prove equal bytes.
int compareUtf16(std::string_view a, std::string_view b) noexcept {
  std::size_t i = 0;
  std::size_t j = 0;
  char16_t ua[2];
  char16_t ub[2];
  int na = 0, nb = 0, ia = 0, ib = 0;
  while (true) {
    if (ia == na) {
      if (i >= a.size()) {
        na = 0;
      } else {
        na = encodeUtf16(decodeUtf8(a, i), ua);
      }
      ia = 0;
    }
    if (ib == nb) {
      if (j >= b.size()) {
        nb = 0;
      } else {
        nb = encodeUtf16(decodeUtf8(b, j), ub);
      }
      ib = 0;
    }
    // A count still 0 after the refill means that side has ended; a proper prefix sorts first.
    if (na == 0 || nb == 0) {
      if (na == 0 && nb == 0) return 0;
      return na == 0 ? -1 : 1;
    }
    if (ua[ia] != ub[ib]) return ua[ia] < ub[ib] ? -1 : 1;
    ++ia;
    ++ib;
  }
}

std::u16string toUtf16(std::string_view s) {
  std::u16string out;
  // Enough for the whole result: no sequence yields more units than it has bytes.
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    char16_t units[2];
    int n = encodeUtf16(decodeUtf8(s, pos), units);
    out.append(units, units + n);
  }
  return out;
}

std::string toUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    // A run of ASCII units is narrowed as it stands; the rest is decoded.
    const std::size_t ascii = asciiEnd(s, i);
    if (ascii > i) {
      const std::size_t at = out.size();
      out.resize(at + (ascii - i));
      for (char* write = out.data() + at; i < ascii; ++i) *write++ = static_cast<char>(s[i]);
      continue;
    }
    appendUtf8(out, decodeUtf16(s, i));
  }
  return out;
}

// With "a", U+1F600, "b", 3 units give byte 5, but 2 units fall inside the pair and give byte 1.
std::size_t byteOffsetOfUtf16(std::string_view s, std::size_t units) noexcept {
  std::size_t pos = 0;
  std::size_t counted = 0;
  while (pos < s.size() && counted < units) {
    std::size_t before = pos;
    char32_t cp = decodeUtf8(s, pos);
    std::size_t width = cp >= 0x10000 ? 2 : 1;
    if (counted + width > units) {
      pos = before;  // an offset inside a surrogate pair stays before the pair
      break;
    }
    counted += width;
  }
  return pos;
}

// A character that starts before `bytes` counts whole, so byte 2 of "a", U+1F600 answers 3, not 1.
std::size_t utf16OffsetOfByte(std::string_view s, std::size_t bytes) noexcept {
  if (bytes > s.size()) bytes = s.size();
  std::size_t units = 0;
  for (std::size_t pos = 0; pos < bytes;) {
    units += decodeUtf8(s, pos) >= 0x10000 ? 2 : 1;
  }
  return units;
}

namespace {

// The length of the well-formed sequence at `p`, or 0. Follows the table of
// well-formed byte sequences, which leaves out overlong forms, surrogates
// (ED A0..BF) and code points above U+10FFFF. Kept inline: the validation
// loop runs it on every non-ASCII sequence of every decoded text.
[[gnu::always_inline]] inline std::size_t sequenceLength(const unsigned char* p, std::size_t remaining) noexcept {
  const unsigned char lead = p[0];
  // The bound is tested before the byte is read, and && stops at the first failure, so a sequence
  // cut short is never read past its end. The narrowed second-byte ranges do the work of a decoded
  // range check: F4 90 would begin U+110000.
  auto continuation = [&](std::size_t k, unsigned char low, unsigned char high) {
    return k < remaining && p[k] >= low && p[k] <= high;
  };
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1, 0x80, 0xBF) ? 2 : 0;
  if (lead == 0xE0) return continuation(1, 0xA0, 0xBF) && continuation(2, 0x80, 0xBF) ? 3 : 0;
  if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
    return continuation(1, 0x80, 0xBF) && continuation(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead == 0xED) return continuation(1, 0x80, 0x9F) && continuation(2, 0x80, 0xBF) ? 3 : 0;
  if (lead == 0xF0) {
    return continuation(1, 0x90, 0xBF) && continuation(2, 0x80, 0xBF) && continuation(3, 0x80, 0xBF) ? 4 : 0;
  }
  if (lead >= 0xF1 && lead <= 0xF3) {
    return continuation(1, 0x80, 0xBF) && continuation(2, 0x80, 0xBF) && continuation(3, 0x80, 0xBF) ? 4 : 0;
  }
  if (lead == 0xF4) {
    return continuation(1, 0x80, 0x8F) && continuation(2, 0x80, 0xBF) && continuation(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

}  // namespace

std::size_t wellFormedUtf8Length(std::string_view s, std::size_t pos) noexcept {
  return sequenceLength(reinterpret_cast<const unsigned char*>(s.data()) + pos, s.size() - pos);
}

std::optional<std::size_t> firstInvalidUtf8(std::string_view s) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    // Names and keys are mostly ASCII: skip eight bytes at a time.
    if (i + 8 <= n) {
      std::uint64_t word;
      // memcpy allows a load from any alignment, and the mask tests all eight top bits whatever
      // the byte order.
      std::memcpy(&word, p + i, sizeof word);
      if ((word & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    const std::size_t length = sequenceLength(p + i, n - i);
    // The offset is that of the sequence's lead, even when a later byte is at fault.
    if (length == 0) return i;
    i += length;
  }
  return std::nullopt;
}

bool isHostWhitespace(char32_t cp) noexcept {
  switch (cp) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x1F:
    case 0x20:
    case 0x1680:
    case 0x2000:
    case 0x2001:
    case 0x2002:
    case 0x2003:
    case 0x2004:
    case 0x2005:
    case 0x2006:
    case 0x2008:
    // U+2007 is absent from this run because it is a no-break space; U+00A0 and U+202F fall to the
    // default likewise.
    case 0x2009:
    case 0x200A:
    case 0x2028:
    case 0x2029:
    case 0x205F:
    case 0x3000: return true;
    default: return false;
  }
}

// An invalid byte decodes to U+FFFD, which is not white space, so such a text is not blank.
bool isBlank(std::string_view s) noexcept {
  for (std::size_t pos = 0; pos < s.size();) {
    if (!isHostWhitespace(decodeUtf8(s, pos))) return false;
  }
  return true;
}

}  // namespace vesk::core
