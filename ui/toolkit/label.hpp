#pragma once
// A text leaf over a QLabel: type selector "Label", style class "label". Its
// text colour and font come from its style (the text fill and the font); its
// sizes are the label's size hints, and a new text asks for a layout pass.
// With wrapping on, its height depends on its width, and it prefers the width
// of its text unwrapped: in a box it takes the width it is given and wraps
// only past it, down to its longest word. The label's alignment places the
// block of its text (the QLabel's alignment shows it); the text alignment
// lines up the block's lines. A graphic goes beside the block. UI thread
// only.

#include <memory>
#include <string>

#include <QLabel>
#include <QSize>

#include "ui/toolkit/labeled.hpp"

namespace vesk::ui::toolkit {

class Label : public Labeled {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().label; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static std::shared_ptr<Label> create(const std::string& text = {});

  explicit Label(const std::string& text);

 protected:
  void showText(const QString& text) override;
  void showWrapText(bool wrap) override;
  void showTextAlignment(TextAlignment alignment) override;
  QRect textBox() const override;
  void showContentAlignment(Qt::Alignment alignment) override;
  QSize widgetSizeHint() const override;

 private:
  class Widget;
  QLabel* label() const { return static_cast<QLabel*>(widget()); }
};

}  // namespace vesk::ui::toolkit
