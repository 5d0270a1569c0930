// The kit's image: loading only in a scene and through its policy's limits,
// loads replaced or cancelled that never land, the unavailable label, and
// the preferred sizes under the horizontal bias.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/image.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/scene.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"
#include "ui/toolkit/testing/pictures.hpp"

namespace vesk::ui::desktop::kit {
namespace {

// Holds the loads' ends until the test hands them to the UI thread.
class HeldDeliveries {
 public:
  Picture::Post post() {
    return [this](std::function<void()> action) {
      const std::lock_guard lock(mutex_);
      actions_.push_back(std::move(action));
      arrived_.notify_all();
    };
  }
  // Waits for `count` ends and takes them.
  std::vector<std::function<void()>> take(std::size_t count) {
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return actions_.size() >= count; }));
    return std::exchange(actions_, {});
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::function<void()>> actions_;
};

class ImageTest : public ui::toolkit::testing::OffscreenToolkit {
 protected:
  void TearDown() override {
    onUi([this] {
      image.reset();
      scene.reset();
      root.reset();
    });
    OffscreenToolkit::TearDown();
  }
  void mount(const std::string& source) {
    onUi([&] {
      image = Image::create(source, held.post());
      root = ui::toolkit::StackPane::create();
      root->getChildren().add(image);
      scene = ui::toolkit::Scene::create(root, 400, 300);
    });
  }
  // Hands the next `count` ends over.
  void deliver(std::size_t count = 1) {
    auto actions = held.take(count);
    onUi([&] {
      for (auto& action : actions) action();
    });
  }

  // Hands ends over until the current load has ended (a cancelled load may
  // or may not have sent its own first).
  void deliverCurrent() {
    bool ended = false;
    while (!ended && !HasFailure()) {
      deliver();
      onUi([&] { ended = image->picture() == nullptr || image->picture()->getProgress() >= 1.0; });
    }
  }

  HeldDeliveries held;
  std::shared_ptr<ui::toolkit::StackPane> root;
  std::shared_ptr<ui::toolkit::Scene> scene;
  std::shared_ptr<Image> image;
};

std::string pictureAddress(int width, int height) {
  return toolkit::testing::dataAddress(toolkit::testing::png(width, height));
}

TEST_F(ImageTest, ThePreferredHeightFollowsTheWidthWithoutEnlarging) {
  onUi([this] {
    image = Image::create(pictureAddress(400, 200), held.post());
    EXPECT_EQ(image->getContentBias(), ui::toolkit::Orientation::HORIZONTAL);
    EXPECT_EQ(image->prefHeight(100), 0);  // nothing loads outside a scene
    EXPECT_EQ(image->picture(), nullptr);
    root = ui::toolkit::StackPane::create();
    root->getChildren().add(image);
    scene = ui::toolkit::Scene::create(root, 400, 300);
    EXPECT_NE(image->picture(), nullptr);
    EXPECT_EQ(image->prefHeight(100), 0);  // loading: no width yet
  });
  deliver();
  onUi([this] {
    ASSERT_TRUE(image->isLoaded());
    struct Case {
      double width, height;
    };
    for (const Case& c : {Case{100, 50}, Case{800, 200}, Case{-1, 200}}) {
      EXPECT_EQ(image->prefHeight(c.width), c.height) << c.width;
    }
    EXPECT_EQ(image->prefWidth(-1), 400);
    image->setPadding(ui::toolkit::Insets(5));
    EXPECT_EQ(image->prefHeight(-1), 210);
    EXPECT_EQ(image->prefWidth(-1), 410);
    // Laid out, the picture fits inside the content box keeping its ratio.
    image->resizeRelocate(0, 0, 210, 300);
    image->layout();
    EXPECT_EQ(image->view()->displayedSize(), QSizeF(200, 100));
  });
}

TEST_F(ImageTest, SourcesLoadOnceEachAndAReplacedLoadNeverLands) {
  mount(" ");
  onUi([this] {
    // A blank source shows nothing and no label.
    EXPECT_EQ(image->picture(), nullptr);
    EXPECT_FALSE(image->unavailableLabel()->isVisible());
    image->setSource(pictureAddress(40, 20));
    const auto first = image->picture();
    ASSERT_NE(first, nullptr);
    image->setSource(pictureAddress(40, 20));  // the same again
    EXPECT_EQ(image->picture(), first);
    image->setSource(pictureAddress(10, 10));  // a new one drops the first
    EXPECT_NE(image->picture(), first);
  });
  deliverCurrent();
  onUi([this] {
    ASSERT_NE(image->view()->getImage(), nullptr);
    EXPECT_EQ(image->view()->getImage()->getWidth(), 10);
    // Leaving the window cancels and clears; coming back loads anew.
    const auto loadedPicture = image->picture();
    root->getChildren().remove(image);
    EXPECT_EQ(image->picture(), nullptr);
    EXPECT_EQ(image->view()->getImage(), nullptr);
    root->getChildren().add(image);
    EXPECT_NE(image->picture(), nullptr);
    EXPECT_NE(image->picture(), loadedPicture);
  });
  deliver();
  onUi([this] { EXPECT_TRUE(image->isLoaded()); });
}

TEST_F(ImageTest, PicturesOutsideThePolicyShowImageUnavailable) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString large = folder.filePath("large.png");
  {
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(toolkit::testing::png(4, 4));
    ASSERT_TRUE(file.resize(qint64{32} * 1024 * 1024 + 1));  // sparse: over 32 MiB
  }
  const QString small = folder.filePath("small.png");
  {
    QFile file(small);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(toolkit::testing::png(3, 2));
  }
  struct Case {
    std::string what;
    std::string source;
    bool unavailable;
  };
  const std::vector<Case> cases{
      {"undecodable", "data:image/png;base64,aGVsbG8=", true},
      {"9000 x 10", pictureAddress(9000, 10), true},
      {"a file over 32 MiB", "file://" + large.toStdString(), true},
      {"a small file", "file://" + small.toStdString(), false},
      {"a scheme the loader refuses", "ftp://example.com/a.png", true},
  };
  for (const Case& c : cases) {
    mount(c.source);
    deliver();
    onUi([&] {
      EXPECT_EQ(image->unavailableLabel()->isVisible(), c.unavailable) << c.what;
      EXPECT_EQ(image->unavailableLabel()->getText(), "Image unavailable");
      EXPECT_FALSE(image->unavailableLabel()->isManaged());
      EXPECT_EQ(image->isLoaded(), !c.unavailable) << c.what;
      if (c.unavailable) {
        // Centred at its own size, the rest going on.
        image->resizeRelocate(0, 0, 300, 200);
        image->layout();
        const auto& label = *image->unavailableLabel();
        EXPECT_NEAR(label.getLayoutX() + label.getWidth() / 2, 150, 1) << c.what;
        EXPECT_GT(label.getWidth(), 0);
      }
    });
  }
}

TEST_F(ImageTest, APreviewNeedsASceneAndALoadedPicture) {
  auto failureOfPreview = [this] {
    try {
      image->showPreview();
    } catch (const core::IllegalStateFailure& failure) {
      return std::string(failure.what());
    }
    return std::string("shown");
  };
  onUi([&] {
    image = Image::create(pictureAddress(40, 20), held.post());
    EXPECT_EQ(failureOfPreview(), "Image must be attached to a scene");
  });
  mount(pictureAddress(40, 20));
  onUi([&] {
    image->setPreviewable(true);
    EXPECT_EQ(failureOfPreview(), "Image is not loaded");
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
