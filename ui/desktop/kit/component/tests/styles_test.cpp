// The kit's stylesheets as a themed root applies them to a kit button: the
// colours its variables name, the disabled set at full opacity, and the
// loading state's fade; a number input's invalid mark.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QColor>

#include <memory>
#include <optional>
#include <string>

#include "ui/desktop/kit/component/button.hpp"
#include "ui/desktop/kit/component/input_number.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/region_painter.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using KitStyleTest = ui::toolkit::testing::OffscreenToolkit;

// A theme's variables as a frame publishes them: each tone colour a
// distinct value, so that a rule that reads the wrong one shows.
std::string themeVariables() {
  std::string style =
      "-vesk-canvas: #fafafa; -vesk-surface: #f0f0f0; -vesk-surface-raised: #ffffff; -vesk-text: #111111; "
      "-vesk-muted: #777777; -vesk-divider: #dddddd; -vesk-focus: #0055ff; "
      "-vesk-primary-soft-selected-normal-background: #e0e8ff; -vesk-neutral-soft-selected-normal-background: #eeeeee; "
      "-vesk-primary-plain-hovered-foreground: #2244aa; -vesk-primary-outlined-hovered-border: #2244aa; "
      "-vesk-primary-soft-pressed-background: #ccd6ff; -vesk-primary-outlined-pressed-border: #112288; "
      "-vesk-neutral-soft-disabled-background: #e5e5e5; -vesk-neutral-soft-disabled-foreground: #aaaaaa; "
      "-vesk-neutral-outlined-disabled-border: #cccccc; ";
  int shade = 0x10;
  for (const char* state : {"normal", "hovered", "pressed", "disabled"}) {
    for (const char* part : {"background", "foreground", "border"}) {
      const std::string colour = QColor(shade, 0x66, 0xcc).name().toStdString();
      style += std::string("-vesk-primary-filled-") + state + "-" + part + ": " + colour + "; ";
      shade += 0x08;
    }
  }
  return style;
}

std::string background(const ui::toolkit::Node& node) {
  const auto colour = node.paintedStyle().backgroundColor;
  return colour ? ui::toolkit::RegionPainter::toColor(*colour).name().toStdString() : "none";
}

TEST_F(KitStyleTest, AThemedKitButtonTakesItsStatesColoursAndOpacity) {
  onUi([] {
    auto root = ui::toolkit::StackPane::create();
    root->getStyleClass().add("vesk-root");
    auto button = Button::create("保存");
    root->getChildren().add(button);
    auto scene = ui::toolkit::Scene::create(root, 200, 100);
    root->getStylesheets().add(":/dev/vesklanguage/ui/component/components.css");
    scene->applyCss();
    // Without a theme the themed rules do not match.
    const std::string plain = background(*button);
    EXPECT_NE(plain, "#1066cc");

    root->setStyle(themeVariables());
    root->pseudoClassStateChanged("themed", true);
    scene->applyCss();
    EXPECT_EQ(background(*button), "#1066cc");  // primary filled, normal
    EXPECT_EQ(button->paintedStyle().opacity, 1.0);

    button->setDisable(true);
    scene->applyCss();
    EXPECT_EQ(background(*button), "#5866cc");  // primary filled, disabled
    EXPECT_EQ(button->paintedStyle().opacity, 1.0);

    button->setDisable(false);
    button->setLoading(true);
    scene->applyCss();
    EXPECT_DOUBLE_EQ(button->paintedStyle().opacity, 0.65);

    root->pseudoClassStateChanged("themed", false);
    scene->applyCss();
    EXPECT_EQ(background(*button), plain);
  });
}

// The kit's sheet gives every button a content display; an icon-only kit
// button still shows only its icon, its text staying its tool tip and
// accessible name.
TEST_F(KitStyleTest, AnIconOnlyKitButtonShowsNoTextUnderTheKitsSheets) {
  onUi([] {
    auto root = ui::toolkit::StackPane::create();
    root->getStyleClass().add("vesk-root");
    auto button = Button::create("刷新");
    const std::string literal = "mdi2r-refresh";
    button->setIconLiteral(&literal);
    root->getChildren().add(button);
    auto scene = ui::toolkit::Scene::create(root, 200, 100);
    root->getStylesheets().add(":/dev/vesklanguage/ui/component/components.css");
    scene->applyCss();
    const auto shown = [&] { return static_cast<QAbstractButton*>(button->widget())->text().toStdString(); };
    EXPECT_EQ(shown(), "刷新");

    button->setIconOnly(true);
    scene->applyCss();
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(button->getAccessibleText(), std::optional<std::string>("刷新"));
    ASSERT_NE(button->getTooltip(), nullptr);

    button->setIconOnly(false);
    scene->applyCss();
    EXPECT_EQ(shown(), "刷新");
  });
}

// A number input whose commit failed shows the danger border of the theme.
TEST_F(KitStyleTest, AnInvalidNumberInputTakesTheDangerBorder) {
  onUi([] {
    auto root = ui::toolkit::StackPane::create();
    root->getStyleClass().add("vesk-root");
    auto input = InputNumber::create();
    root->getChildren().add(input);
    auto scene = ui::toolkit::Scene::create(root, 200, 100);
    root->getStylesheets().add(":/dev/vesklanguage/ui/component/components.css");
    root->setStyle(themeVariables() + "-vesk-danger-outlined-normal-border: #cc2233;");
    root->pseudoClassStateChanged("themed", true);
    const auto top = [&] {
      scene->applyCss();
      const auto colour = input->paintedStyle().borderColors[0];
      return colour ? ui::toolkit::RegionPainter::toColor(*colour).name().toStdString() : "none";
    };
    EXPECT_NE(top(), "#cc2233");
    input->getEditor()->setText("-");
    input->commitEditor();
    EXPECT_EQ(top(), "#cc2233");
    input->getEditor()->setText("-1");
    EXPECT_NE(top(), "#cc2233");
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
