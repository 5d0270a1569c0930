// The layout protocol over real nodes: box, stack and pane placement with
// insets, spacing, grow and alignment; explicit and computed sizes; controls
// held at their preferred size; wrapping text; unmanaged children; and
// right-to-left mirroring of the widgets.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QRect>
#include <QSize>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ui/toolkit/geometry.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"
#include "ui/toolkit/tests/layout_leaves.hpp"

namespace vesk::ui::toolkit {
namespace {

using testing::Bounds;
using testing::boundsOf;
using testing::Leaf;
using LayoutTest = testing::OffscreenToolkit;

constexpr double kLargest = std::numeric_limits<double>::max();

void layOut(Node& root, double width, double height) {
  root.resizeRelocate(0, 0, width, height);
  root.layout();
}

TEST_F(LayoutTest, AnHBoxPlacesItsChildrenByPaddingSpacingGrowAndAlignment) {
  onUi([&] {
    auto box = HBox::create();
    box->setPadding(Insets(10));
    box->setSpacing(5);
    auto a = Leaf::create(QSize(50, 20));
    auto b = Leaf::create(QSize(60, 30));
    auto c = Leaf::create(QSize(40, 10));
    box->getChildren().addAll({a, b, c});

    // 50 + 60 + 40 + 2 x 5 = 160 of 280; a control keeps its preferred
    // height (its maximum), and grows only once its maximum allows it.
    box->setHgrow(b, Priority::ALWAYS);
    layOut(*box, 300, 100);
    EXPECT_EQ(boundsOf(*a), (Bounds{10, 10, 50, 20}));
    EXPECT_EQ(boundsOf(*b), (Bounds{65, 10, 60, 30}));
    EXPECT_EQ(boundsOf(*c), (Bounds{130, 10, 40, 10}));

    b->setMaxSize(kLargest, kLargest);
    box->layout();
    EXPECT_EQ(boundsOf(*b), (Bounds{65, 10, 180, 80}));
    EXPECT_EQ(boundsOf(*c), (Bounds{250, 10, 40, 10}));

    // SOMETIMES children share what the ALWAYS ones leave beyond their maximum.
    b->setMaxWidth(100);
    a->setMaxWidth(kLargest);
    box->setHgrow(a, Priority::SOMETIMES);
    box->layout();
    EXPECT_EQ(boundsOf(*a), (Bounds{10, 10, 130, 20}));
    EXPECT_EQ(boundsOf(*b), (Bounds{145, 10, 100, 80}));

    box->setHgrow(a, Priority::NEVER);
    box->setHgrow(b, Priority::NEVER);
    b->setMaxWidth(Region::USE_COMPUTED_SIZE);
    box->setAlignment(Pos::BOTTOM_RIGHT);
    box->setFillHeight(false);
    b->setMaxHeight(-1);
    box->layout();
    EXPECT_EQ(boundsOf(*a), (Bounds{130, 70, 50, 20}));
    EXPECT_EQ(boundsOf(*b), (Bounds{185, 60, 60, 30}));
    EXPECT_EQ(boundsOf(*c), (Bounds{250, 80, 40, 10}));

    // Too little room takes the same from every child, down to its minimum.
    auto narrow = HBox::create();
    auto d = Leaf::create(QSize(80, 10), QSize(30, 10));
    auto e = Leaf::create(QSize(80, 10), QSize(45, 10));
    narrow->getChildren().addAll({d, e});
    layOut(*narrow, 100, 10);
    EXPECT_EQ(boundsOf(*d), (Bounds{0, 0, 50, 10}));
    EXPECT_EQ(boundsOf(*e), (Bounds{50, 0, 50, 10}));
    layOut(*narrow, 70, 10);
    EXPECT_EQ(boundsOf(*d), (Bounds{0, 0, 30, 10}));
    EXPECT_EQ(boundsOf(*e), (Bounds{30, 0, 45, 10}));
  });
}

TEST_F(LayoutTest, BoxesAnswerTheirSizesFromTheirChildrenAndExplicitSizesWin) {
  onUi([&] {
    auto column = VBox::create();
    column->setPadding(Insets(1, 2, 3, 4));
    column->setSpacing(10);
    auto a = Leaf::create(QSize(50, 20), QSize(10, 5));
    auto b = Leaf::create(QSize(70, 30), QSize(20, 6));
    column->getChildren().addAll({a, b});
    EXPECT_EQ(column->prefWidth(-1), 6 + 70);
    EXPECT_EQ(column->prefHeight(-1), 4 + 20 + 10 + 30);
    EXPECT_EQ(column->minWidth(-1), 6 + 20);
    EXPECT_EQ(column->minHeight(-1), 4 + 5 + 10 + 6);
    EXPECT_EQ(column->maxWidth(-1), kLargest);
    // A control's maximum is its preferred size.
    EXPECT_EQ(a->maxWidth(-1), 50);
    EXPECT_EQ(a->maxHeight(-1), 20);

    b->setPrefHeight(100);
    EXPECT_EQ(b->prefHeight(-1), 100);
    EXPECT_EQ(column->prefHeight(-1), 4 + 20 + 10 + 100);
    column->setPrefWidth(300);
    EXPECT_EQ(column->prefWidth(-1), 300);
    column->setPrefWidth(Region::USE_COMPUTED_SIZE);
    EXPECT_EQ(column->prefWidth(-1), 76);

    // With fillWidth a child stretches only as far as its maximum lets it.
    a->setMaxWidth(kLargest);
    layOut(*column, 200, 300);
    EXPECT_EQ(boundsOf(*a), (Bounds{4, 1, 194, 20}));
    EXPECT_EQ(boundsOf(*b), (Bounds{4, 31, 70, 100}));
    column->setFillWidth(false);
    column->setAlignment(Pos::TOP_CENTER);
    column->layout();
    EXPECT_EQ(boundsOf(*a), (Bounds{76, 1, 50, 20}));
    EXPECT_EQ(boundsOf(*b), (Bounds{66, 31, 70, 100}));
  });
}

TEST_F(LayoutTest, AStackPaneAlignsItsChildrenAndStretchesThoseThatMayGrow) {
  onUi([&] {
    auto stack = StackPane::create();
    auto leaf = Leaf::create(QSize(50, 20));
    auto region = Pane::create();
    stack->getChildren().addAll({region, leaf});
    layOut(*stack, 200, 100);
    EXPECT_EQ(boundsOf(*leaf), (Bounds{75, 40, 50, 20}));
    EXPECT_EQ(boundsOf(*region), (Bounds{0, 0, 200, 100}));
    stack->setPadding(Insets(10));
    stack->setAlignment(Pos::BOTTOM_LEFT);
    stack->layout();
    EXPECT_EQ(boundsOf(*leaf), (Bounds{10, 70, 50, 20}));
    EXPECT_EQ(boundsOf(*region), (Bounds{10, 10, 180, 80}));
    EXPECT_EQ(stack->prefWidth(-1), 20 + 50);

    // A child's own alignment and margin win over the pane's, and its
    // margin counts in the pane's sizes; cleared, the pane's holds again.
    StackPane::setAlignment(leaf, Pos::BOTTOM_RIGHT);
    StackPane::setMargin(leaf, Insets(16));
    stack->layout();
    EXPECT_EQ(boundsOf(*leaf), (Bounds{200 - 10 - 16 - 50, 100 - 10 - 16 - 20, 50, 20}));
    EXPECT_EQ(boundsOf(*region), (Bounds{10, 10, 180, 80}));
    EXPECT_EQ(stack->prefWidth(-1), 20 + 16 + 50 + 16);
    EXPECT_EQ(StackPane::getAlignment(*leaf), Pos::BOTTOM_RIGHT);
    StackPane::setAlignment(leaf, std::nullopt);
    StackPane::setMargin(leaf, Insets());
    stack->layout();
    EXPECT_EQ(boundsOf(*leaf), (Bounds{10, 70, 50, 20}));
  });
}

TEST_F(LayoutTest, UnmanagedChildrenAreLeftWhereTheyAreAndTakeNoRoom) {
  onUi([&] {
    auto box = HBox::create();
    auto a = Leaf::create(QSize(50, 20));
    auto loose = Leaf::create(QSize(500, 500));
    auto b = Leaf::create(QSize(60, 20));
    box->getChildren().addAll({a, loose, b});
    loose->setManaged(false);
    loose->resizeRelocate(7, 8, 9, 10);
    layOut(*box, 300, 50);
    EXPECT_EQ(boundsOf(*b), (Bounds{50, 0, 60, 20}));
    EXPECT_EQ(boundsOf(*loose), (Bounds{7, 8, 9, 10}));
    EXPECT_EQ(box->prefWidth(-1), 110);
    EXPECT_EQ(loose->widget()->geometry(), QRect(7, 8, 9, 10));

    // A plain pane keeps its children where they are, at their preferred size.
    auto pane = Pane::create();
    auto free = Leaf::create(QSize(30, 40));
    pane->getChildren().add(free);
    free->resizeRelocate(15, 5, 1, 1);
    layOut(*pane, 100, 100);
    EXPECT_EQ(boundsOf(*free), (Bounds{15, 5, 30, 40}));
    EXPECT_EQ(pane->prefWidth(-1), 45);
  });
}

TEST_F(LayoutTest, AWrappingLabelsHeightFollowsTheWidthItIsGiven) {
  onUi([&] {
    auto label = testing::WrappingLabel::create(
        "Several words of text that cannot fit on one line of a narrow column, so they wrap");
    EXPECT_EQ(label->getContentBias(), Orientation::HORIZONTAL);
    EXPECT_EQ(Leaf::create(QSize(1, 1))->getContentBias(), std::nullopt);
    const double oneLine = label->prefHeight(-1);
    EXPECT_GT(label->prefHeight(80), oneLine);
    EXPECT_EQ(label->prefHeight(80), label->label().heightForWidth(80));

    auto column = VBox::create();
    auto below = Leaf::create(QSize(10, 10));
    label->setMaxWidth(kLargest);
    column->getChildren().addAll({label, below});
    EXPECT_EQ(column->getContentBias(), Orientation::HORIZONTAL);
    layOut(*column, 80, 400);
    const double wrapped = label->label().heightForWidth(80);
    EXPECT_EQ(boundsOf(*label), (Bounds{0, 0, 80, wrapped}));
    EXPECT_EQ(boundsOf(*below), (Bounds{0, wrapped, 10, 10}));
    EXPECT_EQ(column->prefHeight(80), wrapped + 10);
  });
}

TEST_F(LayoutTest, AWrappingLabelInAColumnTakesTheColumnsWidthAndWrapsOnlyPastIt) {
  struct Case {
    const char* name;
    std::string text;
    bool wrap;
    bool wraps;       // whether the text is longer than the column
    int padding = 0;  // the contents margins a style's padding gives each side
  };
  const std::string longLine = "登录后可以在这里查看所有的会话记录，并且可以随时导出或者删除其中任何一条不再需要的记录";
  const Case cases[] = {
      {"a long line of ideographs", longLine, true, true},
      {"a long line of words",
       "Several words of text that are far too many for one line of this column, so they wrap at its edge", true, true},
      {"a padded long line", longLine, true, true, 8},
      {"a padded short text", "登录", true, false, 8},
      {"a short text", "登录", true, false},
      {"a text of two short lines", "第一行\n第二行", true, false},
      {"an empty text", "", true, false},
      {"a label that does not wrap", longLine, false, false},
  };
  constexpr double kColumn = 300;
  onUi([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      auto label = Label::create(c.text);
      label->setWrapText(c.wrap);
      // The same text not wrapping: what the label prefers.
      auto unwrapped = Label::create(c.text);
      for (Label* each : {label.get(), unwrapped.get()}) {
        each->widget()->setContentsMargins(c.padding, c.padding, c.padding, c.padding);
      }
      const QSize oneLine = unwrapped->widget()->sizeHint();
      EXPECT_EQ(label->prefWidth(-1), oneLine.width());
      EXPECT_EQ(label->prefHeight(-1), oneLine.height());

      auto column = VBox::create();
      column->getChildren().add(label);
      layOut(*column, kColumn, 1000);
      const double width = c.wraps ? kColumn : oneLine.width();
      const double height = c.wraps ? label->widget()->heightForWidth(kColumn) : oneLine.height();
      EXPECT_EQ(boundsOf(*label), (Bounds{0, 0, width, height}));
      if (c.wraps) {
        EXPECT_GT(height, oneLine.height());
      }
      EXPECT_EQ(column->prefHeight(kColumn), height);
    }
  });
}

TEST_F(LayoutTest, ARightToLeftPaneMirrorsItsChildrensWidgetsAndLeavesTheirLayoutAlone) {
  onUi([&] {
    auto box = HBox::create();
    auto a = Leaf::create(QSize(50, 20));
    auto inner = HBox::create();
    auto b = Leaf::create(QSize(30, 20));
    inner->getChildren().add(b);
    box->getChildren().addAll({a, inner});
    layOut(*box, 300, 20);
    EXPECT_EQ(a->widget()->geometry(), QRect(0, 0, 50, 20));
    EXPECT_EQ(inner->widget()->geometry(), QRect(50, 0, 30, 20));

    box->setNodeOrientation(NodeOrientation::RIGHT_TO_LEFT);
    EXPECT_EQ(inner->getEffectiveNodeOrientation(), NodeOrientation::RIGHT_TO_LEFT);
    box->layout();
    EXPECT_EQ(boundsOf(*a), (Bounds{0, 0, 50, 20}));
    EXPECT_EQ(a->widget()->geometry(), QRect(250, 0, 50, 20));
    EXPECT_EQ(inner->widget()->geometry(), QRect(220, 0, 30, 20));
    EXPECT_EQ(b->widget()->geometry(), QRect(0, 0, 30, 20));  // the inner box is exactly as wide
    EXPECT_EQ(a->widget()->layoutDirection(), Qt::RightToLeft);

    // A wider box moves the mirrored children with its right edge.
    layOut(*box, 400, 20);
    EXPECT_EQ(a->widget()->geometry(), QRect(350, 0, 50, 20));

    // A child that sets its own direction lays its children out its own way.
    inner->setNodeOrientation(NodeOrientation::LEFT_TO_RIGHT);
    inner->setMinWidth(100);
    box->layout();
    EXPECT_EQ(inner->widget()->geometry(), QRect(250, 0, 100, 20));
    EXPECT_EQ(b->widget()->geometry(), QRect(0, 0, 30, 20));
    box->setNodeOrientation(NodeOrientation::INHERIT);
    EXPECT_EQ(a->widget()->geometry(), QRect(0, 0, 50, 20));
  });
}

// A widget's hints are read again only when something that makes them
// changed: a parent's resize keeps them, while the control's own layout
// request, a font change and a shown widget's new hints each bring the new
// ones into the next pass.
TEST_F(LayoutTest, WidgetHintsHoldAcrossPassesUntilTheNodeReallyChanges) {
  onUi([] {
    auto box = VBox::create();
    auto leaf = Leaf::create(QSize(40, 20));
    auto& widget = static_cast<testing::HintWidget&>(*leaf->widget());
    box->getChildren().add(leaf);
    layOut(*box, 200, 100);
    EXPECT_EQ(boundsOf(*leaf), (Bounds{0, 0, 40, 20}));
    const int reads = widget.reads;
    layOut(*box, 210, 100);
    layOut(*box, 200, 100);
    EXPECT_EQ(widget.reads, reads);

    // The control asks for a layout when its content changes.
    widget.pref = QSize(50, 30);
    leaf->requestLayout();
    box->layout();
    EXPECT_EQ(boundsOf(*leaf), (Bounds{0, 0, 50, 30}));

    QFont font = widget.font();
    font.setPointSize(font.pointSize() + 4);
    const int beforeFont = widget.reads;
    widget.setFont(font);
    EXPECT_EQ(leaf->prefWidth(-1), 50);
    EXPECT_GT(widget.reads, beforeFont);

    // Shown, the widget tells its parent's widget, and through it the box.
    box->widget()->show();
    QCoreApplication::sendPostedEvents();
    widget.pref = QSize(60, 35);
    widget.updateGeometry();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_TRUE(box->isNeedsLayout());
    box->layout();
    EXPECT_EQ(boundsOf(*leaf), (Bounds{0, 0, 60, 35}));
    box->widget()->hide();
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
