#pragma once
// The base of the drop-down choosers, over a QComboBox: the prompt text,
// shown while nothing is chosen (or, in an editable box, while its text is
// empty). The choosers themselves (their items and values) build on it.
// UI thread only.

#include <memory>
#include <string>
#include <vector>

#include <QComboBox>

#include "ui/toolkit/region.hpp"

namespace vesk::ui::toolkit {

class ComboBoxBase : public Control {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().comboBoxBase; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  const std::string& getPromptText() const noexcept { return promptText_; }
  void setPromptText(std::string text);

 protected:
  // `box` is the chooser's own, made with makeWidget.
  ComboBoxBase(std::string type, std::unique_ptr<QComboBox> box, std::vector<std::string> styleClasses);
  QComboBox* comboBox() const { return static_cast<QComboBox*>(widget()); }

 private:
  std::string promptText_;
};

}  // namespace vesk::ui::toolkit
