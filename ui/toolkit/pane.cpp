// The placement rules and sizes of the toolkit's panes and boxes.

#include "ui/toolkit/pane.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>

#include <QPoint>
#include <QRect>
#include <QWidget>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/pane_placement.hpp"
#include "ui/toolkit/style_layout.hpp"

namespace vesk::ui::toolkit {
namespace {

using placement::autosize;
using placement::bounded;
using placement::layoutInArea;
using placement::offset;

// The first child with a bias decides for the whole container, so the order of the children
// matters when they differ. No value means that no child's width and height depend on each other.
std::optional<Orientation> firstBias(const std::vector<Node*>& children) {
  for (const Node* child : children) {
    if (std::optional<Orientation> bias = child->getContentBias()) return bias;
  }
  return std::nullopt;
}

// One dimension of a box: along its axis ("main") or across it ("cross").
struct Axis {
  // True when the main axis runs down: main sizes are then heights and cross sizes widths. In the
  // calls below, -1 as the other dimension means that it is not known.
  bool vertical;

  double min(const Node& c, double other) const { return vertical ? c.minHeight(other) : c.minWidth(other); }
  double pref(const Node& c, double other) const { return vertical ? c.prefHeight(other) : c.prefWidth(other); }
  double max(const Node& c, double other) const { return vertical ? c.maxHeight(other) : c.maxWidth(other); }
  double crossMin(const Node& c, double main) const { return vertical ? c.minWidth(main) : c.minHeight(main); }
  double crossPref(const Node& c, double main) const { return vertical ? c.prefWidth(main) : c.prefHeight(main); }
  double crossMax(const Node& c, double main) const { return vertical ? c.maxWidth(main) : c.maxHeight(main); }
  // Whether the child's extent along the axis depends on the one across it.
  bool dependsOnCross(const Node& c) const {
    // A HORIZONTAL bias makes the height follow from the width, which is the main size only in a
    // vertical box. A child with no bias matches neither case.
    return c.getContentBias() == (vertical ? Orientation::HORIZONTAL : Orientation::VERTICAL);
  }
};

// Moves `sizes` toward `limits` by `amount` in equal shares among the
// children in `adjustable`; a child that reaches its limit leaves the share.
// Answers what could not be given or taken.
double distribute(std::vector<double>& sizes, const std::vector<double>& limits, std::vector<std::size_t> adjustable,
                  double amount) {
  const bool growing = amount > 0;
  // Children already at or past their limit go first. One past it would have room of the opposite
  // sign, and the step below would move it backwards.
  std::erase_if(adjustable, [&](std::size_t i) { return growing ? sizes[i] >= limits[i] : sizes[i] <= limits[i]; });
  // The tolerance keeps rounding remainders from starting further rounds. Each round either gives
  // every share in full and ends the loop, or drops at least one child, so the loop ends.
  while (std::abs(amount) > 1e-9 && !adjustable.empty()) {
    const double share = amount / static_cast<double>(adjustable.size());
    std::vector<std::size_t> left;
    for (std::size_t i : adjustable) {
      const double room = limits[i] - sizes[i];
      // Sizes 10, 10, 10 with limits 12, 100, 100 and an amount of 30: the share is 10, the first
      // takes 2 and the others 10 each. The remaining 8 gives those two 4 more, which ends at 12,
      // 24, 24.
      const double change = growing ? std::min(share, room) : std::max(share, room);
      sizes[i] += change;
      amount -= change;
      // The exact comparison works because min and max hand back `share` itself when it fits. A
      // child that took less is at its limit.
      if (change == share) left.push_back(i);
    }
    if (left.size() == adjustable.size()) break;  // every share given: nothing is left over
    adjustable = std::move(left);
  }
  return amount;
}

}  // namespace

// ---- Pane.

std::shared_ptr<Pane> Pane::create() { return std::shared_ptr<Pane>(new Pane("Pane"), UiDeleter()); }

// The pointers are borrowed from `children_`, which owns the nodes: use them before the list
// changes. Unmanaged children count neither for the sizes nor for the layout.
std::vector<Node*> Pane::managedChildren() const {
  std::vector<Node*> managed;
  managed.reserve(children_.size());
  for (const std::shared_ptr<Node>& child : children_) {
    if (child->isManaged()) managed.push_back(child.get());
  }
  return managed;
}

// The children do not count here, so a plain pane may be made smaller than what it holds.
double Pane::computeMinWidth(double) const { return horizontalInsets(); }
double Pane::computeMinHeight(double) const { return verticalInsets(); }

double Pane::computePrefWidth(double) const {
  // Both ends start at 0, so the origin is part of the extent. Children at -10 (30 wide) and 40
  // (20 wide) span -10 to 60, giving 70 plus the insets; a lone child at 40 still counts the gap
  // before it.
  double minX = 0;
  double maxX = 0;
  for (const Node* child : managedChildren()) {
    minX = std::min(minX, child->getLayoutX());
    maxX = std::max(maxX, child->getLayoutX() + autosize(*child).first);
  }
  return horizontalInsets() + maxX - minX;
}

double Pane::computePrefHeight(double) const {
  double minY = 0;
  double maxY = 0;
  for (const Node* child : managedChildren()) {
    minY = std::min(minY, child->getLayoutY());
    maxY = std::max(maxY, child->getLayoutY() + autosize(*child).second);
  }
  return verticalInsets() + maxY - minY;
}

// Children stay where their layout position puts them; just their sizes are worked out here.
void Pane::layoutChildren() {
  for (Node* child : managedChildren()) {
    const auto [w, h] = autosize(*child);
    child->resizeRelocate(child->getLayoutX(), child->getLayoutY(), w, h);
  }
}

// Moves the layout position of every child, managed or not, then brings the widgets along: with
// one scroll of the pane's own widget when that gives the same result, else by placing each child.
void Pane::scrollChildren(double dx, double dy) {
  // Checked before any child moves, since adding a NaN or an infinity would spoil the positions
  // for good.
  if (!std::isfinite(dx) || !std::isfinite(dy)) {
    throw core::InvalidArgumentFailure("Pane: a scroll distance is not finite");
  }
  if (dx == 0 && dy == 0) return;
  QWidget* own = widget();
  // The one whole-pixel move every child widget makes, while they all make the same.
  std::optional<QPoint> shift;
  bool uniform = true;
  for (const std::shared_ptr<Node>& child : children_) {
    // Taken before the position changes, to compare with the rectangle after it.
    const QRect before = childWidgetRect(*child);
    child->layout_.x += dx;
    child->layout_.y += dy;
    QWidget* childWidget = child->widget();
    // Skips just the widget comparison; the layout position above has moved already, as it must
    // for each child.
    if (childWidget == nullptr || !uniform) continue;
    // A QRect holds whole pixels, so children at different fractions of a pixel can move by
    // different amounts for the same distance. One scroll cannot do that.
    const QRect after = childWidgetRect(*child);
    const QPoint by = after.topLeft() - before.topLeft();
    // A widget that is not where its layout bounds put it is placed anew.
    uniform = after.size() == before.size() && childWidget->geometry() == before && (!shift || *shift == by);
    shift = by;
  }
  // Without a widget of its own the pane has nothing to scroll or place; the new layout positions
  // are enough.
  if (own == nullptr) return;
  // Qt scrolls only a shown widget.
  if (uniform && own->isVisible()) {
    // QWidget::scroll moves the child widgets together with the pixels. A shift of zero needs no
    // call: the fraction stays in the layout positions and counts in the next scroll.
    if (shift && !shift->isNull()) own->scroll(shift->x(), shift->y());
    return;
  }
  // Reached when the pane is hidden or the widgets do not share one move.
  for (const std::shared_ptr<Node>& child : children_) child->placeWidget();
}

// ---- StackPane.

std::shared_ptr<StackPane> StackPane::create() { return std::shared_ptr<StackPane>(new StackPane(), UiDeleter()); }

void StackPane::setAlignment(Pos alignment) {
  if (alignment_.setCode(alignment)) requestLayout();
}

// The alignment is kept on the child, so it can be set before the child has a parent; there is
// then no layout to request. No value gives the choice back to the pane's own alignment.
void StackPane::setAlignment(const std::shared_ptr<Node>& child, std::optional<Pos> alignment) {
  if (!child) throw core::NullPointerFailure("child");
  if (child->stackAlignment_ == alignment) return;
  child->stackAlignment_ = alignment;
  if (std::shared_ptr<Node> parent = child->getParent()) parent->requestLayout();
}

void StackPane::setMargin(const std::shared_ptr<Node>& child, const Insets& margin) {
  if (!child) throw core::NullPointerFailure("child");
  if (child->stackMargin_ == margin) return;
  child->stackMargin_ = margin;
  if (std::shared_ptr<Node> parent = child->getParent()) parent->requestLayout();
}

void StackPane::applyStyle(const css::ComputedStyle& style) {
  Pane::applyStyle(style);
  if (alignment_.setStyle(styleAlignment(style))) requestLayout();
}

std::optional<Orientation> StackPane::getContentBias() const { return firstBias(managedChildren()); }

// A child's sizes count its margin.
double StackPane::computeMinWidth(double height) const {
  // The clamp to 0 matters: a height smaller than the insets would turn negative and be taken for
  // an unknown one.
  const double inner = height < 0 ? -1 : std::max(0.0, height - verticalInsets());
  double largest = 0;
  for (const Node* child : managedChildren()) {
    const Insets& margin = child->stackMargin_;
    // With 50 high, insets of 20 and margins of 5 above and below, the inner height is 30 and the
    // child is asked for its width at 20.
    const double across = inner < 0 ? -1 : std::max(0.0, inner - margin.top - margin.bottom);
    // The children share one area, so the largest counts, not the sum.
    largest = std::max(largest, margin.left + child->minWidth(across) + margin.right);
  }
  return horizontalInsets() + largest;
}

double StackPane::computeMinHeight(double width) const {
  const double inner = width < 0 ? -1 : std::max(0.0, width - horizontalInsets());
  double largest = 0;
  for (const Node* child : managedChildren()) {
    const Insets& margin = child->stackMargin_;
    const double across = inner < 0 ? -1 : std::max(0.0, inner - margin.left - margin.right);
    largest = std::max(largest, margin.top + child->minHeight(across) + margin.bottom);
  }
  return verticalInsets() + largest;
}

double StackPane::computePrefWidth(double height) const {
  const double inner = height < 0 ? -1 : std::max(0.0, height - verticalInsets());
  double largest = 0;
  for (const Node* child : managedChildren()) {
    const Insets& margin = child->stackMargin_;
    const double across = inner < 0 ? -1 : std::max(0.0, inner - margin.top - margin.bottom);
    // The preferred size is held within the child's own limits before the margins are added:
    // preferred 300 with a maximum of 200 and margins of 5 counts as 210.
    largest = std::max(
        largest, margin.left + bounded(child->minWidth(across), child->prefWidth(across), child->maxWidth(across)) +
                     margin.right);
  }
  return horizontalInsets() + largest;
}

double StackPane::computePrefHeight(double width) const {
  const double inner = width < 0 ? -1 : std::max(0.0, width - horizontalInsets());
  double largest = 0;
  for (const Node* child : managedChildren()) {
    const Insets& margin = child->stackMargin_;
    // The height is asked for the width left inside the side margins, so a child whose height
    // follows from its width answers for the width it can really have.
    const double across = inner < 0 ? -1 : std::max(0.0, inner - margin.left - margin.right);
    largest = std::max(
        largest, margin.top + bounded(child->minHeight(across), child->prefHeight(across), child->maxHeight(across)) +
                     margin.bottom);
  }
  return verticalInsets() + largest;
}

void StackPane::layoutChildren() {
  const double width = std::max(0.0, getWidth() - horizontalInsets());
  const double height = std::max(0.0, getHeight() - verticalInsets());
  // Each child gets the whole inner area less its own margin, so the areas overlap. Alignment
  // shows when a child does not fill its area.
  for (Node* child : managedChildren()) {
    const Pos alignment = child->stackAlignment_.value_or(getAlignment());
    const Insets& margin = child->stackMargin_;
    layoutInArea(*child, snappedLeftInset() + margin.left, snappedTopInset() + margin.top,
                 std::max(0.0, width - margin.left - margin.right), std::max(0.0, height - margin.top - margin.bottom),
                 hposOf(alignment), vposOf(alignment), true, true);
  }
}

// ---- Boxes.

std::shared_ptr<HBox> HBox::create() { return std::shared_ptr<HBox>(new HBox(), UiDeleter()); }
std::shared_ptr<VBox> VBox::create() { return std::shared_ptr<VBox>(new VBox(), UiDeleter()); }

// `fill_` belongs to Box and means filling across the axis: the height here, the width in VBox.
void HBox::setFillHeight(bool fill) {
  if (fill == fill_) return;
  fill_ = fill;
  requestLayout();
}

void VBox::setFillWidth(bool fill) {
  if (fill == fill_) return;
  fill_ = fill;
  requestLayout();
}

void Box::setSpacing(double spacing) {
  if (spacing_.setCode(spacing)) requestLayout();
}

void Box::setAlignment(Pos alignment) {
  if (alignment_.setCode(alignment)) requestLayout();
}

void Box::applyStyle(const css::ComputedStyle& style) {
  Pane::applyStyle(style);
  std::optional<double> spacing = styleLength(style, "-fx-spacing", paintedStyle().font.size);
  // A negative spacing from a style counts as none given.
  if (spacing && *spacing < 0) spacing.reset();
  bool changed = spacing_.setStyle(spacing);
  // `setStyle` stands before the `||` on purpose: the other way round, a changed spacing would
  // skip it and leave the old alignment in place.
  changed = alignment_.setStyle(styleAlignment(style)) || changed;
  if (changed) requestLayout();
}

std::optional<Orientation> Box::getContentBias() const { return firstBias(managedChildren()); }

Priority Box::growOf(const Node& child) const {
  // A child without an entry has the priority NEVER and takes no part in sharing out spare space.
  const auto found = grow_.find(child.weak_from_this());
  return found == grow_.end() ? Priority::NEVER : found->second;
}

void Box::setGrow(const std::shared_ptr<Node>& child, Priority priority) {
  if (!child) return;
  // The keys are weak and do not keep a child alive, so entries of children that are gone are
  // cleared here, or the map would keep growing.
  std::erase_if(grow_, [](const auto& entry) { return entry.first.expired(); });
  grow_[child] = priority;
  requestLayout();
}

// Works out each child's length along the axis. With `minimum`, or with a negative `mainArea`,
// these are the children's own sizes; otherwise they are shrunk or grown toward the area's length.
std::vector<double> Box::mainSizes(const std::vector<Node*>& children, double mainArea, double crossArea,
                                   bool minimum) const {
  const Axis axis{vertical_};
  const std::size_t n = children.size();
  std::vector<double> sizes(n);
  std::vector<double> mins(n);
  std::vector<double> maxes(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Node& child = *children[i];
    double other = -1;
    if (crossArea >= 0 && axis.dependsOnCross(child)) {
      // Finds the cross size the child will really get before asking for its length. In a filling
      // VBox 300 wide, a child with a maximum width of 200 is asked for its height at 200; without
      // filling and with a preferred width of 120, at 120.
      const double pref = fill_ ? crossArea : std::min(axis.crossPref(child, -1), crossArea);
      other = bounded(axis.crossMin(child, -1), pref, axis.crossMax(child, -1));
    }
    mins[i] = axis.min(child, other);
    maxes[i] = axis.max(child, other);
    sizes[i] = minimum ? mins[i] : bounded(mins[i], axis.pref(child, other), maxes[i]);
  }
  // The check for no children also protects the next line, where `n - 1` would wrap around to a
  // huge number.
  if (minimum || mainArea < 0 || n == 0) return sizes;
  // An area of 100 with a spacing of 10 and three children of 30 leaves 100 - 20 - 90 = -10, so
  // the children have to shrink.
  double extra = mainArea - getSpacing() * static_cast<double>(n - 1);
  for (double size : sizes) extra -= size;
  if (extra < 0) {
    std::vector<std::size_t> all(n);
    for (std::size_t i = 0; i < n; ++i) all[i] = i;
    // Every child shrinks, whatever its priority, but not below its minimum. What cannot be taken
    // is dropped, and the children then run past the area.
    distribute(sizes, mins, std::move(all), extra);
  } else if (extra > 0) {
    // SOMETIMES children get just what the ALWAYS children could not take. With 50 to spare and
    // room for 30 in the one ALWAYS child, 20 go on to them; anything still left stays empty.
    for (Priority priority : {Priority::ALWAYS, Priority::SOMETIMES}) {
      std::vector<std::size_t> growing;
      for (std::size_t i = 0; i < n; ++i) {
        if (growOf(*children[i]) == priority) growing.push_back(i);
      }
      extra = distribute(sizes, maxes, std::move(growing), extra);
      if (extra <= 0) break;
    }
  }
  return sizes;
}

double Box::crossSize(const std::vector<Node*>& children, double mainArea, double crossArea, bool minimum) const {
  const Axis axis{vertical_};
  // The lengths along the axis come first, as a child's cross size may follow from them. They are
  // the preferred ones, fitted to `mainArea` if known, even when the minimum cross size is wanted.
  const std::vector<double> sizes = mainSizes(children, mainArea, crossArea, false);
  double largest = 0;
  for (std::size_t i = 0; i < children.size(); ++i) {
    const Node& child = *children[i];
    // A child whose length depends on its cross size is asked without a length; passing one would
    // make each size wait for the other.
    const double main = axis.dependsOnCross(child) ? -1 : sizes[i];
    const double size =
        minimum ? axis.crossMin(child, main)
                : bounded(axis.crossMin(child, main), axis.crossPref(child, main), axis.crossMax(child, main));
    largest = std::max(largest, size);
  }
  return largest;
}

double Box::computeMinWidth(double height) const {
  const std::vector<Node*> children = managedChildren();
  // In a vertical box the width is the cross size, so the child with the largest minimum decides;
  // otherwise the minimum widths and the gaps add up.
  if (vertical_) {
    const double inner = height < 0 ? -1 : std::max(0.0, height - verticalInsets());
    return horizontalInsets() + crossSize(children, inner, -1, true);
  }
  const double inner = height < 0 ? -1 : std::max(0.0, height - verticalInsets());
  // The size is unsigned, so an empty box needs its own case. Three children of 20, 30 and 40 with
  // a spacing of 5 make 10 + 90 = 100.
  double total = children.empty() ? 0 : getSpacing() * static_cast<double>(children.size() - 1);
  for (double size : mainSizes(children, -1, inner, true)) total += size;
  return horizontalInsets() + total;
}

double Box::computePrefWidth(double height) const {
  const std::vector<Node*> children = managedChildren();
  const double inner = height < 0 ? -1 : std::max(0.0, height - verticalInsets());
  if (vertical_) return horizontalInsets() + crossSize(children, inner, -1, false);
  double total = children.empty() ? 0 : getSpacing() * static_cast<double>(children.size() - 1);
  // The main length is passed as unknown, so nothing is shrunk or grown and the sum is what the
  // children would like.
  for (double size : mainSizes(children, -1, inner, false)) total += size;
  return horizontalInsets() + total;
}

double Box::computeMinHeight(double width) const {
  const std::vector<Node*> children = managedChildren();
  const double inner = width < 0 ? -1 : std::max(0.0, width - horizontalInsets());
  if (!vertical_) return verticalInsets() + crossSize(children, inner, -1, true);
  double total = children.empty() ? 0 : getSpacing() * static_cast<double>(children.size() - 1);
  for (double size : mainSizes(children, -1, inner, true)) total += size;
  return verticalInsets() + total;
}

double Box::computePrefHeight(double width) const {
  const std::vector<Node*> children = managedChildren();
  const double inner = width < 0 ? -1 : std::max(0.0, width - horizontalInsets());
  // In a horizontal box a known width is first shared among the children, and each height is then
  // asked for the child's share: one that grows to 150 answers for 150, not for its preferred
  // width.
  if (!vertical_) return verticalInsets() + crossSize(children, inner, -1, false);
  double total = children.empty() ? 0 : getSpacing() * static_cast<double>(children.size() - 1);
  for (double size : mainSizes(children, -1, inner, false)) total += size;
  return verticalInsets() + total;
}

void Box::layoutChildren() {
  const std::vector<Node*> children = managedChildren();
  // Also keeps `children.size() - 1` below from wrapping around.
  if (children.empty()) return;
  const double width = std::max(0.0, getWidth() - horizontalInsets());
  const double height = std::max(0.0, getHeight() - verticalInsets());
  const double main = vertical_ ? height : width;
  const double cross = vertical_ ? width : height;
  const std::vector<double> sizes = mainSizes(children, main, cross, false);
  // The sizes and gaps together form one block, which the alignment then places within the main
  // length; the children keep their order without extra gaps.
  double used = getSpacing() * static_cast<double>(children.size() - 1);
  for (double size : sizes) used += size;
  const HPos hpos = hposOf(getAlignment());
  const VPos vpos = vposOf(getAlignment());
  double position =
      vertical_ ? snappedTopInset() + offset(main, used, vpos) : snappedLeftInset() + offset(main, used, hpos);
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (vertical_) {
      // Along the axis the area is exactly the child's size, and the alignment there is already in
      // `position`, hence TOP and a fixed fill. Across the axis `hpos` and `fill_` decide.
      layoutInArea(*children[i], snappedLeftInset(), position, width, sizes[i], hpos, VPos::TOP, fill_, true);
    } else {
      layoutInArea(*children[i], position, snappedTopInset(), sizes[i], height, HPos::LEFT, vpos, true, fill_);
    }
    // Steps by the same spacing that was counted in `used`, so the last child ends where the block
    // does.
    position += sizes[i] + getSpacing();
  }
}

}  // namespace vesk::ui::toolkit
