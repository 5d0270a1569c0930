// The window icons: four pictures in size order on a bare window, nothing
// added to a window that has an icon, and a null window refused.

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/stage.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"
#include "ui/toolkit/window_icons.hpp"

namespace vesk::ui::toolkit {
namespace {

using WindowIconsTest = testing::OffscreenToolkit;

TEST_F(WindowIconsTest, ABareWindowGetsTheFourPicturesSmallestFirst) {
  onUi([&] {
    auto stage = Stage::create(platform);
    WindowIcons::apply(stage);
    std::vector<QSize> sizes;
    for (const QImage& icon : stage->getIcons()) sizes.push_back(icon.size());
    EXPECT_EQ(sizes, (std::vector<QSize>{{16, 16}, {32, 32}, {64, 64}, {128, 128}}));
    EXPECT_FALSE(stage->widget()->windowIcon().isNull());
    // The pictures are opaque in the middle and clear in the corners.
    const QImage& big = stage->getIcons().at(3);
    EXPECT_EQ(big.pixelColor(64, 20).alpha(), 255);
    EXPECT_EQ(big.pixelColor(0, 0).alpha(), 0);
  });
}

TEST_F(WindowIconsTest, AWindowWithAnIconKeepsItAndANullWindowIsRefused) {
  onUi([&] {
    auto stage = Stage::create(platform);
    QImage own(8, 8, QImage::Format_ARGB32);
    own.fill(Qt::red);
    stage->getIcons().add(own);
    WindowIcons::apply(stage);
    ASSERT_EQ(stage->getIcons().size(), 1);
    EXPECT_EQ(stage->getIcons().at(0), own);
    EXPECT_THROW(WindowIcons::apply(nullptr), core::NullPointerFailure);
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
