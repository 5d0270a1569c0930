// A circle filled with an image: the image placed to cover the circle is
// cropped to it, and the circle keeps to its square in layout.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <memory>
#include <string>

#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/shapes.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::toolkit {
namespace {

using ShapesTest = testing::OffscreenToolkit;

TEST(ImagePatternTest, ACoveringPlacementFillsTheBoxCroppingTheLongerSide) {
  EXPECT_EQ(ImagePattern::covering(QSizeF(100, 50), QRectF(0, 0, 36, 36)), QRectF(-18, 0, 72, 36));
  EXPECT_EQ(ImagePattern::covering(QSizeF(20, 80), QRectF(0, 0, 36, 36)), QRectF(0, -54, 36, 144));
  EXPECT_EQ(ImagePattern::covering(QSizeF(0, 50), QRectF(0, 0, 36, 36)), QRectF(0, 0, 36, 36));
}

TEST_F(ShapesTest, ACircleShowsTheMiddleOfAWideImageCroppedToItself) {
  onUi([] {
    // Four bands of 25 px: the outer two fall outside the 36 px circle.
    QImage picture(100, 50, QImage::Format_ARGB32);
    QPainter bands(&picture);
    bands.fillRect(0, 0, 25, 50, Qt::black);
    bands.fillRect(25, 0, 25, 50, Qt::red);
    bands.fillRect(50, 0, 25, 50, Qt::green);
    bands.fillRect(75, 0, 25, 50, Qt::black);
    bands.end();

    auto circle = Circle::create(18, 18, 18);
    const QRectF box(0, 0, 36, 36);
    circle->setFill(std::make_shared<ImagePattern>(picture, ImagePattern::covering(picture.size(), box)));
    auto root = StackPane::create();
    root->getChildren().add(circle);
    root->resizeRelocate(0, 0, 60, 60);
    root->layout();
    EXPECT_EQ(circle->getWidth(), 36);  // its square, centred: it never stretches
    EXPECT_EQ(circle->getLayoutX(), 12);

    const QImage image = circle->widget()->grab().toImage();
    EXPECT_EQ(testing::pixelName(image, 10, 18), "#ffff0000");
    EXPECT_EQ(testing::pixelName(image, 26, 18), "#ff00ff00");
    bool black = false;
    for (int y = 0; y < 36; ++y) {
      for (int x = 0; x < 36; ++x) black = black || image.pixelColor(x, y) == QColor(Qt::black);
    }
    EXPECT_FALSE(black);
    // Outside the circle, in the corners of its square, nothing of the image.
    EXPECT_NE(testing::pixelName(image, 1, 1), "#ffff0000");
    EXPECT_NE(testing::pixelName(image, 34, 34), "#ff00ff00");

    circle->setRadius(-3);
    EXPECT_EQ(circle->getRadius(), 0);
    EXPECT_EQ(circle->prefWidth(-1), 0);
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
