#pragma once
// dev.vesklanguage.ui.component.Watermark: a faint, repeated, slanted text
// over its content. Its children are the content, a mouse-transparent
// canvas above it (so the content keeps all input), which the watermark
// sizes and places itself, out of the stack's layout, and a hidden text
// styled "-fx-fill: -vesk-muted;", neither visible nor managed, whose fill
// is the default colour of the marks. Every layout pass redraws the canvas
// at the watermark's size: with no colour set, the marks are the hidden
// text's fill at opacity 0.18 (so a theme change recolours them), else the
// colour at its own opacity; they are drawn in the toolkit's default family
// at 18 px, turned by -25 degrees about their origins, in rows from y = 40
// every 120 px while y < height + 100 and columns from x = 10 every 220 px
// while x < width + 100. A change of the text, the colour or the hidden
// text's fill asks for a layout pass. UI thread only.

#include <memory>
#include <optional>
#include <string>

#include <QColor>

#include "ui/toolkit/canvas.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/text.hpp"

namespace vesk::ui::desktop::kit {

class Watermark final : public ui::toolkit::StackPane {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static constexpr double kFaintOpacity = 0.18;
  static constexpr double kFontSize = 18.0;
  static constexpr double kAngle = -25.0;
  static constexpr double kFirstRow = 40.0, kRowStep = 120.0, kFirstColumn = 10.0, kColumnStep = 220.0;
  static constexpr double kOverscan = 100.0;

  // A null content node counts as an empty pane.
  static std::shared_ptr<Watermark> create(std::shared_ptr<ui::toolkit::Node> content, const std::string& text);

  ui::toolkit::StringProperty& textProperty() noexcept { return text_; }
  // Empty for the theme's muted colour at the faint opacity.
  ui::toolkit::Property<std::optional<QColor>>& colorProperty() noexcept { return color_; }
  // Replaces the content, below the marks.
  void setContent(std::shared_ptr<ui::toolkit::Node> content);

  const std::shared_ptr<ui::toolkit::Canvas>& canvas() const noexcept { return canvas_; }
  const std::shared_ptr<ui::toolkit::Text>& measureText() const noexcept { return measure_; }
  // How many marks the last pass drew.
  int marksDrawn() const noexcept { return marks_; }

 protected:
  void layoutChildren() override;

 private:
  Watermark();
  void wire(std::shared_ptr<ui::toolkit::Node> content, const std::string& text);
  void redraw();

  std::shared_ptr<ui::toolkit::Canvas> canvas_;
  std::shared_ptr<ui::toolkit::Text> measure_;
  ui::toolkit::StringProperty text_;
  ui::toolkit::Property<std::optional<QColor>> color_;
  int marks_ = 0;
};

}  // namespace vesk::ui::desktop::kit
