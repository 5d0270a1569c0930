/*
 * Converts guest text between UTF-16 and UTF-8 in two passes over the input. The first pass
 * validates and counts what the output will hold, so malformed input is refused before any output
 * is allocated. The second writes into a buffer of exactly that size without checking again. Both
 * passes must therefore step through the input identically: the writer's reads ahead and its room
 * in the buffer rest on the first pass. Runs of ASCII are found with core::asciiEnd and copied
 * unit by unit.
 */
#include "runtime/values/text/strict_utf8.hpp"

#include <cstddef>
#include <string_view>

#include "runtime/core/base/ascii.hpp"

namespace vesk::values::strict_utf8 {

namespace {

bool isHigh(char16_t unit) { return unit >= 0xd800 && unit <= 0xdbff; }
bool isLow(char16_t unit) { return unit >= 0xdc00 && unit <= 0xdfff; }
bool isContinuation(std::uint8_t byte) { return (byte & 0xc0) == 0x80; }

// The length of the well-formed sequence starting at `at` with a lead byte
// of 0x80 or above, or 0 when it is malformed or cut short.
std::size_t sequenceLength(const std::uint8_t* bytes, std::size_t at, std::size_t size) {
  // Precondition: `at` is below `size`, so the lead byte can be read and `left` is at least 1.
  const std::uint8_t lead = bytes[at];
  const std::size_t left = size - at;
  // C0 and C1 are left out because they could only start overlong forms of values below 0x80.
  // `left` is tested before the next byte is read: C3 A9 gives 2, a C3 at the very end gives 0.
  if (lead >= 0xc2 && lead <= 0xdf) return left >= 2 && isContinuation(bytes[at + 1]) ? 2 : 0;
  if (lead >= 0xe0 && lead <= 0xef) {
    if (left < 3) return 0;
    const std::uint8_t second = bytes[at + 1];
    // E0 needs A0..BF (shorter forms are overlong), ED needs 80..9F (A0..BF
    // would encode a surrogate).
    const std::uint8_t low = lead == 0xe0 ? 0xa0 : 0x80;
    const std::uint8_t high = lead == 0xed ? 0x9f : 0xbf;
    // Only the second byte has a narrowed range; the third may be any continuation byte. ED A0 80
    // fails here because A0 is above the high bound 9F.
    if (second < low || second > high || !isContinuation(bytes[at + 2])) return 0;
    return 3;
  }
  if (lead >= 0xf0 && lead <= 0xf4) {
    if (left < 4) return 0;
    const std::uint8_t second = bytes[at + 1];
    // F0 needs 90..BF (overlong below), F4 needs 80..8F (above U+10FFFF beyond).
    const std::uint8_t low = lead == 0xf0 ? 0x90 : 0x80;
    const std::uint8_t high = lead == 0xf4 ? 0x8f : 0xbf;
    if (second < low || second > high || !isContinuation(bytes[at + 2]) || !isContinuation(bytes[at + 3])) return 0;
    return 4;
  }
  // Reached by 80 to C1 and F5 to FF, which never start a well-formed sequence.
  return 0;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encode(std::u16string_view text) {
  const char16_t* units = text.data();
  const std::size_t size = text.size();
  // First pass: check the surrogates and size the result.
  std::size_t length = 0;
  for (std::size_t at = 0; at < size;) {
    const std::size_t ascii = core::asciiEnd(text, at);
    length += ascii - at;
    at = ascii;
    // The ASCII run may have reached the end, and `units[at]` would then read past it.
    if (at == size) break;
    const char16_t unit = units[at];
    if (unit < 0x800) {
      length += 2;
      ++at;
    } else if (isHigh(unit)) {
      // The end test must come first, so that a high surrogate as the last unit is refused without
      // looking at a unit after it.
      if (at + 1 == size || !isLow(units[at + 1])) return std::nullopt;
      length += 4;
      at += 2;
    } else if (isLow(unit)) {
      return std::nullopt;
    } else {
      length += 3;
      ++at;
    }
  }
  std::vector<std::uint8_t> out(length);
  std::uint8_t* write = out.data();
  for (std::size_t at = 0; at < size;) {
    const std::size_t ascii = core::asciiEnd(text, at);
    for (; at < ascii; ++at) *write++ = static_cast<std::uint8_t>(units[at]);
    if (at == size) break;
    const char16_t unit = units[at];
    if (unit < 0x800) {
      *write++ = static_cast<std::uint8_t>(0xc0 | (unit >> 6));
      *write++ = static_cast<std::uint8_t>(0x80 | (unit & 0x3f));
      ++at;
    } else if (isHigh(unit)) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80. Reading
      // the next unit needs no test here since the first pass found a low surrogate there.
      const char32_t point = 0x10000 + ((static_cast<char32_t>(unit) - 0xd800) << 10) + (units[at + 1] - 0xdc00);
      *write++ = static_cast<std::uint8_t>(0xf0 | (point >> 18));
      *write++ = static_cast<std::uint8_t>(0x80 | ((point >> 12) & 0x3f));
      *write++ = static_cast<std::uint8_t>(0x80 | ((point >> 6) & 0x3f));
      *write++ = static_cast<std::uint8_t>(0x80 | (point & 0x3f));
      at += 2;
    } else {
      *write++ = static_cast<std::uint8_t>(0xe0 | (unit >> 12));
      *write++ = static_cast<std::uint8_t>(0x80 | ((unit >> 6) & 0x3f));
      *write++ = static_cast<std::uint8_t>(0x80 | (unit & 0x3f));
      ++at;
    }
  }
  return out;
}

std::optional<GuestString> decode(std::span<const std::uint8_t> input) {
  const std::uint8_t* bytes = input.data();
  const std::size_t size = input.size();
  const std::string_view view(reinterpret_cast<const char*>(bytes), size);
  // First pass: check every sequence and count the code units.
  std::size_t units = 0;
  for (std::size_t at = 0; at < size;) {
    const std::size_t ascii = core::asciiEnd(view, at);
    units += ascii - at;
    at = ascii;
    if (at == size) break;
    const std::size_t length = sequenceLength(bytes, at, size);
    if (length == 0) return std::nullopt;
    // Four-byte sequences hold values from U+10000 up, which take a surrogate pair; shorter ones
    // fit one unit.
    units += length == 4 ? 2 : 1;
    at += length;
  }
  // Malformed bytes return nothing, but a text over the length limit throws instead. The check
  // comes before `build` is asked for that many units.
  GuestString::checkSize(units);
  return GuestString::build(units, [&](char16_t* write) {
    for (std::size_t at = 0; at < size;) {
      const std::size_t ascii = core::asciiEnd(view, at);
      for (; at < ascii; ++at) *write++ = bytes[at];
      if (at == size) break;
      const std::uint8_t lead = bytes[at];
      // Comparing the lead alone is enough to tell the lengths apart, because the first pass has
      // ruled out stray continuation bytes and bad leads.
      if (lead < 0xe0) {
        *write++ = static_cast<char16_t>(((lead & 0x1f) << 6) | (bytes[at + 1] & 0x3f));
        at += 2;
      } else if (lead < 0xf0) {
        *write++ =
            static_cast<char16_t>(((lead & 0x0f) << 12) | ((bytes[at + 1] & 0x3f) << 6) | (bytes[at + 2] & 0x3f));
        at += 3;
      } else {
        // F0 9F 98 80 gives 0x1F600; less 0x10000 that is 0xF600, whose upper bits 0x3D and lower
        // ten bits 0x200 make D83D DE00.
        const char32_t point = ((static_cast<char32_t>(lead) & 0x07) << 18) |
                               ((static_cast<char32_t>(bytes[at + 1]) & 0x3f) << 12) |
                               ((static_cast<char32_t>(bytes[at + 2]) & 0x3f) << 6) | (bytes[at + 3] & 0x3f);
        *write++ = static_cast<char16_t>(0xd800 + ((point - 0x10000) >> 10));
        *write++ = static_cast<char16_t>(0xdc00 + ((point - 0x10000) & 0x3ff));
        at += 4;
      }
    }
  });
}

}  // namespace vesk::values::strict_utf8
