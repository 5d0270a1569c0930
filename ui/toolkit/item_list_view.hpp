#pragma once
// The item views whose rows are an observable list of host values (the list
// and the table): the view follows its list weakly (a list outliving the
// view keeps nothing of it), its selected item follows the selected index,
// and when the items change the selected items still there (equal ones,
// first come first served) stay selected, the one chosen last chosen last
// again. UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/execution/host_call_value.hpp"
#include "ui/toolkit/item_view.hpp"
#include "ui/toolkit/observable_list.hpp"

namespace vesk::ui::toolkit {

class ItemListView : public ItemView {
 public:
  using Items = ObservableList<core::execution::HostValue>;

  const std::shared_ptr<Items>& getItems() const noexcept { return items_; }
  // Null gives the view a new empty list.
  void setItems(std::shared_ptr<Items> items);

  const core::execution::HostValue& getSelectedItem() const noexcept { return selectedItem_.get(); }
  Property<core::execution::HostValue>& selectedItemProperty() noexcept { return selectedItem_; }
  std::vector<core::execution::HostValue> getSelectedItems() const;
  // Selects the first row holding an item equal to `item`; none there
  // changes nothing.
  void select(const core::execution::HostValue& item);

 protected:
  ItemListView(std::string type, std::unique_ptr<QAbstractItemView> widget, std::vector<std::string> styleClasses,
               std::shared_ptr<Items> items);

  int rowCount() const override { return items_->size(); }
  void selectionChanged() override;
  const core::execution::HostValue& itemAt(int row) const { return items_->at(static_cast<std::size_t>(row)); }

 private:
  void follow();

  std::shared_ptr<Items> items_;
  // The listener on the items holds this weakly; a new list takes a new one.
  std::shared_ptr<char> following_;
  std::vector<core::execution::HostValue> selectedBefore_;
  Property<core::execution::HostValue> selectedItem_;
};

}  // namespace vesk::ui::toolkit
