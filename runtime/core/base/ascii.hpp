#pragma once
// ASCII: case folding for protocol tokens (schemes, host names, header
// names) whose case rules ignore everything outside ASCII, and the one scan
// for runs of ASCII that the text, JSON and token readers skip in blocks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vesk::core {

constexpr char asciiLower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool asciiEqualsIgnoreCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

// The index of the first byte at or after `at` that is not ASCII (0x80 or
// above), or the size: sixteen bytes at a time, then eight, then one.
[[gnu::always_inline]] inline std::size_t asciiEnd(std::string_view text, std::size_t at = 0) noexcept {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
#if defined(__SSE2__)
  while (at + 16 <= size) {
    const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at)));
    if (high != 0) return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(high)));
    at += 16;
  }
#endif
  while (at + 8 <= size) {
    std::uint64_t word;
    std::memcpy(&word, bytes + at, sizeof word);
    if (word & 0x8080808080808080ULL) break;
    at += 8;
  }
  while (at < size && bytes[at] < 0x80) ++at;
  return at;
}

// The same over UTF-16 units (below 0x80): eight at a time, then four, then
// one.
[[gnu::always_inline]] inline std::size_t asciiEnd(std::u16string_view text, std::size_t at = 0) noexcept {
  const char16_t* units = text.data();
  const std::size_t size = text.size();
#if defined(__SSE2__)
  const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
  while (at + 8 <= size) {
    const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
    const int ascii = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(eight, nonAscii), _mm_setzero_si128()));
    if (ascii != 0xFFFF) return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(~ascii))) / 2;
    at += 8;
  }
#endif
  while (at + 4 <= size) {
    std::uint64_t word;
    std::memcpy(&word, units + at, sizeof word);
    if (word & 0xFF80FF80FF80FF80ULL) break;
    at += 4;
  }
  while (at < size && units[at] < 0x80) ++at;
  return at;
}

// The index of the first byte at or after `at` that is not a printable
// ASCII character (a control character below 0x20, or 0x80 and above) or is
// one of `Stops`, or the size: the run of characters that a reader of quoted
// text or comments takes as they stand.
template <char... Stops>
[[gnu::always_inline]] inline std::size_t plainAsciiEnd(std::string_view text, std::size_t at = 0) noexcept {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
#if defined(__SSE2__)
  // A signed compare below 0x20 finds the control characters and every byte
  // of a non-ASCII character at once.
  const __m128i space = _mm_set1_epi8(0x20);
  while (at + 16 <= size) {
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    __m128i stops = _mm_cmplt_epi8(sixteen, space);
    ((stops = _mm_or_si128(stops, _mm_cmpeq_epi8(sixteen, _mm_set1_epi8(Stops)))), ...);
    const int mask = _mm_movemask_epi8(stops);
    if (mask != 0) return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    at += 16;
  }
#endif
  static constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[c] = ((c != static_cast<unsigned char>(Stops)) && ...);
    return plain;
  }();
  while (at < size && kPlain[bytes[at]]) ++at;
  return at;
}

}  // namespace vesk::core
