// Style sheets by address: how imports resolve and in what order their rules
// come, cycles and missing sheets, compiled-in resources by name, and the
// sheets a parent carries for its subtree in the cascade with the scene's.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QUrl>

#include <memory>
#include <optional>
#include <string>

#include "runtime/core/base/failure.hpp"
#include "ui/theme/color_math.hpp"
#include "ui/toolkit/css/css_value.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/stylesheet_loader.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::toolkit {
namespace {

using ParentStylesheetTest = testing::OffscreenToolkit;

const std::string kSheets = ":/vesk/ui/toolkit/tests/sheets/";

// The first style class of each sheet's first rule, which names the sheet in these fixtures.
std::string sheetNames(const StylesheetSheets& sheets) {
  std::string result;
  for (const auto& sheet : sheets) {
    if (!result.empty()) result += ' ';
    result += sheet->rules().at(0).selectors.at(0).compounds.at(0).classes.at(0);
  }
  return result;
}

std::string inlineSheet(const std::string& css) {
  return "data:text/css," + QUrl::toPercentEncoding(QString::fromStdString(css)).toStdString();
}

std::string colorIn(Scene& scene, const std::shared_ptr<Node>& node, std::string_view property) {
  auto style = scene.computedStyle(node);
  const css::Value* value = style ? style->value(property) : nullptr;
  if (!value || value->size() != 1) return "none";
  std::optional<std::int32_t> color = css::colorOf(value->front());
  return color ? theme::ColorMath::format(*color) : "not a colour";
}

TEST(StylesheetImportTest, ANameResolvesAgainstTheAddressOfTheSheetThatImportsIt) {
  struct Case {
    std::string importer;
    std::string name;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {":/a/b/c.css", "d.css", ":/a/b/d.css"},
      {":/a/b/c.css", "./x/../d.css", ":/a/b/d.css"},
      {":/a/b/c.css", "../e.css", ":/a/e.css"},
      {":/a/b/c.css", "../../../../e.css", ":/e.css"},  // no way above the root
      {":/a/b/c.css", "/f/g.css", ":/f/g.css"},
      {":/a/b/c.css", ":/h.css", ":/h.css"},
      {":/a/b/c.css", "qrc:/i/j.css", "qrc:/i/j.css"},
      {"qrc:/a/b.css", "c.css", "qrc:/a/c.css"},
      {"/qorvex/cli/workspace.css", "parts.css", "/qorvex/cli/parts.css"},
      {"/qorvex/cli/workspace.css", "/top.css", "/top.css"},
      {"data:text/css,x", "y.css", std::nullopt},
      {"data:text/css,x", "/y.css", std::nullopt},
      {"data:text/css,x", ":/y.css", ":/y.css"},
      {"data:text/css,x", "data:text/css,z", "data:text/css,z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolveStylesheetImport(c.importer, c.name), c.expected) << c.importer << " imports " << c.name;
  }
}

TEST(StylesheetImportTest, ImportsComeBeforeTheirSheetAndWhatCannotBeReadIsLeftOut) {
  ::testing::internal::CaptureStderr();
  const StylesheetSheets sheets = loadStylesheet(kSheets + "main.css");
  std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(sheetNames(sheets), "base inner other main");
  EXPECT_NE(logged.find("style sheet import left out: missing.css"), std::string::npos) << logged;

  // The same resource by its URL is the same parsed sheet.
  const StylesheetSheets again = loadStylesheet("qrc:///vesk/ui/toolkit/tests/sheets/parts/inner.css");
  ASSERT_EQ(again.size(), 2U);
  EXPECT_EQ(again[1], sheets[1]);

  // A cycle is cut where it closes: each sheet comes once.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(sheetNames(loadStylesheet(kSheets + "cycle-a.css")), "cycle-b cycle-a");
  logged = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(logged.find("style sheet import cycle"), std::string::npos) << logged;

  // A data address imports absolute names only.
  ::testing::internal::CaptureStderr();
  const StylesheetSheets data = loadStylesheet(
      inlineSheet("@import \"" + kSheets + "other.css\"; @import \"base.css\"; .data { -fx-padding: 1 }"));
  logged = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(sheetNames(data), "other data");
  EXPECT_NE(logged.find("left out: base.css"), std::string::npos) << logged;

  // The sheet asked for must be there; only a reader reads other addresses.
  EXPECT_THROW(loadStylesheet(kSheets + "missing.css"), core::IoFailure);
  EXPECT_THROW(loadStylesheet(kSheets), core::IoFailure);  // a folder
  EXPECT_THROW(loadStylesheet("/qorvex/cli/workspace.css"), core::IoFailure);
  EXPECT_THROW(loadStylesheet("data:text/css;base64,%%%"), core::InvalidArgumentFailure);
  const StylesheetReader reader = [](const std::string& address) -> std::string {
    if (address == "/app/parts.css") return ".parts { -fx-padding: 2 }";
    return "@import \"parts.css\"; .app { -fx-padding: 3 }";
  };
  EXPECT_EQ(sheetNames(loadStylesheet("/app/main.css", reader)), "parts app");
}

TEST(StylesheetImportTest, ACompiledInSheetIsFoundByNameFromTheRootOrWithinAFolder) {
  const std::string folder = "vesk/ui/toolkit/tests/sheets";
  EXPECT_EQ(stylesheetResource("main.css", folder), kSheets + "main.css");
  EXPECT_EQ(stylesheetResource("parts/inner.css", folder), kSheets + "parts/inner.css");
  EXPECT_EQ(stylesheetResource("/vesk/ui/toolkit/tests/sheets/base.css", "elsewhere"), kSheets + "base.css");
  EXPECT_EQ(stylesheetResource("x.css", folder), std::nullopt);
  EXPECT_EQ(stylesheetResource("main.css", "elsewhere"), std::nullopt);
  EXPECT_EQ(stylesheetResource("parts", folder), std::nullopt);  // a folder
  EXPECT_EQ(stylesheetResource("", folder), std::nullopt);
}

TEST_F(ParentStylesheetTest, AParentsSheetsStyleItsSubtreeAboveTheScenesAndANearerParentWins) {
  onUi([&] {
    auto root = StackPane::create();
    auto outer = VBox::create();
    auto inner = Pane::create();
    auto rootCard = Pane::create();
    auto outerCard = Pane::create();
    auto innerCard = Pane::create();
    root->getChildren().addAll({rootCard, outer});
    outer->getChildren().addAll({outerCard, inner});
    inner->getChildren().add(innerCard);
    for (const auto& card : {rootCard, outerCard, innerCard}) card->getStyleClass().addAll({"card", "special"});
    auto scene = Scene::create(root, 300, 200);
    scene->getStylesheets().add(
        inlineSheet(".card { -fx-background-color: #010101; } .root .special { -fx-border-color: #0000FF; }"));
    outer->getStylesheets().add(
        inlineSheet(".card { -fx-background-color: #020202; } .special { -fx-border-color: #00FF00; }"));
    const std::string innerSheet = inlineSheet(".card { -fx-background-color: #030303; }");
    inner->getStylesheets().add(innerSheet);

    EXPECT_EQ(colorIn(*scene, rootCard, "-fx-background-color"), "#010101FF");
    EXPECT_EQ(colorIn(*scene, outerCard, "-fx-background-color"), "#020202FF");
    EXPECT_EQ(colorIn(*scene, innerCard, "-fx-background-color"), "#030303FF");
    // A parent's sheet is above the scene's, however specific the scene's rule.
    EXPECT_EQ(colorIn(*scene, rootCard, "-fx-border-color"), "#0000FFFF");
    EXPECT_EQ(colorIn(*scene, innerCard, "-fx-border-color"), "#00FF00FF");

    // A change of the inner sheets restyles the inner subtree alone.
    const std::uint64_t before = scene->styleComputations();
    inner->getStylesheets().remove(innerSheet);
    EXPECT_EQ(colorIn(*scene, rootCard, "-fx-background-color"), "#010101FF");
    EXPECT_EQ(colorIn(*scene, outerCard, "-fx-background-color"), "#020202FF");
    EXPECT_EQ(colorIn(*scene, innerCard, "-fx-background-color"), "#020202FF");
    EXPECT_EQ(scene->styleComputations() - before, 2U);

    // Resources with their imports; a missing sheet is logged and the others stay.
    auto probe = Pane::create();
    probe->getStyleClass().add("probe");
    inner->getChildren().add(probe);
    ::testing::internal::CaptureStderr();
    inner->getStylesheets().addAll({kSheets + "nowhere.css", kSheets + "main.css"});
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("style sheet left out: " + kSheets + "nowhere.css"), std::string::npos) << logged;
    EXPECT_EQ(inner->stylesheets().size(), 4U);
    scene->applyCss();
    EXPECT_EQ(probe->getMinWidth(), 5);
    EXPECT_EQ(probe->getPrefWidth(), 20);  // inner.css over the base.css it imports
    EXPECT_EQ(probe->getPrefHeight(), 10);

    // Once the sheets are gone, so are their sizes.
    inner->getStylesheets().clear();
    scene->applyCss();
    EXPECT_EQ(probe->getPrefWidth(), Region::USE_COMPUTED_SIZE);
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
