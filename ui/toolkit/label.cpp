#include "ui/toolkit/label.hpp"

#include <QFontMetrics>
#include <QMargins>
#include <QRect>
#include <QString>
#include <QWidget>

namespace vesk::ui::toolkit {

std::shared_ptr<Label> Label::create(const std::string& text) {
  return std::shared_ptr<Label>(new Label(text), UiDeleter());
}

Label::Label(const std::string& text) : Labeled("Label", makeWidget<QLabel>(), {"label"}) {
  // Texts come from users and servers: markup in them is shown, never rendered.
  label()->setTextFormat(Qt::PlainText);
  setText(text);
}

void Label::showText(const QString& text) { label()->setText(text); }

void Label::showWrapText(bool wrap) { label()->setWordWrap(wrap); }

QSize Label::widgetSizeHint() const {
  const QLabel* shown = label();
  // A wrapping QLabel hints a width of its own guessing (a share of 80
  // average characters, some ten ideographs for a short text), which would be
  // the label's maximum in a box. It prefers its text with each of its lines
  // unwrapped, as the label without wrapping would be: the text, its margin
  // and the contents margins (the style's padding and border); the label has
  // no frame and no indent. An empty text has nothing to wrap: QLabel's hint stands.
  if (!shown->wordWrap() || shown->text().isEmpty()) return shown->sizeHint();
  shown->ensurePolished();
  const QRect text = shown->fontMetrics().boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
                                                       Qt::AlignLeft | Qt::AlignTop, shown->text());
  const QMargins margins = shown->contentsMargins();
  const int width = text.width() + 2 * shown->margin() + margins.left() + margins.right();
  return QSize(width, shown->heightForWidth(width)).expandedTo(shown->minimumSize());
}

}  // namespace vesk::ui::toolkit
