#pragma once
// The cascade of one node and the resolution of looked-up colours, for the
// style engine of this folder.
//
// Levels, lowest first: the user-agent sheet, the scene's sheets, the sheets
// attached to the node and its ancestors (the root's first, the node's own
// last), the node's inline style. A declaration marked "!important" wins over
// every normal one; among important ones the same level order holds. Within a
// level the more specific selector wins (a rule listing several matching
// selectors counts with the most specific one), then the later declaration.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/toolkit/css/css_value.hpp"
#include "ui/toolkit/css/style_node.hpp"
#include "ui/toolkit/css/stylesheet.hpp"

namespace vesk::ui::toolkit::css {

// The winning declaration of each property set on one node.
using CascadedStyle = std::map<std::string, const Declaration*, std::less<>>;

struct CascadeSources {
  const Stylesheet* userAgent = nullptr;
  std::span<const std::shared_ptr<const Stylesheet>> scene;
  // The attached sheets, root-most first.
  std::span<const Stylesheet* const> attached;
  std::span<const Declaration> inlineStyle;
};

// chain[0] is the node, chain[i + 1] the parent of chain[i].
CascadedStyle cascade(std::span<const StyleNode* const> chain, const CascadeSources& sources);

// Replaces looked-up colours by their colours, looked up on the node
// (cascaded[0]) and then its ancestors, nearest first; a colour defined by
// another looked-up colour is again looked up from the node. A name that is
// missing or takes part in a cycle leaves the value unresolved.
//
// Every name met is remembered with its colour, so resolving all of a node's
// properties costs one walk per distinct name however long the chains are.
class LookupResolver {
 public:
  explicit LookupResolver(std::span<const CascadedStyle* const> cascaded) : cascaded_(cascaded) {}

  // The value with its looked-up colours resolved; nothing when one does not
  // resolve. The value must outlive the resolver.
  std::optional<Value> resolve(const Value& value);

 private:
  std::optional<std::int32_t> lookUp(std::string_view name);

  std::span<const CascadedStyle* const> cascaded_;
  std::unordered_map<std::string_view, std::optional<std::int32_t>> known_;
};

}  // namespace vesk::ui::toolkit::css
