#pragma once
// The placement helpers the panes share: a size within its limits, the
// offset of an aligned box in an area, laying a child out in an area, and a
// child's preferred size within its limits.

#include <algorithm>
#include <optional>
#include <utility>

#include "ui/toolkit/geometry.hpp"
#include "ui/toolkit/node.hpp"

namespace vesk::ui::toolkit::placement {

inline double bounded(double min, double pref, double max) { return std::max(min, std::min(pref, max)); }

inline double offset(double area, double size, HPos pos) {
  switch (pos) {
    case HPos::LEFT: return 0.0;
    case HPos::CENTER: return (area - size) / 2;
    case HPos::RIGHT: return area - size;
  }
  return 0.0;
}

inline double offset(double area, double size, VPos pos) {
  switch (pos) {
    case VPos::TOP: return 0.0;
    case VPos::CENTER: return (area - size) / 2;
    case VPos::BOTTOM: return area - size;
  }
  return 0.0;
}

// Sizes a child for an area (filling it within the child's limits, or at its
// preferred size no larger than the area), the dimension it depends on first,
// and aligns it in the area.
inline void layoutInArea(Node& child, double x, double y, double width, double height, HPos hpos, VPos vpos,
                         bool fillWidth, bool fillHeight) {
  double w = 0;
  double h = 0;
  const auto fitWidth = [&](double forHeight) {
    return bounded(child.minWidth(forHeight), fillWidth ? width : std::min(width, child.prefWidth(forHeight)),
                   child.maxWidth(forHeight));
  };
  const auto fitHeight = [&](double forWidth) {
    return bounded(child.minHeight(forWidth), fillHeight ? height : std::min(height, child.prefHeight(forWidth)),
                   child.maxHeight(forWidth));
  };
  const std::optional<Orientation> bias = child.getContentBias();
  if (bias == Orientation::VERTICAL) {
    h = fitHeight(-1);
    w = fitWidth(h);
  } else if (bias == Orientation::HORIZONTAL) {
    w = fitWidth(-1);
    h = fitHeight(w);
  } else {
    w = fitWidth(-1);
    h = fitHeight(-1);
  }
  child.resizeRelocate(x + offset(width, w, hpos), y + offset(height, h, vpos), w, h);
}

// The child's preferred size, within its limits, the dimension it depends on first.
inline std::pair<double, double> autosize(const Node& child) {
  const std::optional<Orientation> bias = child.getContentBias();
  if (bias == Orientation::VERTICAL) {
    const double h = bounded(child.minHeight(-1), child.prefHeight(-1), child.maxHeight(-1));
    return {bounded(child.minWidth(h), child.prefWidth(h), child.maxWidth(h)), h};
  }
  const double w = bounded(child.minWidth(-1), child.prefWidth(-1), child.maxWidth(-1));
  const double forWidth = bias == Orientation::HORIZONTAL ? w : -1;
  return {w, bounded(child.minHeight(forWidth), child.prefHeight(forWidth), child.maxHeight(forWidth))};
}

}  // namespace vesk::ui::toolkit::placement
