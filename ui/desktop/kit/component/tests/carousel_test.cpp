// The carousel: the shown slide and the validated index as the slides
// change, and when its auto-play timer advances on the animation clock
// (motion on, visible, in a showing window, two slides or more), and that
// nothing starts it once closed.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/carousel.hpp"
#include "ui/desktop/kit/component/display_adapter.hpp"
#include "ui/desktop/kit/component/kit_environment.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/stage.hpp"
#include "ui/toolkit/testing/clocked_toolkit.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using namespace std::chrono_literals;

class CarouselTest : public toolkit::testing::ClockedToolkit {
 protected:
  void TearDown() override {
    onUi([this] {
      carousel.reset();
      stage.reset();
      scene.reset();
      root.reset();
      slides.clear();
    });
    ClockedToolkit::TearDown();
  }
  // A carousel of `count` slides in a window, shown or not.
  void mount(int count, bool show) {
    root = toolkit::StackPane::create();
    setCarouselMotion(true);
    for (int i = 0; i < count; ++i) slides.push_back(toolkit::StackPane::create());
    carousel = Carousel::create(slides);
    root->getChildren().add(carousel);
    scene = toolkit::Scene::create(root, 200, 100);
    stage = toolkit::Stage::create(platform);
    stage->setScene(scene);
    if (show) stage->show();
  }
  void setCarouselMotion(bool on) {
    const std::string family = "System";
    KitEnvironment::apply(root, &family, 14.0, on);
  }
  std::int32_t index() {
    std::int32_t at = -1;
    onUi([&] { at = carousel->getIndex(); });
    return at;
  }

  std::shared_ptr<toolkit::StackPane> root;
  std::shared_ptr<toolkit::Scene> scene;
  std::shared_ptr<toolkit::Stage> stage;
  std::shared_ptr<Carousel> carousel;
  std::vector<std::shared_ptr<toolkit::Node>> slides;
};

std::string indexFailure(const std::function<void()>& attempt) {
  try {
    attempt();
  } catch (const core::IndexOutOfRangeFailure& failure) {
    return failure.what();
  }
  return "accepted";
}

TEST_F(CarouselTest, TheIndexIsValidatedAndFollowsShrinkingSlides) {
  onUi([this] {
    auto empty = Carousel::create();
    EXPECT_TRUE(empty->getChildren().empty());
    EXPECT_EQ(empty->getIndex(), 0);
    EXPECT_EQ(indexFailure([&] { empty->setIndex(0); }), "Index out of range: 0");
    empty->next();
    EXPECT_EQ(empty->getIndex(), 0);

    mount(5, false);
    carousel->setIndex(4);
    EXPECT_EQ(carousel->getChildren().items(), (std::vector<std::shared_ptr<toolkit::Node>>{slides[4]}));
    EXPECT_EQ(indexFailure([&] { carousel->setIndex(5); }), "Index out of range: 5");
    EXPECT_EQ(indexFailure([&] { carousel->setIndex(-1); }), "Index out of range: -1");
    EXPECT_EQ(carousel->getIndex(), 4);
    carousel->next();
    EXPECT_EQ(carousel->getIndex(), 0);  // wraps
    carousel->previous();
    EXPECT_EQ(carousel->getIndex(), 4);

    // Five slides shrinking to three at index 4: index 2, the third slide shown.
    auto three = std::make_shared<core::execution::HostArrayList>();
    for (int i = 0; i < 3; ++i)
      three->add(core::execution::HostValue(std::static_pointer_cast<core::execution::HostObject>(slides[i])));
    DisplayAdapter::carouselSlides(carousel, three);
    EXPECT_EQ(carousel->getIndex(), 2);
    EXPECT_EQ(carousel->getChildren().items(), (std::vector<std::shared_ptr<toolkit::Node>>{slides[2]}));
    // The same nodes again change nothing; none show nothing at index 0.
    int shown = 0;
    carousel->getSlides().addChangeListener([&](const auto&) { ++shown; });
    DisplayAdapter::carouselSlides(carousel, three);
    EXPECT_EQ(shown, 0);
    DisplayAdapter::carouselSlides(carousel, std::make_shared<core::execution::HostArrayList>());
    EXPECT_EQ(carousel->getIndex(), 0);
    EXPECT_TRUE(carousel->getChildren().empty());
  });
}

TEST_F(CarouselTest, AutoPlayAdvancesEveryFiveSecondsOnlyWhenItMay) {
  onUi([this] {
    mount(3, true);
    carousel->setIndex(2);
    carousel->setAutoPlay(true);
    EXPECT_TRUE(carousel->isTimerRunning());
  });
  advance(5001ms);
  EXPECT_EQ(index(), 0);
  advance(5001ms);
  EXPECT_EQ(index(), 1);

  // Motion off, a hidden window, or visible off: no advance, until allowed again.
  const std::vector<std::pair<std::function<void()>, std::function<void()>>> stops{
      {[this] { setCarouselMotion(false); }, [this] { setCarouselMotion(true); }},
      {[this] { stage->hide(); }, [this] { stage->show(); }},
      {[this] { carousel->setVisible(false); }, [this] { carousel->setVisible(true); }},
  };
  for (const auto& [stop, resume] : stops) {
    const std::int32_t before = index();
    onUi([&] {
      stop();
      EXPECT_FALSE(carousel->isTimerRunning());
    });
    advance(6s);
    EXPECT_EQ(index(), before);
    onUi([&] { resume(); });
    advance(5001ms);
    EXPECT_EQ(index(), (before + 1) % 3);
  }
}

TEST_F(CarouselTest, OneSlideOrAClosedCarouselNeverRunsTheTimer) {
  onUi([this] {
    mount(1, true);
    carousel->setAutoPlay(true);
    EXPECT_FALSE(carousel->isTimerRunning());
  });
  advance(20s);
  EXPECT_EQ(index(), 0);
  onUi([this] {
    auto more = std::make_shared<core::execution::HostArrayList>();
    for (int i = 0; i < 2; ++i) {
      more->add(core::execution::HostValue(std::static_pointer_cast<core::execution::HostObject>(
          std::shared_ptr<toolkit::Node>(toolkit::StackPane::create()))));
    }
    DisplayAdapter::carouselSlides(carousel, more);
    EXPECT_TRUE(carousel->isTimerRunning());
    carousel->close();
    carousel->close();
    EXPECT_FALSE(carousel->isTimerRunning());
    carousel->setAutoPlay(false);
    carousel->setAutoPlay(true);
    EXPECT_FALSE(carousel->isTimerRunning());
  });
  advance(6s);
  EXPECT_EQ(index(), 0);
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
