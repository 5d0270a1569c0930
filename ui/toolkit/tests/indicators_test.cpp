// Separators, progress indicators and icons: how they take part in layout
// and how progress values show.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "ui/toolkit/combo_box_base.hpp"
#include "ui/toolkit/indicators.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::toolkit {
namespace {

using IndicatorsTest = testing::OffscreenToolkit;

// The maximum size is unbounded along the line and the preferred size across it. The VBox can
// therefore widen the flat separator to 300, and the HBox can raise the upright one to 200, while
// each keeps its own thickness.
TEST_F(IndicatorsTest, ASeparatorStretchesAlongItsLineOnly) {
  onUi([] {
    auto column = VBox::create();
    auto across = Separator::create();
    auto button = Button::create("确定");
    column->getChildren().addAll({across, button});
    // The column gets its own size first, then layout() hands sizes to the children. The widths
    // and heights below mean something only after both steps.
    column->resizeRelocate(0, 0, 300, 200);
    column->layout();
    EXPECT_EQ(across->getWidth(), 300);
    EXPECT_DOUBLE_EQ(across->getHeight(), across->prefHeight(-1));
    EXPECT_LT(button->getWidth(), 300);  // controls still keep to their preferred width

    auto row = HBox::create();
    auto upright = Separator::create(Orientation::VERTICAL);
    row->getChildren().add(upright);
    row->resizeRelocate(0, 0, 300, 200);
    row->layout();
    EXPECT_EQ(upright->getHeight(), 200);
    EXPECT_DOUBLE_EQ(upright->getWidth(), upright->prefWidth(-1));
    EXPECT_TRUE(upright->hasPseudoClass("vertical"));

    // Turning the separator swaps both pseudo-classes, so that no style for the old direction
    // still matches, and moves the unbounded maximum from the height to the width.
    upright->setOrientation(Orientation::HORIZONTAL);
    EXPECT_TRUE(upright->hasPseudoClass("horizontal"));
    EXPECT_FALSE(upright->hasPseudoClass("vertical"));
    EXPECT_EQ(upright->maxWidth(-1), std::numeric_limits<double>::max());
  });
}

// The held value and the shown one differ on purpose: 1.5 is kept as 1.5 but fills the bar at
// 1000. Negative values count as busy and are kept as written, so -0.5 stays -0.5, while NaN is
// replaced by the indeterminate constant.
TEST_F(IndicatorsTest, ProgressShowsAsABarOrAsBusy) {
  onUi([] {
    struct Case {
      double progress;
      double held;
      bool indeterminate;
      // The -1 in the busy cases is a filler; the loop does not read it for them.
      int shown;  // the bar's value, out of 1000
    };
    const Case cases[] = {
        {0.25, 0.25, false, 250}, {0.0, 0.0, false, 0},
        {1.5, 1.5, false, 1000},  {-1.0, -1.0, true, -1},
        {-0.5, -0.5, true, -1},   {std::nan(""), ProgressIndicator::INDETERMINATE_PROGRESS, true, -1},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.progress);
      // Starting at 0.5, a value none of the cases uses, makes each setProgress a real change.
      auto indicator = ProgressIndicator::create(0.5);
      indicator->setProgress(c.progress);
      EXPECT_EQ(indicator->getProgress(), c.held);
      EXPECT_EQ(indicator->isIndeterminate(), c.indeterminate);
      EXPECT_EQ(indicator->hasPseudoClass("indeterminate"), c.indeterminate);
      // The cast is unchecked, so it holds only while the indicator's widget is a QProgressBar.
      const auto* bar = static_cast<QProgressBar*>(indicator->widget());
      if (c.indeterminate) {
        EXPECT_EQ(bar->maximum(), 0);  // Qt's busy bar
      } else {
        EXPECT_EQ(bar->value(), c.shown);
      }
    }

    // Busy written twice, once as NaN, is one change.
    auto indicator = ProgressIndicator::create(0.5);
    // NaN is not equal even to itself. It has to become the constant before it is compared with
    // the held value, or the second write would count as another change.
    int changes = 0;
    indicator->progressProperty().addListener(InvalidationListener::of([&](Observable&) { ++changes; }));
    indicator->setProgress(std::nan(""));
    indicator->setProgress(std::nan(""));
    indicator->setProgress(ProgressIndicator::INDETERMINATE_PROGRESS);
    EXPECT_EQ(changes, 1);
  });
}

TEST_F(IndicatorsTest, AnIconTakesTheSquareItsSizeAsksFor) {
  onUi([] {
    auto icon = FontIcon::create("mdi2r-refresh");
    EXPECT_EQ(icon->getIconLiteral(), "mdi2r-refresh");
    EXPECT_EQ(icon->prefWidth(-1), FontIcon::DEFAULT_ICON_SIZE);
    // Laying out first clears the mark, so that the isNeedsLayout() below can come only from the
    // new size.
    icon->layout();
    icon->setIconSize(24);
    EXPECT_TRUE(icon->isNeedsLayout());
    // Minimum, preferred and maximum agree on both axes, which leaves a parent no room to stretch
    // or squeeze the square.
    for (double size : {icon->minWidth(-1), icon->prefWidth(-1), icon->maxWidth(-1), icon->minHeight(-1),
                        icon->prefHeight(-1), icon->maxHeight(-1)}) {
      EXPECT_EQ(size, 24);
    }
    // A negative size is accepted without a throw and asks for no room.
    icon->setIconSize(-4);
    EXPECT_EQ(icon->prefHeight(-1), 0);
  });
}

TEST_F(IndicatorsTest, AnIconDrawsItsLiteralsPictureInTheTextFill) {
  // The name starts after six characters, "mdi2", a letter and a dash, so "mdi2r-refresh" leads to
  // refresh.svg.
  for (const char* literal : {"mdi2r-refresh", "mdi2t-trash-can-outline", "mdi2l-link-variant-off"}) {
    EXPECT_EQ(iconPicturePath(literal), std::string(":/vesk/ui/toolkit/mdi/") + (literal + 6) + ".svg");
  }
  // What gets an empty path: no literal, no dash, no name, a letter that is not the name's first,
  // another leading digit, a capital, and slashes and dots, which would step out of the picture
  // folder.
  for (const char* literal :
       {"", "mdi2r", "mdi2r-", "mdi2x-refresh", "mdi3r-refresh", "mdi2r-Refresh", "mdi2r-r/../x"}) {
    EXPECT_EQ(iconPicturePath(literal), "") << literal;
  }
  onUi([] {
    auto root = Pane::create();
    auto plus = FontIcon::create("mdi2p-plus");
    // Its literal has the right form but there is no picture for it. It must then draw nothing,
    // which the sample at x = 44 checks.
    auto unknown = FontIcon::create("mdi2z-zebra");
    root->getChildren().addAll({plus, unknown});
    auto scene = Scene::create(root, 60, 30);
    root->setStyle("-fx-background-color: #FFFFFF;");
    plus->setStyle("-fx-text-fill: #FF0000; -fx-padding: 2;");
    plus->setIconSize(24);
    EXPECT_TRUE(plus->drawsPicture());
    EXPECT_FALSE(unknown->drawsPicture());
    root->widget()->resize(60, 30);
    // The 24 of the icon plus 2 of padding on both sides makes 28, so the middle of the plus is at
    // (14, 14). The unknown icon starts at 30, which puts its middle at (44, 14).
    plus->widget()->setGeometry(0, 0, 28, 28);
    unknown->widget()->setGeometry(30, 0, 28, 28);
    scene->applyCss();
    const QImage image = root->widget()->grab().toImage();
    // The cross of the plus, inside the padding, and the bare corners.
    EXPECT_EQ(testing::pixelName(image, 14, 14), "#ffff0000");
    // (14, 8) lies on the upright arm of the plus, and (5, 5) in the gap between two arms.
    EXPECT_EQ(testing::pixelName(image, 14, 8), "#ffff0000");
    EXPECT_EQ(testing::pixelName(image, 5, 5), "#ffffffff");
    EXPECT_EQ(testing::pixelName(image, 44, 14), "#ffffffff");
    // Another literal, another picture.
    plus->setIconLiteral("mdi2s-stop");
    EXPECT_TRUE(plus->drawsPicture());
    // No applyCss() comes between the new literal and this grab, so the red fill found earlier has
    // to carry over to the new picture. (9, 9) lies off the arms of a plus but inside the square.
    const QImage stop = root->widget()->grab().toImage();
    EXPECT_EQ(testing::pixelName(stop, 5, 5), "#ffffffff");
    EXPECT_EQ(testing::pixelName(stop, 9, 9), "#ffff0000");
  });
}

// The base's prompt reaches the box, and the editor of an editable one.
class Chooser final : public ComboBoxBase {
 public:
  // The base takes the box in its constructor, so comboBox() can be used in the body. Qt gives the
  // box its line edit once it is made editable.
  explicit Chooser(bool editable) : ComboBoxBase("ComboBox", makeWidget<QComboBox>(), {"combo-box-base"}) {
    comboBox()->setEditable(editable);
  }
  using ComboBoxBase::comboBox;
};

TEST_F(IndicatorsTest, AChoosersPromptTextShowsWhileNothingIsChosen) {
  onUi([] {
    // The box is already editable or not when the prompt is set, so in the second round one call
    // has to reach both the box and its line edit.
    for (bool editable : {false, true}) {
      auto chooser = std::make_shared<Chooser>(editable);
      chooser->setPromptText("请选择城市");
      EXPECT_EQ(chooser->comboBox()->placeholderText().toStdString(), "请选择城市");
      // lineEdit() is null for a box that is not editable.
      if (editable) {
        EXPECT_EQ(chooser->comboBox()->lineEdit()->placeholderText().toStdString(), "请选择城市");
      }
    }
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
