// The progress bar: its parts' geometry by progress, the indeterminate
// sweep on the animation clock, and its look from the sheets.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/progress_bar.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/testing/clocked_toolkit.hpp"

namespace vesk::ui::toolkit {
namespace {

using namespace std::chrono_literals;
using ProgressBarTest = testing::ClockedToolkit;

TEST_F(ProgressBarTest, TheBarCoversTheTrackAsFarAsTheProgressSays) {
  onUi([] {
    struct Case {
      double progress;
      double barWidth;  // of a 200 px track
    };
    // The width is the progress times 200, held at the full track: 0.75 gives 150, and 1.5 gives
    // 200 rather than 300.
    const Case cases[] = {{0.0, 0.0}, {0.5, 100.0}, {0.75, 150.0}, {1.0, 200.0}, {1.5, 200.0}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.progress);
      auto bar = ProgressBar::create(c.progress);
      bar->setPadding(Insets(2, 4, 2, 4));
      // Less the padding of 4 on the left and right and 2 above and below, 208 x 12 leaves the
      // track 200 x 8.
      bar->resizeRelocate(0, 0, 208, 12);
      bar->layout();
      EXPECT_EQ(bar->track()->getLayoutX(), 4);
      EXPECT_EQ(bar->track()->getWidth(), 200);
      EXPECT_EQ(bar->track()->getHeight(), 8);
      EXPECT_EQ(bar->bar()->getLayoutX(), 4);
      EXPECT_DOUBLE_EQ(bar->bar()->getWidth(), c.barWidth);
      EXPECT_FALSE(bar->isIndeterminate());
    }
    auto bar = ProgressBar::create();
    EXPECT_TRUE(bar->isIndeterminate());  // the default
    EXPECT_TRUE(bar->hasPseudoClass("indeterminate"));
    EXPECT_EQ(bar->getStyleClass().items(), std::vector<std::string>{"progress-bar"});
    EXPECT_EQ(bar->hostClass()->binaryName(), "javafx.scene.control.ProgressBar");
    EXPECT_EQ(bar->hostClass()->superclass(), ProgressIndicator::javaClass());
    // It stretches across, never up.
    EXPECT_GT(bar->maxWidth(-1), 1e6);
    EXPECT_EQ(bar->maxHeight(-1), bar->prefHeight(-1));
    // The bar's width is worked out in layout, so a new progress has to mark the bar for another
    // pass.
    bar->setProgress(0.25);
    EXPECT_TRUE(bar->isNeedsLayout());
  });
}

TEST_F(ProgressBarTest, AnIndeterminateBarSweepsOnlyInAScene) {
  // Held outside the UI thread's actions because the clock is advanced between them.
  std::shared_ptr<Pane> root;
  std::shared_ptr<Scene> scene;
  std::shared_ptr<ProgressBar> bar;
  onUi([&] {
    root = Pane::create();
    scene = Scene::create(root, 300, 40);
    bar = ProgressBar::create();
    EXPECT_FALSE(bar->isSweeping());  // outside any scene
    root->getChildren().add(bar);
    bar->resizeRelocate(0, 0, 200, 8);
    EXPECT_TRUE(bar->isSweeping());
  });
  advance(500ms);  // a quarter of the sweep: halfway across
  onUi([&] {
    bar->layout();
    // The sweeping bar is a quarter of the 200 px track, which leaves 150 px to travel: 75 is
    // halfway and 150 the far end.
    EXPECT_EQ(bar->bar()->getWidth(), 50);
    EXPECT_NEAR(bar->bar()->getLayoutX(), 75, 0.5);
  });
  advance(500ms);
  onUi([&] {
    bar->layout();
    EXPECT_NEAR(bar->bar()->getLayoutX(), 150, 0.5);  // at the far end
    // A known progress ends the sweep, and the next layout must undo what it left behind: the bar
    // goes from x 150 back to 0 and takes half the track, 100 px.
    bar->setProgress(0.5);
    EXPECT_FALSE(bar->isSweeping());
    bar->layout();
    EXPECT_EQ(bar->bar()->getLayoutX(), 0);
    EXPECT_EQ(bar->bar()->getWidth(), 100);
    // The bar never left the scene, so going back to indeterminate is enough to start the sweep
    // again.
    bar->setProgress(ProgressIndicator::INDETERMINATE_PROGRESS);
    EXPECT_TRUE(bar->isSweeping());
    root->getChildren().clear();
    EXPECT_FALSE(bar->isSweeping());  // out of the scene again
    // The last references are dropped on the UI thread, because Qt widgets must be destroyed
    // there.
    bar.reset();
    scene.reset();
    root.reset();
  });
}

TEST_F(ProgressBarTest, ThePartsPaintWhatTheirStylesGiveThem) {
  onUi([] {
    auto root = Pane::create();
    auto bar = ProgressBar::create(0.5);
    root->getChildren().add(bar);
    auto scene = Scene::create(root, 100, 10);
    root->setStyle("-fx-background-color: #FFFFFF;");
    bar->track()->setStyle("-fx-background-color: #0000FF;");
    bar->bar()->setStyle("-fx-background-color: #FF0000;");
    root->widget()->resize(100, 10);
    bar->resizeRelocate(0, 0, 100, 10);
    // The colours come from the style pass and the parts' bounds from layout, so both run before
    // the picture is taken.
    scene->applyCss();
    bar->layout();
    const QImage image = root->widget()->grab().toImage();
    // At progress 0.5 the bar covers x 0 to 50 and lies over the track: x 25 shows the bar's red
    // and x 75 the track's blue. White at either point would mean that a part painted nothing.
    EXPECT_EQ(testing::pixelName(image, 25, 5), "#ffff0000");
    EXPECT_EQ(testing::pixelName(image, 75, 5), "#ff0000ff");
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
