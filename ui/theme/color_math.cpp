/*
 * Bytes are pulled out of the packed integer, worked on as doubles and, where the result is a
 * colour, rounded by one shared rule before they are packed again. Contrast and tone first undo
 * the sRGB transfer curve, because their formulas hold for linear light, while mix and opacity
 * work on the stored bytes. Tone goes on through OKLab and back, searching for a chroma that fits.
 * Numeric ranges and the opacity of contrast colours are checked before any arithmetic.
 */
#include "ui/theme/color_math.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "runtime/core/base/failure.hpp"

namespace vesk::ui::theme {
namespace {

constexpr const char* kOutOfRange = "Color parameter out of range";
constexpr const char* kBadText = "Expected #RRGGBB or #RRGGBBAA";
constexpr const char* kNotOpaque = "Contrast requires opaque, composited colors";

// Shifts and masks are done on the unsigned view, since a colour with red of 128 or more is
// negative as a signed integer: #FFFFFFFF is -1.
std::uint32_t bits(std::int32_t rgba) noexcept { return static_cast<std::uint32_t>(rgba); }
std::int32_t packed(std::uint32_t value) noexcept { return static_cast<std::int32_t>(value); }

int channel(std::int32_t rgba, int shift) noexcept { return static_cast<int>((bits(rgba) >> shift) & 0xFFu); }

// Both bounds are allowed. The finite test is needed for NaN, which compares false with both
// bounds and would otherwise pass.
void range(double value, double minimum, double maximum) {
  if (!std::isfinite(value) || value < minimum || value > maximum) throw core::InvalidArgumentFailure(kOutOfRange);
}

int hexDigit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes the sRGB curve for one byte: 10 / 255 is about 0.039 and takes the straight segment, 11 /
// 255 is about 0.043 and takes the power curve.
double linearise(int value) {
  const double c = value / 255.0;
  if (c <= 0.04045) return c / 12.92;
  return std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(std::int32_t rgba) {
  const double r = linearise(channel(rgba, 24));
  const double g = linearise(channel(rgba, 16));
  const double b = linearise(channel(rgba, 8));
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

using Linear = std::array<double, 3>;

// Cubing reverses the cube roots taken in tone. With a and b at zero all three components come out
// as lightness cubed, a grey.
Linear linearRgb(double lightness, double a, double b) {
  const double l1 = lightness + 0.3963377774 * a + 0.2158037573 * b;
  const double m1 = lightness - 0.1055613458 * a - 0.0638541728 * b;
  const double s1 = lightness - 0.0894841775 * a - 1.291485548 * b;
  const double l = l1 * l1 * l1;
  const double m = m1 * m1 * m1;
  const double s = s1 * s1 * s1;
  return {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
          -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
          -0.0041960863 * l - 0.7034186147 * m + 1.707614701 * s};
}

bool insideGamut(const Linear& rgb) noexcept {
  for (double component : rgb) {
    // The small tolerance absorbs rounding error at the edges of the gamut; the negated form also
    // rejects NaN.
    if (!(component >= -0.0000001 && component <= 1.0000001)) return false;
  }
  return true;
}

int encoded(double component) {
  // Clamping removes the slight overshoot that insideGamut tolerates, so the rounded result stays
  // within 0 to 255.
  const double x = std::fmax(0.0, std::fmin(1.0, component));
  const double value = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 0.4166666666666667) - 0.055;
  return ColorMath::round(value * 255.0);
}

}  // namespace

std::int32_t ColorMath::round(double value) noexcept {
  if (std::isnan(value)) return 0;
  const double floored = std::floor(value);
  // The fraction is compared instead of adding 0.5 first, as that sum can itself round up to the
  // next integer. For an infinity the difference is NaN, the comparison fails and the infinite
  // value goes on to saturate below.
  const double rounded = value - floored >= 0.5 ? floored + 1.0 : floored;
  constexpr double kMin = std::numeric_limits<std::int32_t>::min();
  constexpr double kMax = std::numeric_limits<std::int32_t>::max();
  // Saturation must come before the cast, which is undefined for a double outside the integer's
  // range.
  if (rounded <= kMin) return std::numeric_limits<std::int32_t>::min();
  if (rounded >= kMax) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(rounded);
}

std::int32_t ColorMath::parse(std::optional<std::string_view> text) {
  // The length is tested before front(), which must not be called on an empty view.
  if (!text || (text->size() != 7 && text->size() != 9) || text->front() != '#') {
    throw core::InvalidArgumentFailure(kBadText);
  }
  std::uint64_t value = 0;
  for (char c : text->substr(1)) {
    const int digit = hexDigit(c);
    if (digit < 0) throw core::InvalidArgumentFailure(kBadText);
    value = value * 16 + static_cast<std::uint64_t>(digit);
  }
  // Six digits leave the alpha byte free, so the value moves up one byte and gets alpha 255:
  // 2E7D32 becomes 2E7D32FF.
  if (text->size() == 7) value = (value << 8) + 255;
  return packed(static_cast<std::uint32_t>(value & 0xFFFFFFFFu));
}

std::string ColorMath::format(std::int32_t rgba) {
  // Room for '#', eight digits and the terminating null.
  char text[10];
  std::snprintf(text, sizeof text, "#%08X", static_cast<unsigned>(bits(rgba)));
  return text;
}

double ColorMath::alpha(std::int32_t rgba) { return channel(rgba, 0) / 255.0; }

std::int32_t ColorMath::opacity(std::int32_t rgba, double alpha) {
  range(alpha, 0.0, 1.0);
  const auto byte = static_cast<std::uint32_t>(round(alpha * 255.0)) & 0xFFu;
  return packed((bits(rgba) & 0xFFFFFF00u) | byte);
}

std::int32_t ColorMath::mix(std::int32_t a, std::int32_t b, double amount) {
  range(amount, 0.0, 1.0);
  std::uint32_t result = 0;
  for (int shift : {24, 16, 8, 0}) {
    const int ca = channel(a, shift);
    const int cb = channel(b, shift);
    // The mix lies between the two bytes, so the mask drops nothing. From 255 to 0 at 0.25 gives
    // 191.25, stored as 191.
    const auto mixed = static_cast<std::uint32_t>(round(ca + amount * (cb - ca))) & 0xFFu;
    result |= mixed << shift;
  }
  return packed(result);
}

double ColorMath::contrast(std::int32_t a, std::int32_t b) {
  if (channel(a, 0) != 255 || channel(b, 0) != 255) throw core::InvalidArgumentFailure(kNotOpaque);
  const double l1 = luminance(a);
  const double l2 = luminance(b);
  // Putting the lighter colour on top makes the order of the arguments irrelevant. Black and white
  // give 1.05 / 0.05 = 21.
  return (std::fmax(l1, l2) + 0.05) / (std::fmin(l1, l2) + 0.05);
}

std::int32_t ColorMath::tone(std::int32_t rgba, double lightness, double chromaScale) {
  range(lightness, 0.0, 1.0);
  range(chromaScale, 0.0, 2.0);
  const double r = linearise(channel(rgba, 24));
  const double g = linearise(channel(rgba, 16));
  const double b = linearise(channel(rgba, 8));

  const double l = 0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b;
  const double m = 0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b;
  const double s = 0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b;
  const double l1 = std::cbrt(l);
  const double m1 = std::cbrt(m);
  const double s1 = std::cbrt(s);
  // Only the two colour axes are computed from the input; its own lightness is never needed
  // because the requested one replaces it. Scaling both axes by the same factor keeps the hue.
  const double labA = (1.9779984951 * l1 - 2.428592205 * m1 + 0.4505937099 * s1) * chromaScale;
  const double labB = (0.0259040371 * l1 + 0.7827717662 * m1 - 0.808675766 * s1) * chromaScale;

  Linear rgb = linearRgb(lightness, labA, labB);
  if (!insideGamut(rgb)) {
    // Bisect the chroma factor: keep the hue, lose as little chroma as fits.
    double low = 0.0;
    double high = 1.0;
    // Here low is zero or a factor already found to fit, so the final colour uses low, not mid or
    // high. After 24 halvings the interval is 2^-24 wide.
    for (int step = 0; step < 24; ++step) {
      const double mid = (low + high) / 2.0;
      if (insideGamut(linearRgb(lightness, labA * mid, labB * mid))) {
        low = mid;
      } else {
        high = mid;
      }
    }
    rgb = linearRgb(lightness, labA * low, labB * low);
  }
  const auto red = static_cast<std::uint32_t>(encoded(rgb[0])) & 0xFFu;
  const auto green = static_cast<std::uint32_t>(encoded(rgb[1])) & 0xFFu;
  const auto blue = static_cast<std::uint32_t>(encoded(rgb[2])) & 0xFFu;
  return packed((red << 24) | (green << 16) | (blue << 8) | 0xFFu);
}

}  // namespace vesk::ui::theme
