#pragma once
// Colour arithmetic on packed colours: a signed 32-bit integer with red in
// bits 31-24, green in 23-16, blue in 15-8 and alpha in 7-0. Parsing and
// formatting of colour text, alpha, opacity, mixing, the WCAG 2 contrast ratio
// and the tone shift to a perceptual lightness in OKLab, kept inside the sRGB
// gamut. Pure functions without state; safe on any thread.
//
// Invalid arguments fail with core::InvalidArgumentFailure and one of the
// messages "Color parameter out of range", "Expected #RRGGBB or #RRGGBBAA",
// "Contrast requires opaque, composited colors".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::ui::theme {

class ColorMath {
 public:
  ColorMath() = delete;

  // "#RRGGBB" (opaque) or "#RRGGBBAA", digits in either case; an absent text fails.
  static std::int32_t parse(std::optional<std::string_view> text);
  // "#RRGGBBAA" in upper case, alpha always written.
  static std::string format(std::int32_t rgba);
  // The alpha byte as 0.0 to 1.0.
  static double alpha(std::int32_t rgba);
  // The colour with its alpha byte set from `alpha` (0.0 to 1.0).
  static std::int32_t opacity(std::int32_t rgba, double alpha);
  // Channel by channel (alpha included) from a (amount 0.0) to b (amount 1.0).
  static std::int32_t mix(std::int32_t a, std::int32_t b, double amount);
  // The WCAG 2 contrast ratio of two opaque colours, 1.0 to 21.0.
  static double contrast(std::int32_t a, std::int32_t b);
  // The colour's hue at OKLab lightness `lightness` (0.0 to 1.0) with its chroma
  // scaled by `chromaScale` (0.0 to 2.0), pulled back towards grey until it fits
  // the sRGB gamut. Always opaque.
  static std::int32_t tone(std::int32_t rgba, double lightness, double chromaScale);

  // The nearest integer, ties toward positive infinity, computed exactly
  // (0.49999999999999994 gives 0); NaN gives 0 and values beyond the 32-bit
  // range saturate.
  static std::int32_t round(double value) noexcept;
};

}  // namespace vesk::ui::theme
