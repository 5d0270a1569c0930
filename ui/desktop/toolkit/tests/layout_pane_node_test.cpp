// The layout pane over real toolkit nodes: a flex row with insets, gap and
// grow placing real widgets, the engine's explicit sizes reaching the region,
// per-child settings following their nodes, and layout requests.

#include <gtest/gtest.h>

#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <limits>
#include <memory>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/toolkit/layout_pane_node.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/platform.hpp"
#include "ui/toolkit/region.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::desktop::toolkit {
namespace {

using ui::toolkit::Insets;
using ui::toolkit::Node;

class HintWidget final : public QWidget {
 public:
  QSize sizeHint() const override { return pref; }
  QSize minimumSizeHint() const override { return QSize(0, 0); }
  QSize pref;
  std::function<void()> resized;

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (resized) std::exchange(resized, nullptr)();
  }
};

// A control whose widget hints a fixed preferred size.
class Leaf final : public ui::toolkit::Control {
 public:
  static std::shared_ptr<Leaf> create(int width, int height) {
    auto leaf = std::shared_ptr<Leaf>(new Leaf());
    static_cast<HintWidget*>(leaf->widget())->pref = QSize(width, height);
    return leaf;
  }
  // Runs once when the shown widget is next resized, during a layout pass.
  void onResized(std::function<void()> action) { static_cast<HintWidget*>(widget())->resized = std::move(action); }

 private:
  Leaf() : Control("Leaf", makeWidget<HintWidget>()) {}
};

using LayoutPaneNodeTest = ui::toolkit::testing::OffscreenToolkit;

TEST_F(LayoutPaneNodeTest, AFlexRowPlacesRealNodesWithInsetsGapAndGrow) {
  onUi([&] {
    auto row = LayoutPaneNode::create(LayoutMode::FLEX);
    row->setPadding(Insets(5));
    row->configureFlex(false, 10, MainAlignment::START, CrossAlignment::STRETCH, false);
    auto a = Leaf::create(50, 20);
    auto b = Leaf::create(60, 30);
    auto c = Leaf::create(40, 10);
    row->getChildren().addAll({a, b, c});
    row->flexItem(b, 1, 1);
    // A control stops at its preferred size: give the growing one room.
    b->setMaxWidth(std::numeric_limits<double>::max());

    EXPECT_EQ(row->prefWidth(-1), 10 + 50 + 60 + 40 + 2 * 10);
    EXPECT_EQ(row->prefHeight(-1), 10 + 30);
    EXPECT_EQ(row->getContentBias(), ui::toolkit::Orientation::HORIZONTAL);

    row->resizeRelocate(0, 0, 400, 50);
    row->layout();
    // Content 390 x 40: 150 + 20 of 390 leaves 220 for the growing child.
    EXPECT_EQ(a->widget()->geometry(), QRect(5, 5, 50, 20));  // stretched, but held at its maximum height
    EXPECT_EQ(b->widget()->geometry(), QRect(65, 5, 280, 30));
    EXPECT_EQ(c->widget()->geometry(), QRect(355, 5, 40, 10));

    // The settings stay with the node when it moves within the pane and go when it leaves.
    row->getChildren().remove(a);
    row->getChildren().add(a);
    row->layout();
    EXPECT_EQ(b->widget()->geometry(), QRect(5, 5, 280, 30));
    row->getChildren().remove(b);
    row->getChildren().add(0, b);
    row->layout();
    EXPECT_EQ(b->widget()->geometry(), QRect(5, 5, 60, 30));

    EXPECT_FALSE(row->isNeedsLayout());
    row->configureGrid(2, 0);
    EXPECT_TRUE(row->isNeedsLayout());
  });
}

TEST_F(LayoutPaneNodeTest, TheEnginesSizeSettingsAndPlacementReachTheToolkitRegion) {
  onUi([&] {
    auto box = LayoutPaneNode::create(LayoutMode::BOX);
    auto child = Leaf::create(30, 30);
    box->getChildren().add(child);
    box->configureWidth(DimensionMode::FIXED, 200, 0, std::numeric_limits<double>::max());
    EXPECT_EQ(box->getPrefWidth(), 200);
    EXPECT_EQ(box->getMinWidth(), 200);
    EXPECT_EQ(box->maxWidth(-1), 200);

    // A grid inside a toolkit box is measured and placed like any region.
    auto grid = LayoutPaneNode::create(LayoutMode::GRID);
    grid->configureGrid(2, 10);
    auto wide = Leaf::create(100, 20);
    auto narrow = Leaf::create(40, 20);
    auto next = Leaf::create(40, 25);
    grid->getChildren().addAll({wide, narrow, next});
    grid->gridItem(wide, 2);
    auto column = ui::toolkit::VBox::create();
    column->getChildren().add(grid);
    column->resizeRelocate(0, 0, 210, 300);
    column->layout();
    // Two columns of 100 and a gap; cells stretch their children up to their maximum.
    EXPECT_EQ(grid->prefWidth(-1), 2 * 50 + 10);
    EXPECT_EQ(grid->widget()->geometry(), QRect(0, 0, 210, 55));
    EXPECT_EQ(wide->widget()->geometry(), QRect(0, 0, 100, 20));
    EXPECT_EQ(narrow->widget()->geometry(), QRect(0, 30, 40, 20));
    EXPECT_EQ(next->widget()->geometry(), QRect(110, 30, 40, 25));

    EXPECT_THROW(LayoutPaneNode::create(std::nullopt), core::NullPointerFailure);
  });
}

TEST_F(LayoutPaneNodeTest, ChildrenThatLeaveDuringAPassAreStillThereForTheRestOfIt) {
  onUi([&] {
    auto grid = LayoutPaneNode::create(LayoutMode::GRID);
    grid->configureGrid(1, 0);
    auto first = Leaf::create(40, 10);
    auto second = Leaf::create(40, 10);
    auto third = Leaf::create(40, 10);
    grid->getChildren().addAll({first, second, third});
    grid->widget()->show();
    // The first child's resize (sent at once to a shown widget) takes the
    // others out of the pane while the pass still has them to place.
    first->onResized([&] {
      grid->getChildren().remove(second);
      grid->getChildren().remove(third);
    });
    grid->resizeRelocate(0, 0, 40, 100);
    grid->layout();
    EXPECT_EQ(grid->getChildren().size(), 1);
    EXPECT_EQ(third->getLayoutY(), 20);
    // The next pass lays out the one that is left.
    grid->requestLayout();
    grid->layout();
    EXPECT_EQ(first->widget()->geometry(), QRect(0, 0, 40, 10));
    grid->widget()->hide();
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::toolkit
