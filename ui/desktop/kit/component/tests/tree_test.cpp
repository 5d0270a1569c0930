// The kit's tree as its guest widget drives it: the whole tree rebuilt from
// a children function and shown anew only when it changed, the dependent
// check model, and the selection and check links, which name values and
// never echo their own writes.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "ui/desktop/kit/component/display_adapter.hpp"
#include "ui/desktop/kit/component/tree.hpp"
#include "ui/desktop/kit/component/tree_links.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using TreeTest = ui::toolkit::testing::OffscreenToolkit;
using core::execution::HostValue;
using TreeTexts = std::vector<std::string>;
using TreeShape = std::map<std::string, TreeTexts>;

// The children function of a fixed shape: a value's children, none for a
// value the shape does not name.
class TreeShapeChildren final : public binding::HostFunction {
 public:
  explicit TreeShapeChildren(TreeShape shape) : shape_(std::move(shape)) {}
  // Looks the children up by the value's text and answers an empty list, not null, for a leaf. The
  // walk that builds the tree stops there.
  HostValue apply(const HostValue& value) override {
    std::vector<HostValue> children;
    if (const auto found = shape_.find(value.toString()); found != shape_.end()) {
      for (const std::string& child : found->second) children.emplace_back(child);
    }
    return HostValue(core::execution::HostObjectPtr(std::make_shared<core::execution::HostArrayList>(children)));
  }

 private:
  TreeShape shape_;
};

class TreeReports final : public binding::HostConsumer {
 public:
  void accept(const HostValue& value) override { values.push_back(value.toString()); }
  TreeTexts values;
};

// The tree starts with its root value alone. Giving it the children function builds every level
// below, so the items can be looked up as soon as this returns.
std::shared_ptr<Tree> shapedTree(const TreeShape& shape) {
  auto tree = Tree::create(HostValue("root"));
  DisplayAdapter::treeChildren(tree, std::make_shared<TreeShapeChildren>(shape));
  return tree;
}

// The search goes breadth-first, so for a value that occurs twice this gives the shallower item.
// Items must be looked up again after a rebuild, since the old ones no longer belong to the tree.
Tree::ItemPtr itemOf(const Tree& tree, const std::string& value) {
  return findTreeItem(tree.getRoot(), HostValue(value));
}

// Gives null when the item is missing or is no check item. The tests use the result without
// asking, so they must name values that are in the shape.
std::shared_ptr<Tree::CheckItem> checkOf(const Tree& tree, const std::string& value) {
  return std::dynamic_pointer_cast<Tree::CheckItem>(itemOf(tree, value));
}

// Joins the checked values in the order the tree lists them, so a comparison covers the order too.
// No checks give an empty text.
std::string checkedText(const Tree& tree) {
  std::string text;
  for (const HostValue& value : tree.getCheckedValues()) text += (text.empty() ? "" : ",") + value.toString();
  return text;
}

std::shared_ptr<core::execution::HostList> treeHostList(const TreeTexts& texts) {
  return std::make_shared<core::execution::HostArrayList>(std::vector<HostValue>(texts.begin(), texts.end()));
}

// Seven items on three levels. Since b has a single child, checking b1 is enough to check b, while
// a needs all three of its children.
const TreeShape kFamily{{"root", {"a", "b"}}, {"a", {"a1", "a2", "a3"}}, {"b", {"b1"}}};

TEST_F(TreeTest, AnEqualTreeKeepsItsStateAndARenamedLeafReplacesIt) {
  onUi([] {
    auto tree = shapedTree(kFamily);
    EXPECT_TRUE(tree->getStyleClass().contains("vesk-tree"));
    EXPECT_TRUE(tree->getRoot()->isExpanded());
    EXPECT_FALSE(itemOf(*tree, "a")->isExpanded());  // the rest starts collapsed
    // This and the next two lines set the three kinds of state a rebuild would lose: an opened
    // branch, the selected row and the checks.
    itemOf(*tree, "a")->setExpanded(true);
    tree->select(itemOf(*tree, "a2"));
    checkOf(*tree, "b")->setSelected(true);
    const Tree::ItemPtr shown = tree->getRoot();

    // The function is a new object, but it describes the same tree. The root keeps its identity,
    // and with it the expansion, selection and checks survive.
    DisplayAdapter::treeChildren(tree, std::make_shared<TreeShapeChildren>(kFamily));
    EXPECT_EQ(tree->getRoot(), shown);
    EXPECT_TRUE(itemOf(*tree, "a")->isExpanded());
    EXPECT_EQ(tree->getSelectedItem(), itemOf(*tree, "a2"));
    EXPECT_EQ(checkedText(*tree), "b,b1");

    TreeShape renamed = kFamily;
    // Only the leaf a3 becomes a4, yet the whole tree is replaced. Even the checks on b and b1, a
    // branch that did not change, are gone, and only the root is open again.
    renamed["a"] = {"a1", "a2", "a4"};
    DisplayAdapter::treeChildren(tree, std::make_shared<TreeShapeChildren>(renamed));
    EXPECT_NE(tree->getRoot(), shown);
    EXPECT_TRUE(tree->getRoot()->isExpanded());
    EXPECT_FALSE(itemOf(*tree, "a")->isExpanded());
    EXPECT_EQ(tree->getSelectedItem(), nullptr);
    EXPECT_EQ(checkedText(*tree), "");
  });
}

TEST_F(TreeTest, ACycleFailsAndLeavesTheTreeWhileASharedLeafPasses) {
  onUi([] {
    auto tree = shapedTree(kFamily);
    const Tree::ItemPtr shown = tree->getRoot();
    // The root leads to a and a back to the root, so following the children would never end. The
    // failure comes before the shown tree is replaced, which the check on the root after it
    // confirms.
    try {
      DisplayAdapter::treeChildren(tree,
                                   std::make_shared<TreeShapeChildren>(TreeShape{{"root", {"a"}}, {"a", {"root"}}}));
      ADD_FAILURE() << "no failure";
    } catch (const core::InvalidArgumentFailure& failure) {
      EXPECT_STREQ(failure.what(), "tree contains a cycle");
    }
    EXPECT_EQ(tree->getRoot(), shown);
    // The same leaf under a and under b is no cycle: only a value that turns up again below itself
    // is refused. Each branch gets the leaf, here read through b, the second child.
    DisplayAdapter::treeChildren(
        tree, std::make_shared<TreeShapeChildren>(TreeShape{{"root", {"a", "b"}}, {"a", {"leaf"}}, {"b", {"leaf"}}}));
    EXPECT_EQ(tree->getRoot()->getChildren().at(1)->getChildren().at(0)->getValue(), HostValue("leaf"));
  });
}

TEST_F(TreeTest, ChecksPropagateDownAndParentsFollowTheirChildren) {
  onUi([] {
    auto tree = shapedTree(kFamily);
    checkOf(*tree, "a")->setSelected(true);
    // With a checked and b not, the root is only partly checked. It was never checked itself, so
    // it isn't listed.
    EXPECT_EQ(checkedText(*tree), "a,a1,a2,a3");  // breadth-first
    checkOf(*tree, "a2")->setSelected(false);
    EXPECT_TRUE(checkOf(*tree, "a")->isIndeterminate());
    // Unchecking a2 leaves a partial, but a had been checked before and keeps that flag, so it
    // stays in the list. A parent that becomes partial without having been checked is not listed.
    EXPECT_EQ(checkedText(*tree), "a,a1,a3");  // still listed while partial
    // Once the last child is unchecked, a is neither partial nor checked and leaves the list.
    checkOf(*tree, "a1")->setSelected(false);
    checkOf(*tree, "a3")->setSelected(false);
    EXPECT_FALSE(checkOf(*tree, "a")->isIndeterminate());
    EXPECT_EQ(checkedText(*tree), "");
    checkOf(*tree, "b1")->setSelected(true);
    EXPECT_EQ(checkedText(*tree), "b,b1");

    tree->setCheckable(true);
    tree->setCheckable(false);
    EXPECT_EQ(checkedText(*tree), "b,b1");  // plain rows keep the flags
  });
}

TEST_F(TreeTest, TheSelectionLinkFindsValuesBreadthFirstAndReportsOnlyTheUser) {
  onUi([] {
    // The value x occurs twice, directly under the root and three levels further down under deep,
    // so that the search order decides which one is selected.
    auto tree = shapedTree(TreeShape{{"root", {"a", "x"}}, {"a", {"deep"}}, {"deep", {"x"}}});
    auto link = DisplayAdapter::treeSelected(tree);
    auto heard = std::make_shared<TreeReports>();

    link->update(HostValue("deep"), heard);  // in a collapsed branch
    EXPECT_EQ(tree->getSelectedItem(), itemOf(*tree, "deep"));
    EXPECT_TRUE(itemOf(*tree, "a")->isExpanded());
    link->update(HostValue("x"), heard);  // the shallower of two
    EXPECT_EQ(tree->getSelectedItem(), tree->getRoot()->getChildren().at(1));
    // An unknown value clears the selection and does not fail.
    link->update(HostValue("nobody"), heard);
    EXPECT_EQ(tree->getSelectedItem(), nullptr);
    EXPECT_TRUE(heard->values.empty());

    tree->select(itemOf(*tree, "a"));  // the user
    // Selecting the row that is already selected changes nothing, so the consumer hears a single
    // "a".
    tree->select(itemOf(*tree, "a"));
    EXPECT_EQ(heard->values, TreeTexts{"a"});
    // Closing twice is allowed, but an update after it fails instead of being ignored.
    link->close();
    link->close();
    EXPECT_THROW(link->update(HostValue("a"), heard), core::IllegalStateFailure);
  });
}

TEST_F(TreeTest, TheCheckLinkAppliesTheGuestsListAndReportsTheUsersChecks) {
  onUi([] {
    auto tree = shapedTree(kFamily);
    auto link = TreeCheckLink::create(tree);
    auto heard = std::make_shared<TreeReports>();

    // The check on b1 makes its only parent step, b, checked as well. Of a's children only a2 is
    // checked, so a is partial and not listed. Breadth-first, that reads b, a2, b1.
    link->update(treeHostList({"a2", "b1"}), heard);
    EXPECT_EQ(checkedText(*tree), "b,a2,b1");
    link->update(treeHostList({"b1", "a2"}), heard);  // another order: the same checks
    EXPECT_EQ(checkedText(*tree), "b,a2,b1");
    EXPECT_TRUE(heard->values.empty());

    // Before this, b, a2 and b1 are checked. Checking a adds a1 and a3, and with a and b both
    // checked the root follows.
    checkOf(*tree, "a")->setSelected(true);  // by hand: the parent and its subtree
    ASSERT_FALSE(heard->values.empty());
    // Only the last report is compared. One check by hand changes several items, and the test
    // leaves open how many reports that takes.
    EXPECT_EQ(heard->values.back(), "[root, a, b, a1, a2, a3, b1]");  // every child checked: the root too

    // A rebuilt tree gets the guest's checks again.
    TreeShape renamed = kFamily;
    renamed["b"] = {"b2"};
    DisplayAdapter::treeChildren(tree, std::make_shared<TreeShapeChildren>(renamed));
    // Counted after the rebuild, so a report the rebuild itself may cause is left out and only an
    // echo of the next write would show.
    const std::size_t before = heard->values.size();
    // The guest's list is applied to the new items, and only a1 ends up checked: nothing of the
    // earlier checks on a, b or the root carries over.
    link->update(treeHostList({"a1"}), heard);
    EXPECT_EQ(checkedText(*tree), "a1");
    EXPECT_EQ(heard->values.size(), before);

    // A null in the list is refused, while the link is still open; the checks after closing expect
    // another failure type.
    EXPECT_THROW(
        link->update(std::make_shared<core::execution::HostArrayList>(std::vector<HostValue>{HostValue()}), heard),
        core::NullPointerFailure);
    link->close();
    link->close();
    try {
      link->update(treeHostList({}), heard);
      ADD_FAILURE() << "no failure";
    } catch (const core::IllegalStateFailure& failure) {
      EXPECT_STREQ(failure.what(), "Check link is closed");
    }
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
