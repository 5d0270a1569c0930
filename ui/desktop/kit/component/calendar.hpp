#pragma once
// dev.vesklanguage.ui.component.Calendar: an always visible month view,
// style class "vesk-calendar": a header ("vesk-calendar-header") with the
// buttons "‹" and "›" ("vesk-calendar-nav") around the month's heading
// ("vesk-calendar-heading"), above a grid ("vesk-calendar-days") of seven
// weekday labels ("vesk-calendar-weekday") and six weeks of day cells
// ("vesk-calendar-cell"), each a day button ("vesk-calendar-day", with
// "today", "outside-month" and "selected" as they apply) over a content
// pane ("vesk-calendar-content"). The first weekday, the weekday names and
// the heading follow the locale of the effective configuration. Every
// change of the value, the displayed month or the configuration renders
// the whole grid anew; today is read at each render. UI thread only.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/core/execution/host_local_date.hpp"
#include "runtime/core/execution/host_year_month.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "ui/desktop/kit/component/configuration_connection.hpp"
#include "ui/desktop/kit/component/links.hpp"
#include "ui/toolkit/border_pane.hpp"
#include "ui/toolkit/grid_pane.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/labeled.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/pane.hpp"

namespace vesk::ui::desktop::kit {

class Calendar final : public ui::toolkit::BorderPane, public interpreter::HostResource {
 public:
  using Date = std::chrono::year_month_day;
  using Month = std::chrono::year_month;
  // A day's content, or null for none.
  using DayContent = std::function<std::shared_ptr<ui::toolkit::Node>(const core::execution::HostLocalDate&)>;

  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // Today selected, this month shown.
  static std::shared_ptr<Calendar> create();

  const std::optional<Date>& getValue() const noexcept { return value_.get(); }
  // Selects the date and, for a date, shows its month.
  void setValue(std::optional<Date> date);
  Month getDisplayedMonth() const noexcept { return month_.get(); }
  void setDisplayedMonth(Month month) { month_.set(month); }
  void previousMonth();
  void nextMonth();
  // Fills each day cell's content pane at every render; none leaves them empty.
  void setDayContentFactory(DayContent factory);
  // Stops rendering on configuration changes; a second close does nothing.
  void close() override;

  // The links the guest widget holds: writes set the properties directly.
  std::shared_ptr<ValueLink> valueLink();
  std::shared_ptr<ValueLink> monthLink();

  const std::shared_ptr<ui::toolkit::Label>& heading() const noexcept { return heading_; }
  const std::shared_ptr<ui::toolkit::Button>& previousButton() const noexcept { return previous_; }
  const std::shared_ptr<ui::toolkit::Button>& nextButton() const noexcept { return next_; }
  const std::shared_ptr<ui::toolkit::GridPane>& days() const noexcept { return days_; }

 private:
  Calendar();
  void wire();
  void render();

  ui::toolkit::Property<std::optional<Date>> value_;
  ui::toolkit::Property<Month> month_;
  std::shared_ptr<ui::toolkit::HBox> header_;
  std::shared_ptr<ui::toolkit::GridPane> days_;
  std::shared_ptr<ui::toolkit::Label> heading_;
  std::shared_ptr<ui::toolkit::Button> previous_;
  std::shared_ptr<ui::toolkit::Button> next_;
  std::unique_ptr<ConfigurationConnection> connection_;
  std::shared_ptr<ui::toolkit::InvalidationListener> renderListener_;
  DayContent dayContent_;
};

// Its host-call adapter (ui/desktop/kit/internal/kit_display.bindings).
struct CalendarCalls {
  static std::shared_ptr<Calendar> create() { return Calendar::create(); }
  static void close(Calendar& self) { self.close(); }
  static std::shared_ptr<core::execution::HostYearMonth> getDisplayedMonth(Calendar& self);
  static std::shared_ptr<core::execution::HostLocalDate> getValue(Calendar& self);
  static void nextMonth(Calendar& self) { self.nextMonth(); }
  static void previousMonth(Calendar& self) { self.previousMonth(); }
  static void setDayContentFactory(Calendar& self, std::shared_ptr<binding::HostFunction> factory);
  // A null month fails with a message-less NullPointerFailure.
  static void setDisplayedMonth(Calendar& self, const std::shared_ptr<core::execution::HostYearMonth>& month);
  static void setValue(Calendar& self, const std::shared_ptr<core::execution::HostLocalDate>& date);
};

}  // namespace vesk::ui::desktop::kit
