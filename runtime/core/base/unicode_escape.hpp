#pragma once
// The "\uXXXX" escape of JSON and YAML double-quoted text.

#include <string>

namespace vesk::core {

// Appends `unit` (at most U+FFFF) as "\u" and four upper-case hexadecimal digits.
inline void appendUnicodeEscape(std::string& out, char32_t unit) {
  constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\u";
  out += kHex[(unit >> 12) & 0xF];
  out += kHex[(unit >> 8) & 0xF];
  out += kHex[(unit >> 4) & 0xF];
  out += kHex[unit & 0xF];
}

}  // namespace vesk::core
