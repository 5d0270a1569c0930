#pragma once
// A test fixture with the toolkit started on Qt's offscreen platform (unless
// the environment names another) and ended after the test.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <functional>
#include <string>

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

// The colour of one pixel of a grabbed picture, as "#aarrggbb".
inline std::string pixelName(const QImage& image, int x, int y) {
  return image.pixelColor(x, y).name(QColor::HexArgb).toStdString();
}

}  // namespace vesk::ui::toolkit::testing
