// Parts of controls that the style reaches by their own classes: the
// separator's line and the split pane's dividers, each drawn as its style
// says and found where the scene's rules look for it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QSplitter>

#include <memory>
#include <string>

#include "ui/toolkit/indicators.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/split_pane.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::toolkit {
namespace {

using StyledPartsTest = testing::OffscreenToolkit;

// Checks that rules in a scene's sheet reach the inner parts of two controls and change both their
// geometry and their pixels. Each test builds a scene, applies its styles, sizes and lays out the
// tree, then reads node bounds and grabs the widget as an image to compare colours. After a change
// of class, orientation or hover the styles are applied again before the result is read.
TEST_F(StyledPartsTest, TheSeparatorsLineIsDrawnAsItsStyleSaysAcrossTheSeparator) {
  onUi([] {
    auto separator = Separator::create();
    auto root = VBox::create();
    root->getChildren().add(separator);
    auto scene = Scene::create(root, 100, 40);
    // In a data address the # of a colour is written %23, since a plain # would start the URL's
    // fragment.
    scene->getStylesheets().add(
        "data:text/css,.separator { -fx-padding: 3 0; } "
        ".themed .separator .line { -fx-border-color: %23ff0000; -fx-border-width: 2 0 0 0; }");
    root->getStyleClass().add("themed");
    scene->applyCss();
    root->resizeRelocate(0, 0, 100, 40);
    root->layout();
    const auto& line = separator->line();
    EXPECT_EQ(line->getParent(), separator);
    EXPECT_EQ(line->getScene(), scene);
    EXPECT_DOUBLE_EQ(separator->prefHeight(-1), 8);  // the line's 2 and the padding
    EXPECT_EQ(line->getWidth(), 100);
    EXPECT_EQ(line->getLayoutY(), 3);
    const QImage image = root->widget()->grab().toImage();
    // The top padding takes rows 0 to 2 and the border rows 3 and 4, so row 5 is padding again.
    EXPECT_EQ(testing::pixelName(image, 50, 3), "#ffff0000");
    EXPECT_EQ(testing::pixelName(image, 50, 4), "#ffff0000");
    EXPECT_NE(testing::pixelName(image, 50, 5), "#ffff0000");

    // Upright, the default rule draws its left side down the whole height.
    root->getStyleClass().remove("themed");
    separator->setOrientation(Orientation::VERTICAL);
    scene->applyCss();
    separator->resizeRelocate(0, 0, 10, 40);
    separator->layout();
    // The padding rule does not depend on the themed class, so 3 above and 3 below still come off
    // the height, leaving 34.
    EXPECT_EQ(line->getHeight(), 40 - 6);
    EXPECT_DOUBLE_EQ(line->getWidth(), 1);
  });
}

TEST_F(StyledPartsTest, EachGapOfASplitPaneHasADividerThatDrawsItsHandle) {
  onUi([] {
    auto split = SplitPane::create();
    auto scene = Scene::create(split, 300, 100);
    scene->getStylesheets().add(
        "data:text/css,.split-pane > .split-pane-divider { -fx-background-color: %2300ff00; -fx-padding: 0 5; } "
        ".split-pane > .split-pane-divider:hover { -fx-background-color: %230000ff; } "
        ".split-pane:vertical > .split-pane-divider { -fx-padding: 3 0; }");
    split->getItems().addAll({StackPane::create(), StackPane::create(), StackPane::create()});
    ASSERT_EQ(split->getDividers().size(), 2u);
    // Dividers count as child nodes beside the items: 3 + 2 = 5.
    EXPECT_EQ(split->childNodes().size(), 5u);
    const auto divider = split->getDividers()[0];
    EXPECT_EQ(divider->getParent(), split);
    EXPECT_EQ(divider->getScene(), scene);
    scene->applyCss();
    auto& splitter = static_cast<QSplitter&>(*split->widget());
    // The handle is as thick as the divider's left and right padding together, 5 + 5.
    EXPECT_EQ(splitter.handleWidth(), 10);
    split->resizeRelocate(0, 0, 300, 100);
    split->layout();

    // QSplitter keeps handle 0 hidden, so the handle between the first two items is number 1.
    QWidget& handle = *splitter.handle(1);
    const auto colour = [&] { return testing::pixelName(handle.grab().toImage(), 5, 50); };
    EXPECT_EQ(colour(), "#ff00ff00");
    // The event sent by hand stands for a pointer moving in. It sets the hover state at once, but
    // the colour is read after the styles are applied again.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&handle, &enter);
    EXPECT_TRUE(divider->hasPseudoClass("hover"));
    scene->applyCss();
    EXPECT_EQ(colour(), "#ff0000ff");

    split->setOrientation(Orientation::VERTICAL);
    scene->applyCss();
    // The :vertical rule now supplies the padding, and top and bottom count: 3 + 3.
    EXPECT_EQ(splitter.handleWidth(), 6);

    split->getItems().removeAt(0);
    EXPECT_EQ(split->getDividers().size(), 1u);
    EXPECT_EQ(divider->getParent(), split);  // the first divider stays
    split->getItems().clear();
    EXPECT_TRUE(split->getDividers().empty());
    EXPECT_EQ(divider->getParent(), nullptr);
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
