// The frame probe's waiting, on the offscreen toolkit: a keystroke is timed
// to the first frame that shows its effect, never to one painted before it,
// and a frame awaited by its text or by the time its paint began is found
// whether it came before the call or after. Each test starts the process's
// one toolkit (CTest runs each test in a process of its own).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/bench/probe/frame_probe.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/platform.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/stage.hpp"
#include "ui/toolkit/text_input.hpp"

namespace vesk::ui::desktop::bench {
namespace {

using toolkit::Platform;

std::string failureText(const std::function<void()>& body) {
  const core::FailurePtr failure = core::failureOf(body);
  return failure ? failure->toString() : "none";
}

class FrameProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform().startup([] {});
    // A label that mirrors a text field, watched from before the window shows.
    platform().runAndWait([this] {
      field = toolkit::TextField::create();
      label = toolkit::Label::create("seen ");
      mirror = toolkit::InvalidationListener::of(
          [this](toolkit::Observable&) { label->setText("seen " + field->getText()); });
      field->textProperty().addListener(mirror);
      auto root = toolkit::VBox::create();
      root->getChildren().addAll({field, label});
      stage = toolkit::Stage::create(platform());
      stage->setScene(toolkit::Scene::create(root, 200, 100));
      FrameProbe::watch(label, false);
      stage->show();
    });
  }
  void TearDown() override {
    platform().runAndWait([this] {
      field->textProperty().removeListener(mirror);
      label.reset();
      field.reset();
      stage.reset();
    });
    platform().exit();
    platform().awaitTermination();
  }
  static Platform& platform() { return Platform::instance(); }
  std::int64_t keystroke(const std::string& key) { return FrameProbe::keystroke(field, &key, label); }
  static std::int64_t awaitFrame(const std::shared_ptr<toolkit::Node>& node, const std::string& shown) {
    return FrameProbe::awaitFrame(node, &shown);
  }

  std::shared_ptr<toolkit::TextField> field;
  std::shared_ptr<toolkit::Label> label;
  std::shared_ptr<toolkit::InvalidationListener> mirror;
  std::shared_ptr<toolkit::Stage> stage;
};

TEST_F(FrameProbeTest, TimesEachKeystrokeToTheFrameThatShowsIt) {
  const std::int64_t shown = awaitFrame(label, "seen ");
  EXPECT_LE(shown, FrameProbe::now());

  const std::int64_t before = FrameProbe::now();
  const std::int64_t typed = keystroke("a");
  const std::int64_t after = FrameProbe::now();
  EXPECT_GT(typed, 0);
  EXPECT_LE(typed, after - before);
  // The label shows the new text from the keystroke's frame on (later
  // repaints may show it again).
  EXPECT_GE(awaitFrame(label, "seen a"), before);

  EXPECT_GT(keystroke("Backspace"), 0);
  EXPECT_GE(awaitFrame(label, "seen "), after);
}

TEST_F(FrameProbeTest, AwaitsTheFirstFramePaintedAfterATime) {
  const std::int64_t first = awaitFrame(label, "seen ");
  // The frames so far count: the first one painted after the time is found.
  EXPECT_EQ(FrameProbe::awaitFrameAfter(label, 0), first);

  const std::int64_t since = FrameProbe::now();
  keystroke("x");
  const std::int64_t after = FrameProbe::now();
  const std::int64_t repainted = FrameProbe::awaitFrameAfter(label, since);
  EXPECT_GT(repainted, since);
  EXPECT_LE(repainted, after);
  EXPECT_NE(failureText([this] { FrameProbe::awaitFrameAfter(field, 0); }).find("the node is not watched"),
            std::string::npos);
}

TEST_F(FrameProbeTest, RefusesWhatItCannotTime) {
  awaitFrame(label, "seen ");
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* failure;
  };
  const Case cases[] = {
      {"an unknown key", [this] { keystroke("NoSuchKey"); }, "unknown key: NoSuchKey"},
      {"an unwatched node", [this] { awaitFrame(field, ""); }, "the node is not watched"},
      {"a watch off the UI thread", [this] { FrameProbe::watch(field, false); }, "on the UI thread"},
      {"a wait on the UI thread", [this] { platform().runAndWait([this] { awaitFrame(label, "seen "); }); },
       "cannot wait on the UI thread"},
  };
  for (const Case& each : cases) {
    EXPECT_NE(failureText(each.call).find(each.failure), std::string::npos) << each.what;
  }
}

}  // namespace
}  // namespace vesk::ui::desktop::bench
