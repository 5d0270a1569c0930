#pragma once
// The values of the toolkit's layout protocol: insets, orientations,
// alignments and grow priorities.

#include <cstdint>

#include "runtime/core/execution/host_call_value.hpp"
#include "ui/toolkit/css/painted_style.hpp"
#include "ui/toolkit/host_classes.hpp"

namespace vesk::ui::toolkit {

// Distances from the four edges of a box (the style's type: a region's
// padding and border widths come from its style).
using Insets = css::Insets;

// Insets as the host object host code hands around (javafx.geometry.Insets).
class HostInsets final : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().insets; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  HostInsets(double top, double right, double bottom, double left) : insets_{top, right, bottom, left} {}
  const Insets& insets() const noexcept { return insets_; }

 private:
  Insets insets_;
};

// A point, and a box by its top left corner and size, in some node's
// coordinates (or the screen's).
struct Point {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const Point&) const = default;
};

struct Bounds {
  double minX = 0.0;
  double minY = 0.0;
  double width = 0.0;
  double height = 0.0;
  double getMinX() const noexcept { return minX; }
  double getMinY() const noexcept { return minY; }
  double getMaxX() const noexcept { return minX + width; }
  double getMaxY() const noexcept { return minY + height; }
  double getWidth() const noexcept { return width; }
  double getHeight() const noexcept { return height; }
  bool operator==(const Bounds&) const = default;
};

// The side of a box something opens at or comes in from.
enum class Side : std::uint8_t { TOP, BOTTOM, LEFT, RIGHT };

// A content bias: HORIZONTAL when a node's height depends on its width,
// VERTICAL when its width depends on its height.
enum class Orientation : std::uint8_t { HORIZONTAL, VERTICAL };

// The direction a node lays out and draws in; INHERIT takes the parent's
// (left to right at the top of a tree).
enum class NodeOrientation : std::uint8_t { LEFT_TO_RIGHT, RIGHT_TO_LEFT, INHERIT };

enum class HPos : std::uint8_t { LEFT, CENTER, RIGHT };
enum class VPos : std::uint8_t { TOP, CENTER, BOTTOM };

// Where a box puts what its children leave of its content area.
enum class Pos : std::uint8_t {
  TOP_LEFT,
  TOP_CENTER,
  TOP_RIGHT,
  CENTER_LEFT,
  CENTER,
  CENTER_RIGHT,
  BOTTOM_LEFT,
  BOTTOM_CENTER,
  BOTTOM_RIGHT
};

constexpr HPos hposOf(Pos pos) noexcept { return static_cast<HPos>(static_cast<std::uint8_t>(pos) % 3); }
constexpr VPos vposOf(Pos pos) noexcept { return static_cast<VPos>(static_cast<std::uint8_t>(pos) / 3); }

// How a box child takes part in the box's leftover space: never, after the
// ALWAYS children have reached their maximum, or first.
enum class Priority : std::uint8_t { NEVER, SOMETIMES, ALWAYS };

}  // namespace vesk::ui::toolkit
