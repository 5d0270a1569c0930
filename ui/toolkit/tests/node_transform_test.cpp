// Node transforms: the translation moves a widget off its layout slot, the
// opacity and scale draw a snapshot in the slot, and none of them changes
// what layout computes or where input goes.

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <string>

#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/testing/control_events.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::toolkit {
namespace {

using NodeTransformTest = testing::OffscreenToolkit;

TEST_F(NodeTransformTest, TheTranslationMovesTheWidgetAndLeavesTheLayoutSlot) {
  onUi([] {
    auto row = HBox::create();
    auto first = Pane::create();
    auto second = Pane::create();
    first->setPrefSize(40, 20);
    second->setPrefSize(30, 20);
    row->getChildren().addAll({first, second});
    // Both panes prefer a height of 20, but the row is 50 high and stretches its children to fill
    // it, which is why the expected rectangles below are 50 high. The widths stay at the preferred
    // 40 and 30.
    row->resizeRelocate(0, 0, 200, 50);
    row->layout();
    // Measured before any translation is set, so that the later comparison shows the offset is
    // left out of the row's preferred width.
    const double prefWidth = row->prefWidth(-1);
    EXPECT_EQ(first->widget()->geometry(), QRect(0, 0, 40, 50));

    int changes = 0;
    first->translateXProperty()->addListener(InvalidationListener::of([&](Observable&) { ++changes; }));
    // Three calls, one notification: the second call repeats the value and is no change, and the
    // third sets a different property, which this listener does not watch.
    first->setTranslateX(15.4);
    first->setTranslateX(15.4);
    first->setTranslateY(-5);
    EXPECT_EQ(changes, 1);
    // A full layout pass follows the translation on purpose. The offset has to survive it: x is
    // the slot's 0 plus 15.4, rounded to pixel 15, and y is 0 - 5 = -5, while the layout position
    // still reads 0, 0 and the second pane still starts at 40.
    row->requestLayout();
    row->layout();
    EXPECT_EQ(first->widget()->geometry(), QRect(15, -5, 40, 50));
    EXPECT_EQ(first->getLayoutX(), 0);
    EXPECT_EQ(first->getLayoutY(), 0);
    EXPECT_EQ(second->getLayoutX(), 40);
    EXPECT_EQ(second->widget()->geometry(), QRect(40, 0, 30, 50));
    EXPECT_EQ(row->prefWidth(-1), prefWidth);

    // Mirrored, the translation is mirrored too: it moves the widget to the left.
    row->setNodeOrientation(NodeOrientation::RIGHT_TO_LEFT);
    // In the mirrored row the first slot starts at 200 - 40 = 160. The offset of 15 is then
    // subtracted, giving 145 rather than 175; the vertical offset is not mirrored.
    row->layout();
    EXPECT_EQ(first->widget()->geometry(), QRect(200 - 40 - 15, -5, 40, 50));

    // No layout call follows, so resetting the translation must put the widget back on its slot at
    // once. The slot is still the mirrored one at 160.
    first->setTranslateX(0);
    first->setTranslateY(0);
    EXPECT_EQ(first->widget()->geometry(), QRect(160, 0, 40, 50));
  });
}

TEST_F(NodeTransformTest, OpacityAndScaleDrawASnapshotInTheSlotUntilTheIdentityReturns) {
  onUi([] {
    auto root = Pane::create();
    auto card = Pane::create();
    root->getChildren().add(card);
    auto scene = Scene::create(root, 100, 60);
    root->setStyle("-fx-background-color: #FFFFFF;");
    card->setStyle("-fx-background-color: #FF0000;");
    scene->applyCss();
    root->widget()->resize(100, 60);
    card->resizeRelocate(20, 10, 40, 40);
    const QRect slot(20, 10, 40, 40);

    struct Case {
      double opacity, scale;
      std::string corner, centre, outside;  // at (21, 11), (40, 30), (15, 30)
    };
    // The card covers 20 to 60 across and 10 to 50 down, with its centre at (40, 30). At scale 0.5
    // it is drawn from (30, 20) to (50, 40), so the corner sample turns white; at 1.5 it is drawn
    // from (10, 0) to (70, 60), so the outside sample turns red. The identity comes last because
    // it has to undo the states before it.
    const Case cases[] = {
        {1.0, 0.5, "#ffffffff", "#ffff0000", "#ffffffff"},  // half the size about the centre
        {1.0, 1.5, "#ffff0000", "#ffff0000", "#ffff0000"},  // reaching past the slot
        {0.0, 1.0, "#ffffffff", "#ffffffff", "#ffffffff"},
        {1.0, 1.0, "#ffff0000", "#ffff0000", "#ffffffff"},  // live again
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.opacity) + " " + std::to_string(c.scale));
      card->setOpacity(c.opacity);
      card->setScaleX(c.scale);
      card->setScaleY(c.scale);
      // The parent is grabbed, not the card, because an enlarged card also draws on pixels outside
      // its own widget.
      const QImage image = root->widget()->grab().toImage();
      EXPECT_EQ(testing::pixelName(image, 21, 11), c.corner);
      EXPECT_EQ(testing::pixelName(image, 40, 30), c.centre);
      EXPECT_EQ(testing::pixelName(image, 15, 30), c.outside);
      EXPECT_EQ(card->widget()->geometry(), slot);
      // The effect exists exactly while the opacity or the scale differs from 1; at the identity
      // the widget has to paint without a snapshot.
      EXPECT_EQ(card->widget()->graphicsEffect() != nullptr, c.opacity != 1.0 || c.scale != 1.0);
    }

    // The node's opacity multiplies the style's: a quarter of red over white.
    card->setStyle("-fx-background-color: #FF0000; -fx-opacity: 0.5;");
    // The two opacities give 0.5 * 0.5 = 0.25. Red is 255 in both colours and stays there, while
    // green comes out at 255 * 0.75 = 191; the tolerance allows for rounding when blending.
    scene->applyCss();
    card->setOpacity(0.5);
    const QImage faded = root->widget()->grab().toImage();
    EXPECT_EQ(faded.pixelColor(40, 30).red(), 255);
    EXPECT_NEAR(faded.pixelColor(40, 30).green(), 191, 2);
    // Both factors have to return to 1 before the effect goes: the node's own through the setter,
    // the style's through an empty inline style and another CSS pass.
    card->setOpacity(1.0);
    card->setStyle("");
    scene->applyCss();
    EXPECT_EQ(card->widget()->graphicsEffect(), nullptr);
  });
}

TEST_F(NodeTransformTest, AScaledStockWidgetStillTakesTheInput) {
  onUi([] {
    auto button = Button::create("Press");
    int actions = 0;
    button->setOnAction([&](const ActionEvent&) { ++actions; });
    button->setScaleX(0.97);
    button->setScaleY(0.97);
    button->setOpacity(0.8);
    // Without the effect in place the click below would prove nothing about scaled widgets, so the
    // test stops here if it is absent.
    ASSERT_NE(button->widget()->graphicsEffect(), nullptr);
    testing::click(*button->widget());
    EXPECT_EQ(actions, 1);
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
