/*
 * Turns a list of host values into the rows of an item view and carries the selection over each
 * change. The listener set by follow() looks up the items in selectedBefore_ and hands their rows
 * to rowsChanged(). That selects them, which leads to selectionChanged(), where selectedBefore_ is
 * written anew for the next change. The constructor calls start() before follow(), as the model
 * reports no rows until then.
 */
#include "ui/toolkit/item_list_view.hpp"

#include <algorithm>
#include <utility>

namespace vesk::ui::toolkit {

namespace {

// The rows holding `items`, each the first equal one not taken yet.
std::vector<int> rowsHolding(const std::vector<core::execution::HostValue>& items,
                             const std::vector<core::execution::HostValue>& rows) {
  // The result keeps the order of the items, not of the rows: items b, a over rows a, b, b give 1,
  // 0.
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

}  // namespace

ItemListView::ItemListView(std::string type, std::unique_ptr<QAbstractItemView> widget,
                           std::vector<std::string> styleClasses, std::shared_ptr<Items> items)
    : ItemView(std::move(type), std::move(widget), std::move(styleClasses)),
      items_(items ? std::move(items) : std::make_shared<Items>()) {
  start();
  follow();
}

void ItemListView::follow() {
  // Replacing the token expires the one held by the old list's listener, which then does nothing.
  following_ = std::make_shared<char>();
  const std::weak_ptr<char> token = following_;
  const auto changed = [this] { rowsChanged(rowsHolding(selectedBefore_, items_->items())); };
  items_->addChangeListener([changed, token](const Items::Change&) {
    if (!token.expired()) changed();
  });
  changed();
}

void ItemListView::setItems(std::shared_ptr<Items> items) {
  if (!items) items = std::make_shared<Items>();
  if (items == items_) return;
  items_ = std::move(items);
  follow();
}

std::vector<core::execution::HostValue> ItemListView::getSelectedItems() const {
  std::vector<core::execution::HostValue> items;
  for (int row : getSelectedIndices()) {
    if (row < items_->size()) items.push_back(itemAt(row));
  }
  return items;
}

void ItemListView::selectionChanged() {
  const int index = getSelectedIndex();
  const bool chosen = index >= 0 && index < items_->size();
  selectedBefore_ = getSelectedItems();
  // The item chosen last goes last, so that it is chosen last again.
  if (chosen) {
    const auto found = std::find(selectedBefore_.begin(), selectedBefore_.end(), itemAt(index));
    // With a, b, c selected and a chosen, this gives b, c, a, and selectIndices() makes the last
    // one current.
    if (found != selectedBefore_.end()) std::rotate(found, found + 1, selectedBefore_.end());
  }
  selectedItem_.set(chosen ? itemAt(index) : core::execution::HostValue());
}

void ItemListView::select(const core::execution::HostValue& item) {
  const std::vector<int> rows = rowsHolding({item}, items_->items());
  if (!rows.empty()) selectIndex(rows.front());
}

}  // namespace vesk::ui::toolkit
