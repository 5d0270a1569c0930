/*
 * Formats whole numbers for a locale and shows them under a title, and builds a column of timed
 * entries. A Statistic has two triggers, its value property and its configuration connection, and
 * both lead to the same render step, which reads the current value and locale afresh. Timeline
 * keeps no list of its own: its children are the entries.
 */
#include "ui/desktop/kit/component/statistic.hpp"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include "runtime/core/base/failure.hpp"
#include "ui/desktop/kit/component/host_classes.hpp"

namespace vesk::ui::desktop::kit {

namespace toolkit = ui::toolkit;

// ICU chooses the digits and grouping, so 1234567 becomes "1,234,567" for US English and
// "1.234.567" for German. When ICU cannot make a format, the result is the plain decimal digits
// without grouping, not a failure.
std::string formatNumber(std::int64_t value, const core::execution::HostLocale& locale) {
  const icu::Locale where(locale.language().c_str(), locale.country().c_str(), locale.variant().c_str());
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(where, status));
  if (U_FAILURE(status) || !format) return std::to_string(value);
  icu::UnicodeString text;
  format->format(static_cast<int64_t>(value), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

// ---- Statistic.

const core::execution::HostClassPtr& Statistic::javaClass() { return KitHostClasses::get().statistic; }

std::shared_ptr<Statistic> Statistic::create(const std::string& title, std::int64_t value) {
  std::shared_ptr<Statistic> made(new Statistic(), toolkit::UiDeleter());
  const std::weak_ptr<Statistic> weak = made;
  // The callback holds the control weakly, because the control owns the connection and a strong
  // capture would keep both alive.
  made->connection_ = std::make_unique<ConfigurationConnection>(made, [weak] {
    if (auto owner = weak.lock()) owner->render();
  });
  made->title_->setText(title);
  made->getChildren().add(made->title_);
  made->getChildren().add(made->shown_);
  made->value_.addListener(toolkit::InvalidationListener::of([weak](toolkit::Observable&) {
    if (auto owner = weak.lock()) owner->render();
  }));
  // Set after the listener is attached and before the connection starts, so the render on
  // connecting already sees the caller's value and not the initial 0.
  made->value_.set(value);
  // Connecting renders once, so that 0 shows too.
  made->connection_->start();
  return made;
}

Statistic::Statistic() : title_(toolkit::Label::create()), shown_(toolkit::Label::create()) {
  getStyleClass().add("vesk-statistic");
  title_->getStyleClass().add("vesk-statistic-title");
  shown_->getStyleClass().add("vesk-statistic-value");
}

// Takes no arguments, so either trigger can call it in any order and the label ends up with the
// latest value in the locale that applies now. The lookup starts from this control, so it needs a
// live shared owner.
void Statistic::render() {
  const ComponentConfigPtr config = ConfigurationConnection::resolve(shared_from_this());
  ++renders_;
  shown_->setText(formatNumber(value_.get(), *config->locale()));
}

void Statistic::close() { connection_->close(); }

// ---- Timeline.

const core::execution::HostClassPtr& Timeline::javaClass() { return KitHostClasses::get().timeline; }

std::shared_ptr<Timeline> Timeline::create() { return std::shared_ptr<Timeline>(new Timeline(), toolkit::UiDeleter()); }

Timeline::Timeline() { getStyleClass().add("vesk-timeline"); }

void Timeline::add(const std::string& time, const std::shared_ptr<toolkit::Node>& content) {
  // Checked before the row is built, so a null content adds no empty entry.
  if (!content) throw core::NullPointerFailure();
  auto row = toolkit::HBox::create();
  row->getChildren().add(toolkit::Label::create(time));
  row->getChildren().add(content);
  row->getStyleClass().add("vesk-timeline-entry");
  getChildren().add(row);
}

void Timeline::setEntries(std::span<const std::string> times,
                          std::span<const std::shared_ptr<toolkit::Node>> contents) {
  // One index walks both lists, so equal lengths keep contents[i] in bounds. The test comes before
  // the clear, so a mismatch keeps the old rows; two empty lists leave the timeline empty.
  if (times.size() != contents.size()) throw core::InvalidArgumentFailure("times and values differ");
  getChildren().clear();
  for (std::size_t i = 0; i < times.size(); ++i) add(times[i], contents[i]);
}

}  // namespace vesk::ui::desktop::kit
