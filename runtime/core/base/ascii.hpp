#pragma once
// ASCII-only case folding, for protocol tokens (schemes, host names, header
// names) whose case rules ignore everything outside ASCII.

#include <cstddef>
#include <string_view>

namespace vesk::core {

constexpr char asciiLower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool asciiEqualsIgnoreCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace vesk::core
