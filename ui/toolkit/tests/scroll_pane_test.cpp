// The scroll pane over a QScrollArea: fitting the content to the viewport,
// the bar policies, and the content's parentage.

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <chrono>
#include <memory>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scroll_pane.hpp"
#include "ui/toolkit/stage.hpp"
#include "ui/toolkit/testing/control_events.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"
#include "ui/toolkit/tests/layout_leaves.hpp"
#include "ui/toolkit/timeline.hpp"

namespace vesk::ui::toolkit {
namespace {

using ScrollPaneTest = testing::OffscreenToolkit;

TEST_F(ScrollPaneTest, FitToWidthSizesTheContentToTheViewportBesideANeededBar) {
  onUi([&] {
    auto scroll = ScrollPane::create();
    auto& area = *static_cast<QScrollArea*>(scroll->widget());
    auto column = VBox::create();
    // Five leaves of 50 x 40 stacked without spacing prefer 50 x 200, the size that the checks
    // below start from.
    for (int i = 0; i < 5; ++i) column->getChildren().add(testing::Leaf::create(QSize(50, 40)));
    scroll->setContent(column);
    EXPECT_EQ(column->getParent(), scroll);
    EXPECT_EQ(area.widget(), column->widget());

    // The frame is counted on both sides, and the bar's thickness is asked of the style, so the
    // sums hold whatever the style's measures are.
    const double frame = 2.0 * area.frameWidth();
    const double bar = area.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &area);
    scroll->resizeRelocate(0, 0, 200, 100);
    scroll->layout();
    // With no fitting the content keeps its preferred size, though the viewport is wider and less
    // than 100 high.
    EXPECT_EQ(column->getWidth(), 50);
    EXPECT_EQ(column->getHeight(), 200);
    EXPECT_EQ(column->widget()->size(), QSize(50, 200));

    // The content is taller than the viewport: the vertical bar takes its room.
    scroll->setFitToWidth(true);
    scroll->layout();
    EXPECT_EQ(column->getWidth(), 200 - frame - bar);
    EXPECT_EQ(column->getHeight(), 200);
    // The content still overflows, but a bar that is never shown takes no room, so the width grows
    // by exactly the bar's thickness.
    scroll->setVbarPolicy(ScrollPane::ScrollBarPolicy::NEVER);
    scroll->layout();
    EXPECT_EQ(column->getWidth(), 200 - frame);
    EXPECT_EQ(area.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    scroll->setFitToHeight(true);
    // The bar is forced on because the content fits the width and would not call for one; its
    // thickness then comes off the height.
    scroll->setHbarPolicy(ScrollPane::ScrollBarPolicy::ALWAYS);
    scroll->layout();
    EXPECT_EQ(area.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(column->getHeight(), 100 - frame - bar);
    // Fitting never makes the content smaller than its minimum.
    column->setMinHeight(150);
    scroll->layout();
    EXPECT_EQ(column->getHeight(), 150);
    EXPECT_EQ(scroll->maxWidth(-1), std::numeric_limits<double>::max());
  });
}

TEST_F(ScrollPaneTest, TheContentMovesBetweenParentsAndCannotHoldItsScrollPane) {
  onUi([&] {
    auto scroll = ScrollPane::create();
    auto box = HBox::create();
    auto content = Pane::create();
    box->getChildren().add(content);
    // A node has one parent at a time: taking the content removes it from the box's children, and
    // adding it to the box again below empties the scroll pane.
    scroll->setContent(content);
    EXPECT_TRUE(box->getChildren().empty());
    EXPECT_EQ(content->getParent(), scroll);

    box->getChildren().add(content);
    EXPECT_EQ(scroll->getContent(), nullptr);
    EXPECT_EQ(content->getParent(), box);

    auto outer = Pane::create();
    outer->getChildren().add(scroll);
    // The outer pane already holds the scroll pane, so accepting it as content would close a loop
    // of parents. The refusal leaves the scroll pane usable, as the next call shows.
    EXPECT_THROW(scroll->setContent(outer), core::InvalidArgumentFailure);
    scroll->setContent(content);
    // The outer pane shares ownership of the scroll pane, so it must let go before reset() can
    // drop the last reference.
    outer->getChildren().clear();
    scroll.reset();
    EXPECT_EQ(content->getParent(), nullptr);
    // A Qt widget deletes its child widgets with itself, so the content's widget must be detached
    // from the scroll area to outlive it.
    ASSERT_NE(content->widget(), nullptr);
    EXPECT_EQ(content->widget()->parentWidget(), nullptr);
  });
}

// The vertical value and the bar follow each other both ways; a timeline
// drives the value; the viewport bounds and the content's scene position
// follow the scrolling.
TEST_F(ScrollPaneTest, TheVerticalValueScrollsBothWaysAnimatesAndMovesTheViewport) {
  onUi([&] {
    std::chrono::nanoseconds now{0};
    // Time moves only when the test sets it. The clock reads a local variable, so it is taken out
    // again before the body ends.
    setAnimationClock([&] { return now; });
    auto stage = Stage::create(platform);
    auto scroll = ScrollPane::create();
    auto column = VBox::create();
    auto first = testing::Leaf::create(QSize(80, 300));
    auto second = testing::Leaf::create(QSize(80, 300));
    column->getChildren().addAll({first, second});
    scroll->setContent(column);
    stage->setScene(Scene::create(scroll, 120, 200));
    stage->show();
    QScrollBar& bar = *static_cast<QScrollArea*>(scroll->widget())->verticalScrollBar();
    // The bar has no range until the shown window has been laid out, and every position below is
    // worked out from that range.
    ASSERT_TRUE(testing::pumpUntil([&] { return bar.maximum() > 0; }));
    const double viewport = scroll->getViewportBounds().getHeight();
    EXPECT_EQ(bar.maximum(), 600 - viewport);
    std::vector<double> told;
    scroll->vvalueProperty()->addListener(
        InvalidationListener::of([&](Observable&) { told.push_back(scroll->getVvalue()); }));

    scroll->setVvalue(0.5);
    // The bar counts whole pixels, so the expected position is rounded: a maximum of 401 would
    // give 200.5, hence 201.
    const int half = static_cast<int>(std::round(0.5 * bar.maximum()));
    EXPECT_EQ(bar.value(), half);
    EXPECT_EQ(scroll->getViewportBounds().getMinY(), -half);
    const int frame = static_cast<QScrollArea*>(scroll->widget())->frameWidth();
    // The second leaf starts 300 down the column, below the area's frame, and rises by the
    // scrolled distance.
    EXPECT_EQ(second->localToScene(0, 0).y, frame + 300 - half);
    // The user's scrolling writes the value once; a value past the end shows the end.
    bar.setValue(bar.maximum() / 4);
    // The integer division drops a remainder, so the value is seldom exactly 0.25: a maximum of
    // 398 gives 99 / 398, about 0.249.
    EXPECT_DOUBLE_EQ(scroll->getVvalue(), static_cast<double>(bar.maximum() / 4) / bar.maximum());
    scroll->setVvalue(7);
    EXPECT_EQ(bar.value(), bar.maximum());
    // Three changes, three notices: the write of 0.5, the bar's move and the write of 7. The bar's
    // rounded position is not written back as a further change.
    EXPECT_EQ(told.size(), 3U);

    // The timeline has only an end frame, so it runs from the value held when it starts; zero
    // makes halfway exactly 0.5.
    scroll->setVvalue(0);
    auto timeline =
        Timeline::create({KeyFrame(Duration(240), {KeyValue(scroll->vvalueProperty(), 1.0, Interpolator::LINEAR)})});
    timeline->play();
    now = std::chrono::milliseconds(120);
    // The pump lets a frame of the animation read the new time. As the clock then stands still at
    // 120 of 240, the value can be checked exactly.
    ASSERT_TRUE(testing::pumpUntil([&] { return scroll->getVvalue() > 0.4; }));
    EXPECT_DOUBLE_EQ(scroll->getVvalue(), 0.5);
    now = std::chrono::milliseconds(240);
    ASSERT_TRUE(testing::pumpUntil([&] { return timeline->getStatus() == Timeline::Status::STOPPED; }));
    EXPECT_EQ(bar.value(), bar.maximum());
    stage->close();
    setAnimationClock(nullptr);
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
