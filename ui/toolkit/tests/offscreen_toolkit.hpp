#pragma once
// A test fixture with the toolkit started on Qt's offscreen platform (unless
// the environment names another) and ended after the test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "ui/toolkit/platform.hpp"

namespace vesk::ui::toolkit::testing {

class OffscreenToolkit : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform.startup([] {});
  }
  void TearDown() override {
    platform.exit();
    platform.awaitTermination();
  }
  // Runs `body` on the UI thread; a failed expectation there is reported as usual.
  void onUi(const std::function<void()>& body) { platform.runAndWait(body); }

  Platform platform;
};

}  // namespace vesk::ui::toolkit::testing
