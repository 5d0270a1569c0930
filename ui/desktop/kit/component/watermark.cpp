/*
 * Paints a grid of slanted text marks on a canvas that lies over a content node. Construction has
 * two stages: the constructor prepares the canvas and the hidden text, and wire, which create
 * calls once a shared pointer owns the object, adds the children and the listeners. The listeners
 * do no drawing and just request a layout pass; layoutChildren then fits the canvas to the current
 * size and calls redraw.
 */
#include "ui/desktop/kit/component/watermark.hpp"

#include <QFont>
#include <QGuiApplication>

#include <utility>

#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/desktop/kit/component/status_controls.hpp"

namespace vesk::ui::desktop::kit {

namespace toolkit = ui::toolkit;

const core::execution::HostClassPtr& Watermark::javaClass() { return KitHostClasses::get().watermark; }

std::shared_ptr<Watermark> Watermark::create(std::shared_ptr<toolkit::Node> content, const std::string& text) {
  std::shared_ptr<Watermark> watermark(new Watermark(), toolkit::UiDeleter());
  watermark->wire(nodeOrEmpty(std::move(content)), text);
  return watermark;
}

Watermark::Watermark() : canvas_(toolkit::Canvas::create(0, 0)), measure_(toolkit::Text::create()) {
  canvas_->setMouseTransparent(true);
  // Placed by the watermark itself: a canvas's size is its minimum too, so
  // as a managed child it would keep the watermark from ever shrinking.
  canvas_->setManaged(false);
  measure_->setStyle("-fx-fill: -vesk-muted;");
  measure_->setVisible(false);
  measure_->setManaged(false);
}

void Watermark::wire(std::shared_ptr<toolkit::Node> content, const std::string& text) {
  // The content must stay the first child, since setContent replaces index 0.
  getChildren().addAll({std::move(content), canvas_, measure_});
  text_.set(text);
  // The listeners hold a weak pointer because the watermark owns the properties they hang on; a
  // strong one would form a cycle and keep it alive.
  const std::weak_ptr<Watermark> weak = std::static_pointer_cast<Watermark>(shared_from_this());
  const auto redrawLater = toolkit::InvalidationListener::of([weak](toolkit::Observable&) {
    if (const auto watermark = weak.lock()) watermark->requestLayout();
  });
  text_.addListener(redrawLater);
  color_.addListener(redrawLater);
  measure_->fillColorProperty().addListener(redrawLater);
}

void Watermark::setContent(std::shared_ptr<toolkit::Node> content) {
  getChildren().set(0, nodeOrEmpty(std::move(content)));
}

void Watermark::layoutChildren() {
  StackPane::layoutChildren();
  canvas_->setWidth(getWidth());
  canvas_->setHeight(getHeight());
  canvas_->resizeRelocate(0, 0, getWidth(), getHeight());
  redraw();
}

void Watermark::redraw() {
  const double width = getWidth();
  const double height = getHeight();
  toolkit::GraphicsContext& context = canvas_->getGraphicsContext();
  context.clearRect(0, 0, width, height);
  marks_ = 0;
  const std::string& text = text_.get();
  if (text.empty()) return;
  const std::optional<QColor>& color = color_.get();
  context.setGlobalAlpha(color ? 1.0 : kFaintOpacity);
  context.setFill(color ? *color : measure_->getFillColor());
  QFont font = QGuiApplication::font();
  font.setPixelSize(static_cast<int>(kFontSize));
  context.setFont(font);
  // At 300 by 200 the rows are y = 40, 160 and 280 (below 300) and the columns x = 10 and 230
  // (below 400), which gives 6 marks.
  for (double y = kFirstRow; y < height + kOverscan; y += kRowStep) {
    for (double x = kFirstColumn; x < width + kOverscan; x += kColumnStep) {
      context.save();
      context.translate(x, y);
      context.rotate(kAngle);
      context.fillText(text, 0, 0);
      context.restore();
      ++marks_;
    }
  }
}

}  // namespace vesk::ui::desktop::kit
