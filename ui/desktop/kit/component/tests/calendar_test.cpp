// The month calendar: its grid in the locale of the effective
// configuration, the selected date and the displayed month as buttons,
// clicks and its links change them, and the refusal of a null month.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_locale.hpp"
#include "ui/desktop/kit/component/calendar.hpp"
#include "ui/desktop/kit/component/configuration_source.hpp"
#include "ui/desktop/kit/component/display_adapter.hpp"
#include "ui/toolkit/testing/offscreen_toolkit.hpp"

namespace vesk::ui::desktop::kit {
namespace {

using namespace std::chrono;
using core::execution::HostValue;

// A pane standing for a configuration provider with a locale.
class LocalePane final : public ui::toolkit::Pane, public ConfigurationSource {
 public:
  static std::shared_ptr<LocalePane> create() {
    return std::shared_ptr<LocalePane>(new LocalePane(), ui::toolkit::UiDeleter());
  }
  ui::toolkit::Property<ComponentConfigPtr>& configProperty() override { return config_; }
  ui::toolkit::Property<std::string>& themeCssProperty() override { return themeCss_; }
  void setConfig(ComponentConfigPtr config) override { config_.set(std::move(config)); }
  void setThemeCss(const std::string& css) override { themeCss_.set(css); }
  void setLocale(const char* language, const char* country) {
    setConfig(std::make_shared<ComponentConfig>("System", 14.0, Density::Standard, 6.0, true,
                                                std::make_shared<core::execution::HostLocale>(language, country)));
  }

 private:
  LocalePane() : Pane("Pane") {}
  ui::toolkit::Property<ComponentConfigPtr> config_;
  ui::toolkit::Property<std::string> themeCss_;
};

class CalendarTest : public ui::toolkit::testing::OffscreenToolkit {
 protected:
  void TearDown() override {
    onUi([this] {
      calendar.reset();
      provider.reset();
    });
    OffscreenToolkit::TearDown();
  }
  void mount(const char* language, const char* country) {
    provider = LocalePane::create();
    provider->setLocale(language, country);
    calendar = Calendar::create();
    provider->getChildren().add(calendar);
  }
  // The day buttons in grid order.
  std::vector<std::shared_ptr<ui::toolkit::Button>> dayButtons() const {
    std::vector<std::shared_ptr<ui::toolkit::Button>> found;
    for (const auto& child : calendar->days()->getChildren()) {
      const auto cell = std::dynamic_pointer_cast<ui::toolkit::VBox>(child);
      if (cell) found.push_back(std::dynamic_pointer_cast<ui::toolkit::Button>(cell->getChildren().at(0)));
    }
    return found;
  }
  // Each week of the grid: the days' texts, "~" after an outside-month
  // day, "*" after the selected one.
  std::vector<std::string> weeks() const {
    std::vector<std::string> rows;
    const auto buttons = dayButtons();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (i % 7 == 0) rows.emplace_back();
      const auto& classes = buttons[i]->getStyleClass();
      std::string& row = rows.back();
      if (!row.empty()) row += " ";
      row += buttons[i]->getText() + (classes.contains("outside-month") ? "~" : "") +
             (classes.contains("selected") ? "*" : "");
    }
    return rows;
  }

  std::shared_ptr<LocalePane> provider;
  std::shared_ptr<Calendar> calendar;
};

TEST_F(CalendarTest, TheGridFollowsTheLocalesWeekAndNames) {
  onUi([this] {
    mount("en", "US");
    calendar->setValue(std::nullopt);
    calendar->setDisplayedMonth(2026y / March);
    EXPECT_EQ(calendar->heading()->getText(), "March 2026");
    EXPECT_EQ(dayButtons().size(), 42);
    EXPECT_EQ(weeks().front(), "1 2 3 4 5 6 7");  // March 2026 starts on a Sunday
    EXPECT_EQ(calendar->getStyleClass().contains("vesk-calendar"), true);

    provider->setLocale("de", "");
    EXPECT_EQ(calendar->heading()->getText(), "März 2026");
    EXPECT_EQ(weeks().front(), "23~ 24~ 25~ 26~ 27~ 28~ 1");  // six days of February
    EXPECT_EQ(dayButtons().size(), 42);

    // February 2026 under en-US fills four rows; then 1 to 14 March.
    provider->setLocale("en", "US");
    calendar->setDisplayedMonth(2026y / February);
    const std::vector<std::string> february = weeks();
    ASSERT_EQ(february.size(), 6);
    EXPECT_EQ(february[0], "1 2 3 4 5 6 7");
    EXPECT_EQ(february[3], "22 23 24 25 26 27 28");
    EXPECT_EQ(february[4], "1~ 2~ 3~ 4~ 5~ 6~ 7~");
    EXPECT_EQ(february[5], "8~ 9~ 10~ 11~ 12~ 13~ 14~");
  });
}

TEST_F(CalendarTest, SelectingAndTurningMoveTheValueAndTheMonth) {
  onUi([this] {
    mount("en", "US");
    calendar->setDisplayedMonth(2026y / February);
    calendar->setValue(std::nullopt);
    for (const auto& row : weeks()) EXPECT_EQ(row.find('*'), std::string::npos) << row;

    // A trailing day selects its date and turns to its month.
    dayButtons()[29]->fire();  // 2 March
    EXPECT_EQ(calendar->getValue(), std::optional(2026y / March / 2));
    EXPECT_EQ(calendar->getDisplayedMonth(), 2026y / March);
    EXPECT_EQ(weeks()[0], "1 2* 3 4 5 6 7");

    // Through the link a date of another month marks only a shown cell and keeps the month.
    auto value = DisplayAdapter::calendarValue(calendar);
    auto month = DisplayAdapter::calendarMonth(calendar);
    class Ignored final : public binding::HostConsumer {
     public:
      void accept(const HostValue&) override {}
    };
    auto ignored = std::make_shared<Ignored>();
    value->update(HostValue(std::static_pointer_cast<core::execution::HostObject>(
                      core::execution::HostLocalDate::of(2026, 4, 2))),
                  ignored);
    EXPECT_EQ(calendar->getDisplayedMonth(), 2026y / March);
    EXPECT_EQ(weeks()[4], "29 30 31 1~ 2~* 3~ 4~");
    value->update(HostValue(std::static_pointer_cast<core::execution::HostObject>(
                      core::execution::HostLocalDate::of(2026, 6, 1))),
                  ignored);
    for (const auto& row : weeks()) EXPECT_EQ(row.find('*'), std::string::npos) << row;

    // January turns back to December of the year before.
    calendar->setDisplayedMonth(2026y / January);
    calendar->previousMonth();
    EXPECT_EQ(calendar->getDisplayedMonth(), 2025y / December);
    EXPECT_EQ(calendar->heading()->getText(), "December 2025");
    calendar->nextButton()->fire();
    EXPECT_EQ(calendar->getDisplayedMonth(), 2026y / January);

    // A null month fails without message and keeps the month.
    try {
      CalendarCalls::setDisplayedMonth(*calendar, nullptr);
      ADD_FAILURE() << "a null month was taken";
    } catch (const core::NullPointerFailure& failure) {
      EXPECT_FALSE(failure.message());
    }
    EXPECT_THROW(month->update(HostValue(), ignored), core::NullPointerFailure);
    EXPECT_EQ(calendar->getDisplayedMonth(), 2026y / January);
    value->close();
    month->close();
    calendar->close();
    calendar->close();
  });
}

}  // namespace
}  // namespace vesk::ui::desktop::kit
