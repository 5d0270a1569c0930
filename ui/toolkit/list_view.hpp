#pragma once
// A list of items over a QListView: type selector "ListView", style class
// "list-view". Its items are an observable list of host values that it
// follows (weakly: a list outliving the view keeps nothing of it); its cells
// come from the cell factory, or show each item's host text form. The
// selected item follows the selected index; when the items change, the
// selected items that are still there (equal ones, first come first
// served) stay selected. UI thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/execution/host_call_value.hpp"
#include "ui/toolkit/item_view.hpp"
#include "ui/toolkit/observable_list.hpp"

namespace vesk::ui::toolkit {

class ListView : public ItemView {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().listView; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  using Items = ObservableList<core::execution::HostValue>;
  using CellFactory = std::function<std::shared_ptr<ListCell>(ListView&)>;

  static std::shared_ptr<ListView> create(std::shared_ptr<Items> items = nullptr);
  ~ListView() override;

  const std::shared_ptr<Items>& getItems() const noexcept { return items_; }
  // Null gives the view a new empty list.
  void setItems(std::shared_ptr<Items> items);

  const CellFactory& getCellFactory() const noexcept { return cellFactory_; }
  // Null brings back the text cells; every cell is made anew.
  void setCellFactory(CellFactory factory);

  const core::execution::HostValue& getSelectedItem() const noexcept { return selectedItem_.get(); }
  Property<core::execution::HostValue>& selectedItemProperty() noexcept { return selectedItem_; }
  std::vector<core::execution::HostValue> getSelectedItems() const;
  // Selects the first row holding an item equal to `item`; none there
  // changes nothing.
  void select(const core::execution::HostValue& item);

 protected:
  ListView(std::string type, std::vector<std::string> styleClasses, std::shared_ptr<Items> items);

  int rowCount() const override { return items_->size(); }
  std::shared_ptr<IndexedCell> makeCell(int column) override;
  void fillCell(IndexedCell& cell, int row, int column) override;
  QString rowText(int row, int column) const override;
  void selectionChanged() override;

 private:
  void follow();
  void itemsChanged();

  std::shared_ptr<Items> items_;
  // The listener on the items holds this weakly; a new list takes a new one.
  std::shared_ptr<char> following_;
  std::vector<core::execution::HostValue> selectedBefore_;
  CellFactory cellFactory_;
  Property<core::execution::HostValue> selectedItem_;
};

}  // namespace vesk::ui::toolkit
