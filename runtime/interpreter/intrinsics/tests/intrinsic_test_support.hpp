#pragma once
// Calling intrinsic operations the way call sites do, for the tests.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/execution/error_codes.hpp"
#include "runtime/interpreter/intrinsics/standard_intrinsics.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/values/text/guest_failure.hpp"

namespace vesk::interpreter::testing {

using core::abi::IntrinsicId;

// The calling node of the direct calls below.
inline const PlacedNode& callSite() {
  static const PlacedNode node{NodePlace()};
  return node;
}

inline Value call(IntrinsicId id, const Value& receiver, const std::vector<Value>& arguments = {},
                  const CoreTypePtr& type = nullptr, const values::ExecutionState* state = nullptr) {
  IntrinsicCallPtr operation = standardIntrinsics()->find(id);
  if (!operation) throw core::IllegalStateFailure("no operation for " + std::string(enumName(id)));
  return operation->execute(receiver, arguments, type, &callSite(), state);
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

}  // namespace vesk::interpreter::testing
