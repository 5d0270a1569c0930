#pragma once
// A rectangle shape: type selector "Rectangle". Its width and height are
// properties (code that sizes it by another node's size writes them from a
// listener), and it takes exactly that box in layout. It fills its area in
// the fill colour and draws its outline in the stroke colour and width,
// centred on the edge, with square corners; either colour may be none.
// The outline is dashed by the dash array (lengths in pixels, dash and gap
// in turn; empty for a solid line), shifted along the outline by the dash
// offset, a property an animation may write. A stroke or fill colour the
// style gives ("-fx-stroke", "-fx-fill") wins over code's. UI thread only.

#include <memory>
#include <optional>
#include <vector>

#include <QColor>

#include "ui/toolkit/shapes.hpp"

namespace vesk::ui::toolkit {

class Rectangle final : public Shape {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().rectangle; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Rectangle> create(double width = 0, double height = 0);
  ~Rectangle() override;

  double getWidth() const noexcept { return width_.get(); }
  double getHeight() const noexcept { return height_.get(); }
  // Negative sizes count as 0.
  void setWidth(double width) { width_.set(std::max(0.0, width)); }
  void setHeight(double height) { height_.set(std::max(0.0, height)); }
  Property<double>& widthProperty() noexcept { return width_; }
  Property<double>& heightProperty() noexcept { return height_; }

  // The colours in force: the style's where it gives one, else code's.
  const std::optional<QColor>& getFillColor() const noexcept { return styleFill_ ? styleFill_ : fillColor_; }
  void setFillColor(std::optional<QColor> color);
  const std::optional<QColor>& getStroke() const noexcept { return styleStroke_ ? styleStroke_ : stroke_; }
  void setStroke(std::optional<QColor> color);
  double getStrokeWidth() const noexcept { return strokeWidth_; }
  // Negative widths count as 0, which draws no outline.
  void setStrokeWidth(double width);
  const std::vector<double>& getStrokeDashArray() const noexcept { return dashes_; }
  // Negative or non-finite lengths fail; all of them 0 counts as solid.
  void setStrokeDashArray(std::vector<double> dashes);
  double getStrokeDashOffset() const noexcept { return dashOffset_->get(); }
  void setStrokeDashOffset(double offset) { dashOffset_->set(offset); }
  // Shared with the rectangle's owner, so that an animation keeps it alive.
  std::shared_ptr<Property<double>> strokeDashOffsetProperty();

  // The dash pattern as the painter's pen takes it: each length in pen
  // widths (Qt measures dashes so), an odd count repeated once as the
  // outline's pattern is; empty for a solid outline.
  std::vector<double> penDashPattern() const;

  double minWidth(double) const override { return width_.get(); }
  double minHeight(double) const override { return height_.get(); }
  double prefWidth(double) const override { return width_.get(); }
  double prefHeight(double) const override { return height_.get(); }
  double maxWidth(double) const override { return width_.get(); }
  double maxHeight(double) const override { return height_.get(); }
  std::optional<Orientation> getContentBias() const override { return std::nullopt; }
  void applyStyle(const css::ComputedStyle& style) override;

 private:
  class Widget;
  Rectangle(double width, double height);
  void repaint();

  Property<double> width_;
  Property<double> height_;
  std::optional<QColor> fillColor_;
  std::optional<QColor> stroke_;
  std::optional<QColor> styleFill_;
  std::optional<QColor> styleStroke_;
  double strokeWidth_ = 1.0;
  std::vector<double> dashes_;
  std::shared_ptr<Property<double>> dashOffset_ = std::make_shared<Property<double>>(0.0);
};

}  // namespace vesk::ui::toolkit
