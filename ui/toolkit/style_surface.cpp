#include "ui/toolkit/style_surface.hpp"

#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>

#include <cmath>
#include <cstdint>
#include <utility>

#include "ui/toolkit/node.hpp"
#include "ui/toolkit/region_painter.hpp"

namespace vesk::ui::toolkit {
StyleSurface::StyleSurface(Node& node, QWidget& widget)
    : node_(node), widget_(&widget), stock_(widget.metaObject() != &QWidget::staticMetaObject) {
  setParent(&widget);
  widget.installEventFilter(this);
}

bool StyleSurface::apply(css::PaintedStyle style) {
  if ((applied_ && style == style_) || widget_ == nullptr) return false;
  if (style.cursor != style_.cursor) applyCursor(style.cursor);
  if (stock_) {
    if (!applied_ || style.textFill != style_.textFill || style.backgroundColor != style_.backgroundColor) {
      applyPalette(style);
    }
    if (!applied_ || style.font != style_.font) applyFont(style);
    if (!applied_ || style.insets() != style_.insets()) {
      // The widget's content (a label's text) sits inside the padding and border.
      const css::Insets insets = style.insets();
      widget_->setContentsMargins(static_cast<int>(std::lround(insets.left)), static_cast<int>(std::lround(insets.top)),
                                  static_cast<int>(std::lround(insets.right)),
                                  static_cast<int>(std::lround(insets.bottom)));
    }
  }
  applied_ = true;
  const bool faded = style.opacity != style_.opacity;
  if (style.shadow != style_.shadow) {
    updateShadowArea(style_, widget_->geometry());
    updateShadowArea(style, widget_->geometry());
  }
  style_ = std::move(style);
  // The node draws its style's opacity together with its own.
  if (faded) node_.updateEffect();
  widget_->update();
  return true;
}

void StyleSurface::applyPalette(const css::PaintedStyle& style) {
  const QPalette defaults = QGuiApplication::palette();
  QPalette palette = widget_->palette();
  const auto set = [&](QPalette::ColorRole role, const std::optional<std::int32_t>& color) {
    palette.setColor(role, color ? RegionPainter::toColor(*color) : defaults.color(role));
  };
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    set(role, style.textFill);
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
    set(role, style.backgroundColor);
  }
  widget_->setPalette(palette);
}

void StyleSurface::applyFont(const css::PaintedStyle& style) {
  QFont font = QGuiApplication::font();
  if (!style.font.family.empty()) font.setFamily(QString::fromStdString(style.font.family));
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(style.font.size))));
  font.setWeight(static_cast<QFont::Weight>(style.font.weight));
  widget_->setFont(font);
}

void StyleSurface::applyCursor(const std::optional<css::Cursor>& cursor) {
  if (!cursor) {
    widget_->unsetCursor();
    return;
  }
  Qt::CursorShape shape = Qt::ArrowCursor;
  switch (*cursor) {
    case css::Cursor::Default: shape = Qt::ArrowCursor; break;
    case css::Cursor::Crosshair: shape = Qt::CrossCursor; break;
    case css::Cursor::Text: shape = Qt::IBeamCursor; break;
    case css::Cursor::Wait: shape = Qt::WaitCursor; break;
    case css::Cursor::Hand: shape = Qt::PointingHandCursor; break;
    case css::Cursor::OpenHand: shape = Qt::OpenHandCursor; break;
    case css::Cursor::ClosedHand: shape = Qt::ClosedHandCursor; break;
    case css::Cursor::Move: shape = Qt::SizeAllCursor; break;
    case css::Cursor::HResize:
    case css::Cursor::EResize:
    case css::Cursor::WResize: shape = Qt::SizeHorCursor; break;
    case css::Cursor::VResize:
    case css::Cursor::NResize:
    case css::Cursor::SResize: shape = Qt::SizeVerCursor; break;
    case css::Cursor::NeResize:
    case css::Cursor::SwResize: shape = Qt::SizeBDiagCursor; break;
    case css::Cursor::NwResize:
    case css::Cursor::SeResize: shape = Qt::SizeFDiagCursor; break;
    case css::Cursor::None: shape = Qt::BlankCursor; break;
  }
  widget_->setCursor(shape);
}

void StyleSurface::updateShadowArea(const css::PaintedStyle& style, const QRect& geometry) {
  QWidget* parent = widget_->parentWidget();
  if (!style.shadow || parent == nullptr) return;
  parent->update(RegionPainter::shadowBounds(QRectF(geometry), *style.shadow).toAlignedRect());
}

void StyleSurface::paintChildShadows(QPainter& painter) {
  for (const std::shared_ptr<Node>& child : node_.childNodes()) {
    const css::PaintedStyle& style = child->paintedStyle();
    QWidget* widget = child->widget();
    if (!style.shadow || widget == nullptr || widget->isHidden()) continue;
    RegionPainter::paintShadow(painter, QRectF(widget->geometry()), style);
  }
}

bool StyleSurface::eventFilter(QObject* watched, QEvent* event) {
  if (watched != widget_) return false;
  switch (event->type()) {
    case QEvent::Paint: {
      // The widget is in its paint event here, so a painter may open on it;
      // it is closed before the widget paints its own content over the box.
      QPainter painter(widget_);
      RegionPainter::paintBox(painter, QRectF(widget_->rect()), style_);
      paintChildShadows(painter);
      break;
    }
    case QEvent::Move:
      // The shadow lies outside the widget: the parent repaints where it was and is.
      if (style_.shadow) {
        const QRect now = widget_->geometry();
        updateShadowArea(style_, QRect(static_cast<QMoveEvent*>(event)->oldPos(), now.size()));
        updateShadowArea(style_, now);
      }
      break;
    case QEvent::Resize:
      if (style_.shadow) {
        const QRect now = widget_->geometry();
        updateShadowArea(style_, QRect(now.topLeft(), static_cast<QResizeEvent*>(event)->oldSize()));
        updateShadowArea(style_, now);
      }
      break;
    default: break;
  }
  return false;
}

}  // namespace vesk::ui::toolkit
