/*
 * Turns a size, two colours and a dash pattern into a Qt widget that paints them. The setters and
 * property listeners store state and queue a repaint; the nested widget reads that state back
 * through its pointer when the paint event arrives. Colours from code and from the style sit in
 * separate fields, and the getters choose between them at paint time. A size change also asks for
 * layout, since the node's size answers come from the same properties.
 */
#include "ui/toolkit/rectangle.hpp"

#include <QPainter>
#include <QPen>
#include <QWidget>

#include <cmath>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/css/css_value.hpp"
#include "ui/toolkit/region_painter.hpp"

namespace vesk::ui::toolkit {

// Draws the rectangle in its layout box: the fill, then the outline
// centred on the box's edge.
class Rectangle::Widget final : public QWidget {
 public:
  explicit Widget(Rectangle* rectangle) : rectangle_(rectangle) {}
  void release() noexcept { rectangle_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (rectangle_ == nullptr) return;
    const Rectangle& shape = *rectangle_;
    const QRectF box(0, 0, shape.getWidth(), shape.getHeight());
    // isEmpty holds when either side is 0 or less, so a 40 by 0 rectangle draws nothing, not even
    // its outline.
    if (box.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (const auto& fill = shape.getFillColor()) painter.fillRect(box, *fill);
    const auto& stroke = shape.getStroke();
    if (!stroke || shape.strokeWidth_ <= 0) return;
    QPen pen(*stroke, shape.strokeWidth_);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::FlatCap);
    const std::vector<double> pattern = shape.penDashPattern();
    if (!pattern.empty()) {
      pen.setDashPattern(QList<qreal>(pattern.begin(), pattern.end()));
      // The pen counts the offset in pen widths, as it does the dashes: 6 pixels at width 2 become
      // 3. The early return above keeps the divisor above 0.
      pen.setDashOffset(shape.getStrokeDashOffset() / shape.strokeWidth_);
    }
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
  }

 private:
  Rectangle* rectangle_;
};

std::shared_ptr<Rectangle> Rectangle::create(double width, double height) {
  return std::shared_ptr<Rectangle>(new Rectangle(width, height), UiDeleter());
}

Rectangle::Rectangle(double width, double height)
    : Shape("Rectangle", (requireUiThread(), std::make_unique<Widget>(this))),
      width_(std::max(0.0, width)),
      height_(std::max(0.0, height)) {
  const auto resized = InvalidationListener::of([this](Observable&) {
    requestLayout();
    repaint();
  });
  width_.addListener(resized);
  height_.addListener(resized);
  dashOffset_->addListener(InvalidationListener::of([this](Observable&) { repaint(); }));
}

Rectangle::~Rectangle() {
  // Clears the widget's back pointer, so that a paint event arriving after this finds null and
  // returns.
  if (widget() != nullptr) static_cast<Widget*>(widget())->release();
}

std::shared_ptr<Property<double>> Rectangle::strokeDashOffsetProperty() { return dashOffset_; }

void Rectangle::setFillColor(std::optional<QColor> color) {
  if (color == fillColor_) return;
  fillColor_ = std::move(color);
  repaint();
}

void Rectangle::setStroke(std::optional<QColor> color) {
  if (color == stroke_) return;
  stroke_ = std::move(color);
  repaint();
}

void Rectangle::setStrokeWidth(double width) {
  // A NaN width also becomes 0, because std::max keeps its first argument when the comparison is
  // false.
  width = std::max(0.0, width);
  if (width == strokeWidth_) return;
  strokeWidth_ = width;
  repaint();
}

void Rectangle::setStrokeDashArray(std::vector<double> dashes) {
  // Every length is checked before any is stored, so a failing call leaves the old dashes in
  // force.
  for (double length : dashes) {
    if (!std::isfinite(length) || length < 0) {
      throw core::InvalidArgumentFailure("Dash lengths must be finite and not negative");
    }
  }
  dashes_ = std::move(dashes);
  repaint();
}

std::vector<double> Rectangle::penDashPattern() const {
  // all_of holds for an empty array too, so no dashes and all-zero dashes both mean solid. Dashes
  // of 6 and 3 at width 2 give 3 and 1.5.
  if (strokeWidth_ <= 0 || std::all_of(dashes_.begin(), dashes_.end(), [](double length) { return length == 0; })) {
    return {};
  }
  std::vector<double> pattern;
  for (double length : dashes_) pattern.push_back(length / strokeWidth_);
  if (pattern.size() % 2 == 1) pattern.insert(pattern.end(), pattern.begin(), pattern.end());
  return pattern;
}

namespace {

// Answers none for an absent property, a list of several values or a value that is not a colour;
// the colour set by code then shows.
std::optional<QColor> styleColor(const css::ComputedStyle& style, const char* property) {
  const css::Value* value = style.value(property);
  if (value == nullptr || value->size() != 1) return std::nullopt;
  const std::optional<std::int32_t> rgba = css::colorOf(value->front());
  if (!rgba) return std::nullopt;
  return RegionPainter::toColor(*rgba);
}

}  // namespace

void Rectangle::applyStyle(const css::ComputedStyle& style) {
  Shape::applyStyle(style);
  std::optional<QColor> fill = styleColor(style, "-fx-fill");
  std::optional<QColor> stroke = styleColor(style, "-fx-stroke");
  if (fill == styleFill_ && stroke == styleStroke_) return;
  styleFill_ = std::move(fill);
  styleStroke_ = std::move(stroke);
  repaint();
}

void Rectangle::repaint() {
  if (QWidget* shown = widget()) shown->update();
}

}  // namespace vesk::ui::toolkit
