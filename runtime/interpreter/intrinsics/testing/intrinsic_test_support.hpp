#pragma once
// Calling intrinsic operations the way call sites do, for the tests.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/execution/error_codes.hpp"
#include "runtime/interpreter/intrinsics/standard_intrinsics.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/values/state/observations.hpp"
#include "runtime/values/text/guest_failure.hpp"

namespace vesk::interpreter::testing {

using core::abi::IntrinsicId;

// The calling node of the direct calls below.
inline const PlacedNode& callSite() {
  static const PlacedNode node{NodePlace()};
  return node;
}

// Host failures become the distinctive "guest" failure below, so a test sees
// that an operation handed its failure to the value factory (at the call site).
class GuestRejection final : public core::FailureKind<GuestRejection, core::RuntimeFailure> {
 public:
  using FailureKind::FailureKind;
};

// A value factory for runs without host members or enum values: a failure
// thrown into the guest leaves as it is, every enum value is null. Tests
// override what their operations need.
class HostlessTestValues : public GuestValueFactory {
 public:
  void throwAsGuest(const ExecutionState&, const core::Failure& failure, const RuntimeLocation*) const override {
    failure.raise();
  }
  Value enumValue(const ExecutionState&, const CoreTypePtr&, std::string_view) const override { return Value::null(); }
  Value invokeHost(const ExecutionState&, const values::HostObject&, const Value&, const std::string&,
                   std::span<const Value>, const CoreTypePtr&, std::span<const CoreTypePtr>) const override {
    throw core::UnsupportedOperationFailure("no host members in this test");
  }
  void writeHostField(const ExecutionState&, const values::HostObject&, const std::string&,
                      const Value&) const override {
    throw core::UnsupportedOperationFailure("no host members in this test");
  }
};

class RejectingValues final : public HostlessTestValues {
 public:
  void throwAsGuest(const ExecutionState&, const core::Failure& failure, const RuntimeLocation* node) const override {
    EXPECT_EQ(node, &callSite());
    throw GuestRejection(failure.message().value_or(""));
  }
};

// The operation of `id` in `registry`, called from callSite().
inline Value callIn(const IntrinsicRegistry& registry, IntrinsicId id, const Value& receiver,
                    const std::vector<Value>& arguments = {}, const CoreTypePtr& type = nullptr,
                    const values::RunServices* state = nullptr) {
  IntrinsicCallPtr operation = registry.find(id);
  if (!operation) throw core::IllegalStateFailure("no operation for " + std::string(enumName(id)));
  return operation->execute(receiver, arguments, type, &callSite(), state);
}

// The standard operation of `id`, called from callSite().
inline Value call(IntrinsicId id, const Value& receiver, const std::vector<Value>& arguments = {},
                  const CoreTypePtr& type = nullptr, const values::RunServices* state = nullptr) {
  return callIn(*standardIntrinsics(), id, receiver, arguments, type, state);
}

inline Value text(const char* utf8) { return Value::string(values::GuestString::fromUtf8(utf8)); }
inline Value text(std::u16string_view units) { return Value::string(values::GuestString(units)); }

// The guest failure `action` raises: its code and message, and that it is
// located at the call site.
inline void expectGuestFailure(const std::function<void()>& action, core::execution::RuntimeErrorCode code,
                               const std::string& message, const std::string& label) {
  try {
    action();
    ADD_FAILURE() << label << ": expected a guest failure";
  } catch (const values::VeskGuestException& failure) {
    EXPECT_EQ(failure.code(), code) << label;
    EXPECT_EQ(failure.message(), std::optional<std::string>(message)) << label;
    EXPECT_EQ(failure.location(), &callSite()) << label;
  }
}

// Counts the observed changes that began and those that completed.
class CountingObserver final : public values::ValueObserver {
 public:
  values::ObservationCompletion begin() override {
    ++begun;
    return [this] { ++completed; };
  }
  int begun = 0;
  int completed = 0;
};

}  // namespace vesk::interpreter::testing
