#pragma once
// A text leaf over a QLabel: type selector "Label", style class "label". Its
// text colour and font come from its style (the text fill and the font).
// UI thread only.

#include <memory>
#include <string>

#include <QLabel>

#include "ui/toolkit/node.hpp"

namespace vesk::ui::toolkit {

class Label final : public Node {
 public:
  static std::shared_ptr<Label> create(const std::string& text = {});

  std::string getText() const;
  void setText(const std::string& text);

  explicit Label(const std::string& text);

 private:
  QLabel* label() const { return static_cast<QLabel*>(widget()); }
};

}  // namespace vesk::ui::toolkit
