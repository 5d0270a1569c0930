// The canvas: its size in layout and its picture, and what the context's
// drawing state does to what it draws.

#include <gtest/gtest.h>

#include <QColor>

#include <memory>

#include "ui/toolkit/canvas.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::toolkit {
namespace {

using CanvasTest = testing::OffscreenToolkit;

TEST_F(CanvasTest, TheContextDrawsWithItsStateAndClearsWhatItCovers) {
  onUi([] {
    auto canvas = Canvas::create(0, 0);
    EXPECT_TRUE(canvas->picture().isNull());
    canvas->getGraphicsContext().fillText("无", 0, 10);  // nothing to draw on
    canvas->setWidth(40);
    canvas->setHeight(30);
    EXPECT_EQ(canvas->prefWidth(-1), 40);
    EXPECT_EQ(canvas->picture().size(), QSize(40, 30));
    EXPECT_EQ(canvas->hostClass()->binaryName(), "javafx.scene.canvas.Canvas");

    GraphicsContext& context = canvas->getGraphicsContext();
    QImage square(10, 10, QImage::Format_ARGB32);
    square.fill(QColor("#FF0000"));
    context.save();
    context.translate(20, 10);
    context.setGlobalAlpha(0.5);
    context.drawImage(square, 0, 0);
    context.restore();
    EXPECT_EQ(context.getGlobalAlpha(), 1.0);  // restored
    const QColor half = canvas->picture().pixelColor(25, 15);
    EXPECT_EQ(half.red(), 255);
    EXPECT_NEAR(half.alphaF(), 0.5, 0.01);
    EXPECT_EQ(canvas->picture().pixelColor(5, 5).alpha(), 0);  // where nothing was drawn

    // A quarter turn about the origin puts the image to the left of it.
    context.save();
    context.translate(20, 0);
    context.rotate(90);
    context.drawImage(square, 0, 0);
    context.restore();
    EXPECT_EQ(canvas->picture().pixelColor(15, 5), QColor("#FF0000"));

    context.setGlobalAlpha(2);
    EXPECT_EQ(context.getGlobalAlpha(), 1.0);
    context.clearRect(0, 0, 40, 30);
    EXPECT_EQ(canvas->picture().pixelColor(15, 5).alpha(), 0);
    EXPECT_EQ(canvas->picture().pixelColor(25, 15).alpha(), 0);

    context.setFill(QColor("#0000FF"));
    QFont font;
    font.setPixelSize(18);
    context.setFont(font);
    context.fillText("██", 0, 20);
    bool blue = false;
    for (int x = 0; x < 40 && !blue; ++x) blue = canvas->picture().pixelColor(x, 12).blue() > 200;
    EXPECT_TRUE(blue);
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
