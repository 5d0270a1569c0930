/*
 * Builds the ids, types and aggregate descriptions that value tests need, without a compiled
 * program behind them. An id from definition() goes into userType() for the type and into
 * aggregate() for the fields; an object needs both, made from the same id.
 */
#pragma once
// Small builders shared by the value tests.

#include <memory>
#include <string>

#include "runtime/core/ids/content_hash.hpp"
#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/ids/definition_reference.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/values/model/metadata.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/semantics.hpp"

namespace vesk::values::testing {

// Fills the whole hash with the seed, so equal arguments give equal ids wherever they are called
// and different seeds give different groups. The member number tells definitions of one group
// apart.
inline core::ids::DefinitionId definition(std::uint8_t seed, std::int32_t member = 0) {
  core::ids::ContentHash::Bytes bytes{};
  bytes.fill(seed);
  return core::ids::DefinitionId(core::ids::DefinitionGroupId(core::ids::ContentHash(bytes)), member);
}

// The category decides how values of the type behave: VALUE ones are copied, IDENTITY ones are
// shared. The type is never nullable.
inline core::ir::CoreTypePtr userType(const core::ids::DefinitionId& id, core::ir::CoreValueCategory category,
                                      std::vector<core::ir::CoreTypePtr> arguments = {}) {
  auto link = std::make_shared<const core::ids::DefinitionReference::External>(id);
  return std::make_shared<const core::ir::CoreType::Declared>(
      std::make_shared<const core::ir::CoreTypeConstructor::User>(link), std::move(arguments), category,
      core::ir::CoreNullability::NON_NULL);
}

// A list of integers, equal in content on repeated calls.
inline core::ir::CoreTypePtr listType() {
  return builtinDeclared("std.core.List", {core::ir::WellKnownTypes::integerType()},
                         core::ir::CoreValueCategory::VALUE);
}

// An aggregate with integer-typed fields named as given, declared by `id`.
inline AggregateInfoPtr aggregate(const core::ids::DefinitionId& id, std::string name,
                                  const std::vector<std::pair<std::string, core::ir::CoreTypePtr>>& fields) {
  std::vector<FieldPlan> plans;
  // One owner for the whole aggregate, so its field keys differ by name only; names within one
  // aggregate should be distinct.
  core::ids::DefinitionOccurrenceId owner(id, 0);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // The position in the argument list becomes the field's index. The interceptor list is left
    // empty.
    plans.emplace_back(owner, fields[i].first, static_cast<std::int32_t>(i), true,
                       std::vector<values::FieldInterceptorPtr>{}, fields[i].second, nullptr);
  }
  return std::make_shared<const AggregateInfo>(id, std::move(name), std::move(plans),
                                               std::map<core::ids::DefinitionId, DispatchTargetPtr>{},
                                               std::set<core::ids::DefinitionId>{}, nullptr);
}

// A field-observation record whose observers are told nothing: an object
// with observers, as far as copies and the collector are concerned.
class NoObservers final : public FieldObservationRecord {
 public:
  void read(const FieldKey&, const AggregateInfoPtr&) override {}
  void bind(const FieldKey&, const AggregateInfoPtr&) override {}
  void changed(const FieldKey&, const AggregateInfoPtr&, const Value&, const Value&) override {}
};

}  // namespace vesk::values::testing
