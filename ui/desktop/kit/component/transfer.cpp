/*
 * Keeps two value lists, available and chosen, and moves values between them, either singly
 * through select and remove or in batches from the arrow buttons. A batch starts from the selected
 * rows, which are copied out as values and handed to move, which rewrites the source list and then
 * extends the target. The list views are built over the same list objects, so the methods change
 * the lists and leave the views alone. Null values are rejected before either list changes.
 */
#include "ui/desktop/kit/component/transfer.hpp"

#include <algorithm>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/desktop/kit/component/util.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using core::execution::HostValue;

// The values of a list view's selected rows, in row order.
std::vector<HostValue> selectedRows(const ui::toolkit::ListView& list) {
  // The result is a copy, so it stays valid while move rewrites the list the rows came from. The
  // range check skips an index that no longer fits the items, for example row 3 when three are
  // left.
  std::vector<HostValue> values;
  const auto& items = list.getItems()->items();
  for (const int row : list.getSelectedIndices()) {
    if (row >= 0 && static_cast<std::size_t>(row) < items.size())
      values.push_back(items[static_cast<std::size_t>(row)]);
  }
  return values;
}

bool holdsValue(const std::vector<HostValue>& values, const HostValue& value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// Removes the first element equal to `value`; whether there was one.
bool take(Transfer::Values& values, const HostValue& value) {
  const std::size_t at = values.indexOf(value);
  if (at == Transfer::Values::npos) return false;
  values.removeAt(at);
  return true;
}

// Callers run this before their first change, so a null anywhere in the input leaves both lists as
// they were.
void requireValues(const std::vector<HostValue>& values) {
  for (const HostValue& value : values) {
    if (value.isNull()) throw core::NullPointerFailure();
  }
}

}  // namespace

const core::execution::HostClassPtr& Transfer::javaClass() { return KitHostClasses::get().transfer; }

Transfer::Transfer() = default;

// Building is a separate step because build calls shared_from_this, which works only once a
// shared_ptr owns the object.
std::shared_ptr<Transfer> Transfer::create(std::vector<HostValue> options) {
  Util::requireFxThread();
  requireValues(options);
  std::shared_ptr<Transfer> made(new Transfer(), ui::toolkit::UiDeleter());
  made->build(std::move(options));
  return made;
}

void Transfer::build(std::vector<HostValue> options) {
  available_.setAll(std::move(options));
  // The buttons end up as descendants of this control, so a strong pointer in their handlers would
  // form a cycle that keeps it alive.
  const std::weak_ptr<Transfer> weak = std::static_pointer_cast<Transfer>(shared_from_this());
  availableList_ = ui::toolkit::ListView::create(availableValues_);
  chosenList_ = ui::toolkit::ListView::create(chosenValues_);
  availableList_->setSelectionMode(ui::toolkit::SelectionMode::MULTIPLE);
  chosenList_->setSelectionMode(ui::toolkit::SelectionMode::MULTIPLE);
  choose_ = ui::toolkit::Button::create("\u2192");
  return_ = ui::toolkit::Button::create("\u2190");
  choose_->setOnAction([weak](ui::toolkit::ActionEvent&) {
    if (const auto self = weak.lock()) self->moveToChosen(selectedRows(*self->availableList_));
  });
  return_->setOnAction([weak](ui::toolkit::ActionEvent&) {
    if (const auto self = weak.lock()) self->moveToAvailable(selectedRows(*self->chosenList_));
  });
  const auto buttons = ui::toolkit::VBox::create();
  buttons->getChildren().addAll({choose_, return_});
  getChildren().addAll({availableList_, buttons, chosenList_});
  getStyleClass().add("vesk-transfer");
}

std::shared_ptr<Transfer::Values> Transfer::availableHandle() {
  return ui::toolkit::sharedObservable(std::static_pointer_cast<Transfer>(shared_from_this()), available_);
}

std::shared_ptr<Transfer::Values> Transfer::chosenHandle() {
  return ui::toolkit::sharedObservable(std::static_pointer_cast<Transfer>(shared_from_this()), chosen_);
}

// A value that is not available throws before chosen_ is touched. Only the first equal element
// moves.
void Transfer::select(const HostValue& value) {
  Util::requireFxThread();
  if (value.isNull()) throw core::NullPointerFailure();
  if (!take(available_, value)) throw core::InvalidArgumentFailure("Item is not available");
  chosen_.addAll({value});
}

void Transfer::remove(const HostValue& value) {
  Util::requireFxThread();
  if (value.isNull()) throw core::NullPointerFailure();
  if (!take(chosen_, value)) throw core::InvalidArgumentFailure("Item is not selected");
  available_.addAll({value});
}

// With chosen [c, x] and new options [a, b, c], kept is [c], chosen becomes [c] and available
// becomes [a, b].
void Transfer::setItems(std::vector<HostValue> options) {
  Util::requireFxThread();
  requireValues(options);
  std::vector<HostValue> kept;
  for (const HostValue& value : chosen_) {
    if (holdsValue(options, value)) kept.push_back(value);
  }
  // Passed as a copy, since the loop below still searches kept.
  chosen_.setAll(kept);
  std::vector<HostValue> rest;
  for (HostValue& value : options) {
    if (!holdsValue(kept, value)) rest.push_back(std::move(value));
  }
  available_.setAll(std::move(rest));
}

// From [a, b, c, d] with [b, d] selected, the source becomes [a, c] and the target gains b, then
// d. An empty selection returns early and touches neither list.
void Transfer::move(Values& from, Values& to, const std::vector<HostValue>& selected) {
  if (selected.empty()) return;
  requireValues(selected);
  std::vector<HostValue> left;
  for (const HostValue& value : from) {
    if (!holdsValue(selected, value)) left.push_back(value);
  }
  from.setAll(std::move(left));
  to.addAll(selected);
}

void Transfer::moveToChosen(const std::vector<HostValue>& selected) { move(available_, chosen_, selected); }

void Transfer::moveToAvailable(const std::vector<HostValue>& selected) { move(chosen_, available_, selected); }

}  // namespace vesk::ui::desktop::kit
