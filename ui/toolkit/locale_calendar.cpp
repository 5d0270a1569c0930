#include "ui/toolkit/locale_calendar.hpp"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <chrono>

namespace vesk::ui::toolkit {

namespace {

constexpr double millisPerDay = 86'400'000.0;

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// ICU's weekday (1 Sunday … 7 Saturday) as ISO's (1 Monday … 7 Sunday).
std::int32_t isoWeekday(std::int32_t icu) { return icu == UCAL_SUNDAY ? 7 : icu - 1; }

}  // namespace

// The formatters work in UTC on midnight instants, so a date formats as
// itself whatever the process's zone.
struct LocaleCalendar::Formats {
  std::unique_ptr<icu::DateFormat> monthYear;
  std::unique_ptr<icu::DateFormat> shortDate;
  std::unique_ptr<icu::Calendar> utc;
};

LocaleCalendar::LocaleCalendar(const std::string& locale) : formats_(std::make_unique<Formats>()) {
  const icu::Locale where = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(where, status));
  if (U_SUCCESS(status) && calendar) firstDayOfWeek_ = isoWeekday(calendar->getFirstDayOfWeek(status));

  status = U_ZERO_ERROR;
  icu::DateFormatSymbols symbols(where, status);
  std::int32_t count = 0;
  const icu::UnicodeString* names =
      symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::ABBREVIATED);
  for (std::int32_t i = 0; i < 7; ++i) {
    // ICU numbers Sunday 1; the columns start at the first day of the week.
    const std::int32_t iso = (firstDayOfWeek_ - 1 + i) % 7 + 1;
    const std::int32_t icu = iso == 7 ? UCAL_SUNDAY : iso + 1;
    weekdayNames_.push_back(U_SUCCESS(status) && names != nullptr && icu < count ? utf8(names[icu]) : "");
  }

  std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
  status = U_ZERO_ERROR;
  formats_->monthYear = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString("LLLL yyyy"), where, status);
  formats_->monthYear->setTimeZone(*utc);
  formats_->shortDate.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, where));
  if (formats_->shortDate) {
    formats_->shortDate->setTimeZone(*utc);
    formats_->shortDate->setLenient(false);
  }
  status = U_ZERO_ERROR;
  formats_->utc = std::make_unique<icu::GregorianCalendar>(*utc, where, status);
}

LocaleCalendar::~LocaleCalendar() = default;
LocaleCalendar::LocaleCalendar(LocaleCalendar&&) noexcept = default;
LocaleCalendar& LocaleCalendar::operator=(LocaleCalendar&&) noexcept = default;

std::int32_t LocaleCalendar::columnOf(const LocalDate& date) const noexcept {
  return (date.dayOfWeek() - firstDayOfWeek_ + 7) % 7;
}

namespace {

UDate instantOf(const core::execution::HostLocalDate& date) {
  return static_cast<double>(date.days().time_since_epoch().count()) * millisPerDay;
}

}  // namespace

std::string LocaleCalendar::monthYear(const LocalDate& date) const {
  icu::UnicodeString text;
  formats_->monthYear->format(instantOf(date), text);
  return utf8(text);
}

std::string LocaleCalendar::shortDate(const LocalDate& date) const {
  if (!formats_->shortDate) return date.toString();
  icu::UnicodeString text;
  formats_->shortDate->format(instantOf(date), text);
  return utf8(text);
}

std::optional<LocaleCalendar::LocalDate> LocaleCalendar::parseShortDate(const std::string& text) const {
  if (!formats_->shortDate) return LocalDate::parse(text);
  const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text).trim();
  if (input.isEmpty()) return std::nullopt;
  icu::ParsePosition position(0);
  const UDate parsed = formats_->shortDate->parse(input, position);
  if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  formats_->utc->setTime(parsed, status);
  const std::int32_t era = formats_->utc->get(UCAL_ERA, status);
  std::int32_t year = formats_->utc->get(UCAL_YEAR, status);
  const std::int32_t month = formats_->utc->get(UCAL_MONTH, status) + 1;
  const std::int32_t day = formats_->utc->get(UCAL_DATE, status);
  if (U_FAILURE(status)) return std::nullopt;
  if (era == 0) year = 1 - year;
  try {
    return LocalDate(year, month, day);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace vesk::ui::toolkit
