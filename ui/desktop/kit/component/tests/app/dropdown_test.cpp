// The navigation adapter's dropdown in a showing window: firing it shows its
// popover of the guest's content, a second hides it, and closing the host
// closes the popover and its content for good.

#include <gtest/gtest.h>

#include <memory>

#include "ui/desktop/kit/component/navigation_layout_adapter.hpp"
#include "ui/desktop/kit/component/tests/app/overlay_fixture.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/platform.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using testing::messageOf;
// The window's closing at the end must not end the toolkit the fixture
// still uses.
class DropdownTest : public testing::OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    onUi([] { toolkit::Platform::instance().setImplicitExit(false); });
  }
};

TEST_F(DropdownTest, ADropdownFiredTwiceShowsThenHidesItsPopover) {
  onUi([&] {
    const std::string title = "更多";
    auto host = NavigationLayoutAdapter::dropdown(&title);
    const std::shared_ptr<Dropdown>& dropdown = host->node();
    EXPECT_TRUE(dropdown->getStyleClass().contains("vesk-dropdown"));
    EXPECT_EQ(dropdown->getText(), "更多");
    auto content = toolkit::Label::create("content");
    NavigationLayoutAdapter::dropdownContent(host, content);
    NavigationLayoutAdapter::dropdownContent(host, content);
    EXPECT_EQ(host->contentHolder()->getChildren().size(), 1);
    page->getChildren().add(dropdown);

    dropdown->fire();
    EXPECT_TRUE(dropdown->isShowing());
    dropdown->fire();
    EXPECT_FALSE(dropdown->isShowing());
    dropdown->fire();
    EXPECT_TRUE(dropdown->isShowing());

    host->close();
    host->close();
    EXPECT_FALSE(dropdown->isShowing());
    EXPECT_TRUE(dropdown->popover() == nullptr);
    EXPECT_EQ(messageOf([&] { dropdown->show(); }), "Popover is closed");
    EXPECT_TRUE(core::failureOf([] { Dropdown::create("x", nullptr); }));
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
