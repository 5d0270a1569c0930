// The slider's value within its bounds, from a program's writes and from the
// user's keys.

#include <gtest/gtest.h>

#include <QSlider>

#include <cmath>
#include <memory>
#include <vector>

#include "ui/toolkit/slider.hpp"
#include "ui/toolkit/testing/control_events.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::toolkit {
namespace {

using SliderTest = testing::OffscreenToolkit;

TEST_F(SliderTest, TheValueStaysWithinTheBoundsAndKeepsWhatWasWritten) {
  onUi([] {
    struct Case {
      double min, max, value;
      double expectMin, expectMax, expectValue;
    };
    const Case cases[] = {
        {0, 100, 33.3333, 0, 100, 33.3333},  // not rounded to the thumb's steps
        {0, 100, 150, 0, 100, 100},         {-50, -10, -60, -50, -10, -50},
        {20, 10, 15, 20, 20, 20},  // a maximum below the minimum is held there
        {0, 100, std::nan(""), 0, 100, 0},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.value);
      auto slider = Slider::create(c.min, c.max, c.value);
      EXPECT_EQ(slider->getMin(), c.expectMin);
      EXPECT_EQ(slider->getMax(), c.expectMax);
      EXPECT_EQ(slider->getValue(), c.expectValue);
    }

    auto slider = Slider::create(0, 100, 50);
    std::vector<double> seen;
    slider->valueProperty().addListener(
        InvalidationListener::of([&](Observable&) { seen.push_back(slider->getValue()); }));
    slider->setMin(60);  // the value follows the bound
    slider->setMax(80);
    slider->setMax(40);  // held at the minimum
    slider->setValue(60);
    EXPECT_EQ(seen, (std::vector<double>{60}));
    EXPECT_EQ(slider->getMax(), 60);
  });
}

TEST_F(SliderTest, TheUsersKeysMoveTheValueOncePerStep) {
  onUi([] {
    auto slider = Slider::create(0, 200, 50);
    auto* shown = static_cast<QSlider*>(slider->widget());
    EXPECT_EQ(shown->value(), shown->maximum() / 4);
    int changes = 0;
    slider->valueProperty().addListener(InvalidationListener::of([&](Observable&) { ++changes; }));
    testing::key(*shown, Qt::Key_Right);
    EXPECT_EQ(changes, 1);
    EXPECT_DOUBLE_EQ(slider->getValue(), 52);  // a step is a hundredth of the range
    testing::key(*shown, Qt::Key_End);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(slider->getValue(), 200);
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
