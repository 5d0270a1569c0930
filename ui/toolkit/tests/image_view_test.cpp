// Images and the image view: pixels written and read back, sizes refused
// before anything is made, and the view drawing its image unscaled at the
// image's own size.

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <memory>

#include "runtime/core/base/failure.hpp"
#include "ui/toolkit/image_view.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::toolkit {
namespace {

using ImageViewTest = testing::OffscreenToolkit;

// Pixel coordinates run from 0 to one below each side. In this 3 by 2 image (2, 1) is therefore
// the last pixel, while x = 3 and y = -1 are refused by the write and by the read.
TEST_F(ImageViewTest, AWritableImageTakesArgbPixelsAndRefusesWhatCannotBeMade) {
  onUi([] {
    WritableImage image(3, 2);
    EXPECT_EQ(image.getWidth(), 3);
    EXPECT_EQ(image.getHeight(), 2);
    EXPECT_EQ(image.getArgb(2, 1), 0x00000000u);  // transparent to begin with
    image.setArgb(2, 1, 0xFF000000u);
    // Alpha 0x80 with red at full 0xFF tells straight from premultiplied storage: premultiplied,
    // the red would be held as about 0x80.
    image.setArgb(0, 0, 0x80FF0000u);  // straight alpha, kept as written
    EXPECT_EQ(image.getArgb(2, 1), 0xFF000000u);
    EXPECT_EQ(image.getArgb(0, 0), 0x80FF0000u);
    EXPECT_THROW(image.setArgb(3, 0, 0), core::IndexOutOfRangeFailure);
    EXPECT_THROW(image.getArgb(0, -1), core::IndexOutOfRangeFailure);
    EXPECT_EQ(image.hostClass()->binaryName(), "javafx.scene.image.WritableImage");

    // Zero, negative and far too large. Each side of the last pair fits an int, but 100000 x
    // 100000 is ten thousand million pixels, so looking at the sign of each side would not be
    // enough to refuse it.
    for (const auto& [width, height] : {std::pair{0, 5}, std::pair{5, -1}, std::pair{100000, 100000}})
      EXPECT_THROW(WritableImage(width, height), core::InvalidArgumentFailure) << width << " x " << height;
  });
}

TEST_F(ImageViewTest, TheViewTakesItsImagesSizeAndDrawsItUnscaled) {
  onUi([] {
    auto view = ImageView::create();
    EXPECT_EQ(view->prefWidth(-1), 0);
    auto image = std::make_shared<WritableImage>(4, 4);
    // A checkerboard, red where x + y is even: (0, 0) and (3, 3) are red, (1, 0) is green.
    // Neighbours always differ, so a shift by one pixel or a blend between two shows up below.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) image->setArgb(x, y, (x + y) % 2 == 0 ? 0xFFFF0000u : 0xFF00FF00u);
    view->setImage(image);
    EXPECT_EQ(view->prefWidth(-1), 4);
    EXPECT_EQ(view->maxHeight(-1), 4);
    EXPECT_EQ(view->getImage(), image);
    EXPECT_EQ(view->hostClass()->binaryName(), "javafx.scene.image.ImageView");

    // Laid out larger than the image, it still draws each pixel once, at
    // the top left, with no smoothing between them.
    view->resizeRelocate(0, 0, 10, 10);
    QImage shown = view->widget()->grab().toImage();
    const QColor red(0xFF, 0, 0), green(0, 0xFF, 0);
    EXPECT_EQ(shown.pixelColor(0, 0), red);
    EXPECT_EQ(shown.pixelColor(1, 0), green);
    EXPECT_EQ(shown.pixelColor(3, 3), red);
    // The image covers 0 to 3 on both axes, so 4 is the first coordinate outside it. Stretched
    // over the 10 by 10 view, each pixel would be 2.5 wide and these points would be coloured.
    for (const QColor& beyond : {shown.pixelColor(4, 4), shown.pixelColor(6, 6), shown.pixelColor(4, 0)})
      EXPECT_TRUE(beyond != red && beyond != green) << "nothing drawn beyond the image";

    view->setImage(nullptr);
    EXPECT_EQ(view->prefHeight(-1), 0);
  });
}

// A fit of zero or less leaves its side free. Without the ratio each side goes its own way, so 100
// and 0 give 100 x 200. With it the smaller scale wins: for 800 and 300 the scales are 2 and 1.5,
// which gives 600 x 300.
TEST_F(ImageViewTest, FitSizesScaleTheImageWithOrWithoutItsRatio) {
  onUi([] {
    auto view = ImageView::create(std::make_shared<WritableImage>(400, 200));
    struct Case {
      bool preserve;
      double fitWidth, fitHeight;
      QSizeF shown;
    };
    for (const Case& c :
         {Case{false, 0, 0, {400, 200}}, Case{false, 100, 0, {100, 200}}, Case{false, 100, 50, {100, 50}},
          Case{true, 100, 0, {100, 50}}, Case{true, 0, 100, {200, 100}}, Case{true, 100, 100, {100, 50}},
          Case{true, 800, 300, {600, 300}}, Case{true, -1, 0, {400, 200}}}) {
      // One view serves all the cases, so all three properties are written each time and nothing
      // carries over from the case before. The sizes are read with no layout between.
      view->setPreserveRatio(c.preserve);
      view->setFitWidth(c.fitWidth);
      view->setFitHeight(c.fitHeight);
      EXPECT_EQ(view->displayedSize(), c.shown) << c.preserve << " " << c.fitWidth << " " << c.fitHeight;
      EXPECT_EQ(view->prefWidth(-1), c.shown.width());
      EXPECT_EQ(view->prefHeight(-1), c.shown.height());
    }
    view->setImage(nullptr);
    EXPECT_EQ(view->displayedSize(), QSizeF(0, 0));
  });
}

}  // namespace
}  // namespace vesk::ui::toolkit
