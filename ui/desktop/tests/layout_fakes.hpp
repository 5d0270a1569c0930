/*
 * Lets layout tests run a real LayoutPane without the toolkit. TestPane ties a FakeRegion and a
 * pane together: children added through it reach the region's list, the region notifies the pane,
 * and a layout writes the resulting boxes back into the FakeChild objects. Tests set sizes and
 * insets directly on the fakes and read the recorded values from their public fields.
 */
#pragma once
// Plain stand-ins for the toolkit: children with fixed (or width-dependent)
// sizes that record where the pane put them, and a region whose explicit
// sizes and layout requests can be read back.

#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ui/desktop/layout_pane.hpp"

namespace vesk::ui::desktop::testing {

// The largest finite double, standing for "no upper limit".
inline constexpr double kLargest = std::numeric_limits<double>::max();

// The defaults describe a managed child that needs no space and may grow without limit, so a test
// names just the sizes it is about. Designated initializers must follow the order of these fields.
struct Sizes {
  double minW = 0.0;
  double prefW = 0.0;
  double maxW = kLargest;
  double minH = 0.0;
  double prefH = 0.0;
  double maxH = kLargest;
  // When set, the preferred height for a given width.
  std::function<double(double)> prefHFor = {};
  bool managed = true;
};

// Equality is exact, without tolerance, so it suits layouts whose numbers have no rounding.
struct Bounds {
  double x = 0.0;
  double y = 0.0;
  double w = 0.0;
  double h = 0.0;
  bool operator==(const Bounds&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Bounds& b) {
  return out << "(" << b.x << ", " << b.y << ") " << b.w << " x " << b.h;
}

class FakeChild : public LayoutChild {
 public:
  FakeChild(std::string name, Sizes sizes) : name_(std::move(name)), sizes_(std::move(sizes)) {}

  bool isManaged() const override { return sizes_.managed; }
  double minWidth(double) const override { return sizes_.minW; }
  double prefWidth(double) const override { return sizes_.prefW; }
  double maxWidth(double) const override { return sizes_.maxW; }
  double minHeight(double width) const override {
    // Recorded even for -1, so a test can tell an unconstrained query from one at a real width.
    minHeightWidths.push_back(width);
    return sizes_.minH;
  }
  // The function, when set, wins over prefH and also receives -1 for an unconstrained query, so it
  // must cope with that.
  double prefHeight(double width) const override { return sizes_.prefHFor ? sizes_.prefHFor(width) : sizes_.prefH; }
  double maxHeight(double) const override { return sizes_.maxH; }
  void resizeRelocate(double x, double y, double width, double height) override {
    // Keeps the last placement; the counter shows whether the child was placed more than once, or
    // not at all.
    bounds = Bounds{x, y, width, height};
    ++placements;
  }
  std::string toString() const override { return name_; }

  Bounds bounds;
  int placements = 0;
  // The width arguments of every minimum-height query.
  mutable std::vector<double> minHeightWidths;

 private:
  std::string name_;
  Sizes sizes_;
};

class FakeRegion : public PaneRegion {
 public:
  const std::vector<std::shared_ptr<LayoutChild>>& children() const override { return children_; }
  double width() const override { return width_; }
  double height() const override { return height_; }
  double snappedTopInset() const override { return top; }
  double snappedRightInset() const override { return right; }
  double snappedBottomInset() const override { return bottom; }
  double snappedLeftInset() const override { return left; }
  // Zero counts as an explicit size; a negative value falls through to the pane's computed one.
  // `pane` must be set by then.
  double prefWidth(double height) const override { return prefW >= 0 ? prefW : pane->computePrefWidth(height); }
  double prefHeight(double width) const override { return prefH >= 0 ? prefH : pane->computePrefHeight(width); }
  void setMinWidth(double value) override { minW = value; }
  void setPrefWidth(double value) override { prefW = value; }
  void setMaxWidth(double value) override { maxW = value; }
  void setMinHeight(double value) override { minH = value; }
  void setPrefHeight(double value) override { prefH = value; }
  void setMaxHeight(double value) override { maxH = value; }
  // Counts the request and runs no layout; tests call for the layout themselves.
  void requestLayout() override { ++layoutRequests; }

  void setChildren(std::vector<std::shared_ptr<LayoutChild>> children) {
    // The new list must be in place before the pane is told, since the pane may read it in that
    // call.
    children_ = std::move(children);
    pane->childrenChanged();
  }

  // Not owned; TestPane sets it in its constructor.
  LayoutPane* pane = nullptr;
  double width_ = 0.0;
  double height_ = 0.0;
  double top = 0.0, right = 0.0, bottom = 0.0, left = 0.0;
  double minW = -1.0, prefW = -1.0, maxW = -1.0, minH = -1.0, prefH = -1.0, maxH = -1.0;
  int layoutRequests = 0;

 private:
  std::vector<std::shared_ptr<LayoutChild>> children_;
};

// A pane over a fake region of the given size.
struct TestPane {
  explicit TestPane(LayoutMode mode, double width = 0.0, double height = 0.0) : pane(mode, region) {
    // This pointer leads into the same object, so a copied or moved TestPane would still refer to
    // the old one's pane.
    region.pane = &pane;
    region.width_ = width;
    region.height_ = height;
  }

  std::shared_ptr<FakeChild> add(Sizes sizes, std::string name = "child") {
    auto child = std::make_shared<FakeChild>(std::move(name), std::move(sizes));
    // Works on a copy of the list and hands it back through setChildren, so the pane is notified
    // for each added child.
    std::vector<std::shared_ptr<LayoutChild>> children = region.children();
    children.push_back(child);
    region.setChildren(std::move(children));
    return child;
  }

  // Lays out and answers each child's bounds in child order.
  std::vector<Bounds> layout(const std::vector<std::shared_ptr<FakeChild>>& children) {
    // The answer follows the order of the argument, not the region's list; a child the pane did
    // not place keeps its earlier bounds, at first all zero.
    pane.layoutChildren();
    std::vector<Bounds> result;
    for (const auto& child : children) result.push_back(child->bounds);
    return result;
  }

  // Declared before the pane, which is constructed with a reference to it, and so also destroyed
  // after it.
  FakeRegion region;
  LayoutPane pane;
};

}  // namespace vesk::ui::desktop::testing
