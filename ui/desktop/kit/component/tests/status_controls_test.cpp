// The kit's status controls as the guest widgets and the user drive them:
// the progress setters' ranges, the skeleton's bars, the alert's close
// button and dismissal, the result's order and the spin's overlay.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "ui/desktop/kit/component/button.hpp"
#include "ui/desktop/kit/component/feedback_adapter.hpp"
#include "ui/desktop/kit/component/status_controls.hpp"
#include "ui/desktop/kit/component/util.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/testing/control_events.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using StatusControlsTest = toolkit::testing::OffscreenToolkit;

// Folds the outcome of body into one string: the failure's message, or "" when nothing was thrown
// or the failure carries no message. Because "" stands for both, the progress cases also compare
// the state left behind.
std::string failureOf(const std::function<void()>& body) {
  const core::FailurePtr failure = core::failureOf(body);
  return failure ? failure->message().value_or("") : "";
}

TEST_F(StatusControlsTest, ProgressTakesFractionsAndWorkInRangeOnly) {
  onUi([] {
    auto progress = Progress::create();
    EXPECT_TRUE(progress->isIndeterminate());
    EXPECT_EQ(progress->hostClass()->binaryName(), "dev.vesklanguage.ui.component.Progress");
    struct Case {
      // Takes the control as an argument, so that all rows run on the one instance and a value
      // left over from an earlier row would show.
      std::function<void(Progress&)> set;
      std::string failure;  // empty: accepted
      double shown;         // the progress afterwards (from 0.25 when refused)
    };
    // Comparisons with NaN are false, so a check written as "below 0 or above 1" would let it
    // pass. Its row holds the setter to a test that NaN fails.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The edges 0 and 1 are accepted, and 1.0000001 is refused, so there is no tolerance for
    // rounding. For work, 3 of 4 shows 3 / 4 = 0.75, while 0 of 0 is refused although the work
    // done does not exceed the total: it gives no fraction.
    const Case cases[] = {
        {[](Progress& p) { p.setFraction(0.5); }, "", 0.5},
        {[](Progress& p) { p.setFraction(0.0); }, "", 0.0},
        {[](Progress& p) { p.setFraction(1.0); }, "", 1.0},
        {[](Progress& p) { p.setFraction(1.0000001); }, Progress::kFractionRange, 0.25},
        {[](Progress& p) { p.setFraction(-0.01); }, Progress::kFractionRange, 0.25},
        {[nan](Progress& p) { p.setFraction(nan); }, Progress::kFractionRange, 0.25},
        {[inf](Progress& p) { p.setFraction(inf); }, Progress::kFractionRange, 0.25},
        {[](Progress& p) { p.setWork(3, 4); }, "", 0.75},
        {[](Progress& p) { p.setWork(0, 1); }, "", 0.0},
        {[](Progress& p) { p.setWork(1, 1); }, "", 1.0},
        {[](Progress& p) { p.setWork(1, 3); }, "", 1.0 / 3.0},
        {[](Progress& p) { p.setWork(0, 0); }, Progress::kWorkRange, 0.25},
        {[](Progress& p) { p.setWork(2, 1); }, Progress::kWorkRange, 0.25},
        {[](Progress& p) { p.setWork(-1, 4); }, Progress::kWorkRange, 0.25},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(i);
      // 0.25 is a result that no accepted row produces, so finding it afterwards means that the
      // refused setter left the progress alone.
      progress->setProgress(0.25);
      EXPECT_EQ(failureOf([&] { cases[i].set(*progress); }), cases[i].failure);
      // An exact comparison: one part of three must give the very double that 1.0 / 3.0 gives, so
      // the setter has to divide in double precision.
      EXPECT_EQ(progress->getProgress(), cases[i].shown);
    }
    // setProgress takes the negative value that setFraction refuses, so the range rule belongs to
    // setFraction and setWork and not to the property itself.
    progress->setProgress(-1.0);  // the guest's indeterminate state
    EXPECT_TRUE(progress->isIndeterminate());
    EXPECT_EQ(ProgressCalls::create(0.4)->getProgress(), 0.4);
  });
}

TEST_F(StatusControlsTest, ASkeletonRebuildsItsBarsOnlyForAnotherCount) {
  onUi([] {
    EXPECT_EQ(failureOf([] { Skeleton::create(0); }), Skeleton::kNoLines);
    auto skeleton = Skeleton::create(3);
    // A copy of the pointers, not a view of the list. It lets the later checks compare bars by
    // identity, and it keeps the old bars alive, so that a new bar cannot turn up at an old one's
    // address.
    const std::vector<std::shared_ptr<toolkit::Node>> three = skeleton->getChildren().items();
    ASSERT_EQ(three.size(), 3U);
    skeleton->setLines(3);
    EXPECT_EQ(skeleton->getChildren().items(), three);  // the same bars
    // The count is checked before the bars are touched: a refused 0 leaves the same three in
    // place.
    EXPECT_EQ(failureOf([&] { skeleton->setLines(0); }), Skeleton::kNoLines);
    EXPECT_EQ(skeleton->getChildren().items(), three);

    skeleton->setLines(2);
    ASSERT_EQ(skeleton->getLines(), 2);
    // Another count replaces even the first bar, which a mere trimming from three to two would
    // have kept. Code that holds on to a bar must fetch it again after such a change.
    EXPECT_NE(skeleton->getChildren().at(0), three[0]);
    skeleton->resizeRelocate(0, 0, 400, 100);
    skeleton->layout();
    const auto& bars = skeleton->getChildren();
    EXPECT_EQ(bars.at(0)->getWidth(), 400);
    EXPECT_DOUBLE_EQ(bars.at(1)->getWidth(), 260);  // 65 %
    EXPECT_EQ(bars.at(1)->getLayoutY(), 26);        // 16 high, 10 apart
    EXPECT_EQ(bars.at(1)->getStyle(), "-fx-background-color: -vesk-divider; -fx-background-radius: 4;");
    skeleton->resizeRelocate(0, 0, 200, 100);  // the short bar follows the width
    skeleton->layout();
    EXPECT_DOUBLE_EQ(bars.at(1)->getWidth(), 130);
    // The short width belongs to the last bar, and a single bar is the last one: 65 % of 200 is
    // 130.
    skeleton->setLines(1);  // one line is the short one
    skeleton->layout();
    EXPECT_DOUBLE_EQ(skeleton->getChildren().at(0)->getWidth(), 130);
  });
}

TEST_F(StatusControlsTest, AnAlertsCloseButtonShowsWhileClosableAndDismissesItForGood) {
  onUi([] {
    auto column = toolkit::VBox::create();
    auto above = toolkit::Label::create("上");
    auto content = toolkit::Label::create("内容");
    auto alert = Alert::create("提示", content);
    auto below = toolkit::Label::create("下");
    column->getChildren().addAll({above, alert, below});
    auto scene = toolkit::Scene::create(column, 400, 300);
    EXPECT_EQ(alert->body()->getChildren().items(),
              (std::vector<std::shared_ptr<toolkit::Node>>{alert->title(), content}));
    EXPECT_EQ(alert->closeButton()->getText(), "\u00d7");

    // The button leaves the list of children instead of being hidden, so no width is kept for it.
    alert->setClosable(false);
    EXPECT_EQ(alert->getChildren().items(), std::vector<std::shared_ptr<toolkit::Node>>{alert->body()});
    column->resizeRelocate(0, 0, 400, 300);
    column->layout();
    EXPECT_EQ(alert->body()->getWidth(), 400);  // the text column takes all the width

    alert->setClosable(true);
    column->layout();
    EXPECT_EQ(alert->getChildren().at(1), alert->closeButton());
    const auto& button = *alert->closeButton();
    EXPECT_DOUBLE_EQ(button.getLayoutX() + button.getWidth(), 400);  // at the right end
    // Taken while the alert is on show, as the measure for the room that its dismissal gives back.
    const double belowBefore = below->getLayoutY();

    // The button's own signal dismisses the alert, which then takes no room.
    toolkit::testing::click(*alert->closeButton()->widget());
    EXPECT_TRUE(alert->isDismissed());
    column->layout();
    // The column has no spacing, so the lower label starting right at the upper one's height means
    // that the alert between them counts for nothing. Hiding it without unmanaging it would leave
    // the label at belowBefore.
    EXPECT_EQ(below->getLayoutY(), above->getHeight());
    EXPECT_LT(below->getLayoutY(), belowBefore);
    EXPECT_EQ(alert->getWidth(), 0);
    // Later updates keep it dismissed.
    alert->setTitle("新提示");
    alert->setClosable(true);
    column->layout();
    EXPECT_FALSE(alert->isManaged());
    EXPECT_EQ(alert->getHeight(), 0);

    // A dismissed alert still takes new content and keeps its title at the front; the title set
    // after the dismissal has been applied too.
    auto replaced = toolkit::Label::create("新内容");
    alert->setContent(replaced);
    EXPECT_EQ(alert->body()->getChildren().at(1), replaced);
    EXPECT_EQ(alert->title()->getText(), "新提示");
  });
}

TEST_F(StatusControlsTest, AnAlertDismissedAndDroppedInsideItsOwnSignalGoesThroughTheEventLoop) {
  onUi([] {
    auto column = toolkit::VBox::create();
    auto scene = toolkit::Scene::create(column, 200, 100);
    std::weak_ptr<Alert> weak;
    {
      auto alert = FeedbackAdapter::alert(nullptr);
      weak = alert;
      // From the end of this block the column holds the alert's remaining reference. The handler
      // below captures a weak one, since a strong one would make the alert keep itself alive
      // through its button.
      column->getChildren().add(alert);
      // A handler that also takes the alert out of its column, as a view
      // that re-renders inside the action would.
      alert->closeButton()->setOnAction([column, weak](toolkit::ActionEvent&) {
        // The strong reference ends with this statement, so the clear() after it drops the alert
        // while its button's signal is still being delivered.
        if (const auto held = weak.lock()) held->dismiss();
        column->getChildren().clear();
      });
    }
    // The raw widget is fetched first because the temporary reference from lock() ends with this
    // line. Were it held across the click, the alert could not expire there.
    QWidget* button = weak.lock()->closeButton()->widget();
    toolkit::testing::click(*button);
    // Says that the last owner is gone when the click returns; it tells nothing about when the
    // widget itself is destroyed.
    EXPECT_TRUE(weak.expired());  // detached at once
    EXPECT_TRUE(column->getChildren().empty());
  });
}

TEST_F(StatusControlsTest, AResultKeepsTitleAndDescriptionBeforeItsActions) {
  onUi([] {
    auto result = FeedbackAdapter::result(nullptr, nullptr);
    EXPECT_EQ(result->title()->getStyle(), "-fx-font-size: 24px; -fx-font-weight: bold;");
    EXPECT_TRUE(result->description()->isWrapText());
    // Typed as plain nodes, so that the list's values and the expected children hold pointers of
    // the same type.
    const std::shared_ptr<toolkit::Node> retry = Button::create("重试");
    const std::shared_ptr<toolkit::Node> back = Button::create("返回");
    auto list = Util::emptyItems();
    list->add(core::execution::HostValue(retry));
    list->add(core::execution::HostValue(back));
    FeedbackAdapter::actions(result, list);
    EXPECT_EQ(result->getChildren().items(),
              (std::vector<std::shared_ptr<toolkit::Node>>{result->title(), result->description(), retry, back}));
    // The item is found by equality with a newly wrapped value of the same node. Handing the list
    // over again then replaces the earlier actions: "back" appears once, not twice.
    list->remove(core::execution::HostValue(retry));
    FeedbackAdapter::actions(result, list);
    EXPECT_EQ(result->getChildren().items(),
              (std::vector<std::shared_ptr<toolkit::Node>>{result->title(), result->description(), back}));
    EXPECT_THROW(FeedbackAdapter::actions(nullptr, list), core::NullPointerFailure);
    EXPECT_THROW(FeedbackAdapter::actions(result, nullptr), core::NullPointerFailure);
  });
}

TEST_F(StatusControlsTest, ASpinShowsItsIndicatorCentredOverTheContentOnlyWhileSpinning) {
  onUi([] {
    auto spin = FeedbackAdapter::spin();
    auto content = toolkit::Label::create("列表");
    spin->setContent(content);
    EXPECT_EQ(spin->getChildren().items(), std::vector<std::shared_ptr<toolkit::Node>>{content});
    spin->setSpinning(true);
    EXPECT_TRUE(spin->isSpinning());
    // The overlay stands after the content in the children, and the content stays in place beneath
    // it instead of being swapped out.
    EXPECT_EQ(spin->getChildren().items(), (std::vector<std::shared_ptr<toolkit::Node>>{content, spin->overlay()}));
    spin->resizeRelocate(0, 0, 300, 200);
    spin->layout();
    const auto& indicator = *spin->indicator();
    EXPECT_EQ(indicator.getWidth(), Spin::kIndicatorSize);
    EXPECT_EQ(indicator.getHeight(), Spin::kIndicatorSize);
    // (300 - 36) / 2 = 132 across and (200 - 36) / 2 = 82 down. The literal 36 has to change
    // together with kIndicatorSize.
    EXPECT_EQ(indicator.getLayoutX(), (300 - 36) / 2);
    EXPECT_EQ(indicator.getLayoutY(), (200 - 36) / 2);
    EXPECT_TRUE(indicator.isIndeterminate());
    spin->setSpinning(false);
    EXPECT_EQ(spin->getChildren().items(), std::vector<std::shared_ptr<toolkit::Node>>{content});
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
