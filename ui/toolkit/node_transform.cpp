/*
 * Fades and scales a node's drawing through a graphics effect on its widget, and ties the node's
 * transform properties to that widget. A translation change goes to placeWidget, while an opacity
 * or scale change goes to updateEffect, which cleans the values and installs, feeds or drops the
 * effect. When Qt repaints, boundingRectFor and draw work from the three numbers last stored by
 * set.
 */
#include "ui/toolkit/node_transform.hpp"

#include <QPainter>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "ui/toolkit/node.hpp"

namespace vesk::ui::toolkit {

void TransformEffect::set(double opacity, double scaleX, double scaleY) {
  // NaN never compares equal, so updateEffect replaces values that are not finite first; otherwise
  // each call would repaint.
  if (opacity == opacity_ && scaleX == scaleX_ && scaleY == scaleY_) return;
  opacity_ = opacity;
  scaleX_ = scaleX;
  scaleY_ = scaleY;
  // The bounds depend on the scales, so this has to follow the assignments.
  updateBoundingRect();
  update();
}

QRectF TransformEffect::scaled(const QRectF& rect) const {
  const QPointF centre = rect.center();
  // A negative scale mirrors about the centre and covers the same area, hence the absolute values.
  const double width = rect.width() * std::abs(scaleX_);
  const double height = rect.height() * std::abs(scaleY_);
  return {centre.x() - width / 2.0, centre.y() - height / 2.0, width, height};
}

// A 100 by 40 rectangle at the origin, scaled by 2 and 0.5, spans x -50 to 150 and y 10 to 30; the
// union keeps y 0 to 40.
QRectF TransformEffect::boundingRectFor(const QRectF& rect) const { return rect.united(scaled(rect)); }

void TransformEffect::draw(QPainter* painter) {
  if (opacity_ <= 0.0 || scaleX_ == 0.0 || scaleY_ == 0.0) return;
  QPoint offset;
  const QPixmap snapshot = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
  if (snapshot.isNull()) return;
  const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
  painter->save();
  painter->setOpacity(painter->opacity() * opacity_);
  if (scaleX_ != 1.0 || scaleY_ != 1.0) {
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Scales about the centre instead of the origin: with the centre at x 50 and a scale of 2, x 0
    // lands on -50.
    painter->translate(centre);
    painter->scale(scaleX_, scaleY_);
    painter->translate(-centre);
  }
  painter->drawPixmap(offset, snapshot);
  painter->restore();
}

// ---- The node's side.

std::shared_ptr<Property<double>> Node::shared(Property<double>& property) {
  return sharedObservable(shared_from_this(), property);
}

std::shared_ptr<Property<double>> Node::opacityProperty() { return shared(transforms_.opacity); }
std::shared_ptr<Property<double>> Node::translateXProperty() { return shared(transforms_.translateX); }
std::shared_ptr<Property<double>> Node::translateYProperty() { return shared(transforms_.translateY); }
std::shared_ptr<Property<double>> Node::scaleXProperty() { return shared(transforms_.scaleX); }
std::shared_ptr<Property<double>> Node::scaleYProperty() { return shared(transforms_.scaleY); }

void Node::watchTransforms() {
  // The listeners go with the properties, which go with the node.
  const auto moved = InvalidationListener::of([this](Observable&) { placeWidget(); });
  transforms_.translateX.addListener(moved);
  transforms_.translateY.addListener(moved);
  const auto drawn = InvalidationListener::of([this](Observable&) { updateEffect(); });
  transforms_.opacity.addListener(drawn);
  transforms_.scaleX.addListener(drawn);
  transforms_.scaleY.addListener(drawn);
}

void Node::updateEffect() {
  if (widget_ == nullptr) return;
  // A value that is not finite draws as the identity's.
  const auto finite = [](double value, double fallback) { return std::isfinite(value) ? value : fallback; };
  // The finite check comes before the clamp, which would let NaN through. A node opacity of 0.5
  // and a style opacity of 0.5 give 0.25.
  const double opacity = std::clamp(finite(transforms_.opacity.get() * paintedStyle().opacity, 1.0), 0.0, 1.0);
  const double scaleX = finite(transforms_.scaleX.get(), 1.0);
  const double scaleY = finite(transforms_.scaleY.get(), 1.0);
  const bool identity = opacity >= 1.0 && scaleX == 1.0 && scaleY == 1.0;
  if (identity) {
    if (effect_ != nullptr) widget_->setGraphicsEffect(nullptr);  // deletes the effect
    return;
  }
  if (effect_ == nullptr) {
    effect_ = new TransformEffect();
    widget_->setGraphicsEffect(effect_);  // the widget owns it
  }
  effect_->set(opacity, scaleX, scaleY);
}

}  // namespace vesk::ui::toolkit
