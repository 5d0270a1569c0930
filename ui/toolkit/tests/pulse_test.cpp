// The pulse on a running event loop: however many requests a turn makes, one
// pulse runs one layout pass, with animations, styles, layout and painting in
// that order; what a pulse marks again runs in the next one.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/pulse.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"
#include "ui/toolkit/tests/layout_leaves.hpp"

namespace vesk::ui::toolkit {
namespace {

// A stack pane that records its style and layout passes.
class Recording final : public Pane {
 public:
  // The log is kept by reference and must outlive the pane. Panes that share one log record their
  // passes in the order in which they really ran.
  static std::shared_ptr<Recording> create(std::vector<std::string>& log) {
    return std::shared_ptr<Recording>(new Recording(log));
  }
  // The style is recorded and not handed on to Pane, so the styles set in these tests change
  // nothing but the log.
  void applyStyle(const css::ComputedStyle&) override { log_.push_back("style"); }
  int layouts = 0;

 protected:
  // Still calls Pane's own layout, so that the children are placed as in an ordinary pane.
  void layoutChildren() override {
    ++layouts;
    log_.push_back("layout");
    Pane::layoutChildren();
  }

 private:
  explicit Recording(std::vector<std::string>& log) : Pane("Recording"), log_(log) {}
  std::vector<std::string>& log_;
};

std::string boundsOfRoot(const Node& node) {
  return std::to_string(static_cast<int>(node.getWidth())) + "x" + std::to_string(static_cast<int>(node.getHeight()));
}

class PulseTest : public testing::OffscreenToolkit {
 protected:
  // Runs `body` on the UI thread, then waits for the pulse that follows it.
  void awaitPulse(const std::function<void()>& body = [] {}) {
    // Shared with the hook, which may still be registered if the wait below times out and this
    // function has returned.
    auto ran = std::make_shared<std::promise<void>>();
    std::future<void> done = ran->get_future();
    onUi([&] {
      body();
      Pulse& pulse = Pulse::current();
      // The hook needs its own id to remove itself, but the id is known only once addPaintHook has
      // returned, so it is passed through shared storage. The hook must go after one run, since a
      // second set_value on the promise would throw.
      auto id = std::make_shared<std::uint64_t>();
      *id = pulse.addPaintHook([ran, id, &pulse] {
        ran->set_value();
        pulse.removeHook(*id);
      });
    });
    // Painting is the last phase, so once the hook has run, that pulse's styles and layout are
    // done. A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  }
};

TEST_F(PulseTest, ManyRequestsInOneTurnMakeOnePassInPhaseOrder) {
  // Declared before the panes, which refer to it until they are gone.
  std::vector<std::string> log;
  std::shared_ptr<Recording> root;
  std::shared_ptr<Recording> inner;
  std::shared_ptr<Scene> scene;
  std::uint64_t animation = 0;
  awaitPulse([&] {
    root = Recording::create(log);
    inner = Recording::create(log);
    root->getChildren().add(inner);
    scene = Scene::create(root, 320, 240);
    animation = Pulse::current().addAnimationHook([&] { log.push_back("animation"); });
  });
  awaitPulse([&] {
    EXPECT_EQ(boundsOfRoot(*root), "320x240");
    EXPECT_EQ(root->layouts, 1);
    EXPECT_EQ(inner->layouts, 1);
    // Drops what the first pulse recorded, so the log compared below holds the second pulse alone.
    log.clear();
    const std::uint64_t before = Pulse::current().pulses();
    for (int i = 0; i < 100; ++i) {
      inner->requestLayout();
      root->requestLayout();
      inner->getChildren().add(testing::Leaf::create(QSize(i, i)));
      inner->setStyle(i % 2 == 0 ? "-fx-opacity: 1;" : "");
    }
    EXPECT_TRUE(Pulse::current().isPending());
    // The hundred rounds only leave a pulse pending. Nothing is laid out within the turn that asks
    // for it.
    EXPECT_EQ(Pulse::current().pulses(), before);
  });
  onUi([&] {
    // One pass from the first pulse and one for all hundred rounds together.
    EXPECT_EQ(root->layouts, 2);
    EXPECT_EQ(inner->layouts, 2);
    // The inner pane's style changed, the root's did not.
    EXPECT_EQ(log, (std::vector<std::string>{"animation", "style", "layout", "layout"}));
    Pulse::current().removeHook(animation);
    scene.reset();
    root.reset();
    inner.reset();
  });
}

TEST_F(PulseTest, ALayoutRequestedDuringAPulseRunsInTheNextOne) {
  std::vector<std::string> log;
  std::shared_ptr<Recording> root;
  std::shared_ptr<Scene> scene;
  awaitPulse([&] {
    root = Recording::create(log);
    scene = Scene::create(root, 100, 100);
  });
  std::uint64_t hook = 0;
  bool asked = false;
  onUi([&] {
    hook = Pulse::current().addPaintHook([&] {
      // Asks once only; without the flag each pulse would call for another and the count of
      // layouts would keep growing.
      if (!asked) root->requestLayout();
      asked = true;
    });
  });
  // The first wait covers the pulse whose paint hook asks for layout, after its own layout phase
  // has passed. The second covers the pulse that carries the request out.
  awaitPulse();
  awaitPulse();
  onUi([&] {
    EXPECT_EQ(root->layouts, 2);
    EXPECT_FALSE(root->isNeedsLayout());
    // Removed before the test returns, because the hook refers to local variables of this
    // function.
    Pulse::current().removeHook(hook);
    scene.reset();
    root.reset();
  });
}

TEST_F(PulseTest, AWidgetWhoseHintsChangeIsLaidOutAgain) {
  std::shared_ptr<HBox> root;
  std::shared_ptr<testing::WrappingLabel> label;
  std::shared_ptr<Scene> scene;
  awaitPulse([&] {
    root = HBox::create();
    label = testing::WrappingLabel::create("short");
    // Without wrapping, the label's hint grows in width with its text, which is what the test
    // measures.
    label->label().setWordWrap(false);
    root->getChildren().add(label);
    scene = Scene::create(root, 400, 100);
    // Qt posts a layout request to a parent widget only while that parent is visible, so the root
    // has to be shown for the text change to be noticed.
    root->widget()->show();
  });
  double before = 0;
  awaitPulse([&] {
    before = label->getWidth();
    EXPECT_EQ(before, label->label().sizeHint().width());
    // Qt tells the label's parent widget; nothing in the toolkit is told directly.
    label->label().setText("a much longer text than before");
  });
  onUi([&] {
    EXPECT_GT(label->getWidth(), before);
    EXPECT_EQ(label->getWidth(), label->label().sizeHint().width());
    scene.reset();
    root.reset();
    label.reset();
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
