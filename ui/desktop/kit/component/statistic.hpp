#pragma once
// The kit's display blocks: dev.vesklanguage.ui.component.Statistic, a
// title over a number formatted in the locale of the configuration that
// applies to the control, and Timeline, a column of entry rows (a time text
// and a content node each). UI thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "runtime/core/execution/host_locale.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "ui/desktop/kit/component/configuration_connection.hpp"
#include "ui/toolkit/label.hpp"
#include "ui/toolkit/observable.hpp"
#include "ui/toolkit/pane.hpp"

namespace vesk::ui::desktop::kit {

// The general number format of `locale` (digits grouped by its separator).
std::string formatNumber(std::int64_t value, const core::execution::HostLocale& locale);

// Style classes "vesk-statistic", "vesk-statistic-title" and
// "vesk-statistic-value". The number is shown again on every change of the
// value and, until close, of the configuration at the control's place;
// nothing animates.
class Statistic final : public ui::toolkit::VBox, public interpreter::HostResource {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Statistic> create(const std::string& title, std::int64_t value);

  std::int64_t getValue() const noexcept { return value_.get(); }
  void setValue(std::int64_t value) { value_.set(value); }
  ui::toolkit::Property<std::int64_t>& valueProperty() noexcept { return value_; }
  const std::shared_ptr<ui::toolkit::Label>& titleLabel() const noexcept { return title_; }
  const std::shared_ptr<ui::toolkit::Label>& valueLabel() const noexcept { return shown_; }
  // How often the number was formatted, for tests of what re-renders.
  std::uint64_t renders() const noexcept { return renders_; }
  // Stops following the configuration; value changes still show.
  void close() override;

 private:
  Statistic();
  void render();

  std::shared_ptr<ui::toolkit::Label> title_;
  std::shared_ptr<ui::toolkit::Label> shown_;
  ui::toolkit::Property<std::int64_t> value_{0};
  std::unique_ptr<ConfigurationConnection> connection_;
  std::uint64_t renders_ = 0;
};

// Style class "vesk-timeline"; each row an HBox "vesk-timeline-entry" of a
// label with the time and the content node.
class Timeline final : public ui::toolkit::VBox {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  static std::shared_ptr<Timeline> create();

  // Appends one row; the content leaves the row or parent it was in.
  void add(const std::string& time, const std::shared_ptr<ui::toolkit::Node>& content);
  // Replaces every row by one per pair, in order; lists of different
  // lengths fail "times and values differ" and change nothing.
  void setEntries(std::span<const std::string> times, std::span<const std::shared_ptr<ui::toolkit::Node>> contents);

 private:
  Timeline();
};

}  // namespace vesk::ui::desktop::kit
