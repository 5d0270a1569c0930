// A scene's styling through the facades: sheets by address, looked-up colours
// from an ancestor's inline style, and restyling no more than a change reaches.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runtime/core/base/failure.hpp"
#include "ui/theme/color_math.hpp"
#include "ui/toolkit/css/css_value.hpp"
#include "ui/toolkit/node.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::toolkit {
namespace {

using SceneTest = testing::OffscreenToolkit;

// The colour of `property` in the node's style, as text; "none" when unset.
std::string colorOf(Scene& scene, const std::shared_ptr<Node>& node, std::string_view property) {
  auto style = scene.computedStyle(node);
  // A node outside the scene has no style here, which is kept apart from "none", a node that is
  // styled but lacks the property.
  if (!style) return "not in the scene";
  const css::Value* value = style->value(property);
  // A value of several terms also reads as "none", so this helper suits properties holding a
  // single colour.
  if (!value || value->size() != 1) return "none";
  std::optional<std::int32_t> color = css::colorOf(value->front());
  return color ? theme::ColorMath::format(*color) : "not a colour";
}

TEST_F(SceneTest, ALookedUpColourFromAnAncestorReachesADescendantAndFollowsIt) {
  onUi([&] {
    auto root = StackPane::create();
    auto box = VBox::create();
    auto card = Pane::create();
    root->getChildren().add(box);
    box->getChildren().add(card);
    card->getStyleClass().add("card");
    std::string loaded;
    auto scene = Scene::create(root, 760, 680, [&](const std::string& address) -> std::string {
      // Each address the loader is asked for is recorded, so the last check can tell that data:
      // sheets were decoded without it.
      loaded += address + ";";
      // The rule needs the "selected" pseudo class, so the sheet is loaded early but gives the
      // card no border until that state is set.
      if (address == "/qorvex/cli/workspace.css") return ".card:selected { -fx-border-color: #00ff00; }";
      throw core::IoFailure("not found");
    });
    EXPECT_TRUE(root->getStyleClass().contains("root"));
    scene->setUserAgentStylesheet(".root { -vesk-accent: #111111; }");
    // Decoded, the sheet reads .card { -fx-background-color: -vesk-accent; }, so the card's colour
    // depends on a name that only its ancestors define.
    scene->getStylesheets().add("data:text/css,.card%20%7B%20-fx-background-color%3A%20-vesk-accent%3B%20%7D");
    scene->getStylesheets().add("/qorvex/cli/workspace.css");
    ::testing::internal::CaptureStderr();
    // The loader throws for this address, yet add() returns normally: the failure shows only as a
    // line on stderr, and the sheets added before it still apply.
    scene->getStylesheets().add("/missing.css");
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("style sheet left out: /missing.css"), std::string::npos) << logged;
    EXPECT_EQ(colorOf(*scene, card, "-fx-background-color"), "#111111FF");

    // The inline style on the root beats the user agent sheet's #111111, and the card follows
    // though nothing on it changed.
    root->setStyle("-vesk-accent: #223344;");
    EXPECT_EQ(colorOf(*scene, card, "-fx-background-color"), "#223344FF");
    // The nearest ancestor wins, so the box now hides the root's colour. The alpha 0.5 of 255 is
    // 127.5, which rounds to 128, the 80 at the end.
    box->setStyle("-vesk-accent: rgba(255, 0, 0, 0.5);");
    EXPECT_EQ(colorOf(*scene, card, "-fx-background-color"), "#FF000080");

    // A pseudo class on the card restyles the card alone.
    EXPECT_EQ(colorOf(*scene, card, "-fx-border-color"), "none");
    // Reading the root first brings its style up to date, so no work left from earlier changes is
    // counted below.
    colorOf(*scene, root, "-vesk-accent");
    const std::uint64_t before = scene->styleComputations();
    card->pseudoClassStateChanged("selected", true);
    EXPECT_EQ(colorOf(*scene, card, "-fx-border-color"), "#00FF00FF");
    // Styles left stale would be computed by these reads, so a restyle that spread to the root or
    // the box would push the count above 1.
    colorOf(*scene, root, "-vesk-accent");
    colorOf(*scene, box, "-vesk-accent");
    EXPECT_EQ(scene->styleComputations() - before, 1U);

    auto elsewhere = Pane::create();
    EXPECT_EQ(colorOf(*scene, elsewhere, "-vesk-accent"), "not in the scene");
    scene->getStylesheets().add(
        "data:text/css;base64,LmNhcmQgeyAtZngtYmFja2dyb3VuZC1jb2xvcjogIzAwMDBmZjsgfQ==");  // .card { ... #0000ff }
    // Both sheets use the selector .card, so the one added later wins and the card no longer looks
    // up the accent.
    EXPECT_EQ(colorOf(*scene, card, "-fx-background-color"), "#0000FFFF");
    EXPECT_EQ(loaded.find("data:"), std::string::npos) << loaded;
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
