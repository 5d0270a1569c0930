// Where a node's box lies in its scene and on the screen. Each step up goes
// by where the node's widget is drawn in its parent's (which counts the
// translation, a scroll pane's scrolling and a right-to-left mirror), and
// for a node whose widget is apart from its parent's (a part the parent
// draws itself) by its layout position and translation.

#include <QWidget>

#include "ui/toolkit/node.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/stage.hpp"

namespace vesk::ui::toolkit {
namespace {

Point offsetInParent(const Node& node, const Node& parent) {
  const QWidget* widget = node.widget();
  const QWidget* parentWidget = parent.widget();
  if (widget != nullptr && parentWidget != nullptr && parentWidget->isAncestorOf(widget)) {
    const QPoint at = widget->mapTo(parentWidget, QPoint(0, 0));
    return {static_cast<double>(at.x()), static_cast<double>(at.y())};
  }
  return {node.getLayoutX() + node.getTranslateX(), node.getLayoutY() + node.getTranslateY()};
}

// The node's origin in the coordinates of its topmost ancestor, and that ancestor.
Point originInTop(const Node& node, std::shared_ptr<const Node>& top) {
  Point origin;
  std::shared_ptr<const Node> at = node.shared_from_this();
  while (std::shared_ptr<Node> parent = at->getParent()) {
    const Point step = offsetInParent(*at, *parent);
    origin.x += step.x;
    origin.y += step.y;
    at = std::move(parent);
  }
  top = std::move(at);
  return origin;
}

}  // namespace

Point Node::localToScene(double x, double y) const {
  std::shared_ptr<const Node> top;
  const Point origin = originInTop(*this, top);
  return {origin.x + x, origin.y + y};
}

Bounds Node::localToScene(const Bounds& local) const {
  const Point at = localToScene(local.minX, local.minY);
  return {at.x, at.y, local.width, local.height};
}

Point Node::sceneToLocal(double x, double y) const {
  std::shared_ptr<const Node> top;
  const Point origin = originInTop(*this, top);
  return {x - origin.x, y - origin.y};
}

std::optional<Bounds> Node::localToScreen(const Bounds& local) const {
  const std::shared_ptr<Scene> scene = getScene();
  if (!scene || !scene->getWindow()) return std::nullopt;
  const QWidget* root = scene->getRoot()->widget();
  if (root == nullptr) return std::nullopt;
  const Bounds inScene = localToScene(local);
  const QPoint screen = root->mapToGlobal(QPoint(0, 0));
  return Bounds{screen.x() + inScene.minX, screen.y() + inScene.minY, local.width, local.height};
}

}  // namespace vesk::ui::toolkit
