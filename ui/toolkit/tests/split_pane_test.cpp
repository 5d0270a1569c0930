// The split pane: its items share its extent by the dividers' positions, in
// either orientation, and belong to it as a pane's children do.

#include <gtest/gtest.h>

#include <QSplitter>

#include <memory>
#include <vector>

#include "ui/toolkit/label.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/split_pane.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::toolkit {
namespace {

using SplitPaneTest = testing::OffscreenToolkit;

// Checks a split pane through its toolkit nodes and through the QSplitter behind it. The first
// test sets orientation and position before the size, then resizes and lays out, since the nodes'
// bounds are read only after layout. The second moves one label between a box and a split pane,
// checking both sides of each move, then tries two adds that must throw.
TEST_F(SplitPaneTest, DividerPositionsShareTheExtentInEitherOrientation) {
  onUi([] {
    for (Orientation orientation : {Orientation::HORIZONTAL, Orientation::VERTICAL}) {
      const bool horizontal = orientation == Orientation::HORIZONTAL;
      SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
      auto split = SplitPane::create();
      split->setOrientation(orientation);
      auto first = StackPane::create();
      auto second = StackPane::create();
      split->getItems().addAll({first, second});
      // Positions set before there is a size wait for one.
      split->setDividerPositions({0.25});
      EXPECT_EQ(split->getDividerPositions(), std::vector<double>{0.25});
      split->resizeRelocate(0, 0, 400, 400);
      split->layout();

      // The handle takes part of the extent, so the sums below must count it.
      const double handle = static_cast<QSplitter*>(split->widget())->handleWidth();
      const auto along = [&](const Node& node) { return horizontal ? node.getWidth() : node.getHeight(); };
      const auto across = [&](const Node& node) { return horizontal ? node.getHeight() : node.getWidth(); };
      EXPECT_DOUBLE_EQ(along(*first) + along(*second) + handle, 400);
      // The position is a share of what the handle leaves: with a handle of 6, a quarter of 394 is
      // 98.5. The splitter works in whole pixels, hence the tolerance.
      EXPECT_NEAR(along(*first), (400 - handle) / 4, 1);
      EXPECT_EQ(across(*first), 400);
      EXPECT_NEAR(split->getDividerPositions().at(0), 0.25, 0.01);
      const double secondStart = horizontal ? second->getLayoutX() : second->getLayoutY();
      EXPECT_DOUBLE_EQ(secondStart, along(*first) + handle);

      split->setDividerPosition(0, 2.0);  // clamped to the end
      split->layout();
      EXPECT_GT(along(*first), along(*second));
    }
  });
}

TEST_F(SplitPaneTest, ItemsBelongToTheSplitPaneAsChildrenDo) {
  onUi([] {
    auto split = SplitPane::create();
    auto box = VBox::create();
    auto label = Label::create("详情");
    box->getChildren().add(label);
    // The label is still in the box; the add itself takes it out of there.
    split->getItems().add(label);
    EXPECT_TRUE(box->getChildren().empty());
    EXPECT_EQ(label->getParent(), split);
    EXPECT_EQ(static_cast<QSplitter*>(split->widget())->indexOf(label->widget()), 0);

    box->getChildren().add(label);
    EXPECT_TRUE(split->getItems().empty());
    EXPECT_EQ(label->getParent(), box);
    EXPECT_EQ(static_cast<QSplitter*>(split->widget())->count(), 0);

    EXPECT_ANY_THROW(split->getItems().add(nullptr));
    auto inner = SplitPane::create();
    // With inner inside split, adding split to inner would close a cycle.
    split->getItems().add(inner);
    EXPECT_ANY_THROW(inner->getItems().add(split));  // would hold itself
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
