// The popover as its users drive it: shown below its anchor in a window of
// its own, hidden by code or by the user, each hiding reported once.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/popover.hpp"
#include "ui/desktop/kit/component/tests/app/overlay_fixture.hpp"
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
  // The pointer is built from `new` because std::make_shared cannot take a deleter of its own.
  static std::shared_ptr<Closing> create() { return std::shared_ptr<Closing>(new Closing(), toolkit::UiDeleter()); }
  // Names StackPane's class as its own, so this test type needs no host class registered for it.
  core::execution::HostClassPtr hostClass() const override { return toolkit::StackPane::javaClass(); }
  // Sets a flag and releases nothing, so the test can read the node after its popover has closed.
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
    // Closing a shown popover hides it first, which gives the second report. A hidden popover can
    // be shown again, as above; a closed one cannot.
    popover->close();
    EXPECT_EQ(*reported, 2);
    EXPECT_EQ(messageOf([&] { popover->show(); }), "Popover is closed");
  });
}

TEST_F(PopoverTest, APopoverNeedsAWindowAndClosesForGoodWhenItsAnchorLeaves) {
  onUi([&] {
    auto anchor = toolkit::Button::create("anchor");
    auto popover = Popover::create(anchor, toolkit::Label::create("content"));
    // Creating a popover for an anchor outside any window succeeds, because the window is looked
    // for in show(). The failed call does no lasting harm: the same popover shows once its anchor
    // is in the page.
    EXPECT_EQ(messageOf([&] { popover->show(); }), "Popover requires a window");
    page->getChildren().add(anchor);
    popover->setOnHidden(report());
    popover->show();
    // Unlike hide(), losing the anchor closes the popover, so putting the anchor back below does
    // not revive it and a new popover would be needed.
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
      // The popover is closed without having been shown, so the ownership rule must hold for
      // content that was never on screen.
      Popover::create(anchor, content, ownership)->close();
      EXPECT_EQ(content->closed, ownership == ContentOwnership::Owned);
      // In both cases the content is let go by the popover's nodes, so external content is free to
      // be put elsewhere.
      EXPECT_EQ(content->getParent(), nullptr);
    }
  });
}

TEST_F(PopoverTest, APopoverLooksLikeItsPlaceAndATourTargetIsOutlinedInTheFocusColour) {
  onUi([&] {
    // The colours are set on the frame, while the panel is in the popover's own window. Finding
    // #123456 on the panel shows that the frame's theme reaches it there.
    app->setThemeCss("-vesk-surface-raised: #123456; -vesk-focus: #0055ff; -vesk-divider: #dddddd; ");
    auto anchor = toolkit::Button::create("anchor");
    page->getChildren().add(anchor);
    auto popover = Popover::create(anchor, toolkit::Label::create("content"));
    popover->show();
    auto panel = popover->panel();
    ASSERT_NE(panel->getScene(), nullptr);
    // The painted style is read right after this, so the style sheets are applied by hand and not
    // left to a later pulse.
    panel->getScene()->applyCss();
    const auto background = panel->paintedStyle().backgroundColor;
    ASSERT_TRUE(background.has_value());
    EXPECT_EQ(toolkit::RegionPainter::toColor(*background).name().toStdString(), "#123456");
    popover->close();

    auto target = toolkit::Button::create("target");
    page->getChildren().add(target);
    // The state is set directly, so the outline can be checked without running a tour.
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
