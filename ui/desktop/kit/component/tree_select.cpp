/*
 * Joins a button, a tree and a popover into one control whose value follows the tree's selection.
 * Picking a row, or calling select(), changes the tree's selection, whose listener sets the value
 * and the button's text and then hides the popover. Replacing the root goes round that listener:
 * updating_ mutes it while the tree is swapped, and the value is written once at the end. The
 * callbacks wired in build() hold the control weakly, since the parts they hang on belong to it.
 */
#include "ui/desktop/kit/component/tree_select.hpp"

#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/desktop/kit/component/tree_links.hpp"
#include "ui/desktop/kit/component/util.hpp"
#include "ui/toolkit/scene.hpp"

namespace vesk::ui::desktop::kit {

const core::execution::HostClassPtr& TreeSelect::javaClass() { return KitHostClasses::get().treeSelect; }

TreeSelect::TreeSelect() = default;

TreeSelect::~TreeSelect() {
  // popover_ is still null when build() threw before making it.
  if (popover_) popover_->close();
}

std::shared_ptr<TreeSelect> TreeSelect::create(ItemPtr root) {
  Util::requireFxThread();
  std::shared_ptr<TreeSelect> made(new TreeSelect());
  // build() needs shared_from_this(), which works only once a shared_ptr owns the object, so the
  // wiring can't sit in the constructor.
  made->build(std::move(root));
  return made;
}

std::shared_ptr<ui::toolkit::Property<core::execution::HostValue>> TreeSelect::valueHandle() {
  return ui::toolkit::sharedObservable(std::static_pointer_cast<TreeSelect>(shared_from_this()), value_);
}

void TreeSelect::build(ItemPtr root) {
  const std::weak_ptr<TreeSelect> weak = std::static_pointer_cast<TreeSelect>(shared_from_this());
  button_ = ui::toolkit::Button::create(prompt_.get());
  button_->setMinWidth(160.0);
  tree_ = ui::toolkit::TreeView::create(std::move(root));
  tree_->setShowRoot(false);
  // The root row is hidden, so a collapsed root would leave its options out of sight with nothing
  // to expand.
  if (const ItemPtr shown = tree_->getRoot()) shown->setExpanded(true);
  prompt_.addListener(ui::toolkit::InvalidationListener::of([weak](ui::toolkit::Observable&) {
    const auto self = weak.lock();
    // A new prompt reaches the button only while no value is chosen; otherwise the text of the
    // chosen item stays.
    if (self && self->value_.get().isNull()) self->button_->setText(self->prompt_.get());
  }));
  popover_ = Popover::create(button_, tree_, ContentOwnership::External);
  button_->setOnAction([weak](ui::toolkit::ActionEvent&) {
    const auto self = weak.lock();
    if (!self) return;
    if (self->popover_->isShowing()) {
      self->popover_->hide();
    } else {
      self->popover_->show();
    }
  });
  tree_->selectedItemProperty().addListener(ui::toolkit::InvalidationListener::of([weak](ui::toolkit::Observable&) {
    if (const auto self = weak.lock()) self->selectionChanged();
  }));
  sceneProperty()->addListener(ui::toolkit::ReferenceProperty<ui::toolkit::Scene>::ChangeListener::of(
      [weak](ui::toolkit::ReferenceProperty<ui::toolkit::Scene>&, const std::shared_ptr<ui::toolkit::Scene>&,
             const std::shared_ptr<ui::toolkit::Scene>& now) {
        const auto self = weak.lock();
        // Only a null new scene closes the popover; a move straight from one scene to another
        // keeps it usable.
        if (self && !now) self->popover_->close();
      }));
  getChildren().add(button_);
  getStyleClass().add("vesk-tree-select");
}

void TreeSelect::showValue(const ItemPtr& item) {
  value_.set(item ? item->getValue() : HostValue());
  button_->setText(item ? item->getValue().toString() : prompt_.get());
}

void TreeSelect::selectionChanged() {
  // Without this, the selection changes inside setRootItem() would overwrite the value halfway and
  // hide the popover.
  if (updating_) return;
  const ItemPtr item = getSelectedItem();
  showValue(item);
  if (item) popover_->hide();
}

void TreeSelect::select(const ItemPtr& item) {
  Util::requireFxThread();
  const ItemPtr root = getRootItem();
  // Climbs from the item to the root: for a leaf in a group it tests leaf, group, then root. The
  // root itself passes at the first step, and a null item skips the loop and fails.
  for (ItemPtr at = item; at; at = at->getParent()) {
    if (at == root) {
      tree_->select(item);
      return;
    }
  }
  throw core::InvalidArgumentFailure("Item is outside tree");
}

void TreeSelect::setRootItem(ItemPtr root) {
  Util::requireFxThread();
  const ItemPtr found = value_.get().isNull() ? nullptr : findTreeItem(root, value_.get());
  updating_ = true;
  try {
    tree_->setRoot(root);
    if (root) root->setExpanded(true);
    tree_->select(found);
  } catch (...) {
    // Reset on failure too, or later choices would be ignored. The value and button text then stay
    // as they were.
    updating_ = false;
    throw;
  }
  updating_ = false;
  // The muted listener did not do this, so the value and text are brought in line here, without
  // hiding the popover.
  showValue(found);
}

}  // namespace vesk::ui::desktop::kit
