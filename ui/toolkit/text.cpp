/*
 * Paints one line of text in a plain Qt widget and sizes that widget to fit it. Code's fill and
 * the style's are kept apart; showFill() puts the winner into fill_, whose listener repaints. A
 * new text also asks for layout, as the size hint is measured from it. Qt may take the widget
 * first, so code using widget() checks it for null.
 */
#include "ui/toolkit/text.hpp"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

#include <utility>

#include "ui/toolkit/css/css_value.hpp"
#include "ui/toolkit/region_painter.hpp"

namespace vesk::ui::toolkit {

// Draws the text from the top left in the fill in force.
class Text::Widget final : public QWidget {
 public:
  explicit Widget(Text* text) : text_(text) {}
  // Called as the Text ends: a widget still waiting for deletion then paints nothing instead of
  // reading a dead owner.
  void release() noexcept { text_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (text_ == nullptr || text_->text_.empty()) return;
    QPainter painter(this);
    painter.setPen(text_->getFillColor());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString::fromStdString(text_->text_));
  }

 private:
  Text* text_;
};

std::shared_ptr<Text> Text::create(const std::string& text) {
  return std::shared_ptr<Text>(new Text(text), UiDeleter());
}

// The comma operator checks the thread before any QWidget is built.
Text::Text(std::string text)
    : Shape("Text", (requireUiThread(), std::make_unique<Widget>(this))), text_(std::move(text)) {
  fill_.addListener(InvalidationListener::of([this](Observable&) {
    if (QWidget* shown = widget()) shown->update();
  }));
}

Text::~Text() {
  if (widget() != nullptr) static_cast<Widget*>(widget())->release();
}

void Text::setText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  requestLayout();
  if (QWidget* shown = widget()) shown->update();
}

void Text::setFillColor(const QColor& color) {
  // While the style gives red, setting blue leaves red in force; blue shows once a style gives no
  // fill.
  codeFill_ = color;
  showFill();
}

void Text::applyStyle(const css::ComputedStyle& style) {
  Shape::applyStyle(style);
  std::optional<QColor> fill;
  const css::Value* value = style.value("-fx-fill");
  if (value != nullptr && value->size() == 1) {
    if (const std::optional<std::int32_t> rgba = css::colorOf(value->front())) fill = RegionPainter::toColor(*rgba);
  }
  if (fill == styleFill_) return;
  styleFill_ = std::move(fill);
  showFill();
}

void Text::showFill() { fill_.set(styleFill_.value_or(codeFill_)); }

QSize Text::widgetSizeHint() const {
  const QWidget* shown = widget();
  if (shown == nullptr) return {};
  const QFontMetrics metrics(shown->font());
  return {metrics.horizontalAdvance(QString::fromStdString(text_)), metrics.height()};
}

}  // namespace vesk::ui::toolkit
