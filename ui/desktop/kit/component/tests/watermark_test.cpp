// The watermark: where its marks go and in which colour, the theme's
// muted colour followed, and the content keeping the input.

#include <gtest/gtest.h>

#include <QColor>

#include <memory>
#include <string>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/feedback_adapter.hpp"
#include "ui/desktop/kit/component/watermark.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/testing/control_events.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using WatermarkTest = toolkit::testing::OffscreenToolkit;

// The strongest alpha and the colour of the most opaque pixel drawn.
std::pair<int, QColor> strongest(const QImage& picture) {
  // An empty or fully transparent picture leaves this start value: alpha 0 and an invalid colour.
  std::pair<int, QColor> found{0, QColor()};
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QColor pixel = picture.pixelColor(x, y);
      // The strict comparison keeps the first pixel found among equally opaque ones, scanning row
      // by row from the top. Taking the most opaque pixel avoids the fainter, smoothed edges of
      // the glyphs.
      if (pixel.alpha() > found.first) found = {pixel.alpha(), pixel};
    }
  }
  return found;
}

TEST_F(WatermarkTest, MarksCoverTheAreaInTheMutedColourOrTheirOwn) {
  onUi([] {
    auto root = toolkit::StackPane::create();
    auto watermark = FeedbackAdapter::watermark(nullptr);
    root->getChildren().add(watermark);
    auto scene = toolkit::Scene::create(root, 500, 300);
    // The muted colour is set on the root and not on the watermark, so the marks have to find it
    // through the style lookup of their parents.
    root->setStyle("-vesk-muted: #336699;");
    // A null text is accepted and counts as an empty one.
    FeedbackAdapter::watermarkText(watermark, nullptr);
    scene->applyCss();
    root->resizeRelocate(0, 0, 500, 300);
    root->layout();
    EXPECT_EQ(watermark->marksDrawn(), 0);  // an empty text draws nothing
    EXPECT_EQ(strongest(watermark->canvas()->picture()).first, 0);

    const std::string text = "内部资料";
    FeedbackAdapter::watermarkText(watermark, &text);
    // Setting the text only asks for a layout; the marks are drawn in the layout pass that
    // follows.
    EXPECT_TRUE(watermark->isNeedsLayout());
    root->layout();
    // Rows at 40, 160, 280 (< 400) and columns at 10, 230, 450 (< 600).
    EXPECT_EQ(watermark->marksDrawn(), 9);
    EXPECT_EQ(watermark->canvas()->getWidth(), 500);
    auto [alpha, color] = strongest(watermark->canvas()->picture());
    // 0.18 * 255 is 45.9, so alphas from 43 to 48 pass.
    EXPECT_NEAR(alpha, 0.18 * 255, 3);
    // 0x33 is 51, so red may lie between 45 and 57. Blue is 0x99, or 153, and may lie between 147
    // and 159.
    EXPECT_NEAR(color.red(), 0x33, 6);
    EXPECT_NEAR(color.blue(), 0x99, 6);

    root->setStyle("-vesk-muted: #993300;");  // a theme change recolours them
    // The styles have to be applied again before the layout, or the marks would be drawn with the
    // colour resolved earlier.
    scene->applyCss();
    root->layout();
    color = strongest(watermark->canvas()->picture()).second;
    EXPECT_NEAR(color.red(), 0x99, 6);

    // A colour of its own wins over the muted one and is drawn with its own alpha, here 255,
    // without the 0.18 fading.
    watermark->colorProperty().set(QColor("#FF0000"));
    root->layout();
    std::tie(alpha, color) = strongest(watermark->canvas()->picture());
    EXPECT_EQ(alpha, 255);
    EXPECT_EQ(color.red(), 255);
    // Clearing the colour brings back the faded muted one, which the alpha alone is enough to
    // show.
    watermark->colorProperty().set(std::nullopt);
    root->layout();
    EXPECT_NEAR(strongest(watermark->canvas()->picture()).first, 0.18 * 255, 3);

    // Shrinking after a drawn state shows that the old picture is dropped and not kept.
    root->resizeRelocate(0, 0, 0, 0);
    root->layout();
    EXPECT_TRUE(watermark->canvas()->picture().isNull());  // 0 by 0 draws nothing
    EXPECT_THROW(FeedbackAdapter::watermarkText(nullptr, &text), core::NullPointerFailure);
  });
}

TEST_F(WatermarkTest, ClicksReachTheContentBelowTheMarks) {
  onUi([] {
    auto root = toolkit::StackPane::create();
    int clicked = 0;
    auto button = toolkit::Button::create("确定");
    button->setOnAction([&](toolkit::ActionEvent&) { ++clicked; });
    const std::string text = "水印";
    auto watermark = Watermark::create(button, text);
    // The content is the first child, so the canvas added after it is painted above it.
    EXPECT_EQ(watermark->getChildren().at(0), button);
    // The node used for measuring must be neither painted nor given room in the layout.
    EXPECT_FALSE(watermark->measureText()->isVisible());
    EXPECT_FALSE(watermark->measureText()->isManaged());
    // The canvas lies over the button, so it would take the mouse events if it were not
    // transparent to them.
    EXPECT_TRUE(watermark->canvas()->isMouseTransparent());
    root->getChildren().add(watermark);
    auto scene = toolkit::Scene::create(root, 200, 100);
    root->widget()->resize(200, 100);
    root->resizeRelocate(0, 0, 200, 100);
    root->layout();
    root->widget()->show();
    toolkit::testing::click(*button->widget());
    EXPECT_EQ(clicked, 1);
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
