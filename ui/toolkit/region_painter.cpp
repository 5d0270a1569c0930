/*
 * Builds antialiased shapes from a box and its corner radii and fills them with unpacked colours.
 * Painting a box and painting a shadow go the same way: skip what has no alpha, derive a rectangle
 * from the bounds, adjust the radii to match and let roundedRect make the path. A box without area
 * yields an empty path, which fills nothing. Painter settings are saved and restored around the
 * drawing, and nothing is kept between calls.
 */
#include "ui/toolkit/region_painter.hpp"

#include <QColor>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace vesk::ui::toolkit {
namespace {

bool visible(std::int32_t rgba) { return (static_cast<std::uint32_t>(rgba) & 0xFFu) != 0; }

QRectF shrunk(const QRectF& rect, const css::Insets& insets) {
  return rect.adjusted(insets.left, insets.top, -insets.right, -insets.bottom);
}

// A radius of 0 stays 0, so square corners stay square however far the box grows; a positive one
// stops at 0, as 8 changed by -10 does.
css::CornerRadii grown(const css::CornerRadii& radii, double by) {
  const auto grow = [by](double radius) { return radius > 0 ? std::max(0.0, radius + by) : 0.0; };
  return {grow(radii.topLeft), grow(radii.topRight), grow(radii.bottomRight), grow(radii.bottomLeft)};
}

}  // namespace

QColor RegionPainter::toColor(std::int32_t rgba) {
  const auto packed = static_cast<std::uint32_t>(rgba);
  return QColor(static_cast<int>((packed >> 24) & 0xFFu), static_cast<int>((packed >> 16) & 0xFFu),
                static_cast<int>((packed >> 8) & 0xFFu), static_cast<int>(packed & 0xFFu));
}

QPainterPath RegionPainter::roundedRect(const QRectF& rect, const css::CornerRadii& radii) {
  QPainterPath path;
  if (rect.width() <= 0 || rect.height() <= 0) return path;
  if (radii.isZero()) {
    path.addRect(rect);
    return path;
  }
  // Radii that meet along a side are scaled down together until they fit.
  double scale = 1.0;
  // One factor serves all four corners, so the tightest side decides. With radii of 30 in a 100 by
  // 40 box, the width has room for 60 but the height does not, giving a scale of 40 / 60 and radii
  // of 20.
  const auto fit = [&scale](double length, double a, double b) {
    if (a + b > length) scale = std::min(scale, length / (a + b));
  };
  fit(rect.width(), radii.topLeft, radii.topRight);
  fit(rect.width(), radii.bottomLeft, radii.bottomRight);
  fit(rect.height(), radii.topLeft, radii.bottomLeft);
  fit(rect.height(), radii.topRight, radii.bottomRight);
  const double tl = radii.topLeft * scale;
  const double tr = radii.topRight * scale;
  const double br = radii.bottomRight * scale;
  const double bl = radii.bottomLeft * scale;
  const double left = rect.left();
  const double top = rect.top();
  const double right = rect.right();
  const double bottom = rect.bottom();

  // Runs clockwise from the top edge. Qt measures arc angles anticlockwise from three o'clock,
  // hence the negative sweeps, and each arc's square has sides of twice the radius.
  path.moveTo(left + tl, top);
  path.lineTo(right - tr, top);
  if (tr > 0) path.arcTo(QRectF(right - 2 * tr, top, 2 * tr, 2 * tr), 90, -90);
  path.lineTo(right, bottom - br);
  if (br > 0) path.arcTo(QRectF(right - 2 * br, bottom - 2 * br, 2 * br, 2 * br), 0, -90);
  path.lineTo(left + bl, bottom);
  if (bl > 0) path.arcTo(QRectF(left, bottom - 2 * bl, 2 * bl, 2 * bl), 270, -90);
  path.lineTo(left, top + tl);
  if (tl > 0) path.arcTo(QRectF(left, top, 2 * tl, 2 * tl), 180, -90);
  path.closeSubpath();
  return path;
}

void RegionPainter::paintBox(QPainter& painter, const QRectF& bounds, const css::PaintedStyle& style) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);

  if (style.backgroundColor && visible(*style.backgroundColor)) {
    painter.fillPath(roundedRect(shrunk(bounds, style.backgroundInsets), style.backgroundRadii),
                     RegionPainter::toColor(*style.backgroundColor));
  }

  if (style.hasBorder()) {
    const css::Insets& widths = style.borderWidths;
    const QRectF inner = shrunk(bounds, widths);
    // The widest side reduces all four inner radii: widths of 1, 2, 3 and 4 turn a radius of 10
    // into 6.
    const double inset = std::max({widths.top, widths.right, widths.bottom, widths.left});
    QPainterPath ring = roundedRect(bounds, style.borderRadii);
    ring.addPath(roundedRect(inner, grown(style.borderRadii, -inset)));
    // Odd-even filling leaves the inner path as a hole; where the widths use up the box, that path
    // is empty and the whole outer shape is filled.
    ring.setFillRule(Qt::OddEvenFill);

    const auto& colors = style.borderColors;
    const bool uniform = std::all_of(colors.begin(), colors.end(), [&](const auto& c) { return c == colors[0]; });
    if (uniform) {
      if (visible(*colors[0])) painter.fillPath(ring, RegionPainter::toColor(*colors[0]));
    } else {
      // Each side is the trapezoid between the outer and inner edge, cut at
      // the corners' diagonals, clipped to the ring.
      painter.setClipPath(ring, Qt::IntersectClip);
      // Both corner arrays run clockwise from the top left, so side 0 is the top, 1 the right, 2
      // the bottom and 3 the left, and the colours are read in that order.
      const QPointF outer[4] = {bounds.topLeft(), bounds.topRight(), bounds.bottomRight(), bounds.bottomLeft()};
      const QPointF in[4] = {inner.topLeft(), inner.topRight(), inner.bottomRight(), inner.bottomLeft()};
      for (int side = 0; side < 4; ++side) {
        const auto& color = colors[static_cast<std::size_t>(side)];
        if (!color || !visible(*color)) continue;
        const int next = (side + 1) % 4;
        painter.setBrush(RegionPainter::toColor(*color));
        painter.drawPolygon(QPolygonF({outer[side], outer[next], in[next], in[side]}));
      }
    }
  }
  painter.restore();
}

QRectF RegionPainter::shadowBounds(const QRectF& bounds, const css::Shadow& shadow) {
  const double reach = std::ceil(shadow.radius) + 1;
  return bounds.translated(shadow.offsetX, shadow.offsetY).adjusted(-reach, -reach, reach, reach);
}

void RegionPainter::paintShadow(QPainter& painter, const QRectF& bounds, const css::PaintedStyle& style) {
  if (!style.shadow || !visible(style.shadow->rgba)) return;
  const css::Shadow& shadow = *style.shadow;
  const QRectF base = bounds.translated(shadow.offsetX, shadow.offsetY);
  // Radius 10 with spread 0.2 gives solid 2, ramp 8 and 8 rings, which grow the box by 10, 9 and
  // so on down to 3. With less than a pixel of ramp, a single shape grown by solid is drawn.
  const double solid = shadow.radius * shadow.spread;
  const double ramp = shadow.radius - solid;
  const int rings = ramp >= 1 ? std::min(24, static_cast<int>(std::ceil(ramp))) : 1;

  QColor color = RegionPainter::toColor(shadow.rgba);
  // An alpha of 0.5 over 8 rings gives each about 0.083, since 0.917 to the eighth power leaves
  // 0.5 uncovered.
  const double alpha = color.alphaF();
  // Each ring adds its share; where all overlap the alpha comes near the colour's.
  color.setAlphaF(static_cast<float>(1.0 - std::pow(1.0 - alpha, 1.0 / rings)));

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  for (int ring = 0; ring < rings; ++ring) {
    const double grow = rings == 1 ? solid : solid + ramp * (1.0 - static_cast<double>(ring) / rings);
    const QRectF rect = base.adjusted(-grow, -grow, grow, grow);
    painter.fillPath(roundedRect(rect, grown(style.backgroundRadii, grow)), color);
  }
  painter.restore();
}

}  // namespace vesk::ui::toolkit
