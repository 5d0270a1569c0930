// A node's context menu opened by the context-menu gesture, menu items
// hidden and shown again, and the clipboard's plain text.

#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>

#include <memory>

#include "ui/toolkit/clipboard.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/menu.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::toolkit {
namespace {

using ContextMenuTest = testing::OffscreenToolkit;

// One gesture object is sent twice, before and after the label gets a menu, so the menu is the
// only difference between the two deliveries.
TEST_F(ContextMenuTest, TheGestureOpensTheNodesMenuWithItsVisibleItems) {
  onUi([] {
    auto label = Label::create("地址");
    // The label needs a real size before the event is built: the point (5, 5) must lie inside its
    // 80 by 20 area, and the global position is mapped from it.
    label->widget()->resize(80, 20);
    QContextMenuEvent gesture(QContextMenuEvent::Mouse, QPoint(5, 5), label->widget()->mapToGlobal(QPoint(5, 5)));
    // Without a menu the widget has the event to itself.
    QCoreApplication::sendEvent(label->widget(), &gesture);

    auto menu = Menu::create();
    auto copy = MenuItem::create("Copy");
    auto edit = MenuItem::create("Edit");
    menu->getItems().setAll({copy, edit});
    // Hiding the item must reach its QAction as well, since that is what a QMenu reads when it
    // lays out its entries.
    edit->setVisible(false);
    EXPECT_FALSE(edit->isVisible());
    EXPECT_FALSE(edit->action()->isVisible());
    EXPECT_FALSE(menu->isShowing());
    label->setContextMenu(menu);
    QCoreApplication::sendEvent(label->widget(), &gesture);
    // Read straight after sendEvent returns, so the menu must open without waiting for the user's
    // choice; a blocking popup would never get to the hide() below.
    EXPECT_TRUE(menu->isShowing());
    menu->hide();
    edit->setVisible(true);
    EXPECT_TRUE(edit->action()->isVisible());
    label->setContextMenu(nullptr);
    EXPECT_EQ(label->getContextMenu(), nullptr);
  });
}

TEST_F(ContextMenuTest, TheClipboardHoldsWhatWasPutLast) {
  onUi([] {
    Clipboard::putString("第一");
    Clipboard::putString("");
    EXPECT_EQ(Clipboard::getString(), "");
    // The address has characters with a meaning in URLs and markup (?, = and &); they must come
    // back unescaped.
    Clipboard::putString("https://example.org/?a=1&b=2");
    EXPECT_EQ(Clipboard::getString(), "https://example.org/?a=1&b=2");
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
