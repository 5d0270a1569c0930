// What a labeled control shows beside its text and how it answers the user:
// the graphic placed by the content display and gap (set by code or by the
// style), the sizes that make room for it, the armed state of a held
// button, its tool tip and accessible text, and the icon's colour.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPoint>
#include <QRect>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/indicators.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/testing/control_events.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"
#include "ui/toolkit/tooltip.hpp"

namespace vesk::ui::toolkit {
namespace {

using LabeledGraphicTest = testing::OffscreenToolkit;

// Equal minimum, preferred and maximum sizes pin the holder to the given side, so the tests can
// count on its exact width whatever room the control has.
std::shared_ptr<StackPane> square(double side) {
  auto holder = StackPane::create();
  holder->setMinSize(side, side);
  holder->setPrefSize(side, side);
  holder->setMaxSize(side, side);
  return holder;
}

// Lays the control out at its preferred size, alone in a scene.
void layOut(const std::shared_ptr<Labeled>& control, Scene& scene) {
  // The order matters. The style sets the font and padding that the preferred size is worked out
  // from, and layout() places the graphic inside the size just given.
  scene.applyCss();
  control->resizeRelocate(0, 0, control->prefWidth(-1), control->prefHeight(-1));
  control->layout();
}

TEST_F(LabeledGraphicTest, TheGraphicGoesWhereTheContentDisplaySaysAndTheSizesMakeRoomForIt) {
  onUi([] {
    // Long enough for a button wider than its style's least width.
    const std::string text = "Refresh the workspace list";
    const std::vector<std::shared_ptr<Labeled>> controls{Button::create(text), Label::create(text)};
    for (const auto& control : controls) {
      SCOPED_TRACE(std::string(control->typeSelector()));
      auto root = StackPane::create();
      root->getChildren().add(control);
      auto scene = Scene::create(root, 400, 200);
      layOut(control, *scene);
      // The width with text alone is the measure for what follows: a graphic of 20 and a gap of 8
      // add 28, and one of 30 adds 38.
      const double textWidth = control->prefWidth(-1);

      auto graphic = square(20);
      control->setGraphic(graphic);
      control->setGraphicTextGap(8);
      // Setting the graphic also makes it a child of the control, and its only one: the text is
      // not a child node.
      EXPECT_EQ(graphic->getParent(), control);
      EXPECT_EQ(control->childNodes().size(), 1u);
      layOut(control, *scene);
      EXPECT_DOUBLE_EQ(control->prefWidth(-1), textWidth + 28);
      EXPECT_GE(control->prefHeight(-1), 20);
      EXPECT_EQ(graphic->getWidth(), 20);
      // Before the text, the gap between them, centred across.
      const double graphicRight = graphic->getLayoutX() + 20;
      EXPECT_GE(graphic->getLayoutX(), 0);
      EXPECT_NEAR(graphic->getLayoutY() + 10, control->getHeight() / 2, 1);

      // The graphic's own size reaches the control's at once.
      graphic->setPrefSize(30, 30);
      graphic->setMinSize(30, 30);
      graphic->setMaxSize(30, 30);
      // No layout pass has run since the graphic grew, so a preferred width remembered from before
      // would fail here.
      EXPECT_DOUBLE_EQ(control->prefWidth(-1), textWidth + 38);

      control->setContentDisplay(ContentDisplay::RIGHT);
      layOut(control, *scene);
      // graphicRight is where the graphic used to end, ahead of the text. Anything further right
      // means that the two have changed places.
      EXPECT_GT(graphic->getLayoutX(), graphicRight);  // after the text now

      control->setContentDisplay(ContentDisplay::GRAPHIC_ONLY);
      layOut(control, *scene);
      EXPECT_LT(control->prefWidth(-1), textWidth);
      EXPECT_EQ(control->getText(), text);  // kept, only not shown
      // isVisibleTo() asks whether the graphic would show if the control did, so the answer does
      // not depend on a window being open.
      EXPECT_TRUE(graphic->widget()->isVisibleTo(control->widget()));

      control->setContentDisplay(ContentDisplay::TEXT_ONLY);
      layOut(control, *scene);
      // The width is back to the text's alone: a hidden graphic takes its gap away with it.
      EXPECT_DOUBLE_EQ(control->prefWidth(-1), textWidth);
      EXPECT_FALSE(graphic->widget()->isVisibleTo(control->widget()));

      // A graphic taken into a pane leaves the control, and the control lets it go.
      control->setContentDisplay(ContentDisplay::LEFT);
      // A node has one parent at a time. Adding the graphic to the pane empties the control's
      // property, and setting it on the control again takes it out of the pane's children.
      root->getChildren().add(graphic);
      EXPECT_EQ(control->getGraphic(), nullptr);
      EXPECT_EQ(graphic->getParent(), root);
      control->setGraphic(graphic);
      EXPECT_FALSE(root->getChildren().contains(graphic));
      control->setGraphic(nullptr);
      EXPECT_EQ(graphic->getParent(), nullptr);
      EXPECT_DOUBLE_EQ(control->prefWidth(-1), textWidth);
      // The root holds the control, so taking it as a graphic would close the tree into a loop.
      EXPECT_THROW(control->setGraphic(root), core::InvalidArgumentFailure);  // its own ancestor
    }
  });
}

TEST_F(LabeledGraphicTest, TheStyleSetsTheLabeledPropertiesOverWhatCodeSet) {
  onUi([] {
    auto button = Button::create("Save");
    auto label = Label::create("A long description");
    auto root = VBox::create();
    root->getChildren().addAll({button, label});
    auto scene = Scene::create(root, 300, 200);
    // The gap is in em and counts against the font size from the same rule: 1.5 x 10px = 15.
    scene->getStylesheets().add(
        "data:text/css,.styled { -fx-content-display: graphic-only; -fx-graphic-text-gap: 1.5em; "
        "-fx-wrap-text: true; -fx-text-alignment: center; -fx-font-size: 10px; }");
    button->setGraphicTextGap(8);
    button->getStyleClass().add("styled");
    label->getStyleClass().add("styled");
    scene->applyCss();
    EXPECT_EQ(button->getContentDisplay(), ContentDisplay::GRAPHIC_ONLY);
    EXPECT_DOUBLE_EQ(button->getGraphicTextGap(), 15);
    EXPECT_TRUE(label->isWrapText());
    EXPECT_EQ(label->getTextAlignment(), TextAlignment::CENTER);
    // The write is not lost. It is kept beneath the style's value and comes back as 2, not the
    // earlier 8, once the style class is gone.
    button->setGraphicTextGap(2);  // the style's still wins
    EXPECT_DOUBLE_EQ(button->getGraphicTextGap(), 15);

    button->getStyleClass().remove("styled");
    label->getStyleClass().remove("styled");
    scene->applyCss();
    // Code never set these, so without the style they fall back to their defaults.
    EXPECT_EQ(button->getContentDisplay(), ContentDisplay::LEFT);
    EXPECT_DOUBLE_EQ(button->getGraphicTextGap(), 2);
    EXPECT_FALSE(label->isWrapText());
    EXPECT_EQ(label->getTextAlignment(), TextAlignment::LEFT);
  });
}

TEST_F(LabeledGraphicTest, TheAlignmentPlacesTextAndGraphicInAWiderControl) {
  onUi([] {
    struct Case {
      std::shared_ptr<Labeled> control;
      Pos byDefault;
    };
    // The two controls differ in their default: a button centres its content, a label keeps it at
    // the left.
    const std::vector<Case> cases{{Button::create("Save"), Pos::CENTER}, {Label::create("Save"), Pos::CENTER_LEFT}};
    for (const auto& [control, byDefault] : cases) {
      SCOPED_TRACE(std::string(control->typeSelector()));
      auto root = Pane::create();
      root->getChildren().add(control);
      auto scene = Scene::create(root, 400, 200);
      scene->getStylesheets().add("data:text/css,.end { -fx-alignment: bottom-right; }");
      auto graphic = square(20);
      control->setGraphic(graphic);
      // Where the graphic sits in a control far wider and higher than its content.
      const auto place = [&] {
        // Styling comes first in each call, so a class added or removed just before it already
        // counts in this layout.
        scene->applyCss();
        control->resizeRelocate(0, 0, 300, 100);
        control->layout();
        const double x = graphic->getLayoutX() + 10;
        const double y = graphic->getLayoutY() + 10;
        // The middle of the graphic is sorted into thirds of the 300 by 100 control, split at 100
        // and 200 across and near 33 and 66 down. Exact positions would not do: the text shares
        // the row, so even a centred pair has its graphic left of the middle.
        return std::pair{x < 100   ? HPos::LEFT
                         : x > 200 ? HPos::RIGHT
                                   : HPos::CENTER,
                         y < 33   ? VPos::TOP
                         : y > 66 ? VPos::BOTTOM
                                  : VPos::CENTER};
      };
      EXPECT_EQ(control->getAlignment(), byDefault);
      EXPECT_EQ(place(), std::pair(hposOf(byDefault), vposOf(byDefault)));
      control->setAlignment(Pos::TOP_LEFT);
      EXPECT_EQ(place(), std::pair(HPos::LEFT, VPos::TOP));
      control->getStyleClass().add("end");  // the style wins over code
      EXPECT_EQ(place(), std::pair(HPos::RIGHT, VPos::BOTTOM));
      EXPECT_EQ(control->getAlignment(), Pos::BOTTOM_RIGHT);
      // With the class gone, the TOP_LEFT set by code applies again and not the control's default.
      control->getStyleClass().remove("end");
      EXPECT_EQ(place(), std::pair(HPos::LEFT, VPos::TOP));
    }
  });
}

TEST_F(LabeledGraphicTest, AButtonIsArmedWhileTheUserHoldsItDown) {
  onUi([] {
    auto button = Button::create("Hold");
    auto scene = Scene::create(button, 100, 40);
    scene->getStylesheets().add("data:text/css,.button:armed { -fx-opacity: 0.5; }");
    std::vector<bool> told;
    // The listener records the state after each change, so the list shows the order as well as the
    // number of changes.
    button->armedProperty().addListener(
        InvalidationListener::of([&](Observable&) { told.push_back(button->isArmed()); }));
    int actions = 0;
    button->setOnAction([&](ActionEvent&) { ++actions; });
    QWidget& widget = *button->widget();
    widget.resize(100, 40);
    const QPointF middle(50, 20);
    // Qt's last button argument is the set of buttons held after the event: the left one for the
    // press, none for the release.
    QMouseEvent press(QEvent::MouseButtonPress, middle, widget.mapToGlobal(middle), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
    EXPECT_TRUE(button->isArmed());
    EXPECT_TRUE(button->hasPseudoClass("armed"));
    // The pseudo-class changes at once, but the painted style follows only when the style is
    // applied again.
    scene->applyCss();
    EXPECT_DOUBLE_EQ(button->paintedStyle().opacity, 0.5);
    QMouseEvent release(QEvent::MouseButtonRelease, middle, widget.mapToGlobal(middle), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &release);
    EXPECT_FALSE(button->hasPseudoClass("armed"));
    EXPECT_EQ(actions, 1);

    // The space key arms it too, and a program can.
    testing::key(widget, Qt::Key_Space, " ");
    // One key stroke is a whole click: it adds one action, and one true and one false to the list.
    EXPECT_EQ(actions, 2);
    button->arm();
    button->arm();
    button->disarm();
    // Three pairs: the mouse, the space key and the calls from code. The second arm() in a row
    // changes nothing, so it adds no entry.
    EXPECT_EQ(told, (std::vector<bool>{true, false, true, false, true, false}));
  });
}

TEST_F(LabeledGraphicTest, TheToolTipFollowsItsTextAndTheAccessibleTextReplacesTheShownOne) {
  onUi([] {
    auto button = Button::create("Copy");
    auto tooltip = Tooltip::create("Copy");
    button->setTooltip(tooltip);
    EXPECT_EQ(button->widget()->toolTip().toStdString(), "Copy");
    // The widget holds a copy of the text as a string, so a later change to the tooltip has to be
    // passed on to it.
    tooltip->setText("Copy the address");
    EXPECT_EQ(button->widget()->toolTip().toStdString(), "Copy the address");
    button->setTooltip(nullptr);
    EXPECT_TRUE(button->widget()->toolTip().isEmpty());
    // A tooltip taken off must stop passing its text on, or this change would bring the tip back
    // to a button that no longer has one.
    tooltip->setText("gone");
    EXPECT_TRUE(button->widget()->toolTip().isEmpty());

    const auto accessibleName = [&] {
      // The name is read through Qt's accessibility interface, the way assistive tools get it, and
      // not from the property just set.
      return QAccessible::queryAccessibleInterface(button->widget())->text(QAccessible::Name).toStdString();
    };
    button->setAccessibleText(std::string("Copy the address"));
    EXPECT_EQ(accessibleName(), "Copy the address");
    // No value means there is no replacement, so the name comes from the shown text again.
    button->setAccessibleText(std::nullopt);
    EXPECT_EQ(accessibleName(), "Copy");
  });
}

TEST_F(LabeledGraphicTest, AnIconTakesItsColourFromTheIconColourOverTheTextFill) {
  onUi([] {
    auto icon = FontIcon::create("mdi2r-refresh");
    icon->setIconSize(24);
    auto root = StackPane::create();
    root->getChildren().add(icon);
    auto scene = Scene::create(root, 24, 24);
    // The sheet is a data URL, where a bare # would start a fragment, so colours are written with
    // %23. The accent is defined on the root and looked up from the icon through its parents.
    scene->getStylesheets().add(
        "data:text/css,.root { -vesk-accent: %23ff0000; } .font-icon { -fx-text-fill: %2300ff00; } "
        ".tinted { -fx-icon-color: -vesk-accent; }");
    icon->getStyleClass().add("tinted");
    scene->applyCss();
    ASSERT_TRUE(icon->iconColor().has_value());
    icon->resizeRelocate(0, 0, 24, 24);
    const auto colours = [&] {
      const QImage image = icon->widget()->grab().toImage();
      std::set<std::string> seen;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          // Only fully opaque pixels count, so the faint ones along the edges of the picture do
          // not add mixed colours to the set.
          if (image.pixelColor(x, y).alpha() == 255) seen.insert(testing::pixelName(image, x, y));
        }
      }
      return seen;
    };
    EXPECT_TRUE(colours().contains("#ffff0000"));
    EXPECT_FALSE(colours().contains("#ff00ff00"));
    icon->getStyleClass().remove("tinted");
    scene->applyCss();
    // Without the class the icon colour is unset, not merely equal to something else, and the text
    // fill shows through.
    EXPECT_FALSE(icon->iconColor().has_value());
    EXPECT_TRUE(colours().contains("#ff00ff00"));
    EXPECT_FALSE(colours().contains("#ffff0000"));
  });
}

// A button's face is its style's box, flat in its background colour up to
// its border, with a graphic or without; no platform bevel covers it.
TEST_F(LabeledGraphicTest, AButtonsFaceIsItsStylesBox) {
  onUi([] {
    auto root = HBox::create();
    auto plain = Button::create("plain");
    auto graphic = Button::create("graphic");
    graphic->setGraphic(square(12));
    root->getChildren().addAll({plain, graphic});
    auto scene = Scene::create(root, 240, 60);
    scene->getStylesheets().add(
        "data:text/css,.button { -fx-background-color: %230050AD; -fx-border-color: %2300397C; "
        "-fx-padding: 8 16; }");
    // The style has to be applied before layout(), because its padding of 8 and 16 goes into the
    // size of each button.
    root->resizeRelocate(0, 0, 240, 60);
    scene->applyCss();
    root->layout();
    const QImage image = root->widget()->grab().toImage();
    for (const auto& button : {plain, graphic}) {
      // The geometry is relative to the root's widget, which is also what was grabbed, so it can
      // be used directly as image coordinates.
      const QRect box = button->widget()->geometry();
      // Stops here if a button was not laid out: the points below would fall outside a box without
      // a real width.
      ASSERT_GT(box.width(), 20) << button->getText();
      // Inside the padding, clear of the border and the label.
      for (const QPoint& at : {QPoint(box.left() + 3, box.center().y()), QPoint(box.left() + 3, box.top() + 3),
                               QPoint(box.center().x(), box.bottom() - 2)}) {
        // Three pixels in is past the border but short of the 16 of padding at the side and the 8
        // at the top. QRect's bottom() is the last row inside the box, so two above it is still
        // within the lower padding.
        EXPECT_EQ(testing::pixelName(image, at.x(), at.y()), "#ff0050ad")
            << button->getText() << " " << at.x() << "," << at.y();
      }
      // The leftmost column of the box belongs to the border, which shows that the style's box
      // reaches the very edge of the widget.
      EXPECT_EQ(testing::pixelName(image, box.left(), box.center().y()), "#ff00397c") << button->getText();
    }
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
