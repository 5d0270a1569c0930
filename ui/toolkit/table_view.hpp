#pragma once
// A table of rows over a QTableView: type selector "TableView", style class
// "table-view". Its rows and selection are those of item_list_view.hpp; its columns
// an observable list of table columns, each with an id, a header text, a
// cell value (a function of the row; the row itself unless set), a
// comparator of cell values (by host text form unless set), a sortable flag,
// a sort type, a cell factory (text cells showing the value's host text form
// unless set), a preferred and a minimum width, and a property map.
//
// Sorting: the sort order is a list of columns; the table's comparator
// compares rows by each of them in turn, each by its comparator and sort
// type, and is none while the order is empty. Every change of the order or
// of a sort type works the comparator out again (`sort()` does it too), and
// rows given as a sorted view (`setItems` of a SortedList) follow it; other
// rows are sorted in place. A click on a sortable column's header makes it
// the only sort column, ascending, then descending, then unsorted;
// Shift+click appends it to the order (and then turns it over, then takes
// it out). The header shows the first sort column's direction.
//
// Width: the columns take their preferred widths, and the width left over
// or missing goes to the last column first (never below a column's
// minimum), then to the one before it. UI thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/execution/host_call_value.hpp"
#include "ui/toolkit/cell.hpp"
#include "ui/toolkit/derived_lists.hpp"
#include "ui/toolkit/item_list_view.hpp"
#include "ui/toolkit/observable_map.hpp"

namespace vesk::ui::toolkit {

class TableView;
class TableColumn;

enum class SortType : std::uint8_t { ASCENDING, DESCENDING };
using SortTypeEnum = ToolkitEnum<SortType, &HostClasses::sortType>;

class TableCell : public IndexedCell {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().tableCell; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static std::shared_ptr<TableCell> create();
  TableCell();

  // The column the cell was made for.
  const std::shared_ptr<TableColumn>& getTableColumn() const noexcept { return column_; }
  void updateTableColumn(std::shared_ptr<TableColumn> column) { column_ = std::move(column); }
  TableView* getTableView() const;

 protected:
  TableCell(std::string type, std::vector<std::string> styleClasses);

 private:
  std::shared_ptr<TableColumn> column_;
};

class TableColumn : public virtual core::execution::HostObject, public std::enable_shared_from_this<TableColumn> {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().tableColumn; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  using CellValueFactory = std::function<core::execution::HostValue(const core::execution::HostValue& row)>;
  using Comparator = std::function<int(const core::execution::HostValue&, const core::execution::HostValue&)>;
  using CellFactory = std::function<std::shared_ptr<TableCell>(TableColumn&)>;

  static std::shared_ptr<TableColumn> create(std::string text = {});
  ~TableColumn() override;
  TableColumn(const TableColumn&) = delete;
  TableColumn& operator=(const TableColumn&) = delete;

  const std::string& getId() const noexcept { return id_; }
  void setId(std::string id) { id_ = std::move(id); }
  const std::string& getText() const noexcept { return text_; }
  void setText(std::string text);

  const CellValueFactory& getCellValueFactory() const noexcept { return cellValue_; }
  void setCellValueFactory(CellValueFactory factory);
  core::execution::HostValue cellValue(const core::execution::HostValue& row) const;

  const Comparator& getComparator() const noexcept { return comparator_; }
  // Null brings back the comparison by host text form.
  void setComparator(Comparator comparator);
  int compare(const core::execution::HostValue& first, const core::execution::HostValue& second) const;

  bool isSortable() const noexcept { return sortable_; }
  void setSortable(bool sortable) { sortable_ = sortable; }
  SortType getSortType() const noexcept { return sortType_; }
  void setSortType(SortType type);

  const CellFactory& getCellFactory() const noexcept { return cellFactory_; }
  // The column's cells are made anew.
  void setCellFactory(CellFactory factory);

  double getPrefWidth() const noexcept { return prefWidth_; }
  void setPrefWidth(double width);
  double getMinWidth() const noexcept { return minWidth_; }
  void setMinWidth(double width);
  // The width the table gave the column last.
  double getWidth() const noexcept { return width_; }

  ObservableMap& getProperties() noexcept { return properties_; }
  // The map as host code holds it, sharing the column's ownership.
  std::shared_ptr<ObservableMap> propertiesHandle() { return sharedObservable(shared_from_this(), properties_); }

  // The table the column is in, while it is in one.
  TableView* getTableView() const noexcept { return table_; }

 private:
  friend class TableView;
  TableColumn() = default;
  // Tells the table what changed.
  void changed(bool cells);

  std::string id_;
  std::string text_;
  CellValueFactory cellValue_;
  Comparator comparator_;
  bool sortable_ = true;
  SortType sortType_ = SortType::ASCENDING;
  CellFactory cellFactory_;
  double prefWidth_ = 80.0;
  double minWidth_ = 10.0;
  double width_ = 0.0;
  ObservableMap properties_;
  TableView* table_ = nullptr;
};

class TableView : public ItemListView {
 public:
  static const core::execution::HostClassPtr& javaClass() { return HostClasses::get().tableView; }
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  using Columns = ObservableList<std::shared_ptr<TableColumn>>;
  using Sorted = SortedList<core::execution::HostValue>;

  static std::shared_ptr<TableView> create(std::shared_ptr<Items> items = nullptr);
  ~TableView() override;

  // Null gives the table a new empty list.
  void setItems(std::shared_ptr<Items> items);
  // Rows that a sorted view orders by the table's comparator (bound to it
  // from now until other rows are set).
  void setItems(const std::shared_ptr<Sorted>& sorted);

  Columns& getColumns() noexcept { return columns_; }
  Columns& getSortOrder() noexcept { return sortOrder_; }
  // The column of that id among the columns, if any.
  std::shared_ptr<TableColumn> findColumn(const std::string& id) const;

  const std::shared_ptr<const Sorted::Comparator>& getComparator() const noexcept { return comparator_->get(); }
  const std::shared_ptr<Sorted::ComparatorProperty>& comparatorProperty() const noexcept { return comparator_; }
  // Works the comparator out from the sort order, and sorts rows that are
  // not a sorted view.
  void sort();
  // What a click on the column's header does (Shift+click with `append`).
  void headerClicked(const std::shared_ptr<TableColumn>& column, bool append);

 protected:
  int columnCount() const override { return columns_.size(); }
  std::shared_ptr<IndexedCell> makeCell(int column) override;
  void fillCell(IndexedCell& cell, int row, int column) override;
  QString rowText(int row, int column) const override;
  QString headerText(int column) const override;
  QRect cellRect(int row, int column) const override;
  void beforePlacing() override { layoutColumns(); }

 private:
  explicit TableView(std::shared_ptr<Items> items);
  friend class TableColumn;
  void columnChanged(bool cells);
  // Gives the columns their widths.
  void layoutColumns();
  void showSortIndicator();
  Columns::Rules columnRules();

  std::shared_ptr<Sorted> sorted_;  // when the rows are a sorted view
  Columns columns_;
  Columns sortOrder_;
  std::shared_ptr<Sorted::ComparatorProperty> comparator_ = std::make_shared<Sorted::ComparatorProperty>();
  bool sorting_ = false;
};

}  // namespace vesk::ui::toolkit
