#pragma once
// A text leaf over a QLabel: type selector "Label", style class "label". Its
// text colour and font come from its style (the text fill and the font); its
// sizes are the label's size hints, and a new text asks for a layout pass.
// UI thread only.

#include <memory>
#include <string>

#include <QLabel>

#include "ui/toolkit/region.hpp"

namespace vesk::ui::toolkit {

class Label final : public Control {
 public:
  static std::shared_ptr<Label> create(const std::string& text = {});

  std::string getText() const;
  void setText(const std::string& text);

  explicit Label(const std::string& text);

 private:
  QLabel* label() const { return static_cast<QLabel*>(widget()); }
};

}  // namespace vesk::ui::toolkit
