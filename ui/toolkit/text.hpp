#pragma once
// A text shape: type selector "Text", one line of text drawn in its fill
// colour with the font its style gives, taking the room the text needs in
// layout. The fill in force is the style's "-fx-fill" where the style gives
// one (a looked-up colour such as "-vesk-muted" is resolved from the node's
// place, so a theme that redefines it refills the text), else code's (black
// by default); its property tells of every change of the colour in force.
// UI thread only.

#include <memory>
#include <optional>
#include <string>

#include <QColor>

#include "ui/toolkit/shapes.hpp"

namespace vesk::ui::toolkit {

class Text final : public Shape {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().text; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Text> create(const std::string& text = {});
  ~Text() override;

  const std::string& getText() const noexcept { return text_; }
  void setText(std::string text);
  const QColor& getFillColor() const noexcept { return fill_.get(); }
  // Code's fill; a fill the style gives wins over it.
  void setFillColor(const QColor& color);
  const Property<QColor>& fillColorProperty() const noexcept { return fill_; }
  Property<QColor>& fillColorProperty() noexcept { return fill_; }

  void applyStyle(const css::ComputedStyle& style) override;

 protected:
  QSize widgetSizeHint() const override;

 private:
  class Widget;
  explicit Text(std::string text);
  void showFill();

  std::string text_;
  QColor codeFill_{Qt::black};
  std::optional<QColor> styleFill_;
  Property<QColor> fill_{QColor(Qt::black)};
};

}  // namespace vesk::ui::toolkit
