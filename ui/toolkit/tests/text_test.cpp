// The text shape: its fill from the style, a looked-up colour followed
// through a redefinition, and code's fill beneath the style's.

#include <gtest/gtest.h>

#include <memory>

#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"
#include "ui/toolkit/text.hpp"

namespace vesk::ui::toolkit {
namespace {

using TextTest = testing::OffscreenToolkit;

TEST_F(TextTest, TheFillTheStyleGivesWinsAndFollowsALookedUpColour) {
  onUi([] {
    auto root = Pane::create();
    auto text = Text::create("水印");
    root->getChildren().add(text);
    auto scene = Scene::create(root, 100, 40);
    EXPECT_EQ(text->getFillColor(), QColor(Qt::black));
    EXPECT_EQ(text->hostClass()->binaryName(), "javafx.scene.text.Text");
    int changes = 0;
    text->fillColorProperty().addListener(InvalidationListener::of([&](Observable&) { ++changes; }));
    root->setStyle("-vesk-muted: #808080;");
    text->setStyle("-fx-fill: -vesk-muted;");
    scene->applyCss();
    EXPECT_EQ(text->getFillColor(), QColor("#808080"));
    root->setStyle("-vesk-muted: #C0C0C0;");  // a theme change
    scene->applyCss();
    EXPECT_EQ(text->getFillColor(), QColor("#C0C0C0"));
    text->setFillColor(QColor("#FF0000"));  // beneath the style's
    EXPECT_EQ(text->getFillColor(), QColor("#C0C0C0"));
    text->setStyle("");
    scene->applyCss();
    EXPECT_EQ(text->getFillColor(), QColor("#FF0000"));
    EXPECT_EQ(changes, 3);
    EXPECT_GT(text->prefWidth(-1), 0);
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
