/*
 * Gives overlays a place above an application's content and the lookup that finds it. `wrap`
 * stacks a masked overlay layer over a node, and `nearest` climbs from a node inside to the
 * closest host. Each layout pass cuts the layer's input mask anew from its children's bounds.
 */
#include "ui/desktop/kit/component/overlay_host.hpp"

#include <QRegion>
#include <QWidget>

#include <cmath>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"

namespace vesk::ui::desktop::kit {

std::shared_ptr<OverlayLayer> OverlayLayer::create() {
  return std::shared_ptr<OverlayLayer>(new OverlayLayer(), toolkit::UiDeleter());
}

void OverlayLayer::layoutChildren() {
  // The base layout must run first: the mask is built from the positions and sizes it gives the
  // children.
  StackPane::layoutChildren();
  QWidget* own = widget();
  if (own == nullptr) return;
  QRegion region;
  for (const std::shared_ptr<toolkit::Node>& child : childNodes()) {
    // Whole pixels are needed here: a child at x 10.4 with width 20.2 adds 21 pixels starting at
    // 10.
    region +=
        QRect(static_cast<int>(std::floor(child->getLayoutX())), static_cast<int>(std::floor(child->getLayoutY())),
              static_cast<int>(std::ceil(child->getWidth())), static_cast<int>(std::ceil(child->getHeight())));
  }
  // An empty region would clear the mask: a pixel outside the widget takes nothing.
  if (region.isEmpty()) region = QRegion(-1, -1, 1, 1);
  own->setMask(region);
}

const core::execution::HostClassPtr& OverlayHost::javaClass() { return KitHostClasses::get().overlayHost; }

const core::execution::HostClassPtr& OverlayHost::Layer::javaClass() { return KitHostClasses::get().overlayHostLayer; }

std::shared_ptr<OverlayHost> OverlayHost::nearest(const std::shared_ptr<toolkit::Node>& node) {
  if (!node) throw core::NullPointerFailure();
  for (std::shared_ptr<toolkit::Node> at = node->getParent(); at; at = at->getParent()) {
    // A cross-cast, since `OverlayHost` is no `Node`; the result shares ownership with the node
    // found.
    if (auto host = std::dynamic_pointer_cast<OverlayHost>(at)) return host;
  }
  throw core::IllegalStateFailure("Drawer requires an OverlayHost ancestor");
}

std::shared_ptr<OverlayHost::Layer> OverlayHost::wrap(std::shared_ptr<toolkit::Node> node) {
  if (!node) throw core::NullPointerFailure();
  std::shared_ptr<Layer> layer(new Layer(), toolkit::UiDeleter());
  layer->content_ = std::move(node);
  layer->layer_ = OverlayLayer::create();
  // Later children lie on top, so the content must be added before the layer.
  layer->getChildren().add(layer->content_);
  layer->getChildren().add(layer->layer_);
  return layer;
}

}  // namespace vesk::ui::desktop::kit
