#pragma once
// The offscreen toolkit with the animation clock in the test's hand: it
// starts at one second and moves only when the test moves it, and each move
// waits for the pulse that follows it, so animations are read where the
// clock put them and no test sleeps.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>

#include "ui/toolkit/pulse.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"
#include "ui/toolkit/timeline.hpp"

namespace vesk::ui::toolkit::testing {

class ClockedToolkit : public OffscreenToolkit {
 protected:
  void SetUp() override {
    OffscreenToolkit::SetUp();
    onUi([this] { setAnimationClock([this] { return now_; }); });
  }
  void TearDown() override {
    onUi([] { setAnimationClock({}); });
    OffscreenToolkit::TearDown();
  }

  // Moves the clock by `by`, then waits for the pulse after that.
  void advance(std::chrono::nanoseconds by) {
    auto ran = std::make_shared<std::promise<void>>();
    std::future<void> done = ran->get_future();
    onUi([&] {
      now_ += by;
      Pulse& pulse = Pulse::current();
      auto id = std::make_shared<std::uint64_t>();
      *id = pulse.addPaintHook([ran, id, &pulse] {
        ran->set_value();
        pulse.removeHook(*id);
      });
      pulse.request();
    });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  }

  std::chrono::nanoseconds now_{std::chrono::seconds(1)};  // read on the UI thread only
};

}  // namespace vesk::ui::toolkit::testing
