// Windows on Qt's offscreen platform: what the stage sets reaches its
// widget, the close request decides between keeping, hiding and closing,
// and the toolkit's exit closes what is open.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/stage.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::toolkit {
namespace {

using StageTest = testing::OffscreenToolkit;

bool pumpUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

TEST_F(StageTest, TitleMinimumSizeAndSceneReachTheWidgetAndTheSceneFollowsTheWindow) {
  std::shared_ptr<Stage> stage;
  onUi([&] {
    stage = Stage::create(platform);
    auto root = StackPane::create();
    auto scene = Scene::create(root, 300, 200);
    stage->setTitle("Qorvex CLI 登录");
    stage->setMinWidth(120.5);
    stage->setMinHeight(90);
    stage->setScene(scene);
    QWidget* window = stage->widget();
    EXPECT_EQ(window->windowTitle().toStdString(), "Qorvex CLI 登录");
    EXPECT_EQ(stage->getTitle(), "Qorvex CLI 登录");
    EXPECT_EQ(window->minimumSize(), QSize(121, 90));
    EXPECT_EQ(window->size(), QSize(300, 200));
    EXPECT_EQ(root->widget()->parentWidget(), window);
    stage->show();
    EXPECT_TRUE(stage->isShowing());
    EXPECT_TRUE(pumpUntil([&] { return root->getWidth() == 300 && root->getHeight() == 200; }));

    window->resize(500, 420);
    EXPECT_TRUE(pumpUntil([&] { return root->getWidth() == 500 && root->getHeight() == 420; }));
    EXPECT_EQ(scene->getWidth(), 500);
    EXPECT_EQ(root->widget()->size(), QSize(500, 420));
    // The window never goes below its minimum, and the scene follows it there too.
    window->resize(50, 50);
    EXPECT_TRUE(pumpUntil([&] { return root->getWidth() == 121 && root->getHeight() == 90; }));

    stage->setScene(nullptr);
    EXPECT_EQ(root->widget()->parentWidget(), nullptr);
    stage.reset();
  });
}

// The window manager's close button arrives as a close event the stage did
// not start; the stage's own close asks nobody.
TEST_F(StageTest, ACloseRequestIsConsumedToKeepTheWindowAndClosesItOtherwise) {
  platform.setImplicitExit(false);
  std::shared_ptr<Stage> stage;
  std::vector<std::string> seen;
  bool consume = true;
  onUi([&] {
    stage = Stage::create(platform);
    stage->setOnCloseRequest([&](WindowEvent& event) {
      seen.push_back(event.eventType());
      if (consume) event.consume();
    });
    stage->show();
    EXPECT_FALSE(stage->widget()->close());
    EXPECT_TRUE(stage->isShowing());

    consume = false;
    EXPECT_TRUE(stage->widget()->close());
    EXPECT_FALSE(stage->isShowing());

    stage->show();
    stage->close();
    EXPECT_FALSE(stage->isShowing());
    EXPECT_EQ(seen, (std::vector<std::string>{"WINDOW_CLOSE_REQUEST", "WINDOW_CLOSE_REQUEST"}));
  });
  // With implicit exit off the last window's close leaves the toolkit running.
  bool ran = false;
  platform.runAndWait([&] { ran = true; });
  EXPECT_TRUE(ran);
  onUi([&] { stage.reset(); });
}

// Hiding on close needs a way back; without one the close request closes
// the window, and under implicit exit that ends the toolkit. Each case runs a
// toolkit of its own, with implicit exit on.
TEST(StageImplicitExitTest, HideOnCloseHidesOnlyWhileTheWindowCanBeBroughtBack) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  for (const bool reachable : {true, false}) {
    SCOPED_TRACE(reachable ? "reachable" : "unreachable");
    Platform own;
    own.startup([] {});
    std::shared_ptr<Stage> stage;
    own.addExitHook([&] { stage.reset(); });
    own.runAndWait([&] {
      stage = Stage::create(own);
      stage->setHideOnClose([reachable] { return reachable; });
      stage->show();
      stage->widget()->close();
      EXPECT_FALSE(stage->isShowing());
    });
    if (reachable) {
      // Hidden, not closed: the toolkit still runs.
      bool ran = false;
      own.runAndWait([&] { ran = true; });
      EXPECT_TRUE(ran);
      own.exit();
    }
    // Unreachable: the close of the last window ends the toolkit by itself.
    own.awaitTermination();
    EXPECT_EQ(stage, nullptr);
  }
}

TEST_F(StageTest, ExitClosesOpenWindowsThroughTheExitHooks) {
  std::shared_ptr<Stage> stage;
  onUi([&] {
    stage = Stage::create(platform);
    stage->show();
  });
  bool closedFirst = false;
  platform.addExitHook([&] {
    closedFirst = !stage->isShowing();
    stage.reset();
  });
  platform.exit();
  platform.awaitTermination();
  EXPECT_TRUE(closedFirst);
}

TEST_F(StageTest, IconifyAndToFront) {
  std::shared_ptr<Stage> first;
  std::shared_ptr<Stage> second;
  onUi([&] {
    first = Stage::create(platform);
    second = Stage::create(platform);
    first->show();
    second->show();
    first->setIconified(true);
    EXPECT_TRUE(first->isIconified());
    EXPECT_TRUE(first->widget()->isMinimized());
    first->setIconified(false);
    EXPECT_FALSE(first->isIconified());

    second->toFront();
    EXPECT_TRUE(pumpUntil([&] { return QApplication::activeWindow() == second->widget(); }));
    first->toFront();
    EXPECT_TRUE(pumpUntil([&] { return QApplication::activeWindow() == first->widget(); }));
    first.reset();
    second.reset();
  });
}

// An owned window-modal stage opens without an event loop of its own: work
// queued meanwhile runs while it shows; its hidden handler hears every
// hiding, by code or by its frame's close button.
TEST_F(StageTest, AWindowModalStageBlocksItsOwnerOpensWithoutALoopAndReportsEachHiding) {
  platform.setImplicitExit(false);
  std::shared_ptr<Stage> owner;
  std::shared_ptr<Stage> modal;
  std::vector<std::string> seen;
  onUi([&] {
    owner = Stage::create(platform);
    owner->setScene(Scene::create(StackPane::create(), 300, 200));
    owner->show();
    modal = Stage::create(platform);
    modal->initStyle(StageStyle::DECORATED);
    modal->initModality(Modality::WINDOW_MODAL);
    modal->initOwner(owner);
    EXPECT_THROW(modal->initOwner(owner), core::IllegalStateFailure);
    modal->setScene(Scene::create(StackPane::create(), 120, 80));
    modal->setOnShown([&](WindowEvent& event) { seen.push_back(event.eventType()); });
    modal->setOnHidden([&](WindowEvent& event) { seen.push_back(event.eventType()); });
    modal->show();
    EXPECT_EQ(modal->getOwner(), owner);
    EXPECT_EQ(modal->widget()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(QApplication::activeModalWidget(), modal->widget());
    EXPECT_THROW(modal->initModality(Modality::NONE), core::IllegalStateFailure);
  });
  // Queued from elsewhere while the modal shows, and run by the one loop.
  std::promise<bool> ran;
  platform.runLater([&] { ran.set_value(modal->isShowing()); });
  EXPECT_TRUE(ran.get_future().get());
  onUi([&] {
    // The frame's close button: a close request, unconsumed.
    modal->widget()->close();
    EXPECT_FALSE(modal->isShowing());
    modal->show();
    modal->hide();
    EXPECT_EQ(seen, (std::vector<std::string>{"WINDOW_SHOWN", "WINDOW_HIDDEN", "WINDOW_SHOWN", "WINDOW_HIDDEN"}));
    modal.reset();
    owner->close();
    owner.reset();
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
