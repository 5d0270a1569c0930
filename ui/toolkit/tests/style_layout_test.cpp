// The layout values a style sets: a region's and a control's sizes, a box's
// spacing and alignment, a stack's alignment, each over what code set and
// given back to code once the style drops it, a tab header the style
// collapses; and the cursor over a node.

#include <gtest/gtest.h>

#include <QCursor>
#include <QSize>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <string>

#include "ui/toolkit/geometry.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/tab_pane.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"
#include "ui/toolkit/tests/layout_leaves.hpp"

namespace vesk::ui::toolkit {
namespace {

using testing::Bounds;
using testing::boundsOf;
using testing::Leaf;
using StyleLayoutTest = testing::OffscreenToolkit;

std::string sheetAddress(const std::string& css) {
  return "data:text/css," + QUrl::toPercentEncoding(QString::fromStdString(css)).toStdString();
}

// Styles and lays out the scene's tree, as a pulse would.
void styleAndLayOut(Scene& scene) {
  scene.applyCss();
  scene.getRoot()->resizeRelocate(0, 0, scene.getWidth(), scene.getHeight());
  scene.getRoot()->layout();
}

TEST_F(StyleLayoutTest, StyleSizesWinOverCodeUntilTheStyleDropsThem) {
  onUi([] {
    auto root = VBox::create();
    auto region = Pane::create();
    auto control = Leaf::create(QSize(50, 20));
    root->getChildren().addAll({region, control});
    auto scene = Scene::create(root, 300, 200);
    scene->getStylesheets().add(sheetAddress(
        ".sized { -fx-font-size: 20px; -fx-min-width: 30; -fx-pref-width: 2em; -fx-max-width: 50px;"
        " -fx-min-height: 0; -fx-pref-height: 12; -fx-max-height: 12; }"
        ".computed { -fx-pref-width: -1; }"
        ".button-like { -fx-min-height: 32px; -fx-pref-height: 32px; -fx-max-height: 32px; -fx-pref-width: 1e2px; }"
        ".broken { -fx-pref-width: 4 5; -fx-max-width: red; }"));
    region->getStyleClass().add("sized");
    region->setPrefWidth(100);
    control->getStyleClass().add("button-like");
    styleAndLayOut(*scene);
    EXPECT_EQ(region->getMinWidth(), 30);
    EXPECT_EQ(region->getPrefWidth(), 40);  // 2em at 20px
    EXPECT_EQ(region->getMaxWidth(), 50);
    EXPECT_EQ(region->getMinHeight(), 0);
    // The column fills its width up to the region's maximum, and keeps the control at its fixed height.
    EXPECT_EQ(boundsOf(*region), (Bounds{0, 0, 50, 12}));
    EXPECT_EQ(boundsOf(*control), (Bounds{0, 12, 100, 32}));

    // Code's write holds only once the style no longer sets the size.
    region->setPrefWidth(120);
    EXPECT_EQ(region->getPrefWidth(), 40);
    region->getStyleClass().clear();
    region->getStyleClass().add("computed");
    styleAndLayOut(*scene);
    EXPECT_EQ(region->getPrefWidth(), Region::USE_COMPUTED_SIZE);  // a negative size is the computed one
    EXPECT_EQ(region->getMaxWidth(), Region::USE_COMPUTED_SIZE);
    region->getStyleClass().set(0, "broken");
    styleAndLayOut(*scene);
    EXPECT_EQ(region->getPrefWidth(), 120);
    EXPECT_EQ(region->getMaxWidth(), Region::USE_COMPUTED_SIZE);
    EXPECT_EQ(boundsOf(*region), (Bounds{0, 0, 300, 0}));
  });
}

TEST_F(StyleLayoutTest, ABoxTakesItsSpacingAndAlignmentAndAStackItsAlignmentFromTheStyle) {
  onUi([] {
    auto root = VBox::create();
    auto row = HBox::create();
    auto stack = StackPane::create();
    auto a = Leaf::create(QSize(40, 10));
    auto b = Leaf::create(QSize(60, 20));
    auto c = Leaf::create(QSize(30, 30));
    row->getChildren().addAll({a, b});
    stack->getChildren().add(c);
    stack->setPrefSize(100, 100);
    row->setPrefHeight(50);
    root->getChildren().addAll({row, stack});
    auto scene = Scene::create(root, 300, 150);
    scene->getStylesheets().add(
        sheetAddress(".row { -fx-spacing: 8; -fx-alignment: center-right; } .stack { -fx-alignment: bottom-left; }"
                     ".negative { -fx-spacing: -4; -fx-alignment: middle; }"));
    row->setSpacing(2);
    row->getStyleClass().add("row");
    stack->getStyleClass().add("stack");
    styleAndLayOut(*scene);
    EXPECT_EQ(row->getSpacing(), 8);
    EXPECT_EQ(row->getAlignment(), Pos::CENTER_RIGHT);
    // 40 + 8 + 60 = 108 at the right of 300; each child centred in the row's 50.
    EXPECT_EQ(boundsOf(*a), (Bounds{192, 20, 40, 10}));
    EXPECT_EQ(boundsOf(*b), (Bounds{240, 15, 60, 20}));
    EXPECT_EQ(boundsOf(*c), (Bounds{0, 70, 30, 30}));

    // Values of the wrong kind leave code's in force.
    row->getStyleClass().set(0, "negative");
    stack->getStyleClass().clear();
    styleAndLayOut(*scene);
    EXPECT_EQ(row->getSpacing(), 2);
    EXPECT_EQ(row->getAlignment(), Pos::TOP_LEFT);
    EXPECT_EQ(boundsOf(*b), (Bounds{42, 0, 60, 20}));
    EXPECT_EQ(boundsOf(*c), (Bounds{135, 35, 30, 30}));
  });
}

// The kit's rule for a headerless tab pane, from a parent's sheet, through a
// child combinator: the header takes no room, and the pages all of it.
TEST_F(StyleLayoutTest, AHeaderlessTabPaneGetsAHeaderOfHeightZeroFromTheStyle) {
  onUi([] {
    auto root = StackPane::create();
    auto frame = StackPane::create();
    auto tabs = TabPane::create();
    tabs->getTabs().addAll({Tab::create("One", Pane::create()), Tab::create("Two", Pane::create())});
    frame->getChildren().add(tabs);
    root->getChildren().add(frame);
    auto scene = Scene::create(root, 400, 300);
    frame->getStylesheets().add(sheetAddress(
        ".vesk-tabs-headerless > .tab-header-area { -fx-min-height: 0; -fx-pref-height: 0; -fx-max-height: 0;"
        " -fx-padding: 0 }"));
    styleAndLayOut(*scene);
    EXPECT_GT(tabs->headerArea()->getHeight(), 0);

    tabs->getStyleClass().add("vesk-tabs-headerless");
    styleAndLayOut(*scene);
    EXPECT_EQ(tabs->headerArea()->getHeight(), 0);
    EXPECT_EQ(boundsOf(*tabs->contentArea()), (Bounds{0, 0, 400, 300}));
  });
}

TEST_F(StyleLayoutTest, TheStyleSetsTheCursorOverANodeAndGivesItBack) {
  onUi([] {
    auto root = VBox::create();
    auto button = Button::create("OK");
    auto pane = Pane::create();
    root->getChildren().addAll({button, pane});
    auto scene = Scene::create(root, 200, 100);
    scene->getStylesheets().add(
        sheetAddress(".button { -fx-cursor: hand; } .resize { -fx-cursor: ne-resize; } .unset { -fx-cursor: null; }"));
    pane->getStyleClass().add("resize");
    scene->applyCss();
    EXPECT_EQ(button->widget()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(pane->widget()->cursor().shape(), Qt::SizeBDiagCursor);
    EXPECT_FALSE(root->widget()->testAttribute(Qt::WA_SetCursor));

    pane->getStyleClass().set(0, "unset");
    scene->applyCss();
    EXPECT_FALSE(pane->widget()->testAttribute(Qt::WA_SetCursor));
    EXPECT_TRUE(button->widget()->testAttribute(Qt::WA_SetCursor));
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
