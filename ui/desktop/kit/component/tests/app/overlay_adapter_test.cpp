// The overlay adapter between a guest widget's open binding and its popup:
// the popup follows the wish while the adapter is anchored, a hiding the
// adapter did not cause is reported once, and what the user closed stays
// closed.

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/overlay_adapter.hpp"
#include "ui/desktop/kit/component/tests/app/overlay_fixture.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/labeled.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using testing::messageOf;

// Adapters go into the page of a window that already shows, so a popup can appear as soon as the
// wish and the nodes are both there.
class OverlayAdapterTest : public testing::OverlayTest {
 protected:
  // An adapter of `kind` in the page, with an anchor and a content node.
  std::shared_ptr<OverlayAdapter> placed(std::shared_ptr<OverlayAdapter> adapter) {
    page->getChildren().add(adapter);
    // No wish is set yet, so handing over the nodes shows nothing; a test's later setOpen(true)
    // finds anchor and content in place.
    adapter->setContent(toolkit::Button::create("anchor"), toolkit::Label::create("content"));
    return adapter;
  }
  template <class T>
  static std::shared_ptr<T> popupOf(const OverlayAdapter& adapter) {
    // Gives null both when there is no popup and when it is of another class. The adapter replaces
    // its popup in some cases, so ask again after a change instead of keeping an earlier result.
    return std::dynamic_pointer_cast<T>(adapter.popupObject());
  }
};

TEST_F(OverlayAdapterTest, AnOpenWishBeforeAnyNodesShowsOnTheFirstContentWithoutAReport) {
  onUi([&] {
    auto adapter = OverlayAdapter::popover();
    EXPECT_TRUE(adapter->getStyleClass().contains("vesk-overlay-anchor"));
    // The wish comes before the adapter has a parent or nodes. It is kept, and acted on when the
    // content arrives.
    adapter->setOpen(true, report());
    page->getChildren().add(adapter);
    EXPECT_FALSE(adapter->isShowing());  // no content yet: no popup
    auto anchor = toolkit::Button::create("anchor");
    adapter->setContent(anchor, toolkit::Label::create("content"));
    EXPECT_TRUE(adapter->isShowing());
    // The anchor is the adapter's one child; the content is not among them, as it belongs to the
    // popup.
    EXPECT_EQ(adapter->getChildren().items(), std::vector<std::shared_ptr<toolkit::Node>>{anchor});
    EXPECT_EQ(*reported, 0);
    adapter->setOpen(false, report());  // the adapter's own hiding: no report
    EXPECT_FALSE(adapter->isShowing());
    EXPECT_EQ(*reported, 0);
    adapter->close();
  });
}

TEST_F(OverlayAdapterTest, AUserClosedPopupReportsOnceAndStaysClosed) {
  onUi([&] {
    auto adapter = placed(OverlayAdapter::popover());
    adapter->setOpen(true, report());
    auto popover = popupOf<Popover>(*adapter);
    ASSERT_TRUE(popover && popover->isShowing());
    // This goes straight to the popover, past the adapter, which has to notice the hiding and turn
    // its own wish to false.
    popover->hide();  // as an outside click or Escape hides it
    EXPECT_EQ(*reported, 1);
    EXPECT_FALSE(adapter->isOpen());
    // Its window showing again leaves it closed.
    stage->hide();
    // A wish that were still true would bring the popup back here, so this shows that the hiding
    // cleared the wish and not just the popup.
    stage->show();
    EXPECT_FALSE(adapter->isShowing());
    EXPECT_EQ(*reported, 1);
    adapter->close();
  });
}

TEST_F(OverlayAdapterTest, RemovingTheAnchorWhileShownClosesWithOneReport) {
  onUi([&] {
    auto adapter = placed(OverlayAdapter::popover());
    adapter->setOpen(true, report());
    // Losing its place in the page counts as a hiding the adapter did not ask for, so it is
    // reported and the wish is dropped. Moving the whole scene to another window, tested further
    // down, does neither.
    page->getChildren().remove(adapter);
    EXPECT_EQ(*reported, 1);
    EXPECT_FALSE(adapter->isOpen());
    // Back in a showing window: a new popover, hidden, since the wish is false now.
    page->getChildren().add(adapter);
    // The adapter still has its anchor and content, so it can build a popup again without another
    // setContent.
    ASSERT_NE(popupOf<Popover>(*adapter), nullptr);
    EXPECT_FALSE(adapter->isShowing());
    EXPECT_EQ(*reported, 1);
    adapter->close();
  });
}

TEST_F(OverlayAdapterTest, ANewTextRebuildsTheModalSilentlyAndAnEqualOneKeepsIt) {
  onUi([&] {
    const std::string first = "First";
    auto adapter = placed(OverlayAdapter::modal(&first));
    adapter->setOpen(true, report());
    auto modal = popupOf<Modal>(*adapter);
    ASSERT_TRUE(modal && modal->isShowing());
    EXPECT_EQ(modal->stage()->getTitle(), "First");
    adapter->setText(&first);
    EXPECT_EQ(popupOf<Modal>(*adapter), modal);
    const std::string second = "Second";
    adapter->setText(&second);
    // The title change put a new Modal in place of the old one. `modal` still points to the old
    // object, which lets the test check that it was hidden.
    auto rebuilt = popupOf<Modal>(*adapter);
    ASSERT_NE(rebuilt, modal);
    EXPECT_TRUE(rebuilt->isShowing());
    EXPECT_EQ(rebuilt->stage()->getTitle(), "Second");
    EXPECT_FALSE(modal->isShowing());
    // The old modal did hide, but through the adapter's own rebuild, so nothing is counted.
    EXPECT_EQ(*reported, 0);
    adapter->close();
    EXPECT_FALSE(rebuilt->isShowing());
  });
}

TEST_F(OverlayAdapterTest, MovingTheSceneToAnotherWindowRebuildsThePopupWithoutAReport) {
  onUi([&] {
    auto adapter = placed(OverlayAdapter::popover());
    adapter->setOpen(true, report());
    auto before = popupOf<Popover>(*adapter);
    auto scene = stage->getScene();
    // The adapter stays in its scene while the window is taken from under it. The popover goes,
    // but the wish stays true, so a new one appears once the next window shows.
    stage->setScene(nullptr);
    auto other = toolkit::Stage::create(toolkit::Platform::instance());
    other->setScene(scene);
    EXPECT_EQ(*reported, 0);
    EXPECT_FALSE(before->isShowing());
    EXPECT_FALSE(adapter->isShowing());  // the new window does not show yet
    other->show();
    auto after = popupOf<Popover>(*adapter);
    EXPECT_NE(after, before);
    EXPECT_TRUE(adapter->isShowing());
    EXPECT_EQ(*reported, 0);
    adapter->close();
    // With the adapter closed, the scene goes back to the fixture's stage, so TearDown finds the
    // frame and the stage arranged as SetUp left them.
    other->setScene(nullptr);
    stage->setScene(scene);
    other->close();
  });
}

TEST_F(OverlayAdapterTest, ToursAndClosedAdaptersRefuseWhatTheyCannotDo) {
  onUi([&] {
    auto popover = OverlayAdapter::popover();
    EXPECT_EQ(messageOf([&] { popover->setTourSteps({}, {}, {}); }), "Not a tour");
    auto tour = OverlayAdapter::tour();
    page->getChildren().add(tour);
    tour->setTourSteps({}, {}, {});  // nothing new: no popup, opening does nothing
    // The wish is kept although there is nothing to show: the valid steps given below start the
    // tour without another setOpen.
    tour->setOpen(true, report());
    EXPECT_EQ(tour->popupObject(), nullptr);
    EXPECT_FALSE(tour->isShowing());
    auto a = toolkit::Button::create("a");
    auto b = toolkit::Button::create("b");
    auto c = toolkit::Button::create("c");
    // The three lists run in parallel, one entry for each step. Here they have 2, 2 and 3 entries,
    // so the call fails before a popup is built.
    EXPECT_EQ(messageOf([&] { tour->setTourSteps({"a", "b"}, {"A", "B"}, {a, b, c}); }), "Tour steps differ");
    EXPECT_EQ(tour->popupObject(), nullptr);
    // Steps while open: the tour starts at its first step.
    tour->setTourSteps({"a", "b"}, {"A", "B"}, {a, b});
    ASSERT_NE(popupOf<Tour>(*tour), nullptr);
    EXPECT_EQ(popupOf<Tour>(*tour)->getIndex(), 0);
    popupOf<Tour>(*tour)->clear(true);  // the user ends it
    EXPECT_EQ(*reported, 1);
    EXPECT_FALSE(tour->isOpen());

    const std::string side = "left";
    auto drawer = OverlayAdapter::drawer(&side);
    const std::string wrong = "middle";
    // The drawer above took "left" in lower case, and this message names MIDDLE: the word is put
    // in upper case before it is looked up.
    EXPECT_EQ(messageOf([&] { drawer->setSide(&wrong); }), "No enum constant javafx.geometry.Side.MIDDLE");
    EXPECT_EQ(messageOf([&] { drawer->setSide(nullptr); }), "");

    tour->close();
    // A second close does nothing, whereas the calls after it fail, since a closed adapter cannot
    // be used again.
    tour->close();
    EXPECT_EQ(messageOf([&] { tour->setOpen(true, report()); }), "Overlay is closed");
    EXPECT_EQ(messageOf([&] { tour->unbindOpen(); }), "Overlay is closed");
    EXPECT_EQ(messageOf([&] { tour->setContent(a, nullptr); }), "Overlay is closed");
  });
}

TEST_F(OverlayAdapterTest, ADrawerWithoutAFrameAboveFailsToOpen) {
  onUi([&] {
    // A window of its own with no frame in it.
    auto bare = toolkit::VBox::create();
    auto window = toolkit::Stage::create(toolkit::Platform::instance());
    window->setScene(toolkit::Scene::create(bare, 400, 300));
    window->show();
    const std::string side = "RIGHT";
    auto adapter = OverlayAdapter::drawer(&side);
    bare->getChildren().add(adapter);
    adapter->setContent(toolkit::Button::create("anchor"), toolkit::Label::create("content"));
    // The adapter has its nodes and a showing window, so the frame is the one thing lacking. It is
    // looked for when the drawer is to open, which is why the factory and setContent above
    // succeed.
    EXPECT_EQ(messageOf([&] { adapter->setOpen(true, report()); }), "Drawer requires an OverlayHost ancestor");
    EXPECT_FALSE(adapter->isShowing());
    adapter->close();
    window->close();
  });
}

TEST_F(OverlayAdapterTest, AThousandOpenAndCloseCyclesOfEachKindLeaveNoWidgets) {
  const std::string text = "text";
  const std::string side = "RIGHT";
  // Each entry makes a new adapter, since a closed one cannot be opened again. The lambdas refer
  // to `text` and `side` in place, so both must outlive the loop.
  const std::vector<std::function<std::shared_ptr<OverlayAdapter>()>> kinds = {
      [&] { return OverlayAdapter::modal(&text); },      [&] { return OverlayAdapter::drawer(&side); },
      [] { return OverlayAdapter::popover(); },          [&] { return OverlayAdapter::tooltip(&text); },
      [&] { return OverlayAdapter::popconfirm(&text); },
  };
  for (const auto& make : kinds) {
    int before = 0;
    // The count is taken anew for each kind and is not expected to be zero, as the fixture's own
    // window is open throughout. What matters is that it comes back to the same number.
    onUi([&] { before = static_cast<int>(QApplication::allWidgets().size()); });
    // Ten rounds of 100 make the thousand cycles. Running the queue after each round lets work
    // that the cycles put off be done before more is added.
    for (int round = 0; round < 10; ++round) {
      onUi([&] {
        for (int cycle = 0; cycle < 100; ++cycle) {
          auto adapter = placed(make());
          adapter->setOpen(true, report());
          adapter->setOpen(false, report());
          // The popup is already hidden by setOpen(false), so leaving the page has no shown popup
          // to close.
          page->getChildren().remove(adapter);
          adapter->close();
        }
      });
      settle();
    }
    settle();
    onUi([&] { EXPECT_EQ(static_cast<int>(QApplication::allWidgets().size()), before); });
  }
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
