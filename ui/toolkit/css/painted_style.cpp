/*
 * Converts the computed values of one node into typed fields such as font, colours, insets, radii,
 * opacity, shadow and cursor. paintedStyleOf settles the font first, since its size is the em for
 * the lengths read after it. Small readers then check the shape of each value and return nothing
 * when it does not fit, in which case the field keeps its default or, for the font, the inherited
 * setting. Only the font is taken from the parent.
 */
#include "ui/toolkit/css/painted_style.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <utility>
#include <variant>

namespace vesk::ui::toolkit::css {
namespace {

// One to four values spread over four sides or corners as CSS spreads them.
template <class T, class Read>
std::optional<std::array<T, 4>> quad(const Value* value, Read&& read) {
  // Two values alternate, and with three the fourth repeats the second: "1 2 3" becomes 1, 2, 3,
  // 2. A single unreadable term rejects the whole value, so a caller never gets a half-filled
  // result.
  if (value == nullptr || value->empty() || value->size() > 4) return std::nullopt;
  std::array<T, 4> read4{};
  for (std::size_t i = 0; i < value->size(); ++i) {
    auto one = read((*value)[i]);
    if (!one) return std::nullopt;
    read4[i] = *one;
  }
  switch (value->size()) {
    case 1: return std::array<T, 4>{read4[0], read4[0], read4[0], read4[0]};
    case 2: return std::array<T, 4>{read4[0], read4[1], read4[0], read4[1]};
    case 3: return std::array<T, 4>{read4[0], read4[1], read4[2], read4[1]};
    default: return read4;
  }
}

std::optional<std::array<double, 4>> lengths(const Value* value, double emSize, bool nonNegative) {
  auto sides = quad<double>(value, [&](const Term& term) { return lengthOf(term, emSize); });
  // Written as !(v >= 0) so that NaN is rejected along with negative numbers. One bad side drops
  // all four.
  if (sides && nonNegative && std::any_of(sides->begin(), sides->end(), [](double v) { return !(v >= 0); })) {
    return std::nullopt;
  }
  return sides;
}

Insets insetsOf(const std::array<double, 4>& sides) { return {sides[0], sides[1], sides[2], sides[3]}; }
CornerRadii radiiOf(const std::array<double, 4>& corners) { return {corners[0], corners[1], corners[2], corners[3]}; }

// Takes exactly one colour; a list such as "red blue" gives nothing rather than its first entry.
std::optional<std::int32_t> singleColor(const Value* value) {
  if (value == nullptr || value->size() != 1) return std::nullopt;
  return colorOf(value->front());
}

std::optional<double> singleNumber(const Value* value) {
  if (value == nullptr || value->size() != 1) return std::nullopt;
  if (const auto* number = std::get_if<NumberValue>(&value->front())) return number->value;
  return std::nullopt;
}

// Weights relative to the inherited one, as CSS steps them.
int bolder(int inherited) {
  // An inherited 300 becomes 400, 400 becomes 700 and 700 becomes 900.
  if (inherited < 350) return 400;
  if (inherited < 550) return 700;
  return 900;
}
// The steps down differ from those up: 400 becomes 100, 700 becomes 400 and 900 becomes 700.
int lighter(int inherited) {
  if (inherited < 550) return 100;
  if (inherited < 750) return 400;
  return 700;
}

Font fontOf(const ComputedStyle& style, const Font& inherited) {
  Font font = inherited;
  if (const Value* family = style.value("-fx-font-family"); family != nullptr && family->size() == 1) {
    const Term& term = family->front();
    const std::string* name = nullptr;
    if (const auto* text = std::get_if<StringValue>(&term)) name = &text->text;
    if (const auto* keyword = std::get_if<KeywordValue>(&term)) name = &keyword->name;
    if (name != nullptr && !name->empty()) {
      // The size test must come before std::equal, which is given no end for the literal and would
      // read past it for a longer name. "System" in any case is stored as an empty family.
      const bool system = name->size() == 6 && std::equal(name->begin(), name->end(), "system", [](char a, char b) {
                            return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
                          });
      font.family = system ? std::string() : *name;
    }
  }
  if (const Value* size = style.value("-fx-font-size"); size != nullptr && size->size() == 1) {
    // em counts the inherited size here.
    const auto px = lengthOf(size->front(), inherited.size);
    // Zero, negative, NaN and infinite sizes are ignored and the inherited size stays. This also
    // keeps the em of the other properties positive as long as the inherited size is.
    if (px && *px > 0 && std::isfinite(*px)) font.size = *px;
  }
  if (const Value* weight = style.value("-fx-font-weight"); weight != nullptr && weight->size() == 1) {
    if (const auto* keyword = std::get_if<KeywordValue>(&weight->front())) {
      if (keyword->name == "normal") font.weight = kNormalWeight;
      if (keyword->name == "bold") font.weight = kBoldWeight;
      if (keyword->name == "bolder") font.weight = bolder(inherited.weight);
      if (keyword->name == "lighter") font.weight = lighter(inherited.weight);
    } else if (const auto* number = std::get_if<NumberValue>(&weight->front())) {
      // The range test comes before the cast because converting a double that does not fit in an
      // int is undefined. A fraction is cut off: 550.5 gives 550.
      if (number->value >= 1 && number->value <= 1000) font.weight = static_cast<int>(number->value);
    }
  }
  return font;
}

std::optional<Cursor> cursorOf(const Value* value) {
  // The array size must be kept equal to the number of entries: too small does not compile, and
  // too large adds entries with an empty name.
  static constexpr std::array<std::pair<std::string_view, Cursor>, 19> kNames{{
      {"default", Cursor::Default},
      {"crosshair", Cursor::Crosshair},
      {"text", Cursor::Text},
      {"wait", Cursor::Wait},
      {"hand", Cursor::Hand},
      {"open-hand", Cursor::OpenHand},
      {"closed-hand", Cursor::ClosedHand},
      {"move", Cursor::Move},
      {"h-resize", Cursor::HResize},
      {"v-resize", Cursor::VResize},
      {"n-resize", Cursor::NResize},
      {"s-resize", Cursor::SResize},
      {"e-resize", Cursor::EResize},
      {"w-resize", Cursor::WResize},
      {"ne-resize", Cursor::NeResize},
      {"nw-resize", Cursor::NwResize},
      {"se-resize", Cursor::SeResize},
      {"sw-resize", Cursor::SwResize},
      {"none", Cursor::None},
  }};
  return keywordIn(value, kNames);
}

}  // namespace

// One coloured side is enough, and "transparent" counts as a colour here.
bool PaintedStyle::hasBorder() const {
  return std::any_of(borderColors.begin(), borderColors.end(), [](const auto& color) { return color.has_value(); });
}

PaintedStyle paintedStyleOf(const ComputedStyle& style, const PaintedStyle* parent) {
  PaintedStyle painted;
  painted.font = fontOf(style, parent != nullptr ? parent->font : Font{});
  // The node's own size, not the parent's: with 12 inherited and a font size of "2em", a padding
  // of "1em" is 24.
  const double em = painted.font.size;

  painted.backgroundColor = singleColor(style.value("-fx-background-color"));
  if (auto radii = lengths(style.value("-fx-background-radius"), em, true)) painted.backgroundRadii = radiiOf(*radii);
  if (auto insets = lengths(style.value("-fx-background-insets"), em, false)) {
    painted.backgroundInsets = insetsOf(*insets);
  }

  if (auto colors = quad<std::optional<std::int32_t>>(
          style.value("-fx-border-color"), [](const Term& term) -> std::optional<std::optional<std::int32_t>> {
            auto color = colorOf(term);
            // Without this test an empty colour would be wrapped in a filled outer optional, and
            // quad would accept a term that is no colour as a side without one.
            if (!color) return std::nullopt;
            return color;
          })) {
    painted.borderColors = *colors;
  }
  // Widths and radii are read only when there is a border colour, so a width declared alone has no
  // effect.
  if (painted.hasBorder()) {
    // A border colour without a width is one pixel wide.
    painted.borderWidths = {1, 1, 1, 1};
    if (auto widths = lengths(style.value("-fx-border-width"), em, true)) painted.borderWidths = insetsOf(*widths);
    if (auto radii = lengths(style.value("-fx-border-radius"), em, true)) painted.borderRadii = radiiOf(*radii);
  }

  if (auto padding = lengths(style.value("-fx-padding"), em, false)) painted.padding = insetsOf(*padding);
  // NaN has to be caught here, since clamp would pass it through.
  if (auto opacity = singleNumber(style.value("-fx-opacity")); opacity && !std::isnan(*opacity)) {
    painted.opacity = std::clamp(*opacity, 0.0, 1.0);
  }
  painted.textFill = singleColor(style.value("-fx-text-fill"));

  if (const Value* effect = style.value("-fx-effect"); effect != nullptr && effect->size() == 1) {
    if (const auto* shadow = std::get_if<DropShadowValue>(&effect->front())) {
      // A shadow whose colour is still a looked-up name is left out altogether.
      if (const auto* color = std::get_if<ColorValue>(&shadow->color)) {
        // Out-of-range numbers are pulled in rather than rejected: a radius of -3 becomes 0 and a
        // spread of 1.2 becomes 1.
        painted.shadow = Shadow{color->rgba, std::max(0.0, shadow->radius), std::clamp(shadow->spread, 0.0, 1.0),
                                shadow->offsetX, shadow->offsetY};
      }
    }
  }
  painted.cursor = cursorOf(style.value("-fx-cursor"));
  return painted;
}

}  // namespace vesk::ui::toolkit::css
