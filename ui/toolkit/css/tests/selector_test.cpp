/*
 * Checks the weight of selectors and whether they match a node within its chain of ancestors. Each
 * selector is parsed as part of a small rule with a dummy declaration, then read back from the
 * sheet's first rule.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/toolkit/css/selector.hpp"
#include "ui/toolkit/css/stylesheet.hpp"
#include "ui/toolkit/css/tests/css_fakes.hpp"

namespace vesk::ui::toolkit::css {
namespace {

using testing::FakeNode;

TEST(CssSelectors, CountSpecificityAsIdsThenClassesAndPseudoClassesThenTypes) {
  struct Case {
    std::string_view selector;
    Specificity expected;
  };
  // In `HBox > .a #b:focused` the id gives 1, `.a` and `:focused` give 2, and `HBox` gives 1.
  // Combinators and `*` add nothing.
  const Case cases[] = {
      {"*", {0, 0, 0}},
      {"Button", {0, 0, 1}},
      {"*.a", {0, 1, 0}},
      {":tour-target", {0, 1, 0}},
      {".a.b:hover", {0, 3, 0}},
      {"#x", {1, 0, 0}},
      {"HBox > .a #b:focused", {1, 2, 1}},
      {".vesk-root:themed .button, #a", {0, 3, 0}},  // the first of the list
  };
  for (const Case& c : cases) {
    const auto sheet = Stylesheet::parse(std::string(c.selector) + " { x: 1 }");
    // An assertion that ends the test, because the next line indexes the first rule.
    ASSERT_EQ(sheet->rules().size(), 1u) << c.selector;
    EXPECT_EQ(sheet->rules()[0].selectors[0].specificity(), c.expected) << c.selector;
  }
  // Counts are compared from left to right without carrying over, so nine classes and nine types
  // still lose to one id.
  EXPECT_GT((Specificity{1, 0, 0}), (Specificity{0, 9, 9}));
  EXPECT_GT((Specificity{0, 1, 0}), (Specificity{0, 0, 9}));
}

TEST(CssSelectors, MatchDescendantAndChildCombinators) {
  // root VBox.vesk-root:themed > pane HBox.b > mid Region.x > inner Region.b > label Label#l.label.c
  auto root = std::make_shared<FakeNode>("VBox", std::vector<std::string>{"vesk-root", "a"});
  root->setState("themed", true);
  auto pane = FakeNode::make("HBox", root, {"b"});
  auto mid = FakeNode::make("Region", pane, {"x"});
  auto inner = FakeNode::make("Region", mid, {"b", "split-pane-divider"});
  auto label = FakeNode::make("Label", inner, {"label", "c"}, "l");
  // The node to match comes first, followed by its ancestors up to the root. The pointers do not
  // own the nodes; the shared pointers above keep them alive.
  const std::vector<const StyleNode*> chain = {label.get(), inner.get(), mid.get(), pane.get(), root.get()};

  struct Case {
    std::string_view selector;
    bool matches;
  };
  // For `.a > .b .c` the search starts at the label and first finds `inner` as `.b`, but its
  // parent `mid` has no class `a`. A matcher that stopped there would fail, so it must go on to
  // `pane`, whose parent `root` does have it. In `.a > .b > .c` the child combinator fixes `inner`
  // as the only candidate, so there is no match.
  const Case cases[] = {
      {"Label", true},
      {"*", true},
      {"#l.label.c", true},
      {".label.d", false},
      {"Label:hover", false},
      {".vesk-root .label", true},
      {".vesk-root:themed .label", true},
      {".vesk-root:focused .label", false},
      {".vesk-root > .label", false},
      {".split-pane-divider > .label", true},
      {"VBox HBox Region Region Label", true},
      {"VBox > HBox > Region > Region > Label", true},
      {"HBox VBox Label", false},  // ancestors in the wrong order
      {"Region Region Region Label", false},
      {"* > Label", true},
      {"Label > *", false},
      {".a > .b .c", true},  // the nearer ".b" has no ".a" parent; the farther one does
      {".a > .b > .c", false},
      {".b > .x > .b > .c", true},
      {".x > .b .c", true},
      {".vesk-root .x .c", true},
      {".x .x .c", false},
  };
  for (const Case& c : cases) {
    const auto sheet = Stylesheet::parse(std::string(c.selector) + " { x: 1 }");
    ASSERT_EQ(sheet->rules().size(), 1u) << c.selector;
    EXPECT_EQ(sheet->rules()[0].selectors[0].matches(chain), c.matches) << c.selector;
  }
}

}  // namespace
}  // namespace vesk::ui::toolkit::css
