/*
 * Checks the colour functions mostly through text: a colour is parsed from hex, passed to the
 * operation and formatted again, so a mismatch prints as a readable colour. This makes parse and
 * format part of nearly every check, and they have a test of their own. Refused arguments are
 * compared by message through one helper. Doubles are compared exactly where the arithmetic allows
 * it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/base/failure.hpp"
#include "ui/theme/color_math.hpp"

namespace vesk::ui::theme {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::int32_t c(std::string_view text) { return ColorMath::parse(text); }
std::string hex(std::int32_t rgba) { return ColorMath::format(rgba); }

// Runs the body and returns the message of an invalid-argument failure. Any other exception passes
// through and fails the test, and a body that does not throw yields a text that matches none of
// the expected messages.
template <class Body>
std::string failureText(Body&& body) {
  try {
    body();
  } catch (const core::InvalidArgumentFailure& failure) {
    return failure.messageText();
  }
  return "(no failure)";
}

TEST(ColorMath, RoundsHalfUpExactlyAndSaturates) {
  struct Case {
    double value;
    std::int32_t expected;
  };
  // The negative ties show the direction: -0.5 goes to 0 and -1.5 to -1, toward positive infinity
  // and not away from zero.
  const Case cases[] = {
      {0.49999999999999994, 0},  // floor(x + 0.5) would give 1
      {0.5, 1},
      {127.5, 128},
      {114.75, 115},
      {-0.5, 0},
      {-1.5, -1},
      {-2.6, -3},
      {kNaN, 0},
      {1e300, std::numeric_limits<std::int32_t>::max()},
      {-kInf, std::numeric_limits<std::int32_t>::min()},
  };
  for (const Case& test : cases) EXPECT_EQ(ColorMath::round(test.value), test.expected) << test.value;
}

TEST(ColorMath, ParsesAndFormats) {
  EXPECT_EQ(hex(c("#2e7d32")), "#2E7D32FF");
  EXPECT_EQ(hex(c("#2E7D3280")), "#2E7D3280");
  EXPECT_EQ(c("#2E7D3280") & 0xFF, 0x80);
  EXPECT_EQ(c("#FFFFFFFF"), -1);
  EXPECT_EQ(hex(-1), "#FFFFFFFF");
  // The top bit makes this integer negative, yet it must print as plain red 80 without a sign. The
  // next check keeps leading zeros.
  EXPECT_EQ(hex(static_cast<std::int32_t>(0x80000000u)), "#80000000");
  EXPECT_EQ(hex(0x00000A0B), "#00000A0B");
  // Most of these fail on length. The ones with G and + have a valid length and are refused by the
  // digit check; a plus sign must not be read as part of a number.
  for (std::optional<std::string_view> text :
       {std::optional<std::string_view>{}, std::optional<std::string_view>{"#FFF"},
        std::optional<std::string_view>{"2E7D32"}, std::optional<std::string_view>{" #2E7D32"},
        std::optional<std::string_view>{"#2E7D32 "}, std::optional<std::string_view>{"#2E7D321"},
        std::optional<std::string_view>{"#2E7D32G0"}, std::optional<std::string_view>{"#+E7D32"},
        std::optional<std::string_view>{""}}) {
    EXPECT_EQ(failureText([&] { ColorMath::parse(text); }), "Expected #RRGGBB or #RRGGBBAA")
        << (text ? std::string(*text) : "null");
  }
}

TEST(ColorMath, AlphaAndOpacity) {
  EXPECT_EQ(ColorMath::alpha(c("#FF000080")), 0.5019607843137255);
  EXPECT_EQ(ColorMath::alpha(c("#000000")), 1.0);
  // 0.45 * 255 is 114.75, which rounds to 115, or 73 in hex.
  EXPECT_EQ(hex(ColorMath::opacity(c("#000000"), 0.45)), "#00000073");
  EXPECT_EQ(hex(ColorMath::opacity(c("#12345678"), 1.0)), "#123456FF");
  EXPECT_EQ(hex(ColorMath::opacity(c("#FFFFFFFF"), 0.0)), "#FFFFFF00");
  for (double bad : {-0.01, 1.01, kNaN, kInf, -kInf}) {
    EXPECT_EQ(failureText([&] { ColorMath::opacity(0, bad); }), "Color parameter out of range") << bad;
  }
}

TEST(ColorMath, MixesEveryChannelOnStoredValues) {
  // Halfway between 0 and 255 is 127.5, a tie that goes up to 128, or 80 in hex. In the next check
  // blue and alpha reach 63.75 and become 64, or 40 in hex.
  EXPECT_EQ(hex(ColorMath::mix(c("#000000"), c("#FFFFFF"), 0.5)), "#808080FF");
  EXPECT_EQ(hex(ColorMath::mix(c("#FF000000"), c("#0000FFFF"), 0.25)), "#BF004040");
  EXPECT_EQ(hex(ColorMath::mix(c("#12345678"), c("#9ABCDEF0"), 0.0)), "#12345678");
  EXPECT_EQ(hex(ColorMath::mix(c("#12345678"), c("#9ABCDEF0"), 1.0)), "#9ABCDEF0");
  for (double bad : {-0.5, 1.5, kNaN}) {
    EXPECT_EQ(failureText([&] { ColorMath::mix(0, 0, bad); }), "Color parameter out of range") << bad;
  }
}

TEST(ColorMath, ContrastOfOpaqueColours) {
  EXPECT_EQ(ColorMath::contrast(c("#000000"), c("#FFFFFF")), 21.0);
  EXPECT_EQ(ColorMath::contrast(c("#FFFFFF"), c("#000000")), 21.0);
  EXPECT_EQ(ColorMath::contrast(c("#2E7D32"), c("#2E7D32")), 1.0);
  // White has luminance 1, so a ratio of 5.127 puts this green at about 1.05 / 5.127 - 0.05, or
  // 0.155.
  EXPECT_NEAR(ColorMath::contrast(c("#2E7D32"), c("#FFFFFF")), 5.127, 0.0005);
  EXPECT_EQ(ColorMath::contrast(c("#2E7D32"), c("#FFFFFF")), ColorMath::contrast(c("#FFFFFF"), c("#2E7D32")));
  // Either colour alone is enough to refuse the pair, even at alpha 254, one step below opaque.
  for (auto [a, b] : {std::pair{"#000000FE", "#FFFFFF"}, std::pair{"#000000", "#FFFFFF00"}}) {
    EXPECT_EQ(failureText([&] { ColorMath::contrast(c(a), c(b)); }), "Contrast requires opaque, composited colors")
        << a << " " << b;
  }
}

TEST(ColorMath, ToneMovesToLightnessInsideTheGamut) {
  struct Case {
    const char* input;
    double lightness;
    double chroma;
    const char* expected;
  };
  // White and black both give 636363 at lightness 0.5, as neither has chroma to keep: 0.5 cubed is
  // 0.125, which encodes to about 0.389, and times 255 that rounds to 99, or 63 in hex.
  const Case cases[] = {
      {"#2E7D32", 0.0, 1.0, "#000000FF"},  {"#2E7D32", 1.0, 1.0, "#FFFFFFFF"},  {"#FF00FF", 0.0, 2.0, "#000000FF"},
      {"#FF00FF", 1.0, 2.0, "#FFFFFFFF"},  {"#FFFFFF", 0.5, 1.0, "#636363FF"},  {"#000000", 0.5, 1.0, "#636363FF"},
      {"#2E7D32", 0.5, 1.0, "#26762BFF"},  {"#2E7D32", 0.45, 0.0, "#555555FF"}, {"#414951", 0.5, 0.08, "#636364FF"},
      {"#2E7D32", 0.45, 2.0, "#006812FF"},  // out of gamut: bisected towards grey
  };
  for (const Case& test : cases) {
    EXPECT_EQ(hex(ColorMath::tone(c(test.input), test.lightness, test.chroma)), test.expected)
        << test.input << " " << test.lightness << " " << test.chroma;
  }
  EXPECT_EQ(ColorMath::tone(c("#FF000080"), 0.5, 1.0) & 0xFF, 0xFF);
  // The input's alpha has no influence on the result, neither on its alpha nor on its colour
  // channels.
  EXPECT_EQ(ColorMath::tone(c("#FF000080"), 0.5, 1.0), ColorMath::tone(c("#FF0000"), 0.5, 1.0));
}

TEST(ColorMath, ToneChecksLightnessBeforeChroma) {
  struct Case {
    double lightness;
    double chroma;
  };
  // Each parameter is tried below, above and with a value that is not finite; the last case breaks
  // both at once.
  for (const Case& bad : {Case{1.01, 1.0}, Case{-0.1, 1.0}, Case{0.5, 2.01}, Case{0.5, -0.01}, Case{kNaN, 1.0},
                          Case{0.5, kInf}, Case{2.0, kNaN}}) {
    EXPECT_EQ(failureText([&] { ColorMath::tone(0, bad.lightness, bad.chroma); }), "Color parameter out of range")
        << bad.lightness << " " << bad.chroma;
  }
  // The ends of the chroma range are themselves accepted.
  EXPECT_NO_THROW(ColorMath::tone(0, 0.5, 2.0));
  EXPECT_NO_THROW(ColorMath::tone(0, 0.5, 0.0));
}

}  // namespace
}  // namespace vesk::ui::theme
