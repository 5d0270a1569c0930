// Finding nodes by selector: the subtree's first match in child order,
// ancestors above it taking part, and selectors the grammar refuses.

#include <gtest/gtest.h>

#include <memory>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/indicators.hpp"
#include "ui/toolkit/lookup.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::toolkit {
namespace {

using LookupTest = testing::OffscreenToolkit;

TEST_F(LookupTest, TheFirstMatchOfTheSubtreeInChildOrder) {
  onUi([] {
    auto outer = VBox::create();
    outer->getStyleClass().add("card");
    auto first = StackPane::create();
    auto second = StackPane::create();
    auto deep = StackPane::create();
    first->getStyleClass().add("viewport");
    deep->getStyleClass().add("viewport");
    second->getChildren().add(deep);
    auto separator = Separator::create();
    outer->getChildren().addAll({second, first, separator});

    struct Case {
      std::shared_ptr<Node> root;
      const char* selector;
      std::shared_ptr<Node> found;
    };
    const Case cases[] = {
        {outer, ".viewport", deep},             // depth first: inside the first child
        {first, ".viewport", first},            // the root itself
        {second, ".card > StackPane", second},  // an ancestor above the subtree takes part
        {outer, ".card > StackPane > .viewport", deep},
        {outer, "#none", nullptr},
        {outer, ".line", separator->line()},  // parts too
        {outer, "VBox.card", outer},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(lookup(c.root, c.selector), c.found) << c.selector;
    }
    EXPECT_THROW(lookup(outer, ".a, .b"), core::Failure);
    EXPECT_THROW(lookup(outer, "{"), core::Failure);
    EXPECT_THROW(lookup(nullptr, ".viewport"), core::Failure);
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
