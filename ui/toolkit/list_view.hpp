#pragma once
// A list of items over a QListView: type selector "ListView", style class
// "list-view". Its items and selection are those of item_list_view.hpp; its
// cells come from the cell factory, or show each item's host text form.
// UI thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/toolkit/item_list_view.hpp"

namespace vesk::ui::toolkit {

class ListView : public ItemListView {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().listView; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  using CellFactory = std::function<std::shared_ptr<ListCell>(ListView&)>;

  static std::shared_ptr<ListView> create(std::shared_ptr<Items> items = nullptr);
  ~ListView() override;

  const CellFactory& getCellFactory() const noexcept { return cellFactory_; }
  // Null brings back the text cells; every cell is made anew.
  void setCellFactory(CellFactory factory);

 protected:
  ListView(std::string type, std::vector<std::string> styleClasses, std::shared_ptr<Items> items);

  std::shared_ptr<IndexedCell> makeCell(int column) override;
  void fillCell(IndexedCell& cell, int row, int column) override;
  QString rowText(int row, int column) const override;

 private:
  CellFactory cellFactory_;
};

}  // namespace vesk::ui::toolkit
