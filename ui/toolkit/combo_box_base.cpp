/*
 * Keeps the choosers' prompt text and passes each change on to the Qt box and its line edit.
 */
#include "ui/toolkit/combo_box_base.hpp"

#include <QLineEdit>
#include <QString>

#include <utility>

namespace vesk::ui::toolkit {

ComboBoxBase::ComboBoxBase(std::string type, std::unique_ptr<QComboBox> box, std::vector<std::string> styleClasses)
    : Control(std::move(type), std::move(box), std::move(styleClasses)) {}

void ComboBoxBase::setPromptText(std::string text) {
  if (text == promptText_) return;
  promptText_ = std::move(text);
  QComboBox* box = comboBox();
  // The text is already stored, so the getter returns it even without a widget.
  if (box == nullptr) return;
  const QString prompt = QString::fromStdString(promptText_);
  box->setPlaceholderText(prompt);
  if (QLineEdit* editor = box->lineEdit(); editor != nullptr) editor->setPlaceholderText(prompt);
  requestLayout();
}

}  // namespace vesk::ui::toolkit
