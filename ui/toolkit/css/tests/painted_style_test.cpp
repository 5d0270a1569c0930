// Reading the painted properties out of computed styles: the shapes each
// property takes, lengths in em, the inherited font, and what is ignored.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/theme/color_math.hpp"
#include "ui/toolkit/css/painted_style.hpp"
#include "ui/toolkit/css/style_engine.hpp"
#include "ui/toolkit/css/stylesheet.hpp"
#include "ui/toolkit/css/tests/css_fakes.hpp"

namespace vesk::ui::toolkit::css {
namespace {

using testing::FakeNode;

// root > item, styled by `sheet`; the painted style of the item, whose
// parent's painted style is the root's.
PaintedStyle itemStyle(const std::string& sheet, const std::string& itemInline = {}) {
  // The root carries the class `root`, so a sheet can set inherited properties on it through
  // `.root` and style the child through `.item`.
  auto root = std::make_shared<FakeNode>("Pane", std::vector<std::string>{"root"});
  auto item = FakeNode::make("Label", root, {"item"});
  item->setStyle(itemInline);
  StyleEngine engine;
  engine.setSceneStylesheets({Stylesheet::parse(sheet)});
  // The root's painted style has to be built first, because the item takes its inherited font from
  // it. The null pointer says that the root has no parent to inherit from.
  const PaintedStyle rootStyle = paintedStyleOf(*engine.computedStyle(root), nullptr);
  return paintedStyleOf(*engine.computedStyle(item), &rootStyle);
}

// An unset colour prints as "none", which keeps it apart from a transparent one, "#00000000".
std::string hex(const std::optional<std::int32_t>& color) { return color ? theme::ColorMath::format(*color) : "none"; }

TEST(PaintedStyle, SidesAndCornersSpreadFromOneToFourValues) {
  struct Case {
    std::string value;
    Insets sides;
  };
  // Values go to top, right, bottom, left, and a missing one is taken from the opposite side, or
  // from the top if only one is given. So "1 2 3" gives left the 2 of right, and "2px 0.5em" gives
  // 2 and 0.5 * 14 = 7.
  const Case cases[] = {
      {"3", {3, 3, 3, 3}},       {"6 10", {6, 10, 6, 10}},    {"1 2 3", {1, 2, 3, 2}},
      {"1 2 3 4", {1, 2, 3, 4}}, {"2px 0.5em", {2, 7, 2, 7}},  // em counts the node's font size (14 by default)
  };
  for (const Case& c : cases) {
    // The same text feeds padding, radii and border widths, so one expected result serves all
    // three. The border colour is needed because widths without a colour are ignored.
    const PaintedStyle style = itemStyle(".item { -fx-padding: " + c.value + "; -fx-background-radius: " + c.value +
                                         "; -fx-border-color: red; -fx-border-width: " + c.value + "; }");
    EXPECT_EQ(style.padding, c.sides) << c.value;
    EXPECT_EQ(style.borderWidths, c.sides) << c.value;
    const CornerRadii radii{c.sides.top, c.sides.right, c.sides.bottom, c.sides.left};
    EXPECT_EQ(style.backgroundRadii, radii) << c.value;
    // The insets are border plus padding, which are equal here, so "3" gives 6 on each side.
    EXPECT_EQ(style.insets(), c.sides + c.sides) << c.value;
  }
}

TEST(PaintedStyle, BorderColoursGoPerSideAndWidthsCountOnlyWithAColour) {
  PaintedStyle style =
      itemStyle(".item { -fx-border-color: transparent transparent #102030 transparent; -fx-border-width: 0 0 1 0; }");
  // Colours are indexed in the order top, right, bottom, left, so index 2 is the third value, the
  // bottom one.
  EXPECT_EQ(hex(style.borderColors[0]), "#00000000");
  EXPECT_EQ(hex(style.borderColors[2]), "#102030FF");
  EXPECT_EQ(style.borderWidths, (Insets{0, 0, 1, 0}));

  // A colour alone is one pixel wide; a width alone is no border at all.
  style = itemStyle(".item { -fx-border-color: #102030; }");
  EXPECT_EQ(style.borderWidths, (Insets{1, 1, 1, 1}));
  style = itemStyle(".item { -fx-border-width: 4; -fx-border-radius: 6; -fx-padding: 2; }");
  EXPECT_FALSE(style.hasBorder());
  // The width of 4 is dropped for want of a colour, so the insets below are the padding of 2
  // alone.
  EXPECT_EQ(style.borderWidths, Insets{});
  EXPECT_EQ(style.insets(), (Insets{2, 2, 2, 2}));
}

TEST(PaintedStyle, LookedUpColoursRgbaAndShadowsResolve) {
  const PaintedStyle style = itemStyle(
      ".root { -vesk-focus: #336699; -vesk-text: rgba(255, 0, 0, 0.5); }"
      ".item { -fx-text-fill: -vesk-text; -fx-background-color: -vesk-focus;"
      " -fx-effect: dropshadow(gaussian, -vesk-focus, 12, 0.25, 1, 4); -fx-opacity: 0.65; }");
  EXPECT_EQ(hex(style.textFill), "#FF000080");
  EXPECT_EQ(hex(style.backgroundColor), "#336699FF");
  // Stops the test here if there is no shadow, because the next check dereferences it.
  ASSERT_TRUE(style.shadow);
  // The numbers keep the order of the declaration after the colour: 12, 0.25, then the offsets 1
  // and 4.
  EXPECT_EQ(*style.shadow, (Shadow{theme::ColorMath::parse("#336699"), 12, 0.25, 1, 4}));
  EXPECT_DOUBLE_EQ(style.opacity, 0.65);
}

TEST(PaintedStyle, TheFontIsInheritedAndEmCountsTheParentsSize) {
  const PaintedStyle style = itemStyle(
      ".root { -fx-font-family: \"Noto Sans\"; -fx-font-size: 20px; -fx-font-weight: bold; }"
      ".item { -fx-font-size: 1.5em; -fx-padding: 1em; }");
  // The item's font size is 1.5 * 20 = 30, counted from the parent's size, while family and weight
  // are inherited unchanged.
  EXPECT_EQ(style.font, (Font{"Noto Sans", 30, kBoldWeight}));
  EXPECT_EQ(style.padding, (Insets{30, 30, 30, 30}));  // em of the node's own size

  // The family "System" is expected as an empty name, `bolder` as the bold weight, and a size
  // without a unit as pixels.
  const PaintedStyle system = itemStyle(".root { -fx-font-family: \"System\"; -fx-font-size: 14.0px; }",
                                        "-fx-font-weight: bolder; -fx-font-size: 10");
  EXPECT_EQ(system.font, (Font{"", 10, kBoldWeight}));
}

TEST(PaintedStyle, WrongShapesUnresolvedColoursAndUnknownPropertiesLeaveTheDefaults) {
  // Each declaration fails in its own way, such as five paddings where four is the limit, a
  // negative radius or a font size below zero. None may disturb the others or stop the sheet from
  // being read.
  const PaintedStyle style = itemStyle(
      ".item { -fx-padding: 1 2 3 4 5; -fx-background-radius: -2; -fx-border-color: red bold;"
      " -fx-text-fill: -vesk-missing; -fx-background-color: #111111 #222222; -fx-font-size: -3;"
      " -fx-opacity: bold; -fx-effect: none; -fx-unknown-thing: 12; -fx-font-weight: heavy; }");
  // Comparing the whole struct also catches a bad declaration that leaks into a field it does not
  // name. Only the font size is set by hand, as the default that the item ends up with.
  PaintedStyle expected;
  expected.font.size = 14;
  EXPECT_EQ(style, expected);
}

// The important rule weighs only {0,1,0} against {0,3,0} for `.root > .item.item`, and the inline
// style would normally beat both.
TEST(PaintedStyle, AnImportantDeclarationWinsOverAMoreSpecificOneAndTheInlineStyle) {
  const PaintedStyle style = itemStyle(
      ".item { -fx-background-color: #00FF00 !important; }"
      ".root > .item.item { -fx-background-color: #FF0000; }",
      "-fx-background-color: #0000FF");
  EXPECT_EQ(hex(style.backgroundColor), "#00FF00FF");
}

}  // namespace
}  // namespace vesk::ui::toolkit::css
