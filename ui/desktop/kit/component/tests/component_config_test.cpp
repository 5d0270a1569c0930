// The kit's configuration value: its checks, its density and radius
// stylesheet with the host's number texts, its font declarations and its
// equality.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_locale.hpp"
#include "ui/desktop/kit/component/component_config.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using core::execution::HostLocale;

std::shared_ptr<HostLocale> zhCn() { return std::make_shared<HostLocale>("zh", "CN"); }

ComponentConfig config(Density density, double fontSize = 14.0, double radius = 6.0, std::string family = "System") {
  return ComponentConfig(std::move(family), fontSize, density, radius, true, zhCn());
}

// The stylesheet with the numbers the table gives, in their places.
std::string sheet(const std::string& r, const std::string& h, const std::string& p1, const std::string& p2,
                  const std::string& p3, const std::string& r2, const std::string& p4) {
  return ".button, .toggle-button, .menu-button, .choice-box, .text-field, .combo-box-base, .spinner "
         "{-fx-background-radius: " +
         r + "px; -fx-border-radius: " + r + "px;-fx-min-height: " + h + "px; -fx-pref-height: " + h +
         "px; -fx-max-height: " + h + "px; }.button, .toggle-button, .menu-button { -fx-padding: " + p1 + "px " + p2 +
         "px; }.text-field { -fx-padding: " + p1 + "px " + p3 +
         "px; }.text-area, .text-area .content { -fx-background-radius: " + r + "px; -fx-border-radius: " + r +
         "px; }.vesk-card, .vesk-popover, .vesk-message { -fx-background-radius: " + r2 +
         "px; -fx-border-radius: " + r2 + "px; -fx-padding: " + p4 + "px; }";
}

TEST(ComponentConfig, TheStylesheetWritesTheWorkedValuesText) {
  EXPECT_EQ(config(Density::Compact).stylesheet(), sheet("6.0", "27.2", "3.4", "11.9", "8.5", "8.0", "20.4"));
  EXPECT_EQ(config(Density::Standard).stylesheet(), sheet("6.0", "32.0", "4.0", "14.0", "10.0", "8.0", "24.0"));
  EXPECT_EQ(config(Density::Spacious).stylesheet(),
            sheet("6.0", "36.8", "4.6", "16.099999999999998", "11.5", "8.0", "27.599999999999998"));
  EXPECT_EQ(config(Density::Standard, 16.0).stylesheet(),
            sheet("6.0", "36.57142857142857", "4.0", "14.0", "10.0", "8.0", "24.0"));
  EXPECT_EQ(config(Density::Standard, 14.0, 0.0).stylesheet(),
            sheet("0.0", "32.0", "4.0", "14.0", "10.0", "2.0", "24.0"));
}

TEST(ComponentConfig, TheFontDeclarationsDoubleBackslashesBeforeEscapingQuotes) {
  EXPECT_EQ(config(Density::Standard).toCss(), "-fx-font-family: \"System\";-fx-font-size: 14.0px;");
  EXPECT_EQ(config(Density::Standard, 1.0e7, 6.0, "A\\\"B").toCss(),
            "-fx-font-family: \"A\\\\\\\"B\";-fx-font-size: 1.0E7px;");
}

TEST(ComponentConfig, RefusesWhatTheChecksRefuseInTheirOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    std::string family;
    double size;
    double radius;
    const char* message;  // null: accepted
  } cases[] = {
      {"", 14.0, 6.0, "Font family must be a nonempty CSS string"},
      {" \t ", 14.0, 6.0, "Font family must be a nonempty CSS string"},
      {"A\tB", 14.0, 6.0, "Font family must be a nonempty CSS string"},
      {"A\x7f", 14.0, 6.0, "Font family must be a nonempty CSS string"},
      {"A\xc2\x85", 14.0, 6.0, "Font family must be a nonempty CSS string"},
      {"\xe3\x80\x80", 14.0, 6.0, "Font family must be a nonempty CSS string"},
      {"", 0.0, -1.0, "Font family must be a nonempty CSS string"},
      {"A", 0.0, -1.0, "Font size must be positive and finite"},
      {"A", -1.0, 6.0, "Font size must be positive and finite"},
      {"A", nan, 6.0, "Font size must be positive and finite"},
      {"A", infinity, 6.0, "Font size must be positive and finite"},
      {"A", 14.0, -0.5, "Radius must be nonnegative and finite"},
      {"A", 14.0, nan, "Radius must be nonnegative and finite"},
      {"A", 14.0, infinity, "Radius must be nonnegative and finite"},
      {"A\xc2\xa0"
       "B",
       14.0, 0.0, nullptr},
      {"微软雅黑", 14.0, 0.0, nullptr},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.family + " " + std::to_string(each.size) + " " + std::to_string(each.radius));
    try {
      ComponentConfig made(each.family, each.size, Density::Standard, each.radius, true, zhCn());
      EXPECT_EQ(each.message, nullptr) << made.toString();
    } catch (const core::InvalidArgumentFailure& failure) {
      ASSERT_NE(each.message, nullptr) << failure.messageText();
      EXPECT_EQ(failure.messageText(), each.message);
    }
  }
  EXPECT_THROW(ComponentConfig("", 0.0, Density::Standard, -1.0, true, nullptr), core::NullPointerFailure);
}

TEST(ComponentConfig, TheHostFormChecksFamilyThenDensityThenLocaleForNull) {
  const std::string family = "";
  EXPECT_THROW(ComponentConfigCalls::create(nullptr, 14.0, {}, 6.0, true, nullptr), core::NullPointerFailure);
  EXPECT_THROW(ComponentConfigCalls::create(&family, 14.0, {}, 6.0, true, nullptr), core::NullPointerFailure);
  EXPECT_THROW(
      ComponentConfigCalls::create(&family, 14.0, DensityEnum::constant(Density::Spacious), 6.0, true, nullptr),
      core::NullPointerFailure);
  const std::string system = "System";
  auto made = ComponentConfigCalls::create(&system, 14.0, DensityEnum::constant(Density::Spacious), 6.0, false, zhCn());
  EXPECT_EQ(made->toString(),
            "ComponentConfig[fontFamily=System, fontSize=14.0, density=SPACIOUS, radius=6.0, motionEnabled=false, "
            "locale=zh_CN]");
  EXPECT_EQ(DensityEnum::valueOf(ComponentConfigCalls::density(*made)), Density::Spacious);
}

TEST(ComponentConfig, EqualsOverAllSixFields) {
  const ComponentConfig base = config(Density::Standard);
  EXPECT_TRUE(base.equals(config(Density::Standard)));
  EXPECT_EQ(base.hashCode(), config(Density::Standard).hashCode());
  EXPECT_FALSE(base.equals(config(Density::Compact)));
  EXPECT_FALSE(base.equals(config(Density::Standard, 14.0, 0.0)));
  EXPECT_FALSE(base.equals(
      ComponentConfig("System", 14.0, Density::Standard, 6.0, true, std::make_shared<HostLocale>("en", "US"))));
  EXPECT_FALSE(base.equals(ComponentConfig("System", 14.0, Density::Standard, 6.0, false, zhCn())));
  EXPECT_TRUE(ComponentConfig::defaults()->equals(*ComponentConfig::defaults()));
  EXPECT_EQ(ComponentConfig::defaults()->toCss(), "-fx-font-family: \"System\";-fx-font-size: 14.0px;");
  EXPECT_EQ(densityScale(Density::Spacious), 1.15);
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
