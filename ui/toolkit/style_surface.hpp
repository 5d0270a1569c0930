#pragma once
// Where a node's painted style meets its widget. The surface is a child of
// the widget and filters its events:
// - before the widget paints, it paints the node's background and border
//   (RegionPainter), and beneath each child node its drop shadow, which
//   reaches outside the child's own widget;
// - a stock widget (anything but a plain QWidget) gets its palette and font
//   from the style: the text fill as its text colours, the background colour
//   as its window, base and button colours, and the font; what the style
//   leaves unset comes from the application's palette. Its contents margins
//   are the style's insets (padding and border widths), so its content sits
//   inside them and its size hint counts them;
// - an opacity below 1 is drawn by the node, with its own (node.hpp);
// - the style's cursor is the widget's; once the style sets none, the widget
//   shows its parent's again.
//
// Taking a new style only schedules a repaint (QWidget::update); it never
// paints at once. A style equal to the one held changes nothing.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "ui/toolkit/css/painted_style.hpp"

namespace vesk::ui::toolkit {

class Node;

class StyleSurface final : public QObject {
 public:
  // `node` owns the surface and deletes it before it goes; Qt drops the
  // filter with it.
  StyleSurface(Node& node, QWidget& widget);

  const css::PaintedStyle& style() const noexcept { return style_; }
  // Returns whether the style differed (and a repaint was scheduled).
  bool apply(css::PaintedStyle style);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyPalette(const css::PaintedStyle& style);
  void applyFont(const css::PaintedStyle& style);
  void applyCursor(const std::optional<css::Cursor>& cursor);
  void updateShadowArea(const css::PaintedStyle& style, const QRect& geometry);
  void paintChildShadows(QPainter& painter);

  Node& node_;
  QPointer<QWidget> widget_;
  const bool stock_;
  css::PaintedStyle style_;
  bool applied_ = false;  // a stock widget keeps Qt's palette and font until the first style
};

}  // namespace vesk::ui::toolkit
