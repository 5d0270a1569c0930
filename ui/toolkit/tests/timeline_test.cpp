// Timelines on the pulse over a clock the test moves: values along the
// interpolators, exact end values, stop and replacement, and the spline
// easing at points of the curve computed independently.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/interpolator.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/pulse.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"
#include "ui/toolkit/timeline.hpp"

namespace vesk::ui::toolkit {
namespace {

using namespace std::chrono_literals;

// The kit's easing: fast at first, settling softly.
const Interpolator kEase = Interpolator::SPLINE(0.2, 0.8, 0.2, 1.0);

// One coordinate of a cubic Bezier from 0 to 1, in Bernstein form.
double bernstein(double p1, double p2, double t) {
  const double u = 1.0 - t;
  return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

TEST(InterpolatorTest, TheSplineAnswersTheCurvesYAtTheGivenX) {
  struct Case {
    double x1, y1, x2, y2;
  };
  const Case curves[] = {
      {0.2, 0.8, 0.2, 1.0},  {0.42, 0.0, 0.58, 1.0},
      {0.9, 0.1, 0.1, 0.9},  {1.0, 0.0, 0.0, 1.0},  // flat in x at the middle
      {0.3, -0.5, 0.7, 1.5},                        // overshooting both ends
  };
  for (const Case& c : curves) {
    SCOPED_TRACE(std::to_string(c.x1) + " " + std::to_string(c.y1));
    const Interpolator spline = Interpolator::SPLINE(c.x1, c.y1, c.x2, c.y2);
    for (double t = 0.05; t < 1.0; t += 0.05) {
      EXPECT_NEAR(spline.curve(bernstein(c.x1, c.x2, t)), bernstein(c.y1, c.y2, t), 1e-9) << t;
    }
    EXPECT_EQ(spline.curve(0.0), 0.0);
    EXPECT_EQ(spline.curve(1.0), 1.0);
    EXPECT_EQ(spline.curve(-3.0), 0.0);
    EXPECT_EQ(spline.curve(7.0), 1.0);
  }
  // A symmetric ease is half way at half the time; the ease is well ahead of linear.
  EXPECT_NEAR(Interpolator::SPLINE(0.42, 0.0, 0.58, 1.0).curve(0.5), 0.5, 1e-12);
  EXPECT_GT(kEase.curve(0.25), 0.7);
  EXPECT_NEAR(Interpolator::SPLINE(0.3, 0.3, 0.7, 0.7).curve(0.37), 0.37, 1e-12);
  EXPECT_EQ(Interpolator::LINEAR.interpolate(10, 20, 0.25), 12.5);
  EXPECT_EQ(kEase.interpolate(0.1, 0.7, 1.0), 0.7);  // not 0.1 + 0.6

  for (const Case& bad : {Case{-0.1, 0, 0.5, 1}, Case{0.5, 0, 1.1, 1}, Case{0.5, std::nan(""), 0.5, 1}}) {
    EXPECT_THROW(Interpolator::SPLINE(bad.x1, bad.y1, bad.x2, bad.y2), core::Failure);
  }
}

class TimelineTest : public testing::OffscreenToolkit {
 protected:
  void SetUp() override {
    OffscreenToolkit::SetUp();
    onUi([this] { setAnimationClock([this] { return now_; }); });
  }

  // Moves the clock to `at`, then waits for the pulse after that.
  void pulseAt(std::chrono::nanoseconds at) {
    auto ran = std::make_shared<std::promise<void>>();
    std::future<void> done = ran->get_future();
    onUi([&] {
      now_ = at;
      Pulse& pulse = Pulse::current();
      auto id = std::make_shared<std::uint64_t>();
      *id = pulse.addPaintHook([ran, id, &pulse] {
        ran->set_value();
        pulse.removeHook(*id);
      });
    });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  }

  std::chrono::nanoseconds now_{1'000'000'000};  // read on the UI thread only
};

TEST_F(TimelineTest, ARunningTimelineFollowsItsInterpolatorAndEndsOnItsEndValuesExactly) {
  std::shared_ptr<Pane> card;
  std::shared_ptr<Timeline> timeline;
  int finished = 0;
  onUi([&] {
    card = Pane::create();
    card->setOpacity(0.1);
    card->setTranslateY(-12);
    timeline = Timeline::create({KeyFrame(
        240ms, {KeyValue(card->opacityProperty(), 1.0, kEase), KeyValue(card->translateYProperty(), 0.0, kEase)})});
    timeline->setOnFinished([&](ActionEvent&) { ++finished; });
    timeline->play();
    timeline->play();  // running already: changes nothing
    EXPECT_EQ(timeline->getStatus(), Timeline::Status::RUNNING);
  });
  pulseAt(1s + 60ms);
  onUi([&] {
    EXPECT_DOUBLE_EQ(card->getOpacity(), kEase.interpolate(0.1, 1.0, 0.25));
    EXPECT_DOUBLE_EQ(card->getTranslateY(), kEase.interpolate(-12, 0, 0.25));
    EXPECT_EQ(timeline->getCurrentTime(), 60ms);
    EXPECT_EQ(finished, 0);
  });
  pulseAt(1s + 250ms);  // a late frame still ends on the end values
  onUi([&] {
    EXPECT_EQ(card->getOpacity(), 1.0);
    EXPECT_EQ(card->getTranslateY(), 0.0);
    EXPECT_EQ(timeline->getStatus(), Timeline::Status::STOPPED);
    EXPECT_EQ(finished, 1);
    card->setOpacity(0.5);
  });
  pulseAt(1s + 300ms);
  onUi([&] {
    EXPECT_EQ(card->getOpacity(), 0.5);  // an ended timeline writes nothing more
    EXPECT_EQ(finished, 1);
    // Nodes go on the UI thread, where their widgets live.
    timeline.reset();
    card.reset();
  });
}

TEST_F(TimelineTest, StopLeavesTheValuesAndANewRunReplacesTheOldOneFromWhereItStood) {
  std::shared_ptr<Pane> node;
  std::shared_ptr<Timeline> timeline;
  int finished = 0;
  onUi([&] {
    node = Pane::create();
    timeline = Timeline::create({KeyFrame(200ms, {KeyValue(node->scaleXProperty(), 0.0),  // from 1
                                                  KeyValue(node->translateXProperty(), 100.0)})});
    timeline->setOnFinished([&](ActionEvent&) { ++finished; });
    timeline->play();
  });
  pulseAt(1s + 50ms);
  onUi([&] {
    EXPECT_DOUBLE_EQ(node->getScaleX(), 0.75);
    EXPECT_DOUBLE_EQ(node->getTranslateX(), 25.0);
    timeline->stop();
    EXPECT_EQ(timeline->getCurrentTime(), 0ms);
  });
  pulseAt(1s + 150ms);
  onUi([&] {
    EXPECT_DOUBLE_EQ(node->getScaleX(), 0.75);  // where stop left them
    EXPECT_DOUBLE_EQ(node->getTranslateX(), 25.0);
    EXPECT_EQ(finished, 0);
    // The next run moves only the scale, starting from where it is now.
    timeline->getKeyFrames().clear();
    timeline->getKeyFrames().add(KeyFrame(100ms, {KeyValue(node->scaleXProperty(), 1.75)}));
    timeline->playFromStart();
  });
  pulseAt(1s + 200ms);
  onUi([&] {
    EXPECT_DOUBLE_EQ(node->getScaleX(), 1.25);
    EXPECT_DOUBLE_EQ(node->getTranslateX(), 25.0);
  });
  pulseAt(1s + 260ms);
  onUi([&] {
    EXPECT_EQ(node->getScaleX(), 1.75);
    EXPECT_DOUBLE_EQ(node->getTranslateX(), 25.0);  // only the first run moved it
    EXPECT_EQ(finished, 1);
    timeline.reset();
    node.reset();
  });
}

TEST_F(TimelineTest, CyclesRepeatTheKeyFramesFromTheStartValues) {
  std::shared_ptr<Pane> node;
  std::shared_ptr<Timeline> twice;
  std::shared_ptr<Timeline> endless;
  int finished = 0;
  onUi([&] {
    node = Pane::create();
    twice = Timeline::create({KeyFrame(0ms, {KeyValue(node->translateXProperty(), 0.0)}),
                              KeyFrame(100ms, {KeyValue(node->translateXProperty(), 100.0)})});
    twice->setCycleCount(2);
    twice->setOnFinished([&](ActionEvent&) { ++finished; });
    endless = Timeline::create({KeyFrame(0ms, {KeyValue(node->translateYProperty(), 0.0)}),
                                KeyFrame(100ms, {KeyValue(node->translateYProperty(), -10.0)})});
    endless->setCycleCount(Timeline::INDEFINITE);
    EXPECT_THROW(endless->setCycleCount(0), core::Failure);
    EXPECT_EQ(endless->getCycleCount(), Timeline::INDEFINITE);
    twice->play();
    endless->play();
  });
  pulseAt(1s + 150ms);  // halfway through the second cycle
  onUi([&] {
    EXPECT_DOUBLE_EQ(node->getTranslateX(), 50.0);
    EXPECT_DOUBLE_EQ(node->getTranslateY(), -5.0);
    EXPECT_EQ(finished, 0);
  });
  pulseAt(1s + 925ms);
  onUi([&] {
    EXPECT_EQ(node->getTranslateX(), 100.0);
    EXPECT_EQ(twice->getStatus(), Timeline::Status::STOPPED);
    EXPECT_EQ(finished, 1);
    EXPECT_DOUBLE_EQ(node->getTranslateY(), -2.5);  // the tenth cycle, a quarter in
    EXPECT_EQ(endless->getStatus(), Timeline::Status::RUNNING);
    endless->stop();
    twice.reset();
    endless.reset();
    node.reset();
  });
}

TEST_F(TimelineTest, KeyFramesInSequenceAZeroLengthTimelineAndTheUiThread) {
  std::shared_ptr<Pane> node;
  onUi([&] {
    node = Pane::create();
    node->setTranslateX(0);
    // Released by its maker: the toolkit holds it while it runs.
    Timeline::create({KeyFrame(200ms, {KeyValue(node->translateXProperty(), 30.0)}),
                      KeyFrame(100ms, {KeyValue(node->translateXProperty(), 10.0)})})
        ->play();
  });
  pulseAt(1s + 50ms);
  onUi([&] { EXPECT_DOUBLE_EQ(node->getTranslateX(), 5.0); });
  pulseAt(1s + 150ms);
  onUi([&] { EXPECT_DOUBLE_EQ(node->getTranslateX(), 20.0); });
  pulseAt(1s + 200ms);
  onUi([&] {
    EXPECT_EQ(node->getTranslateX(), 30.0);
    // All at time zero: it ends as it starts.
    int finished = 0;
    auto instant = Timeline::create({KeyFrame(0ms, {KeyValue(node->opacityProperty(), 0.25)})});
    instant->setOnFinished([&](ActionEvent&) { ++finished; });
    instant->play();
    EXPECT_EQ(node->getOpacity(), 0.25);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(instant->getStatus(), Timeline::Status::STOPPED);
    node.reset();
  });

  auto elsewhere = Timeline::create();
  std::thread other([&] { EXPECT_THROW(elsewhere->play(), core::Failure); });
  other.join();
  EXPECT_THROW(KeyFrame(-1ms, {}), core::Failure);
  EXPECT_THROW(KeyValue(nullptr, 1.0), core::Failure);
}

}  // namespace
}  // namespace vesk::ui::toolkit
