/*
 * Draws a month as a grid of day buttons and keeps a selected date and a displayed month, which
 * can change independently. Both are observable, and a change of either, like a change of the
 * configuration, leads to render(), which rebuilds the grid from scratch. Clicking a day goes
 * through setValue(), which also moves the displayed month. The links and the host-call adapters
 * translate between the host's date objects and the chrono types used inside. create() checks the
 * thread and then runs wire(), without which nothing would be placed or observed.
 */
#include "ui/desktop/kit/component/calendar.hpp"

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"
#include "ui/desktop/kit/component/util.hpp"
#include "ui/toolkit/locale_calendar.hpp"
#include "ui/toolkit/pane.hpp"
#include "ui/toolkit/ui_owned.hpp"

namespace vesk::ui::desktop::kit {

namespace toolkit = ui::toolkit;
using core::execution::HostLocalDate;
using core::execution::HostValue;
using core::execution::HostYearMonth;

namespace {

// The ICU name of a locale ("en_US", "de"); the empty name for none.
std::string icuName(const core::execution::HostLocale* locale) {
  if (locale == nullptr) return {};
  std::string name = locale->language();
  if (!locale->country().empty()) name += "_" + locale->country();
  return name;
}

// Dropping the day lets dates be compared by month, and the year stays part of it: March 2024 and
// March 2025 differ.
Calendar::Month monthOf(const Calendar::Date& date) { return date.year() / date.month(); }

std::shared_ptr<HostLocalDate> hostDate(const std::optional<Calendar::Date>& date) {
  return date ? std::make_shared<HostLocalDate>(*date) : nullptr;
}

std::shared_ptr<HostYearMonth> hostMonth(const Calendar::Month& month) {
  // A chrono month converts explicitly to unsigned only, hence the two casts.
  return HostYearMonth::of(static_cast<int>(month.year()), static_cast<int>(static_cast<unsigned>(month.month())));
}

Calendar::Month monthFrom(const HostYearMonth& month) {
  return std::chrono::year(month.getYear()) / std::chrono::month(static_cast<unsigned>(month.getMonthValue()));
}

// Gives null both for a value that holds no object and for an object of another type. Callers
// cannot tell the two apart and decide themselves what null means.
template <class T>
std::shared_ptr<T> objectOf(const HostValue& value) {
  if (const auto* object = value.getIf<core::execution::HostObjectPtr>()) {
    return std::dynamic_pointer_cast<T>(*object);
  }
  return nullptr;
}

}  // namespace

const core::execution::HostClassPtr& Calendar::javaClass() { return KitHostClasses::get().calendar; }

std::shared_ptr<Calendar> Calendar::create() {
  Util::requireFxThread();
  std::shared_ptr<Calendar> calendar(new Calendar(), toolkit::UiDeleter());
  calendar->wire();
  return calendar;
}

Calendar::Calendar()
    : value_(HostLocalDate::now()->date()),
      month_(monthOf(HostLocalDate::now()->date())),
      days_(toolkit::GridPane::create()),
      heading_(toolkit::Label::create()),
      previous_(toolkit::Button::create("\u2039")),
      next_(toolkit::Button::create("\u203a")) {
  getStyleClass().add("vesk-calendar");
  setMaxWidth(std::numeric_limits<double>::max());
  auto header = toolkit::HBox::create();
  header->getStyleClass().add("vesk-calendar-header");
  heading_->getStyleClass().add("vesk-calendar-heading");
  previous_->getStyleClass().add("vesk-calendar-nav");
  next_->getStyleClass().add("vesk-calendar-nav");
  header->getChildren().addAll({previous_, heading_, next_});
  days_->getStyleClass().add("vesk-calendar-days");
  std::vector<std::shared_ptr<toolkit::ColumnConstraints>> columns;
  for (int i = 0; i < 7; ++i) {
    columns.push_back(toolkit::ColumnConstraints::create());
    // Seven equal shares of about 14.29 % keep the columns the same width whatever the day
    // contents need.
    columns.back()->setPercentWidth(100.0 / 7);
  }
  days_->setColumnConstraints(std::move(columns));
  header_ = std::move(header);
}

void Calendar::wire() {
  setTop(header_);
  setCenter(days_);
  // The calendar owns the buttons and the listener, so their callbacks hold it weakly; strong
  // pointers would keep it alive for good.
  const std::weak_ptr<Calendar> weak = std::static_pointer_cast<Calendar>(shared_from_this());
  previous_->setOnAction([weak](toolkit::ActionEvent&) {
    if (const auto calendar = weak.lock()) calendar->previousMonth();
  });
  next_->setOnAction([weak](toolkit::ActionEvent&) {
    if (const auto calendar = weak.lock()) calendar->nextMonth();
  });
  renderListener_ = toolkit::InvalidationListener::of([weak](toolkit::Observable&) {
    if (const auto calendar = weak.lock()) calendar->render();
  });
  value_.addListener(renderListener_);
  month_.addListener(renderListener_);
  connection_ = std::make_unique<ConfigurationConnection>(shared_from_this(), [weak] {
    if (const auto calendar = weak.lock()) calendar->render();
  });
  connection_->start();
}

void Calendar::setValue(std::optional<Date> date) {
  Util::requireFxThread();
  value_.set(date);
  // With March shown, setting 2 April selects the date and then turns the page to April. Clearing
  // the date leaves the displayed month as it is.
  if (date) month_.set(monthOf(*date));
}

// Month arithmetic carries into the year: January 2025 less one month is December 2024. No day is
// involved, so there is no 31st that the new month might lack.
void Calendar::previousMonth() { month_.set(month_.get() - std::chrono::months(1)); }

void Calendar::nextMonth() { month_.set(month_.get() + std::chrono::months(1)); }

void Calendar::setDayContentFactory(DayContent factory) {
  dayContent_ = std::move(factory);
  // The factory is not observable, so the grid has to be rebuilt by hand here.
  render();
}

void Calendar::close() {
  // The connection exists only once wire() has run. Closing ends the configuration updates alone;
  // the listeners on the date and the month stay.
  if (connection_) connection_->close();
}

void Calendar::render() {
  // The configuration is resolved on each run and not stored, so a changed locale takes effect
  // with the next render. Without a configuration the locale name is empty.
  const ComponentConfigPtr config = ConfigurationConnection::resolve(shared_from_this());
  const toolkit::LocaleCalendar calendar(icuName(config ? config->locale().get() : nullptr));
  const Month month = month_.get();
  const Date first = month / std::chrono::day(1);
  heading_->setText(calendar.monthYear(HostLocalDate(first)));
  // Everything goes, weekday names included, so no style class or content of an earlier month can
  // linger.
  days_->getChildren().clear();
  const std::vector<std::string>& names = calendar.weekdayNames();
  // The second bound guards the index should there be fewer than seven names.
  for (int column = 0; column < 7 && column < static_cast<int>(names.size()); ++column) {
    auto label = toolkit::Label::create(names[static_cast<std::size_t>(column)]);
    label->getStyleClass().add("vesk-calendar-weekday");
    days_->add(label, column, 0);
    days_->setHalignment(label, toolkit::HPos::CENTER);
  }
  const std::int32_t offset = calendar.columnOf(HostLocalDate(first));
  // Steps back from the first of the month to the start of its week. If 1 March 2025 falls in
  // column 5, the grid begins on 24 February and its 42 cells reach 6 April.
  const std::chrono::sys_days start = std::chrono::sys_days(first) - std::chrono::days(offset);
  const Date today = HostLocalDate::now()->date();
  const std::optional<Date>& selected = value_.get();
  // Six weeks hold any month: 31 days after at most 6 leading ones need 37 cells. The fixed count
  // also keeps the number of rows the same from month to month.
  for (int i = 0; i < 42; ++i) {
    const Date date{start + std::chrono::days(i)};
    auto day = toolkit::Button::create(std::to_string(static_cast<unsigned>(date.day())));
    day->getStyleClass().add("vesk-calendar-day");
    // The three marks are independent, so one day can carry several of them, such as today being
    // selected too.
    if (date == today) day->getStyleClass().add("today");
    if (monthOf(date) != month) day->getStyleClass().add("outside-month");
    if (selected && *selected == date) day->getStyleClass().add("selected");
    const std::weak_ptr<Calendar> weak = std::static_pointer_cast<Calendar>(shared_from_this());
    // The date is captured by value, since the loop's variable is gone by the time of the click.
    day->setOnAction([weak, date](toolkit::ActionEvent&) {
      if (const auto shown = weak.lock()) shown->setValue(date);
    });
    auto content = toolkit::StackPane::create();
    content->getStyleClass().add("vesk-calendar-content");
    if (dayContent_) {
      // The factory is called for all 42 days on every render, those of the neighbouring months
      // included, so it should be quick. A null result leaves the content pane empty, but the pane
      // is still added.
      if (std::shared_ptr<toolkit::Node> node = dayContent_(HostLocalDate(date))) content->getChildren().add(node);
    }
    auto cell = toolkit::VBox::create();
    cell->getStyleClass().add("vesk-calendar-cell");
    cell->setAlignment(toolkit::Pos::TOP_CENTER);
    cell->getChildren().addAll({day, content});
    // Row 0 belongs to the weekday names, hence the + 1: cell 9 goes to column 2, row 2.
    days_->add(cell, i % 7, i / 7 + 1);
    days_->setValignment(cell, toolkit::VPos::TOP);
  }
}

// Offers the selected date as a link in host values. No date becomes an empty value; in the other
// direction a value that is not a date clears the selection. The link is built on value_ itself
// and not on setValue().
std::shared_ptr<ValueLink> Calendar::valueLink() {
  Util::requireFxThread();
  auto property = toolkit::sharedObservable(shared_from_this(), value_);
  return std::make_shared<ValueLink>(SelectionLink::over(
      shared_from_this(), std::move(property),
      [](const std::optional<Date>& date) {
        const std::shared_ptr<HostLocalDate> host = hostDate(date);
        return host ? HostValue(std::static_pointer_cast<core::execution::HostObject>(host)) : HostValue();
      },
      [](const HostValue& value) -> std::optional<Date> {
        const auto date = objectOf<HostLocalDate>(value);
        if (!date) return std::nullopt;
        return date->date();
      }));
}

std::shared_ptr<ValueLink> Calendar::monthLink() {
  Util::requireFxThread();
  auto property = toolkit::sharedObservable(shared_from_this(), month_);
  return std::make_shared<ValueLink>(SelectionLink::over(
      shared_from_this(), std::move(property),
      [](const Month& month) {
        return HostValue(std::static_pointer_cast<core::execution::HostObject>(hostMonth(month)));
      },
      [](const HostValue& value) {
        const auto month = objectOf<HostYearMonth>(value);
        // There is always a displayed month, so a missing or foreign value fails here, where the
        // date link accepts it as no date.
        if (!month) throw core::NullPointerFailure();
        return monthFrom(*month);
      }));
}

std::shared_ptr<HostYearMonth> CalendarCalls::getDisplayedMonth(Calendar& self) {
  return hostMonth(self.getDisplayedMonth());
}

std::shared_ptr<HostLocalDate> CalendarCalls::getValue(Calendar& self) { return hostDate(self.getValue()); }

void CalendarCalls::setDayContentFactory(Calendar& self, std::shared_ptr<binding::HostFunction> factory) {
  if (!factory) {
    self.setDayContentFactory(nullptr);
    return;
  }
  self.setDayContentFactory([factory](const HostLocalDate& date) -> std::shared_ptr<toolkit::Node> {
    // The host function gets its own shared copy of the date, because the reference is to a
    // temporary made in render().
    const HostValue made = factory->apply(
        HostValue(std::static_pointer_cast<core::execution::HostObject>(std::make_shared<HostLocalDate>(date))));
    // A result that is not a node counts as null, and the day then shows no content.
    return objectOf<toolkit::Node>(made);
  });
}

void CalendarCalls::setDisplayedMonth(Calendar& self, const std::shared_ptr<HostYearMonth>& month) {
  Util::requireFxThread();
  if (!month) throw core::NullPointerFailure();
  self.setDisplayedMonth(monthFrom(*month));
}

void CalendarCalls::setValue(Calendar& self, const std::shared_ptr<HostLocalDate>& date) {
  // Null is a valid argument here and clears the selection, unlike in setDisplayedMonth().
  self.setValue(date ? std::optional<Calendar::Date>(date->date()) : std::nullopt);
}

}  // namespace vesk::ui::desktop::kit
