#pragma once
// dev.vesklanguage.ui.component.TreeSelect: a button that opens a tree of
// options below it; choosing a row makes its value the control's value and
// shows it on the button. Style class "vesk-tree-select".
//
// - The tree's root row is hidden; the root holds the options. Any change
//   of the tree's selection, by mouse or keys, chooses at once and hides
//   the drop-down.
// - `setRootItem` keeps the value when the new tree holds an equal one
//   (the first breadth-first), else the value becomes null.
// - The popover is made once; leaving the scene closes it for good, after
//   which the button fails "Popover is closed".
// UI thread only.

#include <memory>
#include <string>

#include "runtime/core/execution/host_call_value.hpp"
#include "ui/desktop/kit/component/popover.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/tree_item.hpp"
#include "ui/toolkit/tree_view.hpp"

namespace vesk::ui::desktop::kit {

class TreeSelect final : public ui::toolkit::HBox {
 public:
  using HostValue = core::execution::HostValue;
  using Item = ui::toolkit::TreeItem;
  using ItemPtr = std::shared_ptr<Item>;

  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<TreeSelect> create(ItemPtr root);
  ~TreeSelect() override;

  // Fails "Item is outside tree" for an item that is not the root's or
  // under it.
  void select(const ItemPtr& item);
  void setRootItem(ItemPtr root);

  ItemPtr getRootItem() const { return tree_->getRoot(); }
  ItemPtr getSelectedItem() const { return tree_->getSelectedItem(); }
  const HostValue& getSelectedValue() const noexcept { return value_.get(); }
  // Follow it only: the control sets it.
  ui::toolkit::Property<HostValue>& valueProperty() noexcept { return value_; }
  std::shared_ptr<ui::toolkit::Property<HostValue>> valueHandle();
  void setPromptText(std::string text) { prompt_.set(std::move(text)); }
  const std::string& getPromptText() const noexcept { return prompt_.get(); }

  const std::shared_ptr<ui::toolkit::Button>& button() const noexcept { return button_; }
  const std::shared_ptr<ui::toolkit::TreeView>& tree() const noexcept { return tree_; }
  const std::shared_ptr<Popover>& popover() const noexcept { return popover_; }

 private:
  TreeSelect();
  void build(ItemPtr root);
  void selectionChanged();
  void showValue(const ItemPtr& item);

  std::shared_ptr<ui::toolkit::Button> button_;
  std::shared_ptr<ui::toolkit::TreeView> tree_;
  std::shared_ptr<Popover> popover_;
  ui::toolkit::Property<HostValue> value_;
  ui::toolkit::StringProperty prompt_{"Select item"};
  bool updating_ = false;
};

}  // namespace vesk::ui::desktop::kit
