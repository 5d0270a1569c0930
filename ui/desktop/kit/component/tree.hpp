#pragma once
// dev.vesklanguage.ui.component.Tree: the kit's tree of guest values, one
// row per value, optionally with a tri-state check box per row; style class
// "vesk-tree".
//
// - Every item is a check-box item in dependent mode: checking an item
//   checks its subtree, and each parent follows its children (all checked:
//   checked; none checked nor partial: unchecked; else partial, keeping its
//   own flag). The checked values are those of the items whose flag is set,
//   partial or not, breadth-first from the root.
// - The root is expanded when installed; every other item starts collapsed.
// - A lazy-children mode keeps its bookkeeping (the requests per item, the
//   children it added, the items loading, the load error) and its reset;
//   the kit installs no loader, so no request is ever started here.
// UI thread only.

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "ui/desktop/kit/component/async_request.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/tree_item.hpp"
#include "ui/toolkit/tree_view.hpp"

namespace vesk::ui::desktop::kit {

class Tree final : public ui::toolkit::TreeView {
 public:
  using HostValue = core::execution::HostValue;
  using Item = ui::toolkit::TreeItem;
  using CheckItem = ui::toolkit::CheckBoxTreeItem;
  using ItemPtr = std::shared_ptr<Item>;

  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Tree> create(HostValue rootValue);

  // True shows a check box on each row, bound to its item's flags; false
  // plain rows (the items keep their flags).
  void setCheckable(bool checkable);
  bool isCheckable() const noexcept { return checkable_; }
  // Ends every pending request, takes out the children lazy loading added,
  // and keeps `loader` (none: no lazy loading).
  void setLazyChildren(std::shared_ptr<binding::HostFunction> loader);
  // The values of the checked items, breadth-first from the root.
  std::vector<HostValue> getCheckedValues() const;

  ui::toolkit::Property<HostValue>& loadErrorProperty() noexcept { return loadError_; }
  std::size_t pendingRequests() const noexcept { return requests_.size(); }

  // A new check-box item over `value`: unchecked, dependent, no graphic.
  static std::shared_ptr<CheckItem> checkItem(HostValue value);

 private:
  Tree();
  void build(HostValue rootValue);
  void cancelRequests();

  std::unordered_map<const Item*, std::shared_ptr<AsyncRequest>> requests_;
  std::unordered_map<const Item*, std::vector<ItemPtr>> loadedChildren_;
  std::unordered_map<const Item*, std::weak_ptr<Item>> loadedOwners_;
  std::unordered_set<const Item*> loading_;
  ui::toolkit::Property<HostValue> loadError_;
  std::shared_ptr<binding::HostFunction> loader_;
  bool checkable_ = false;
};

}  // namespace vesk::ui::desktop::kit
