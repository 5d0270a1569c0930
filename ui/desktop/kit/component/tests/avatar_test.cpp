// The avatar and its picture source as the guest facade drives them: the
// initials until a picture has loaded, the portrait cropped to the circle
// once it has, and the initials again for sources the loader refuses.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <chrono>
#include <string>
#include <thread>

#include "ui/desktop/kit/component/avatar.hpp"
#include "ui/desktop/kit/component/display_adapter.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"
#include "ui/toolkit/testing/pictures.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using AvatarTest = ui::toolkit::testing::OffscreenToolkit;

std::string pngAddress(int width, int height) {
  return toolkit::testing::dataAddress(toolkit::testing::png(width, height));
}

class AvatarLoading : public AvatarTest {
 protected:
  Picture::Post post() {
    return [this](std::function<void()> action) { platform.runLater(std::move(action)); };
  }
  // Applies `source` to a new avatar and waits until its picture has ended.
  std::shared_ptr<Avatar> avatarWith(const std::string& source) {
    std::shared_ptr<Avatar> avatar;
    onUi([&] {
      avatar = Avatar::create("张三");
      DisplayAdapter::avatarSource(avatar, &source, post());
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
      onUi([&] { ended = !avatar->getImage() || avatar->getImage()->getProgress() >= 1.0; });
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(ended) << source.substr(0, 40);
    return avatar;
  }
  void release(std::shared_ptr<Avatar>& avatar) {
    onUi([&] { avatar.reset(); });
  }
};

TEST_F(AvatarLoading, WithoutSourceTheInitialsShow) {
  onUi([] {
    auto avatar = Avatar::create("ZS");
    EXPECT_FALSE(avatar->showsPortrait());
    EXPECT_EQ(avatar->initials()->getText(), "ZS");
    EXPECT_EQ(avatar->getChildren().size(), 1);
    // The first null source changes nothing.
    DisplayAdapter::avatarSource(avatar, nullptr);
    EXPECT_EQ(avatar->getImage(), nullptr);
    EXPECT_FALSE(avatar->getProperties().contains(Avatar::kSourceKey));
  });
}

TEST_F(AvatarLoading, ALoadedPictureCoversTheCircleCroppedOnItsLongerSide) {
  auto avatar = avatarWith(pngAddress(100, 50));
  onUi([&] {
    ASSERT_TRUE(avatar->showsPortrait());
    EXPECT_EQ(avatar->getChildren().size(), 1);
    ASSERT_TRUE(avatar->portrait()->getFill());
    EXPECT_EQ(avatar->portrait()->getFill()->placement(), QRectF(-18, 0, 72, 36));
    // The same source again loads nothing; a blank one brings the initials back.
    const auto picture = avatar->getImage();
    const std::string same = *avatar->getProperties().get(Avatar::kSourceKey).getIf<std::string>();
    DisplayAdapter::avatarSource(avatar, &same, post());
    EXPECT_EQ(avatar->getImage(), picture);
    const std::string blank = "";
    DisplayAdapter::avatarSource(avatar, &blank, post());
    EXPECT_EQ(avatar->getImage(), nullptr);
    EXPECT_FALSE(avatar->showsPortrait());
  });
  release(avatar);
}

TEST_F(AvatarLoading, RefusedOversizedAndBrokenPicturesKeepTheInitials) {
  for (const std::string& source :
       {std::string("file:///etc/hostname"), pngAddress(kMaxPictureSide + 1, 2), std::string("data:,not%20a%20picture"),
        std::string("data:image/png;base64,iVBORw0KGgo=")}) {
    auto avatar = avatarWith(source);
    onUi([&] {
      EXPECT_FALSE(avatar->showsPortrait()) << source.substr(0, 40);
      EXPECT_EQ(avatar->initials()->getText(), "张三");
    });
    release(avatar);
  }
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
