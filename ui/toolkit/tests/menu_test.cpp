// Menus over Qt's: a bar's menus and a menu's items follow their lists,
// a chosen item runs its action once, menus open without a loop of their
// own, and an item may let go of itself in its own action.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/menu.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/stage.hpp"
#include "ui/toolkit/testing/control_events.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::toolkit {
namespace {

using MenuTest = testing::OffscreenToolkit;

std::vector<std::string> actionTexts(const QWidget& widget) {
  std::vector<std::string> texts;
  for (const QAction* action : widget.actions()) texts.push_back(action->text().toStdString());
  return texts;
}

TEST_F(MenuTest, ABarShowsItsMenusAndAChosenItemRunsItsActionOnce) {
  onUi([&] {
    auto stage = Stage::create(platform);
    auto root = VBox::create();
    auto bar = MenuBar::create();
    root->getChildren().add(bar);
    stage->setScene(Scene::create(root, 300, 200));
    auto file = Menu::create("File");
    auto help = Menu::create("Help & support");
    auto open = MenuItem::create("Open");
    auto quit = MenuItem::create("Quit");
    std::vector<std::string> ran;
    open->setOnAction([&](ActionEvent&) { ran.emplace_back("open"); });
    quit->setOnAction([&](ActionEvent&) { ran.emplace_back("quit"); });
    file->getItems().addAll({open, quit});
    bar->getMenus().addAll({file, help});
    EXPECT_EQ(bar->typeSelector(), "MenuBar");
    EXPECT_EQ(actionTexts(*bar->widget()), (std::vector<std::string>{"File", "Help && support"}));
    EXPECT_EQ(actionTexts(*file->menu()), (std::vector<std::string>{"Open", "Quit"}));
    EXPECT_EQ(open->getParentMenu(), file);
    EXPECT_EQ(file->getParentBar(), bar);

    open->action()->trigger();
    quit->setDisable(true);
    quit->fire();
    EXPECT_EQ(ran, std::vector<std::string>{"open"});

    // An item moves between menus; the lists and Qt follow.
    help->getItems().add(open);
    EXPECT_EQ(actionTexts(*file->menu()), std::vector<std::string>{"Quit"});
    EXPECT_EQ(open->getParentMenu(), help);
    open->setText("Open…");
    EXPECT_EQ(actionTexts(*help->menu()), std::vector<std::string>{"Open…"});
    EXPECT_THROW(help->getItems().add(help), core::InvalidArgumentFailure);

    // Opened from the shown bar, the menu returns at once and is open.
    stage->show();
    ASSERT_TRUE(testing::pumpUntil([&] { return bar->widget()->isVisible(); }));
    file->show();
    EXPECT_TRUE(testing::pumpUntil([&] { return file->isShowing(); }));
    file->hide();
    EXPECT_FALSE(file->isShowing());
    stage->close();
  });
}

TEST_F(MenuTest, AnItemMayLetGoOfItselfInItsOwnAction) {
  onUi([&] {
    auto menu = Menu::create("Recent");
    auto item = MenuItem::create("qorvex.example");
    menu->getItems().add(item);
    QPointer<QAction> action = item->action();
    bool aliveInside = false;
    item->setOnAction([&](ActionEvent&) {
      menu->getItems().clear();
      item.reset();
      aliveInside = !action.isNull();
    });
    // Chosen by the user: the action triggers from an event of the loop.
    QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
    ASSERT_TRUE(testing::pumpUntil([&] { return !item; }));
    EXPECT_TRUE(aliveInside);
    EXPECT_TRUE(menu->getItems().empty());
    EXPECT_TRUE(testing::pumpUntil([&] { return action.isNull(); }));
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
