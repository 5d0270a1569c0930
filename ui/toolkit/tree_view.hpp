#pragma once
// A tree of items over a QTreeView: type selector "TreeView", style class
// "tree-view". The view shows the rows of its root's expanded branches as
// one flat list (the root's own row unless `setShowRoot(false)`), each row
// indented by its depth with an arrow before items that have children; a
// click on the arrow, a double click on the row, and Left and Right expand
// and collapse. Its cells are tree cells from the cell factory, or show the
// host text form of each item's value. Selecting an item expands its
// ancestors first; the selected item follows the selected row, and rows
// that change keep the items selected that are still shown.
//
// A check-box cell shows a check box bound both ways to its check-box
// item's checked and indeterminate flags, before the value's text.
// UI thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/toolkit/cell.hpp"
#include "ui/toolkit/item_view.hpp"
#include "ui/toolkit/tree_item.hpp"

namespace vesk::ui::toolkit {

class CheckBox;
class TreeView;

class TreeCell : public IndexedCell {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().treeCell; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static std::shared_ptr<TreeCell> create();
  TreeCell();

  // The item of the row, null for none; its value is the cell's item.
  const std::shared_ptr<TreeItem>& getTreeItem() const noexcept { return treeItem_; }
  virtual void updateTreeItem(std::shared_ptr<TreeItem> item);
  TreeView* getTreeView() const;

  int leadingRoom() const override;

 protected:
  TreeCell(std::string type, std::vector<std::string> styleClasses);
  void paintLeading(QPainter& painter, const QRect& box) const override;

 private:
  std::shared_ptr<TreeItem> treeItem_;
};

class CheckBoxTreeCell final : public TreeCell {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().checkBoxTreeCell; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static std::shared_ptr<CheckBoxTreeCell> create();
  ~CheckBoxTreeCell() override;

  void updateItem(const core::execution::HostValue& item, bool empty) override;
  const std::shared_ptr<CheckBox>& getCheckBox() const noexcept { return box_; }

 private:
  CheckBoxTreeCell();
  void bindTo(const std::shared_ptr<CheckBoxTreeItem>& item);
  void showFlags();

  std::shared_ptr<CheckBox> box_;
  std::weak_ptr<CheckBoxTreeItem> bound_;
  std::shared_ptr<InvalidationListener> itemFlags_;
  bool syncing_ = false;
};

class TreeView : public ItemView {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().treeView; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  using CellFactory = std::function<std::shared_ptr<TreeCell>(TreeView&)>;

  static std::shared_ptr<TreeView> create(std::shared_ptr<TreeItem> root = nullptr);
  ~TreeView() override;

  const std::shared_ptr<TreeItem>& getRoot() const noexcept { return root_.get(); }
  void setRoot(std::shared_ptr<TreeItem> root) { root_.set(std::move(root)); }
  Property<std::shared_ptr<TreeItem>>& rootProperty() noexcept { return root_; }
  bool isShowRoot() const noexcept { return showRoot_; }
  void setShowRoot(bool show);

  const CellFactory& getCellFactory() const noexcept { return cellFactory_; }
  // Null brings back the text cells; every cell is made anew.
  void setCellFactory(CellFactory factory);

  // The rows shown now.
  int getExpandedItemCount() const noexcept { return static_cast<int>(rows_.size()); }
  // The row of `item`, -1 while it is not shown.
  int getRow(const TreeItem* item) const;
  std::shared_ptr<TreeItem> getTreeItem(int row) const;
  // How deep `item` lies below the root (the root: 0).
  int getTreeItemLevel(const TreeItem* item) const;

  const std::shared_ptr<TreeItem>& getSelectedItem() const noexcept { return selectedItem_.get(); }
  Property<std::shared_ptr<TreeItem>>& selectedItemProperty() noexcept { return selectedItem_; }
  std::vector<std::shared_ptr<TreeItem>> getSelectedItems() const;
  // Expands the item's ancestors, then selects its row; an item not in the
  // tree changes nothing, and null clears the selection.
  void select(const std::shared_ptr<TreeItem>& item);

 protected:
  int rowCount() const override { return static_cast<int>(rows_.size()); }
  std::shared_ptr<IndexedCell> makeCell(int column) override;
  void fillCell(IndexedCell& cell, int row, int column) override;
  QString rowText(int row, int column) const override;
  void selectionChanged() override;
  bool viewportEvent(QEvent& event) override;
  // For a subclass's create, which places the cells once it is made, as
  // create does.
  explicit TreeView(std::shared_ptr<TreeItem> root);

 private:
  void rootChanged();
  // Lists the shown rows again.
  void rebuild();
  void addRows(const std::shared_ptr<TreeItem>& item);
  // The arrow's box of a row's item, in the row.
  int arrowLeft(const TreeItem& item) const;

  Property<std::shared_ptr<TreeItem>> root_;
  bool showRoot_ = true;
  CellFactory cellFactory_;
  std::vector<std::shared_ptr<TreeItem>> rows_;
  std::shared_ptr<TreeItem::TreeListener> treeListener_;
  std::vector<std::shared_ptr<TreeItem>> selectedBefore_;
  Property<std::shared_ptr<TreeItem>> selectedItem_;
  bool rebuilding_ = false;
};

}  // namespace vesk::ui::toolkit
