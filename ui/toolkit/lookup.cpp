#include "ui/toolkit/lookup.hpp"

#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/css/stylesheet.hpp"

namespace vesk::ui::toolkit {
namespace {

css::Selector parseSelector(std::string_view text) {
  const auto sheet = css::Stylesheet::parse(std::string(text) + " {}");
  if (sheet->rules().size() != 1 || sheet->rules().front().selectors.size() != 1) {
    throw core::InvalidArgumentFailure("Not a selector: " + std::string(text));
  }
  return sheet->rules().front().selectors.front();
}

bool matches(const css::Selector& selector, const Node& node) {
  std::vector<std::shared_ptr<const css::StyleNode>> held;  // keeps the ancestors while matching
  std::vector<const css::StyleNode*> chain{&node};
  for (auto up = node.parent(); up; up = up->parent()) {
    chain.push_back(up.get());
    held.push_back(up);
  }
  return selector.matches(chain);
}

std::shared_ptr<Node> find(const css::Selector& selector, const std::shared_ptr<Node>& node) {
  if (matches(selector, *node)) return node;
  // The children as they are now; a match is handed out, not changed.
  const std::vector<std::shared_ptr<Node>> children(node->childNodes().begin(), node->childNodes().end());
  for (const std::shared_ptr<Node>& child : children) {
    if (auto found = find(selector, child)) return found;
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<Node> lookup(const std::shared_ptr<Node>& root, std::string_view selector) {
  requireUiThread();
  if (!root) throw core::NullPointerFailure("root");
  return find(parseSelector(selector), root);
}

}  // namespace vesk::ui::toolkit
