#include "ui/toolkit/label.hpp"

#include <QString>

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

}  // namespace vesk::ui::toolkit
