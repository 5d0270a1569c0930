/*
 * Builds types, references, keys and blocks with defaults, so that a test spells out only the part
 * it is about, and checks expected failures. The type builders build on one another: user() wraps
 * a member() reference as the head, and its arguments are usually param() or builtin() types.
 * expectFailure runs a callable and compares the kind and the message of what it throws.
 */
#pragma once
// Small builders shared by the definition tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/ids/content_hash.hpp"
#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/ids/definition_reference.hpp"
#include "runtime/core/ir/block.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/core/ir/definition.hpp"

namespace vesk::core::ir::fixtures {

using ids::ContentHash;
using ids::DefinitionGroupId;
using ids::DefinitionId;
using ids::DefinitionReference;
using ids::DefinitionReferencePtr;

inline DefinitionReferencePtr member(std::int32_t index) { return DefinitionReference::RecursiveMember::of(index); }

// Non-null by default, which is the form a receiver's arguments need; pass NULLABLE to get one
// that is refused.
inline CoreTypePtr param(std::int32_t index, CoreNullability nullability = CoreNullability::NON_NULL) {
  return std::make_shared<const CoreType::Parameter>(index, nullability);
}

// A user-declared type naming member `memberIndex` of the holder's group.
inline CoreTypePtr user(std::int32_t memberIndex, std::vector<CoreTypePtr> arguments = {},
                        CoreNullability nullability = CoreNullability::NON_NULL,
                        CoreValueCategory category = CoreValueCategory::IDENTITY) {
  return std::make_shared<const CoreType::Declared>(
      std::make_shared<const CoreTypeConstructor::User>(member(memberIndex)), std::move(arguments), category,
      nullability);
}

inline CoreTypePtr builtin(const std::string& name, std::vector<CoreTypePtr> arguments = {}) {
  // The category is fixed to VALUE and the type is non-null; unlike user(), this builder offers no
  // choice of either.
  return std::make_shared<const CoreType::Declared>(
      std::make_shared<const CoreTypeConstructor::Builtin>(ids::BuiltinTypeId(name)), std::move(arguments),
      CoreValueCategory::VALUE, CoreNullability::NON_NULL);
}

inline CoreTypePtr integer() { return WellKnownTypes::integerType(); }
inline CoreTypePtr text() { return builtin("std.core.String"); }
inline CoreTypePtr dynamic() { return WellKnownTypes::dynamicType(); }
inline CoreTypePtr voidType() { return WellKnownTypes::voidType(); }

// Gives `count` parameters with consecutive indexes from `first`: (1, 2) yields 1 and 2. A count
// of 0 yields an empty list.
inline std::vector<CoreTypeParameter> typeParameters(std::int32_t first, std::int32_t count) {
  std::vector<CoreTypeParameter> out;
  for (std::int32_t k = 0; k < count; ++k) out.emplace_back(first + k, std::nullopt, std::nullopt);
  return out;
}

inline CoreBlockPtr emptyBlock(std::int32_t nodeIndex = 0) {
  return std::make_shared<const CoreBlock>(nodeIndex, std::vector<CoreStatementPtr>{});
}

// A group id whose bytes are all `fill` except the last, which is `last`.
inline DefinitionGroupId groupId(std::uint8_t fill, std::uint8_t last) {
  ContentHash::Bytes bytes{};
  bytes.fill(fill);
  // Written after the fill, which would otherwise overwrite it. Two ids with the same fill then
  // differ in one byte at most.
  bytes[ContentHash::kSize - 1] = last;
  return DefinitionGroupId(ContentHash(bytes));
}

inline CoreNominalTypeKey nominal(const std::string& name) {
  // Only the name varies, so two keys built from the same name have the same content.
  return CoreNominalTypeKey(source::ModuleCoordinate("app", 1), "app.model", name, CoreVisibility::PUBLIC,
                            std::nullopt);
}

// The failure `body` raises must be of kind F with exactly `message`
// (std::nullopt: without a message).
template <class F, class Body>
void expectFailure(Body&& body, const std::optional<std::string>& message) {
  try {
    body();
    // Reached only when the body returned normally. The failure is non-fatal, so the rest of the
    // test still runs.
    ADD_FAILURE() << "expected a failure" << (message ? " \"" + *message + "\"" : std::string());
  } catch (const F& failure) {
    // Both sides are optional, so a failure without a message does not equal one with an empty
    // message.
    EXPECT_EQ(failure.message(), message);
  } catch (const Failure& failure) {
    // Has to come after the handler for F, which is itself a kind of Failure: the more general
    // handler placed first would catch everything. Exceptions outside the Failure family pass
    // through to GoogleTest.
    ADD_FAILURE() << "unexpected failure kind: " << failure.toString();
  }
}

}  // namespace vesk::core::ir::fixtures
