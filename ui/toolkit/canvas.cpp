/*
 * Draws into an off-screen image and copies that image to the screen when Qt asks for a paint.
 * Each drawing call goes through `paint`, which opens a painter on the canvas's picture, loads the
 * current state into it, draws, and then has `drawn` schedule a repaint. The picture is null while
 * either side is 0, and drawing calls then do nothing. A change of size builds a new picture and
 * copies the old one into it.
 */
#include "ui/toolkit/canvas.hpp"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace vesk::ui::toolkit {

// ---- The context.

template <class Draw>
void GraphicsContext::paint(const Draw& draw) {
  QImage& picture = canvas_.picture_;
  if (picture.isNull()) return;
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setTransform(state_.transform);
  painter.setOpacity(state_.alpha);
  draw(painter);
  painter.end();
  canvas_.drawn();
}

void GraphicsContext::clearRect(double x, double y, double width, double height) {
  paint([&](QPainter& painter) {
    // The global alpha is lifted for this painter only: at 0.5 the clear would leave part of the
    // old pixels behind.
    painter.setOpacity(1.0);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillRect(QRectF(x, y, width, height), Qt::transparent);
  });
}

void GraphicsContext::save() { saved_.push_back(state_); }

void GraphicsContext::restore() {
  if (saved_.empty()) return;
  state_ = saved_.back();
  saved_.pop_back();
}

void GraphicsContext::translate(double x, double y) {
  // Qt applies the left factor first, so a new step acts inside the earlier ones: after
  // translate(10, 0) and rotate(90), the point (1, 0) turns to (0, 1) and lands at (10, 1).
  state_.transform = QTransform::fromTranslate(x, y) * state_.transform;
}

void GraphicsContext::rotate(double degrees) {
  QTransform turn;
  turn.rotate(degrees);
  state_.transform = turn * state_.transform;
}

void GraphicsContext::setGlobalAlpha(double alpha) {
  // NaN is caught first because std::clamp would hand it back unchanged.
  state_.alpha = std::isnan(alpha) ? 1.0 : std::clamp(alpha, 0.0, 1.0);
}

void GraphicsContext::fillText(const std::string& text, double x, double y) {
  if (text.empty()) return;
  paint([&](QPainter& painter) {
    painter.setFont(state_.font);
    painter.setPen(state_.fill);
    painter.drawText(QPointF(x, y), QString::fromStdString(text));
  });
}

void GraphicsContext::drawImage(const QImage& image, double x, double y) {
  if (image.isNull()) return;
  paint([&](QPainter& painter) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QPointF(x, y), image);
  });
}

// ---- The canvas.

class Canvas::Widget final : public QWidget {
 public:
  explicit Widget(Canvas* canvas) : canvas_(canvas) {}
  void release() noexcept { canvas_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (canvas_ == nullptr || canvas_->picture_.isNull()) return;
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), canvas_->picture_);
  }

 private:
  Canvas* canvas_;
};

std::shared_ptr<Canvas> Canvas::create(double width, double height) {
  return std::shared_ptr<Canvas>(new Canvas(width, height), UiDeleter());
}

Canvas::Canvas(double width, double height)
    : Node("Canvas", (requireUiThread(), std::make_unique<Widget>(this))),
      width_(std::max(0.0, width)),
      height_(std::max(0.0, height)) {
  resized();
}

Canvas::~Canvas() {
  // The widget keeps a plain pointer to the canvas; once released, a late paint event draws
  // nothing.
  if (widget() != nullptr) static_cast<Widget*>(widget())->release();
}

void Canvas::setWidth(double width) {
  // With 0.0 as the first argument, NaN becomes 0 too.
  width = std::max(0.0, width);
  if (width == width_) return;
  width_ = width;
  resized();
}

void Canvas::setHeight(double height) {
  height = std::max(0.0, height);
  if (height == height_) return;
  height_ = height;
  resized();
}

void Canvas::resized() {
  // Rounded up so that a fractional edge still has pixels: a width of 10.2 gives 11.
  const int width = static_cast<int>(std::ceil(width_));
  const int height = static_cast<int>(std::ceil(height_));
  if (width == picture_.width() && height == picture_.height()) return;
  QImage next;
  // At 0 in either direction `next` stays null, so the old drawing is lost and growing again
  // starts out transparent.
  if (width > 0 && height > 0) {
    next = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    next.fill(Qt::transparent);
    if (!picture_.isNull()) {
      QPainter painter(&next);
      painter.drawImage(QPointF(0, 0), picture_);
    }
  }
  picture_ = std::move(next);
  requestLayout();
  drawn();
}

void Canvas::drawn() {
  if (QWidget* shown = widget()) shown->update();
}

}  // namespace vesk::ui::toolkit
