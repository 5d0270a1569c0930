// Windows that float over a stage: a popup at an edge of its anchor that
// Qt hides on an outside click or Escape, reporting each hiding once, and
// that a button inside it may close and let go of; a tool tip installed
// on a node that shows after its delay on the animation clock and hides
// when the pointer leaves.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/popup_window.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/stage.hpp"
#include "ui/toolkit/testing/control_events.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"
#include "ui/toolkit/tooltip.hpp"

namespace vesk::ui::toolkit {
namespace {

using PopupWindowTest = testing::OffscreenToolkit;

// A shown stage with an anchor of 80 x 30 at (20, 10) of its scene.
struct Owner {
  std::shared_ptr<Stage> stage;
  std::shared_ptr<Pane> anchor;
};

Owner shownOwner(Platform& platform) {
  Owner owner{Stage::create(platform), Pane::create()};
  auto root = VBox::create();
  root->setPadding(Insets(10, 0, 0, 20));
  root->setFillWidth(false);
  owner.anchor->setPrefSize(80, 30);
  root->getChildren().add(owner.anchor);
  owner.stage->setScene(Scene::create(root, 300, 200));
  owner.stage->show();
  testing::pumpUntil([&] { return owner.anchor->getWidth() == 80; });
  return owner;
}

std::shared_ptr<Pane> popupContent(double width, double height) {
  auto content = Pane::create();
  content->setPrefSize(width, height);
  return content;
}

TEST_F(PopupWindowTest, APopupShowsAtItsAnchorsEdgeSizedToItsContentAndReportsEachHidingOnce) {
  struct Case {
    const char* name;
    Side side;
    int x, y;  // the popup's top left corner, relative to the anchor's
  };
  const std::vector<Case> cases = {{"bottom", Side::BOTTOM, 0, 30 + 4},
                                   {"top", Side::TOP, 0, -50 + 4},
                                   {"left", Side::LEFT, -120, 4},
                                   {"right", Side::RIGHT, 80, 4}};
  platform.setImplicitExit(false);
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    onUi([&] {
      Owner owner = shownOwner(platform);
      auto popup = PopupWindow::create();
      popup->setContent(popupContent(120, 50));
      int hidden = 0;
      popup->setOnHidden([&](WindowEvent& event) {
        EXPECT_EQ(event.eventType(), WindowEvent::kHidden);
        ++hidden;
      });
      popup->show(owner.anchor, each.side, 0, 4);
      EXPECT_TRUE(popup->isShowing());
      EXPECT_TRUE(popup->widget()->windowFlags().testFlag(Qt::Popup));
      EXPECT_EQ(popup->getScene()->getWindow(), popup);
      const QPoint anchorAt = owner.anchor->widget()->mapToGlobal(QPoint(0, 0));
      EXPECT_EQ(popup->widget()->pos(), anchorAt + QPoint(each.x, each.y));
      EXPECT_EQ(popup->widget()->size(), QSize(120, 50));
      popup->hide();
      popup->hide();
      EXPECT_FALSE(popup->isShowing());
      EXPECT_EQ(hidden, 1);
      owner.stage->close();
    });
  }
}

TEST_F(PopupWindowTest, QtHidesAPopupOnAnOutsideClickOrEscapeAndAClickInsideKeepsIt) {
  struct Case {
    const char* name;
    bool escape;
  };
  platform.setImplicitExit(false);
  for (const Case& each : {Case{"outside click", false}, Case{"escape", true}}) {
    SCOPED_TRACE(each.name);
    onUi([&] {
      Owner owner = shownOwner(platform);
      auto popup = PopupWindow::create();
      auto content = popupContent(120, 50);
      popup->setContent(content);
      std::vector<bool> told;
      popup->showingProperty()->addListener(
          InvalidationListener::of([&](Observable&) { told.push_back(popup->isShowing()); }));
      popup->show(owner.anchor, Side::BOTTOM, 0, 4);
      testing::click(*content->widget());
      EXPECT_TRUE(popup->isShowing());
      if (each.escape) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(popup->widget(), &press);
      } else {
        // The popup takes the mouse while it shows: Qt hands it a press
        // outside it, as the window system does.
        const QPoint outside = popup->widget()->mapFromGlobal(owner.stage->widget()->mapToGlobal(QPoint(250, 150)));
        QMouseEvent press(QEvent::MouseButtonPress, outside, popup->widget()->mapToGlobal(outside), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(popup->widget(), &press);
      }
      EXPECT_FALSE(popup->isShowing());
      EXPECT_EQ(told, (std::vector<bool>{true, false}));
      owner.stage->close();
    });
  }
}

// The button's action hides the popup and lets go of it and of the content:
// the nodes go at once, their widgets only once the event loop turns.
TEST_F(PopupWindowTest, AButtonInsideMayCloseItsPopupAndLetGoOfEverything) {
  onUi([&] {
    Owner owner = shownOwner(platform);
    auto popup = PopupWindow::create();
    auto column = VBox::create();
    auto confirm = Button::create("Confirm");
    column->getChildren().add(confirm);
    popup->setContent(column);
    popup->show(owner.anchor, Side::BOTTOM, 0, 4);
    QPointer<QWidget> buttonWidget = confirm->widget();
    QPointer<QWidget> popupWidget = popup->widget();
    std::weak_ptr<Button> weakButton = confirm;
    int hidden = 0;
    popup->setOnHidden([&](WindowEvent&) { ++hidden; });
    bool widgetAliveInside = false;
    confirm->setOnAction([&](ActionEvent&) {
      popup->hide();
      popup.reset();
      column.reset();
      confirm.reset();
      widgetAliveInside = !buttonWidget.isNull();
    });
    testing::click(*buttonWidget);
    EXPECT_EQ(hidden, 1);
    EXPECT_TRUE(widgetAliveInside);
    EXPECT_TRUE(weakButton.expired());
    ASSERT_TRUE(testing::pumpUntil([&] { return buttonWidget.isNull() && popupWidget.isNull(); }));
    owner.stage->close();
  });
}

TEST_F(PopupWindowTest, AnInstalledTooltipShowsAfterItsDelayOnTheClockAndHidesWhenThePointerLeaves) {
  onUi([&] {
    std::chrono::nanoseconds now{0};
    setAnimationClock([&] { return now; });
    Owner owner = shownOwner(platform);
    auto tooltip = Tooltip::create("Copy the address");
    tooltip->setShowDelay(Duration(500));
    Tooltip::install(owner.anchor, tooltip);
    Tooltip::install(owner.anchor, tooltip);
    std::vector<std::string> seen;
    tooltip->setOnShowing([&](WindowEvent&) { seen.emplace_back("showing"); });
    tooltip->setOnHidden([&](WindowEvent&) { seen.emplace_back("hidden"); });

    // Hovered, then left before the delay: it never shows.
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(owner.anchor->widget(), &enter);
    now = std::chrono::milliseconds(300);
    testing::pumpUntil([] { return false; }, 50);
    QApplication::sendEvent(owner.anchor->widget(), &leave);
    now = std::chrono::milliseconds(900);
    testing::pumpUntil([] { return false; }, 50);
    EXPECT_FALSE(tooltip->isShowing());

    QApplication::sendEvent(owner.anchor->widget(), &enter);
    now = std::chrono::milliseconds(1300);
    testing::pumpUntil([] { return false; }, 50);
    EXPECT_FALSE(tooltip->isShowing());
    now = std::chrono::milliseconds(1400);
    ASSERT_TRUE(testing::pumpUntil([&] { return tooltip->isShowing(); }));
    EXPECT_TRUE(tooltip->window()->widget()->windowFlags().testFlag(Qt::ToolTip));
    EXPECT_EQ(tooltip->window()->getContent()->typeSelector(), "Label");
    QApplication::sendEvent(owner.anchor->widget(), &leave);
    EXPECT_FALSE(tooltip->isShowing());
    EXPECT_EQ(seen, (std::vector<std::string>{"showing", "hidden"}));

    // Shown by code where it is told, uninstalled it no longer follows the pointer.
    tooltip->show(owner.anchor, 40, 60);
    EXPECT_EQ(tooltip->window()->widget()->pos(), QPoint(40, 60));
    tooltip->hide();
    Tooltip::uninstall(owner.anchor, tooltip);
    QApplication::sendEvent(owner.anchor->widget(), &enter);
    now = std::chrono::milliseconds(3000);
    testing::pumpUntil([] { return false; }, 50);
    EXPECT_FALSE(tooltip->isShowing());
    EXPECT_THROW(tooltip->setShowDelay(Duration(-1)), core::InvalidArgumentFailure);
    owner.stage->close();
    setAnimationClock(nullptr);
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
