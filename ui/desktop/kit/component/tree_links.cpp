/*
 * Adapts a tree's selected item and its set of checked items to the generic SelectionLink, which
 * works on single host values. The selection side wraps the item in a reference compared by
 * identity and turns it back into the item's value when reporting. The check side listens to each
 * check-box item and collects the flags into one list property, which the inner link observes. The
 * applying_ flag marks the link's own changes, during which publishing and callbacks are held
 * back. An update first rewires to the current root and then passes the wanted list on.
 */
#include "ui/desktop/kit/component/tree_links.hpp"

#include <algorithm>
#include <deque>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/desktop/kit/component/util.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using core::execution::HostValue;

// A tree item as the selection link compares it: by identity.
class TreeItemRef final : public core::execution::HostObject {
 public:
  explicit TreeItemRef(Tree::ItemPtr held) : item(std::move(held)) {}
  core::execution::HostClassPtr hostClass() const override { return core::execution::host_classes::object(); }
  // Each refOf call makes a new object, so equality has to look at the item. Two items holding
  // equal values still count as different selections.
  bool equals(const HostObject& other) const noexcept override {
    const auto* ref = dynamic_cast<const TreeItemRef*>(&other);
    return ref != nullptr && ref->item == item;
  }
  Tree::ItemPtr item;
};

// No item becomes the null value, so a cleared selection travels through the link as null.
HostValue refOf(Tree::ItemPtr item) {
  if (!item) return HostValue();
  return HostValue(core::execution::HostObjectPtr(std::make_shared<TreeItemRef>(std::move(item))));
}

Tree::ItemPtr itemOfRef(const HostValue& value) {
  const auto* ref = dynamic_cast<const TreeItemRef*>(value.object().get());
  return ref != nullptr ? ref->item : nullptr;
}

// Passes what the inner link reports on, turned by `turn`, unless `quiet`.
class TreeLinkCallback final : public binding::HostConsumer {
 public:
  TreeLinkCallback(std::shared_ptr<binding::HostConsumer> guest, std::function<HostValue(const HostValue&)> turn,
                   std::function<bool()> quiet)
      : guest_(std::move(guest)), turn_(std::move(turn)), quiet_(std::move(quiet)) {}
  // The quiet test runs at the moment of each report, not when the callback is made, so it sees
  // the current state. Without a turn function the value passes unchanged.
  void accept(const HostValue& value) override {
    if (quiet_ && quiet_()) return;
    guest_->accept(turn_ ? turn_(value) : value);
  }

 private:
  std::shared_ptr<binding::HostConsumer> guest_;
  std::function<HostValue(const HostValue&)> turn_;
  std::function<bool()> quiet_;
};

// Copies the list, so later changes to the guest's list have no effect here. A null element throws
// before the caller has changed anything.
std::vector<HostValue> valuesOfHostList(const core::execution::HostList& list) {
  std::vector<HostValue> values;
  for (std::int32_t i = 0; i < list.size(); ++i) {
    HostValue value = list.get(i);
    if (value.isNull()) throw core::NullPointerFailure();
    values.push_back(std::move(value));
  }
  return values;
}

HostValue listOf(std::vector<HostValue> values) {
  return HostValue(core::execution::HostObjectPtr(std::make_shared<core::execution::HostArrayList>(std::move(values))));
}

}  // namespace

// When several items hold an equal value, the one nearest the root wins, and the earlier one
// within a level. A null root gives null.
Tree::ItemPtr findTreeItem(const Tree::ItemPtr& root, const HostValue& value) {
  std::deque<Tree::ItemPtr> queue;
  if (root) queue.push_back(root);
  while (!queue.empty()) {
    Tree::ItemPtr item = std::move(queue.front());
    queue.pop_front();
    if (item->getValue() == value) return item;
    for (const Tree::ItemPtr& child : item->getChildren()) queue.push_back(child);
  }
  return nullptr;
}

const core::execution::HostClassPtr& TreeSelectionLink::javaClass() { return KitHostClasses::get().treeSelectionLink; }

TreeSelectionLink::TreeSelectionLink(const std::shared_ptr<Tree>& tree) {
  Util::requireFxThread();
  if (!tree) throw core::NullPointerFailure();
  tree_ = tree;
  // The lambdas below use this plain pointer and so do not themselves keep the tree alive.
  Tree* control = tree.get();
  // The selected item as the tree keeps it, sharing the tree's ownership.
  auto selected = ui::toolkit::sharedObservable(tree, tree->selectedItemProperty());
  link_ = SelectionLink::create(
      tree, std::move(selected), [control] { return refOf(control->getSelectedItem()); },
      [control](const HostValue& written) { control->select(itemOfRef(written)); });
}

void TreeSelectionLink::update(const HostValue& value, std::shared_ptr<binding::HostConsumer> callback) {
  Util::requireFxThread();
  if (!callback) throw core::NullPointerFailure();
  const auto tree = tree_.lock();
  // The item is null for a null value, for a value no item holds and for a tree that is gone; all
  // three write an empty selection.
  Tree::ItemPtr item = value.isNull() || !tree ? nullptr : findTreeItem(tree->getRoot(), value);
  link_->update(refOf(std::move(item)), std::make_shared<TreeLinkCallback>(
                                            std::move(callback),
                                            [](const HostValue& reported) {
                                              const Tree::ItemPtr found = itemOfRef(reported);
                                              return found ? found->getValue() : HostValue();
                                            },
                                            nullptr));
}

const core::execution::HostClassPtr& TreeCheckLink::javaClass() { return KitHostClasses::get().treeCheckLink; }

std::shared_ptr<TreeCheckLink> TreeCheckLink::create(const std::shared_ptr<Tree>& tree) {
  Util::requireFxThread();
  if (!tree) throw core::NullPointerFailure();
  auto made = std::make_shared<TreeCheckLink>(Token{}, tree);
  made->rewire();
  return made;
}

// The handle is built from an empty owner, so it points at checked_ without owning it and never
// deletes it. Since checked_ is declared before link_, it is destroyed after the link's own
// reference is released.
TreeCheckLink::TreeCheckLink(Token, const std::shared_ptr<Tree>& tree) : tree_(tree) {
  // The property is the link's own, which outlives its inner link.
  checkedHandle_ = std::shared_ptr<ui::toolkit::Property<std::vector<HostValue>>>(std::shared_ptr<void>(), &checked_);
  TreeCheckLink* self = this;
  link_ = SelectionLink::create(
      tree, checkedHandle_, [self] { return listOf(self->checked_.get()); },
      [self](const HostValue& written) {
        const auto* list = dynamic_cast<const core::execution::HostList*>(written.object().get());
        if (list == nullptr) throw core::NullPointerFailure();
        self->apply(valuesOfHostList(*list));
      });
}

// The item listeners capture a plain this, and the items can outlive the link, so they must be
// removed here even if close was not called.
TreeCheckLink::~TreeCheckLink() { unwire(); }

void TreeCheckLink::unwire() {
  for (auto& entry : wired_) {
    if (const auto item = entry.first.lock()) item->selectedProperty().removeListener(entry.second);
  }
  wired_.clear();
}

std::vector<HostValue> TreeCheckLink::checkedNow() const {
  const auto tree = tree_.lock();
  return tree ? tree->getCheckedValues() : std::vector<HostValue>{};
}

void TreeCheckLink::rewire() {
  const auto tree = tree_.lock();
  if (!tree) return;
  const Tree::ItemPtr root = tree->getRoot();
  // The address alone is not enough: after the old root is destroyed, a new one could be allocated
  // at the same address. The expired weak pointer reveals that case and forces a rewire.
  if (root.get() == wiredRoot_ && !wiredRootHeld_.expired()) return;
  // Stays set until checked_ has its new value, so a replaced tree's flags are recorded without
  // being reported to the guest. The catch block resets it, as a flag left on would silence every
  // later user check.
  applying_ = true;
  try {
    unwire();
    wiredRoot_ = root.get();
    wiredRootHeld_ = root;
    std::deque<Tree::ItemPtr> queue;
    if (root) queue.push_back(root);
    while (!queue.empty()) {
      Tree::ItemPtr item = std::move(queue.front());
      queue.pop_front();
      if (auto check = std::dynamic_pointer_cast<Tree::CheckItem>(item)) {
        auto listener = ui::toolkit::InvalidationListener::of([this](ui::toolkit::Observable&) { publish(); });
        check->selectedProperty().addListener(listener);
        wired_.emplace_back(check, std::move(listener));
      }
      for (const Tree::ItemPtr& child : item->getChildren()) queue.push_back(child);
    }
    checked_.set(checkedNow());
  } catch (...) {
    applying_ = false;
    throw;
  }
  applying_ = false;
}

void TreeCheckLink::update(const std::shared_ptr<core::execution::HostList>& values,
                           std::shared_ptr<binding::HostConsumer> callback) {
  Util::requireFxThread();
  if (closed_) throw core::IllegalStateFailure("Check link is closed");
  if (!values || !callback) throw core::NullPointerFailure();
  // Copying comes before rewire, so a null element fails while the wiring and checked values are
  // still untouched.
  std::vector<HostValue> copy = valuesOfHostList(*values);
  rewire();
  link_->update(listOf(std::move(copy)),
                std::make_shared<TreeLinkCallback>(std::move(callback), nullptr, [this] { return applying_; }));
}

// Items are set parents first, because checking a parent also checks its subtree and each child
// must then get its own state. With parent R over A and B and the list [R, A], setting R checks
// all three, and setting B afterwards clears it, leaving R partial with its own flag on.
void TreeCheckLink::apply(const std::vector<HostValue>& values) {
  applying_ = true;
  try {
    // A copy: checking an item runs the tree's listeners.
    const auto wired = wired_;
    for (const auto& entry : wired) {
      if (const auto item = entry.first.lock()) {
        item->setSelected(std::find(values.begin(), values.end(), item->getValue()) != values.end());
      }
    }
  } catch (...) {
    applying_ = false;
    throw;
  }
  applying_ = false;
  // While the flag was on, each item's listener returned early from publish; this one call records
  // the final state of the whole batch.
  publish();
}

// One user click can change many items in a subtree and so run this many times. The comparison
// keeps a call that finds the same list from setting the property again.
void TreeCheckLink::publish() {
  if (applying_ || closed_) return;
  std::vector<HostValue> now = checkedNow();
  if (now != checked_.get()) checked_.set(std::move(now));
}

void TreeCheckLink::close() {
  Util::requireFxThread();
  if (closed_) return;
  // Set before the teardown, so from here on publish does nothing and update fails. A second close
  // returns above.
  closed_ = true;
  unwire();
  link_->close();
}

}  // namespace vesk::ui::desktop::kit
