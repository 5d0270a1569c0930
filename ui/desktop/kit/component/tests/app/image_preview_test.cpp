// The image's preview: a click on a loaded, previewable picture opens a
// modal titled "Image" within 80 % of the window, a click while loading
// opens nothing, and a preview closed from its own window frame goes.

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWindow>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ui/desktop/kit/component/image.hpp"
#include "ui/desktop/kit/component/tests/app/overlay_fixture.hpp"
#include "ui/toolkit/image_view.hpp"
#include "ui/toolkit/testing/control_events.hpp"
#include "ui/toolkit/testing/pictures.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using ImagePreviewTest = testing::OverlayTest;

// A data address of a PNG of that size in one colour.
TEST_F(ImagePreviewTest, AClickOnALoadedPicturePreviewsItWithinTheWindow) {
  auto deliveries = std::make_shared<std::vector<std::function<void()>>>();
  auto mutex = std::make_shared<std::mutex>();
  std::shared_ptr<Image> image;
  onUi([&] {
    image = Image::create(toolkit::testing::dataAddress(toolkit::testing::png(2000, 100)),
                          [deliveries, mutex](std::function<void()> action) {
                            const std::lock_guard lock(*mutex);
                            deliveries->push_back(std::move(action));
                          });
    image->setPreviewable(true);
    page->getChildren().add(image);
  });
  settle();
  onUi([&] {
    // Still loading: a click opens nothing.
    toolkit::testing::click(*image->widget());
    EXPECT_FALSE(image->isLoaded());
    EXPECT_TRUE(image->previews().empty());
  });
  // The load's end, handed over once it has come.
  for (int tries = 0; tries < 1000; ++tries) {
    bool arrived = false;
    {
      const std::lock_guard lock(*mutex);
      arrived = !deliveries->empty();
    }
    if (arrived) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  onUi([&] {
    std::vector<std::function<void()>> ends;
    {
      const std::lock_guard lock(*mutex);
      ends.swap(*deliveries);
    }
    for (auto& end : ends) end();
    ASSERT_TRUE(image->isLoaded());
  });
  settle();  // laid out at its picture's size
  onUi([&] {
    toolkit::testing::click(*image->widget());
    ASSERT_EQ(image->previews().size(), 1);
    std::shared_ptr<Modal> preview = image->previews()[0];
    ASSERT_TRUE(preview->isShowing());
    EXPECT_EQ(preview->stage()->getTitle(), "Image");
    // 2000 x 100 in an 800 x 600 window: at most 640 wide, the ratio kept.
    std::shared_ptr<toolkit::ImageView> shown;
    std::function<void(const std::shared_ptr<toolkit::Node>&)> find = [&](const std::shared_ptr<toolkit::Node>& node) {
      if (auto view = std::dynamic_pointer_cast<toolkit::ImageView>(node)) shown = view;
      for (const auto& child : node->childNodes()) find(child);
    };
    find(preview->panel());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->displayedSize(), QSizeF(640, 32));
    // Closed from its own window frame, it goes for good.
    QCloseEvent request;
    QCoreApplication::sendEvent(preview->stage()->widget()->windowHandle(), &request);
    EXPECT_FALSE(preview->isShowing());
  });
  settle();
  onUi([&] {
    EXPECT_TRUE(image->previews().empty());
    page->getChildren().clear();
    image.reset();
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
