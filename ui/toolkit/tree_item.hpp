#pragma once
// The items of a tree view: a value, an ordered list of children and an
// expanded flag; every item knows its parent (the item whose children hold
// it; the last one that took it in). A tree refuses an item that would be
// its own ancestor, and a null child.
//
// A check-box item adds two flags, checked ("selected") and indeterminate,
// and in dependent mode (the default) keeps them in step across the tree:
// a change of an item's checked flag from outside (a click, code) is given
// to every check-box item below it; after any change of an item its parent
// is worked out again from its children (all checked and none indeterminate:
// checked; none checked and none indeterminate: unchecked; otherwise
// indeterminate, its checked flag as it was), and so up to the root. The
// parents' recomputation does not go down again. An independent item keeps
// its flags to itself.
//
// Whoever shows a tree follows it through `addTreeListener` on its root:
// told after every change anywhere below, with whether the tree's shape
// changed (children, expansion) or only what an item shows (its value, its
// flags). UI thread only.

#include <functional>
#include <memory>
#include <vector>

#include "runtime/core/execution/host_call_value.hpp"
#include "ui/toolkit/host_classes.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/observable_list.hpp"

namespace vesk::ui::toolkit {

class TreeItem : public virtual core::execution::HostObject, public std::enable_shared_from_this<TreeItem> {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().treeItem; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  using Children = ObservableListBase<std::shared_ptr<TreeItem>>;
  using TreeListener = std::function<void(bool shape)>;

  static std::shared_ptr<TreeItem> create(core::execution::HostValue value = {});
  ~TreeItem() override;
  TreeItem(const TreeItem&) = delete;
  TreeItem& operator=(const TreeItem&) = delete;

  const core::execution::HostValue& getValue() const noexcept { return value_.get(); }
  void setValue(core::execution::HostValue value) { value_.set(std::move(value)); }
  Property<core::execution::HostValue>& valueProperty() noexcept { return value_; }

  Children& getChildren() noexcept { return children_; }
  bool isLeaf() const noexcept { return children_.empty(); }
  std::shared_ptr<TreeItem> getParent() const { return parent_.lock(); }

  bool isExpanded() const noexcept { return expanded_.get(); }
  void setExpanded(bool expanded) { expanded_.set(expanded); }
  BooleanProperty& expandedProperty() noexcept { return expanded_; }

  // The listener is held weakly: it is told while its owner keeps it.
  void addTreeListener(const std::shared_ptr<TreeListener>& listener);

 protected:
  explicit TreeItem(core::execution::HostValue value);
  // Tells the listeners of this item and of every item above it.
  void treeChanged(bool shape);

 private:
  Children::Rules rules();

  Property<core::execution::HostValue> value_;
  Children children_;
  BooleanProperty expanded_;
  std::weak_ptr<TreeItem> parent_;
  std::vector<std::weak_ptr<TreeListener>> listeners_;
};

class CheckBoxTreeItem final : public TreeItem {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().checkBoxTreeItem; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<CheckBoxTreeItem> create(core::execution::HostValue value = {});

  bool isSelected() const noexcept { return selected_.get(); }
  void setSelected(bool selected) { selected_.set(selected); }
  BooleanProperty& selectedProperty() noexcept { return selected_; }
  bool isIndeterminate() const noexcept { return indeterminate_.get(); }
  void setIndeterminate(bool indeterminate) { indeterminate_.set(indeterminate); }
  BooleanProperty& indeterminateProperty() noexcept { return indeterminate_; }
  bool isIndependent() const noexcept { return independent_; }
  void setIndependent(bool independent) { independent_ = independent; }

 private:
  explicit CheckBoxTreeItem(core::execution::HostValue value);
  void flagsChanged();
  // Works this item's flags out from its children.
  void recompute();

  BooleanProperty selected_;
  BooleanProperty indeterminate_;
  bool independent_ = false;
};

}  // namespace vesk::ui::toolkit
