#pragma once
// Reading numbers from text the host's way: the accepted forms, the rounding
// and the failure messages of the host's integer and floating-point parsers.
// Independent of the process locale.
//
//  - parseInt / parseLong: an optional '+' or '-' and decimal digits (each
//    code unit a Unicode decimal digit), within range. Failure: a
//    number-format failure `For input string: "<text>"`.
//  - parseDouble / parseFloat: the text without leading and trailing
//    characters up to U+0020; then an optional sign and "NaN", "Infinity",
//    a decimal number with optional fraction and exponent, or a hexadecimal
//    one ("0x1.8p1"); an optional type suffix f, F, d or D. Correctly rounded.
//    Failure: "empty String" for a text that is empty after trimming, else
//    `For input string: "<trimmed text>"`.

#include <cstdint>
#include <string_view>

namespace vesk::values {

class NumberParsing {
 public:
  NumberParsing() = delete;

  static std::int32_t parseInt(std::u16string_view text);
  static std::int64_t parseLong(std::u16string_view text);
  static double parseDouble(std::u16string_view text);
  static float parseFloat(std::u16string_view text);
};

}  // namespace vesk::values
