/*
 * Implements a plain list and one whose rows the guest builds. Cells made by the list's factory
 * announce each index or item change, which queues a single deferred report. The report gathers
 * the visible cells in row order, stores them with their items, and calls the guest only if the
 * items changed. The guest's nodes come back through rowNodes(), matched to the stored cells by
 * position, so that stored order is what ties a node to its row.
 */
#include "ui/desktop/kit/component/lists.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "runtime/binding/stub_support.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/toolkit/platform.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {

const core::execution::HostClassPtr& List::javaClass() { return KitHostClasses::get().list; }
const core::execution::HostClassPtr& Listy::javaClass() { return KitHostClasses::get().listy; }
const core::execution::HostClassPtr& Listy::RowCell::javaClass() { return KitHostClasses::get().listyRowCell; }

std::shared_ptr<List> List::create() {
  auto list = std::shared_ptr<List>(new List("ListView", {"list-view", "vesk-list"}), toolkit::UiDeleter());
  list->placeCells();
  return list;
}

List::List(std::string type, std::vector<std::string> styleClasses)
    : ListView(std::move(type), std::move(styleClasses), nullptr) {}

std::shared_ptr<Listy::RowCell> Listy::RowCell::create(const std::shared_ptr<Listy>& owner) {
  return std::shared_ptr<RowCell>(new RowCell(owner), toolkit::UiDeleter());
}

void Listy::RowCell::updateIndex(int index) {
  ListCell::updateIndex(index);
  if (const std::shared_ptr<Listy> owner = owner_.lock()) owner->scheduleReport();
}

void Listy::RowCell::updateItem(const core::execution::HostValue& item, bool empty) {
  ListCell::updateItem(item, empty);
  // A reused cell may still carry the node of its former item. It is cleared here, and the report
  // queued below lets a node be put back.
  setGraphic(nullptr);
  const std::shared_ptr<Listy> owner = owner_.lock();
  // Until the guest builds rows, a row shows its item's text.
  setText(empty || (owner && owner->rowsCallback_) ? std::string() : item.toString());
  if (owner) owner->scheduleReport();
}

std::shared_ptr<Listy> Listy::create() {
  auto listy = std::shared_ptr<Listy>(new Listy(), toolkit::UiDeleter());
  // The list keeps this factory, so capturing a strong pointer would make the list own itself and
  // never be freed.
  const std::weak_ptr<Listy> weak = listy;
  listy->setCellFactory([weak](toolkit::ListView&) -> std::shared_ptr<toolkit::ListCell> {
    const std::shared_ptr<Listy> owner = weak.lock();
    auto cell = RowCell::create(owner);
    if (owner) {
      // Drops entries of dead cells whenever a new one is made, so cells_ doesn't grow without end
      // as cells are replaced.
      std::erase_if(owner->cells_, [](const std::weak_ptr<RowCell>& each) { return each.expired(); });
      owner->cells_.push_back(cell);
    }
    return cell;
  });
  return listy;
}

Listy::Listy() : List("ListView", {"list-view", "vesk-list", "vesk-listy"}) { setFixedCellSize(kRowHeight); }

std::vector<std::shared_ptr<Listy::RowCell>> Listy::liveCells() const {
  std::vector<std::shared_ptr<RowCell>> live;
  for (const std::weak_ptr<RowCell>& each : cells_) {
    if (std::shared_ptr<RowCell> cell = each.lock()) live.push_back(std::move(cell));
  }
  return live;
}

// scheduled_ stays set until the report starts. If 20 cells each change index and item in one
// pass, the 40 calls queue one report.
void Listy::scheduleReport() {
  if (closed_ || scheduled_) return;
  scheduled_ = true;
  const std::weak_ptr<Listy> weak = std::static_pointer_cast<Listy>(shared_from_this());
  toolkit::Platform::instance().runLater([weak] {
    if (const std::shared_ptr<Listy> listy = weak.lock()) listy->report();
  });
}

core::execution::HostValue Listy::hostList(const std::vector<core::execution::HostValue>& items) {
  return core::execution::HostValue(
      core::execution::HostObjectPtr(std::make_shared<core::execution::HostArrayList>(items)));
}

void Listy::report() {
  // Lowered first, so that cell changes made while the guest is called can queue another report.
  scheduled_ = false;
  if (closed_) return;
  const int count = getItems()->size();
  std::vector<std::shared_ptr<RowCell>> visible;
  for (const std::shared_ptr<RowCell>& cell : liveCells()) {
    // Leaves out cells that are outside a scene, empty, or hold an index past the end: with 3
    // items, a cell still at index 3 is skipped.
    if (cell->getScene() && !cell->isEmpty() && cell->getIndex() >= 0 && cell->getIndex() < count) {
      visible.push_back(cell);
    }
  }
  // Live cells come in creation order, not row order. Cells at indexes 2, 0, 1 are sorted to 0, 1,
  // 2, the order in which the guest's nodes are matched.
  std::stable_sort(visible.begin(), visible.end(),
                   [](const auto& a, const auto& b) { return a->getIndex() < b->getIndex(); });
  std::vector<core::execution::HostValue> items;
  items.reserve(visible.size());
  for (const std::shared_ptr<RowCell>& cell : visible) items.push_back(cell->getItem());
  // Compared before visibleItems_ is overwritten below.
  const bool same = items == visibleItems_;
  // Stored first: the guest's answer may come before the callback returns.
  visibleCells_.assign(visible.begin(), visible.end());
  visibleItems_ = std::move(items);
  const std::shared_ptr<binding::HostConsumer> callback = rowsCallback_;
  if (!callback) return;
  if (!same) {
    callback->accept(hostList(visibleItems_));
  } else if (rowNodes_.size() == visibleCells_.size()) {
    // A copy, because rowNodes() assigns rowNodes_ while reading its argument.
    const std::vector<std::shared_ptr<toolkit::Node>> nodes = rowNodes_;
    rowNodes(nodes);
  }
}

void Listy::rowNodes(const std::vector<std::shared_ptr<toolkit::Node>>& nodes) {
  if (closed_) return;
  if (nodes.size() != visibleCells_.size()) throw core::InvalidArgumentFailure("visible row count");
  rowNodes_ = nodes;
  // Every live cell lets go of its node before any is placed, including cells that are no longer
  // visible. When [a, b] becomes [b, a], b has left the second cell before the first takes it.
  for (const std::shared_ptr<RowCell>& cell : liveCells()) cell->setGraphic(nullptr);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    // A cell that died since the report is skipped; its node's position still counts, so later
    // nodes stay with their rows.
    if (const std::shared_ptr<RowCell> cell = visibleCells_[i].lock()) {
      cell->setText(std::string());
      cell->setGraphic(nodes[i]);
    }
  }
}

void Listy::rows(std::shared_ptr<binding::HostConsumer> callback) {
  if (closed_) throw core::IllegalStateFailure("list is closed");
  // Worked out before the move, which overwrites the old receiver. A later receiver isn't called
  // here, and the queued report calls it only if the visible items have changed.
  const bool first = !rowsCallback_ && callback;
  rowsCallback_ = std::move(callback);
  if (first) rowsCallback_->accept(hostList(visibleItems_));
  scheduleReport();
}

void Listy::setRowHeight(double height) {
  if (!std::isfinite(height) || height <= 0.0) throw core::InvalidArgumentFailure("row height");
  setFixedCellSize(height);
}

void Listy::close() {
  if (closed_) return;
  // Set first, so a report still queued, or one scheduled by the clearing below, does nothing.
  closed_ = true;
  rowsCallback_.reset();
  for (const std::shared_ptr<RowCell>& cell : liveCells()) {
    cell->setGraphic(nullptr);
    cell->setText(std::string());
  }
  cells_.clear();
  visibleCells_.clear();
  visibleItems_.clear();
  rowNodes_.clear();
  setCellFactory(nullptr);
}

void ListyCalls::rowNodes(Listy& self, const std::shared_ptr<core::execution::HostList>& nodes) {
  if (!nodes) throw core::NullPointerFailure();
  // The whole list is converted before the control is touched, so a bad element leaves the current
  // rows as they are.
  std::vector<std::shared_ptr<toolkit::Node>> taken;
  taken.reserve(static_cast<std::size_t>(nodes->size()));
  for (std::int32_t i = 0; i < nodes->size(); ++i) {
    taken.push_back(binding::objectArgument<toolkit::Node>(nodes->get(i), *toolkit::Node::javaClass()));
    if (!taken.back()) throw core::NullPointerFailure();
  }
  self.rowNodes(taken);
}

}  // namespace vesk::ui::desktop::kit
