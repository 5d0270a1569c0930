/*
 * Shows rows in a QTableView whose headers, cells, widths and sorting come from a list of column
 * objects. Column setters for text, values, cells and widths reach the table through a raw back
 * pointer and end in columnChanged, which makes the cells anew or refills them. Header clicks only
 * edit the sort order and the sort types; those edits lead to sort(), which builds one row
 * comparator and publishes it on a property. A sorted view follows that property through a
 * binding, while a plain row list is sorted in place. The sorting_ flag keeps these paths from
 * re-entering or sorting twice.
 */
#include "ui/toolkit/table_view.hpp"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <utility>

#include "runtime/core/base/failure.hpp"

namespace vesk::ui::toolkit {

namespace {

std::unique_ptr<QAbstractItemView> makeTableWidget() {
  requireUiThread();
  auto table = std::make_unique<QTableView>();
  table->verticalHeader()->hide();
  // Fixed sections cannot be dragged by the user, so column sizes come from layoutColumns alone.
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Without this the header does not emit sectionClicked, and clicks would never reach
  // headerClicked.
  table->horizontalHeader()->setSectionsClickable(true);
  table->horizontalHeader()->setHighlightSections(false);
  // The columns' own minimums hold.
  table->horizontalHeader()->setMinimumSectionSize(1);
  table->setShowGrid(false);
  table->setWordWrap(false);
  table->setCornerButtonEnabled(false);
  // Qt must not sort on its own: the row list is put in order by sort(), and the header merely
  // draws the arrow.
  table->setSortingEnabled(false);
  table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return table;
}

}  // namespace

// ---- Cells and columns

std::shared_ptr<TableCell> TableCell::create() { return std::shared_ptr<TableCell>(new TableCell(), UiDeleter()); }

TableCell::TableCell() : TableCell("TableCell", {"cell", "indexed-cell", "table-cell"}) {}

TableCell::TableCell(std::string type, std::vector<std::string> styleClasses)
    : IndexedCell(std::move(type), std::move(styleClasses)) {}

// Null while the cell's view is no TableView.
TableView* TableCell::getTableView() const { return dynamic_cast<TableView*>(view()); }

std::shared_ptr<TableColumn> TableColumn::create(std::string text) {
  requireUiThread();
  auto column = std::shared_ptr<TableColumn>(new TableColumn());
  column->text_ = std::move(text);
  return column;
}

TableColumn::~TableColumn() = default;

// A column outside a table just stores its settings; they take effect once it is added, as the
// column list's listener then makes the cells anew.
void TableColumn::changed(bool cells) {
  if (table_ != nullptr) table_->columnChanged(cells);
}

void TableColumn::setText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  changed(false);
}

void TableColumn::setCellValueFactory(CellValueFactory factory) {
  cellValue_ = std::move(factory);
  changed(false);
}

core::execution::HostValue TableColumn::cellValue(const core::execution::HostValue& row) const {
  return cellValue_ ? cellValue_(row) : row;
}

void TableColumn::setComparator(Comparator comparator) {
  comparator_ = std::move(comparator);
  if (table_ != nullptr && table_->getSortOrder().contains(shared_from_this())) table_->sort();
}

// The default compares characters, not numbers: the text "10" sorts before "9". Numeric columns
// need a comparator of their own.
int TableColumn::compare(const core::execution::HostValue& first, const core::execution::HostValue& second) const {
  if (comparator_) return comparator_(first, second);
  return first.toString().compare(second.toString());
}

void TableColumn::setSortType(SortType type) {
  if (type == sortType_) return;
  sortType_ = type;
  // Only a column in the sort order affects the rows. This also lets headerClicked set the type of
  // a column before adding it without causing an extra sort.
  if (table_ != nullptr && table_->getSortOrder().contains(shared_from_this())) table_->sort();
}

void TableColumn::setCellFactory(CellFactory factory) {
  cellFactory_ = std::move(factory);
  changed(true);
}

void TableColumn::setPrefWidth(double width) {
  // Widths are summed and rounded to pixels in layoutColumns, where one NaN or infinity would
  // spoil the whole row of columns.
  if (!std::isfinite(width)) throw core::InvalidArgumentFailure("width");
  prefWidth_ = width;
  changed(false);
}

void TableColumn::setMinWidth(double width) {
  if (!std::isfinite(width)) throw core::InvalidArgumentFailure("width");
  minWidth_ = width;
  changed(false);
}

// ---- The table

std::shared_ptr<TableView> TableView::create(std::shared_ptr<Items> items) {
  auto table = std::shared_ptr<TableView>(new TableView(std::move(items)), UiDeleter());
  // Cells are placed only once the constructor is done and a shared pointer owns the table.
  table->placeCells();
  return table;
}

TableView::TableView(std::shared_ptr<Items> items)
    : ItemListView("TableView", makeTableWidget(), {"table-view"}, std::move(items)), columns_(columnRules()) {
  // Order matters here: sort columns that left are dropped first, so that the cells and the sort
  // indicator are then worked out from columns still in the table.
  columns_.addChangeListener([this](const Columns::Change&) {
    // A column gone is no sort column.
    std::vector<std::shared_ptr<TableColumn>> order = sortOrder_.items();
    std::erase_if(order, [this](const std::shared_ptr<TableColumn>& column) { return !columns_.contains(column); });
    sortOrder_.setAll(std::move(order));
    columnChanged(true);
  });
  sortOrder_.addChangeListener([this](const Columns::Change&) { sort(); });
  auto* header = static_cast<QTableView*>(widget())->horizontalHeader();
  // The connection lives as long as receiver_. A failure, say from a host comparator run by the
  // sort, is caught and reported here rather than thrown through Qt's event handling.
  QObject::connect(header, &QHeaderView::sectionClicked, receiver_.get(), [this](int section) {
    if (core::FailurePtr failure = core::failureOf([&] {
          if (section < 0 || section >= columns_.size()) return;
          const bool append = QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
          headerClicked(columns_.at(static_cast<std::size_t>(section)), append);
        })) {
      reportCallbackFailure("table header click failed", failure);
    }
  });
  // The rows came in before the columns were there: the model learns them now.
  refresh();
}

// Columns are shared and may outlive the table, so their raw back pointers are cleared.
TableView::~TableView() {
  for (const std::shared_ptr<TableColumn>& column : columns_.items()) column->table_ = nullptr;
}

TableView::Columns::Rules TableView::columnRules() {
  Columns::Rules rules;
  rules.check = [](std::span<const std::shared_ptr<TableColumn>> incoming, std::size_t replacing, const auto& list) {
    for (std::size_t i = 0; i < incoming.size(); ++i) {
      if (!incoming[i]) throw core::NullPointerFailure("column");
      if (list.addsTwice(incoming, i, replacing)) throw core::InvalidArgumentFailure("a column is in a table once");
    }
  };
  rules.added = [this](const std::shared_ptr<TableColumn>& column) { column->table_ = this; };
  rules.removed = [this](const std::shared_ptr<TableColumn>& column) {
    // If another table has taken the column meanwhile, its pointer must stay.
    if (column->table_ == this) column->table_ = nullptr;
  };
  return rules;
}

void TableView::setItems(std::shared_ptr<Items> items) {
  // The old sorted view may live on elsewhere; unbound, it no longer follows this table's
  // comparator. With sorted_ empty, sort() goes back to sorting the rows in place.
  if (sorted_) sorted_->comparatorProperty()->unbind();
  sorted_.reset();
  ItemListView::setItems(std::move(items));
}

void TableView::setItems(const std::shared_ptr<Sorted>& sorted) {
  if (!sorted) {
    setItems(std::shared_ptr<Items>());
    return;
  }
  if (sorted_ && sorted_ != sorted) sorted_->comparatorProperty()->unbind();
  sorted_ = sorted;
  sorted->comparatorProperty()->bind(comparator_);
  // The pointer refers to the view's inner list but shares ownership of the view itself, so the
  // view stays alive as long as the list is held.
  ItemListView::setItems(std::shared_ptr<Items>(sorted, &sorted->items()));
}

// With cells set, the cells are made anew, as a new cell factory or column list needs; otherwise
// the present ones are kept and get new values. The indicator is renewed in both cases, since a
// sort column may now sit at another section.
void TableView::columnChanged(bool cells) {
  if (cells) {
    columnsChanged();
  } else {
    headersChanged();
    refillCells();
    placeCells();
  }
  showSortIndicator();
}

// Ids are not checked for uniqueness: the first match in column order wins, and null means none.
std::shared_ptr<TableColumn> TableView::findColumn(const std::string& id) const {
  for (const std::shared_ptr<TableColumn>& column : columns_.items()) {
    if (column->getId() == id) return column;
  }
  return nullptr;
}

void TableView::sort() {
  if (sorting_) return;
  sorting_ = true;
  const auto done = [this] { sorting_ = false; };
  try {
    std::shared_ptr<const Sorted::Comparator> comparator;
    if (!sortOrder_.empty()) {
      // The comparator keeps its own copy of the order, so it stays valid when the list changes
      // later. Sort types, by contrast, are read from the columns at each comparison.
      const std::vector<std::shared_ptr<TableColumn>> order = sortOrder_.items();
      comparator = std::make_shared<const Sorted::Comparator>(
          [order](const core::execution::HostValue& first, const core::execution::HostValue& second) {
            for (const std::shared_ptr<TableColumn>& column : order) {
              // The first column that tells the rows apart decides. With A ascending and B
              // descending, rows (1, 2) and (1, 5) tie on A; B gives a negative result, which is
              // turned positive, so (1, 5) comes first.
              int result = column->compare(column->cellValue(first), column->cellValue(second));
              if (column->getSortType() == SortType::DESCENDING) result = -result;
              if (result != 0) return result;
            }
            return 0;
          });
    }
    comparator_->set(comparator);
    // With an empty order there is no comparator, and plain rows stay as they were last sorted:
    // their earlier order is not kept.
    if (!sorted_ && comparator) getItems()->sort(*comparator);
    showSortIndicator();
  } catch (...) {
    // Were the flag left set, every later sort would return at once.
    done();
    throw;
  }
  done();
}

void TableView::headerClicked(const std::shared_ptr<TableColumn>& column, bool append) {
  if (!column || !column->isSortable() || !columns_.contains(column)) return;
  const bool sorted = sortOrder_.contains(column);
  if (append) {
    if (!sorted) {
      // The type is set while the column is still outside the order, so the one sort comes from
      // the add.
      column->setSortType(SortType::ASCENDING);
      sortOrder_.add(column);
    } else if (column->getSortType() == SortType::ASCENDING) {
      column->setSortType(SortType::DESCENDING);
    } else {
      sortOrder_.remove(column);
    }
    return;
  }
  // Turning over or clearing applies only to a sole sort column. With the order A, B, a plain
  // click on A falls through and leaves A alone, ascending, even if it was descending.
  if (sorted && sortOrder_.size() == 1) {
    if (column->getSortType() == SortType::ASCENDING) {
      column->setSortType(SortType::DESCENDING);
    } else {
      sortOrder_.clear();
    }
    return;
  }
  // The order changes once: its listener sorts with the type already set.
  sorting_ = true;
  // A column already in a longer order would sort the rows here and again at setAll; the flag
  // holds back the first.
  column->setSortType(SortType::ASCENDING);
  sorting_ = false;
  sortOrder_.setAll({column});
}

void TableView::showSortIndicator() {
  auto* table = static_cast<QTableView*>(widget());
  if (table == nullptr) return;
  QHeaderView* header = table->horizontalHeader();
  if (sortOrder_.empty()) {
    header->setSortIndicatorShown(false);
    return;
  }
  const std::shared_ptr<TableColumn>& first = sortOrder_.at(0);
  const std::size_t section = columns_.indexOf(first);
  if (section == Columns::npos) return;
  header->setSortIndicatorShown(true);
  header->setSortIndicator(static_cast<int>(section),
                           first->getSortType() == SortType::ASCENDING ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TableView::layoutColumns() {
  auto* table = static_cast<QTableView*>(widget());
  if (table == nullptr || columns_.empty()) return;
  const std::vector<std::shared_ptr<TableColumn>>& columns = columns_.items();
  std::vector<double> widths;
  double total = 0.0;
  for (const std::shared_ptr<TableColumn>& column : columns) {
    // The minimum wins over a smaller preferred width.
    widths.push_back(std::max(column->getMinWidth(), column->getPrefWidth()));
    total += widths.back();
  }
  double left = table->viewport()->width() - total;
  // Extra width all to the last column; missing width from the last one
  // first, down to each column's minimum.
  if (left > 0) {
    widths.back() += left;
  } else {
    // Three columns of 80 with minimum 10 in a viewport of 100 lack 140: the last gives 70, the
    // middle 70, and the first keeps 80. When every column is at its minimum, the remainder stays
    // and the columns are wider than the viewport.
    for (std::size_t i = widths.size(); i-- > 0 && left < 0;) {
      const double give = std::min(-left, widths[i] - columns[i]->getMinWidth());
      widths[i] -= give;
      left += give;
    }
  }
  QHeaderView* header = table->horizontalHeader();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // The column keeps the exact width, while Qt gets it rounded to whole pixels.
    columns[i]->width_ = widths[i];
    const int pixels = static_cast<int>(std::lround(widths[i]));
    // Sections the header does not have yet are passed over, and those already at the right size
    // are left alone.
    if (header->count() > static_cast<int>(i) && header->sectionSize(static_cast<int>(i)) != pixels) {
      header->resizeSection(static_cast<int>(i), pixels);
    }
  }
}

std::shared_ptr<IndexedCell> TableView::makeCell(int column) {
  TableColumn& owner = *columns_.at(static_cast<std::size_t>(column));
  std::shared_ptr<TableCell> cell =
      owner.getCellFactory() ? owner.getCellFactory()(owner) : TextCell<TableCell>::create();
  // A host factory may return null, which is refused before the cell is used.
  if (!cell) throw core::NullPointerFailure("cell factory answered no cell");
  cell->updateTableColumn(columns_.at(static_cast<std::size_t>(column)));
  return cell;
}

void TableView::fillCell(IndexedCell& cell, int row, int column) {
  const std::shared_ptr<TableColumn>& owner = columns_.at(static_cast<std::size_t>(column));
  // The column is set before the index and the item, so a cell's update code can already read it.
  if (auto* tableCell = dynamic_cast<TableCell*>(&cell)) tableCell->updateTableColumn(owner);
  cell.updateIndex(row);
  cell.updateItem(owner->cellValue(itemAt(row)), false);
}

QString TableView::rowText(int row, int column) const {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columns_.size()) return {};
  const std::shared_ptr<TableColumn>& owner = columns_.at(static_cast<std::size_t>(column));
  // The text comes from the cell value, not from the cell, so a custom cell factory does not
  // change it.
  return QString::fromStdString(owner->cellValue(itemAt(row)).toString());
}

QString TableView::headerText(int column) const {
  if (column < 0 || column >= columns_.size()) return {};
  return QString::fromStdString(columns_.at(static_cast<std::size_t>(column))->getText());
}

QRect TableView::cellRect(int row, int column) const {
  const auto* table = static_cast<const QTableView*>(widget());
  if (table == nullptr) return {};
  const QRect line = ItemView::cellRect(row, column);
  // The vertical extent comes from the base class, the horizontal one from Qt's column position
  // and width.
  return {table->columnViewportPosition(column), line.y(), table->columnWidth(column), line.height()};
}

}  // namespace vesk::ui::toolkit
