// The modal window, the drawer in the frame's overlay layer and the kit
// tooltip, driven by keys, clicks and the test's animation clock.

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWindow>

#include <chrono>
#include <memory>
#include <string>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/drawer.hpp"
#include "ui/desktop/kit/component/kit_tooltip.hpp"
#include "ui/desktop/kit/component/modal.hpp"
#include "ui/desktop/kit/component/tests/app/overlay_fixture.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/testing/control_events.hpp"
#include "ui/toolkit/text_input.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using namespace std::chrono_literals;
using testing::messageOf;
using PopupTest = testing::OverlayTest;

TEST_F(PopupTest, EscapeOrTheWindowFrameHidesAModalAndGivesTheFocusBack) {
  // Both ways of closing must end alike, so each round builds new nodes and a new modal; setAll
  // clears out the previous round's buttons.
  for (const bool escape : {true, false}) {
    onUi([&] {
      auto before = toolkit::Button::create("before");
      auto anchor = toolkit::Button::create("anchor");
      page->getChildren().setAll({before, anchor});
      // The focus is put on before, not on the anchor, so the check below can tell the earlier
      // focus owner from the node the modal was made for.
      before->requestFocus();
      const std::string title = "Edit";
      auto content = toolkit::Button::create("inside");
      auto modal = Modal::create(anchor, &title, content);
      modal->setOnHidden(report());
      modal->show();
      ASSERT_TRUE(modal->isShowing());
      EXPECT_EQ(modal->stage()->getTitle(), "Edit");
      EXPECT_TRUE(modal->panel()->getStyleClass().contains("vesk-card"));
      modal->show();  // shown already: nothing
      if (escape) {
        toolkit::testing::key(*modal->panel()->widget(), Qt::Key_Escape);
      } else {
        // Sent to the window handle rather than the widget, as a close from the window frame
        // arrives. sendEvent delivers before it returns, so the result can be checked in the same
        // UI action.
        QCloseEvent request;
        QCoreApplication::sendEvent(modal->stage()->widget()->windowHandle(), &request);
      }
      EXPECT_FALSE(modal->isShowing());
      EXPECT_EQ(*reported, 1);
      EXPECT_EQ(page->getScene()->getFocusOwner(), before);
      // Shown again in the same window, with the same stage.
      modal->show();
      EXPECT_TRUE(modal->isShowing());
      modal->close();
      // Closing a showing modal counts as a hide as well: 1 from the first round of showing plus 1
      // now.
      EXPECT_EQ(*reported, 2);
      EXPECT_EQ(messageOf([&] { modal->show(); }), "Modal is closed");
      *reported = 0;
    });
  }
}

TEST_F(PopupTest, AModalNeedsAWindowAndLeavesTheEventLoopRunning) {
  onUi([&] {
    const std::string title = "Edit";
    // The anchor is in no scene, which matters only at show(): creating and closing the modal work
    // without a window.
    auto loose = Modal::create(toolkit::Button::create("loose"), &title, toolkit::Label::create("x"));
    EXPECT_EQ(messageOf([&] { loose->show(); }), "Modal requires a window");
    loose->close();
  });
  // Declared outside the lambdas because the queued action holds it by reference and may run after
  // the lambda that queued it has ended.
  std::shared_ptr<Modal> modal;
  auto ran = std::make_shared<bool>(false);
  onUi([&] {
    auto anchor = toolkit::Button::create("anchor");
    page->getChildren().add(anchor);
    const std::string title = "Edit";
    modal = Modal::create(anchor, &title, toolkit::Label::create("x"));
    // Queued before the modal opens, run while it shows.
    toolkit::Platform::instance().runLater([ran, &modal] { *ran = modal->isShowing(); });
    modal->show();
  });
  settle();
  onUi([&] {
    // True needs both halves: the queued action got its turn, and the modal was already open by
    // then. Had it run before show(), it would have stored false.
    EXPECT_TRUE(*ran);
    modal->close();
  });
}

class DrawerTest : public testing::OverlayTest {
 protected:
  // Puts the anchor on the page first, so that the drawer has an overlay host above it to show in.
  std::shared_ptr<Drawer> drawerOf(std::shared_ptr<toolkit::Node> content, toolkit::Side side = toolkit::Side::RIGHT) {
    auto anchor = toolkit::Button::create("anchor");
    page->getChildren().add(anchor);
    auto drawer = Drawer::create(anchor, std::move(content), side);
    drawer->setOnHidden(report());
    return drawer;
  }
};

TEST_F(DrawerTest, ARightDrawerEntersFromTheRightAndAScrimClickClosesIt) {
  std::shared_ptr<Drawer> drawer;
  onUi([&] {
    drawer = drawerOf(toolkit::Label::create("panel"));
    drawer->show();
    ASSERT_TRUE(drawer->isShowing());
    EXPECT_EQ(app->overlayLayer()->getChildren().items().back(), drawer->scrim());
    EXPECT_EQ(drawer->scrim()->getStyle(), "-fx-background-color: -vesk-scrim;");
    // Read in the same UI action as show(), before the clock moves: the panel starts 360 to the
    // right of its place and has to end at 0.
    EXPECT_DOUBLE_EQ(drawer->panel()->getTranslateX(), 360.0);  // the animation's start
  });
  pulseAfter(240ms);
  onUi([&] {
    auto scrim = drawer->scrim();
    app->layout();
    auto panel = drawer->panel();
    EXPECT_DOUBLE_EQ(panel->getTranslateX(), 0.0);
    EXPECT_LE(panel->getWidth(), 360.0);
    // The right edges meet: a panel 360 wide in a scrim 800 wide would lie at 440.
    EXPECT_DOUBLE_EQ(panel->getLayoutX() + panel->getWidth(), scrim->getWidth());
    // A click on the panel leaves it; one on the scrim beside it closes it.
    toolkit::testing::click(*panel->widget());
    EXPECT_EQ(*reported, 0);
    QWidget* dimmed = scrim->widget();
    // Near the top left corner, clear of a panel on the right side, so the scrim itself is hit.
    const QPointF local(5.0, 5.0);
    QMouseEvent press(QEvent::MouseButtonPress, local, dimmed->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(dimmed, &press);
    // A release reports the buttons still down after it, hence NoButton, while the press includes
    // its own.
    QMouseEvent release(QEvent::MouseButtonRelease, local, dimmed->mapToGlobal(local), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(dimmed, &release);
    EXPECT_EQ(*reported, 1);
    EXPECT_TRUE(app->overlayLayer()->getChildren().empty());
    drawer->close();
  });
}

TEST_F(DrawerTest, TabCyclesInsideThePanelSkippingDisabledAndInvisibleControls) {
  onUi([&] {
    auto column = toolkit::VBox::create();
    auto first = toolkit::Button::create("first");
    auto disabled = toolkit::Button::create("disabled");
    // Both unusable controls stand between first and field, so one Tab has to pass over the two of
    // them.
    disabled->setDisable(true);
    auto hidden = toolkit::Button::create("hidden");
    hidden->setVisible(false);
    auto field = toolkit::TextField::create();
    column->getChildren().setAll({first, disabled, hidden, field});
    auto drawer = drawerOf(column);
    drawer->show();
    auto scene = page->getScene();
    EXPECT_EQ(scene->getFocusOwner(), first);
    const auto tab = [&](bool shift) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, shift ? Qt::ShiftModifier : Qt::NoModifier);
      // The focus owner is looked up for each press, so the keys follow the focus as it moves.
      // Shift+Tab is sent as Key_Tab with the modifier.
      QCoreApplication::sendEvent(scene->getFocusOwner()->widget(), &press);
    };
    tab(false);
    EXPECT_EQ(scene->getFocusOwner(), field);
    tab(false);
    EXPECT_EQ(scene->getFocusOwner(), first);
    tab(true);
    EXPECT_EQ(scene->getFocusOwner(), field);
    // Escape inside the text field closes the drawer: the filter sees it first.
    toolkit::testing::key(*field->widget(), Qt::Key_Escape);
    EXPECT_FALSE(drawer->isShowing());
    EXPECT_EQ(*reported, 1);
    drawer->close();
    EXPECT_EQ(messageOf([&] { drawer->show(); }), "Drawer is closed");
  });
}

TEST_F(PopupTest, ATooltipShowsAfterFocusHeldHalfASecond) {
  std::shared_ptr<KitTooltip> tooltip;
  std::shared_ptr<toolkit::Button> anchor;
  std::shared_ptr<toolkit::Button> other;
  onUi([&] {
    anchor = toolkit::Button::create("anchor");
    other = toolkit::Button::create("other");
    page->getChildren().setAll({other, anchor});
    const std::string text = "help";
    tooltip = KitTooltip::create(anchor, &text);
    tooltip->setOnHidden(report());
    EXPECT_EQ(tooltip->owner(), app);
    // Focus that comes and goes within the delay shows nothing.
    anchor->requestFocus();
  });
  pulseAfter(300ms);
  onUi([&] { other->requestFocus(); });
  // Together 600 ms have passed, more than the delay, but the anchor held the focus for only 300
  // of them.
  pulseAfter(300ms);
  onUi([&] {
    EXPECT_FALSE(tooltip->isShowing());
    anchor->requestFocus();
  });
  // The count starts afresh with the new focus: 499 ms is still short, and 1 more makes the 500.
  // Were the earlier 300 kept, the tooltip would show here already.
  pulseAfter(499ms);
  onUi([&] { EXPECT_FALSE(tooltip->isShowing()); });
  pulseAfter(1ms);
  onUi([&] {
    EXPECT_TRUE(tooltip->isShowing());
    other->requestFocus();  // the pointer is elsewhere: it hides at once
    EXPECT_FALSE(tooltip->isShowing());
    EXPECT_EQ(*reported, 1);
    // The anchor leaving its scene closes it for good, and unregisters it.
    page->getChildren().remove(anchor);
    EXPECT_TRUE(tooltip->isClosed());
    EXPECT_EQ(tooltip->owner(), nullptr);
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
