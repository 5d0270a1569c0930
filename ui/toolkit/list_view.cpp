#include "ui/toolkit/list_view.hpp"

#include <QListView>

#include <algorithm>
#include <utility>

namespace vesk::ui::toolkit {

namespace {

// The rows holding `items`, each the first equal one not taken yet.
std::vector<int> rowsOf(const std::vector<core::execution::HostValue>& items,
                        const std::vector<core::execution::HostValue>& rows) {
  std::vector<int> found;
  std::vector<bool> taken(rows.size(), false);
  for (const core::execution::HostValue& item : items) {
    for (std::size_t row = 0; row < rows.size(); ++row) {
      if (!taken[row] && rows[row] == item) {
        taken[row] = true;
        found.push_back(static_cast<int>(row));
        break;
      }
    }
  }
  return found;
}

std::unique_ptr<QAbstractItemView> makeListWidget() {
  requireUiThread();
  auto list = std::make_unique<QListView>();
  list->setUniformItemSizes(true);
  list->setResizeMode(QListView::Adjust);
  list->setSpacing(0);
  return list;
}

}  // namespace

std::shared_ptr<ListView> ListView::create(std::shared_ptr<Items> items) {
  auto view = std::shared_ptr<ListView>(new ListView("ListView", {"list-view"}, std::move(items)), UiDeleter());
  view->placeCells();
  return view;
}

ListView::ListView(std::string type, std::vector<std::string> styleClasses, std::shared_ptr<Items> items)
    : ItemView(std::move(type), makeListWidget(), std::move(styleClasses)),
      items_(items ? std::move(items) : std::make_shared<Items>()) {
  start();
  follow();
}

ListView::~ListView() = default;

void ListView::follow() {
  following_ = std::make_shared<char>();
  const std::weak_ptr<char> token = following_;
  items_->addChangeListener([this, token](const Items::Change&) {
    if (!token.expired()) itemsChanged();
  });
  itemsChanged();
}

void ListView::setItems(std::shared_ptr<Items> items) {
  if (!items) items = std::make_shared<Items>();
  if (items == items_) return;
  items_ = std::move(items);
  follow();
}

void ListView::itemsChanged() { rowsChanged(rowsOf(selectedBefore_, items_->items())); }

void ListView::setCellFactory(CellFactory factory) {
  cellFactory_ = std::move(factory);
  refresh();
}

std::shared_ptr<IndexedCell> ListView::makeCell(int) {
  if (cellFactory_) return cellFactory_(*this);
  return TextCell<ListCell>::create();
}

void ListView::fillCell(IndexedCell& cell, int row, int) {
  cell.updateIndex(row);
  cell.updateItem(items_->at(static_cast<std::size_t>(row)), false);
}

QString ListView::rowText(int row, int) const {
  if (row < 0 || row >= items_->size()) return {};
  return QString::fromStdString(items_->at(static_cast<std::size_t>(row)).toString());
}

std::vector<core::execution::HostValue> ListView::getSelectedItems() const {
  std::vector<core::execution::HostValue> items;
  for (int row : getSelectedIndices()) {
    if (row < items_->size()) items.push_back(items_->at(static_cast<std::size_t>(row)));
  }
  return items;
}

void ListView::selectionChanged() {
  const int index = getSelectedIndex();
  selectedBefore_ = getSelectedItems();
  // The item chosen last goes last, so that it is chosen last again.
  if (index >= 0 && index < items_->size()) {
    const core::execution::HostValue& last = items_->at(static_cast<std::size_t>(index));
    const auto found = std::find(selectedBefore_.begin(), selectedBefore_.end(), last);
    if (found != selectedBefore_.end()) std::rotate(found, found + 1, selectedBefore_.end());
  }
  selectedItem_.set(index >= 0 && index < items_->size() ? items_->at(static_cast<std::size_t>(index))
                                                         : core::execution::HostValue());
}

void ListView::select(const core::execution::HostValue& item) {
  const std::vector<int> rows = rowsOf({item}, items_->items());
  if (!rows.empty()) selectIndex(rows.front());
}

}  // namespace vesk::ui::toolkit
