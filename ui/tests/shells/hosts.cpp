/*
 * Unwraps host values into typed shells, works on them, and wraps the results again. Most entry
 * points cast the held object dynamically and fail with a class-cast message naming the actual
 * class when it is of another type. ReportingScheduler keeps the last report as text under its
 * mutex, and UiShellHosts::reported reads it back from the same object.
 */
#include "ui/tests/shells/hosts.hpp"

#include "runtime/core/base/failure.hpp"

namespace vesk::ui::shelltests {

namespace {

// A string is returned as it is held, so only null and other values go through a conversion to
// text.
std::string text(const core::execution::HostValue& value) {
  if (const auto* held = value.getIf<std::string>()) return *held;
  return value.isNull() ? "null" : value.toString();
}

std::shared_ptr<shells::ui::State> stateOf(const core::execution::HostValue& value) {
  auto state = std::dynamic_pointer_cast<shells::ui::State>(value.object());
  if (!state) throw core::ClassCastFailure(value.hostClassName() + " cannot be cast to class ui.State");
  return state;
}

}  // namespace

const core::execution::HostClassPtr& ReportingScheduler::derivedClass() {
  // The local static is initialised once, even with several threads calling, so every caller gets
  // the same class pointer. The last argument makes the scheduler shell's class its superclass.
  static const auto made = core::execution::HostClass::declare(
      "fixture.ReportingScheduler", core::execution::HostClass::Kind::Class, JavaFxScheduler::javaClass());
  return made;
}

std::shared_ptr<ReportingScheduler> ReportingScheduler::create(
    const std::shared_ptr<shells::ui_desktop::FxApplication>& application) {
  // constructShell is handed an object of this subclass, so the shell that the guest constructor
  // sets up is the one with the overridden report. The cast recovers the derived type from the
  // result.
  return std::dynamic_pointer_cast<ReportingScheduler>(
      constructShell(std::make_shared<ReportingScheduler>(), application));
}

void ReportingScheduler::report(const std::shared_ptr<shells::std_core::Exception>& error) {
  std::lock_guard lock(mutex_);
  // A message "x" is kept as "host x", an exception without a message as "host none", and a null
  // exception as "host null". Each report replaces the one before.
  reported_ = "host " + (error ? error->message.value_or("none") : std::string("null"));
}

std::optional<std::string> ReportingScheduler::reported() const {
  // The text is copied out while the lock is held, so the caller's copy is unaffected by a later
  // report.
  std::lock_guard lock(mutex_);
  return reported_;
}

const core::execution::HostClassPtr& UiShellHosts::javaClass() {
  static const auto made = core::execution::HostClass::declare(
      "fixture.UiShellHosts", core::execution::HostClass::Kind::Class, core::execution::host_classes::object());
  return made;
}

core::execution::HostValue UiShellHosts::state(const core::execution::HostValue& runtime,
                                               const core::execution::HostValue& initial) {
  auto owner = std::dynamic_pointer_cast<shells::ui::ReactiveRuntime>(runtime.object());
  if (!owner) throw core::ClassCastFailure(runtime.hostClassName() + " cannot be cast to class ui.ReactiveRuntime");
  return core::execution::HostObjectPtr(shells::ui::State::create(owner, initial));
}

std::optional<std::string> UiShellHosts::read(const core::execution::HostValue& state) {
  std::shared_ptr<shells::ui::State> cell = stateOf(state);
  return "value=" + text(cell->value) + " peek=" + text(cell->peek());
}

void UiShellHosts::write(const core::execution::HostValue& state, const core::execution::HostValue& value) {
  stateOf(state)->value = value;
}

core::execution::HostValue UiShellHosts::scheduler(const core::execution::HostValue& application) {
  auto window = std::dynamic_pointer_cast<shells::ui_desktop::FxApplication>(application.object());
  if (!window) {
    throw core::ClassCastFailure(application.hostClassName() + " cannot be cast to class ui.desktop.FxApplication");
  }
  return core::execution::HostObjectPtr(ReportingScheduler::create(window));
}

void UiShellHosts::fail(const std::string* message) {
  // A null pointer becomes the text "null", so the failure has a message either way.
  throw core::IllegalStateFailure(message ? *message : std::string("null"));
}

std::optional<std::string> UiShellHosts::reported(const core::execution::HostValue& scheduler) {
  auto host = std::dynamic_pointer_cast<ReportingScheduler>(scheduler.object());
  // An object of another class gives no result instead of a failure, so an empty answer can mean
  // either a wrong object or a scheduler with nothing reported.
  return host ? host->reported() : std::nullopt;
}

}  // namespace vesk::ui::shelltests
