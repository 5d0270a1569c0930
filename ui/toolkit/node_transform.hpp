#pragma once
// The snapshot a transformed node is drawn through: a graphics effect on the
// node's widget that draws what the widget (with its children) painted,
// faded by the opacity and scaled about the widget's centre. Qt renders the
// widget into the snapshot on every repaint, so it stays current, and the
// widget itself keeps its geometry and its input. The node sets the effect
// while its transform is not the identity's and removes it afterwards.

#include <QGraphicsEffect>
#include <QRectF>

class QPainter;

namespace vesk::ui::toolkit {

class TransformEffect final : public QGraphicsEffect {
 public:
  // Schedules a repaint when anything changed.
  void set(double opacity, double scaleX, double scaleY);
  double opacity() const noexcept { return opacity_; }
  double scaleX() const noexcept { return scaleX_; }
  double scaleY() const noexcept { return scaleY_; }

  // The widget's rectangle and its scaled image, which may reach past it.
  QRectF boundingRectFor(const QRectF& rect) const override;

 protected:
  void draw(QPainter* painter) override;

 private:
  QRectF scaled(const QRectF& rect) const;

  double opacity_ = 1.0;
  double scaleX_ = 1.0;
  double scaleY_ = 1.0;
};

}  // namespace vesk::ui::toolkit
