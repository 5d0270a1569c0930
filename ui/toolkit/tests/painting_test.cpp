// Painting from the computed style on Qt's offscreen platform: boxes read
// back as pixels, restyles that repaint only what a change reached, and
// stock widgets taking their palette and font from the style.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFont>
#include <QImage>
#include <QMargins>
#include <QObject>
#include <QPalette>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "ui/theme/color_math.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/node.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::toolkit {
namespace {

using PaintingTest = testing::OffscreenToolkit;

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
 public:
  // The widget becomes the counter's parent and deletes it, so the tests create counters with a
  // bare new and never delete them. They must not use one after its widget is gone.
  explicit PaintCounter(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // False passes the event on to the widget. True would swallow it, and the widget would never
    // paint.
    return false;
  }
  int paints = 0;
};

// Runs the event loop until `done` holds or five seconds passed.
bool pumpUntil(const std::function<bool()>& done) {
  // The condition is tested before any event is processed, so one that already holds returns at
  // once. The time limit keeps a repaint that never comes from hanging the test.
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // Asked once more because the loop may also have ended on the time limit; the result then tells
  // the caller which of the two it was.
  return done();
}

// Packs a style sheet into a data URL, so that a test needs no file. The encoding is required: a
// bare # from a colour or an id selector would begin the URL's fragment and cut the sheet short.
std::string sheet(const std::string& css) {
  return "data:text/css," + QUrl::toPercentEncoding(QString::fromStdString(css)).toStdString();
}

TEST_F(PaintingTest, BackgroundBorderAndOpacityArePaintedWhereTheStyleSaysAndRadiiLeaveCornersBare) {
  onUi([&] {
    auto root = Pane::create();
    auto box = Pane::create();
    auto strip = Pane::create();
    auto faded = Pane::create();
    root->getChildren().addAll({box, strip, faded});
    auto scene = Scene::create(root, 100, 60);
    scene->getStylesheets().add(
        sheet(".root { -fx-background-color: #FFFFFF; }"
              "#box { -fx-background-color: #FF0000; -fx-border-color: #0000FF; -fx-border-width: 2;"
              " -fx-background-radius: 10; -fx-border-radius: 10; }"
              "#strip { -fx-background-color: #00FF0080; -fx-border-color: transparent transparent #000000 transparent;"
              " -fx-border-width: 0 0 3 0; }"));
    box->setId("box");
    strip->setId("strip");
    faded->setStyle("-fx-background-color: #000000; -fx-opacity: 0.5;");
    // The rectangles are set by hand, in the root's coordinates, so the samples below do not
    // depend on any layout.
    faded->widget()->setGeometry(60, 40, 30, 15);
    root->widget()->resize(100, 60);
    box->widget()->setGeometry(10, 10, 40, 30);
    strip->widget()->setGeometry(60, 10, 30, 20);
    scene->applyCss();

    const QImage image = root->widget()->grab().toImage();
    // The box covers columns 10 to 49 and rows 10 to 39. Its border takes rows 10 and 11, the fill
    // starts at row 12, and the samples at (10, 10) and (49, 39) are its outermost corner pixels,
    // which the radius of 10 leaves unpainted.
    EXPECT_EQ(testing::pixelName(image, 30, 25), "#ffff0000");  // the box's inside
    EXPECT_EQ(testing::pixelName(image, 30, 10), "#ff0000ff");  // its top border, two pixels thick
    EXPECT_EQ(testing::pixelName(image, 30, 11), "#ff0000ff");
    EXPECT_EQ(testing::pixelName(image, 30, 12), "#ffff0000");
    EXPECT_EQ(testing::pixelName(image, 10, 25), "#ff0000ff");  // left border
    EXPECT_EQ(testing::pixelName(image, 10, 10), "#ffffffff");  // the rounded corner shows the root
    EXPECT_EQ(testing::pixelName(image, 49, 39), "#ffffffff");
    EXPECT_EQ(testing::pixelName(image, 5, 5), "#ffffffff");  // outside every box

    // A translucent fill over white, and only the bottom side's border.
    EXPECT_EQ(testing::pixelName(image, 75, 12), "#ff7fff7f");
    // The fill's alpha of 0x80 is 128 of 255, so white keeps 127 = 7f in red and blue while green
    // stays at ff. The top row has the same colour as the inside, which shows that no border is
    // drawn there.
    EXPECT_EQ(testing::pixelName(image, 75, 10), "#ff7fff7f");
    // The strip covers rows 10 to 29, and its bottom border of 3 takes rows 27 to 29. Row 30
    // already belongs to the root.
    EXPECT_EQ(testing::pixelName(image, 75, 27), "#ff000000");
    EXPECT_EQ(testing::pixelName(image, 75, 29), "#ff000000");
    EXPECT_EQ(testing::pixelName(image, 75, 30), "#ffffffff");
    EXPECT_EQ(strip->paintedStyle().insets(), (css::Insets{0, 0, 3, 0}));
    const int gray = image.pixelColor(75, 47).red();  // half of black over white
    EXPECT_NEAR(gray, 128, 2);
  });
}

TEST_F(PaintingTest, ALookedUpColourChangeRestylesAndRepaintsOnlyTheNodesItReaches) {
  onUi([&] {
    auto root = HBox::create();
    auto left = VBox::create();
    auto right = VBox::create();
    auto leftText = Label::create("left");
    auto rightText = Label::create("right");
    left->getChildren().add(leftText);
    right->getChildren().add(rightText);
    root->getChildren().addAll({left, right});
    left->getStyleClass().add("card");
    right->getStyleClass().add("card");
    auto scene = Scene::create(root, 200, 100);
    scene->getStylesheets().add(
        sheet(".root { -vesk-accent: #111111; } .card { -fx-background-color: -vesk-accent; }"));
    left->setPrefSize(100, 100);
    right->setPrefSize(100, 100);
    root->widget()->resize(200, 100);
    root->widget()->show();
    // Counters are attached only after show, and each belongs to its widget.
    auto* leftPaints = new PaintCounter(left->widget());
    auto* rightPaints = new PaintCounter(right->widget());
    auto* rightTextPaints = new PaintCounter(rightText->widget());
    // The first painting has to be over before anything is counted. The extra pass through the
    // event loop drains what is still queued, and only then are the counters set to zero.
    ASSERT_TRUE(pumpUntil([&] { return leftPaints->paints > 0 && rightPaints->paints > 0; }));
    QCoreApplication::processEvents();
    leftPaints->paints = rightPaints->paints = rightTextPaints->paints = 0;

    // The counter of style applications only grows, so the test keeps its present value and checks
    // differences from it.
    const std::uint64_t applied = scene->styleApplications();
    left->setStyle("-vesk-accent: #AA0000;");
    left->setStyle("-vesk-accent: #00AA00;");        // both changes are restyled in one pass
    EXPECT_EQ(scene->styleApplications(), applied);  // nothing is restyled or painted at once
    EXPECT_EQ(leftPaints->paints, 0);

    ASSERT_TRUE(pumpUntil([&] { return leftPaints->paints > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(scene->styleApplications() - applied, 2U);  // the left box and its label
    // The right box uses the same rule, but looks the colour up outside the left one, so neither
    // it nor its label may be repainted.
    EXPECT_EQ(rightPaints->paints, 0);
    EXPECT_EQ(rightTextPaints->paints, 0);
    const QImage image = root->widget()->grab().toImage();
    EXPECT_EQ(testing::pixelName(image, 50, 90), "#ff00aa00");
    EXPECT_EQ(testing::pixelName(image, 150, 90), "#ff111111");

    // A style that comes out the same schedules no repaint.
    leftPaints->paints = 0;
    // No rule mentions this class, yet adding it restyles the box and its label again, which
    // brings the count to 2 + 2 = 4. The test waits for that count because there is no paint event
    // to wait for.
    left->getStyleClass().add("unused");
    ASSERT_TRUE(pumpUntil([&] { return scene->styleApplications() - applied == 4U; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(leftPaints->paints, 0);
  });
}

TEST_F(PaintingTest, TextFillAndFontReachAStockWidgetFromTheUserAgentSheetAndTheTheme) {
  onUi([&] {
    auto root = VBox::create();
    auto plain = Label::create("plain");
    auto themed = VBox::create();
    auto title = Label::create("title");
    root->getChildren().addAll({plain, themed});
    themed->getChildren().add(title);
    auto scene = Scene::create(root, 200, 100);
    scene->applyCss();
    // The toolkit's own look.
    EXPECT_EQ(plain->widget()->palette().color(QPalette::WindowText).name().toStdString(), "#1c1c1c");
    // The size without any theme, against which the themed label's size is seen to differ.
    EXPECT_EQ(plain->widget()->font().pixelSize(), 14);

    // A theme's inline style on a pane reaches the label through the
    // toolkit's colours; a sheet sizes and weights its font.
    themed->setStyle("-fx-text-base-color:#00AA00FF;-fx-font-family:\"System\";-fx-font-size:18.0px;");
    scene->getStylesheets().add(sheet(".title { -fx-font-size: 1.5em; -fx-font-weight: bold; }"));
    title->getStyleClass().add("title");
    scene->applyCss();
    const QWidget* widget = title->widget();
    // The label has no colour of its own here; it comes from the text base colour set on the pane
    // above it. QColor's name leaves out the alpha, hence six digits.
    EXPECT_EQ(widget->palette().color(QPalette::WindowText).name().toStdString(), "#00aa00");
    // An em refers to the font size inherited from the themed pane: 1.5 * 18 = 27.
    EXPECT_EQ(widget->font().pixelSize(), 27);
    EXPECT_EQ(widget->font().weight(), QFont::Bold);
    EXPECT_EQ(widget->contentsMargins(), QMargins(0, 0, 0, 0));
    title->setStyle("-fx-padding: 2 4; -fx-border-color: red; -fx-border-width: 1 0 0 0;");
    scene->applyCss();
    // Padding "2 4" means 2 above and below and 4 on either side. The top border of 1 is added to
    // the padding, so the top margin is 2 + 1 = 3 and the others are the padding alone.
    EXPECT_EQ(widget->contentsMargins(), QMargins(4, 3, 4, 2));  // left, top, right, bottom
    // This label sits beside the themed pane and not inside it, so the pane's inline style must
    // not have reached it.
    EXPECT_EQ(plain->widget()->palette().color(QPalette::WindowText).name().toStdString(), "#1c1c1c");

    // An important declaration beats the inline style; an unknown property is ignored.
    scene->getStylesheets().add(sheet(".title { -fx-text-fill: #0000FF !important; -fx-glow: 3; }"));
    title->setStyle("-fx-text-fill: #FF0000;");
    scene->applyCss();
    EXPECT_EQ(widget->palette().color(QPalette::WindowText).name().toStdString(), "#0000ff");
  });
}

TEST_F(PaintingTest, TheUserAgentSheetResolvesEverywhereAndFollowsAThemesInlineStyle) {
  onUi([&] {
    auto root = VBox::create();
    auto themed = VBox::create();
    auto label = Label::create("text");
    auto button = Pane::create();
    auto input = Pane::create();
    button->getStyleClass().add("button");
    input->getStyleClass().add("text-input");
    root->getChildren().add(themed);
    themed->getChildren().addAll({label, button, input});
    auto scene = Scene::create(root, 200, 100);
    for (const auto& node : std::initializer_list<std::shared_ptr<Node>>{root, themed, label, button, input}) {
      // A value that could not be resolved, such as a colour looked up under a name nobody
      // defines, would be empty here. The message then names the property and the kind of node.
      for (const auto& [property, value] : scene->computedStyle(node)->properties()) {
        EXPECT_TRUE(value.has_value()) << property << " of " << node->typeSelector();
      }
    }

    // The inline style a theme gives a node.
    themed->setStyle(
        "-vesk-canvas:#F8F8F9FF;-vesk-surface:#F2F2F3FF;-vesk-surface-raised:#FFFFFFFF;-fx-base:#E2E2E3FF;"
        "-fx-background:#F2F2F3FF;-fx-control-inner-background:#FEFEFEFF;-fx-text-base-color:#161616FF;"
        "-fx-text-fill:#161616FF;-fx-focus-color:#11171CFF;-fx-faint-focus-color:transparent;"
        "-fx-font-family:\"System\";-fx-font-size:16.0px;");
    scene->applyCss();
    // Turns a missing colour into "none", so that it fails the comparison as text instead of
    // reading an empty optional.
    const auto hex = [](const std::optional<std::int32_t>& color) {
      return color ? theme::ColorMath::format(*color) : std::string("none");
    };
    EXPECT_EQ(hex(label->paintedStyle().textFill), "#161616FF");
    EXPECT_EQ(label->widget()->font().pixelSize(), 16);
    // The three nodes take their colours from different names of the theme: the button's
    // background follows -fx-base, and the input's follows -fx-control-inner-background.
    EXPECT_EQ(hex(button->paintedStyle().backgroundColor), "#E2E2E3FF");
    EXPECT_EQ(hex(button->paintedStyle().textFill), "#161616FF");
    EXPECT_EQ(hex(input->paintedStyle().backgroundColor), "#FEFEFEFF");
    // The focused state is set by hand, so no window has to take the focus. It shows in the
    // painted style only after the next CSS pass, when the border takes the theme's focus colour.
    input->pseudoClassStateChanged("focused", true);
    scene->applyCss();
    EXPECT_EQ(hex(input->paintedStyle().borderColors[0]), "#11171CFF");
    EXPECT_EQ(hex(root->paintedStyle().backgroundColor), "#F4F4F4FF");  // the toolkit's own, above the theme
  });
}

TEST_F(PaintingTest, ADropShadowIsPaintedByTheParentOutsideTheNode) {
  onUi([&] {
    auto root = Pane::create();
    auto card = Pane::create();
    root->getChildren().add(card);
    auto scene = Scene::create(root, 100, 100);
    // Root and card are both white, so a darker pixel can only come from the shadow.
    scene->getStylesheets().add(sheet(
        ".root { -fx-background-color: #FFFFFF; }"
        ".card { -fx-background-color: #FFFFFF; -fx-effect: dropshadow(gaussian, rgba(0, 0, 0, 0.5), 8, 0, 0, 4); }"));
    card->getStyleClass().add("card");
    root->widget()->resize(100, 100);
    // Leaves 30 pixels free on every side, enough room for the shadow to fade out within the root.
    card->widget()->setGeometry(30, 30, 40, 40);
    scene->applyCss();

    // The shadow falls outside the card's own widget, so it can be seen only in an image of the
    // parent.
    const QImage image = root->widget()->grab().toImage();
    // 0 is pure white. The shadow is black over white and therefore grey, so one colour channel is
    // enough; at half opacity it cannot go much above 128.
    const auto darkness = [&](int x, int y) { return 255 - image.pixelColor(x, y).red(); };
    EXPECT_EQ(darkness(50, 50), 0);                 // the card itself
    EXPECT_GT(darkness(50, 72), 40);                // just below it, where the offset throws the shadow
    EXPECT_GT(darkness(50, 72), darkness(50, 79));  // fading outwards
    // The card ends at row 69, so row 72 lies slightly farther from it than row 28 does from its
    // top at row 30. It is still darker, which only the downward offset of 4 explains.
    EXPECT_GT(darkness(50, 72), darkness(50, 28));  // offset downwards
    // An offset of 4 and a radius of 8 carry the shadow to about row 69 + 4 + 8 = 81, well short
    // of row 95.
    EXPECT_EQ(darkness(50, 95), 0);                 // beyond its reach
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
