#include "ui/toolkit/css/selector.hpp"

#include <algorithm>
#include <cstddef>

namespace vesk::ui::toolkit::css {
namespace {

bool matchesCompound(const CompoundSelector& compound, const StyleNode& node) {
  if (!compound.type.empty() && node.typeSelector() != compound.type) return false;
  if (!compound.id.empty() && node.id() != compound.id) return false;
  const auto& classes = node.styleClasses();
  for (const auto& wanted : compound.classes) {
    if (std::find(classes.begin(), classes.end(), wanted) == classes.end()) return false;
  }
  for (const auto& state : compound.pseudoClasses) {
    if (!node.hasPseudoClass(state)) return false;
  }
  return true;
}

}  // namespace

Specificity Selector::specificity() const {
  Specificity result;
  for (const auto& compound : compounds) {
    if (!compound.id.empty()) ++result.ids;
    result.classes += static_cast<int>(compound.classes.size() + compound.pseudoClasses.size());
    if (!compound.type.empty()) ++result.types;
  }
  return result;
}

// The compounds fall into segments joined by descendant combinators; inside a
// segment every step is a child step. Segments are matched from the right, each
// at the nearest ancestor where it fits above the previous one. Taking the
// nearest fit is never worse than a farther one, since it leaves more
// ancestors for the segments still to match; so no backtracking is needed and
// the work is bounded by the chain length times the selector length.
bool Selector::matches(std::span<const StyleNode* const> chain) const {
  if (compounds.empty()) return false;
  std::size_t segmentEnd = compounds.size();  // one past the segment's last compound
  std::size_t position = 0;                   // the chain entry the segment's last compound must match first
  bool anchored = true;                       // the rightmost segment must match chain[0] itself
  while (segmentEnd > 0) {
    std::size_t segmentStart = segmentEnd - 1;
    while (segmentStart > 0 && combinators[segmentStart - 1] == Combinator::Child) --segmentStart;
    const std::size_t length = segmentEnd - segmentStart;
    bool found = false;
    for (std::size_t at = position; at + length <= chain.size(); ++at) {
      bool fits = true;
      for (std::size_t k = 0; k < length && fits; ++k) {
        fits = matchesCompound(compounds[segmentEnd - 1 - k], *chain[at + k]);
      }
      if (fits) {
        found = true;
        position = at + length;
        break;
      }
      if (anchored) break;
    }
    if (!found) return false;
    anchored = false;
    segmentEnd = segmentStart;
  }
  return true;
}

}  // namespace vesk::ui::toolkit::css
