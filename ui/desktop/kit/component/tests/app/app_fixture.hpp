#pragma once
// The process's toolkit, started once for the test program (the providers
// post their theme drains to it, as they do in the application) and ended
// after the last test; a clock of the test's own for animations and toast
// timers, moved by the tests and followed by one pulse.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "runtime/core/base/failure.hpp"

#include "ui/toolkit/platform.hpp"
#include "ui/toolkit/pulse.hpp"
#include "ui/toolkit/timeline.hpp"

namespace vesk::ui::desktop::kit::testing {

// The message of the failure `body` raises, or "accepted".
inline std::string messageOf(const std::function<void()>& body) {
  core::FailurePtr failure = core::failureOf(body);
  return failure ? failure->messageText() : "accepted";
}

class ProcessToolkit : public ::testing::Environment {
 public:
  void SetUp() override {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    toolkit::Platform::instance().startup([] {});
  }
  void TearDown() override {
    toolkit::Platform::instance().exit();
    toolkit::Platform::instance().awaitTermination();
  }
};

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    onUi([this] { toolkit::setAnimationClock([this] { return now_; }); });
  }
  void TearDown() override {
    onUi([] { toolkit::setAnimationClock(nullptr); });
  }
  static void onUi(const std::function<void()>& body) { toolkit::Platform::instance().runAndWait(body); }

  // Moves the clock on by `step`, then waits for the pulse after that.
  void pulseAfter(std::chrono::nanoseconds step) {
    auto ran = std::make_shared<std::promise<void>>();
    std::future<void> done = ran->get_future();
    onUi([&] {
      now_ += step;
      toolkit::Pulse& pulse = toolkit::Pulse::current();
      auto id = std::make_shared<std::uint64_t>();
      *id = pulse.addPaintHook([ran, id, &pulse] {
        ran->set_value();
        pulse.removeHook(*id);
      });
      pulse.request();
    });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  }

  std::chrono::nanoseconds now_{1'000'000'000};  // read on the UI thread only
};

}  // namespace vesk::ui::desktop::kit::testing
