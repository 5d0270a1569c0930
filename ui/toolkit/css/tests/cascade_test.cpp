/*
 * Checks how declarations from sheets and inline styles compete, and how looked-up colours
 * resolve. The tests build small trees of fake nodes, give them style text, and compare the text
 * form of one computed property through `valueOf`. The table test builds a new tree and engine for
 * each case. The fixture tests keep one engine for a whole test, and since it caches computed
 * styles, `nodeChanged` is what makes a later change to a node or its ancestor show.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/toolkit/css/style_engine.hpp"
#include "ui/toolkit/css/stylesheet.hpp"
#include "ui/toolkit/css/tests/css_fakes.hpp"

namespace vesk::ui::toolkit::css {
namespace {

using testing::describe;
using testing::FakeNode;

// Tells three outcomes apart: a property that was set but whose lookup failed, one that was never
// set, and one with a value. `style` is held until the text is built because `value` hands out a
// bare pointer.
std::string valueOf(StyleEngine& engine, const std::shared_ptr<FakeNode>& node, std::string_view property) {
  const auto style = engine.computedStyle(node);
  if (style->isUnresolved(property)) return "(unresolved)";
  const Value* value = style->value(property);
  return value ? describe(*value) : "(none)";
}

// The levels run from user agent through scene and attached sheets to inline style. An important
// declaration beats every normal one, even inline, and among important ones the same order of
// levels applies again.
TEST(CssCascade, OrdersByImportanceThenLevelThenSpecificityThenSourceOrder) {
  struct Case {
    std::string_view name;
    // An empty string means that the level is absent in this case. The three middle sheets are
    // attached to the root, the parent and the node itself.
    std::string_view userAgent, scene, rootSheet, parentSheet, ownSheet, inlineStyle;
    std::string_view expected;
  };
  // In the case "a list counts its most specific match" the node matches both `#n` and `.a`, so
  // the rule weighs {1,0,0} and beats `.a.b` at {0,2,0}. With `#zz` in place of `#n` only `.a`
  // matches, the weight falls to {0,1,0}, and `.a.b` wins. Attached sheets count as one level:
  // `#n` at the root beats `.a` on the parent and `*` on the node, and nearness decides only
  // between equal weights.
  const Case cases[] = {
      {"class beats type", "", "Button.a { x: 1 } .a.b { x: 2 } Button { x: 3 }", "", "", "", "", "2"},
      {"id beats any classes", "", "#n { x: 1 } .a.b:hover.a.b.a { x: 2 }", "", "", "", "", "1"},
      {"later wins a tie", "", ".a { x: 1 } .b { x: 2 }", "", "", "", "", "2"},
      {"a list counts its most specific match", "", "#n, .a { x: 1 } .a.b { x: 2 }", "", "", "", "", "1"},
      {"unmatched selectors of a list do not count", "", "#zz, .a { x: 1 } .a.b { x: 2 }", "", "", "", "", "2"},
      {"scene beats user agent", "#n.a.b { x: 1 }", "* { x: 2 }", "", "", "", "", "2"},
      {"attached sheets beat the scene", "", "#n { x: 1 }", "* { x: 2 }", "", "", "", "2"},
      {"a nearer sheet wins a tie", "", "", ".a { x: 1 }", ".a { x: 2 }", "", "", "2"},
      {"specificity holds across attached sheets", "", "", "#n { x: 1 }", ".a { x: 2 }", "* { x: 3 }", "", "1"},
      {"the node's own sheet applies to it", "", "", "", "", "Button { x: 5 }", "", "5"},
      {"inline beats every sheet", "#n { x: 1 }", "#n { x: 2 }", "#n { x: 3 }", "", "", "x: 4", "4"},
      {"important beats inline", "* { x: 1 !important }", "#n { x: 2 }", "", "", "", "x: 3", "1"},
      {"important scene beats important user agent", "#n { x: 1 !important }", "* { x: 2 !important }", "", "", "", "",
       "2"},
      {"important inline beats important sheets", "", "#n { x: 2 !important }", "", "", "", "x: 3 !important; x: 4",
       "3"},
      {"important ties go by specificity", "", ".a { x: 1 !important } #n { x: 2 !important } .b { x: 3 }", "", "", "",
       "", "2"},
      {"later inline declaration wins", "", "", "", "", "", "x: 1; x: 2", "2"},
      {"a dropped declaration leaves the earlier one", "", ".a { x: 1 } .b { x: rgb(1) }", "", "", "", "", "1"},
      {"nothing set", "", ".other { x: 1 }", "", "", "", "", "(none)"},
  };
  for (const Case& c : cases) {
    // Three levels, so that sheets can be attached at different distances from the styled node.
    // The node carries a type, two classes and an id for the selectors in the table to match.
    auto root = std::make_shared<FakeNode>("VBox", std::vector<std::string>{"vesk-root"});
    auto parent = FakeNode::make("HBox", root, {"pane"});
    auto node = FakeNode::make("Button", parent, {"a", "b"}, "n");
    if (!c.rootSheet.empty()) root->addSheet(c.rootSheet);
    if (!c.parentSheet.empty()) parent->addSheet(c.parentSheet);
    if (!c.ownSheet.empty()) node->addSheet(c.ownSheet);
    node->setStyle(std::string(c.inlineStyle));
    // Created after the tree is fully styled, so there is no cached result to drop and
    // `nodeChanged` is not needed.
    StyleEngine engine;
    if (!c.userAgent.empty()) engine.setUserAgentStylesheet(Stylesheet::parse(c.userAgent));
    if (!c.scene.empty()) engine.setSceneStylesheets({Stylesheet::parse(c.scene)});
    EXPECT_EQ(valueOf(engine, node, "x"), c.expected) << c.name;
  }
}

// The kit's shape: the theme's variables in the root's inline style, the
// toolkit's own looked-up colours bound to them by a rule, and controls that
// read the toolkit's colours.
class LookedUpColors : public ::testing::Test {
 protected:
  // Sets up a chain of two names behind the button's background: `-fx-background-color` reads
  // `-fx-base`, which reads `-vesk-surface`, which is #112233. The border reads `-vesk-divider`
  // directly, without a toolkit name in between.
  void SetUp() override {
    // The rule that binds `-fx-base` and `-fx-focus-color` matches only while this state is on.
    root->setState("themed", true);
    root->setStyle("-vesk-surface: #112233; -vesk-focus: #00FF00; -vesk-divider: red;");
    root->addSheet(
        ".vesk-root:themed { -fx-base: -vesk-surface; -fx-focus-color: -vesk-focus; }"
        ".button { -fx-background-color: -fx-base; -fx-border-color: -vesk-divider; -fx-padding: 8 14; }"
        ":tour-target { -fx-effect: dropshadow(gaussian, -fx-focus-color, 12, 0.25, 0, 0) }");
  }

  // Members are initialised in the order they are declared, so root must precede pane, and pane
  // must precede button, because each is passed on as a parent. The fixture also owns the nodes,
  // since a child holds its parent only weakly.
  std::shared_ptr<FakeNode> root = std::make_shared<FakeNode>("StackPane", std::vector<std::string>{"vesk-root"});
  std::shared_ptr<FakeNode> pane = FakeNode::make("VBox", root);
  std::shared_ptr<FakeNode> button = FakeNode::make("Button", pane, {"button"});
  StyleEngine engine;
};

TEST_F(LookedUpColors, AnAncestorsInlineVariableReachesADescendantAndFollowsItsChanges) {
  EXPECT_EQ(valueOf(engine, button, "-fx-background-color"), "#112233FF");
  EXPECT_EQ(valueOf(engine, button, "-fx-border-color"), "#FF0000FF");
  EXPECT_EQ(valueOf(engine, button, "-fx-padding"), "8 14");
  // A variable can be read like any other property, and its value is already resolved to a colour.
  EXPECT_EQ(valueOf(engine, root, "-fx-base"), "#112233FF");

  // `setStyle` replaces the whole inline text, so the variables that stay the same are repeated.
  // The alpha 0.5 becomes 80 in hex, and 68, 85, 102 become 44, 55, 66.
  root->setStyle("-vesk-surface: rgba(68, 85, 102, 0.5); -vesk-focus: #00FF00; -vesk-divider: red;");
  // Only the root is reported, yet the button must be computed again, because its colours come
  // from definitions on an ancestor.
  engine.nodeChanged(root);
  EXPECT_EQ(valueOf(engine, button, "-fx-background-color"), "#44556680");

  // Without the pseudo class the binding rule no longer matches.
  root->setState("themed", false);
  engine.nodeChanged(root);
  // The `.button` rule still sets the background, but `-fx-base` now has no definition, so the
  // result is unresolved and not "(none)".
  EXPECT_EQ(valueOf(engine, button, "-fx-background-color"), "(unresolved)");
}

TEST_F(LookedUpColors, TheNearestDefinitionWinsAndIsLookedUpFromTheStyledNode) {
  // -fx-base is bound at the root, but the -vesk-surface it names is looked up
  // again from the button, so the pane's nearer definition wins.
  pane->setStyle("-vesk-surface: #ABCDEF;");
  EXPECT_EQ(valueOf(engine, button, "-fx-background-color"), "#ABCDEFFF");
  // Lookup goes from a node up through its ancestors, so the pane's definition does not affect the
  // root.
  EXPECT_EQ(valueOf(engine, root, "-fx-base"), "#112233FF");

  // A declaration that is not a colour defines no variable: the root's colour shows through.
  button->setStyle("-vesk-divider: 12;");
  EXPECT_EQ(valueOf(engine, button, "-fx-border-color"), "#FF0000FF");
  // A keyword that is a colour name does.
  button->setStyle("-vesk-divider: transparent;");
  engine.nodeChanged(button);
  EXPECT_EQ(valueOf(engine, button, "-fx-border-color"), "#00000000");
}

// Three buttons share one sheet: plain gets only the base rule, outlined also gets the variant
// rule, and custom adds an inline variable on top.
TEST(CssKitSheets, ButtonColoursFollowTheVariantRulesAndTheButtonsInlineStyle) {
  // The kit's pattern: a rule binds the button's own variables to theme
  // variables, a variant rule rebinds some of them, the colour properties read
  // the button's variables, and a button's inline style overrides them all.
  auto root = std::make_shared<FakeNode>("StackPane", std::vector<std::string>{"vesk-root"});
  root->setState("themed", true);
  root->setStyle(
      "-vesk-primary-filled-normal-background: #0000AA; -vesk-primary-outlined-normal-background: #0000BB;"
      "-vesk-divider: #CCCCCC;");
  // The variant selector has one class more, {0,4,0} against {0,3,0}, so its bindings win whatever
  // the order of the rules. It sets variables only; `-fx-background-color` and `-fx-border-color`
  // come from the base rule and pick up the rebound values.
  root->addSheet(
      ".vesk-root:themed .vesk-button { -vesk-button-normal-background: -vesk-primary-filled-normal-background;"
      " -vesk-button-normal-border: transparent; -fx-background-color: -vesk-button-normal-background;"
      " -fx-border-color: -vesk-button-normal-border }"
      ".vesk-root:themed .vesk-button.outlined { -vesk-button-normal-background: transparent;"
      " -vesk-button-normal-border: -vesk-divider }");
  auto plain = FakeNode::make("Button", root, {"vesk-button"});
  auto outlined = FakeNode::make("Button", root, {"vesk-button", "outlined"});
  auto custom = FakeNode::make("Button", root, {"vesk-button", "outlined"});
  custom->setStyle("-vesk-button-normal-background: #123456;");
  StyleEngine engine;
  EXPECT_EQ(valueOf(engine, plain, "-fx-background-color"), "#0000AAFF");
  EXPECT_EQ(valueOf(engine, plain, "-fx-border-color"), "#00000000");
  EXPECT_EQ(valueOf(engine, outlined, "-fx-background-color"), "#00000000");
  EXPECT_EQ(valueOf(engine, outlined, "-fx-border-color"), "#CCCCCCFF");
  // The inline variable changes the background alone; the border still follows the variant rule to
  // `-vesk-divider`.
  EXPECT_EQ(valueOf(engine, custom, "-fx-background-color"), "#123456FF");
  EXPECT_EQ(valueOf(engine, custom, "-fx-border-color"), "#CCCCCCFF");
}

TEST_F(LookedUpColors, ResolveInsideADropShadow) {
  button->setState("tour-target", true);
  EXPECT_EQ(valueOf(engine, button, "-fx-effect"), "dropshadow(gaussian, #00FF00FF, 12, 0.25, 0, 0)");
  // This text leaves out `-vesk-focus`. The binding of `-fx-focus-color` still applies but leads
  // to a missing name, and one unresolved colour makes the whole shadow unresolved.
  root->setStyle("-vesk-surface: #112233;");
  engine.nodeChanged(root);
  EXPECT_EQ(valueOf(engine, button, "-fx-effect"), "(unresolved)");
}

TEST_F(LookedUpColors, MissingNamesAndCyclesLeaveThePropertyUnresolved) {
  struct Case {
    std::string_view name;
    std::string_view rootStyle;
    std::string_view buttonStyle;
    std::string_view expected;
  };
  // In "across nodes" the button's `-vesk-b` names `-vesk-a`, found at the root, which names
  // `-vesk-b`, looked up from the button again, so the path closes. In "a chain ending in a
  // colour" the root's variables lead to `-vesk-c`, which only the button defines, and this works
  // for the same reason.
  const Case cases[] = {
      {"missing", "", "-fx-fill: -fx-text-box-border", "(unresolved)"},
      {"self", "-vesk-a: -vesk-a", "-fx-fill: -vesk-a", "(unresolved)"},
      {"two names", "-vesk-a: -vesk-b; -vesk-b: -vesk-a", "-fx-fill: -vesk-a", "(unresolved)"},
      {"across nodes", "-vesk-a: -vesk-b", "-vesk-b: -vesk-a; -fx-fill: -vesk-b", "(unresolved)"},
      {"a chain ending in a colour", "-vesk-a: -vesk-b; -vesk-b: -vesk-c", "-vesk-c: blue; -fx-fill: -vesk-a",
       "#0000FFFF"},
      {"the same name twice on one path is no cycle", "-vesk-a: #010203", "-fx-fill: -vesk-a -vesk-a",
       "#010203FF #010203FF"},
  };
  for (const Case& c : cases) {
    root->setStyle(std::string(c.rootStyle));
    button->setStyle(std::string(c.buttonStyle));
    // One call covers both changes, since the button is a descendant of the root.
    engine.nodeChanged(root);
    EXPECT_EQ(valueOf(engine, button, "-fx-fill"), c.expected) << c.name;
  }
  // The variables of a cycle are themselves unresolved where they are declared.
  root->setStyle("-vesk-a: -vesk-b; -vesk-b: -vesk-a");
  engine.nodeChanged(root);
  EXPECT_TRUE(engine.computedStyle(root)->isUnresolved("-vesk-a"));
}

TEST_F(LookedUpColors, LongChainsAndLongCyclesEndWithoutDeepRecursion) {
  // Each variable names the next, from `-vesk-v0` up to `-vesk-v100000`. A resolver that called
  // itself once per name would go about 100000 calls deep and could exhaust the stack.
  const int n = 100000;
  std::string chain;
  for (int i = 0; i < n; ++i) chain += "-vesk-v" + std::to_string(i) + ": -vesk-v" + std::to_string(i + 1) + ";";
  // The last name holds a colour, so the chain has an end and the button's fill takes that colour.
  root->setStyle(chain + "-vesk-v" + std::to_string(n) + ": #123456;");
  button->setStyle("-fx-fill: -vesk-v0;");
  EXPECT_EQ(valueOf(engine, button, "-fx-fill"), "#123456FF");

  // The same links, but the last name now points back to the first, so the cycle is found only
  // after passing through all of them.
  root->setStyle(chain + "-vesk-v" + std::to_string(n) + ": -vesk-v0;");
  engine.nodeChanged(root);
  EXPECT_EQ(valueOf(engine, button, "-fx-fill"), "(unresolved)");
}

}  // namespace
}  // namespace vesk::ui::toolkit::css
