/*
 * Builds immutable type nodes and definition references from short arguments, so a test spells out
 * only what it is about. Builders nest: a reference goes into a user type, whose result can be an
 * argument, parameter or return type of another node. The template at the end runs a body that
 * should fail and hands back the message for the test to compare.
 */
#pragma once
// Small builders and failure checks shared by the type-layer tests.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/ids/definition_reference.hpp"
#include "runtime/core/ir/core_type.hpp"

namespace vesk::core::ir::testing {

// 64 hex digits, thus 32 bytes. Every id built below uses this one group, so two ids differ only
// by member.
inline const char* kHashA = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

inline ids::DefinitionId definitionId(std::int32_t member) {
  return ids::DefinitionId(ids::DefinitionGroupId(ids::ContentHash::parse(kHashA)), member);
}

inline ids::DefinitionReferencePtr external(std::int32_t member) {
  return ids::DefinitionReference::External::of(definitionId(member));
}

// Carries a position without a group, so it means something only relative to an owner. The
// external form above names its group in full.
inline ids::DefinitionReferencePtr recursive(std::int32_t member) {
  return ids::DefinitionReference::RecursiveMember::of(member);
}

inline CoreTypeConstructorPtr builtinHead(const std::string& name) {
  return std::make_shared<const CoreTypeConstructor::Builtin>(ids::BuiltinTypeId(name));
}

inline CoreTypePtr builtin(const std::string& name, std::vector<CoreTypePtr> arguments = {},
                           CoreValueCategory category = CoreValueCategory::VALUE,
                           CoreNullability nullability = CoreNullability::NON_NULL) {
  return std::make_shared<const CoreType::Declared>(builtinHead(name), std::move(arguments), category, nullability);
}

inline CoreTypePtr nullableBuiltin(const std::string& name, std::vector<CoreTypePtr> arguments = {}) {
  return builtin(name, std::move(arguments), CoreValueCategory::VALUE, CoreNullability::NULLABLE);
}

// Category and nullability are fixed here, unlike in builtin, whose defaults can be overridden.
inline CoreTypePtr userInterface(ids::DefinitionReferencePtr definition, std::vector<CoreTypePtr> arguments = {}) {
  return std::make_shared<const CoreType::Declared>(
      std::make_shared<const CoreTypeConstructor::User>(std::move(definition)), std::move(arguments),
      CoreValueCategory::POLYMORPHIC, CoreNullability::NON_NULL);
}

inline CoreTypePtr parameter(std::int32_t index, CoreNullability nullability = CoreNullability::NON_NULL) {
  return std::make_shared<const CoreType::Parameter>(index, nullability);
}

inline CoreTypePtr function(CoreTypePtr returnType, std::vector<CoreTypePtr> parameterTypes,
                            CoreNullability nullability = CoreNullability::NON_NULL) {
  return std::make_shared<const CoreType::Function>(std::move(returnType), std::move(parameterTypes), nullability);
}

inline CoreTypePtr reference(CoreTypePtr target) {
  return std::make_shared<const CoreType::Reference>(std::move(target));
}

inline CoreTypePtr special(CoreType::SpecialKind kind) { return std::make_shared<const CoreType::Special>(kind); }

// Runs `body`, expects a failure of kind `Kind`, and answers its message
// (std::nullopt for a failure without one). A missing or other failure is a
// test failure, reported with `what`.
template <class Kind>
std::optional<std::string> failureMessage(const std::function<void()>& body, const std::string& what = "") {
  // Handlers are tried in order, so the expected kind must stand before the general Failure. An
  // exception that is neither passes through to the caller.
  try {
    body();
  } catch (const Kind& failure) {
    return failure.message();
  } catch (const Failure& failure) {
    // ADD_FAILURE records the error without leaving the function, so a value must still be
    // returned. The placeholder text also keeps a caller's message comparison from matching by
    // accident.
    ADD_FAILURE() << what << ": unexpected " << failure.toString();
    return "<unexpected failure>";
  }
  ADD_FAILURE() << what << ": nothing was raised";
  return "<nothing raised>";
}

}  // namespace vesk::core::ir::testing
