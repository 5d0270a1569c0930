// The layout protocol of nodes, regions and controls: size answers, layout
// requests and passes, and the placement of widgets from layout bounds.

#include <QRect>
#include <QSize>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "ui/toolkit/node.hpp"
#include "ui/toolkit/region.hpp"
#include "ui/toolkit/style_layout.hpp"

namespace vesk::ui::toolkit {
namespace {

constexpr double kLargest = std::numeric_limits<double>::max();

// A hint's extent: Qt marks "no hint" with a negative value.
double hinted(int value) { return value < 0 ? 0.0 : static_cast<double>(value); }

// Qt geometry is whole pixels: edges are rounded (halves away from zero) so
// that neighbours meet. NaN gives 0; far values saturate at half the int
// range, which leaves room for the differences Qt takes.
int pixel(double value) {
  constexpr double kLimit = std::numeric_limits<int>::max() / 2;
  if (std::isnan(value)) return 0;
  if (value >= kLimit) return static_cast<int>(kLimit);
  if (value <= -kLimit) return -static_cast<int>(kLimit);
  return static_cast<int>(value >= 0 ? value + 0.5 : value - 0.5);
}

double snapped(double value) { return std::round(value); }

// A translation that is not finite moves nothing.
double translation(double value) { return std::isfinite(value) ? value : 0.0; }

}  // namespace

// ---- Nodes: answers from the widget.

const Node::Hints& Node::hints() const {
  Hints& hints = layout_.hints;
  if (hints.valid) return hints;
  if (widget_ == nullptr) {
    hints = Hints{};  // a widget Qt deleted hints nothing
    return hints;
  }
  hints.valid = true;
  const QSize pref = widgetSizeHint();
  const QSize min = widget_->minimumSizeHint();
  hints.prefWidth = pref.width();
  hints.prefHeight = pref.height();
  hints.minWidth = min.width();
  hints.minHeight = min.height();
  hints.heightForWidth = widget_->hasHeightForWidth();
  return hints;
}

QSize Node::widgetSizeHint() const { return widget_->sizeHint(); }

double Node::minWidth(double) const { return hinted(hints().minWidth); }
double Node::minHeight(double) const { return hinted(hints().minHeight); }
double Node::prefWidth(double) const { return hinted(hints().prefWidth); }

// The widget's height for `width` where it has one.
double Node::prefHeight(double width) const {
  const Hints& hints = this->hints();
  if (width >= 0 && hints.heightForWidth && widget_ != nullptr) {
    const int height = widget_->heightForWidth(pixel(width));
    if (height >= 0) return height;
  }
  return hinted(hints.prefHeight);
}
double Node::maxWidth(double) const { return kLargest; }
double Node::maxHeight(double) const { return kLargest; }

std::optional<Orientation> Node::getContentBias() const {
  if (hints().heightForWidth) return Orientation::HORIZONTAL;
  return std::nullopt;
}

void Node::applyStyle(const css::ComputedStyle&) {}

void Node::setParentNode(const std::shared_ptr<Node>& parent) {
  parent_ = parent;
  layout_.parent = parent.get();
  layout_.hints.valid = false;  // the new parent's style may reach the widget
  parentProperty_.set(parent);
  setSceneTree(parent ? parent->getScene() : rootOf_.lock());
}

void Node::orphan() noexcept {
  parent_.reset();
  layout_.parent = nullptr;
  layout_.hints.valid = false;
  parentProperty_.forget();
}

void Node::hintsChanged(bool children) {
  layout_.hints.valid = false;
  if (children) {
    for (const std::shared_ptr<Node>& child : childNodes()) child->layout_.hints.valid = false;
  }
}

// The parent's sizes and placement change with the managed flag; the node
// itself does not.
void Node::watchShowing() {
  managed_.addListener(InvalidationListener::of([this](Observable&) {
    if (layout_.parent != nullptr) layout_.parent->requestLayout();
  }));
  visible_.addListener(InvalidationListener::of([this](Observable&) { applyWidgetShown(); }));
}

std::shared_ptr<BooleanProperty> Node::managedProperty() { return sharedObservable(shared_from_this(), managed_); }

std::shared_ptr<BooleanProperty> Node::visibleProperty() { return sharedObservable(shared_from_this(), visible_); }

void Node::showChildWidget(Node& child, bool shown) {
  child.parentShows_ = shown;
  child.applyWidgetShown();
}

void Node::applyWidgetShown() {
  if (widget_ == nullptr) return;
  // A widget with no parent would show as a window of its own.
  const bool show = parentShows_ && visible_.get() && widget_->parentWidget() != nullptr;
  if (show == widget_->isHidden()) widget_->setVisible(show);
}

void Node::requestLayout() {
  // A node asks for a layout when something of its own changed, which may
  // have changed its widget's hints.
  layout_.hints.valid = false;
  markForLayout();
}

void Node::markForLayout() {
  layout_.needsLayout = true;
  Node* at = this;
  for (Node* parent = layout_.parent; parent != nullptr; parent = parent->layout_.parent) {
    // A pass under way at the parent reaches this node after it; a marked
    // parent has marked ancestors.
    if (parent->layout_.performingLayout || parent->layout_.needsLayout) return;
    parent->layout_.needsLayout = true;
    at = parent;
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
  // A child's pass may change this node's children: each is looked up afresh.
  for (std::size_t i = 0; i < childNodes().size(); ++i) {
    const std::shared_ptr<Node>& at = childNodes()[i];
    if (!at->layout_.needsLayout) continue;
    const std::shared_ptr<Node> child = at;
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
  markForLayout();  // its children go where the new size puts them; its hints stay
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
  for (const Node* at = this; at != nullptr; at = at->layout_.parent) {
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
  if (layout_.parent != nullptr) {
    layout_.parent->placeChildWidget(*this, *widget_);
    return;
  }
  // The translation moves the widget off its slot, not the slot.
  const double x = layout_.x + translation(transforms_.translateX.get());
  const double y = layout_.y + translation(transforms_.translateY.get());
  const int left = pixel(x);
  const int top = pixel(y);
  widget_->setGeometry(left, top, pixel(x + layout_.width) - left, pixel(y + layout_.height) - top);
}

void Node::placeChildWidgets() {
  for (const std::shared_ptr<Node>& child : childNodes()) child->placeWidget();
}

void Node::placeChildWidget(Node& child, QWidget& widget) { widget.setGeometry(childWidgetRect(child)); }

QRect Node::childWidgetRect(const Node& child) const {
  // The translation moves the widget off its slot, not the slot.
  const double x = child.layout_.x + translation(child.transforms_.translateX.get());
  const double y = child.layout_.y + translation(child.transforms_.translateY.get());
  int left = pixel(x);
  int right = pixel(x + child.layout_.width);
  const int top = pixel(y);
  const int bottom = pixel(y + child.layout_.height);
  if (getEffectiveNodeOrientation() == NodeOrientation::RIGHT_TO_LEFT) {
    const int width = pixel(layout_.width);
    const int mirroredLeft = width - right;
    right = width - left;
    left = mirroredLeft;
  }
  return QRect(left, top, right - left, bottom - top);
}

// ---- Regions.

Region::Region(std::string type, std::unique_ptr<QWidget> widget, std::vector<std::string> styleClasses)
    : Parent(std::move(type), std::move(widget), std::move(styleClasses)) {}

void Region::setSize(StyledValue<double>& field, double value) {
  if (value < 0) value = USE_COMPUTED_SIZE;
  if (field.setCode(value)) requestLayout();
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
  codePadding_ = padding;
  updatePadding();
}

void Region::updatePadding() {
  const Insets& padding = stylePadding_ ? *stylePadding_ : codePadding_;
  if (padding == padding_) return;
  padding_ = padding;
  insetsChanged();
}

void Region::setBorderInsets(const Insets& border) {
  if (border == border_) return;
  border_ = border;
  insetsChanged();
}

void Region::applyStyle(const css::ComputedStyle& style) {
  const css::PaintedStyle& painted = paintedStyle();
  stylePadding_ = style.value("-fx-padding") != nullptr ? std::optional<Insets>(painted.padding) : std::nullopt;
  updatePadding();
  setBorderInsets(painted.borderWidths);
  applyStyleSizes(style);
}

void Region::applyStyleSizes(const css::ComputedStyle& style) {
  const double fontSize = paintedStyle().font.size;
  bool changed = false;
  const auto take = [&](StyledValue<double>& field, std::string_view property) {
    std::optional<double> size = styleLength(style, property, fontSize);
    if (size && *size < 0) size = USE_COMPUTED_SIZE;
    changed = field.setStyle(size) || changed;
  };
  take(minWidth_, "-fx-min-width");
  take(prefWidth_, "-fx-pref-width");
  take(maxWidth_, "-fx-max-width");
  take(minHeight_, "-fx-min-height");
  take(prefHeight_, "-fx-pref-height");
  take(maxHeight_, "-fx-max-height");
  if (changed) requestLayout();
}

void Region::insetsChanged() {
  const Insets insets = getInsets();
  snapped_ = Insets(snapped(insets.top), snapped(insets.right), snapped(insets.bottom), snapped(insets.left));
  requestLayout();
}

double Region::minWidth(double height) const { return getMinWidth() >= 0 ? getMinWidth() : computeMinWidth(height); }
double Region::minHeight(double width) const { return getMinHeight() >= 0 ? getMinHeight() : computeMinHeight(width); }
double Region::prefWidth(double height) const {
  return getPrefWidth() >= 0 ? getPrefWidth() : computePrefWidth(height);
}
double Region::prefHeight(double width) const {
  return getPrefHeight() >= 0 ? getPrefHeight() : computePrefHeight(width);
}
double Region::maxWidth(double height) const { return getMaxWidth() >= 0 ? getMaxWidth() : computeMaxWidth(height); }
double Region::maxHeight(double width) const { return getMaxHeight() >= 0 ? getMaxHeight() : computeMaxHeight(width); }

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
