#include "ui/toolkit/css/cascade.hpp"

#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "ui/toolkit/css/selector.hpp"

namespace vesk::ui::toolkit::css {
namespace {

enum class Level { UserAgent, Scene, Attached, Inline };

// Declarations are offered in source order, lowest level first, so a later
// offer with an equal key wins.
struct Key {
  bool important;
  Level level;
  Specificity specificity;
  auto tie() const { return std::tie(important, level, specificity); }
};

class Collector {
 public:
  void offer(const Declaration& declaration, Level level, Specificity specificity) {
    const Key key{declaration.important, level, specificity};
    const auto found = winners_.find(declaration.property);
    if (found == winners_.end()) {
      winners_.emplace(declaration.property, Winner{&declaration, key});
    } else if (key.tie() >= found->second.key.tie()) {
      found->second = Winner{&declaration, key};
    }
  }

  void offerSheet(const Stylesheet& sheet, Level level, std::span<const StyleNode* const> chain) {
    for (const Rule& rule : sheet.rules()) {
      std::optional<Specificity> best;
      for (const Selector& selector : rule.selectors) {
        if (!selector.matches(chain)) continue;
        const Specificity specificity = selector.specificity();
        if (!best || specificity > *best) best = specificity;
      }
      if (!best) continue;
      for (const Declaration& declaration : rule.declarations) offer(declaration, level, *best);
    }
  }

  CascadedStyle result() const {
    CascadedStyle style;
    for (const auto& [property, winner] : winners_) style.emplace(property, winner.declaration);
    return style;
  }

 private:
  struct Winner {
    const Declaration* declaration;
    Key key;
  };
  std::map<std::string, Winner, std::less<>> winners_;
};

}  // namespace

CascadedStyle cascade(std::span<const StyleNode* const> chain, const CascadeSources& sources) {
  Collector collector;
  if (sources.userAgent != nullptr) collector.offerSheet(*sources.userAgent, Level::UserAgent, chain);
  for (const auto& sheet : sources.scene) {
    if (sheet) collector.offerSheet(*sheet, Level::Scene, chain);
  }
  for (const Stylesheet* sheet : sources.attached) collector.offerSheet(*sheet, Level::Attached, chain);
  for (const Declaration& declaration : sources.inlineStyle) collector.offer(declaration, Level::Inline, {});
  return collector.result();
}

std::optional<Value> LookupResolver::resolve(const Value& value) {
  // Names are read from `value`, which outlives the resolver; the copy's are replaced.
  Value resolved = value;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (const auto* lookup = std::get_if<LookupValue>(&value[i])) {
      const auto color = lookUp(lookup->name);
      if (!color) return std::nullopt;
      resolved[i] = ColorValue{*color};
    } else if (const auto* shadow = std::get_if<DropShadowValue>(&value[i])) {
      if (const auto* inner = std::get_if<LookupValue>(&shadow->color)) {
        const auto color = lookUp(inner->name);
        if (!color) return std::nullopt;
        std::get<DropShadowValue>(resolved[i]).color = ColorValue{*color};
      }
    }
  }
  return resolved;
}

// Follows the names from one to the next until a colour, a missing name, a
// name already on the path (a cycle) or a name already known. Every name on
// the path stands for the same colour, since each is looked up from the node.
std::optional<std::int32_t> LookupResolver::lookUp(std::string_view name) {
  std::vector<std::string_view> path;
  std::unordered_set<std::string_view> onPath;
  std::optional<std::int32_t> result;
  while (true) {
    if (const auto known = known_.find(name); known != known_.end()) {
      result = known->second;
      break;
    }
    if (!onPath.insert(name).second) break;  // a cycle
    path.push_back(name);
    const Term* definition = nullptr;
    for (const CascadedStyle* style : cascaded_) {
      const auto found = style->find(name);
      if (found != style->end() && definesLookedUpColor(*found->second)) {
        definition = &found->second->value.front();
        break;
      }
    }
    if (definition == nullptr) break;
    if (const auto* next = std::get_if<LookupValue>(definition)) {
      name = next->name;
      continue;
    }
    result = colorOf(*definition);
    break;
  }
  for (const std::string_view step : path) known_.emplace(step, result);
  return result;
}

}  // namespace vesk::ui::toolkit::css
