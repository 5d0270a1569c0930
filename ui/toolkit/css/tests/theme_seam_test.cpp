// The seam between the theme's style texts and the engine: the theme style
// sheet of the light example (the golden file the guest's text is checked
// against) as a kit root's inline style, followed by the font part as the kit
// publishes it, and a node's inline theme style with its font part, resolve
// the colours the kit's rules look up.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <variant>

#include "ui/toolkit/css/style_engine.hpp"
#include "ui/toolkit/css/tests/css_fakes.hpp"

namespace vesk::ui::toolkit::css {
namespace {

using testing::describe;
using testing::FakeNode;

std::string goldenStyleSheet() {
  std::ifstream in(VESK_LIGHT_THEME_CSS, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << VESK_LIGHT_THEME_CSS;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The guest's inline style of a Card node in the light example, followed by
// the font part of a family holding a double quote and a backslash.
const std::string kCardStyle =
    "-vesk-canvas:#F8F8F9FF;-vesk-surface:#F2F2F3FF;-vesk-surface-raised:#FFFFFFFF;-vesk-outline:#636364FF;"
    "-vesk-divider:#CDCDCFFF;-vesk-text:#161616FF;-vesk-text-muted:#5D5D5EFF;-fx-base:#F2F2F3FF;"
    "-fx-background:#F2F2F3FF;-fx-control-inner-background:#FFFFFFFF;-fx-text-base-color:#161616FF;"
    "-fx-text-fill:#161616FF;-fx-focus-color:#11171CFF;-fx-faint-focus-color:transparent;"
    "-fx-background-color:-vesk-surface-raised;"
    "-fx-font-family:\"My \\\"Sans\\\" \\\\ Bold;'x'\";-fx-font-size:14.0px;";

const std::string kDefaultFont = "-fx-font-family:\"System\";-fx-font-size:14.0px;";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class ThemeSeam : public ::testing::Test {
 protected:
  void SetUp() override {
    root->setStyle(golden + kDefaultFont);
    root->addSheet(".vesk-primary { -fx-background-color: -vesk-primary-filled-normal-background }");
  }

  std::string property(const std::shared_ptr<FakeNode>& node, const char* name) {
    const Value* value = engine.computedStyle(node)->value(name);
    return value ? describe(*value) : "(none)";
  }

  const std::string golden = goldenStyleSheet();
  std::shared_ptr<FakeNode> root = std::make_shared<FakeNode>("StackPane");
  std::shared_ptr<FakeNode> button = FakeNode::make("Button", root, {"vesk-primary"});
  std::shared_ptr<FakeNode> card = FakeNode::make("Pane", root);
  StyleEngine engine;
};

TEST_F(ThemeSeam, TheGoldenSheetIsTheWholeStyleSheet) {
  EXPECT_EQ(golden.size(), 36262u);
  // Every variable of the sheet is a property of its own, beside the font.
  std::size_t variables = 0;
  for (const auto& [name, value] : engine.computedStyle(root)->properties()) {
    if (name.starts_with("-vesk-")) ++variables;
  }
  EXPECT_EQ(variables, 681u);
  EXPECT_EQ(property(root, "-fx-font-family"), "'System'");
}

TEST_F(ThemeSeam, AChildRuleResolvesThroughTheAncestorsVariables) {
  const Value* value = engine.computedStyle(button)->value("-fx-background-color");
  ASSERT_NE(value, nullptr);
  ASSERT_EQ(value->size(), 1u);
  ASSERT_TRUE(std::holds_alternative<ColorValue>(value->front()));
  const std::int32_t rgba = std::get<ColorValue>(value->front()).rgba;
  EXPECT_EQ(theme::ColorMath::format(rgba), "#4E565FFF");
  EXPECT_EQ(rgba & 0xFF, 0xFF);  // read as RRGGBBAA: opaque

  root->setStyle(replaced(golden, "-vesk-primary-filled-normal-background: #4E565FFF;",
                          "-vesk-primary-filled-normal-background: #20304080;") +
                 kDefaultFont);
  engine.nodeChanged(root);
  EXPECT_EQ(property(button, "-fx-background-color"), "#20304080");
}

TEST_F(ThemeSeam, ACardResolvesItsBackgroundThroughItsOwnInlineStyle) {
  card->setStyle(kCardStyle);
  engine.nodeChanged(card);
  EXPECT_EQ(property(card, "-fx-background-color"), "#FFFFFFFF");
  EXPECT_EQ(property(card, "-fx-faint-focus-color"), "transparent");

  card->setStyle(replaced(kCardStyle, "-vesk-surface-raised:#FFFFFFFF;", "-vesk-surface-raised:#101112FF;"));
  engine.nodeChanged(card);
  EXPECT_EQ(property(card, "-fx-background-color"), "#101112FF");
}

TEST_F(ThemeSeam, TheEscapedFamilyReadsBackAsOneValue) {
  card->setStyle(kCardStyle);
  engine.nodeChanged(card);
  EXPECT_EQ(property(card, "-fx-font-family"), "'My \"Sans\" \\ Bold;'x''");
  EXPECT_EQ(property(card, "-fx-font-size"), "14px");
}

}  // namespace
}  // namespace vesk::ui::toolkit::css
