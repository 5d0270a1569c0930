#include "ui/desktop/toolkit/layout_pane_node.hpp"

#include <cstdio>
#include <string>
#include <utility>

namespace vesk::ui::desktop::toolkit {

using ui::toolkit::Node;

// A child node as the engine sees it.
class LayoutPaneNode::Child final : public LayoutChild {
 public:
  explicit Child(Node& node) : node_(node) {}

  bool isManaged() const override { return node_.isManaged(); }
  double minWidth(double height) const override { return node_.minWidth(height); }
  double prefWidth(double height) const override { return node_.prefWidth(height); }
  double maxWidth(double height) const override { return node_.maxWidth(height); }
  double minHeight(double width) const override { return node_.minHeight(width); }
  double prefHeight(double width) const override { return node_.prefHeight(width); }
  double maxHeight(double width) const override { return node_.maxHeight(width); }
  void resizeRelocate(double x, double y, double width, double height) override {
    node_.resizeRelocate(x, y, width, height);
  }
  // "HBox@7f3a2c10[id=name, styleClass=a b]", the id and classes where there are some.
  std::string toString() const override {
    std::string text(node_.typeSelector());
    char address[32];
    std::snprintf(address, sizeof address, "@%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&node_)));
    text += address;
    const std::vector<std::string>& classes = node_.styleClasses();
    if (node_.getId().empty() && classes.empty()) return text;
    text += "[";
    // The separator is written only when both parts exist: an id alone gives "[id=name]", classes
    // alone give "[styleClass=a b]".
    if (!node_.getId().empty()) text += "id=" + node_.getId() + (classes.empty() ? "" : ", ");
    if (!classes.empty()) {
      text += "styleClass=";
      for (std::size_t i = 0; i < classes.size(); ++i) text += (i == 0 ? "" : " ") + classes[i];
    }
    return text + "]";
  }

 private:
  // The stand-in is used only while the node is a child, which keeps the node.
  Node& node_;
};

std::shared_ptr<LayoutPaneNode> LayoutPaneNode::create(std::optional<LayoutMode> mode) {
  return std::shared_ptr<LayoutPaneNode>(new LayoutPaneNode(mode), ui::toolkit::UiDeleter());
}

LayoutPaneNode::LayoutPaneNode(std::optional<LayoutMode> mode) : Pane("LayoutPane"), pane_(mode, *this) {
  getChildren().addChangeListener([this](const auto&) { childrenChanged(); });
}

std::shared_ptr<LayoutChild> LayoutPaneNode::childFor(const std::shared_ptr<Node>& node) {
  std::shared_ptr<Child>& standIn = standIns_[node];
  if (!standIn) standIn = std::make_shared<Child>(*node);
  return standIn;
}

void LayoutPaneNode::childrenChanged() {
  std::vector<std::shared_ptr<LayoutChild>> children;
  children.reserve(getChildren().size());
  for (const std::shared_ptr<Node>& node : getChildren()) children.push_back(childFor(node));
  if (engineCalls_ > 0) retired_.push_back(std::move(children_));
  children_ = std::move(children);
  pane_.childrenChanged();
  std::erase_if(standIns_, [&](const auto& entry) {
    const std::shared_ptr<Node> node = entry.first.lock();
    return !node || node->getParent().get() != this;
  });
}

void LayoutPaneNode::flexItem(const std::shared_ptr<Node>& node, double grow, double shrink) {
  if (node) pane_.flexItem(childFor(node), grow, shrink);
}

void LayoutPaneNode::gridItem(const std::shared_ptr<Node>& node, std::int32_t span) {
  if (node) pane_.gridItem(childFor(node), span);
}

void LayoutPaneNode::dockItem(const std::shared_ptr<Node>& node, DockArea area) {
  if (node) pane_.dockItem(childFor(node), area);
}

std::optional<ui::toolkit::Orientation> LayoutPaneNode::getContentBias() const {
  // Any answer other than VERTICAL becomes HORIZONTAL, so the optional returned here is never
  // empty.
  return pane_.getContentBias() == Orientation::VERTICAL ? ui::toolkit::Orientation::VERTICAL
                                                         : ui::toolkit::Orientation::HORIZONTAL;
}

}  // namespace vesk::ui::desktop::toolkit
