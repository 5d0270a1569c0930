// The layout pane's answers to the toolkit's size queries and its content
// bias. Every answer adds the insets of its direction; the largest value over
// no children is 0.

#include <limits>

#include "ui/desktop/layout_pane.hpp"

namespace vesk::ui::desktop {

using arithmetic::bounded;
using arithmetic::maxOf;

namespace {

// Stands for "no limit" in the maximum queries. It equals the initial value of maxWidthBound_ and
// maxHeightBound_, so an unconfigured bound leaves it unchanged.
constexpr double kLargest = std::numeric_limits<double>::max();

// The test for 0 matters because `count` is unsigned: 0 - 1 would wrap to a huge number. Three
// children with gap 8 give 16; none or one gives 0.
double gapsBetween(double gap, std::size_t count) noexcept {
  return gap * static_cast<double>(count > 0 ? count - 1 : 0);
}

// The largest of `measure` over the children, 0 for none.
template <class Children, class Measure>
double largest(const Children& children, Measure measure) {
  double result = 0.0;
  for (const auto& child : children) result = maxOf(result, measure(*child));
  return result;
}

// Adds no gaps; callers that place children in a row add gapsBetween themselves.
template <class Children, class Measure>
double sum(const Children& children, Measure measure) {
  double result = 0.0;
  for (const auto& child : children) result += measure(*child);
  return result;
}

// Splits dock children for all four dock queries. Edge children lie above or below the rest, so
// their heights add up and their widths compete; for the other children it is the other way round.
bool onEdge(DockArea area) noexcept { return area == DockArea::TOP || area == DockArea::BOTTOM; }

}  // namespace

// Measurement operations ----------------------------------------------------

double LayoutPane::flexHeight(const Children& children, double width) const {
  double total = 0.0;
  // Height follows width here: the children are first broken into lines at `width`, then flexSizes
  // settles each child's width, and only then is its height asked for at that width. Asking at the
  // preferred width would miss text that rewraps after growing or shrinking.
  for (const Children& line : lines(children, width, -1.0)) {
    const std::vector<double> sizes = flexSizes(line, width, -1.0);
    double lineHeight = 0.0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const LayoutChild& child = *line[i];
      lineHeight =
          maxOf(lineHeight, bounded(child.minHeight(sizes[i]), child.prefHeight(sizes[i]), child.maxHeight(sizes[i])));
    }
    // Each line brings a gap along, and the return takes the surplus one back. Lines of 20 and 30
    // with gap 8 total 28 + 38 = 66, which becomes 58.
    total += lineHeight + gap_;
  }
  return children.empty() ? maxOf(0.0, total) : maxOf(0.0, total - gap_);
}

double LayoutPane::verticalFlexWidth(const Children& children, double height) const {
  // Without a height there is nothing to break lines against or to share out, so the widest child
  // decides, each held within its own minimum and maximum.
  if (height < 0) {
    return largest(children, [](const LayoutChild& child) {
      return bounded(child.minWidth(-1.0), child.prefWidth(-1.0), child.maxWidth(-1.0));
    });
  }
  double total = 0.0;
  double widest = 0.0;
  // The main axis is the height, so a line is a column of children, and its width is that of its
  // widest child at the height it was given.
  for (const Children& line : lines(children, height, -1.0)) {
    const std::vector<double> sizes = flexSizes(line, height, -1.0);
    double lineWidth = 0.0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const LayoutChild& child = *line[i];
      lineWidth =
          maxOf(lineWidth, bounded(child.minWidth(sizes[i]), child.prefWidth(sizes[i]), child.maxWidth(sizes[i])));
    }
    total += lineWidth + gap_;
    widest = maxOf(widest, lineWidth);
  }
  // Without wrapping the columns' running total, with its gaps, is not used; the widest line is
  // the answer.
  if (!wrap_) return widest;
  return children.empty() ? maxOf(0.0, total) : maxOf(0.0, total - gap_);
}

double LayoutPane::dockPreferredWidth(const Children& children, double /*height*/) const {
  // The height plays no part; every child is asked unconstrained. With side children of 50 and 200
  // and an edge child of 300, the result is max(250, 300) = 300.
  double across = 0.0;
  double edges = 0.0;
  for (const auto& child : children) {
    const double width = child->prefWidth(-1.0);
    if (onEdge(areaOf(*child))) {
      edges = maxOf(edges, width);
    } else {
      across += width;
    }
  }
  return maxOf(across, edges);
}

double LayoutPane::dockPreferredHeight(const Children& children, double width) const {
  double edges = 0.0;
  double rest = 0.0;
  for (const auto& child : children) {
    if (onEdge(areaOf(*child))) {
      // An edge child is measured at the full inner width. The others share that width, and their
      // shares are not worked out here, so they are asked unconstrained.
      edges += child->prefHeight(width);
    } else {
      rest = maxOf(rest, child->prefHeight(-1.0));
    }
  }
  return edges + rest;
}

// Widths --------------------------------------------------------------------

double LayoutPane::computePrefWidth(double height) const {
  const Insets in = insets();
  const auto managed = managedChildren();
  const Children& children = *managed;
  double value = 0.0;
  switch (mode_) {
    case LayoutMode::FLEX:
      if (vertical_) {
        // A negative height means "not constrained" and must stay exactly that, so insets come off
        // real heights only. The clamp to 0 keeps a pane shorter than its insets from being taken
        // for an unconstrained one.
        value = verticalFlexWidth(children, height < 0 ? -1.0 : maxOf(0.0, height - in.top - in.bottom));
      } else {
        // Measured as one row even when wrapping is on, from plain preferred widths without the
        // children's minimum and maximum.
        value = sum(children, [](const LayoutChild& child) { return child.prefWidth(-1.0); }) +
                gapsBetween(gap_, children.size());
      }
      break;
    case LayoutMode::GRID:
      // Columns are equally wide, so the neediest child per spanned column sets the width of all.
      // With 3 columns, gap 10, a child of 100 and one of 240 spanning 2, the share is max(100,
      // 120) = 120 and the result 3 * 120 + 20 = 380. The configured column count is used, not the
      // breakpoints.
      value = columns_ *
                  largest(children, [&](const LayoutChild& child) { return child.prefWidth(-1.0) / spanOf(child); }) +
              gap_ * maxOf(0.0, columns_ - 1.0);
      break;
    case LayoutMode::BOX:
    case LayoutMode::STACK:
      value = largest(children, [](const LayoutChild& child) { return child.prefWidth(-1.0); });
      break;
    case LayoutMode::DOCK: value = dockPreferredWidth(children, height); break;
    // One column's width, whatever the children prefer.
    case LayoutMode::MASONRY: value = minimumColumnWidth_; break;
  }
  return in.left + value + in.right;
}

double LayoutPane::computeMinWidth(double height) const {
  const Insets in = insets();
  const auto managed = managedChildren();
  const Children& children = *managed;
  const auto minWidth = [height](const LayoutChild& child) { return child.minWidth(height); };
  double value = 0.0;
  switch (mode_) {
    case LayoutMode::FLEX:
      // A row that cannot wrap must fit all minimums side by side. In a wrapping or vertical pane
      // the widest single minimum is enough.
      if (!vertical_ && !wrap_) {
        value = sum(children, minWidth) + gapsBetween(gap_, children.size());
      } else {
        value = largest(children, minWidth);
      }
      break;
    case LayoutMode::GRID:
      value = columns_ *
                  largest(children, [&](const LayoutChild& child) { return child.minWidth(height) / spanOf(child); }) +
              gap_ * maxOf(0.0, columns_ - 1.0);
      break;
    case LayoutMode::BOX:
    case LayoutMode::STACK:
    case LayoutMode::MASONRY: value = largest(children, minWidth); break;
    case LayoutMode::DOCK: {
      double across = 0.0;
      double edges = 0.0;
      for (const auto& child : children) {
        if (onEdge(areaOf(*child))) {
          edges = maxOf(edges, child->minWidth(height));
        } else {
          across += child->minWidth(height);
        }
      }
      value = maxOf(across, edges);
      break;
    }
  }
  return in.left + value + in.right;
}

double LayoutPane::computeMaxWidth(double height) const {
  if (mode_ != LayoutMode::BOX) return kLargest;
  // Asks the region rather than computePrefWidth, so a preferred width set explicitly on it
  // counts. A preferred 300 under a bound of 250 gives 250.
  const double v = widthMode_ == DimensionMode::FILL ? kLargest : region_.prefWidth(height);
  return arithmetic::minOf(v, maxWidthBound_);
}

// Heights -------------------------------------------------------------------

double LayoutPane::computePrefHeight(double width) const {
  const Insets in = insets();
  const auto managed = managedChildren();
  const Children& children = *managed;
  // Insets come off in both cases, because computePrefWidth returns a width that includes them. A
  // width of 200 with insets of 10 on each side leaves 180.
  const double iw = width >= 0 ? maxOf(0.0, width - in.left - in.right) : computePrefWidth(-1.0) - in.left - in.right;
  double value = 0.0;
  switch (mode_) {
    case LayoutMode::FLEX:
      if (vertical_) {
        // Each height is held within the child's own limits, as in flexHeight; the box and stack
        // case below takes the preferred height as it is.
        value = sum(children,
                    [iw](const LayoutChild& child) {
                      return bounded(child.minHeight(iw), child.prefHeight(iw), child.maxHeight(iw));
                    }) +
                gapsBetween(gap_, children.size());
      } else {
        value = flexHeight(children, iw);
      }
      break;
    case LayoutMode::GRID: value = grid(children, iw, false, false); break;
    case LayoutMode::BOX:
    case LayoutMode::STACK:
      value = largest(children, [iw](const LayoutChild& child) { return child.prefHeight(iw); });
      break;
    case LayoutMode::DOCK: value = dockPreferredHeight(children, iw); break;
    case LayoutMode::MASONRY: value = masonry(children, iw, false, false); break;
  }
  return in.top + value + in.bottom;
}

double LayoutPane::computeMinHeight(double width) const {
  const Insets in = insets();
  const auto managed = managedChildren();
  const Children& children = *managed;
  // A vertical flex pane without wrapping asks its children unconstrained when
  // no width is given; every other rule measures at the inner preferred width.
  const double iw = width >= 0                                         ? maxOf(0.0, width - in.left - in.right)
                    : mode_ == LayoutMode::FLEX && vertical_ && !wrap_ ? -1.0
                                                                       : computePrefWidth(-1.0) - in.left - in.right;
  const auto minHeight = [iw](const LayoutChild& child) { return child.minHeight(iw); };
  double value = 0.0;
  switch (mode_) {
    case LayoutMode::FLEX:
      // Only an unwrapped column has to stack every minimum; otherwise the tallest child decides,
      // and the lines that would form at this width are not counted.
      if (vertical_ && !wrap_) {
        value = sum(children, minHeight) + gapsBetween(gap_, children.size());
      } else {
        value = largest(children, minHeight);
      }
      break;
    case LayoutMode::GRID: value = grid(children, iw, false, true); break;
    case LayoutMode::BOX:
    case LayoutMode::STACK: value = largest(children, minHeight); break;
    case LayoutMode::DOCK: {
      double edges = 0.0;
      double rest = 0.0;
      for (const auto& child : children) {
        if (onEdge(areaOf(*child))) {
          edges += child->minHeight(iw);
        } else {
          // Unlike dockPreferredHeight, this measures the non-edge children at the inner width
          // too.
          rest = maxOf(rest, child->minHeight(iw));
        }
      }
      value = edges + rest;
      break;
    }
    case LayoutMode::MASONRY: value = masonry(children, iw, false, true); break;
  }
  return in.top + value + in.bottom;
}

double LayoutPane::computeMaxHeight(double width) const {
  if (mode_ != LayoutMode::BOX) return kLargest;
  // Mirrors computeMaxWidth: only a box pane is limited, by the region's preferred height unless
  // it fills, and then by the configured bound.
  const double v = heightMode_ == DimensionMode::FILL ? kLargest : region_.prefHeight(width);
  return arithmetic::minOf(v, maxHeightBound_);
}

// Must agree with the queries above: vertical flex is the one rule whose preferred width uses the
// height given, while the preferred heights of all rules start from a width.
Orientation LayoutPane::getContentBias() const noexcept {
  return mode_ == LayoutMode::FLEX && vertical_ ? Orientation::VERTICAL : Orientation::HORIZONTAL;
}

}  // namespace vesk::ui::desktop
