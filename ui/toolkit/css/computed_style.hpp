#pragma once
// The computed style of one node: for every property that a declaration sets
// on the node, the winning declaration's value with its looked-up colours
// resolved. A property whose looked-up colour is missing or part of a cycle
// stays unresolved: it has no value, and the toolkit keeps its own default.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "ui/toolkit/css/css_value.hpp"

namespace vesk::ui::toolkit::css {

class ComputedStyle {
 public:
  // Every property set on the node; an unresolved one maps to nothing.
  using Properties = std::map<std::string, std::optional<Value>, std::less<>>;

  explicit ComputedStyle(Properties properties) : properties_(std::move(properties)) {}

  // The resolved value; null when no declaration sets the property or it is unresolved.
  const Value* value(std::string_view property) const {
    const auto found = properties_.find(property);
    return found == properties_.end() || !found->second ? nullptr : &*found->second;
  }

  // True when a declaration sets the property but its looked-up colours do not resolve.
  bool isUnresolved(std::string_view property) const {
    const auto found = properties_.find(property);
    return found != properties_.end() && !found->second;
  }

  const Properties& properties() const { return properties_; }

 private:
  Properties properties_;
};

}  // namespace vesk::ui::toolkit::css
