// The border pane's slots and placement, the grid pane's cells, percentage
// columns, gaps and alignments, and the titled pane's expansion by a click,
// at once or over its transition on the animation clock.

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/border_pane.hpp"
#include "ui/toolkit/grid_pane.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/testing/clocked_toolkit.hpp"
#include "ui/toolkit/testing/control_events.hpp"
#include "ui/toolkit/tests/layout_leaves.hpp"
#include "ui/toolkit/titled_pane.hpp"

namespace vesk::ui::toolkit {
namespace {

using testing::Bounds;
using testing::boundsOf;
using testing::Leaf;
using PanesTest = testing::ClockedToolkit;

void layOutPane(Node& root, double width, double height) {
  root.resizeRelocate(0, 0, width, height);
  root.layout();
}

TEST_F(PanesTest, ABorderPanePlacesItsFiveSlotsAroundTheCentre) {
  onUi([] {
    auto pane = BorderPane::create();
    pane->setPadding(Insets(5));
    auto top = Leaf::create(QSize(80, 20));
    auto bottom = Leaf::create(QSize(60, 10));
    auto left = Leaf::create(QSize(30, 40));
    auto right = Leaf::create(QSize(20, 40));
    auto centre = StackPane::create();
    centre->setPrefSize(100, 50);
    pane->setTop(top);
    pane->setBottom(bottom);
    pane->setLeft(left);
    pane->setRight(right);
    pane->setCenter(centre);
    EXPECT_EQ(pane->getChildren().size(), 5);
    // 30 + 100 + 20 across, 20 + 50 + 10 down, plus the padding.
    EXPECT_EQ(pane->prefWidth(-1), 160);
    EXPECT_EQ(pane->prefHeight(-1), 90);

    layOutPane(*pane, 300, 200);
    // The top and bottom span the width within their own maximum (a leaf's
    // is its preferred size), the sides take the height between them.
    EXPECT_EQ(boundsOf(*top), (Bounds{5, 5, 80, 20}));
    EXPECT_EQ(boundsOf(*bottom), (Bounds{5, 185, 60, 10}));
    EXPECT_EQ(boundsOf(*left), (Bounds{5, 25, 30, 40}));
    EXPECT_EQ(boundsOf(*right), (Bounds{275, 25, 20, 40}));
    EXPECT_EQ(boundsOf(*centre), (Bounds{35, 25, 240, 160}));

    // Another node takes the slot's place; null empties it; a node moved to
    // another slot leaves its old one; a slot's node removed as a child
    // leaves its slot.
    auto other = Leaf::create(QSize(10, 10));
    pane->setTop(other);
    EXPECT_EQ(top->getParent(), nullptr);
    EXPECT_EQ(pane->getTop(), other);
    pane->setBottom(other);
    EXPECT_EQ(pane->getTop(), nullptr);
    EXPECT_EQ(pane->getBottom(), other);
    pane->setBottom(nullptr);
    EXPECT_EQ(other->getParent(), nullptr);
    pane->getChildren().remove(centre);
    EXPECT_EQ(pane->getCenter(), nullptr);
    EXPECT_EQ(pane->getChildren().size(), 2);
  });
}

TEST_F(PanesTest, AGridPaneSizesItsTracksFromCellsPercentagesAndGaps) {
  onUi([] {
    auto grid = GridPane::create();
    grid->setHgap(10);
    grid->setVgap(4);
    auto a = Leaf::create(QSize(40, 20));
    auto b = Leaf::create(QSize(30, 30));
    auto c = Leaf::create(QSize(50, 10));
    grid->add(a, 0, 0);
    grid->add(b, 1, 0);
    grid->add(c, 1, 1);
    EXPECT_EQ(grid->cellOf(*c), (std::pair<std::int32_t, std::int32_t>{1, 1}));
    // Columns 40 and 50 with a gap, rows 30 and 10 with a gap.
    EXPECT_EQ(grid->prefWidth(-1), 100);
    EXPECT_EQ(grid->prefHeight(-1), 44);

    layOutPane(*grid, 300, 100);
    EXPECT_EQ(boundsOf(*a), (Bounds{0, 5, 40, 20}));  // centred down its 30-high row
    EXPECT_EQ(boundsOf(*b), (Bounds{50, 0, 30, 30}));
    EXPECT_EQ(boundsOf(*c), (Bounds{50, 34, 50, 10}));

    // Percentages share the width less the gaps; a cell's alignment places
    // its child; the grid's alignment places the whole.
    std::vector<std::shared_ptr<ColumnConstraints>> columns;
    for (double percent : {25.0, 75.0}) {
      columns.push_back(ColumnConstraints::create());
      columns.back()->setPercentWidth(percent);
    }
    grid->setColumnConstraints(columns);
    grid->setHalignment(b, HPos::RIGHT);
    grid->setValignment(a, VPos::TOP);
    grid->setAlignment(Pos::BOTTOM_CENTER);
    grid->layout();
    // Columns 72.5 and 217.5 of 290; the 44-high grid sits at the bottom.
    EXPECT_EQ(boundsOf(*a), (Bounds{0, 56, 40, 20}));
    EXPECT_EQ(boundsOf(*b), (Bounds{82.5 + 217.5 - 30, 56, 30, 30}));

    // A child that leaves forgets its cell; a negative cell fails.
    grid->getChildren().remove(c);
    EXPECT_FALSE(grid->cellOf(*c));
    EXPECT_THROW(grid->add(c, -1, 0), core::InvalidArgumentFailure);
  });
}

TEST_F(PanesTest, ATitledPaneTogglesOnATitleClickAtOnceOrOverItsTransition) {
  std::shared_ptr<TitledPane> pane;
  std::shared_ptr<Scene> scene;
  onUi([&] {
    auto content = StackPane::create();
    content->setPrefSize(100, 80);
    pane = TitledPane::create("Details", content);
    EXPECT_TRUE(pane->getStyleClass().contains("titled-pane"));
    EXPECT_TRUE(pane->titleRegion()->getStyleClass().contains("title"));
    EXPECT_TRUE(pane->titleText()->getStyleClass().contains("text"));
    EXPECT_TRUE(pane->contentArea()->getStyleClass().contains("content"));
    EXPECT_EQ(pane->contentArea()->getChildren().size(), 1);
    const double title = pane->titleRegion()->prefHeight(-1);
    EXPECT_EQ(pane->prefHeight(-1), title + 80);

    // Not animated: a click on the title collapses it at once.
    pane->setAnimated(false);
    std::vector<bool> told;
    pane->expandedProperty().addListener(
        InvalidationListener::of([&](Observable&) { told.push_back(pane->isExpanded()); }));
    testing::click(*pane->titleRegion()->widget());
    EXPECT_EQ(told, (std::vector<bool>{false}));
    EXPECT_EQ(pane->contentShare(), 0.0);
    EXPECT_EQ(pane->prefHeight(-1), title);
    EXPECT_FALSE(pane->hasPseudoClass("expanded"));

    pane->setAnimated(true);
    scene = Scene::create(pane, 200, 200);
    pane->setExpanded(true);
    EXPECT_EQ(pane->contentShare(), 0.0);  // the transition has only started
  });
  advance(std::chrono::milliseconds(100));
  onUi([&] { EXPECT_NEAR(pane->contentShare(), 0.5, 1e-9); });
  advance(std::chrono::milliseconds(100));
  onUi([&] {
    EXPECT_EQ(pane->contentShare(), 1.0);
    EXPECT_TRUE(pane->hasPseudoClass("expanded"));
    pane.reset();
    scene.reset();
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
