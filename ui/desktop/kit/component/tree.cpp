/*
 * Builds a tree view whose root is a check-box item and reads the checked values back by walking
 * the items. It also tracks requests per item: collapsing the root, leaving the scene or replacing
 * the loader takes requests out of the map and cancels them. Construction goes through create,
 * because build needs a shared_ptr to the tree for its weak captures.
 */
#include "ui/desktop/kit/component/tree.hpp"

#include <algorithm>
#include <deque>
#include <utility>

#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/desktop/kit/component/util.hpp"
#include "ui/toolkit/scene.hpp"

namespace vesk::ui::desktop::kit {

const core::execution::HostClassPtr& Tree::javaClass() { return KitHostClasses::get().tree; }

Tree::Tree() : TreeView(nullptr) {}

std::shared_ptr<Tree> Tree::create(HostValue rootValue) {
  Util::requireFxThread();
  std::shared_ptr<Tree> made(new Tree(), ui::toolkit::UiDeleter());
  made->placeCells();
  made->build(std::move(rootValue));
  return made;
}

std::shared_ptr<Tree::CheckItem> Tree::checkItem(HostValue value) {
  auto item = CheckItem::create(std::move(value));
  item->setIndependent(false);
  return item;
}

void Tree::build(HostValue rootValue) {
  getStyleClass().add("vesk-tree");
  const std::weak_ptr<Tree> weak = std::static_pointer_cast<Tree>(shared_from_this());
  auto root = checkItem(std::move(rootValue));
  // Collapsing an item ends the request that loads its children.
  const std::weak_ptr<Item> held = root;
  // The listener is stored on the root itself, so it holds both root and tree weakly. It fires for
  // expanding as well as collapsing, hence the isExpanded test.
  root->expandedProperty().addListener(ui::toolkit::InvalidationListener::of([weak, held](ui::toolkit::Observable&) {
    const auto self = weak.lock();
    const auto item = held.lock();
    if (!self || !item || item->isExpanded()) return;
    const auto found = self->requests_.find(item.get());
    if (found == self->requests_.end()) return;
    // This copy keeps the request alive past the erase. The entry goes first, so code run by
    // cancel no longer finds it in the map.
    const auto request = found->second;
    self->requests_.erase(found);
    request->cancel();
  }));
  setRoot(root);
  sceneProperty()->addListener(ui::toolkit::ReferenceProperty<ui::toolkit::Scene>::ChangeListener::of(
      [weak](ui::toolkit::ReferenceProperty<ui::toolkit::Scene>&, const std::shared_ptr<ui::toolkit::Scene>&,
             const std::shared_ptr<ui::toolkit::Scene>& now) {
        const auto self = weak.lock();
        // Only a change to no scene cancels; moving straight from one scene to another keeps the
        // requests.
        if (self && !now) self->cancelRequests();
      }));
  root->setExpanded(true);
}

void Tree::cancelRequests() {
  // Emptying the member before the loop means that a change to requests_ made during cancel cannot
  // disturb the iteration.
  auto requests = std::exchange(requests_, {});
  for (auto& entry : requests) entry.second->cancel();
}

void Tree::setCheckable(bool checkable) {
  Util::requireFxThread();
  if (checkable == checkable_) return;
  checkable_ = checkable;
  if (checkable) {
    setCellFactory([](ui::toolkit::TreeView&) -> std::shared_ptr<ui::toolkit::TreeCell> {
      return ui::toolkit::CheckBoxTreeCell::create();
    });
  } else {
    setCellFactory(nullptr);
  }
}

void Tree::setLazyChildren(std::shared_ptr<binding::HostFunction> loader) {
  Util::requireFxThread();
  cancelRequests();
  auto loaded = std::exchange(loadedChildren_, {});
  auto owners = std::exchange(loadedOwners_, {});
  // Children are matched by pointer, not value: an owner with [a, b, c] and loaded [b] keeps [a,
  // c]. An owner that no longer exists is skipped.
  for (auto& [key, children] : loaded) {
    const auto owner = owners[key].lock();
    if (!owner) continue;
    std::vector<ItemPtr> kept;
    for (const ItemPtr& child : owner->getChildren()) {
      if (std::find(children.begin(), children.end(), child) == children.end()) kept.push_back(child);
    }
    owner->getChildren().setAll(std::move(kept));
  }
  loader_ = std::move(loader);
  loading_.clear();
  // With a loader, an expanded root in a scene would have its children
  // requested here; the kit installs none.
}

// For a root with children A and B, and A1 under A, the visit order is root, A, B, A1. An item
// that is not a check-box item adds no value, but its children are still visited.
std::vector<core::execution::HostValue> Tree::getCheckedValues() const {
  std::vector<HostValue> values;
  std::deque<ItemPtr> queue;
  if (const ItemPtr root = getRoot()) queue.push_back(root);
  while (!queue.empty()) {
    const ItemPtr item = std::move(queue.front());
    queue.pop_front();
    if (const auto* check = dynamic_cast<const CheckItem*>(item.get()); check != nullptr && check->isSelected()) {
      values.push_back(item->getValue());
    }
    for (const ItemPtr& child : item->getChildren()) queue.push_back(child);
  }
  return values;
}

}  // namespace vesk::ui::desktop::kit
