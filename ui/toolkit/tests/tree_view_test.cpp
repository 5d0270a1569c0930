// The tree view: the shown rows of the expanded branches, expansion by the
// arrow and the keys, selection expanding the ancestors, the dependent check
// marks of check-box items, and the check-box cell bound to them.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QMouseEvent>

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/testing/control_events.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"
#include "ui/toolkit/tree_view.hpp"

namespace vesk::ui::toolkit {
namespace {

using TreeViewTest = testing::OffscreenToolkit;
using core::execution::HostValue;

struct CheckTree {
  CheckTree() {
    for (const char* name : {"a", "b", "c"}) {
      children.push_back(CheckBoxTreeItem::create(HostValue(name)));
      root->getChildren().add(children.back());
    }
    children[0]->getChildren().add(grandchild);
  }
  std::string marks() const {
    std::string text;
    const auto mark = [](const CheckBoxTreeItem& item) {
      return item.isIndeterminate() ? '~' : item.isSelected() ? 'x' : '.';
    };
    text += mark(*root);
    for (const auto& child : children) text += mark(*child);
    text += mark(*grandchild);
    return text;
  }
  std::shared_ptr<CheckBoxTreeItem> root = CheckBoxTreeItem::create(HostValue("root"));
  std::vector<std::shared_ptr<CheckBoxTreeItem>> children;
  std::shared_ptr<CheckBoxTreeItem> grandchild = CheckBoxTreeItem::create(HostValue("a1"));
};

std::shared_ptr<TreeView> shownTree(std::shared_ptr<TreeItem> root) {
  auto tree = TreeView::create(std::move(root));
  tree->setFixedCellSize(20);
  auto* view = static_cast<QAbstractItemView*>(tree->widget());
  view->setFrameShape(QFrame::NoFrame);
  view->show();
  view->resize(200, 200);
  QCoreApplication::processEvents();
  return tree;
}

std::vector<std::string> rowTexts(const TreeView& tree) {
  std::vector<std::string> texts;
  for (int row = 0; row < tree.getExpandedItemCount(); ++row)
    texts.push_back(tree.getTreeItem(row)->getValue().toString());
  return texts;
}

TEST_F(TreeViewTest, DependentChecksGoDownAndParentsFollowTheirChildren) {
  onUi([] {
    CheckTree tree;
    tree.root->setSelected(true);
    EXPECT_EQ(tree.marks(), "xxxxx");
    // One of three children unchecked: the parent is partial, its checked flag kept.
    tree.children[1]->setSelected(false);
    EXPECT_EQ(tree.marks(), "~x.xx");
    EXPECT_TRUE(tree.root->isSelected());
    tree.children[0]->setSelected(false);
    tree.children[2]->setSelected(false);
    EXPECT_EQ(tree.marks(), ".....");
    // A partial grandchild's branch makes the whole line up partial.
    auto second = CheckBoxTreeItem::create(HostValue("a2"));
    tree.children[0]->getChildren().add(second);
    second->setSelected(true);
    EXPECT_EQ(tree.marks(), "~~...");
    // An independent item keeps its flags to itself.
    tree.children[2]->setIndependent(true);
    tree.children[2]->setSelected(true);
    EXPECT_EQ(tree.marks(), "~~.x.");
  });
}

TEST_F(TreeViewTest, RowsFollowExpansionAndSelectionExpandsTheAncestors) {
  onUi([] {
    CheckTree items;
    auto tree = shownTree(items.root);
    EXPECT_EQ(rowTexts(*tree), (std::vector<std::string>{"root"}));
    items.root->setExpanded(true);
    EXPECT_EQ(rowTexts(*tree), (std::vector<std::string>{"root", "a", "b", "c"}));
    tree->setShowRoot(false);
    EXPECT_EQ(rowTexts(*tree), (std::vector<std::string>{"a", "b", "c"}));
    tree->setShowRoot(true);

    std::vector<std::string> heard;
    tree->selectedItemProperty().addListener(InvalidationListener::of([&](Observable&) {
      heard.push_back(tree->getSelectedItem() ? tree->getSelectedItem()->getValue().toString() : "none");
    }));
    tree->select(items.grandchild);
    EXPECT_TRUE(items.children[0]->isExpanded());
    EXPECT_EQ(tree->getSelectedIndex(), 2);
    EXPECT_EQ(tree->getTreeItemLevel(items.grandchild.get()), 2);
    // Collapsing above the selection hides it; the selection goes.
    items.children[1]->setSelected(true);  // a flag changes no row
    EXPECT_EQ(tree->getSelectedIndex(), 2);
    items.children[0]->setExpanded(false);
    EXPECT_EQ(tree->getSelectedIndex(), -1);
    EXPECT_EQ(heard, (std::vector<std::string>{"a1", "none"}));

    // Right expands the selected item, Left collapses it, then goes to its parent.
    tree->select(items.children[0]);
    auto* view = static_cast<QAbstractItemView*>(tree->widget());
    testing::key(*view, Qt::Key_Right);
    EXPECT_TRUE(items.children[0]->isExpanded());
    testing::key(*view, Qt::Key_Left);
    EXPECT_FALSE(items.children[0]->isExpanded());
    testing::key(*view, Qt::Key_Left);
    EXPECT_EQ(tree->getSelectedItem(), items.root);

    // A click on a row's arrow expands it; a click beside it selects.
    const auto cell = tree->cellAt(1, 0);
    ASSERT_NE(cell, nullptr);
    const double arrowX = cell->leadingRoom() - 9 + cell->paintedStyle().insets().left;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(arrowX, 30), QPointF(arrowX, 30), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &press);
    EXPECT_TRUE(items.children[0]->isExpanded());
    EXPECT_EQ(tree->getSelectedItem(), items.root);

    // An item outside the tree, and a cycle, are refused.
    tree->select(TreeItem::create(HostValue("stranger")));
    EXPECT_EQ(tree->getSelectedItem(), items.root);
    EXPECT_NE(core::failureOf([&] { items.grandchild->getChildren().add(items.root); }), nullptr);
  });
}

TEST_F(TreeViewTest, CheckBoxCellsAreBoundToTheirItemsBothWays) {
  onUi([] {
    CheckTree items;
    items.root->setExpanded(true);
    auto tree = shownTree(items.root);
    tree->setCellFactory([](TreeView&) { return CheckBoxTreeCell::create(); });
    auto cellOf = [&](int row) { return std::static_pointer_cast<CheckBoxTreeCell>(tree->cellAt(row, 0)); };
    ASSERT_NE(cellOf(1), nullptr);
    EXPECT_EQ(cellOf(1)->getText(), "a");
    EXPECT_EQ(cellOf(1)->getGraphic(), cellOf(1)->getCheckBox());

    // The user's click on the box checks the item and its subtree.
    QWidget* box = cellOf(1)->getCheckBox()->widget();
    testing::click(*box);
    EXPECT_EQ(items.marks(), "~x..x");
    EXPECT_TRUE(cellOf(0)->getCheckBox()->isIndeterminate());
    // A click on the partial, unchecked root checks it: the whole tree follows.
    testing::click(*cellOf(0)->getCheckBox()->widget());
    EXPECT_EQ(items.marks(), "xxxxx");
    EXPECT_FALSE(cellOf(0)->getCheckBox()->isIndeterminate());
    EXPECT_TRUE(cellOf(2)->getCheckBox()->isSelected());
    items.children[2]->setSelected(false);
    EXPECT_FALSE(cellOf(3)->getCheckBox()->isSelected());
    EXPECT_TRUE(cellOf(0)->getCheckBox()->isIndeterminate());

    // Plain cells again: the items keep their flags.
    tree->setCellFactory(nullptr);
    EXPECT_EQ(tree->cellAt(1, 0)->getGraphic(), nullptr);
    EXPECT_EQ(items.marks(), "~xx.x");
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
