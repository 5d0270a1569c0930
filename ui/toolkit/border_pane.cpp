// The border pane's slots and placement.

#include "ui/toolkit/border_pane.hpp"

#include <algorithm>

#include "ui/toolkit/pane_placement.hpp"

namespace vesk::ui::toolkit {
namespace {

using placement::bounded;

// An empty slot counts as zero, so the callers can sum and compare slots without null checks. The
// preferred size is held between the node's minimum and maximum, all three asked for the same
// height; -1 stands for no given height.
double prefWidthOf(const Node* node, double height) {
  return node == nullptr ? 0.0 : bounded(node->minWidth(height), node->prefWidth(height), node->maxWidth(height));
}

double prefHeightOf(const Node* node, double width) {
  return node == nullptr ? 0.0 : bounded(node->minHeight(width), node->prefHeight(width), node->maxHeight(width));
}

double minWidthOf(const Node* node) { return node == nullptr ? 0.0 : node->minWidth(-1); }
double minHeightOf(const Node* node) { return node == nullptr ? 0.0 : node->minHeight(-1); }

}  // namespace

std::shared_ptr<BorderPane> BorderPane::create() { return std::shared_ptr<BorderPane>(new BorderPane(), UiDeleter()); }

BorderPane::BorderPane(std::string type, std::vector<std::string> styleClasses)
    : Pane(std::move(type), std::move(styleClasses)) {
  // Keeps the slots in step with the child list when a node is taken out of it directly rather
  // than through a setter.
  getChildren().addChangeListener([this](const ObservableList<std::shared_ptr<Node>>::Change&) {
    for (std::shared_ptr<Node>& node : slots_) {
      if (node && !getChildren().contains(node)) node.reset();
    }
  });
}

void BorderPane::setSlot(Slot slot, std::shared_ptr<Node> node) {
  requireUiThread();
  if (node == slots_[slot]) return;
  // A node moved from another slot leaves that one.
  for (std::shared_ptr<Node>& other : slots_) {
    if (node && other == node) other.reset();
  }
  // Moving the pointer out empties the slot before the removal notifies the listener, and `old`
  // keeps the node alive until the method ends.
  const std::shared_ptr<Node> old = std::move(slots_[slot]);
  if (old) getChildren().remove(old);
  // A node that came from another slot of this pane is still in the child list, so it must not be
  // added a second time.
  if (node && !getChildren().contains(node)) getChildren().add(node);
  slots_[slot] = std::move(node);
  requestLayout();
}

// An unmanaged node keeps its slot and its place among the children, but it takes no space and is
// not placed by the layout.
const Node* BorderPane::managedSlot(Slot slot) const {
  const std::shared_ptr<Node>& node = slots_[slot];
  return node && node->isManaged() ? node.get() : nullptr;
}

double BorderPane::computeMinWidth(double) const {
  const double middle =
      minWidthOf(managedSlot(kLeft)) + minWidthOf(managedSlot(kCenter)) + minWidthOf(managedSlot(kRight));
  // The widest of the three bands decides: with left 50, centre 100, right 30 and a top of 200,
  // the content needs 200, not 180.
  return horizontalInsets() + std::max({middle, minWidthOf(managedSlot(kTop)), minWidthOf(managedSlot(kBottom))});
}

double BorderPane::computeMinHeight(double) const {
  const double middle =
      std::max({minHeightOf(managedSlot(kLeft)), minHeightOf(managedSlot(kCenter)), minHeightOf(managedSlot(kRight))});
  return verticalInsets() + minHeightOf(managedSlot(kTop)) + middle + minHeightOf(managedSlot(kBottom));
}

double BorderPane::computePrefWidth(double) const {
  const double middle = prefWidthOf(managedSlot(kLeft), -1) + prefWidthOf(managedSlot(kCenter), -1) +
                        prefWidthOf(managedSlot(kRight), -1);
  return horizontalInsets() +
         std::max({middle, prefWidthOf(managedSlot(kTop), -1), prefWidthOf(managedSlot(kBottom), -1)});
}

double BorderPane::computePrefHeight(double width) const {
  // A negative width means unknown and is passed on as -1. For width 300, insets of 20, left 50
  // and right 30, the top and bottom are measured at 280 and the centre at 200.
  const double inner = width >= 0 ? std::max(0.0, width - horizontalInsets()) : -1;
  const double left = prefWidthOf(managedSlot(kLeft), -1);
  const double right = prefWidthOf(managedSlot(kRight), -1);
  const double centreWidth = inner >= 0 ? std::max(0.0, inner - left - right) : -1;
  const double middle = std::max({prefHeightOf(managedSlot(kLeft), -1), prefHeightOf(managedSlot(kCenter), centreWidth),
                                  prefHeightOf(managedSlot(kRight), -1)});
  return verticalInsets() + prefHeightOf(managedSlot(kTop), inner) + middle + prefHeightOf(managedSlot(kBottom), inner);
}

// Each slot takes its share from what the earlier ones left, in the order top, bottom, left,
// right, centre, so in a small pane the later ones shrink first. In a content height of 100, a top
// of 70 leaves a bottom that prefers 50 only 30, and the middle band 0.
void BorderPane::layoutChildren() {
  const double x = snappedLeftInset();
  double y = snappedTopInset();
  const double width = std::max(0.0, getWidth() - horizontalInsets());
  double height = std::max(0.0, getHeight() - verticalInsets());
  if (const Node* top = managedSlot(kTop)) {
    const double h = std::min(height, prefHeightOf(top, width));
    placement::layoutInArea(*slots_[kTop], x, y, width, h, HPos::LEFT, VPos::TOP, true, true);
    y += h;
    height -= h;
  }
  if (const Node* bottom = managedSlot(kBottom)) {
    const double h = std::min(height, prefHeightOf(bottom, width));
    // Placed up from the lower edge; `y` stays put because the middle band starts there.
    placement::layoutInArea(*slots_[kBottom], x, y + height - h, width, h, HPos::LEFT, VPos::BOTTOM, true, true);
    height -= h;
  }
  double left = x;
  double middle = width;
  if (const Node* node = managedSlot(kLeft)) {
    // Asked at the band's final height, unlike the pref computations, which pass -1.
    const double w = std::min(middle, prefWidthOf(node, height));
    placement::layoutInArea(*slots_[kLeft], left, y, w, height, HPos::LEFT, VPos::TOP, true, true);
    left += w;
    middle -= w;
  }
  if (const Node* node = managedSlot(kRight)) {
    const double w = std::min(middle, prefWidthOf(node, height));
    // `left` and `middle` already exclude the left node: with x 0, width 300 and left 50, a right
    // node of 30 starts at 50 + 250 - 30 = 270, and the centre gets 220 from 50.
    placement::layoutInArea(*slots_[kRight], left + middle - w, y, w, height, HPos::RIGHT, VPos::TOP, true, true);
    middle -= w;
  }
  if (managedSlot(kCenter) != nullptr) {
    placement::layoutInArea(*slots_[kCenter], left, y, middle, height, HPos::CENTER, VPos::CENTER, true, true);
  }
}

}  // namespace vesk::ui::toolkit
