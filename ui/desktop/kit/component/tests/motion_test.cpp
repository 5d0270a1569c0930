// The kit's motion on the pulse over a clock the test moves: animations
// that run only in a scene with motion on, entrances, finishing when motion
// goes off or the node leaves its scene, and an animation that ended by
// itself staying ended.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/kit_environment.hpp"
#include "ui/desktop/kit/component/motion.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/pulse.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/testing/clocked_toolkit.hpp"
#include "ui/toolkit/timeline.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using namespace std::chrono_literals;
using ui::toolkit::KeyValue;
using ui::toolkit::Pane;

class MotionTest : public ui::toolkit::testing::ClockedToolkit {
 protected:
  // The base goes first, because onUi needs the running toolkit. Each test then starts with the
  // node inside a scene, where animations may run.
  void SetUp() override {
    ClockedToolkit::SetUp();
    onUi([this] {
      root = Pane::create();
      node = Pane::create();
      root->getChildren().add(node);
      scene = ui::toolkit::Scene::create(root, 200, 100);
    });
  }
  void TearDown() override {
    onUi([this] {
      // The motion goes before the node it animates, and all of this happens on the UI thread
      // before the base shuts the toolkit down.
      motion.reset();
      scene.reset();
      node.reset();
      root.reset();
    });
    ClockedToolkit::TearDown();
  }

  // Motion is switched for the whole tree under the root. The font family and size are there
  // because apply takes them, and no test here looks at them.
  void setMotion(bool on) {
    const std::string family = "System";
    KitEnvironment::apply(root, &family, 14.0, on);
  }

  std::shared_ptr<Pane> root, node;
  std::shared_ptr<ui::toolkit::Scene> scene;
  std::unique_ptr<Motion> motion;
};

TEST_F(MotionTest, AnEntranceRunsOverTheLongDurationWithMotionOnAndIsAtOnceInPlaceWithItOff) {
  onUi([this] {
    motion = std::make_unique<Motion>(node);
    // The start values are in place as soon as enter returns, before any pulse, so the node is not
    // seen at its final place first.
    motion->enter(0.0, -12.0);
    EXPECT_EQ(node->getOpacity(), 0.0);
    EXPECT_EQ(node->getTranslateY(), -12.0);
    EXPECT_TRUE(motion->running());
  });
  // The entrance is unfinished after the first 120 ms and done after the second, so it lasts more
  // than 120 ms and at most 240 ms.
  advance(120ms);
  onUi([this] {
    EXPECT_GT(node->getOpacity(), 0.5);  // the easing is well ahead of linear
    EXPECT_LT(node->getOpacity(), 1.0);
  });
  advance(120ms);
  onUi([this] {
    EXPECT_EQ(node->getOpacity(), 1.0);
    EXPECT_EQ(node->getTranslateX(), 0.0);
    EXPECT_EQ(node->getTranslateY(), 0.0);
    EXPECT_FALSE(motion->running());

    setMotion(false);
    motion->enter(0.0, -12.0);
    EXPECT_FALSE(motion->running());
    EXPECT_EQ(node->getOpacity(), 1.0);
    EXPECT_EQ(node->getTranslateY(), 0.0);
  });
}

TEST_F(MotionTest, OutOfASceneOrClosedAnAnimationAppliesItsEndValues) {
  onUi([this] {
    auto loose = Pane::create();
    Motion away(loose);
    // This node is in no scene, so the end value 30 is applied inside the call and nothing is left
    // running.
    away.animate(Motion::MEDIUM, {KeyValue(loose->translateXProperty(), 30.0, Motion::ease())});
    EXPECT_FALSE(away.running());
    EXPECT_EQ(loose->getTranslateX(), 30.0);

    motion = std::make_unique<Motion>(node);
    // Closing twice is allowed. A closed motion still accepts enter but goes straight to the end:
    // opacity 1 and offset 0, not the start offset of 5.
    motion->close();
    motion->close();
    motion->enter(5.0, 5.0);
    EXPECT_FALSE(motion->running());
    EXPECT_EQ(node->getOpacity(), 1.0);
    EXPECT_EQ(node->getTranslateX(), 0.0);
  });
}

TEST_F(MotionTest, MotionSwitchedOffOrLeavingTheSceneFinishesTheRunningAnimation) {
  onUi([this] {
    motion = std::make_unique<Motion>(node);
    motion->animate(Motion::LONG, {KeyValue(node->translateXProperty(), 40.0, Motion::ease())});
  });
  advance(60ms);
  onUi([this] {
    EXPECT_LT(node->getTranslateX(), 40.0);
    // After 60 ms the node is still short of 40. Switching motion off jumps it to the end value
    // instead of leaving it part of the way.
    setMotion(false);
    EXPECT_FALSE(motion->running());
    EXPECT_EQ(node->getTranslateX(), 40.0);

    // Motion has to be on again, or the next animation would finish at once and leaving the scene
    // would prove nothing.
    setMotion(true);
    motion->animate(Motion::LONG, {KeyValue(node->translateYProperty(), 25.0, Motion::ease())});
    EXPECT_TRUE(motion->running());
    root->getChildren().remove(node);
    EXPECT_FALSE(motion->running());
    EXPECT_EQ(node->getTranslateY(), 25.0);
    // Back in the scene, nothing starts again.
    root->getChildren().add(node);
    EXPECT_FALSE(motion->running());
  });
}

TEST_F(MotionTest, ASecondAnimationReplacesTheFirstWhereItStood) {
  onUi([this] {
    motion = std::make_unique<Motion>(node);
    motion->animate(Motion::LONG, {KeyValue(node->translateXProperty(), 100.0)});
  });
  advance(120ms);
  // Kept outside the UI calls, since the value read in one is compared in the next two.
  double halfway = 0.0;
  onUi([&] {
    halfway = node->getTranslateX();
    EXPECT_GT(halfway, 0.0);
    // The new animation moves another property, so X shows what became of the first one: it stops
    // where it stood, and is not finished to 100.
    motion->animate(Motion::SHORT, {KeyValue(node->translateYProperty(), 10.0)});
    EXPECT_EQ(node->getTranslateX(), halfway);
  });
  // Long enough for the short animation to end. X still at the old place shows that the first one
  // did not resume afterwards.
  advance(200ms);
  onUi([&] {
    EXPECT_EQ(node->getTranslateX(), halfway);
    EXPECT_EQ(node->getTranslateY(), 10.0);
  });
}

TEST_F(MotionTest, AnAnimationThatEndedByItselfIsNotAppliedAgain) {
  onUi([this] {
    motion = std::make_unique<Motion>(node);
    motion->animate(Motion::SHORT, {KeyValue(node->translateYProperty(), 80.0)});
  });
  // Long enough for the short animation to end by itself.
  advance(150ms);
  onUi([this] {
    EXPECT_EQ(node->getTranslateY(), 80.0);
    node->setTranslateY(5.0);  // the user scrolled since
    // Switching motion off, finish and leaving the scene each apply the end values of a pending
    // animation. Had the ended one been kept, any of the three would put 80 back over the 5.
    setMotion(false);          // finishes whatever is pending
    motion->finish();
    root->getChildren().remove(node);
    EXPECT_EQ(node->getTranslateY(), 5.0);
  });
}

TEST_F(MotionTest, MotionIsForTheUiThread) {
  onUi([this] { motion = std::make_unique<Motion>(node); });
  try {
    motion->finish();
    ADD_FAILURE() << "finish passed off the UI thread";
  } catch (const core::IllegalStateFailure& failure) {
    EXPECT_EQ(failure.messageText(), "JavaFX application thread required");
  }
  // This runs on the test's thread and still fails for the null node, so that check comes before
  // the one for the thread.
  EXPECT_THROW(Motion(nullptr), core::NullPointerFailure);
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
