#pragma once
// Shapes: nodes that draw a figure of their own rather than a box. Type
// selector "Circle" for the circle. A circle has a centre and a radius and
// takes exactly the square around it in layout (it never stretches); its
// layout box is drawn with the circle in the middle. Its fill is an image
// pattern or none: the pattern places an image in the circle's own
// coordinates (the centre at (centerX, centerY)), and the circle shows what
// of it falls inside, cropped to the circle. UI thread only.

#include <memory>

#include <QImage>
#include <QRectF>
#include <QSizeF>

#include "runtime/core/execution/host_call_value.hpp"
#include "ui/toolkit/host_classes.hpp"
#include "ui/toolkit/node.hpp"

namespace vesk::ui::toolkit {

// An image placed in a shape's coordinates, not proportionally: it is
// stretched to the placement's box.
class ImagePattern final : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().imagePattern; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  ImagePattern(QImage image, const QRectF& placement) : image_(std::move(image)), placement_(placement) {}
  // The placement of a `size` image that covers `box`: scaled to fill it
  // on its shorter side, centred, the longer side cropped.
  static QRectF covering(const QSizeF& size, const QRectF& box);

  const QImage& image() const noexcept { return image_; }
  const QRectF& placement() const noexcept { return placement_; }

 private:
  QImage image_;
  QRectF placement_;
};

class Shape : public Node {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().shape; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // Null for no fill.
  const std::shared_ptr<const ImagePattern>& getFill() const noexcept { return fill_; }
  void setFill(std::shared_ptr<const ImagePattern> fill);

 protected:
  using Node::Node;

 private:
  std::shared_ptr<const ImagePattern> fill_;
};

class Circle : public Shape {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().circle; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Circle> create(double centerX = 0, double centerY = 0, double radius = 0);
  Circle(double centerX, double centerY, double radius);
  ~Circle() override;

  double getCenterX() const noexcept { return centerX_; }
  double getCenterY() const noexcept { return centerY_; }
  double getRadius() const noexcept { return radius_; }
  void setCenterX(double x);
  void setCenterY(double y);
  // Negative radii count as 0.
  void setRadius(double radius);

  double minWidth(double height) const override { return 2 * radius_; }
  double minHeight(double width) const override { return 2 * radius_; }
  double prefWidth(double height) const override { return 2 * radius_; }
  double prefHeight(double width) const override { return 2 * radius_; }
  double maxWidth(double height) const override { return 2 * radius_; }
  double maxHeight(double width) const override { return 2 * radius_; }
  std::optional<Orientation> getContentBias() const override { return std::nullopt; }

 private:
  class Widget;
  void changed();

  double centerX_;
  double centerY_;
  double radius_;
};

}  // namespace vesk::ui::toolkit
