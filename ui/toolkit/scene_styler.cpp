#include "ui/toolkit/scene_styler.hpp"

#include <unordered_set>
#include <utility>

namespace vesk::ui::toolkit {

void SceneStyler::changed(const std::shared_ptr<Node>& node) {
  if (!node) return;
  engine_.nodeChanged(node);
  pending_.push_back(node);
  request();
}

void SceneStyler::request() {
  if (requested_) return;
  requested_ = true;
  if (requestPass_) requestPass_();
}

void SceneStyler::applyCss() {
  requested_ = false;
  std::vector<std::weak_ptr<Node>> pending = std::exchange(pending_, {});
  std::vector<std::shared_ptr<Node>> changed;
  std::unordered_set<const Node*> marked;
  for (const std::weak_ptr<Node>& weak : pending) {
    if (std::shared_ptr<Node> node = weak.lock(); node && marked.insert(node.get()).second) {
      changed.push_back(std::move(node));
    }
  }
  for (const std::shared_ptr<Node>& node : changed) {
    // Left out: a node no longer in the scene, and one under another changed
    // node, which restyles it with its own subtree.
    bool under = false;
    const Node* top = node.get();
    for (std::shared_ptr<Node> parent = node->getParent(); parent; parent = parent->getParent()) {
      under = under || marked.count(parent.get()) != 0;
      top = parent.get();
    }
    if (under || top != root_) continue;
    const std::shared_ptr<Node> parent = node->getParent();
    restyle(*node, parent ? &parent->paintedStyle() : nullptr);
  }
}

void SceneStyler::restyle(Node& node, const css::PaintedStyle* parentStyle) {
  const std::shared_ptr<const css::ComputedStyle> computed = engine_.computedStyle(node.shared_from_this());
  node.applyPaintedStyle(css::paintedStyleOf(*computed, parentStyle));
  node.applyStyle(*computed);
  ++applications_;
  for (const std::shared_ptr<Node>& child : node.childNodes()) restyle(*child, &node.paintedStyle());
}

}  // namespace vesk::ui::toolkit
