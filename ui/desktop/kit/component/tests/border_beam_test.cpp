// The border beam: its path's geometry and dashes, and when its dash runs
// on the animation clock (animated, motion allowed, visible, in a showing
// window) and that nothing runs it once closed.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "ui/desktop/kit/component/border_beam.hpp"
#include "ui/desktop/kit/component/feedback_adapter.hpp"
#include "ui/desktop/kit/component/kit_environment.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/stage.hpp"
#include "ui/toolkit/testing/clocked_toolkit.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using namespace std::chrono_literals;
using toolkit::Pane;

class BorderBeamTest : public toolkit::testing::ClockedToolkit {
 protected:
  void TearDown() override {
    onUi([this] {
      // The geometry test sets the beam alone; the other pointers are null there and resetting
      // them does nothing.
      beam.reset();
      stage.reset();
      scene.reset();
      root.reset();
    });
    ClockedToolkit::TearDown();
  }
  void setMotion(bool on) {
    const std::string family = "System";
    // Motion reaches the beam through the root above it, so the root must exist first. Family and
    // size stay the same from call to call, leaving the motion flag as the one change.
    KitEnvironment::apply(root, &family, 14.0, on);
  }

  std::shared_ptr<Pane> root;
  std::shared_ptr<toolkit::Scene> scene;
  std::shared_ptr<toolkit::Stage> stage;
  std::shared_ptr<BorderBeam> beam;
};

TEST_F(BorderBeamTest, ThePathRunsTwoPixelsInsideTheEdgeWithItsDashes) {
  onUi([this] {
    beam = FeedbackAdapter::borderBeam();
    const auto& path = *beam->path();
    EXPECT_EQ(path.getStrokeWidth(), 2);
    EXPECT_EQ(path.getStrokeDashArray(), (std::vector<double>{35, 200}));
    // Each length is divided by the stroke width of 2: 35 / 2 = 17.5 and 200 / 2 = 100.
    EXPECT_EQ(path.penDashPattern(), (std::vector<double>{17.5, 100}));  // in pen widths
    EXPECT_TRUE(path.isMouseTransparent());
    EXPECT_EQ(path.getStyle(), "-fx-stroke: -fx-accent;");
    EXPECT_EQ(beam->getChildren().at(1), beam->path());
    struct Case {
      double width, height, pathWidth, pathHeight;
    };
    // Two pixels at each edge take 4 from each side length, and the result stops at zero: 100 - 4
    // = 96 and 50 - 4 = 46, while a width of 3 would give -1 and becomes 0.
    for (const Case& c : {Case{100, 50, 96, 46}, Case{3, 50, 0, 46}, Case{100, 4, 96, 0}}) {
      beam->resizeRelocate(0, 0, c.width, c.height);
      // The beam is in no scene here, so its layout is run by hand before the path is measured.
      beam->layout();
      EXPECT_EQ(path.getWidth(), c.pathWidth);
      EXPECT_EQ(path.getHeight(), c.pathHeight);
      EXPECT_EQ(path.getLayoutX(), (c.width - c.pathWidth) / 2);  // centred
    }
  });
}

TEST_F(BorderBeamTest, ItRunsOnlyWhileAnimatedAllowedVisibleAndShowing) {
  onUi([this] {
    beam = BorderBeamCalls::create(nullptr);
    EXPECT_FALSE(beam->isRunning());  // outside any scene
    root = Pane::create();
    scene = toolkit::Scene::create(root, 200, 100);
    stage = toolkit::Stage::create(platform);
    stage->setScene(scene);
    root->getChildren().add(beam);
    EXPECT_FALSE(beam->isRunning());  // the window does not show yet
    stage->show();
    EXPECT_TRUE(beam->isRunning());
  });
  advance(1000ms);  // a quarter of the cycle
  onUi([this] {
    // A full cycle moves the dash by one period, 35 + 200 = 235. A quarter of that is 58.75, and
    // the offset is negative as it runs.
    EXPECT_NEAR(beam->path()->getStrokeDashOffset(), -58.75, 1e-9);
    // From here each condition is turned off and on again while the others hold, so each is shown
    // to stop the beam by itself and to start it again.
    stage->hide();
    EXPECT_FALSE(beam->isRunning());
    stage->show();
    EXPECT_TRUE(beam->isRunning());
    beam->setAnimated(false);
    EXPECT_FALSE(beam->isRunning());
    beam->setAnimated(true);
    EXPECT_TRUE(beam->isRunning());
    setMotion(false);
    EXPECT_FALSE(beam->isRunning());
    setMotion(true);
    EXPECT_TRUE(beam->isRunning());
    beam->setVisible(false);
    EXPECT_FALSE(beam->isRunning());
    beam->setVisible(true);
    EXPECT_TRUE(beam->isRunning());
    root->getChildren().clear();
    EXPECT_FALSE(beam->isRunning());  // out of the scene
    root->getChildren().add(beam);
    EXPECT_TRUE(beam->isRunning());

    beam->close();
    EXPECT_FALSE(beam->isRunning());
    beam->close();  // once is enough
    // The setters are still accepted after close. The switches that started the beam before are
    // worked again, so a listener left behind would set it running.
    beam->setAnimated(false);
    beam->setAnimated(true);
    stage->hide();
    stage->show();
    setMotion(false);
    setMotion(true);
    root->getChildren().clear();
    root->getChildren().add(beam);
    EXPECT_FALSE(beam->isRunning());
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
