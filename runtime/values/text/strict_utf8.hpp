#pragma once
// The strict UTF-8 codec of guest text: unlike GuestString::fromUtf8 and
// toUtf8, which replace bad bytes and pass lone surrogates through, it
// refuses every input that is not well formed.
//
// Encoding refuses a text with an unpaired surrogate. Decoding refuses
// overlong forms, encoded surrogates (U+D800 to U+DFFF), values above
// U+10FFFF, stray continuation bytes and sequences cut short. A byte-order
// mark is text like any other: decoding keeps it as U+FEFF and encoding
// adds none.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "runtime/values/text/guest_string.hpp"

namespace vesk::values::strict_utf8 {

// The UTF-8 form of `text`, or nothing when it holds an unpaired surrogate.
std::optional<std::vector<std::uint8_t>> encode(std::u16string_view text);

// The text `bytes` spell, or nothing when they are not well-formed UTF-8.
std::optional<GuestString> decode(std::span<const std::uint8_t> bytes);

}  // namespace vesk::values::strict_utf8
