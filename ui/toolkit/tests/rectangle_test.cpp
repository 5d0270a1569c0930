// The rectangle shape: its size in layout, its dash pattern in pen widths,
// and what it paints.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/rectangle.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::toolkit {
namespace {

using RectangleTest = testing::OffscreenToolkit;

TEST_F(RectangleTest, ItTakesItsOwnSizeAndMeasuresDashesInPenWidths) {
  onUi([] {
    auto rectangle = Rectangle::create(40, 20);
    EXPECT_EQ(rectangle->prefWidth(-1), 40);
    EXPECT_EQ(rectangle->maxHeight(-1), 20);
    // Clears the mark for layout, so that the one found after setWidth can only come from the new
    // width.
    rectangle->layout();
    // A negative width becomes 0 without a failure, unlike a negative dash, which is refused.
    rectangle->setWidth(-5);
    EXPECT_EQ(rectangle->getWidth(), 0);
    EXPECT_TRUE(rectangle->isNeedsLayout());
    EXPECT_EQ(rectangle->hostClass()->binaryName(), "javafx.scene.shape.Rectangle");

    struct Case {
      double strokeWidth;
      std::vector<double> dashes;
      std::vector<double> pattern;
    };
    // Dashes are given in pixels, while a pen counts them in its own width: with a stroke of 2, 35
    // and 200 become 17.5 and 100. A stroke of 0 has nothing to divide by and gives no pattern.
    const Case cases[] = {
        {2, {35, 200}, {17.5, 100}},
        {1, {4}, {4, 4}},  // an odd count repeats
        {2, {}, {}},
        {2, {0, 0}, {}},  // all gaps: solid
        {0, {35, 200}, {}},
    };
    for (const Case& c : cases) {
      rectangle->setStrokeWidth(c.strokeWidth);
      rectangle->setStrokeDashArray(c.dashes);
      EXPECT_EQ(rectangle->penDashPattern(), c.pattern);
    }
    // One bad entry refuses the whole list and leaves the earlier one, here the last case's,
    // untouched.
    EXPECT_THROW(rectangle->setStrokeDashArray({1, -1}), core::Failure);
    EXPECT_THROW(rectangle->setStrokeDashArray({std::nan("")}), core::Failure);
    EXPECT_EQ(rectangle->getStrokeDashArray(), std::vector<double>({35, 200}));  // kept

    auto offset = rectangle->strokeDashOffsetProperty();
    offset->set(-117.5);
    EXPECT_EQ(rectangle->getStrokeDashOffset(), -117.5);
  });
}

TEST_F(RectangleTest, ItPaintsItsFillAndItsOutlineOnTheEdge) {
  onUi([] {
    auto root = Pane::create();
    auto rectangle = Rectangle::create(40, 20);
    root->getChildren().add(rectangle);
    auto scene = Scene::create(root, 60, 30);
    root->setStyle("-fx-background-color: #FFFFFF;");
    rectangle->setFillColor(QColor("#00FF00"));
    rectangle->setStroke(QColor("#FF0000"));
    // The stroke is centred on the edge, 2 px inside and 2 px outside, so a point 1 px below the
    // top edge is red although it lies within the rectangle.
    rectangle->setStrokeWidth(4);
    root->widget()->resize(60, 30);
    scene->applyCss();
    root->layout();
    const QImage image = root->widget()->grab().toImage();
    EXPECT_EQ(testing::pixelName(image, 20, 10), "#ff00ff00");  // inside
    EXPECT_EQ(testing::pixelName(image, 20, 1), "#ffff0000");   // the outline's inner half
    EXPECT_EQ(testing::pixelName(image, 50, 25), "#ffffffff");  // outside

    // A dash of the outline's length and a gap of twice that, shifted by the
    // dash's length: the top edge starts in the gap.
    rectangle->setFillColor(std::nullopt);
    // The pattern runs clockwise from the top left corner. The outline is 2 x (40 + 20) = 120 px
    // long, so a single dash fits, from x 0 to 20 on the top edge; x 10 is painted and x 30 is
    // bare.
    rectangle->setStrokeDashArray({20, 200});
    const QImage dashed = root->widget()->grab().toImage();
    EXPECT_EQ(testing::pixelName(dashed, 10, 1), "#ffff0000");
    EXPECT_EQ(testing::pixelName(dashed, 30, 1), "#ffffffff");
    // The offset skips the 20 px dash, and the 200 px gap that follows outlasts the whole outline,
    // so nothing is painted.
    rectangle->setStrokeDashOffset(20);
    const QImage shifted = root->widget()->grab().toImage();
    EXPECT_EQ(testing::pixelName(shifted, 10, 1), "#ffffffff");
  });
}

TEST_F(RectangleTest, AStrokeTheStyleGivesWinsAndFollowsTheAccent) {
  onUi([] {
    auto root = Pane::create();
    auto rectangle = Rectangle::create(40, 20);
    root->getChildren().add(rectangle);
    auto scene = Scene::create(root, 60, 30);
    // Set by code before any style applies; the style hides this value without replacing it, as
    // the last check shows.
    rectangle->setStroke(QColor("#0000FF"));
    root->setStyle("-fx-accent: #00FF00;");
    rectangle->setStyle("-fx-stroke: -fx-accent;");
    scene->applyCss();
    EXPECT_EQ(rectangle->getStroke(), QColor("#00FF00"));
    // Only the root's style changes. The rectangle's stroke names the accent, so it has to be
    // resolved again from its parent.
    root->setStyle("-fx-accent: #FF0000;");
    scene->applyCss();
    EXPECT_EQ(rectangle->getStroke(), QColor("#FF0000"));
    rectangle->setStyle("");
    scene->applyCss();
    EXPECT_EQ(rectangle->getStroke(), QColor("#0000FF"));  // code's again
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
