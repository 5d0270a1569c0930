/*
 * Flattens the expanded branches of an item tree into rows_ and shows that list in a Qt view, with
 * cells that draw their own indent and arrow. Input and code change only the items; the root's
 * tree listener then answers a change of shape with rebuild and a change of value or flags with
 * refillCells. The selection is remembered as items in selectedBefore_, since row numbers shift
 * with each rebuild. Check-box cells copy flags between their box and the item they are bound to,
 * in both directions.
 */
#include "ui/toolkit/tree_view.hpp"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QScrollBar>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/region_painter.hpp"

namespace vesk::ui::toolkit {

namespace {

// Pixels a level indents its rows, and the arrow's width.
constexpr int kIndent = 18;
constexpr int kArrow = 18;

std::unique_ptr<QAbstractItemView> makeTreeWidget() {
  requireUiThread();
  auto tree = std::make_unique<QTreeView>();
  // The rows are a flat list: the toolkit indents them itself.
  tree->setRootIsDecorated(false);
  // Expanding is left to viewportEvent and the items' own flag, so Qt's handling is switched off
  // here and below.
  tree->setItemsExpandable(false);
  tree->setIndentation(0);
  // viewportEvent finds the row under the pointer by dividing by one row height, which needs rows
  // of equal height.
  tree->setUniformRowHeights(true);
  tree->setHeaderHidden(true);
  tree->setExpandsOnDoubleClick(false);
  return tree;
}

int insetLeft(const IndexedCell& cell) { return static_cast<int>(std::lround(cell.paintedStyle().insets().left)); }

}  // namespace

// ---- Cells

std::shared_ptr<TreeCell> TreeCell::create() { return std::shared_ptr<TreeCell>(new TreeCell(), UiDeleter()); }

TreeCell::TreeCell() : TreeCell("TreeCell", {"cell", "indexed-cell", "tree-cell"}) {}

TreeCell::TreeCell(std::string type, std::vector<std::string> styleClasses)
    : IndexedCell(std::move(type), std::move(styleClasses)) {}

// A leaf or a null item gets neither state, so a style can tell it from a collapsed branch.
void TreeCell::updateTreeItem(std::shared_ptr<TreeItem> item) {
  treeItem_ = std::move(item);
  pseudoClassStateChanged("expanded", treeItem_ && !treeItem_->isLeaf() && treeItem_->isExpanded());
  pseudoClassStateChanged("collapsed", treeItem_ && !treeItem_->isLeaf() && !treeItem_->isExpanded());
}

TreeView* TreeCell::getTreeView() const { return dynamic_cast<TreeView*>(view()); }

// The room before a cell's content: the indent of its level plus the arrow's width, which leaves
// also keep so that siblings line up. At level 2 that is 2 * 18 + 18 = 54 pixels, or 36 when the
// root is not shown, because levels then count from its children. A cell without a tree view or an
// item needs none.
int TreeCell::leadingRoom() const {
  const TreeView* tree = getTreeView();
  if (tree == nullptr || !treeItem_) return 0;
  const int level = tree->getTreeItemLevel(treeItem_.get()) - (tree->isShowRoot() ? 0 : 1);
  return std::max(0, level) * kIndent + kArrow;
}

void TreeCell::paintLeading(QPainter& painter, const QRect& box) const {
  if (!treeItem_ || treeItem_->isLeaf()) return;
  // The arrow takes the last kArrow pixels of the leading room, right before the content.
  // arrowLeft works out the same place for clicks, so the two must change together.
  const int left = box.left() + insetLeft(*this) + leadingRoom() - kArrow;
  const QPointF centre(left + kArrow / 2.0, box.center().y() + 0.5);
  QPainterPath arrow;
  if (treeItem_->isExpanded()) {
    arrow.moveTo(centre.x() - 4, centre.y() - 2);
    arrow.lineTo(centre.x() + 4, centre.y() - 2);
    arrow.lineTo(centre.x(), centre.y() + 3);
  } else {
    arrow.moveTo(centre.x() - 2, centre.y() - 4);
    arrow.lineTo(centre.x() + 3, centre.y());
    arrow.lineTo(centre.x() - 2, centre.y() + 4);
  }
  arrow.closeSubpath();
  const css::PaintedStyle& style = paintedStyle();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(arrow, style.textFill ? RegionPainter::toColor(*style.textFill)
                                         : QGuiApplication::palette().color(QPalette::Text));
  painter.restore();
}

std::shared_ptr<CheckBoxTreeCell> CheckBoxTreeCell::create() {
  return std::shared_ptr<CheckBoxTreeCell>(new CheckBoxTreeCell(), UiDeleter());
}

CheckBoxTreeCell::CheckBoxTreeCell()
    : TreeCell("CheckBoxTreeCell", {"cell", "indexed-cell", "tree-cell", "check-box-tree-cell"}),
      box_(CheckBox::create()) {
  // Kept in a member because bindTo must hand the same listener to removeListener when the cell
  // moves to another item.
  itemFlags_ = InvalidationListener::of([this](Observable&) { showFlags(); });
  // The user's click (or code's write) goes to the item.
  const auto toItem = InvalidationListener::of([this](Observable&) {
    // Set while showFlags writes to the box; without it, the first of its two writes would send a
    // half-updated pair of flags back to the item.
    if (syncing_) return;
    if (const std::shared_ptr<CheckBoxTreeItem> item = bound_.lock()) {
      item->setIndeterminate(box_->isIndeterminate());
      item->setSelected(box_->isSelected());
    }
  });
  box_->selectedProperty().addListener(toItem);
  box_->indeterminateProperty().addListener(toItem);
}

// The item may outlive the cell, and the listener on its flags points at the cell, so it has to
// come off here.
CheckBoxTreeCell::~CheckBoxTreeCell() { bindTo(nullptr); }

// Reads the item through getTreeItem, so updateTreeItem must have run first, as fillCell sees to.
// An empty cell, or one whose item has no check box, is unbound and loses the graphic, but keeps
// its box for later use.
void CheckBoxTreeCell::updateItem(const core::execution::HostValue& item, bool empty) {
  TreeCell::updateItem(item, empty);
  const auto checkable = empty ? nullptr : std::dynamic_pointer_cast<CheckBoxTreeItem>(getTreeItem());
  bindTo(checkable);
  setGraphic(checkable ? box_ : nullptr);
  setText(empty || item.isNull() ? std::string() : item.toString());
}

// Moves the flag listeners from the old item to the new one. The old item is held weakly and may
// be gone, in which case there is nothing to remove. Binding the same item again returns early, so
// its listeners are not added twice.
void CheckBoxTreeCell::bindTo(const std::shared_ptr<CheckBoxTreeItem>& item) {
  const std::shared_ptr<CheckBoxTreeItem> old = bound_.lock();
  if (old == item) return;
  if (old) {
    old->selectedProperty().removeListener(itemFlags_);
    old->indeterminateProperty().removeListener(itemFlags_);
  }
  bound_ = item;
  if (item) {
    item->selectedProperty().addListener(itemFlags_);
    item->indeterminateProperty().addListener(itemFlags_);
    showFlags();
  }
}

void CheckBoxTreeCell::showFlags() {
  const std::shared_ptr<CheckBoxTreeItem> item = bound_.lock();
  if (!item) return;
  syncing_ = true;
  box_->setSelected(item->isSelected());
  box_->setIndeterminate(item->isIndeterminate());
  syncing_ = false;
}

// ---- The view

std::shared_ptr<TreeView> TreeView::create(std::shared_ptr<TreeItem> root) {
  auto tree = std::shared_ptr<TreeView>(new TreeView(std::move(root)), UiDeleter());
  tree->placeCells();
  return tree;
}

TreeView::TreeView(std::shared_ptr<TreeItem> root)
    : ItemView("TreeView", makeTreeWidget(), {"tree-view"}), root_(std::move(root)) {
  start();
  root_.addListener(InvalidationListener::of([this](Observable&) { rootChanged(); }));
  // The first root was set before the listener above was added, so it is taken up by hand.
  rootChanged();
}

TreeView::~TreeView() = default;

void TreeView::rootChanged() {
  // The old root's listener goes with its holder.
  treeListener_ = std::make_shared<TreeItem::TreeListener>([this](bool shape) {
    if (shape) {
      rebuild();
    } else if (!rebuilding_) {
      refillCells();
    }
  });
  // A null root gets no listener, and rebuild then lists no rows.
  if (const std::shared_ptr<TreeItem>& root = root_.get()) root->addTreeListener(treeListener_);
  // A new root starts with nothing selected.
  selectedBefore_.clear();
  rebuild();
}

void TreeView::setShowRoot(bool show) {
  if (show == showRoot_) return;
  showRoot_ = show;
  rebuild();
}

void TreeView::setCellFactory(CellFactory factory) {
  cellFactory_ = std::move(factory);
  refresh();
}

// Lists an item and then its shown descendants, depth first, so a parent comes right before its
// branch. A collapsed item hides its whole branch, whatever the flags further down say.
void TreeView::addRows(const std::shared_ptr<TreeItem>& item) {
  rows_.push_back(item);
  if (!item->isExpanded()) return;
  for (const std::shared_ptr<TreeItem>& child : item->getChildren().items()) addRows(child);
}

// Lists the rows afresh, then finds the remembered items again by identity. If a selected item was
// in row 5 and a collapse above it takes away three rows, it is passed on as row 2; an item no
// longer shown drops out. The flag makes a nested call return at once and is cleared on failure
// too, or no later rebuild would run.
void TreeView::rebuild() {
  if (rebuilding_) return;
  rebuilding_ = true;
  rows_.clear();
  if (const std::shared_ptr<TreeItem>& root = root_.get()) {
    addRows(root);
    // The root is listed first and then taken out, so its expanded flag still counts: hidden and
    // collapsed, it leaves no rows.
    if (!showRoot_) rows_.erase(rows_.begin());
  }
  std::vector<int> selected;
  for (const std::shared_ptr<TreeItem>& item : selectedBefore_) {
    const int row = getRow(item.get());
    if (row >= 0) selected.push_back(row);
  }
  try {
    rowsChanged(selected);
  } catch (...) {
    rebuilding_ = false;
    throw;
  }
  rebuilding_ = false;
}

int TreeView::getRow(const TreeItem* item) const {
  const auto found = std::find_if(rows_.begin(), rows_.end(),
                                  [item](const std::shared_ptr<TreeItem>& row) { return row.get() == item; });
  return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

// An index outside the rows gives null, so callers can pass the selected index without checking
// it.
std::shared_ptr<TreeItem> TreeView::getTreeItem(int row) const {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
  return rows_[static_cast<std::size_t>(row)];
}

// Counts the steps up to the root: for a grandchild of the root, its parent makes 1 and the root
// 2. The walk stops at the view's root even if that item has a parent of its own.
int TreeView::getTreeItemLevel(const TreeItem* item) const {
  int level = 0;
  const TreeItem* root = root_.get().get();
  for (std::shared_ptr<TreeItem> at = item != nullptr ? item->getParent() : nullptr; at && item != root;
       at = at->getParent()) {
    ++level;
    if (at.get() == root) break;
  }
  return level;
}

std::shared_ptr<IndexedCell> TreeView::makeCell(int) {
  if (cellFactory_) return cellFactory_(*this);
  return TextCell<TreeCell>::create();
}

void TreeView::fillCell(IndexedCell& cell, int row, int) {
  const std::shared_ptr<TreeItem>& item = rows_[static_cast<std::size_t>(row)];
  cell.updateIndex(row);
  // The tree item goes in before the value, because a check-box cell's updateItem looks it up to
  // bind its box.
  if (auto* treeCell = dynamic_cast<TreeCell*>(&cell)) treeCell->updateTreeItem(item);
  cell.updateItem(item->getValue(), false);
}

QString TreeView::rowText(int row, int) const {
  const std::shared_ptr<TreeItem> item = getTreeItem(row);
  return item ? QString::fromStdString(item->getValue().toString()) : QString();
}

std::vector<std::shared_ptr<TreeItem>> TreeView::getSelectedItems() const {
  std::vector<std::shared_ptr<TreeItem>> items;
  for (int row : getSelectedIndices()) {
    if (auto item = getTreeItem(row)) items.push_back(std::move(item));
  }
  return items;
}

void TreeView::selectionChanged() {
  selectedBefore_ = getSelectedItems();
  if (const std::shared_ptr<TreeItem> last = getTreeItem(getSelectedIndex())) {
    const auto found = std::find(selectedBefore_.begin(), selectedBefore_.end(), last);
    // Moves the item of the selected index to the end and keeps the others in order: A, B, C with
    // B selected last becomes A, C, B. rebuild passes the rows on in this order.
    if (found != selectedBefore_.end()) std::rotate(found, found + 1, selectedBefore_.end());
  }
  // Set last, so that a listener which changes the tree starts a rebuild that already knows the
  // new selection.
  selectedItem_.set(getTreeItem(getSelectedIndex()));
}

void TreeView::select(const std::shared_ptr<TreeItem>& item) {
  if (!item) {
    clearSelection();
    return;
  }
  // Only an item under the root is selected.
  const TreeItem* root = root_.get().get();
  std::vector<std::shared_ptr<TreeItem>> ancestors;
  // The climb gathers the ancestors up to the root and expands none yet, so an item from elsewhere
  // leaves the tree as it was.
  bool inTree = item.get() == root;
  for (std::shared_ptr<TreeItem> at = item->getParent(); at && !inTree; at = at->getParent()) {
    ancestors.push_back(at);
    inTree = at.get() == root;
  }
  if (!inTree) return;
  for (const std::shared_ptr<TreeItem>& ancestor : ancestors) ancestor->setExpanded(true);
  // Expanding made the tree listener rebuild the rows, so the item can be looked up only now. It
  // has no row if it is the root and the root is not shown.
  const int row = getRow(item.get());
  if (row < 0) return;
  selectIndex(row);
  scrollTo(row);
}

int TreeView::arrowLeft(const TreeItem& item) const {
  const int level = getTreeItemLevel(&item) - (showRoot_ ? 0 : 1);
  int inset = 0;
  const int row = getRow(&item);
  if (const std::shared_ptr<IndexedCell> cell = cellAt(row, 0)) inset = insetLeft(*cell);
  return inset + std::max(0, level) * kIndent;
}

// Handles key presses and takes any other event for a mouse event, so the caller must pass no
// other kinds. True means that the event was used up here.
bool TreeView::viewportEvent(QEvent& event) {
  if (event.type() == QEvent::KeyPress) {
    const std::shared_ptr<TreeItem> item = getTreeItem(getSelectedIndex());
    if (!item) return false;
    const int key = static_cast<QKeyEvent&>(event).key();
    if (key == Qt::Key_Right && !item->isLeaf() && !item->isExpanded()) {
      item->setExpanded(true);
      return true;
    }
    if (key == Qt::Key_Left) {
      if (!item->isLeaf() && item->isExpanded()) {
        item->setExpanded(false);
        return true;
      }
      // On a leaf or a collapsed item, Left goes to the parent; the row test leaves out a root
      // that is not shown.
      if (std::shared_ptr<TreeItem> parent = item->getParent(); parent && getRow(parent.get()) >= 0) {
        select(parent);
        return true;
      }
    }
    return false;
  }
  const auto& mouse = static_cast<QMouseEvent&>(event);
  if (mouse.button() != Qt::LeftButton || itemView() == nullptr) return false;
  // The scroll offset turns the pointer's place into one in the whole list: y 30 scrolled by 100
  // is 130, which at a row height of 24 is row 5.
  const int y = static_cast<int>(mouse.position().y()) + itemView()->verticalScrollBar()->value();
  const std::shared_ptr<TreeItem> item = getTreeItem(y / rowHeight());
  if (!item || item->isLeaf()) return false;
  const int left = arrowLeft(*item);
  const int x = static_cast<int>(mouse.position().x());
  // At level 1 with the root shown and an inset of 4, the arrow takes x from 22 up to 39. A double
  // click counts anywhere on the row.
  if (event.type() == QEvent::MouseButtonDblClick || (x >= left && x < left + kArrow)) {
    item->setExpanded(!item->isExpanded());
    return event.type() != QEvent::MouseButtonDblClick;
  }
  return false;
}

}  // namespace vesk::ui::toolkit
