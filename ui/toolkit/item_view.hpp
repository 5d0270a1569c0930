#pragma once
// The base of the list, tree and table views: a stock Qt item view (painting,
// keys, selection and accessibility come with it) over a flat model of rows
// and columns that the subclass answers, with the toolkit's cells on it.
//
// Cells: the view keeps a pool of cells from its cell factory, one per
// visible row and column. When rows scroll into view, a cell that left the
// view is given the new row (`updateIndex`, then `updateItem`); a row that
// stays keeps its cell. When the rows change, every placed cell is given its
// row's item again; `refresh` makes every cell anew. Cells beyond what the
// visible rows need are parked out of the scene, a few of them kept for
// later and the rest let go, so that a view holds cells for its visible rows
// only, whatever its row count. Every row has the same height, the fixed
// cell size (the style's "-fx-cell-size" while none is set, else 24), so no
// row is measured.
//
// Selection: single (the default) or multiple; the selected rows, and the
// selected index (the row chosen last, -1 for none), follow the user's
// clicks and keys and what code selects; the selected index is a property
// that tells of each real change. When the rows change, the subclass says
// which rows stay selected. A selected row's cells take ":selected".
//
// UI thread only.

#include <QAbstractItemView>
#include <QPointer>
#include <QRect>
#include <QString>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ui/toolkit/cell.hpp"
#include "ui/toolkit/host_classes.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/region.hpp"

namespace vesk::ui::toolkit {

enum class SelectionMode : std::uint8_t { SINGLE, MULTIPLE };
using SelectionModeEnum = ToolkitEnum<SelectionMode, &HostClasses::selectionMode>;

class ItemView : public Control {
 public:
  ~ItemView() override;

  // The height of every row; a size of 0 or less (the default) takes the
  // style's cell size. A size that is not finite is refused.
  double getFixedCellSize() const noexcept { return fixedCellSize_; }
  void setFixedCellSize(double size);
  // The height rows have now.
  int rowHeight() const;

  SelectionMode getSelectionMode() const noexcept { return selectionMode_; }
  void setSelectionMode(SelectionMode mode);
  // The selected rows, ascending.
  std::vector<int> getSelectedIndices() const;
  int getSelectedIndex() const noexcept { return selectedIndex_.get(); }
  Property<int>& selectedIndexProperty() noexcept { return selectedIndex_; }
  bool isSelected(int row) const;
  // Selects `row` (a single selection drops the others); a row outside the
  // rows changes nothing.
  void selectIndex(int row);
  // Selects only `rows` (their last is the selected index).
  void selectIndices(const std::vector<int>& rows);
  void clearSelection();
  // Scrolls until `row` is in view.
  void scrollTo(int row);

  // Every cell is made again from the cell factory and given its row.
  void refresh();

  // The cells placed on rows now, by row, then column.
  std::vector<std::shared_ptr<IndexedCell>> placedCells() const;
  // The cell on that row and column, if one is placed there.
  std::shared_ptr<IndexedCell> cellAt(int row, int column) const;
  // The first and past-the-last rows in view.
  std::pair<int, int> visibleRows() const;

  std::span<const std::shared_ptr<Node>> childNodes() const override { return children_; }
  void applyStyle(const css::ComputedStyle& style) override;

 protected:
  ItemView(std::string type, std::unique_ptr<QAbstractItemView> widget, std::vector<std::string> styleClasses);

  QAbstractItemView* itemView() const { return static_cast<QAbstractItemView*>(widget()); }
  // The subclass's constructor calls this once it can answer for its rows.
  void start();

  virtual int rowCount() const = 0;
  virtual int columnCount() const { return 1; }
  // A new cell for the column, from the factory (or the view's default).
  virtual std::shared_ptr<IndexedCell> makeCell(int column) = 0;
  // Gives a placed cell its row (updateIndex, then updateItem).
  virtual void fillCell(IndexedCell& cell, int row, int column) = 0;
  // What assistive technology reads for a row.
  virtual QString rowText(int row, int column) const = 0;
  // A column's header text (tables).
  virtual QString headerText(int) const { return {}; }
  // Told after every change of the selection.
  virtual void selectionChanged() {}
  // Where the cell of that row and column lies on the viewport.
  virtual QRect cellRect(int row, int column) const;
  // The view's own handling of a key or click on the viewport before Qt's;
  // true when it took the event.
  virtual bool viewportEvent(QEvent&) { return false; }

  // The rows changed (any of them, in any way): the model starts anew, the
  // placed cells get their rows' items again, and `selected` are the rows
  // selected now (the last one the selected index).
  void rowsChanged(const std::vector<int>& selected);
  // The rows are as they were, but what they show changed: every placed
  // cell gets its row's item again.
  void refillCells();
  // The rows kept their items, but the columns changed: cells of columns
  // gone are parked, the others placed anew.
  void columnsChanged();
  // Places the cells over the rows in view, now.
  void placeCells();
  // Told before the cells are placed (a table sizes its columns).
  virtual void beforePlacing() {}
  // The header texts changed.
  void headersChanged();

  double computeMaxWidth(double) const override { return std::numeric_limits<double>::max(); }
  double computeMaxHeight(double) const override { return std::numeric_limits<double>::max(); }
  double computePrefWidth(double height) const override;
  double computePrefHeight(double width) const override;
  void layoutChildren() override;
  void placeChildWidget(Node& child, QWidget& widget) override;

  SignalReceiver receiver_{*this};

 private:
  class Model;
  class Delegate;
  class Filter;
  friend class IndexedCell;

  void takeCell(const std::shared_ptr<IndexedCell>& cell);
  void parkCell(const std::shared_ptr<IndexedCell>& cell, int column);
  void updateChildren();
  void syncSelection();
  void repaintCell(const IndexedCell& cell);

  Model* model_ = nullptr;        // the widget's child
  Delegate* delegate_ = nullptr;  // the widget's child
  Filter* filter_ = nullptr;      // the widget's child
  double fixedCellSize_ = 0.0;
  double styleCellSize_ = 0.0;
  SelectionMode selectionMode_ = SelectionMode::SINGLE;
  Property<int> selectedIndex_{-1};
  // Per column: the cells placed, by row; and the parked ones.
  std::vector<std::map<int, std::shared_ptr<IndexedCell>>> placed_;
  std::vector<std::vector<std::shared_ptr<IndexedCell>>> parked_;
  std::vector<std::shared_ptr<Node>> children_;
  bool placing_ = false;
  bool syncing_ = false;
};

}  // namespace vesk::ui::toolkit
