/*
 * Shows tree, tree select, transfer and upload controls as text and replays a user's moves on
 * them. Each public method that takes a node passes it through treesProbeControl, which checks the
 * thread and the control's type before anything else happens. Moves name rows by value: the value
 * is looked up among the control's items and then selected, checked or moved through the control's
 * own methods. The probe itself holds no state, so results are read back with the text methods.
 */
#include "ui/desktop/kit/tests/probe/trees_probe.hpp"

#include <algorithm>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/transfer.hpp"
#include "ui/desktop/kit/component/tree.hpp"
#include "ui/desktop/kit/component/tree_links.hpp"
#include "ui/desktop/kit/component/tree_select.hpp"
#include "ui/desktop/kit/component/upload.hpp"
#include "ui/desktop/kit/component/util.hpp"

namespace vesk::ui::desktop::kit::testing {
namespace {

// `what` is the noun with its article, giving messages such as "not a tree". The returned
// reference lives as long as the caller's node pointer does.
template <class C>
C& treesProbeControl(const std::shared_ptr<ui::toolkit::Node>& node, const char* what) {
  Util::requireFxThread();
  auto control = std::dynamic_pointer_cast<C>(Util::requireNode(node));
  if (!control) throw core::InvalidArgumentFailure(std::string("not ") + what);
  return *control;
}

std::string joinedValues(const Transfer::Values& values) {
  std::string text;
  for (const auto& value : values) text += (text.empty() ? "" : ",") + value.toString();
  return text;
}

}  // namespace

const core::execution::HostClassPtr& TreesProbe::javaClass() {
  static const auto made = core::execution::HostClass::declare("dev.vesklanguage.ui.component.testing.TreesProbe",
                                                               core::execution::HostClass::Kind::Class);
  return made;
}

namespace {

// Null is refused before the value is dereferenced. The search starts at the root and not at the
// shown rows, so a found item may still have no row on screen; treeClick checks that separately.
Tree::ItemPtr treesProbeItem(Tree& tree, const std::string* value) {
  if (value == nullptr) throw core::NullPointerFailure();
  Tree::ItemPtr item = findTreeItem(tree.getRoot(), core::execution::HostValue(*value));
  if (!item) throw core::InvalidArgumentFailure("no row holds " + *value);
  return item;
}

}  // namespace

std::string TreesProbe::treeShown(const std::shared_ptr<ui::toolkit::Node>& node) {
  auto& tree = treesProbeControl<Tree>(node, "a tree");
  std::string text;
  // Walks row numbers, so items under a collapsed parent do not appear.
  for (int row = 0; row < tree.getExpandedItemCount(); ++row) {
    const Tree::ItemPtr item = tree.getTreeItem(row);
    std::string shown = item->getValue().toString();
    if (tree.isCheckable()) {
      // In a checkable tree an item that is not a CheckItem gets no mark at all, which tells it
      // apart from an unchecked one.
      if (const auto* check = dynamic_cast<const Tree::CheckItem*>(item.get())) {
        // Indeterminate is tested first, so a partial item shows "[-]" whatever isSelected says. A
        // partial parent with a selected, checked child gives "a[-],b[x]*".
        shown += check->isIndeterminate() ? "[-]" : check->isSelected() ? "[x]" : "[ ]";
      }
    }
    // Compares the items, not their values, so of two rows with equal values only the selected one
    // gets the star.
    if (item == tree.getSelectedItem()) shown += "*";
    text += (text.empty() ? "" : ",") + shown;
  }
  return text;
}

double TreesProbe::rowHeight(const std::shared_ptr<ui::toolkit::Node>& node) {
  return treesProbeControl<Tree>(node, "a tree").rowHeight();
}

void TreesProbe::treeClick(const std::shared_ptr<ui::toolkit::Node>& node, const std::string* value) {
  auto& tree = treesProbeControl<Tree>(node, "a tree");
  const Tree::ItemPtr item = treesProbeItem(tree, value);
  const int row = tree.getRow(item.get());
  // The item exists but has no row, as under a collapsed parent; there is nothing a user could
  // click.
  if (row < 0) throw core::InvalidArgumentFailure("the row of " + *value + " is not shown");
  tree.selectIndex(row);
}

void TreesProbe::treeCheck(const std::shared_ptr<ui::toolkit::Node>& node, const std::string* value, bool checked) {
  auto& tree = treesProbeControl<Tree>(node, "a tree");
  // Unlike treeClick this does not ask for a shown row; it needs only an item that can be checked.
  auto item = std::dynamic_pointer_cast<Tree::CheckItem>(treesProbeItem(tree, value));
  if (!item) throw core::InvalidArgumentFailure("no check box on " + *value);
  item->setSelected(checked);
}

std::string TreesProbe::treeSelectShown(const std::shared_ptr<ui::toolkit::Node>& node) {
  auto& control = treesProbeControl<TreeSelect>(node, "a tree select");
  return control.button()->getText() + " = " + control.getSelectedValue().toString();
}

void TreesProbe::treeSelectChoose(const std::shared_ptr<ui::toolkit::Node>& node, const std::string* value) {
  auto& control = treesProbeControl<TreeSelect>(node, "a tree select");
  // The control's type is checked before the value, so a wrong node is reported even when the
  // value is null too.
  if (value == nullptr) throw core::NullPointerFailure();
  const auto item = findTreeItem(control.getRootItem(), core::execution::HostValue(*value));
  if (!item) throw core::InvalidArgumentFailure("no row holds " + *value);
  // Selects in the drop-down's tree and leaves it to the control to take the value over from
  // there.
  control.tree()->select(item);
}

std::string TreesProbe::transferLists(const std::shared_ptr<ui::toolkit::Node>& node) {
  auto& transfer = treesProbeControl<Transfer>(node, "a transfer");
  return joinedValues(transfer.getAvailableItems()) + "|" + joinedValues(transfer.getSelectedItems());
}

void TreesProbe::transferMove(const std::shared_ptr<ui::toolkit::Node>& node, bool toChosen,
                              const std::string* values) {
  auto& transfer = treesProbeControl<Transfer>(node, "a transfer");
  if (values == nullptr) throw core::NullPointerFailure();
  std::vector<core::execution::HostValue> picked;
  std::size_t start = 0;
  // Splits at commas. "a,b" yields "a" from 0 to 1, then start is 2, no comma follows, and "b"
  // ends the loop. "a," yields "a" and an empty value, because start may equal the size. An empty
  // string yields nothing, which the second condition ensures.
  while (start <= values->size() && !values->empty()) {
    const std::size_t comma = values->find(',', start);
    const std::size_t end = comma == std::string::npos ? values->size() : comma;
    picked.emplace_back(values->substr(start, end - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // The user picks the rows holding the values, then presses the button.
  const auto& list = toChosen ? transfer.availableList() : transfer.chosenList();
  std::vector<int> rows;
  const auto& items = list->getItems()->items();
  for (std::size_t row = 0; row < items.size(); ++row) {
    // Every row whose value was picked is taken, duplicates included; a picked value with no row
    // in this list is passed over silently.
    if (std::find(picked.begin(), picked.end(), items[row]) != picked.end()) rows.push_back(static_cast<int>(row));
  }
  // All indices are gathered first and selected in one call, before the button fires on that
  // selection. With no match the list of rows is empty and the button is still fired.
  list->selectIndices(rows);
  (toChosen ? transfer.chooseButton() : transfer.returnButton())->fire();
}

std::string TreesProbe::uploadRows(const std::shared_ptr<ui::toolkit::Node>& node) {
  auto& upload = treesProbeControl<Upload>(node, "an upload list");
  std::string text;
  for (const auto& item : upload.getItems()) text += (text.empty() ? "" : "|") + item.toString();
  return text;
}

}  // namespace vesk::ui::desktop::kit::testing
