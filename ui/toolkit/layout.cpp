// The layout protocol of nodes, regions and controls: size answers, layout
// requests and passes, and the placement of widgets from layout bounds.

#include <QSize>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "ui/toolkit/node.hpp"
#include "ui/toolkit/region.hpp"

namespace vesk::ui::toolkit {
namespace {

constexpr double kLargest = std::numeric_limits<double>::max();

// A hint's extent: Qt marks "no hint" with a negative value.
double hinted(int value) { return value < 0 ? 0.0 : static_cast<double>(value); }

// Qt geometry is whole pixels: edges are rounded so that neighbours meet.
int pixel(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);
  if (rounded >= static_cast<double>(std::numeric_limits<int>::max() / 2)) return std::numeric_limits<int>::max() / 2;
  if (rounded <= static_cast<double>(std::numeric_limits<int>::min() / 2)) return std::numeric_limits<int>::min() / 2;
  return static_cast<int>(rounded);
}

double snapped(double value) { return std::round(value); }

// The widget's height for `width` where it has one, else its hinted height.
double widgetHeight(const QWidget& widget, double width, bool minimum) {
  if (!minimum && width >= 0 && widget.hasHeightForWidth()) {
    const int height = widget.heightForWidth(pixel(width));
    if (height >= 0) return height;
  }
  return hinted(minimum ? widget.minimumSizeHint().height() : widget.sizeHint().height());
}

}  // namespace

// ---- Nodes: answers from the widget.

double Node::minWidth(double) const { return widget_ ? hinted(widget_->minimumSizeHint().width()) : 0.0; }
double Node::minHeight(double width) const { return widget_ ? widgetHeight(*widget_, width, true) : 0.0; }
double Node::prefWidth(double) const { return widget_ ? hinted(widget_->sizeHint().width()) : 0.0; }
double Node::prefHeight(double width) const { return widget_ ? widgetHeight(*widget_, width, false) : 0.0; }
double Node::maxWidth(double) const { return kLargest; }
double Node::maxHeight(double) const { return kLargest; }

std::optional<Orientation> Node::getContentBias() const {
  if (widget_ && widget_->hasHeightForWidth()) return Orientation::HORIZONTAL;
  return std::nullopt;
}

void Node::applyStyle(const css::ComputedStyle&) {}

void Node::setManaged(bool managed) {
  if (managed == layout_.managed) return;
  layout_.managed = managed;
  // The parent's sizes and placement change; the node itself does not.
  if (std::shared_ptr<Node> parent = getParent()) parent->requestLayout();
}

void Node::requestLayout() {
  layout_.needsLayout = true;
  Node* at = this;
  for (std::shared_ptr<Node> parent = getParent(); parent; parent = parent->getParent()) {
    // A pass under way at the parent reaches this node after it; a marked
    // parent has marked ancestors.
    if (parent->layout_.performingLayout || parent->layout_.needsLayout) return;
    parent->layout_.needsLayout = true;
    at = parent.get();
  }
  if (at->layout_.rootListener) {
    const std::function<void()> listener = at->layout_.rootListener;
    listener();
  }
}

void Node::layout() {
  if (!layout_.needsLayout) return;
  layout_.needsLayout = false;
  {
    layout_.performingLayout = true;
    struct Done {
      LayoutState& state;
      ~Done() { state.performingLayout = false; }
    } done{layout_};
    layoutChildren();
  }
  const std::span<const std::shared_ptr<Node>> children = childNodes();
  for (std::size_t i = 0; i < children.size(); ++i) {
    const std::shared_ptr<Node> child = childNodes()[i];
    child->layout();
  }
}

void Node::resizeRelocate(double x, double y, double width, double height) {
  const bool resized = width != layout_.width || height != layout_.height;
  const bool moved = x != layout_.x || y != layout_.y;
  if (!resized && !moved) return;
  layout_.x = x;
  layout_.y = y;
  layout_.width = width;
  layout_.height = height;
  placeWidget();
  if (!resized) return;
  // Mirrored children hang from the right edge.
  if (getEffectiveNodeOrientation() == NodeOrientation::RIGHT_TO_LEFT) placeChildWidgets();
  requestLayout();
}

void Node::setNodeOrientation(NodeOrientation orientation) {
  if (orientation == layout_.orientation) return;
  const NodeOrientation before = getEffectiveNodeOrientation();
  layout_.orientation = orientation;
  if (widget_ != nullptr) {
    switch (orientation) {
      case NodeOrientation::LEFT_TO_RIGHT: widget_->setLayoutDirection(Qt::LeftToRight); break;
      case NodeOrientation::RIGHT_TO_LEFT: widget_->setLayoutDirection(Qt::RightToLeft); break;
      case NodeOrientation::INHERIT: widget_->unsetLayoutDirection(); break;
    }
  }
  if (getEffectiveNodeOrientation() != before) orientationChanged();
  requestLayout();
}

NodeOrientation Node::getEffectiveNodeOrientation() const {
  for (const Node* at = this; at != nullptr; at = at->parent_.lock().get()) {
    if (at->layout_.orientation != NodeOrientation::INHERIT) return at->layout_.orientation;
  }
  return NodeOrientation::LEFT_TO_RIGHT;
}

void Node::orientationChanged() {
  placeChildWidgets();
  for (const std::shared_ptr<Node>& child : childNodes()) {
    if (child->layout_.orientation == NodeOrientation::INHERIT) child->orientationChanged();
  }
}

void Node::placeWidget() {
  if (widget_ == nullptr) return;
  if (std::shared_ptr<Node> parent = getParent()) {
    parent->placeChildWidget(*this, *widget_);
    return;
  }
  const int left = pixel(layout_.x);
  const int top = pixel(layout_.y);
  widget_->setGeometry(left, top, pixel(layout_.x + layout_.width) - left, pixel(layout_.y + layout_.height) - top);
}

void Node::placeChildWidgets() {
  for (const std::shared_ptr<Node>& child : childNodes()) child->placeWidget();
}

void Node::placeChildWidget(Node& child, QWidget& widget) {
  int left = pixel(child.layout_.x);
  int right = pixel(child.layout_.x + child.layout_.width);
  const int top = pixel(child.layout_.y);
  const int bottom = pixel(child.layout_.y + child.layout_.height);
  if (getEffectiveNodeOrientation() == NodeOrientation::RIGHT_TO_LEFT) {
    const int width = pixel(layout_.width);
    const int mirroredLeft = width - right;
    right = width - left;
    left = mirroredLeft;
  }
  widget.setGeometry(left, top, right - left, bottom - top);
}

// ---- Regions.

Region::Region(std::string type, std::unique_ptr<QWidget> widget, std::vector<std::string> styleClasses)
    : Node(std::move(type), std::move(widget), std::move(styleClasses)) {}

void Region::setSize(double& field, double value) {
  if (value < 0) value = USE_COMPUTED_SIZE;
  if (value == field) return;
  field = value;
  requestLayout();
}

void Region::setMinWidth(double value) { setSize(minWidth_, value); }
void Region::setPrefWidth(double value) { setSize(prefWidth_, value); }
void Region::setMaxWidth(double value) { setSize(maxWidth_, value); }
void Region::setMinHeight(double value) { setSize(minHeight_, value); }
void Region::setPrefHeight(double value) { setSize(prefHeight_, value); }
void Region::setMaxHeight(double value) { setSize(maxHeight_, value); }
void Region::setMinSize(double width, double height) {
  setMinWidth(width);
  setMinHeight(height);
}
void Region::setPrefSize(double width, double height) {
  setPrefWidth(width);
  setPrefHeight(height);
}
void Region::setMaxSize(double width, double height) {
  setMaxWidth(width);
  setMaxHeight(height);
}

void Region::setPadding(const Insets& padding) {
  if (padding == padding_) return;
  padding_ = padding;
  requestLayout();
}

void Region::setBorderInsets(const Insets& border) {
  if (border == border_) return;
  border_ = border;
  requestLayout();
}

double Region::snappedTopInset() const { return snapped(padding_.top + border_.top); }
double Region::snappedRightInset() const { return snapped(padding_.right + border_.right); }
double Region::snappedBottomInset() const { return snapped(padding_.bottom + border_.bottom); }
double Region::snappedLeftInset() const { return snapped(padding_.left + border_.left); }

double Region::minWidth(double height) const { return minWidth_ >= 0 ? minWidth_ : computeMinWidth(height); }
double Region::minHeight(double width) const { return minHeight_ >= 0 ? minHeight_ : computeMinHeight(width); }
double Region::prefWidth(double height) const { return prefWidth_ >= 0 ? prefWidth_ : computePrefWidth(height); }
double Region::prefHeight(double width) const { return prefHeight_ >= 0 ? prefHeight_ : computePrefHeight(width); }
double Region::maxWidth(double height) const { return maxWidth_ >= 0 ? maxWidth_ : computeMaxWidth(height); }
double Region::maxHeight(double width) const { return maxHeight_ >= 0 ? maxHeight_ : computeMaxHeight(width); }

double Region::computeMinWidth(double) const { return horizontalInsets(); }
double Region::computeMinHeight(double) const { return verticalInsets(); }
double Region::computePrefWidth(double) const { return horizontalInsets(); }
double Region::computePrefHeight(double) const { return verticalInsets(); }
double Region::computeMaxWidth(double) const { return kLargest; }
double Region::computeMaxHeight(double) const { return kLargest; }

// ---- Controls.

Control::Control(std::string type, std::unique_ptr<QWidget> widget, std::vector<std::string> styleClasses)
    : Region(std::move(type), std::move(widget), std::move(styleClasses)) {}

double Control::computeMinWidth(double height) const { return Node::minWidth(height) + horizontalInsets(); }
double Control::computePrefWidth(double height) const { return Node::prefWidth(height) + horizontalInsets(); }
double Control::computeMinHeight(double width) const {
  return Node::minHeight(width < 0 ? width : std::max(0.0, width - horizontalInsets())) + verticalInsets();
}
double Control::computePrefHeight(double width) const {
  return Node::prefHeight(width < 0 ? width : std::max(0.0, width - horizontalInsets())) + verticalInsets();
}
double Control::computeMaxWidth(double height) const { return prefWidth(height); }
double Control::computeMaxHeight(double width) const { return prefHeight(width); }

}  // namespace vesk::ui::toolkit
