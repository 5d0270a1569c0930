#include "ui/toolkit/label.hpp"

#include <QString>

namespace vesk::ui::toolkit {

std::shared_ptr<Label> Label::create(const std::string& text) { return std::make_shared<Label>(text); }

Label::Label(const std::string& text) : Control("Label", makeWidget<QLabel>(), {"label"}) { setText(text); }

std::string Label::getText() const {
  const QLabel* shown = label();
  return shown != nullptr ? shown->text().toStdString() : std::string();
}

void Label::setText(const std::string& text) {
  QLabel* shown = label();
  if (shown == nullptr) return;
  const QString next = QString::fromStdString(text);
  if (next == shown->text()) return;
  shown->setText(next);
  requestLayout();
}

}  // namespace vesk::ui::toolkit
