#pragma once
// The style engine of one scene: it computes each node's style from the
// user-agent sheet, the scene's sheets, the sheets attached to the node and its
// ancestors and the node's inline style (cascade.hpp has the order), and caches
// it until something it depends on changes.
//
// A node's style depends on the node and its ancestors only. When the toolkit
// reports that a node changed (style classes, pseudo-class states, inline
// style or attached sheets), that node and its descendants are recomputed on
// their next query and every other cached style is kept. A node that moved to
// another parent is noticed on its next query. A new user-agent sheet or new
// scene sheets invalidate every node.
//
// Nodes are kept weakly: an entry whose node has died is never served to a new
// node at the same address, and dead entries are dropped as the cache grows.
// Inline styles are parsed once per text: themed nodes carry the same long
// text (the theme's variables and the font), and each entry shares the
// declarations of its node's text. UI thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/toolkit/css/cascade.hpp"
#include "ui/toolkit/css/computed_style.hpp"
#include "ui/toolkit/css/style_node.hpp"
#include "ui/toolkit/css/stylesheet.hpp"

namespace vesk::ui::toolkit::css {

class StyleEngine {
 public:
  void setUserAgentStylesheet(std::shared_ptr<const Stylesheet> sheet);
  void setSceneStylesheets(std::vector<std::shared_ptr<const Stylesheet>> sheets);

  // The node's style classes, pseudo-class states, inline style or attached
  // sheets changed: restyle it and its descendants on their next query.
  void nodeChanged(const std::shared_ptr<const StyleNode>& node);

  // The node's computed style, recomputed first if the node or one of its
  // ancestors changed since it was last computed; null for a null node.
  std::shared_ptr<const ComputedStyle> computedStyle(const std::shared_ptr<const StyleNode>& node);

  // How many times a node's style has been computed, for callers that check
  // that a change restyled no more than it reached.
  std::uint64_t computations() const { return computations_; }

 private:
  struct Entry {
    std::weak_ptr<const StyleNode> parent;
    std::uint64_t generation = 0;   // the engine-wide generation it was computed in
    std::uint64_t stamp = 0;        // changes with every computation of this entry
    std::uint64_t parentStamp = 0;  // the parent's stamp it was computed against
    bool dirty = true;
    // What the cascaded declarations point into.
    std::vector<std::shared_ptr<const Stylesheet>> sheets;
    std::shared_ptr<const std::vector<Declaration>> inlineStyle;
    CascadedStyle cascaded;
    std::shared_ptr<const ComputedStyle> computed;
  };

  void compute(Entry& entry, std::span<const StyleNode* const> chain, std::span<const Entry* const> ancestors);
  void dropDeadEntries();
  // The declarations of an inline style text, parsed on its first use.
  std::shared_ptr<const std::vector<Declaration>> inlineDeclarations(std::string_view text);

  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
  };

  std::shared_ptr<const Stylesheet> userAgent_;
  std::vector<std::shared_ptr<const Stylesheet>> scene_;
  std::map<std::weak_ptr<const StyleNode>, Entry, std::owner_less<>> entries_;
  std::size_t sweepAt_ = 64;
  std::unordered_map<std::string, std::shared_ptr<const std::vector<Declaration>>, TextHash, std::equal_to<>>
      inlineStyles_;
  std::uint64_t generation_ = 1;
  std::uint64_t nextStamp_ = 1;
  std::uint64_t computations_ = 0;
};

}  // namespace vesk::ui::toolkit::css
