#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/toolkit/css/style_engine.hpp"
#include "ui/toolkit/css/stylesheet.hpp"
#include "ui/toolkit/css/tests/css_fakes.hpp"

namespace vesk::ui::toolkit::css {
namespace {

using testing::describe;
using testing::FakeNode;

std::string fill(StyleEngine& engine, const std::shared_ptr<FakeNode>& node) {
  const Value* value = engine.computedStyle(node)->value("-fx-fill");
  return value ? describe(*value) : "(none)";
}

// root > a > (a1, a2), root > b > b1; a rule that reacts to a pseudo class
// on any ancestor.
class StyleCache : public ::testing::Test {
 protected:
  void SetUp() override {
    root->addSheet(
        ".item { -fx-fill: #808080 }"
        ":hover > .item, :hover .item { -fx-fill: #FF0000 }"
        ".item:hover { -fx-fill: #0000FF }");
    a->setParent(root);
    b->setParent(root);
  }

  std::uint64_t queryAll() {
    const std::uint64_t before = engine.computations();
    for (const auto& node : all) engine.computedStyle(node);
    return engine.computations() - before;
  }

  std::shared_ptr<FakeNode> root = std::make_shared<FakeNode>("Pane");
  std::shared_ptr<FakeNode> a = std::make_shared<FakeNode>("Pane", std::vector<std::string>{"item"});
  std::shared_ptr<FakeNode> b = std::make_shared<FakeNode>("Pane", std::vector<std::string>{"item"});
  std::shared_ptr<FakeNode> a1 = FakeNode::make("Label", a, {"item"});
  std::shared_ptr<FakeNode> a2 = FakeNode::make("Label", a, {"item"});
  std::shared_ptr<FakeNode> b1 = FakeNode::make("Label", b, {"item"});
  std::vector<std::shared_ptr<FakeNode>> all = {b1, a2, root, a1, b, a};  // any order
  StyleEngine engine;
};

TEST_F(StyleCache, APseudoClassChangeRestylesOnlyThatSubtree) {
  EXPECT_EQ(queryAll(), 6u);
  EXPECT_EQ(queryAll(), 0u);  // nothing changed: everything served from the cache
  const auto bStyle = engine.computedStyle(b);
  const auto b1Style = engine.computedStyle(b1);

  a->setState("hover", true);
  engine.nodeChanged(a);
  EXPECT_EQ(queryAll(), 3u);  // a, a1, a2
  EXPECT_EQ(fill(engine, a), "#0000FFFF");
  EXPECT_EQ(fill(engine, a1), "#FF0000FF");
  EXPECT_EQ(fill(engine, a2), "#FF0000FF");
  EXPECT_EQ(fill(engine, b1), "#808080FF");
  EXPECT_EQ(engine.computedStyle(b), bStyle);
  EXPECT_EQ(engine.computedStyle(b1), b1Style);

  // A leaf restyles alone; querying a descendant first still restyles its changed ancestor.
  a1->setStyle("-fx-fill: #008000");
  engine.nodeChanged(a1);
  EXPECT_EQ(queryAll(), 1u);
  a->setState("hover", false);
  engine.nodeChanged(a);
  EXPECT_EQ(fill(engine, a2), "#808080FF");
  EXPECT_EQ(engine.computations(), 6u + 3u + 1u + 2u);  // a, then a2
  EXPECT_EQ(queryAll(), 1u);                            // a1 is still to do
  EXPECT_EQ(fill(engine, a1), "#008000FF");
}

TEST_F(StyleCache, SheetChangesReachTheNodesTheyApplyTo) {
  queryAll();
  b->addSheet(".item { -fx-fill: #010101 }");
  engine.nodeChanged(b);
  EXPECT_EQ(queryAll(), 2u);
  EXPECT_EQ(fill(engine, b1), "#010101FF");
  EXPECT_EQ(fill(engine, a1), "#808080FF");

  // New scene sheets or a new user-agent sheet may change any node.
  engine.setSceneStylesheets({Stylesheet::parse("Label { -fx-fill: #020202 !important }")});
  EXPECT_EQ(queryAll(), 6u);
  EXPECT_EQ(fill(engine, a1), "#020202FF");
  engine.setUserAgentStylesheet(Stylesheet::parse("* { -fx-fill: #030303 }"));
  EXPECT_EQ(queryAll(), 6u);
  EXPECT_EQ(fill(engine, root), "#030303FF");
}

TEST_F(StyleCache, AMovedNodeIsRestyledUnderItsNewParent) {
  a->setState("hover", true);
  queryAll();
  EXPECT_EQ(fill(engine, b1), "#808080FF");
  b1->setParent(a);
  const std::uint64_t before = engine.computations();
  EXPECT_EQ(fill(engine, b1), "#FF0000FF");
  EXPECT_EQ(engine.computations() - before, 1u);
}

TEST(StyleEngineNodes, ADeadNodesEntryIsNeverServedToANewNode) {
  StyleEngine engine;
  engine.setSceneStylesheets({Stylesheet::parse(".red { -fx-fill: #FF0000 } .blue { -fx-fill: #0000FF }")});
  // Nodes of one size, made and dropped in turn, each allocated apart from its
  // control block, so that the allocator is likely to hand a new node the
  // address of a dead one while the engine still has the dead one's entry.
  for (int i = 0; i < 200; ++i) {
    const bool red = i % 2 == 0;
    std::shared_ptr<FakeNode> node(new FakeNode("Label", {red ? "red" : "blue"}));
    ASSERT_EQ(fill(engine, node), red ? "#FF0000FF" : "#0000FFFF") << i;
  }
  EXPECT_EQ(engine.computations(), 200u);
}

TEST(StyleEngineNodes, AComputedStyleOutlivesItsSheetsAndNode) {
  StyleEngine engine;
  std::shared_ptr<const ComputedStyle> style;
  {
    auto node = std::make_shared<FakeNode>("Label");
    node->addSheet("Label { -fx-fill: -vesk-x; -vesk-x: #0A0B0C }");
    style = engine.computedStyle(node);
  }
  ASSERT_NE(style->value("-fx-fill"), nullptr);
  EXPECT_EQ(describe(*style->value("-fx-fill")), "#0A0B0CFF");
}

}  // namespace
}  // namespace vesk::ui::toolkit::css
