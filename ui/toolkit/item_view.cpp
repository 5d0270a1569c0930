/*
 * Shows rows of one height through a Qt item view, with cell objects only for the rows in sight.
 * placeCells() is the centre: scrolling, resizing, layout and changed rows lead to it, and it
 * reuses, makes, fills and positions the cells in placed_, while parked_ keeps a few spare ones
 * for each column. The delegate paints a placed cell without a graphic straight onto the viewport;
 * a cell with a graphic paints on its own widget. Selection lives in Qt's selection model, and
 * syncSelection() copies it to the cells, the selected index and the subclass. The flags syncing_
 * and placing_ hold back nested calls while several steps belong together.
 */
#include "ui/toolkit/item_view.hpp"

#include <QAbstractItemDelegate>
#include <QAbstractTableModel>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/region_painter.hpp"

namespace vesk::ui::toolkit {

namespace {

// Parked cells a column keeps for later; the rest are let go.
constexpr std::size_t kParkedCells = 4;
constexpr int kDefaultCellSize = 24;

int wholePixels(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

// ---- Cells

// The cell's widget: over its row while the cell has a graphic, painting the
// cell as the delegate would. Mouse input goes on to the viewport beneath.
class IndexedCell::Widget final : public QWidget {
 public:
  explicit Widget(IndexedCell* owner) : owner_(owner) {}
  // From here on a paint event draws nothing, so the widget cannot reach a cell that is being
  // destroyed.
  void release() noexcept { owner_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (owner_ == nullptr) return;
    QPainter painter(this);
    owner_->paintCell(painter, rect());
  }

 private:
  IndexedCell* owner_;
};

// The comma expression checks the thread before the widget is made.
IndexedCell::IndexedCell(std::string type, std::vector<std::string> styleClasses)
    : Labeled(std::move(type), (requireUiThread(), std::make_unique<Widget>(this)), std::move(styleClasses)) {
  pseudoClassStateChanged("empty", true);
}

IndexedCell::~IndexedCell() {
  if (QWidget* shown = widget()) static_cast<Widget*>(shown)->release();
}

void IndexedCell::updateIndex(int index) {
  if (index == index_) return;
  index_ = index;
  // Index -1, given to parked cells, is neither even nor odd. Row 0 is even.
  pseudoClassStateChanged("even", index >= 0 && index % 2 == 0);
  pseudoClassStateChanged("odd", index >= 0 && index % 2 == 1);
}

void IndexedCell::updateItem(const core::execution::HostValue& item, bool empty) {
  // An empty cell holds no item, whatever was passed, so a parked cell does not keep an old value.
  item_ = empty ? core::execution::HostValue() : item;
  if (empty != empty_) {
    empty_ = empty;
    pseudoClassStateChanged("empty", empty);
  }
  repaint();
}

void IndexedCell::updateSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  pseudoClassStateChanged("selected", selected);
  repaint();
}

void IndexedCell::applyStyle(const css::ComputedStyle& style) {
  Labeled::applyStyle(style);
  repaint();
}

// The text is read when the cell is painted, so a change of text needs no more than a repaint.
void IndexedCell::showText(const QString&) { repaint(); }

void IndexedCell::repaint() {
  // A cell is drawn either on the viewport by the delegate or on its own widget, so both are asked
  // to repaint. A hidden widget is left out.
  if (view_ != nullptr) view_->repaintCell(*this);
  if (QWidget* shown = widget(); shown != nullptr && shown->isVisible()) shown->update();
}

QRect IndexedCell::contentBox(const QRect& box) const {
  const css::Insets insets = paintedStyle().insets();
  // The leading room is added to the left inset. A box 100 wide with insets of 4 and a leading
  // room of 10 leaves content from 14, 82 wide.
  return box.adjusted(wholePixels(insets.left) + leadingRoom(), wholePixels(insets.top), -wholePixels(insets.right),
                      -wholePixels(insets.bottom));
}

QRect IndexedCell::textBox() const {
  // The box is in the cell's own coordinates, starting at 0, 0; paintCell() moves it to where the
  // row is drawn.
  QRect content = contentBox(QRect(0, 0, wholePixels(getWidth()), wholePixels(getHeight())));
  if (const std::shared_ptr<Node>& graphic = getGraphic(); graphic && !getText().empty()) {
    // Only the left edge moves. A graphic 16 wide with a gap of 4 takes 20 pixels from the text.
    content.setLeft(content.left() + wholePixels(graphic->prefWidth(-1) + getGraphicTextGap()));
  }
  return content;
}

void IndexedCell::layoutChildren() {
  const std::shared_ptr<Node>& graphic = getGraphic();
  if (!graphic || widget() == nullptr) return;
  showChildWidget(*graphic, true);
  if (!graphic->isManaged()) return;
  const QRect content = contentBox(QRect(0, 0, wholePixels(getWidth()), wholePixels(getHeight())));
  if (getText().empty()) {
    // Without text the graphic gets the whole content box, not its preferred size.
    graphic->resizeRelocate(content.x(), content.y(), content.width(), content.height());
    return;
  }
  // Beside the text: at its preferred size, before it, centred across.
  const double width = graphic->prefWidth(-1);
  // The height is capped at the content's, so the centring offset is not negative. A graphic 10
  // high in a content of 16 sits 3 pixels down.
  const double height = std::min<double>(graphic->prefHeight(width), content.height());
  graphic->resizeRelocate(content.x(), content.y() + (content.height() - height) / 2.0, width, height);
}

void IndexedCell::paintCell(QPainter& painter, const QRect& box) const {
  const css::PaintedStyle& style = paintedStyle();
  // The order is the stacking: the box lies under the leading part, and the text comes last on
  // top.
  RegionPainter::paintBox(painter, QRectF(box), style);
  paintLeading(painter, box);
  const std::string& text = getText();
  if (text.empty()) return;
  QFont font = QGuiApplication::font();
  if (!style.font.family.empty()) font.setFamily(QString::fromStdString(style.font.family));
  // Qt takes only pixel sizes above 0, so a tiny or missing font size becomes 1.
  font.setPixelSize(std::max(1, wholePixels(style.font.size)));
  font.setWeight(static_cast<QFont::Weight>(style.font.weight));
  painter.setFont(font);
  painter.setPen(style.textFill ? RegionPainter::toColor(*style.textFill)
                                : QGuiApplication::palette().color(QPalette::Text));
  // Only the corner of the given box is used here; the size of the text area comes from the cell's
  // own width and height.
  QRect area = textBox().translated(box.topLeft());
  const QString shown = QFontMetrics(font).elidedText(QString::fromStdString(text), Qt::ElideRight, area.width());
  painter.drawText(area, static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), shown);
}

std::shared_ptr<ListCell> ListCell::create() { return std::shared_ptr<ListCell>(new ListCell(), UiDeleter()); }

ListCell::ListCell() : IndexedCell("ListCell", {"cell", "indexed-cell", "list-cell"}) {}

// ---- The view's Qt parts

class ItemView::Model final : public QAbstractTableModel {
 public:
  explicit Model(QObject* parent) : QAbstractTableModel(parent) {}
  // Answers for its view from then on: once the view is made.
  void attach(ItemView& owner) {
    // Rows and columns appear at once when the owner is set, so Qt has to be told with a reset.
    beginResetModel();
    owner_ = &owner;
    endResetModel();
  }
  void release() noexcept { owner_ = nullptr; }
  void reset() {
    beginResetModel();
    endResetModel();
  }
  void columnsReset() { reset(); }

  int rowCount(const QModelIndex& parent) const override {
    // A valid parent has no rows beneath it, which keeps the model a flat table.
    return owner_ == nullptr || parent.isValid() ? 0 : owner_->rowCount();
  }
  int columnCount(const QModelIndex& parent) const override {
    return owner_ == nullptr || parent.isValid() ? 0 : owner_->columnCount();
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (owner_ == nullptr || !index.isValid()) return {};
    // The cells do the painting, so the model only supplies plain text, for accessibility among
    // others.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return owner_->rowText(index.row(), index.column());
    return {};
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (owner_ == nullptr || orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return owner_->headerText(section);
  }

 private:
  // Null before attach() and after release(). The counts are then 0 and no virtual method of the
  // view is called while its subclass is not there.
  ItemView* owner_ = nullptr;
};

class ItemView::Delegate final : public QAbstractItemDelegate {
 public:
  Delegate(ItemView& owner, QObject* parent) : QAbstractItemDelegate(parent), owner_(&owner) {}
  void release() noexcept { owner_ = nullptr; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (owner_ == nullptr) return;
    // Only cells that placeCells() has placed are painted; a row without one gets nothing from the
    // delegate.
    const std::shared_ptr<IndexedCell> cell = owner_->cellAt(index.row(), index.column());
    // A cell with a graphic paints itself on its widget.
    if (!cell || (cell->widget() != nullptr && cell->widget()->isVisible())) return;
    cell->paintCell(*painter, option.rect);
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    if (owner_ == nullptr) return {};
    const QWidget* viewport = owner_->itemView() != nullptr ? owner_->itemView()->viewport() : nullptr;
    // The height is that of rowHeight(), the same number visibleRows() and cellRect() reckon with.
    // Qt's row positions and the cells' would drift apart otherwise.
    return {viewport != nullptr ? viewport->width() : 0, owner_->rowHeight()};
  }

 private:
  ItemView* owner_;
};

// Follows the viewport's size and the view's keys and clicks.
class ItemView::Filter final : public QObject {
 public:
  Filter(ItemView& owner, QObject* parent) : QObject(parent), owner_(&owner) {}
  void release() noexcept { owner_ = nullptr; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (owner_ == nullptr || owner_->itemView() == nullptr) return false;
    const bool onViewport = watched == owner_->itemView()->viewport();
    switch (event->type()) {
      case QEvent::Resize:
      case QEvent::Show: owner_->placeCells(); return false;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress: {
        // Clicks as the viewport has them, keys as the view does.
        if (onViewport != (event->type() != QEvent::KeyPress)) return false;
        bool taken = false;
        // A failure in the handler is reported here and not thrown through Qt's event dispatch.
        // The event then counts as not taken and goes on to Qt.
        if (core::FailurePtr failure = core::failureOf([&] { taken = owner_->viewportEvent(*event); })) {
          reportCallbackFailure("item view input failed", failure);
        }
        return taken;
      }
      default: return false;
    }
  }

 private:
  ItemView* owner_;
};

// ---- The view

ItemView::ItemView(std::string type, std::unique_ptr<QAbstractItemView> widget, std::vector<std::string> styleClasses)
    : Control(std::move(type), std::move(widget), std::move(styleClasses)) {
  QAbstractItemView* view = itemView();
  // Model, delegate and filter are children of the Qt view and are deleted with it, so they are
  // touched only while the widget exists.
  model_ = new Model(view);
  delegate_ = new Delegate(*this, view);
  view->setModel(model_);
  view->setItemDelegate(delegate_);
  // visibleRows() and cellRect() read the scroll bar's value as pixels, which holds only in this
  // mode.
  view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  auto* filter = new Filter(*this, view);
  filter_ = filter;
  view->installEventFilter(filter);
  view->viewport()->installEventFilter(filter);
  // The connections are bound to this object and end with it.
  QObject* receiver = receiver_.get();
  QObject::connect(view->verticalScrollBar(), &QScrollBar::valueChanged, receiver, [this] { placeCells(); });
  QObject::connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, receiver, [this] { placeCells(); });
  // Qt makes a new selection model in setModel(), so these connections must come after that call.
  QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, receiver, [this] {
    if (core::FailurePtr failure = core::failureOf([&] { syncSelection(); })) {
      reportCallbackFailure("item view selection failed", failure);
    }
  });
  // The current row can move while the selection stays the same, and the selected index depends on
  // both.
  QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, receiver, [this] {
    if (core::FailurePtr failure = core::failureOf([&] { syncSelection(); })) {
      reportCallbackFailure("item view selection failed", failure);
    }
  });
  // Both vectors have one entry for each column and must keep the same length; placeCells()
  // resizes them together.
  placed_.resize(1);
  parked_.resize(1);
}

void ItemView::start() {
  // Called from a subclass's constructor, once the members its rowCount() reads are there.
  // ItemListView calls it after its list is set.
  if (widget() != nullptr) model_->attach(*this);
}

ItemView::~ItemView() {
  // Qt asks the model nothing more: the view's rows are gone with its subclass.
  if (widget() != nullptr) {
    model_->release();
    delegate_->release();
    filter_->release();
  }
  for (auto& column : placed_) {
    // Cells are shared and may outlive the view, so their plain pointer back to it is cleared.
    for (auto& [row, cell] : column) cell->view_ = nullptr;
  }
  for (auto& column : parked_) {
    for (auto& cell : column) cell->view_ = nullptr;
  }
  // The cells' widgets live on the viewport: they leave with their cells.
  for (const std::shared_ptr<Node>& child : children_) {
    child->orphan();
    if (QWidget* shown = child->widget()) shown->setParent(nullptr);
  }
  // Parked cells are not among children_, but their widgets are still on the viewport and need the
  // same step.
  for (auto& column : parked_) {
    for (auto& cell : column) {
      if (QWidget* shown = cell->widget()) shown->setParent(nullptr);
    }
  }
}

void ItemView::setFixedCellSize(double size) {
  if (!std::isfinite(size)) throw core::InvalidArgumentFailure("cell size");
  if (size == fixedCellSize_) return;
  fixedCellSize_ = size;
  if (model_ != nullptr && widget() != nullptr) {
    Q_EMIT delegate_->sizeHintChanged(QModelIndex());
    // Laid out at once, so that the scroll range fits the new height before placeCells() reads the
    // scroll position.
    itemView()->doItemsLayout();
  }
  placeCells();
}

int ItemView::rowHeight() const {
  // A fixed size above 0 wins over the style's size; 0 or less means none is set.
  const double size = fixedCellSize_ > 0.0 ? fixedCellSize_ : styleCellSize_;
  // Never below 1, since visibleRows() divides by it: a size of 0.3 rounds to 0 and becomes 1.
  return size > 0.0 ? std::max(1, wholePixels(size)) : kDefaultCellSize;
}

void ItemView::applyStyle(const css::ComputedStyle& style) {
  Control::applyStyle(style);
  const std::optional<double> size = styleLength(style, "-fx-cell-size", paintedStyle().font.size);
  // A style without a cell size counts as 0, which rowHeight() takes as not set.
  const double now = size.value_or(0.0);
  if (now != styleCellSize_) {
    styleCellSize_ = now;
    // With a fixed size in force the style's size is only remembered, as the row height does not
    // change.
    if (fixedCellSize_ <= 0.0 && widget() != nullptr) {
      Q_EMIT delegate_->sizeHintChanged(QModelIndex());
      placeCells();
    }
  }
}

void ItemView::setSelectionMode(SelectionMode mode) {
  if (mode == selectionMode_) return;
  selectionMode_ = mode;
  if (QAbstractItemView* view = itemView()) {
    view->setSelectionMode(mode == SelectionMode::MULTIPLE ? QAbstractItemView::ExtendedSelection
                                                           : QAbstractItemView::SingleSelection);
  }
  if (mode == SelectionMode::SINGLE) {
    // Going to single selection keeps the selected index and drops the other rows.
    const int kept = getSelectedIndex();
    if (kept >= 0) {
      selectIndices({kept});
    } else {
      clearSelection();
    }
  }
}

std::vector<int> ItemView::getSelectedIndices() const {
  std::vector<int> rows;
  const QAbstractItemView* view = itemView();
  if (view == nullptr) return rows;
  for (const QModelIndex& index : view->selectionModel()->selectedRows()) rows.push_back(index.row());
  // syncSelection() searches this result by bisection, and Qt promises no order for the selected
  // rows.
  std::sort(rows.begin(), rows.end());
  return rows;
}

bool ItemView::isSelected(int row) const {
  const QAbstractItemView* view = itemView();
  return view != nullptr && row >= 0 && row < rowCount() && view->selectionModel()->isRowSelected(row, QModelIndex());
}

void ItemView::selectIndex(int row) {
  if (row < 0 || row >= rowCount()) return;
  if (selectionMode_ == SelectionMode::SINGLE) {
    selectIndices({row});
    return;
  }
  std::vector<int> rows = getSelectedIndices();
  // The row is taken out and put last, since selectIndices() makes the last row current. With 1
  // and 3 selected, choosing 1 passes 3, 1.
  rows.erase(std::remove(rows.begin(), rows.end(), row), rows.end());
  rows.push_back(row);
  selectIndices(rows);
}

void ItemView::selectIndices(const std::vector<int>& rows) {
  QAbstractItemView* view = itemView();
  if (view == nullptr) return;
  QItemSelection selection;
  int last = -1;
  const int count = rowCount();
  for (int row : rows) {
    if (row < 0 || row >= count) continue;
    // In single mode each valid row replaces the one before. Of 2, 5 and 99 in a view of 10 rows,
    // 99 is skipped and 5 stays.
    if (selectionMode_ == SelectionMode::SINGLE) selection.clear();
    // The range spans all columns, because selectedRows() only reports rows selected across their
    // whole width.
    selection.select(model_->index(row, 0), model_->index(row, std::max(0, columnCount() - 1)));
    last = row;
  }
  // Selection and current row change in two steps, each with its own signal. syncSelection() is
  // held back until both agree, then runs once.
  syncing_ = true;
  view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  if (last >= 0) {
    // NoUpdate moves the current row without touching the selection just made.
    view->selectionModel()->setCurrentIndex(model_->index(last, 0), QItemSelectionModel::NoUpdate);
  }
  syncing_ = false;
  syncSelection();
}

void ItemView::clearSelection() {
  QAbstractItemView* view = itemView();
  if (view == nullptr) return;
  syncing_ = true;
  // Qt's current row stays where it is; syncSelection() passes over it because it is no longer
  // selected, and the index becomes -1.
  view->selectionModel()->clearSelection();
  syncing_ = false;
  syncSelection();
}

void ItemView::scrollTo(int row) {
  if (QAbstractItemView* view = itemView(); view != nullptr && row >= 0 && row < rowCount()) {
    view->scrollTo(model_->index(row, 0));
  }
}

void ItemView::syncSelection() {
  if (syncing_ || itemView() == nullptr) return;
  const std::vector<int> rows = getSelectedIndices();
  const QModelIndex current = itemView()->selectionModel()->currentIndex();
  int index = -1;
  // The current row counts only if it is selected; otherwise the highest selected row does. Rows 2
  // and 5 with current row 3 give 5.
  if (current.isValid() && std::binary_search(rows.begin(), rows.end(), current.row())) {
    index = current.row();
  } else if (!rows.empty()) {
    index = rows.back();
  }
  for (const auto& column : placed_) {
    for (const auto& [row, cell] : column) cell->updateSelected(std::binary_search(rows.begin(), rows.end(), row));
  }
  // The index is set before the subclass is told, since ItemListView::selectionChanged() reads it.
  selectedIndex_.set(index);
  selectionChanged();
}

std::shared_ptr<IndexedCell> ItemView::cellAt(int row, int column) const {
  if (column < 0 || static_cast<std::size_t>(column) >= placed_.size()) return nullptr;
  const auto found = placed_[static_cast<std::size_t>(column)].find(row);
  return found == placed_[static_cast<std::size_t>(column)].end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<IndexedCell>> ItemView::placedCells() const {
  std::vector<std::pair<std::pair<int, int>, std::shared_ptr<IndexedCell>>> all;
  for (std::size_t column = 0; column < placed_.size(); ++column) {
    for (const auto& [row, cell] : placed_[column]) all.push_back({{row, static_cast<int>(column)}, cell});
  }
  // placed_ goes by column first; the sort puts the cells in reading order, by row and then by
  // column.
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::shared_ptr<IndexedCell>> cells;
  cells.reserve(all.size());
  for (auto& each : all) cells.push_back(std::move(each.second));
  return cells;
}

std::pair<int, int> ItemView::visibleRows() const {
  const QAbstractItemView* view = itemView();
  const int count = rowCount();
  if (view == nullptr || count == 0) return {0, 0};
  const int height = rowHeight();
  const int top = view->verticalScrollBar()->value();
  const int first = std::clamp(top / height, 0, count);
  const int bottom = top + view->viewport()->height();
  // Rounded up to include a row cut off at the bottom; the end is exclusive. With rows of 24, a
  // scroll of 30 and a viewport of 100, first is 1 and last is (130 + 23) / 24 = 6, so rows 1 to
  // 5.
  const int last = std::clamp((bottom + height - 1) / height, first, count);
  return {first, last};
}

QRect ItemView::cellRect(int row, int) const {
  const QAbstractItemView* view = itemView();
  if (view == nullptr) return {};
  const int height = rowHeight();
  // Relative to the viewport: row 3 of height 24 at a scroll of 30 starts at 42.
  return {0, row * height - view->verticalScrollBar()->value(), view->viewport()->width(), height};
}

void ItemView::takeCell(const std::shared_ptr<IndexedCell>& cell) {
  if (!cell) throw core::NullPointerFailure("cell factory answered no cell");
  // A cell still held by another parent is released there first, so that it does not end up under
  // two.
  if (std::shared_ptr<Node> old = cell->getParent(); old && old.get() != this) old->releaseChild(cell);
  cell->view_ = this;
  cell->setParentNode(shared_from_this());
  if (QWidget* shown = cell->widget(); shown != nullptr && widget() != nullptr) {
    // Qt hides a widget when its parent changes; placeCells() shows it again if the cell has a
    // graphic.
    shown->setParent(itemView()->viewport());
  }
  cell->styleChanged();
}

void ItemView::parkCell(const std::shared_ptr<IndexedCell>& cell, int column) {
  cell->updateSelected(false);
  // The index goes before the item, so that the repaint asked for by updateItem() finds no row and
  // repaintCell() drops it.
  cell->updateIndex(-1);
  cell->updateItem(core::execution::HostValue(), true);
  showChildWidget(*cell, false);
  cell->setParentNode(nullptr);
  std::vector<std::shared_ptr<IndexedCell>>& pile = parked_[static_cast<std::size_t>(column)];
  if (pile.size() < kParkedCells) {
    pile.push_back(cell);
  } else {
    // The pile is full: the view gives up the cell, which must not call back to it.
    cell->view_ = nullptr;
  }
}

void ItemView::placeCells() {
  QAbstractItemView* view = itemView();
  // Not before the view is held by its pointer: its cells take it as their parent.
  if (view == nullptr || placing_ || weak_from_this().expired()) return;
  placing_ = true;
  const auto done = [this] { placing_ = false; };
  try {
    beforePlacing();
    const int columns = columnCount();
    // Columns gone: their cells are parked, and then let go.
    while (placed_.size() > static_cast<std::size_t>(columns)) {
      // The cells are parked while the last column's pile still exists; both entries are then
      // removed together.
      for (auto& [row, cell] : placed_.back()) parkCell(cell, static_cast<int>(placed_.size()) - 1);
      for (auto& cell : parked_.back()) cell->view_ = nullptr;
      placed_.pop_back();
      parked_.pop_back();
    }
    placed_.resize(static_cast<std::size_t>(columns));
    parked_.resize(static_cast<std::size_t>(columns));
    const auto [first, last] = visibleRows();
    for (int column = 0; column < columns; ++column) {
      auto& placed = placed_[static_cast<std::size_t>(column)];
      std::vector<std::shared_ptr<IndexedCell>> free;
      for (auto it = placed.begin(); it != placed.end();) {
        // Cells out of sight are collected before new rows are served. Scrolling from rows 1 to 5
        // to rows 2 to 6 gives the cell of row 1 to row 6.
        if (it->first < first || it->first >= last) {
          free.push_back(it->second);
          it = placed.erase(it);
        } else {
          ++it;
        }
      }
      for (int row = first; row < last; ++row) {
        // A row still in sight keeps its cell and is not filled again, so changed items need
        // refillCells().
        if (placed.contains(row)) continue;
        std::shared_ptr<IndexedCell> cell;
        if (!free.empty()) {
          cell = std::move(free.back());
          free.pop_back();
        } else if (auto& pile = parked_[static_cast<std::size_t>(column)]; !pile.empty()) {
          cell = std::move(pile.back());
          pile.pop_back();
          takeCell(cell);
        } else {
          cell = makeCell(column);
          // The cell gets its view and parent before it is filled.
          takeCell(cell);
        }
        placed[row] = cell;
        fillCell(*cell, row, column);
        cell->updateSelected(isSelected(row));
      }
      for (const std::shared_ptr<IndexedCell>& cell : free) parkCell(cell, column);
    }
    updateChildren();
    for (int column = 0; column < columns; ++column) {
      for (const auto& [row, cell] : placed_[static_cast<std::size_t>(column)]) {
        // All placed cells are positioned, not just the new ones, since scrolling moves those that
        // stayed.
        const QRect box = cellRect(row, column);
        cell->resizeRelocate(box.x(), box.y(), box.width(), box.height());
        // The widget is shown only for a cell with a graphic; the delegate skips cells whose
        // widget is visible.
        showChildWidget(*cell, cell->getGraphic() != nullptr);
        cell->layout();
      }
    }
  } catch (...) {
    // The flag must fall on failure too, or later calls would return at once and the cells would
    // stay as they are.
    done();
    throw;
  }
  done();
  // repaintCell() ignores requests while cells are being placed, so the whole viewport is
  // repainted here.
  view->viewport()->update();
}

void ItemView::updateChildren() {
  children_.clear();
  for (const auto& column : placed_) {
    for (const auto& [row, cell] : column) children_.push_back(cell);
  }
}

void ItemView::rowsChanged(const std::vector<int>& selected) {
  if (widget() == nullptr) return;
  // The reset drops Qt's selection. It is not passed on as a change, because the rows to select
  // are set further down.
  syncing_ = true;
  model_->reset();
  // At once: the UI thread is no thread of Qt's own, whose timers would
  // defer the view's layout and its scroll range.
  itemView()->doItemsLayout();
  syncing_ = false;
  // The cells get their new items before the selection is set, so whoever hears of it finds them
  // up to date.
  refillCells();
  if (selected.empty()) {
    clearSelection();
  } else {
    selectIndices(selected);
  }
  placeCells();
}

void ItemView::refillCells() {
  // Columns gone meanwhile are parked at the next placing.
  const int columns = std::min(static_cast<int>(placed_.size()), columnCount());
  for (int column = 0; column < columns; ++column) {
    auto& placed = placed_[static_cast<std::size_t>(column)];
    // Cells and rows are copied first, so the loop does not depend on placed_ staying as it is
    // during fillCell().
    std::vector<std::shared_ptr<IndexedCell>> cells;
    for (auto& [row, cell] : placed) cells.push_back(cell);
    const std::vector<int> rows = [&] {
      std::vector<int> all;
      for (auto& [row, cell] : placed) all.push_back(row);
      return all;
    }();
    const int count = rowCount();
    for (std::size_t i = 0; i < cells.size(); ++i) {
      // Rows past the end are left alone. When 5 rows shrink to 3, the cells of rows 3 and 4 are
      // taken away by the next placeCells().
      if (rows[i] < count) fillCell(*cells[i], rows[i], column);
    }
  }
}

void ItemView::headersChanged() {
  // Without columns there is no section to name, as the range would run from 0 to -1.
  if (widget() == nullptr || columnCount() == 0) return;
  Q_EMIT model_->headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void ItemView::columnsChanged() {
  if (widget() == nullptr) return;
  // Cells belong to the column they were made for: all are made anew.
  refresh();
}

void ItemView::refresh() {
  if (widget() == nullptr) return;
  // Read before the reset, which clears it. The selection is restored by row number, not by item.
  const std::vector<int> selected = getSelectedIndices();
  for (int column = 0; column < static_cast<int>(placed_.size()); ++column) {
    for (auto& [row, cell] : placed_[static_cast<std::size_t>(column)]) {
      parkCell(cell, column);
    }
    placed_[static_cast<std::size_t>(column)].clear();
  }
  for (auto& pile : parked_) {
    // Emptying the piles as well leaves placeCells() nothing to reuse, so each cell comes from
    // makeCell() again.
    for (auto& cell : pile) cell->view_ = nullptr;
    pile.clear();
  }
  syncing_ = true;
  model_->columnsReset();
  itemView()->doItemsLayout();
  syncing_ = false;
  if (selected.empty()) {
    clearSelection();
  } else {
    selectIndices(selected);
  }
  placeCells();
}

void ItemView::repaintCell(const IndexedCell& cell) {
  QAbstractItemView* view = itemView();
  // A parked cell has no place on the viewport, and during placing the whole viewport is repainted
  // at the end anyway.
  if (view == nullptr || cell.getIndex() < 0 || placing_) return;
  view->viewport()->update(QRect(wholePixels(cell.getLayoutX()), wholePixels(cell.getLayoutY()),
                                 wholePixels(cell.getWidth()), wholePixels(cell.getHeight())));
}

double ItemView::computePrefWidth(double) const {
  const css::Insets insets = paintedStyle().insets();
  return 240.0 + insets.left + insets.right;
}

double ItemView::computePrefHeight(double) const {
  const css::Insets insets = paintedStyle().insets();
  return 400.0 + insets.top + insets.bottom;
}

void ItemView::layoutChildren() { placeCells(); }

void ItemView::placeChildWidget(Node& child, QWidget& shown) {
  const int left = wholePixels(child.getLayoutX());
  const int top = wholePixels(child.getLayoutY());
  // The edges are rounded, not the size, so neighbours meet without a gap. A child at 0.4 and 10.2
  // wide ends at 10.6 and gets pixels 0 to 11, where the next one starts.
  shown.setGeometry(left, top, wholePixels(child.getLayoutX() + child.getWidth()) - left,
                    wholePixels(child.getLayoutY() + child.getHeight()) - top);
}

}  // namespace vesk::ui::toolkit
