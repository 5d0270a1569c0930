#pragma once
// A canvas: type selector "Canvas", a picture of its own width and height
// that code draws on through its graphics context, taking exactly that box
// in layout. Drawing goes into the picture at once and shows at the next
// paint; resizing keeps what fits and clears the rest. The context keeps a
// drawing state (transform, global alpha, fill colour and font) that save
// pushes and restore pops, as a painter's does. UI thread only.

#include <memory>
#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QTransform>

#include "ui/toolkit/node.hpp"

namespace vesk::ui::toolkit {

class Canvas;

class GraphicsContext {
 public:
  explicit GraphicsContext(Canvas& canvas) : canvas_(canvas) {}

  // Clears the rectangle (in the current transform) to transparent.
  void clearRect(double x, double y, double width, double height);
  void save();
  // Pops the state save pushed; nothing without one.
  void restore();
  void translate(double x, double y);
  // Degrees, clockwise on the screen (the y axis points down).
  void rotate(double degrees);
  // Clamped to 0..1.
  void setGlobalAlpha(double alpha);
  double getGlobalAlpha() const noexcept { return state_.alpha; }
  void setFill(const QColor& color) { state_.fill = color; }
  const QColor& getFill() const noexcept { return state_.fill; }
  void setFont(const QFont& font) { state_.font = font; }
  const QFont& getFont() const noexcept { return state_.font; }
  // The text's baseline starts at (x, y).
  void fillText(const std::string& text, double x, double y);
  // The image at its own size, its top left at (x, y).
  void drawImage(const QImage& image, double x, double y);

 private:
  struct State {
    QTransform transform;
    double alpha = 1.0;
    QColor fill{Qt::black};
    QFont font;
  };
  template <class Draw>
  void paint(const Draw& draw);

  Canvas& canvas_;
  State state_;
  std::vector<State> saved_;
};

class Canvas final : public Node {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().canvas; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Canvas> create(double width = 0, double height = 0);
  ~Canvas() override;

  double getWidth() const noexcept { return width_; }
  double getHeight() const noexcept { return height_; }
  // Negative sizes count as 0.
  void setWidth(double width);
  void setHeight(double height);
  GraphicsContext& getGraphicsContext() noexcept { return context_; }
  // What has been drawn, one pixel per unit.
  const QImage& picture() const noexcept { return picture_; }

  double minWidth(double) const override { return width_; }
  double minHeight(double) const override { return height_; }
  double prefWidth(double) const override { return width_; }
  double prefHeight(double) const override { return height_; }
  double maxWidth(double) const override { return width_; }
  double maxHeight(double) const override { return height_; }
  std::optional<Orientation> getContentBias() const override { return std::nullopt; }

 private:
  friend class GraphicsContext;
  class Widget;
  Canvas(double width, double height);
  void resized();
  void drawn();

  double width_;
  double height_;
  QImage picture_;
  GraphicsContext context_{*this};
};

}  // namespace vesk::ui::toolkit
