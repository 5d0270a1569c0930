#pragma once
// The "\uXXXX" escape of JSON and YAML double-quoted text.

#include <string>

namespace vesk::core {

// Writes `unit` (at most U+FFFF) as "\u" and four upper-case hexadecimal
// digits into the six bytes at `to`; answers the end.
inline char* writeUnicodeEscape(char* to, char32_t unit) noexcept {
  constexpr char kHex[] = "0123456789ABCDEF";
  to[0] = '\\';
  to[1] = 'u';
  to[2] = kHex[(unit >> 12) & 0xF];
  to[3] = kHex[(unit >> 8) & 0xF];
  to[4] = kHex[(unit >> 4) & 0xF];
  to[5] = kHex[unit & 0xF];
  return to + 6;
}

// Appends the same escape to `out`.
inline void appendUnicodeEscape(std::string& out, char32_t unit) {
  char escape[6];
  out.append(escape, writeUnicodeEscape(escape, unit));
}

}  // namespace vesk::core
