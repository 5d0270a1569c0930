#include "runtime/runner/tests/linked_program/counter.hpp"

#include <utility>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/threads.hpp"

namespace vesk::runner::fixture {

const core::execution::HostClassPtr& Counter::javaClass() {
  static const auto made = core::execution::HostClass::declare(
      "fixture.Counter", core::execution::HostClass::Kind::Class, core::execution::host_classes::object());
  return made;
}

std::optional<std::string> Counter::repeat(const std::string* text, std::int32_t times) const {
  if (!text) throw core::NullPointerFailure();
  if (times < 0) throw core::InvalidArgumentFailure("count is negative: " + std::to_string(times));
  std::string out;
  for (std::int32_t i = 0; i < times; ++i) out += *text;
  return out;
}

void Counter::refuse(const std::string* reason) const {
  throw core::IllegalStateFailure("counter refused: " + (reason ? *reason : std::string("null")));
}

void Counter::absorb(const std::shared_ptr<Counter>& other) {
  if (other) total_ += other->total_;
}

std::optional<std::string> Counter::threadLabel() { return core::currentThreadName(); }

void Counter::later(const std::shared_ptr<binding::HostRunnable>& task) {
  if (task) task->run();
}

std::optional<std::string> Counter::order(const std::string* first, const std::string* second,
                                          const std::shared_ptr<binding::HostComparator>& comparator) {
  if (!first || !second || !comparator) throw core::NullPointerFailure();
  if (comparator->compare(*first, *second) > 0) return *second + "," + *first;
  return *first + "," + *second;
}

std::atomic<std::int32_t> Gate::preparations_{0};
std::mutex Gate::refusalLock_;
std::optional<std::string> Gate::refusal_;

const core::execution::HostClassPtr& Gate::javaClass() {
  static const auto made = core::execution::HostClass::declare("fixture.Gate", core::execution::HostClass::Kind::Class,
                                                               core::execution::host_classes::object());
  return made;
}

void Gate::prepare() {
  ++preparations_;
  std::lock_guard guard(refusalLock_);
  if (refusal_) throw core::IllegalStateFailure(*refusal_);
}

std::int32_t Gate::preparations() { return preparations_.load(); }

std::optional<std::string> Gate::admit(const std::string* text) {
  if (!text) return std::nullopt;
  return *text;
}

void Gate::refuseWith(std::optional<std::string> refusal) {
  std::lock_guard guard(refusalLock_);
  refusal_ = std::move(refusal);
}

}  // namespace vesk::runner::fixture
