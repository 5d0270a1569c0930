// Lookups over the stored annotation applications: the annotation of a type
// (with the parent walk of inherited annotations), the annotation values of
// a field and the test whether a field carries a run-time annotation.

#include <unordered_set>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/identity/core_types.hpp"
#include "runtime/interpreter/program/annotation_runtime.hpp"

namespace vesk::interpreter {

namespace ir = core::ir;
using core::encoding::AnnotatedDeclaration;
using ir::CoreDefinition;

namespace {
// Shared by the lookups here that find no structure for a definition or no field with an ordinal.
constexpr const char* kNoValue = "No value present";
}  // namespace

// Starts at the parent, so an application on `type` itself is not looked for here. If C extends B,
// B extends A and only A carries the annotation, the lookup for C misses at B and answers with A's
// key and values.
std::optional<TypeAnnotation> ProgramAnnotationRuntime::inheritedTypeAnnotation(const DefinitionId& annotation,
                                                                                const DefinitionId& type) const {
  // Only a miss reads the policy, which an application can only have been
  // stored under.
  if (!program_->annotationPolicy(annotation).inherited()) return std::nullopt;

  // Only the class parent chain is walked, never the interfaces; the nearest
  // ancestor that carries the annotation wins, and a chain that comes back to
  // a visited type ends with nothing.
  std::unordered_set<DefinitionId, ir::DefinitionIdHash> visited{type};
  DefinitionId current = type;
  for (;;) {
    auto structure = program_->structure(current);
    const auto* aggregate = structure ? (*structure)->as<CoreDefinition::Aggregate>() : nullptr;
    if (!aggregate || !aggregate->parentType()) return std::nullopt;
    // The parent type is resolved against the definition that declares it, so this has to happen
    // before `current` moves on to the parent.
    CoreTypePtr parent = core::identity::CoreTypes::absolute(*aggregate->parentType(), current, *relations_);
    const auto* declared = parent->as<ir::CoreType::Declared>();
    const auto* user = declared ? declared->constructor()->as<ir::CoreTypeConstructor::User>() : nullptr;
    if (!user) return std::nullopt;
    current = resolveExternal(user->definition());
    // `type` was put in the set at the start, so with A extending B and B extending A a walk from
    // A looks at B once and then stops at A.
    if (!visited.insert(current).second) return std::nullopt;
    auto found = typeApplications_.find(TypeApplicationProbe(annotation, current));
    if (found != typeApplications_.end()) return TypeAnnotation(found->second->first, found->second->second.values);
  }
}

// Turns an ordinal into the name-based key under which applications are stored. The owner must be
// a known aggregate; an unknown owner, another kind of definition and an unmatched ordinal all
// throw.
values::FieldKey ProgramAnnotationRuntime::fieldKey(const DefinitionOccurrenceId& owner, std::int32_t ordinal) const {
  const DefinitionId& representative = owner.representative();
  auto structure = program_->structure(representative);
  if (!structure) throw core::NoSuchElementFailure(kNoValue);
  const auto* aggregate = (*structure)->as<CoreDefinition::Aggregate>();
  if (!aggregate) throw core::ClassCastFailure("field owner is not an aggregate: " + representative.toString());
  for (const auto& field : aggregate->fields()) {
    // Matches the field's declared ordinal, not its position in the list.
    if (field.ordinal() == ordinal) return values::FieldKey(identity_->id(representative), field.name());
  }
  throw core::NoSuchElementFailure(kNoValue);
}

// Null means the field has no such application. Retention is not consulted, so BINARY applications
// are returned as well, unlike in `findFieldAnnotation`. The pointer refers into `applications_`
// and is not owned by the caller.
const AnnotationValues* ProgramAnnotationRuntime::fieldAnnotationValues(const DefinitionId& annotation,
                                                                        const DefinitionOccurrenceId& owner,
                                                                        std::int32_t ordinal) const {
  values::FieldKey key = fieldKey(owner, ordinal);
  auto found = applications_.find(
      ApplicationKey(annotation, ir::AnnotationTarget::FIELD, AnnotatedDeclaration::field(key.owner(), key.name())));
  return found == applications_.end() ? nullptr : &found->second.values;
}

// Looks in the shared table first and works the answer out only on a miss. Negative answers are
// remembered like positive ones, and a field that has a reflected record gets the answer stored
// there too.
bool ProgramAnnotationRuntime::findFieldAnnotation(const values::FieldValue& field,
                                                   const CoreTypePtr& annotationType) const {
  if (!annotationType) return false;
  const ReflectedField* record = recordOf(field);
  const DefinitionId& owner = field.owner().representative();
  {
    // The lock covers only the lookup. It must be released before `fieldAnnotationOf` runs, since
    // that reaches `appliedAnnotation`, which takes the same lock.
    std::lock_guard lock(reflectionLock_);
    auto known = fieldAnnotations_.find(FieldAnnotationProbe{owner, field.name(), annotationType});
    if (known != fieldAnnotations_.end()) {
      if (record) record->rememberAnswer(annotationType, known->second);
      return known->second;
    }
  }
  const bool carried = fieldAnnotationOf(field, annotationType);
  if (record) record->rememberAnswer(annotationType, carried);
  std::lock_guard lock(reflectionLock_);
  // The table stops growing at its limit and evicts nothing here. Once it is full, a new answer is
  // still returned, but is worked out again on the next miss.
  if (fieldAnnotations_.size() < kRememberedFieldAnnotations) {
    fieldAnnotations_.try_emplace(FieldAnnotationKey{owner, field.name(), annotationType}, carried);
  }
  return carried;
}

// Tests the annotations applied to the field one by one. An applied annotation counts when its
// view as the wanted definition equals the whole requested type, not merely when the definitions
// agree.
bool ProgramAnnotationRuntime::fieldAnnotationOf(const values::FieldValue& field,
                                                 const CoreTypePtr& annotationType) const {
  const auto* declared = annotationType ? annotationType->as<ir::CoreType::Declared>() : nullptr;
  const auto* user = declared ? declared->constructor()->as<ir::CoreTypeConstructor::User>() : nullptr;
  if (!user) return false;
  const DefinitionId wanted = resolveExternal(user->definition());
  auto found = fieldApplications_.find(values::FieldKey(identity_->id(field.owner().representative()), field.name()));
  if (found == fieldApplications_.end()) return false;
  for (const DefinitionId& applied : found->second) {
    const AppliedAnnotation& seen = appliedAnnotation(applied, wanted);
    // Applications of BINARY retention never count.
    if (seen.runtime && seen.view && *seen.view == *annotationType) return true;
  }
  return false;
}

// Remembers, for one pair of applied and wanted definitions, the retention test and the view. The
// pair does not depend on a field, so fields with the same annotation share the entry.
const ProgramAnnotationRuntime::AppliedAnnotation& ProgramAnnotationRuntime::appliedAnnotation(
    const DefinitionId& applied, const DefinitionId& wanted) const {
  {
    std::lock_guard lock(reflectionLock_);
    auto known = appliedAnnotations_.find(TypeApplicationProbe(applied, wanted));
    if (known != appliedAnnotations_.end()) return known->second;
  }
  AppliedAnnotation seen;
  seen.runtime = program_->annotationPolicy(applied).retention() == ir::AnnotationRetention::RUNTIME;
  // Without RUNTIME retention the view stays empty and is never computed; the entry is stored all
  // the same, so the policy is not read again for this pair.
  if (seen.runtime) {
    auto type = std::make_shared<const ir::CoreType::Declared>(
        std::make_shared<const ir::CoreTypeConstructor::User>(core::ids::DefinitionReference::External::of(applied)),
        std::vector<CoreTypePtr>{}, ir::CoreValueCategory::IDENTITY, ir::CoreNullability::NON_NULL);
    seen.view = relations_->view(type, wanted);
  }
  // Computed outside the lock; when two first requests meet, the first stored wins.
  std::lock_guard lock(reflectionLock_);
  return appliedAnnotations_.try_emplace(TypeApplicationKey(applied, wanted), std::move(seen)).first->second;
}

// An unknown definition and one that is not an annotation fail differently: the first as no such
// element, the second as an illegal state.
const CoreDefinition::Aggregate& ProgramAnnotationRuntime::annotationDefinition(const DefinitionId& annotation) const {
  auto structure = program_->structure(annotation);
  if (!structure) throw core::NoSuchElementFailure(kNoValue);
  const auto* aggregate = (*structure)->as<CoreDefinition::Aggregate>();
  if (!aggregate || aggregate->aggregateKind() != ir::CoreAggregateKind::ANNOTATION) {
    throw core::IllegalStateFailure("annotation definition is invalid");
  }
  return *aggregate;
}

}  // namespace vesk::interpreter
