// The display adapter's share of the tree.
#include <algorithm>
#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "ui/desktop/kit/component/display_adapter.hpp"
#include "ui/desktop/kit/component/util.hpp"

namespace vesk::ui::desktop::kit {

using core::execution::HostValue;

// Builds a complete tree of check-box items by asking a host function for each value's children,
// then installs it only when it differs from the tree shown. The recursion goes depth first, and
// path holds just the ancestors of the current value: below a and then b, another a fails, while
// the same value in two separate branches is allowed. A failure while building leaves the shown
// tree alone, since installing comes last.
std::shared_ptr<Tree::CheckItem> DisplayAdapter::treeItem(const HostValue& value, binding::HostFunction& children,
                                                          std::vector<HostValue>& path) {
  if (std::find(path.begin(), path.end(), value) != path.end()) {
    throw core::InvalidArgumentFailure("tree contains a cycle");
  }
  path.push_back(value);
  auto item = Tree::checkItem(value);
  const HostValue listed = children.apply(value);
  // An answer that is not a host list fails as a null would. The local listed keeps the list alive
  // while the children are built.
  const auto* list = dynamic_cast<const core::execution::HostList*>(listed.object().get());
  if (list == nullptr) throw core::NullPointerFailure();
  std::vector<Tree::ItemPtr> built;
  built.reserve(static_cast<std::size_t>(list->size()));
  for (std::int32_t i = 0; i < list->size(); ++i) built.push_back(treeItem(list->get(i), children, path));
  item->getChildren().setAll(std::move(built));
  // Taking the value off again lets a sibling branch hold it too.
  path.pop_back();
  return item;
}

bool DisplayAdapter::sameTree(const Tree::ItemPtr& a, const Tree::ItemPtr& b) {
  // Two missing items are equal; a single missing one is a difference.
  if (!a || !b) return !a && !b;
  if (!(a->getValue() == b->getValue())) return false;
  const auto& left = a->getChildren();
  const auto& right = b->getChildren();
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.items().size(); ++i) {
    if (!sameTree(left.items()[i], right.items()[i])) return false;
  }
  return true;
}

void DisplayAdapter::treeChildren(const std::shared_ptr<Tree>& tree, std::shared_ptr<binding::HostFunction> children) {
  Util::requireFxThread();
  if (!tree || !children) throw core::NullPointerFailure();
  const Tree::ItemPtr current = tree->getRoot();
  std::vector<HostValue> path;
  Tree::ItemPtr built = treeItem(current ? current->getValue() : HostValue(), *children, path);
  // Without a root, current is null and cannot match, so an item over the null value is installed.
  // For an unchanged tree, returning keeps the existing items and their expanded state, which the
  // comparison ignores.
  if (sameTree(current, built)) return;
  tree->setLazyChildren(nullptr);
  tree->setRoot(built);
  built->setExpanded(true);
}

std::shared_ptr<TreeSelectionLink> DisplayAdapter::treeSelected(const std::shared_ptr<Tree>& tree) {
  return std::make_shared<TreeSelectionLink>(tree);
}

}  // namespace vesk::ui::desktop::kit
