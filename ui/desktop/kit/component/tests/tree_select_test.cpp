// The tree select as its guest widget drives it: the prompt until a value
// is chosen, a chosen row shown on the button and reported once, the
// guest's writes selecting silently, and new option trees keeping the value
// they still hold.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "ui/desktop/kit/component/cascader_item.hpp"
#include "ui/desktop/kit/component/input_adapter.hpp"
#include "ui/desktop/kit/component/tree_links.hpp"
#include "ui/desktop/kit/component/tree_select.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using TreeSelectTest = ui::toolkit::testing::OffscreenToolkit;
using core::execution::HostValue;

// Values are kept as text, so a cleared selection appears as the entry "null" and can be told
// apart from no report at all.
class TreeSelectReports final : public binding::HostConsumer {
 public:
  void accept(const HostValue& value) override { values.push_back(value.toString()); }
  std::vector<std::string> values;
};

// The children default to none, so a call with just a value makes a leaf. The vector is taken by
// value and moved on into the item.
std::shared_ptr<CascaderItem> treeOption(const std::string& value,
                                         std::vector<std::shared_ptr<CascaderItem>> children = {}) {
  return std::make_shared<CascaderItem>(HostValue(value), std::string(), std::move(children), false);
}

// The adapter reads options from a host list, so each item is moved into a guest value that then
// shares its ownership.
std::shared_ptr<core::execution::HostList> treeOptionList(std::vector<std::shared_ptr<CascaderItem>> options) {
  std::vector<HostValue> values;
  for (auto& option : options) values.emplace_back(core::execution::HostObjectPtr(std::move(option)));
  return std::make_shared<core::execution::HostArrayList>(std::move(values));
}

// Every call builds new items. Two results are therefore equal in content but share no object,
// which the tests use to tell comparison by content from comparison by identity.
std::shared_ptr<core::execution::HostList> fruitOptions() {
  return treeOptionList({treeOption("fruit", {treeOption("apple"), treeOption("pear")}), treeOption("nut")});
}

TEST_F(TreeSelectTest, TheButtonShowsThePromptUntilARowIsChosen) {
  onUi([] {
    auto control = InputAdapter::treeSelect(fruitOptions());
    EXPECT_TRUE(control->getStyleClass().contains("vesk-tree-select"));
    EXPECT_EQ(control->button()->getText(), "Select item");
    EXPECT_TRUE(control->getSelectedValue().isNull());
    // The root is only a holder for the options: fruit and nut are its children and show as the
    // top rows.
    EXPECT_FALSE(control->tree()->isShowRoot());
    control->setPromptText("Pick one");
    EXPECT_EQ(control->button()->getText(), "Pick one");

    auto link = InputAdapter::treeSelectValue(control);
    auto heard = std::make_shared<TreeSelectReports>();
    // A null write gives the link its consumer without choosing anything, so the report checked
    // below can only come from the row selected next.
    link->update(HostValue(), heard);
    // Selecting on the tree itself goes around the link and so counts as the user's choice: the
    // button takes the text and the consumer hears "pear" once.
    control->tree()->select(findTreeItem(control->getRootItem(), HostValue("pear")));  // the user
    EXPECT_EQ(control->button()->getText(), "pear");
    EXPECT_EQ(heard->values, std::vector<std::string>{"pear"});
    // A new prompt reaches the button only while nothing is chosen, as above with "Pick one". Here
    // pear is chosen, so its text stays.
    control->setPromptText("Another");
    EXPECT_EQ(control->button()->getText(), "pear");
  });
}

TEST_F(TreeSelectTest, TheGuestsValuesSelectSilentlyAndUnknownOnesFail) {
  onUi([] {
    auto control = InputAdapter::treeSelect(fruitOptions());
    auto link = InputAdapter::treeSelectValue(control);
    auto heard = std::make_shared<TreeSelectReports>();

    // The link finds a value at any depth. For apple it also opens the parent, fruit, which the
    // expansion check below confirms.
    link->update(HostValue("apple"), heard);  // under a collapsed option
    EXPECT_EQ(control->getSelectedValue(), HostValue("apple"));
    EXPECT_EQ(control->button()->getText(), "apple");
    EXPECT_TRUE(findTreeItem(control->getRootItem(), HostValue("fruit"))->isExpanded());
    // Null is a valid write that clears the choice and brings the prompt back, while a value no
    // option holds, such as plum, fails.
    link->update(HostValue(), heard);
    EXPECT_EQ(control->button()->getText(), "Select item");
    try {
      link->update(HostValue("plum"), heard);
      ADD_FAILURE() << "no failure";
    } catch (const core::InvalidArgumentFailure& failure) {
      EXPECT_STREQ(failure.what(), "Unknown tree selection");
    }
    // Covers all three writes, the failing one included: none of them is echoed to the consumer.
    EXPECT_TRUE(heard->values.empty());

    // The second control has options of the same content, but its fruit item is another object in
    // another tree. Selecting by item needs one of the control's own items; an equal value is not
    // enough.
    auto other = InputAdapter::treeSelect(fruitOptions());
    EXPECT_THROW(control->select(other->getRootItem()->getChildren().at(0)), core::InvalidArgumentFailure);
  });
}

TEST_F(TreeSelectTest, NewOptionsKeepTheValueTheyHoldAndReportOneTheyLack) {
  onUi([] {
    auto control = InputAdapter::treeSelect(fruitOptions());
    auto link = InputAdapter::treeSelectValue(control);
    auto heard = std::make_shared<TreeSelectReports>();
    link->update(HostValue("nut"), heard);
    // The root item is kept as a mark of identity: the same pointer later means the tree was left
    // alone, another one that it was rebuilt.
    const auto shown = control->getRootItem();

    InputAdapter::treeOptions(control, fruitOptions());  // equal options: the same tree
    EXPECT_EQ(control->getRootItem(), shown);
    // These options differ, so the tree is rebuilt and the old nut item goes with it. The choice
    // is found again by value in the new tree, and since the value is still nut, no report is
    // made.
    InputAdapter::treeOptions(control, treeOptionList({treeOption("nut"), treeOption("seed")}));
    EXPECT_NE(control->getRootItem(), shown);
    EXPECT_EQ(control->getSelectedValue(), HostValue("nut"));
    EXPECT_TRUE(heard->values.empty());
    // Now no option holds nut. The choice falls back to null, the prompt returns, and the consumer
    // hears this one change, as the guest did not ask for it.
    InputAdapter::treeOptions(control, treeOptionList({treeOption("seed")}));
    EXPECT_TRUE(control->getSelectedValue().isNull());
    EXPECT_EQ(control->button()->getText(), "Select item");
    EXPECT_EQ(heard->values, std::vector<std::string>{"null"});
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
