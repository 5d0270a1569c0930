#include "ui/toolkit/label.hpp"

#include <QFontMetrics>
#include <QMargins>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QStyle>
#include <QWidget>

namespace vesk::ui::toolkit {

// The label, which draws its text itself where a graphic takes room beside
// it or its lines line up other than to the left.
class Label::Widget final : public QLabel, public LabeledWidget {
 public:
  explicit Widget(Label* owner) : LabeledWidget(owner) {}

  QSize sizeHint() const override { return grown(QLabel::sizeHint()); }
  QSize minimumSizeHint() const override { return grown(QLabel::minimumSizeHint()); }
  int heightForWidth(int width) const override {
    if (!hasGraphic()) return QLabel::heightForWidth(width);
    const QMargins room = owner_->graphicRoom();
    const int height = QLabel::heightForWidth(width - room.left() - room.right());
    if (height < 0) return height;
    const QSize text(0, height - verticalMargins());
    return owner_->contentSize(text).height() + verticalMargins();
  }

  // The block of the text in the area left beside the graphic.
  QRect textBox() const {
    const QRect area = textArea();
    return QStyle::alignedRect(layoutDirection(), alignment(), textSize(area.width()).boundedTo(area.size()), area);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (owner_ == nullptr || (!hasGraphic() && owner_->getTextAlignment() == TextAlignment::LEFT)) {
      QLabel::paintEvent(event);
      return;
    }
    if (text().isEmpty()) return;
    QPainter painter(this);
    style()->drawItemText(&painter, textBox(), lineFlags(), palette(), isEnabled(), text(), foregroundRole());
  }

 private:
  bool hasGraphic() const { return owner_ != nullptr && owner_->getGraphic() != nullptr; }
  int verticalMargins() const { return contentsMargins().top() + contentsMargins().bottom(); }
  QRect textArea() const {
    const QRect area = contentsRect();
    return owner_ != nullptr ? area.marginsRemoved(owner_->graphicRoom()) : area;
  }
  int lineFlags() const {
    int flags = wordWrap() ? Qt::TextWordWrap : 0;
    switch (owner_ != nullptr ? owner_->getTextAlignment() : TextAlignment::LEFT) {
      case TextAlignment::CENTER: return flags | Qt::AlignHCenter;
      case TextAlignment::RIGHT: return flags | Qt::AlignRight;
      case TextAlignment::JUSTIFY: return flags | Qt::AlignJustify;
      case TextAlignment::LEFT: break;
    }
    return flags | Qt::AlignLeft;
  }
  QSize textSize(int width) const {
    if (text().isEmpty()) return {0, 0};
    const int available = wordWrap() && width > 0 ? width : QWIDGETSIZE_MAX;
    return fontMetrics().boundingRect(QRect(0, 0, available, QWIDGETSIZE_MAX), lineFlags(), text()).size();
  }
  // A hint of the text alone, grown by what the graphic adds.
  QSize grown(QSize hint) const {
    if (!hasGraphic()) return hint;
    const QSize text = textSize(-1);
    const QSize content = owner_->contentSize(text);
    return {hint.width() - text.width() + content.width(), hint.height() - text.height() + content.height()};
  }
};

std::shared_ptr<Label> Label::create(const std::string& text) {
  return std::shared_ptr<Label>(new Label(text), UiDeleter());
}

Label::Label(const std::string& text)
    : Labeled("Label", (requireUiThread(), std::make_unique<Widget>(this)), {"label"}) {
  // Texts come from users and servers: markup in them is shown, never rendered.
  label()->setTextFormat(Qt::PlainText);
  setText(text);
}

void Label::showText(const QString& text) { label()->setText(text); }

void Label::showWrapText(bool wrap) { label()->setWordWrap(wrap); }

void Label::showTextAlignment(TextAlignment) { label()->update(); }

QRect Label::textBox() const { return static_cast<const Widget*>(label())->textBox(); }

void Label::showContentAlignment(Qt::Alignment alignment) { label()->setAlignment(alignment); }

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
