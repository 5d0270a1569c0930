#pragma once
// What a node paints with: the properties of its computed style that the
// toolkit draws, read into typed values.
//
// Read from one node's computed style and its parent's painted style (for
// the font, which is inherited):
// - "-fx-background-color" (one colour), "-fx-background-radius",
//   "-fx-background-insets";
// - "-fx-border-color" (one to four colours: top, right, bottom, left),
//   "-fx-border-width" and "-fx-border-radius";
// - "-fx-padding" (one to four lengths), "-fx-opacity" (0 to 1), "-fx-text-fill";
// - "-fx-font-family", "-fx-font-size", "-fx-font-weight", each inherited
//   from the parent when not set on the node;
// - "-fx-effect": a drop shadow, or "none"/"null";
// - "-fx-cursor": the pointer shown over the node (and over what is in it,
//   unless that sets its own); "null" sets none.
// Lengths are px; em counts the node's own font size, and for
// "-fx-font-size" the parent's. Radii go top-left, top-right, bottom-right,
// bottom-left; insets and widths top, right, bottom, left, as in CSS. A value
// of the wrong shape and an unresolved looked-up colour leave the property
// at its default, as does any property not listed here.
//
// A border exists when at least one side has a colour; without one its widths
// count nothing, neither for painting nor for the insets.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "ui/toolkit/css/computed_style.hpp"

namespace vesk::ui::toolkit::css {

// Distances from the four edges of a box: a style's padding and border
// widths, and the toolkit's `Insets`.
struct Insets {
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
  double left = 0.0;

  Insets() = default;
  Insets(double topInset, double rightInset, double bottomInset, double leftInset)
      : top(topInset), right(rightInset), bottom(bottomInset), left(leftInset) {}
  explicit Insets(double all) : top(all), right(all), bottom(all), left(all) {}

  bool operator==(const Insets&) const = default;
  Insets operator+(const Insets& other) const {
    return Insets(top + other.top, right + other.right, bottom + other.bottom, left + other.left);
  }
};

struct CornerRadii {
  double topLeft = 0;
  double topRight = 0;
  double bottomRight = 0;
  double bottomLeft = 0;
  bool operator==(const CornerRadii&) const = default;
  bool isZero() const { return topLeft <= 0 && topRight <= 0 && bottomRight <= 0 && bottomLeft <= 0; }
};

// A drop shadow with its colour resolved; offsets and radius in px.
struct Shadow {
  std::int32_t rgba = 0;
  double radius = 0;
  double spread = 0;  // 0 to 1: the share of the radius that is solid
  double offsetX = 0;
  double offsetY = 0;
  bool operator==(const Shadow&) const = default;
};

// Weights as CSS numbers them: 400 normal, 700 bold.
inline constexpr int kNormalWeight = 400;
inline constexpr int kBoldWeight = 700;

struct Font {
  // Empty for the toolkit's own family, which the family "System" also names.
  std::string family;
  double size = 14.0;  // px
  int weight = kNormalWeight;
  bool operator==(const Font&) const = default;
};

// The pointers "-fx-cursor" names: "default", "crosshair", "text", "wait",
// "hand", "open-hand", "closed-hand", "move", "h-resize", "v-resize",
// "n-resize", "s-resize", "e-resize", "w-resize", "ne-resize", "nw-resize",
// "se-resize", "sw-resize" and "none" (no pointer shown).
enum class Cursor : std::uint8_t {
  Default,
  Crosshair,
  Text,
  Wait,
  Hand,
  OpenHand,
  ClosedHand,
  Move,
  HResize,
  VResize,
  NResize,
  SResize,
  EResize,
  WResize,
  NeResize,
  NwResize,
  SeResize,
  SwResize,
  None
};

struct PaintedStyle {
  std::optional<std::int32_t> backgroundColor;
  CornerRadii backgroundRadii;
  Insets backgroundInsets;
  // Top, right, bottom, left; a side without a colour draws nothing.
  std::array<std::optional<std::int32_t>, 4> borderColors;
  Insets borderWidths;  // zero on every side when no side has a colour
  CornerRadii borderRadii;
  Insets padding;
  double opacity = 1.0;
  std::optional<std::int32_t> textFill;
  Font font;
  std::optional<Shadow> shadow;
  std::optional<Cursor> cursor;

  bool hasBorder() const;
  // Padding and border widths: how far the content sits inside the node's edges.
  Insets insets() const { return padding + borderWidths; }

  bool operator==(const PaintedStyle&) const = default;
};

// The painted style of a node whose computed style is `style`; `parent` is the
// parent's painted style, null for the root (which inherits the defaults).
PaintedStyle paintedStyleOf(const ComputedStyle& style, const PaintedStyle* parent);

}  // namespace vesk::ui::toolkit::css
