// The transfer's two lists as its buttons, the input adapter's link and new
// options move values between them: chosen keeps the order of choosing, the
// link reports each change it did not make once, and never its own writes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "ui/desktop/kit/component/input_adapter.hpp"
#include "ui/desktop/kit/component/transfer.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using TransferTest = ui::toolkit::testing::OffscreenToolkit;
using core::execution::HostValue;
using TransferTexts = std::vector<std::string>;

// Each report is kept as text at the moment it arrives, so a later move can't alter what was
// heard. One entry stands for one report: the size of the list counts the reports and the text
// shows the order of the values.
class TransferReports final : public binding::HostConsumer {
 public:
  void accept(const HostValue& value) override { lists.push_back(value.toString()); }
  TransferTexts lists;
};

std::vector<HostValue> transferValues(const TransferTexts& texts) { return {texts.begin(), texts.end()}; }

// The link takes a guest value and not a vector, so the texts are wrapped twice: into a host list,
// then into a value that points to it.
HostValue transferList(const TransferTexts& texts) {
  return HostValue(
      core::execution::HostObjectPtr(std::make_shared<core::execution::HostArrayList>(transferValues(texts))));
}

TransferTexts transferTexts(const Transfer::Values& values) {
  TransferTexts texts;
  for (const HostValue& value : values) texts.push_back(value.toString());
  return texts;
}

TEST_F(TransferTest, TheButtonsMoveTheSelectedRowsInRowOrderWithOneReport) {
  onUi([] {
    auto transfer = Transfer::create(transferValues({"a", "b", "c", "d"}));
    EXPECT_TRUE(transfer->getStyleClass().contains("vesk-transfer"));
    auto link = InputAdapter::transferValue(transfer);
    auto heard = std::make_shared<TransferReports>();
    // The first update hands the consumer to the link, so it has to come before the buttons are
    // used. An empty list matches the empty chosen side: nothing moves and nothing is heard.
    link->update(transferList({}), heard);

    // Row 2 is selected before row 0, yet the chosen side reads a, c: the move follows the rows
    // and not the order of selection. The single report "[a, c]" also shows that both values move
    // as one change, not as "[a]" and then "[a, c]".
    transfer->availableList()->selectIndices({2, 0});  // two rows that are not neighbours
    transfer->chooseButton()->fire();
    EXPECT_EQ(transferTexts(transfer->getSelectedItems()), (TransferTexts{"a", "c"}));
    EXPECT_EQ(transferTexts(transfer->getAvailableItems()), (TransferTexts{"b", "d"}));
    EXPECT_EQ(heard->lists, (TransferTexts{"[a, c]"}));

    // The selection is cleared by hand so that the next press surely finds no row. Had that press
    // reported anything, the last check would find three entries and not two.
    transfer->availableList()->clearSelection();
    transfer->chooseButton()->fire();  // nothing selected: nothing happens
    // Row 0 of the chosen side is a. Going back, it lands behind b and d, so the available side
    // doesn't return to the order of the options.
    transfer->chosenList()->selectIndices({0});
    transfer->returnButton()->fire();
    EXPECT_EQ(transferTexts(transfer->getAvailableItems()), (TransferTexts{"b", "d", "a"}));
    EXPECT_EQ(heard->lists, (TransferTexts{"[a, c]", "[c]"}));
  });
}

TEST_F(TransferTest, TheGuestsListKeepsTheChosenOrderAndIsNotEchoed) {
  onUi([] {
    auto transfer = Transfer::create(transferValues({"a", "b", "c"}));
    auto link = InputAdapter::transferValue(transfer);
    auto heard = std::make_shared<TransferReports>();

    struct Step {
      TransferTexts written;
      TransferTexts chosen;
      TransferTexts available;
    };
    // The rows build on each other: one transfer runs through them all, and each write starts from
    // the lists the row before left. In the last row a is already chosen and stays first, then c
    // and b follow in the order written, which gives a, c, b.
    const std::vector<Step> steps{
        {{"a", "b"}, {"a", "b"}, {"c"}},
        {{"b", "a"}, {"a", "b"}, {"c"}},         // another order changes nothing
        {{"a"}, {"a"}, {"c", "b"}},              // b goes back to the end
        {{"c", "b", "a"}, {"a", "c", "b"}, {}},  // new ones are appended
    };
    for (const Step& step : steps) {
      link->update(transferList(step.written), heard);
      // The size of the written list only labels a failed check. The first two rows both write two
      // values and so share the label 2.
      EXPECT_EQ(transferTexts(transfer->getSelectedItems()), step.chosen) << step.written.size();
      EXPECT_EQ(transferTexts(transfer->getAvailableItems()), step.available) << step.written.size();
    }
    // One check after the loop covers all four writes, since the consumer keeps everything it
    // hears.
    EXPECT_TRUE(heard->lists.empty());

    // A value that is no option fails after the removals.
    try {
      // Before this write a, c and b are chosen. The list lacks c and b, so both go back first,
      // and only then does x fail. The removals are not undone, which is why a alone remains.
      link->update(transferList({"a", "x"}), heard);
      ADD_FAILURE() << "no failure";
    } catch (const core::InvalidArgumentFailure& failure) {
      EXPECT_STREQ(failure.what(), "Item is not available");
    }
    EXPECT_EQ(transferTexts(transfer->getSelectedItems()), (TransferTexts{"a"}));
    // This list lacks a, so an update that removed first and looked for nulls later would have
    // sent a back. That a is still chosen afterwards shows the null check comes before the
    // removals.
    const HostValue withNull(core::execution::HostObjectPtr(
        std::make_shared<core::execution::HostArrayList>(std::vector<HostValue>{HostValue("b"), HostValue()})));
    EXPECT_THROW(link->update(withNull, heard), core::NullPointerFailure);  // before anything moves
    EXPECT_EQ(transferTexts(transfer->getSelectedItems()), (TransferTexts{"a"}));
  });
}

TEST_F(TransferTest, NewOptionsDropTheChosenValuesTheyLackAndReportOnce) {
  onUi([] {
    auto transfer = Transfer::create(transferValues({"a", "b", "c"}));
    auto link = InputAdapter::transferValue(transfer);
    auto heard = std::make_shared<TransferReports>();
    // The guest writes b before a, and the chosen side takes that order although the options name
    // a first.
    link->update(transferList({"b", "a"}), heard);
    EXPECT_EQ(transferTexts(transfer->getSelectedItems()), (TransferTexts{"b", "a"}));

    auto options = std::make_shared<core::execution::HostArrayList>(transferValues({"c", "a", "d"}));
    // The new options lack b, so of b and a only a stays chosen. It leaves c and d for the
    // available side, and the consumer hears the result once, as "[a]".
    InputAdapter::transferOptions(transfer, options);
    EXPECT_EQ(transferTexts(transfer->getSelectedItems()), (TransferTexts{"a"}));
    EXPECT_EQ(transferTexts(transfer->getAvailableItems()), (TransferTexts{"c", "d"}));  // option order
    EXPECT_EQ(heard->lists, (TransferTexts{"[a]"}));

    // An equal list leaves both lists as they are, the user's moves included.
    transfer->moveToChosen(transferValues({"d"}));
    // This is a new list object with the same values as the one before, so the comparison goes by
    // content and not by identity.
    InputAdapter::transferOptions(transfer,
                                  std::make_shared<core::execution::HostArrayList>(transferValues({"c", "a", "d"})));
    EXPECT_EQ(transferTexts(transfer->getSelectedItems()), (TransferTexts{"a", "d"}));
    EXPECT_EQ(transferTexts(transfer->getAvailableItems()), (TransferTexts{"c"}));
  });
}

TEST_F(TransferTest, MovingAValueFromTheWrongSideFails) {
  onUi([] {
    auto transfer = Transfer::create(transferValues({"a", "b"}));
    // With a chosen and b still available, every case below asks for a move from the side its
    // value is not on; x is on neither side.
    transfer->select(HostValue("a"));
    struct Case {
      bool choose;
      std::string value;
      std::string message;
    };
    const std::vector<Case> cases{
        {true, "a", "Item is not available"},
        {true, "x", "Item is not available"},
        {false, "b", "Item is not selected"},
    };
    for (const Case& each : cases) {
      try {
        if (each.choose) {
          transfer->select(HostValue(each.value));
        } else {
          transfer->remove(HostValue(each.value));
        }
        // Reached only if the call did not throw. The failure is recorded without leaving the
        // loop, so the other cases still run.
        ADD_FAILURE() << each.value;
      } catch (const core::InvalidArgumentFailure& failure) {
        EXPECT_EQ(failure.what(), each.message) << each.value;
      }
    }
    // Null fails with a type of its own, not as a value that is missing from the list. The same
    // holds for a null among the options at creation.
    EXPECT_THROW(transfer->select(HostValue()), core::NullPointerFailure);
    EXPECT_THROW(Transfer::create({HostValue()}), core::NullPointerFailure);
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
