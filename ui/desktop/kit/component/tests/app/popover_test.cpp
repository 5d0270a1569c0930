// The popover, the popconfirm and the tour as their users drive them: shown
// below their anchor in a window of their own, hidden by code or by the
// user, each hiding reported once.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/popconfirm.hpp"
#include "ui/desktop/kit/component/popover.hpp"
#include "ui/desktop/kit/component/tests/app/overlay_fixture.hpp"
#include "ui/desktop/kit/component/tour.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/region_painter.hpp"
#include "ui/toolkit/testing/control_events.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using testing::messageOf;
using PopoverTest = testing::OverlayTest;

// A content node that tells when it is closed.
class Closing final : public toolkit::StackPane, public interpreter::HostResource {
 public:
  static std::shared_ptr<Closing> create() { return std::shared_ptr<Closing>(new Closing(), toolkit::UiDeleter()); }
  core::execution::HostClassPtr hostClass() const override { return toolkit::StackPane::javaClass(); }
  void close() override { closed = true; }
  bool closed = false;
};

TEST_F(PopoverTest, APopoverShowsOnceAndReportsEachHiding) {
  onUi([&] {
    auto anchor = toolkit::Button::create("anchor");
    page->getChildren().add(anchor);
    auto popover = Popover::create(anchor, toolkit::Label::create("content"));
    popover->setOnHidden(report());
    popover->show();
    EXPECT_TRUE(popover->isShowing());
    EXPECT_TRUE(popover->panel()->getStyleClass().contains("vesk-popover"));
    popover->show();  // already shown: nothing
    popover->hide();
    EXPECT_FALSE(popover->isShowing());
    EXPECT_EQ(*reported, 1);
    popover->hide();  // hidden already: no report
    EXPECT_EQ(*reported, 1);
    popover->show();
    EXPECT_TRUE(popover->isShowing());
    popover->close();
    EXPECT_EQ(*reported, 2);
    EXPECT_EQ(messageOf([&] { popover->show(); }), "Popover is closed");
  });
}

TEST_F(PopoverTest, APopoverNeedsAWindowAndClosesForGoodWhenItsAnchorLeaves) {
  onUi([&] {
    auto anchor = toolkit::Button::create("anchor");
    auto popover = Popover::create(anchor, toolkit::Label::create("content"));
    EXPECT_EQ(messageOf([&] { popover->show(); }), "Popover requires a window");
    page->getChildren().add(anchor);
    popover->setOnHidden(report());
    popover->show();
    page->getChildren().remove(anchor);
    EXPECT_FALSE(popover->isShowing());
    EXPECT_EQ(*reported, 1);
    EXPECT_TRUE(popover->isClosed());
    page->getChildren().add(anchor);
    EXPECT_EQ(messageOf([&] { popover->show(); }), "Popover is closed");
  });
}

TEST_F(PopoverTest, OnlyOwnedContentIsClosedWithThePopover) {
  onUi([&] {
    auto anchor = toolkit::Button::create("anchor");
    for (const ContentOwnership ownership : {ContentOwnership::Owned, ContentOwnership::External}) {
      auto content = Closing::create();
      Popover::create(anchor, content, ownership)->close();
      EXPECT_EQ(content->closed, ownership == ContentOwnership::Owned);
      EXPECT_EQ(content->getParent(), nullptr);
    }
  });
}

TEST_F(PopoverTest, APopconfirmHidesAndReportsBeforeItsActionRuns) {
  struct Case {
    bool confirm;
    std::string expected;
  };
  for (const Case& row : {Case{true, "hidden,confirmed"}, Case{false, "hidden"}}) {
    onUi([&] {
      auto anchor = toolkit::Button::create("anchor");
      page->getChildren().setAll({anchor});
      auto order = std::make_shared<std::string>();
      const std::string question = "Delete?";
      auto confirm = Popconfirm::create(anchor, &question, [order] { *order += ",confirmed"; });
      confirm->popover()->setOnHidden([order] { *order += "hidden"; });
      confirm->show();
      ASSERT_TRUE(confirm->popover()->isShowing());
      // The button's own click, inside the popup it closes.
      auto& button = row.confirm ? *confirm->confirmButton() : *confirm->cancelButton();
      toolkit::testing::click(*button.widget());
      EXPECT_EQ(*order, row.expected);
      EXPECT_FALSE(confirm->popover()->isShowing());
      // The popup let go of it at once; its widget goes through the event loop.
      EXPECT_NE(button.widget(), nullptr);
      confirm->close();
    });
    settle();
  }
}

TEST_F(PopoverTest, ATourWalksItsStepsAndReportsItsEndOnce) {
  onUi([&] {
    std::vector<std::shared_ptr<Tour::Step>> steps;
    std::vector<std::shared_ptr<toolkit::Button>> targets;
    for (const char* title : {"one", "two", "three"}) {
      auto target = toolkit::Button::create(title);
      page->getChildren().add(target);
      targets.push_back(target);
      steps.push_back(std::make_shared<Tour::Step>(target, title, std::string(title) + " explained"));
    }
    auto tour = Tour::create(steps);
    tour->setOnHidden(report());
    EXPECT_EQ(tour->getIndex(), -1);
    tour->start();
    EXPECT_EQ(tour->getIndex(), 0);
    EXPECT_TRUE(targets[0]->hasPseudoClass("tour-target"));
    ASSERT_TRUE(tour->popover() && tour->popover()->isShowing());

    // The step's buttons: Previous (disabled on the first), Next or Finish, Close.
    const auto buttons = [&] {
      auto column = std::static_pointer_cast<toolkit::VBox>(tour->popover()->panel()->getContent());
      auto row = std::static_pointer_cast<toolkit::HBox>(column->getChildren().at(2));
      std::vector<std::shared_ptr<toolkit::Button>> found;
      for (const auto& node : row->getChildren()) found.push_back(std::static_pointer_cast<toolkit::Button>(node));
      return found;
    };
    EXPECT_TRUE(buttons()[0]->isDisable());
    EXPECT_EQ(buttons()[1]->getText(), "Next");
    {
      // The step's popover goes with the click of its own button: the
      // button leaves it at once, and its widget outlives the signal.
      std::weak_ptr<toolkit::Button> next = buttons()[1];
      toolkit::testing::click(*next.lock()->widget());
      EXPECT_EQ(next.lock() ? next.lock()->getScene() : nullptr, nullptr);
    }
    EXPECT_EQ(tour->getIndex(), 1);
    EXPECT_FALSE(targets[0]->hasPseudoClass("tour-target"));
    EXPECT_TRUE(targets[1]->hasPseudoClass("tour-target"));
    toolkit::testing::click(*buttons()[0]->widget());  // Previous: no report
    EXPECT_EQ(tour->getIndex(), 0);
    tour->goTo(2);
    EXPECT_EQ(buttons()[1]->getText(), "Finish");
    EXPECT_EQ(*reported, 0);
    toolkit::testing::click(*buttons()[1]->widget());
    EXPECT_EQ(tour->getIndex(), -1);
    EXPECT_FALSE(targets[2]->hasPseudoClass("tour-target"));
    EXPECT_EQ(*reported, 1);
    tour->clear(true);  // inactive: no report
    EXPECT_EQ(*reported, 1);
    EXPECT_EQ(messageOf([&] { tour->goTo(3); }), "Index 3 out of bounds for length 3");
    EXPECT_EQ(tour->getIndex(), -1);

    // A step whose target is in no window fails to show and stays highlighted.
    auto away = toolkit::Button::create("away");
    auto lone = Tour::create({std::make_shared<Tour::Step>(away, "away", "nowhere")});
    EXPECT_EQ(messageOf([&] { lone->start(); }), "Popover requires a window");
    EXPECT_EQ(lone->getIndex(), 0);
    EXPECT_TRUE(away->hasPseudoClass("tour-target"));
    lone->clear(false);
  });
  settle();
}

TEST_F(PopoverTest, APopoverLooksLikeItsPlaceAndATourTargetIsOutlinedInTheFocusColour) {
  onUi([&] {
    app->setThemeCss("-vesk-surface-raised: #123456; -vesk-focus: #0055ff; -vesk-divider: #dddddd; ");
    auto anchor = toolkit::Button::create("anchor");
    page->getChildren().add(anchor);
    auto popover = Popover::create(anchor, toolkit::Label::create("content"));
    popover->show();
    auto panel = popover->panel();
    ASSERT_NE(panel->getScene(), nullptr);
    panel->getScene()->applyCss();
    const auto background = panel->paintedStyle().backgroundColor;
    ASSERT_TRUE(background.has_value());
    EXPECT_EQ(toolkit::RegionPainter::toColor(*background).name().toStdString(), "#123456");
    popover->close();

    auto target = toolkit::Button::create("target");
    page->getChildren().add(target);
    target->pseudoClassStateChanged("tour-target", true);
    page->getScene()->applyCss();
    const auto shadow = target->paintedStyle().shadow;
    ASSERT_TRUE(shadow.has_value());
    EXPECT_EQ(toolkit::RegionPainter::toColor(shadow->rgba).name().toStdString(), "#0055ff");
    EXPECT_DOUBLE_EQ(shadow->radius, 12.0);
    EXPECT_DOUBLE_EQ(shadow->spread, 0.25);
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
