#pragma once
// Paints a node's box from its painted style: the drop shadow beneath it, the
// background and the border, in the coordinates of the painter.
//
// The background fills the bounds shrunk by the background insets, with the
// background radii. The border fills the ring between the bounds and the
// bounds shrunk by the border widths, with the border radii outside and the
// radii reduced by the widths inside; each side takes its own colour, split
// at the corners' diagonals. Radii that do not fit are scaled down together,
// as CSS does.
//
// The shadow is an approximation of a gaussian blur: the node's outline,
// offset, grown by the solid share of the radius (the spread), and then a
// ramp of rings to the full radius whose alpha falls off linearly, drawn one
// pixel apart (at most 24 rings). Every blur type is painted the same way.

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

#include <cstdint>

#include "ui/toolkit/css/painted_style.hpp"

namespace vesk::ui::toolkit {

class RegionPainter {
 public:
  RegionPainter() = delete;

  // Background, then border, of a node whose box is `bounds`.
  static void paintBox(QPainter& painter, const QRectF& bounds, const css::PaintedStyle& style);
  // The node's shadow, for its parent to paint before the node is painted.
  static void paintShadow(QPainter& painter, const QRectF& bounds, const css::PaintedStyle& style);
  // How far the shadow reaches around a node whose box is `bounds`.
  static QRectF shadowBounds(const QRectF& bounds, const css::Shadow& shadow);

  // A packed colour (red in the high byte, alpha in the low one) as Qt's.
  static QColor toColor(std::int32_t rgba);
  // A rectangle with the four corner radii, scaled down to fit.
  static QPainterPath roundedRect(const QRectF& rect, const css::CornerRadii& radii);
};

}  // namespace vesk::ui::toolkit
