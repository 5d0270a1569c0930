#pragma once
// Selectors of the toolkit's style sheets: compound selectors of a type (or
// "*"), an id, style classes and pseudo classes, joined by descendant (blank)
// and child (">") combinators.

#include <compare>
#include <span>
#include <string>
#include <vector>

#include "ui/toolkit/css/style_node.hpp"

namespace vesk::ui::toolkit::css {

// Compared as (ids, classes and pseudo classes, types); the larger wins.
struct Specificity {
  int ids = 0;
  int classes = 0;
  int types = 0;
  auto operator<=>(const Specificity&) const = default;
};

struct CompoundSelector {
  std::string type;  // empty for "*" or no type
  std::string id;    // empty for none
  std::vector<std::string> classes;
  std::vector<std::string> pseudoClasses;
  bool operator==(const CompoundSelector&) const = default;
};

enum class Combinator { Descendant, Child };

struct Selector {
  // Left to right; combinators[i] joins compounds[i] and compounds[i + 1].
  std::vector<CompoundSelector> compounds;
  std::vector<Combinator> combinators;

  Specificity specificity() const;

  // Whether the selector matches chain[0], where chain[i + 1] is the parent of
  // chain[i] and the last entry is the root.
  bool matches(std::span<const StyleNode* const> chain) const;

  bool operator==(const Selector&) const = default;
};

}  // namespace vesk::ui::toolkit::css
