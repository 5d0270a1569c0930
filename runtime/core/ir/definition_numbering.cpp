/*
 * Gives a definition fresh node indexes by building a new one, since definitions cannot be changed
 * in place. numberDefinition chooses by kind: an aggregate has its field initializers renumbered,
 * a callable has its body passed to numberBody, and the other kinds come back as the same pointer.
 * Both rebuilds use the ordinary constructors, so their checks run again.
 */
#include "runtime/core/ir/definition_numbering.hpp"

#include <memory>
#include <utility>
#include <vector>

#include "runtime/core/base/checks.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/ir/numbering.hpp"

namespace vesk::core::ir {

namespace {

CoreDefinitionPtr numberAggregate(const CoreDefinition::Aggregate& aggregate) {
  std::vector<CoreField> fields;
  fields.reserve(aggregate.fields().size());
  std::int32_t next = 1;
  for (const CoreField& field : aggregate.fields()) {
    std::optional<CoreFieldInitializerPtr> initializer;
    if (field.initializer()) {
      // The counter advances only here: if the first and third of three fields have initializers,
      // they get 1 and 2. The old index is never read, so numbering an aggregate twice gives an
      // equal result.
      initializer = std::make_shared<const CoreFieldInitializer>(next++, (*field.initializer())->target());
    }
    fields.emplace_back(field.visibility(), field.name(), field.ordinal(), field.type(), field.interceptors(),
                        std::move(initializer));
  }
  return std::make_shared<const CoreDefinition::Aggregate>(
      aggregate.nominalType(), aggregate.aggregateKind(), aggregate.valueCategory(), aggregate.typeParameters(),
      aggregate.parentType(), aggregate.fieldCount(), std::move(fields), aggregate.dispatch(), aggregate.constructors(),
      aggregate.conformances());
}

CoreDefinitionPtr numberCallable(const CoreDefinition::Callable& callable) {
  return std::make_shared<const CoreDefinition::Callable>(
      callable.receiverType(), callable.typeParameters(), callable.captureTypes(), callable.captureLocals(),
      callable.parameters(), callable.reifiedTypeLocals(), callable.interceptors(), callable.returnType(),
      callable.locals(), numberBody(callable.body()));
}

}  // namespace

CoreDefinitionPtr numberDefinition(const CoreDefinitionPtr& definition) {
  requireNonNull(definition, "definition");
  switch (definition->kind()) {
    case CoreDefinition::Kind::AGGREGATE: return numberAggregate(*definition->as<CoreDefinition::Aggregate>());
    case CoreDefinition::Kind::CALLABLE: return numberCallable(*definition->as<CoreDefinition::Callable>());
    case CoreDefinition::Kind::BUILTIN_CONFORMANCE:
    case CoreDefinition::Kind::ENUM:
    case CoreDefinition::Kind::INTERFACE:
    // No copy is made, so the caller shares the object it passed in.
    case CoreDefinition::Kind::METHOD_SIGNATURE: return definition;
  }
  throw NoMatchingCaseFailure("unknown CoreDefinition case");
}

}  // namespace vesk::core::ir
