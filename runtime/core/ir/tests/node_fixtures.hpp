/*
 * Builds small immutable nodes for the tests and checks construction outcomes from a table. The
 * node builders return shared pointers to const nodes, so one leaf can sit under several parents,
 * and a node index that is left out is 0. Literals, local reads and calls made here carry the
 * integer type. For failure checks, a test lists CheckCase rows, and runCheckCases runs each build
 * function and compares the failure it gets with the expected outcome and message.
 */
#pragma once
// Small builders for node tests: types, references and the common leaves.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/ir/block.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/core/ir/expression.hpp"
#include "runtime/core/ir/iteration.hpp"
#include "runtime/core/ir/pattern.hpp"
#include "runtime/core/ir/statement.hpp"

namespace vesk::core::ir::testing {

using E = CoreExpression;
using S = CoreStatement;
using abi::IntrinsicId;

inline const CoreTypePtr& intType() { return WellKnownTypes::integerType(); }
inline const CoreTypePtr& voidType() { return WellKnownTypes::voidType(); }
inline CoreRuntimeType runtimeOf(const CoreTypePtr& type) { return CoreRuntimeType(type, {}); }
inline ids::DefinitionReferencePtr member(std::int32_t index) {
  return ids::DefinitionReference::RecursiveMember::of(index);
}

inline CoreExpressionPtr intLiteral(std::int32_t value, std::int32_t nodeIndex = 0) {
  return std::make_shared<const E::Literal>(nodeIndex, CoreLiteralValue::ofInteger(value), intType());
}
// The local's number comes first and the node index second, the reverse of the constructor:
// local(1, 5) reads local 1 in node 5.
inline CoreExpressionPtr local(std::int32_t localIndex, std::int32_t nodeIndex = 0) {
  return std::make_shared<const E::LocalRead>(nodeIndex, localIndex, intType());
}
inline CoreBlockPtr block(std::vector<CoreStatementPtr> statements, std::int32_t nodeIndex = 0) {
  return std::make_shared<const CoreBlock>(nodeIndex, std::move(statements));
}
inline CoreStatementPtr exprStatement(CoreExpressionPtr expression, std::int32_t nodeIndex = 0) {
  return std::make_shared<const S::ExpressionStatement>(nodeIndex, std::move(expression));
}
// A call without a receiver: the null pointer becomes an absent receiver, and the virtual and
// null-safe flags are both false.
inline CoreExpressionPtr functionCall(std::vector<CoreArgument> arguments, std::int32_t nodeIndex = 0) {
  return std::make_shared<const E::Call>(nodeIndex, member(1), nullptr, std::move(arguments),
                                         std::vector<CoreRuntimeType>{}, std::vector<CoreRuntimeType>{}, false, false,
                                         intType());
}
inline CoreIterationPtr listIteration() {
  return std::make_shared<const CoreIteration::Builtin>(IntrinsicId::LIST_ITERATOR);
}

// What a constructor is expected to do with one set of components.
enum class Outcome { ACCEPTED, NULL_POINTER, INVALID_ARGUMENT };

struct CheckCase {
  const char* name;
  std::function<void()> build;
  Outcome outcome;
  // The exact message; empty optional for a message-less failure.
  std::optional<std::string> message = std::nullopt;
};

// A failed ASSERT returns from this function, so the remaining rows are skipped while the calling
// test goes on.
inline void runCheckCases(const std::vector<CheckCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FailurePtr failure = failureOf(c.build);
    switch (c.outcome) {
      // The continue skips the message comparison below, which would dereference a null failure.
      // The streamed text is evaluated when the expectation fails, and failure is not null then.
      case Outcome::ACCEPTED: EXPECT_EQ(failure, nullptr) << failure->toString(); continue;
      case Outcome::NULL_POINTER:
        ASSERT_NE(failure, nullptr);
        // The cast also succeeds for a type derived from the expected failure.
        EXPECT_NE(dynamic_cast<const NullPointerFailure*>(failure.get()), nullptr) << failure->toString();
        break;
      case Outcome::INVALID_ARGUMENT:
        ASSERT_NE(failure, nullptr);
        EXPECT_NE(dynamic_cast<const InvalidArgumentFailure*>(failure.get()), nullptr) << failure->toString();
        break;
    }
    EXPECT_EQ(failure->message(), c.message) << failure->toString();
  }
}

}  // namespace vesk::core::ir::testing
