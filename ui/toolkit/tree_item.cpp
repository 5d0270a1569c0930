/*
 * Keeps a tree in which items own their children and point back to their parent weakly, and
 * carries word of a change up to the root. A change of the children, the expanded flag or the
 * value runs treeChanged, which tells the listeners of each item on the way up. Check-box items
 * send changes of their two flags through flagsChanged, which first has the parents recompute and
 * then hands the checked state down. One climbing flag, shared by all trees, keeps the two
 * directions apart.
 */
#include "ui/toolkit/tree_item.hpp"

#include <algorithm>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/node.hpp"

namespace vesk::ui::toolkit {

namespace {

// Set while a change climbs to the root: what the parents take then does
// not go down to their children again.
bool climbing = false;

}  // namespace

std::shared_ptr<TreeItem> TreeItem::create(core::execution::HostValue value) {
  requireUiThread();
  return std::shared_ptr<TreeItem>(new TreeItem(std::move(value)));
}

TreeItem::TreeItem(core::execution::HostValue value) : value_(std::move(value)), children_(rules()) {
  children_.addChangeListener([this](const Children::Change&) { treeChanged(true); });
  expanded_.addListener(InvalidationListener::of([this](Observable&) { treeChanged(true); }));
  value_.addListener(InvalidationListener::of([this](Observable&) { treeChanged(false); }));
}

// The weak links to this item have already expired when this runs, so the second test is the one
// that matches; a child that another live item took in keeps its link there.
TreeItem::~TreeItem() {
  for (const std::shared_ptr<TreeItem>& child : children_.items()) {
    if (child->parent_.lock().get() == this || child->parent_.expired()) child->parent_.reset();
  }
}

TreeItem::Children::Rules TreeItem::rules() {
  Children::Rules rules;
  rules.check = [this](std::span<const std::shared_ptr<TreeItem>> incoming, std::size_t, const auto&) {
    for (const std::shared_ptr<TreeItem>& child : incoming) {
      if (!child) throw core::NullPointerFailure("child");
      // The walk starts at this item itself, so adding an item to its own children fails as well.
      for (const TreeItem* at = this; at != nullptr; at = at->parent_.lock().get()) {
        if (at == child.get()) throw core::InvalidArgumentFailure("a tree item cannot be its own ancestor");
      }
    }
  };
  rules.added = [this](const std::shared_ptr<TreeItem>& child) { child->parent_ = weak_from_this(); };
  rules.removed = [this](const std::shared_ptr<TreeItem>& child) {
    // A child that another item took in meanwhile already points there, and that link must stay.
    if (child->parent_.lock().get() == this) child->parent_.reset();
  };
  return rules;
}

void TreeItem::addTreeListener(const std::shared_ptr<TreeListener>& listener) {
  if (!listener) throw core::NullPointerFailure("listener");
  std::erase_if(listeners_, [](const std::weak_ptr<TreeListener>& each) { return each.expired(); });
  listeners_.push_back(listener);
}

void TreeItem::treeChanged(bool shape) {
  std::shared_ptr<TreeItem> at = weak_from_this().lock();
  while (at) {
    // Copied, as a listener may add another one and so change the list during the loop.
    const std::vector<std::weak_ptr<TreeListener>> listeners = at->listeners_;
    for (const std::weak_ptr<TreeListener>& each : listeners) {
      if (const std::shared_ptr<TreeListener> listener = each.lock()) (*listener)(shape);
    }
    at = at->parent_.lock();
  }
}

std::shared_ptr<CheckBoxTreeItem> CheckBoxTreeItem::create(core::execution::HostValue value) {
  requireUiThread();
  return std::shared_ptr<CheckBoxTreeItem>(new CheckBoxTreeItem(std::move(value)));
}

CheckBoxTreeItem::CheckBoxTreeItem(core::execution::HostValue value) : TreeItem(std::move(value)) {
  selected_.addListener(InvalidationListener::of([this](Observable&) { flagsChanged(); }));
  indeterminate_.addListener(InvalidationListener::of([this](Observable&) { flagsChanged(); }));
}

void CheckBoxTreeItem::flagsChanged() {
  treeChanged(false);
  if (independent_) return;
  const bool outermost = !climbing;
  climbing = true;
  try {
    if (auto parent = std::dynamic_pointer_cast<CheckBoxTreeItem>(getParent())) parent->recompute();
  } catch (...) {
    if (outermost) climbing = false;
    throw;
  }
  if (!outermost) return;
  // Cleared before going down, so that each child's change counts as outermost in its turn and
  // goes on to its own children.
  climbing = false;
  // A change from outside goes down the subtree.
  const bool selected = isSelected();
  // State and list are copies: a child's change makes this item recompute, which can alter its own
  // flags in mid-loop.
  const std::vector<std::shared_ptr<TreeItem>> children = getChildren().items();
  for (const std::shared_ptr<TreeItem>& child : children) {
    if (auto checkable = std::dynamic_pointer_cast<CheckBoxTreeItem>(child)) {
      checkable->setIndeterminate(false);
      checkable->setSelected(selected);
    }
  }
}

void CheckBoxTreeItem::recompute() {
  if (independent_) return;
  const auto& children = getChildren().items();
  std::size_t checked = 0;
  std::size_t partial = 0;
  for (const std::shared_ptr<TreeItem>& child : children) {
    const auto* checkable = dynamic_cast<const CheckBoxTreeItem*>(child.get());
    if (checkable == nullptr) continue;
    if (checkable->isIndeterminate()) {
      ++partial;
    } else if (checkable->isSelected()) {
      ++checked;
    }
  }
  // Without children the next test would compare 0 with 0 and check the item.
  if (children.empty()) return;
  if (checked == children.size()) {
    setIndeterminate(false);
    setSelected(true);
  } else if (checked == 0 && partial == 0) {
    setIndeterminate(false);
    setSelected(false);
  } else {
    // Two checked children out of three, or a single indeterminate one, end here.
    setIndeterminate(true);
  }
}

}  // namespace vesk::ui::toolkit
