/*
 * Carries one retained enum value from the program that made it to the current one. Construction
 * fetches the shape of the same enum definition from both programs, and the later checks compare
 * variants by key and payload types by position. A replacement is staged either by
 * adoptCompatible, once compatible has answered true, or by a converter calling replace, so both
 * paths end in the same checks. The caller runs validate before it takes the replacement. The
 * current program's annotations are held by plain pointer and must outlive the context.
 */
#include "runtime/interpreter/migration/enum_migration_context.hpp"

#include <utility>
#include <vector>

#include "runtime/core/base/checks.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/identity/runtime_schema.hpp"
#include "runtime/core/identity/type_relations.hpp"
#include "runtime/values/model/semantics.hpp"

namespace vesk::interpreter::migration {

using values::StateMigrationFailure;
using values::StateMigrationPending;
using values::Value;

namespace {

// `source` passes as `target` under the runtime's relations, else only as
// the same type.
bool assignable(const values::AnnotationRuntime* annotations, const core::ir::CoreTypePtr& target,
                const core::ir::CoreTypePtr& source) {
  const core::identity::CoreTypeRelations* relations = annotations ? annotations->typeRelations() : nullptr;
  if (relations) return relations->isAssignable(target, source);
  // Without relations there is no subtyping: null on either side never matches, and pointer
  // equality only spares the structural comparison.
  return target && source && (target == source || *target == *source);
}

// Looks a variant up in the source shape, where its absence is a failure. The candidate shape is
// asked directly instead, because a variant missing there is an ordinary "no" for compatible and
// has its own message in replace. The returned reference points into the shape, which the context
// keeps alive.
const std::vector<core::ir::CoreTypePtr>& variantOf(const values::AnnotationRuntime::EnumShape& shape,
                                                    const std::string& key) {
  const auto* payload = shape.variant(key);
  if (!payload) throw StateMigrationFailure("Retained enum source schema is absent");
  return *payload;
}

}  // namespace

EnumMigrationContext::EnumMigrationContext(values::Ref<values::EnumValue> source,
                                           const values::AnnotationRuntime* targets)
    : source_(std::move(source)), targets_(targets) {
  if (!source_) throw core::NullPointerFailure("source");
  if (!targets_) throw core::NullPointerFailure("targetAnnotations");
  // A value without annotations has to be turned away before the next line dereferences them.
  if (!source_->annotations()) throw StateMigrationPending("Retained enum has no source schema");
  sourceShape_ = source_->annotations()->enumShape(source_->definition());
  if (!sourceShape_) throw StateMigrationFailure("Retained enum source schema is absent");
  // Both shapes are looked up by the source's definition, so an enum is matched across programs by
  // its definition and not by its display name.
  candidateShape_ = targets_->enumShape(source_->definition());
  if (!candidateShape_) throw StateMigrationPending("Retained enum declaration is absent from the candidate");
}

void EnumMigrationContext::requireActive() const {
  if (!active_) throw StateMigrationFailure("Migration state is no longer active");
}

std::optional<std::string> EnumMigrationContext::variant() {
  requireActive();
  return source_->variantKey();
}

std::optional<values::MigrationContext::StateField> EnumMigrationContext::sourceField(const std::string&) {
  requireActive();
  return std::nullopt;
}

std::optional<values::MigrationContext::StateField> EnumMigrationContext::targetField(const std::string&) {
  requireActive();
  return std::nullopt;
}

// The named-field operations do not check for activity first, so they fail with the same message
// before and after close.
Value EnumMigrationContext::read(const values::FieldKey&, const core::ir::CoreTypePtr&) {
  throw StateMigrationFailure("An enum migration uses indexed payload reads");
}

void EnumMigrationContext::write(const values::FieldKey&, const core::ir::CoreTypePtr&, const Value&) {
  throw StateMigrationFailure("An enum migration requires a replacement representation");
}

void EnumMigrationContext::remove(const values::FieldKey&) {
  throw StateMigrationFailure("An enum migration requires a replacement representation");
}

// Puts the concrete arguments of the enum type in place of its type parameters: a payload declared
// as T, taken at the type E<Int>, comes out as Int. The index is not checked here beyond the
// exception from at(), so callers compare it with the payload size first.
core::ir::CoreTypePtr EnumMigrationContext::payloadType(const std::vector<core::ir::CoreTypePtr>& payload,
                                                        std::size_t index, const core::ir::CoreTypePtr& enumType) {
  const auto* declared = enumType ? enumType->as<core::ir::CoreType::Declared>() : nullptr;
  if (!declared) throw core::InvalidArgumentFailure("enum type must be declared");
  return payload.at(index)->substitute(core::ir::openListSubstitutions(declared->arguments()));
}

Value EnumMigrationContext::readPayload(std::int32_t index, const core::ir::CoreTypePtr& requested) {
  requireActive();
  const std::vector<core::ir::CoreTypePtr>& payload = variantOf(*sourceShape_, source_->variantKey());
  // For a payload of two, 0 and 1 pass while -1 and 2 are refused. The sign is tested before the
  // cast because a negative index would turn into a huge unsigned one.
  if (index < 0 || static_cast<std::size_t>(index) >= payload.size()) {
    throw StateMigrationFailure("Migration source enum payload index is outside its schema: " + std::to_string(index));
  }
  const core::ir::CoreTypePtr declared = payloadType(payload, static_cast<std::size_t>(index), source_->type());
  // The relations of the source program decide here, since the declared type comes from that
  // program's schema.
  if (!requested || !assignable(source_->annotations(), requested, declared)) {
    throw StateMigrationFailure("Migration source enum payload type does not match: " + std::to_string(index));
  }
  return source_->field(index);
}

// Every check comes before the single assignment at the end, so a refused candidate leaves an
// earlier replacement in place, and a later accepted one takes over from it.
void EnumMigrationContext::replace(const Value& candidate) {
  requireActive();
  const auto* replacement = candidate.as<values::EnumValue>();
  if (!replacement || !(replacement->definition() == source_->definition())) {
    throw StateMigrationFailure("Migration replacement must be the same nominal enum");
  }
  // Compares the identity of the annotations, not their content: a value made under another
  // program is refused even if its enum looks the same. From here on candidateShape_ is the right
  // shape to judge it by.
  if (replacement->annotations() != targets_) {
    throw StateMigrationFailure("Migration replacement must use the candidate enum schema");
  }
  const auto* declared = replacement->type() ? replacement->type()->as<core::ir::CoreType::Declared>() : nullptr;
  if (!declared || declared->arguments().size() != candidateShape_->typeParameters.size()) {
    throw StateMigrationFailure("Migration replacement enum specialization does not match the candidate schema");
  }
  const auto* payload = candidateShape_->variant(replacement->variantKey());
  if (!payload) throw StateMigrationFailure("Migration replacement variant is absent from the candidate schema");
  // Equal counts are what let the loop below use one index for both the declared types and the
  // values.
  if (replacement->payload().size() != payload->size()) {
    throw StateMigrationFailure("Migration replacement payload count does not match the candidate schema");
  }
  for (std::size_t i = 0; i < payload->size(); ++i) {
    const core::ir::CoreTypePtr type = payloadType(*payload, i, replacement->type());
    const Value& value = replacement->payload()[i];
    // Null is judged by nullability alone and is never asked for its runtime type; an absent value
    // is refused whatever the declared type is.
    const bool refused = value.isAbsent() || (value.isNull() ? !type->isNullable()
                                                             : !assignable(targets_, type, values::runtimeType(value)));
    if (refused) throw StateMigrationFailure("Migration replacement payload type does not match: " + std::to_string(i));
  }
  replacement_ = values::Ref<values::EnumValue>(values::copy(candidate).as<values::EnumValue>());
}

// Only the variant the source actually holds is compared, so changes to other variants of the enum
// do not matter. A source variant missing from its own schema throws instead of answering false.
bool EnumMigrationContext::compatible() const {
  const std::vector<core::ir::CoreTypePtr>& before = variantOf(*sourceShape_, source_->variantKey());
  const auto* after = candidateShape_->variant(source_->variantKey());
  if (!after) return false;
  // This has to be settled before the payloads are compared, because both sides are then
  // specialized with the arguments of the source's type, which must fit the candidate's parameters
  // too.
  if (core::identity::CoreRuntimeSchema::requiresTypeParameterMigration(sourceShape_->typeParameters,
                                                                        candidateShape_->typeParameters)) {
    return false;
  }
  if (before.size() != after->size()) return false;
  for (std::size_t i = 0; i < before.size(); ++i) {
    const core::ir::CoreTypePtr a = payloadType(before, i, source_->type());
    const core::ir::CoreTypePtr b = payloadType(*after, i, source_->type());
    // Types are compared after substitution: for a source of type E<Int>, a payload declared as T
    // before and as Int now counts as unchanged.
    if (!(a == b || *a == *b)) return false;
  }
  return true;
}

// Keeps the source's type, variant key and payload but takes the name from the candidate shape, so
// a renamed declaration shows its current name. Going through replace means that even the
// unchanged case meets the full set of checks.
void EnumMigrationContext::adoptCompatible() {
  replace(Value(values::makeRef<values::EnumValue>(source_->definition(), source_->type(), candidateShape_->name,
                                                   source_->variantKey(), source_->payload(), targets_)));
}

void EnumMigrationContext::validate() const {
  requireActive();
  if (!replacement_) throw StateMigrationFailure("Migration has not supplied an enum replacement");
}

}  // namespace vesk::interpreter::migration
