#pragma once
// What the CSS engine needs of a toolkit node. The toolkit implements it; the
// engine never reaches the toolkit otherwise. Nodes are shared: the engine
// keeps them only weakly.
//
// The engine reads a node while it computes the node's style (and the styles
// of its descendants), on the UI thread. The toolkit tells the engine of every
// change of the answers below (StyleEngine::nodeChanged), except a change of
// parent, which the engine notices itself.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::ui::toolkit::css {

class Stylesheet;

class StyleNode {
 public:
  virtual ~StyleNode() = default;

  // The name a type selector matches ("Button", "StackPane").
  virtual std::string_view typeSelector() const = 0;
  // The node's id; empty when it has none.
  virtual std::string_view id() const = 0;
  virtual const std::vector<std::string>& styleClasses() const = 0;
  // Whether the pseudo-class state ("hover", "themed") is on.
  virtual bool hasPseudoClass(std::string_view name) const = 0;
  // The parent node; null for the root.
  virtual std::shared_ptr<const StyleNode> parent() const = 0;
  // The style sheets attached to this node, which apply to it and to its
  // descendants, in their order.
  virtual const std::vector<std::shared_ptr<const Stylesheet>>& stylesheets() const = 0;
  // The node's inline style: declarations without selector or braces.
  virtual std::string_view inlineStyle() const = 0;
};

}  // namespace vesk::ui::toolkit::css
