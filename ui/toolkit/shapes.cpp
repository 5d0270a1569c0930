#include "ui/toolkit/shapes.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vesk::ui::toolkit {

QRectF ImagePattern::covering(const QSizeF& size, const QRectF& box) {
  if (size.width() <= 0 || size.height() <= 0) return box;
  const double scale = std::max(box.width() / size.width(), box.height() / size.height());
  const QSizeF scaled = size * scale;
  return {box.x() + (box.width() - scaled.width()) / 2, box.y() + (box.height() - scaled.height()) / 2, scaled.width(),
          scaled.height()};
}

void Shape::setFill(std::shared_ptr<const ImagePattern> fill) {
  if (fill == fill_) return;
  fill_ = std::move(fill);
  if (QWidget* shown = widget()) shown->update();
}

// Draws the circle in the middle of its layout box, the fill's image
// clipped to it.
class Circle::Widget final : public QWidget {
 public:
  explicit Widget(Circle* circle) : circle_(circle) {}
  void release() noexcept { circle_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (circle_ == nullptr || circle_->radius_ <= 0) return;
    const std::shared_ptr<const ImagePattern>& fill = circle_->getFill();
    if (!fill || fill->image().isNull()) return;
    const double radius = circle_->radius_;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The circle's own coordinates, its centre in the middle of the widget.
    painter.translate(width() / 2.0 - circle_->centerX_, height() / 2.0 - circle_->centerY_);
    QPainterPath shape;
    shape.addEllipse(QPointF(circle_->centerX_, circle_->centerY_), radius, radius);
    painter.setClipPath(shape);
    painter.drawImage(fill->placement(), fill->image());
  }

 private:
  Circle* circle_;
};

std::shared_ptr<Circle> Circle::create(double centerX, double centerY, double radius) {
  return std::shared_ptr<Circle>(new Circle(centerX, centerY, radius), UiDeleter());
}

Circle::Circle(double centerX, double centerY, double radius)
    : Shape("Circle", (requireUiThread(), std::make_unique<Widget>(this))),
      centerX_(centerX),
      centerY_(centerY),
      radius_(std::max(0.0, radius)) {}

Circle::~Circle() {
  if (widget() != nullptr) static_cast<Widget*>(widget())->release();
}

void Circle::setCenterX(double x) {
  if (x == centerX_) return;
  centerX_ = x;
  changed();
}

void Circle::setCenterY(double y) {
  if (y == centerY_) return;
  centerY_ = y;
  changed();
}

void Circle::setRadius(double radius) {
  radius = std::isnan(radius) ? 0.0 : std::max(0.0, radius);
  if (radius == radius_) return;
  radius_ = radius;
  changed();
}

void Circle::changed() {
  requestLayout();
  if (QWidget* shown = widget()) shown->update();
}

}  // namespace vesk::ui::toolkit
