#pragma once
// The C++ facades of the linked-program fixture (counter.bindings): a counter
// host class whose members the generated stubs call directly, and a gate
// class whose stubs run its one-time initialisation.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"

namespace vesk::runner::fixture {

class Counter final : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  void add(std::int32_t amount) { total_ += amount; }
  std::int32_t total() const { return total_; }
  // The text repeated `times` times; a negative count fails as the host does.
  std::optional<std::string> repeat(const std::string* text, std::int32_t times) const;
  // Fails with IllegalStateFailure "counter refused: " and the reason.
  void refuse(const std::string* reason) const;
  // Adds the other counter's total; the host null adds nothing.
  void absorb(const std::shared_ptr<Counter>& other);

  // The label of the thread that runs the call.
  static std::optional<std::string> threadLabel();
  // Runs the task once, on the calling thread.
  static void later(const std::shared_ptr<binding::HostRunnable>& task);
  // "first,second" in the comparator's order: `first` goes after `second`
  // when the comparator answers a positive number for (first, second).
  static std::optional<std::string> order(const std::string* first, const std::string* second,
                                          const std::shared_ptr<binding::HostComparator>& comparator);
  static void unused() {}

 private:
  std::int32_t total_ = 0;
};

class Gate final : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // The class's initialisation: counts itself, and fails with
  // IllegalStateFailure and the refusal while one is set.
  static void prepare();
  // How often prepare ran in this process.
  static std::int32_t preparations();
  // The text itself.
  static std::optional<std::string> admit(const std::string* text);

  static void refuseWith(std::optional<std::string> refusal);

 private:
  static std::atomic<std::int32_t> preparations_;
  static std::mutex refusalLock_;
  static std::optional<std::string> refusal_;
};

}  // namespace vesk::runner::fixture
