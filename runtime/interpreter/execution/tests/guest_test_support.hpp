#pragma once
// Small guest stand-ins for the tests of this folder: a run state, guest
// function values over C++ bodies, and a journal that threads write to.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/ir/core_type.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/runtime_interfaces.hpp"
#include "runtime/values/value.hpp"

namespace vesk::interpreter::testing {

class FakeState final : public values::RunServices {
 public:
  const values::AnnotationRuntime* annotations() const noexcept override { return nullptr; }
  const void* callbackScheduler() const noexcept override { return this; }
};

// The guest arguments of one call (frame argument 0, the state, left out).
inline std::vector<values::Value> guestArguments(std::span<const values::FrameArgument> frame) {
  std::vector<values::Value> arguments;
  for (std::size_t i = 1; i < frame.size(); ++i) {
    if (const auto* value = std::get_if<values::Value>(&frame[i])) arguments.push_back(*value);
  }
  return arguments;
}

class FunctionTarget final : public values::CallTarget {
 public:
  using Body = std::function<values::Value(const std::vector<values::Value>&)>;
  explicit FunctionTarget(Body body) : body_(std::move(body)) {}
  values::Value call(std::span<const values::FrameArgument> arguments) const override {
    return body_(guestArguments(arguments));
  }

 private:
  Body body_;
};

// A guest function value of the given parameter types answering Void.
inline values::Value guestFunction(FunctionTarget::Body body, std::vector<core::ir::CoreTypePtr> parameters = {}) {
  auto type = std::make_shared<const core::ir::CoreType::Function>(
      core::ir::WellKnownTypes::voidType(), std::move(parameters), core::ir::CoreNullability::NON_NULL);
  return values::Value(values::Closure::make(nullptr, std::make_shared<const FunctionTarget>(std::move(body)),
                                             std::nullopt, std::nullopt, false, values::Value(), {}, {}, {}, type,
                                             nullptr));
}

// Calls a guest function value with no arguments.
inline void callGuest(const values::RunServices* state, const values::Value& function) {
  values::RuntimeInvocation::invoke(state, function.as<values::Closure>(), {});
}

class Journal {
 public:
  void add(std::string entry) {
    std::lock_guard guard(mutex_);
    entries_.push_back(std::move(entry));
  }
  std::vector<std::string> entries() const {
    std::lock_guard guard(mutex_);
    return entries_;
  }
  std::size_t count(const std::string& entry) const {
    std::lock_guard guard(mutex_);
    std::size_t n = 0;
    for (const auto& e : entries_) n += e == entry ? 1 : 0;
    return n;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

}  // namespace vesk::interpreter::testing
