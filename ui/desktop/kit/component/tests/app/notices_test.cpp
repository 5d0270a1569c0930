/*
 * Exercises notice hosts placed under an application frame: a toast ends by its own clock, while a
 * card waits for content and stays until its cross is fired. The tests hand each host a callback
 * that raises one shared counter. With it they tell reported endings (time running out, the cross,
 * the frame closing) from silent ones (a new text, open set to false, the host closed or taken out
 * of the scene). Node work runs inside onUi blocks, and pulseAfter moves time on between them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <string>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/app.hpp"
#include "ui/desktop/kit/component/notice_host.hpp"
#include "ui/desktop/kit/component/notices.hpp"
#include "ui/desktop/kit/component/tests/app/app_fixture.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/scene.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using namespace std::chrono_literals;
using testing::AppTest;
using testing::messageOf;
using toolkit::StackPane;

// A frame in a scene of its own, its content a pane the tests put hosts in.
class NoticesTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // Built from the inside out, since the frame takes the page and the scene takes the frame.
    onUi([this] {
      page = StackPane::create();
      app = App::create(page, ContentOwnership::External);
      scene = toolkit::Scene::create(app, 800, 600);
      reported = std::make_shared<int>(0);
    });
  }
  void TearDown() override {
    // The frame is closed while its scene still exists, and the nodes are let go on the UI thread
    // before the base fixture is torn down.
    onUi([this] {
      app->close();
      scene.reset();
      app.reset();
      page.reset();
    });
    AppTest::TearDown();
  }
  std::function<void()> report() {
    // The callback holds the counter itself and not `this`, so a host that keeps it longer than
    // the fixture still counts into live memory.
    return [count = reported] { ++*count; };
  }
  // The texts of the toasts shown, top to bottom.
  std::string toasts() const {
    std::string out;
    for (const auto& node : app->getMessages()->stack()->getChildren()) {
      // The cast is unchecked and relies on each toast in the message stack being a Label. A bar
      // is put between texts, not before the first, so "one" above "two" gives "one|two" and an
      // empty stack gives "".
      out += (out.empty() ? "" : "|") + std::static_pointer_cast<toolkit::Label>(node)->getText();
    }
    return out;
  }
  bool stackShown(const std::shared_ptr<toolkit::VBox>& stack) const { return stack->getParent() == app; }

  std::shared_ptr<StackPane> page;
  std::shared_ptr<App> app;
  std::shared_ptr<toolkit::Scene> scene;
  std::shared_ptr<int> reported;  // read on the UI thread
};

TEST_F(NoticesTest, AToastShowsTopCentreAndGoesAfterItsDurationReportingOnce) {
  std::shared_ptr<NoticeHost> host;
  onUi([&] {
    host = NoticeHost::message();
    const std::string text = "saved";
    host->update(&text, 3000.0, true, report());
    EXPECT_FALSE(host->isShowing());  // no scene yet: nothing shown, nothing raised
    page->getChildren().add(host);
    EXPECT_TRUE(host->isShowing());
    EXPECT_EQ(toasts(), "saved");
    EXPECT_TRUE(stackShown(app->getMessages()->stack()));
    EXPECT_EQ(app->getChildren().items().back(), app->getMessages()->stack());
    host->update(&text, 3000.0, true, report());  // the same text and duration: the same toast
  });
  // One millisecond short of the 3000 ms duration. The later 2 ms bring the total to 3001, so the
  // expiry falls between the two checks.
  pulseAfter(2999ms);
  onUi([&] {
    EXPECT_EQ(toasts(), "saved");
    // Laid out at the top centre of the 800 pixel wide frame, at its own size.
    const auto& stack = app->getMessages()->stack();
    EXPECT_EQ(stack->getLayoutY(), 0.0);
    EXPECT_GT(stack->getWidth(), 0.0);
    EXPECT_LT(stack->getWidth(), 800.0);
    // The centre is the left edge plus half the width: a stack 100 wide would start at 350, and
    // 350 + 50 = 400.
    EXPECT_NEAR(stack->getLayoutX() + stack->getWidth() / 2.0, 400.0, 1.0);
  });
  pulseAfter(2ms);
  onUi([&] {
    EXPECT_EQ(toasts(), "");
    EXPECT_FALSE(stackShown(app->getMessages()->stack()));
    EXPECT_EQ(*reported, 1);
    // Running out also clears the host's open wish and takes the toast from what the frame owns,
    // so the close below has nothing left to end.
    EXPECT_FALSE(host->isOpen());
    EXPECT_EQ(app->ownedCount(), 0u);
    host->close();
  });
}

TEST_F(NoticesTest, ANewTextReplacesTheToastAndOpenFalseRemovesItBothUnreported) {
  onUi([&] {
    auto host = NoticeHost::message();
    page->getChildren().add(host);
    const std::string first = "one", second = "two";
    host->update(&first, 5000.0, true, report());
    // The second update ends the first toast long before its 5000 ms are over. The counter, still
    // 0 further down, shows that a replacement is not reported as an ending.
    host->update(&second, 5000.0, true, report());
    EXPECT_EQ(toasts(), "two");
    host->update(&second, 5000.0, false, report());
    EXPECT_EQ(toasts(), "");
    EXPECT_EQ(*reported, 0);

    // Two hosts stack their toasts in the order shown; closing a host takes its own away silently.
    auto other = NoticeHost::message();
    page->getChildren().add(other);
    host->update(&first, 5000.0, true, report());
    other->update(&second, 5000.0, true, report());
    EXPECT_EQ(toasts(), "one|two");
    host->close();
    EXPECT_EQ(toasts(), "two");
    EXPECT_EQ(messageOf([&] { host->update(&first, 5000.0, true, report()); }), "Notice is closed");
    // Leaving the scene takes the toast away; coming back shows it again.
    page->getChildren().remove(std::static_pointer_cast<toolkit::Node>(other));
    EXPECT_EQ(toasts(), "");
    page->getChildren().add(other);
    EXPECT_EQ(toasts(), "two");
    EXPECT_EQ(*reported, 0);
    other->close();
  });
}

TEST_F(NoticesTest, UpdatesAreCheckedBeforeAnythingChanges) {
  onUi([&] {
    auto host = NoticeHost::message();
    page->getChildren().add(host);
    const std::string text = "kept";
    host->update(&text, 1000.0, true, report());
    // NaN needs its own case: it compares false with every number, so a test written as `duration
    // <= 0` would let it through.
    for (double bad : {0.0, -5.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
      EXPECT_EQ(messageOf([&] { host->update(&text, bad, true, report()); }), "Duration must be positive");
    }
    EXPECT_EQ(toasts(), "kept");
    EXPECT_EQ(messageOf([&] { host->update(&text, 1000.0, true, nullptr); }), "");
    host->close();

    // Open in a scene without a frame above it.
    auto loose = NoticeHost::message();
    auto bare = StackPane::create();
    auto elsewhere = toolkit::Scene::create(bare, 10, 10);
    bare->getChildren().add(loose);
    // Here the host is in a scene, so what fails is the search for a frame above it. A host
    // outside any scene, as in the first test, accepts the update and waits.
    EXPECT_EQ(messageOf([&] { loose->update(&text, 1000.0, true, report()); }), "Node must belong to an App");
    loose->close();
  });
}

TEST_F(NoticesTest, ACardWaitsForItsContentStaysAndItsCrossClosesItOnce) {
  std::shared_ptr<NoticeHost> host;
  onUi([&] {
    host = NoticeHost::notification();
    page->getChildren().add(host);
    const std::string title = "update";
    // The duration is passed as for a toast but does not end a card, which is still there after
    // the 60 seconds below.
    host->update(&title, 3000.0, true, report());
    EXPECT_FALSE(host->isShowing());
    host->content(toolkit::Label::create("body"));
    EXPECT_TRUE(host->isShowing());
    const auto& stack = app->getNotifications()->stack();
    ASSERT_EQ(stack->getChildren().size(), 1);
    auto card = std::static_pointer_cast<toolkit::VBox>(stack->getChildren().at(0));
    EXPECT_TRUE(card->getStyleClass().contains(std::string("vesk-card")));
    // The title is at 0 and the cross at 2, which leaves the body at 1. A failed ASSERT returns
    // from this lambda and not from the test, so the blocks after it would still run.
    ASSERT_EQ(card->getChildren().size(), 3);
    EXPECT_EQ(std::static_pointer_cast<toolkit::Label>(card->getChildren().at(0))->getText(), "update");
  });
  pulseAfter(60s);  // no timer
  onUi([&] {
    const auto& stack = app->getNotifications()->stack();
    EXPECT_EQ(stack->getLayoutY(), 0.0);
    EXPECT_LE(stack->getWidth(), 320.0);
    // The right edge meets the frame's: at the full 320 pixels the stack would start at 480.
    EXPECT_EQ(stack->getLayoutX() + stack->getWidth(), 800.0);
    ASSERT_EQ(stack->getChildren().size(), 1);
    auto card = std::static_pointer_cast<toolkit::VBox>(stack->getChildren().at(0));
    auto cross = std::dynamic_pointer_cast<toolkit::ButtonBase>(card->getChildren().at(2));
    ASSERT_NE(cross, nullptr);
    EXPECT_EQ(cross->getText(), "×");
    cross->fire();
    // `cross` keeps the button alive after its card has gone, so it can be fired again; the second
    // time must not add a report.
    cross->fire();
    EXPECT_EQ(*reported, 1);
    EXPECT_FALSE(stackShown(stack));
    EXPECT_FALSE(host->isOpen());
    host->close();
  });
}

TEST_F(NoticesTest, TheFrameClosesItsNoticesAndReportsThem) {
  onUi([&] {
    auto host = NoticeHost::message();
    page->getChildren().add(host);
    const std::string text = "bye";
    host->update(&text, 3000.0, true, report());
    EXPECT_EQ(app->ownedCount(), 1u);
    // The open toast counts as owned by the frame, so closing the frame ends it. Unlike
    // host->close(), this is reported, since the host did not ask for it.
    app->close();
    EXPECT_EQ(*reported, 1);
    EXPECT_FALSE(host->isShowing());
    EXPECT_EQ(messageOf([&] { app->getMessages()->success("late"); }), "Component root is closed");
    // The frame has already ended the toast, and closing the host after it must still work.
    host->close();
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
