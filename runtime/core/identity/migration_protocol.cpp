/*
 * Scans the definition records once for the migration annotation and its state class, then
 * compares the type of the annotation's converter with one built from the state class it found.
 * The result keeps ids and value categories alone, from which annotationType and stateType build a
 * declared type anew on each call. A protocol returned by resolve has passed all of its checks.
 */
#include "runtime/core/identity/migration_protocol.hpp"

#include <memory>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"

namespace vesk::core::identity {

namespace {

using ir::CoreDefinition;
using ir::CoreTypePtr;

CoreTypePtr declaredType(const ids::DefinitionId& id, ir::CoreValueCategory category) {
  auto head = std::make_shared<const ir::CoreTypeConstructor::User>(ids::DefinitionReference::External::of(id));
  return std::make_shared<const ir::CoreType::Declared>(std::move(head), std::vector<CoreTypePtr>{}, category,
                                                        ir::CoreNullability::NON_NULL);
}

// All three parts of the key have to match, so a class called MigrationState in another package or
// module version is passed over and does not count as a duplicate.
bool inRuntimeLibrary(const CoreDefinition::Aggregate& aggregate) {
  const ir::CoreNominalTypeKey& key = aggregate.nominalType();
  return key.module().name() == "std" && key.module().version() == 1 && key.packageName() == "std.runtime";
}

struct Found {
  ids::DefinitionId id;
  ir::CoreValueCategory category;
};

}  // namespace

std::optional<CoreStateMigrationProtocol> CoreStateMigrationProtocol::resolve(
    const std::vector<ir::CoreDefinitionRecord>& records) {
  std::optional<Found> annotation;
  // Set together with `annotation`, so past the nullopt return it holds the type of that
  // annotation's `convert` field.
  CoreTypePtr converter;
  std::optional<Found> state;
  for (const ir::CoreDefinitionRecord& record : records) {
    const auto* aggregate = record.definition()->as<CoreDefinition::Aggregate>();
    if (aggregate == nullptr || !inRuntimeLibrary(*aggregate)) continue;
    const std::string& name = aggregate->nominalType().name();
    if (name == "StateMigration" && aggregate->aggregateKind() == ir::CoreAggregateKind::ANNOTATION) {
      if (annotation) throw InvalidArgumentFailure("Ambiguous state migration annotation");
      const ir::CoreField* convert = nullptr;
      for (const ir::CoreField& field : aggregate->fields()) {
        if (field.name() == "convert") {
          convert = &field;
          break;
        }
      }
      if (convert == nullptr) throw InvalidArgumentFailure("State migration annotation has no converter");
      annotation = Found{record.id(), aggregate->valueCategory()};
      converter = convert->type();
    } else if (name == "MigrationState" && aggregate->aggregateKind() == ir::CoreAggregateKind::CLASS) {
      if (state) throw InvalidArgumentFailure("Ambiguous managed migration state");
      state = Found{record.id(), aggregate->valueCategory()};
    }
  }
  // The order of these two tests matters: a state class without an annotation gives nullopt, while
  // an annotation without a state class throws.
  if (!annotation) return std::nullopt;
  if (!state) throw InvalidArgumentFailure("State migration context is absent");

  CoreStateMigrationProtocol protocol(annotation->id, annotation->category, state->id, state->category);
  const ir::CoreType::Function expected(ir::WellKnownTypes::voidType(), {protocol.stateType()},
                                        ir::CoreNullability::NON_NULL);
  // Compares the types themselves and not the shared pointers, which differ because `expected` was
  // built just now. A converter that takes a String in place of the state fails here.
  if (!(*converter == expected)) {
    throw InvalidArgumentFailure("State migration converter must be Function<Void(MigrationState)>");
  }
  return protocol;
}

CoreTypePtr CoreStateMigrationProtocol::annotationType() const {
  return declaredType(annotationId_, annotationCategory_);
}

CoreTypePtr CoreStateMigrationProtocol::stateType() const { return declaredType(stateTypeId_, stateCategory_); }

// Takes in the same four members that the defaulted operator== compares, so equal protocols hash
// alike.
std::size_t CoreStateMigrationProtocol::hash() const noexcept {
  return hashAll(annotationId_, annotationCategory_, stateTypeId_, stateCategory_);
}

std::string CoreStateMigrationProtocol::toString() const {
  return RecordText("CoreStateMigrationProtocol")
      .field("annotationId", annotationId_)
      .field("annotationCategory", annotationCategory_)
      .field("stateTypeId", stateTypeId_)
      .field("stateCategory", stateCategory_)
      .str();
}

}  // namespace vesk::core::identity
