/*
 * Makes shell objects in host code, wraps them as HostValue results, and reads such objects back.
 * TunedCounter and HostReporting are first made empty by their default constructors and then
 * completed by constructShell, which the two create functions call. A failure passed to
 * HostReporting::report stays in that object, under its mutex, until ShellHosts::reported fetches
 * it.
 */
#include "runtime/runner/tests/shell_program/hosts.hpp"

#include <chrono>
#include <future>
#include <thread>

namespace vesk::runner::shellfixture {

const core::execution::HostClassPtr& TunedCounter::derivedClass() {
  // Declared once, on first use, with the shell's own class as the parent.
  static const auto made = core::execution::HostClass::declare(
      "fixture.TunedCounter", core::execution::HostClass::Kind::Class, Counter::javaClass());
  return made;
}

std::shared_ptr<TunedCounter> TunedCounter::create(std::int32_t count) {
  // constructShell gets the empty object with the count and label, and the cast brings its result
  // back to the derived type.
  return std::dynamic_pointer_cast<TunedCounter>(
      constructShell(std::make_shared<TunedCounter>(), count, std::optional<std::string>("tuned")));
}

std::int32_t TunedCounter::add(std::int32_t amount) {
  // The guest member takes the execution lock on the other thread: that
  // succeeds only while the guest caller has released it.
  std::packaged_task<std::int32_t()> call([this, amount] { return Counter::add(amount); });
  // The future has to be taken before the task is moved into the thread.
  std::future<std::int32_t> result = call.get_future();
  std::thread worker(std::move(call));
  // An unlimited wait would hang when the caller still holds the lock. After 20 seconds the worker
  // is detached, because destroying a joinable std::thread terminates the process.
  if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    worker.detach();
    return -1;
  }
  worker.join();
  // A guest answer of 7 becomes 1007; an exception thrown by the guest member is rethrown here by
  // get().
  return 1000 + result.get();
}

const core::execution::HostClassPtr& HostReporting::derivedClass() {
  static const auto made = core::execution::HostClass::declare(
      "fixture.HostReporting", core::execution::HostClass::Kind::Class, Reporting::javaClass());
  return made;
}

std::shared_ptr<HostReporting> HostReporting::create() {
  return std::dynamic_pointer_cast<HostReporting>(constructShell(std::make_shared<HostReporting>()));
}

void HostReporting::report(const std::shared_ptr<shells::std_core::Exception>& error) {
  std::lock_guard lock(mutex_);
  // A later report replaces the earlier one.
  reported_ = error;
}

std::shared_ptr<shells::std_core::Exception> HostReporting::reported() const {
  std::lock_guard lock(mutex_);
  return reported_;
}

const core::execution::HostClassPtr& ShellHosts::javaClass() {
  static const auto made = core::execution::HostClass::declare(
      "fixture.ShellHosts", core::execution::HostClass::Kind::Class, core::execution::host_classes::object());
  return made;
}

core::execution::HostValue ShellHosts::plain(std::int32_t count) {
  return core::execution::HostObjectPtr(shells::fixture_shells::Counter::create(count));
}

core::execution::HostValue ShellHosts::tuned(std::int32_t count) {
  return core::execution::HostObjectPtr(TunedCounter::create(count));
}

std::optional<std::string> ShellHosts::describe(const core::execution::HostValue& value) {
  // A TunedCounter passes this cast too, since it derives from Counter.
  auto counter = std::dynamic_pointer_cast<shells::fixture_shells::Counter>(value.object());
  if (!counter) return "not a shell";
  const std::string colour = counter->colour ? counter->colour->toString() : "none";
  // A count of 3 with all else absent gives "count=3 label=none colour=none greeting=none".
  return "count=" + std::to_string(counter->count) + " label=" + counter->label.value_or("none") + " colour=" + colour +
         " greeting=" + counter->greeting().value_or("none");
}

core::execution::HostValue ShellHosts::path(const std::string* value) {
  // A null pointer becomes nullopt and so stays distinct from an empty string.
  return core::execution::HostObjectPtr(
      shells::std_filesystem::Path::create(value ? std::optional<std::string>(*value) : std::nullopt));
}

core::execution::HostValue ShellHosts::exception(const std::string* message) {
  std::shared_ptr<shells::std_core::Exception> made = shells::std_core::Exception::create();
  // Without a message the field keeps what create() left in it.
  if (message) made->message = *message;
  return core::execution::HostObjectPtr(made);
}

core::execution::HostValue ShellHosts::unit(const std::string* name) {
  return shells::std_core::Unit::valueOf(name ? std::optional<std::string>(*name) : std::nullopt);
}

core::execution::HostValue ShellHosts::reporting() { return core::execution::HostObjectPtr(HostReporting::create()); }

core::execution::HostValue ShellHosts::reported(const core::execution::HostValue& reporting) {
  auto host = std::dynamic_pointer_cast<HostReporting>(reporting.object());
  std::shared_ptr<shells::std_core::Exception> error = host ? host->reported() : nullptr;
  // Another kind of object and a HostReporting with nothing reported both end here.
  if (!error) return core::execution::HostValue();
  return core::execution::HostObjectPtr(error);
}

}  // namespace vesk::runner::shellfixture
