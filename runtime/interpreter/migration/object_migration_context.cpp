/*
 * Moves one object from its source view to a staged target view and keeps account of how each
 * field was dealt with. Construction takes a snapshot of the previous values, which read serves to
 * the converter, while write, replace and stageTransform fill the target view. The consumed and
 * written sets grow along the way, and validateCoverage compares them with both schemas at the
 * end. The predicates destructive, requiresConverter and shapeChanged only compare layouts and can
 * be asked without staging anything.
 */
#include "runtime/interpreter/migration/object_migration_context.hpp"

#include <algorithm>

#include "runtime/core/base/checks.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/identity/runtime_schema.hpp"
#include "runtime/core/identity/type_relations.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/semantics.hpp"
#include "runtime/values/model/state_access.hpp"

namespace vesk::interpreter::migration {

using values::FieldKey;
using values::StateMigrationFailure;
using values::Value;

// The set decides whether a key is new and the vector records its place, so a repeated add returns
// false and leaves the order as it was.
bool FieldKeySet::add(const FieldKey& key) {
  if (!members_.insert(key).second) return false;
  order_.push_back(key);
  return true;
}

ObjectMigrationContext::ObjectMigrationContext(values::Ref<values::ObjectValue> object,
                                               values::AggregateInfoPtr targetInfo, values::ViewMapPtr source,
                                               values::ViewMapPtr target)
    : object_(std::move(object)),
      targetInfo_(std::move(targetInfo)),
      source_(std::move(source)),
      target_(std::move(target)) {
  if (!object_) throw core::NullPointerFailure("object");
  core::requireNonNull(targetInfo_, "targetInfo");
  core::requireNonNull(source_, "sourceView");
  core::requireNonNull(target_, "targetView");
  values::AggregateInfoPtr sourceInfo = source_->schema()->info();
  if (!sourceInfo) throw core::NoSuchElementFailure("source runtime state schema owner");
  sourceAnnotations_ = sourceInfo->annotations();
  // The snapshot is a list of the context's own, so the configured values merged in below change
  // what read returns without touching the source view.
  sourceValues_ = source_->entrySet();
  // Construction values whose field keeps its type stand for the cell's.
  const values::AggregateInfoPtr& own = object_->info();
  const core::ir::CoreTypePtr current = object_->type();
  for (const auto& configured : object_->configuration().entries()) {
    const values::FieldKey& key = configured.first;
    // A configured value whose field has another type in the source layout is skipped, as read
    // would otherwise hand it out under a type it was not made for.
    if (!object_->state().sameFieldType(own, sourceInfo, current, key)) continue;
    auto found =
        std::find_if(sourceValues_.begin(), sourceValues_.end(), [&](const auto& entry) { return entry.first == key; });
    if (found != sourceValues_.end()) {
      found->second = configured.second;
    } else {
      // The source view had no value for this key; adding it here lets read find the field instead
      // of reporting it as uninitialized.
      sourceValues_.emplace_back(key, configured.second);
    }
  }
}

void ObjectMigrationContext::requireActive() const {
  if (!active_) throw StateMigrationFailure("migration state is no longer active");
}

namespace {

bool sameType(const core::ir::CoreTypePtr& a, const core::ir::CoreTypePtr& b) { return a && b && (a == b || *a == *b); }

// The pointers are schema lookups that are null for an unknown key, so a field missing from either
// layout never counts as the same.
bool sameType(const core::ir::CoreTypePtr* a, const core::ir::CoreTypePtr* b) { return a && b && sameType(*a, *b); }

bool isDynamic(const core::ir::CoreTypePtr& type) {
  const auto* special = type ? type->as<core::ir::CoreType::Special>() : nullptr;
  return special && special->specialKind() == core::ir::CoreType::SpecialKind::DYNAMIC;
}

// A missing fingerprint on either side counts as different, which makes callers treat the field as
// changed.
bool sameFingerprint(const values::TypeFingerprint* a, const values::TypeFingerprint* b) {
  return a && b && (a == b || a->equals(*b));
}

// `source` passes as `target`: assignable under the runtime's relations,
// else only the same type or the dynamic type.
bool passes(const values::AnnotationRuntime* annotations, const core::ir::CoreTypePtr& target,
            const core::ir::CoreTypePtr& source) {
  const core::identity::CoreTypeRelations* relations = annotations ? annotations->typeRelations() : nullptr;
  if (relations) return relations->isAssignable(target, source);
  return sameType(target, source) || isDynamic(target);
}

}  // namespace

// The scan goes on after the first match because keys carry more than a name: two keys with the
// same name make the lookup ambiguous and throw, while no match gives nothing.
std::optional<values::MigrationContext::StateField> ObjectMigrationContext::field(const values::StateSchema& schema,
                                                                                  const std::string& name,
                                                                                  const char* ambiguity) {
  std::optional<StateField> found;
  for (const auto& [key, type] : schema.fieldTypes()) {
    if (key.name() != name) continue;
    if (found) throw StateMigrationFailure(std::string(ambiguity) + name);
    found = StateField{key, type};
  }
  return found;
}

std::optional<values::MigrationContext::StateField> ObjectMigrationContext::sourceField(const std::string& name) {
  requireActive();
  return field(*source_->schema(), name, "migration source field name is ambiguous: ");
}

std::optional<values::MigrationContext::StateField> ObjectMigrationContext::targetField(const std::string& name) {
  requireActive();
  return field(*target_->schema(), name, "migration target field name is ambiguous: ");
}

std::optional<std::string> ObjectMigrationContext::variant() {
  requireActive();
  return std::nullopt;
}

// Checks the declared type of the field, not the type of the value it holds, and does so under the
// source program's relations. An unknown key gets the same message as a mismatched type, while a
// known field without a value is reported separately.
Value ObjectMigrationContext::read(const FieldKey& key, const core::ir::CoreTypePtr& requested) {
  requireActive();
  const core::ir::CoreTypePtr* declared = source_->schema()->fieldType(key);
  if (!declared || !requested || !passes(sourceAnnotations_, requested, *declared)) {
    throw StateMigrationFailure("migration source field type does not match: " + key.toString());
  }
  auto found =
      std::find_if(sourceValues_.begin(), sourceValues_.end(), [&](const auto& entry) { return entry.first == key; });
  if (found == sourceValues_.end()) {
    throw StateMigrationFailure("migration source field is uninitialized: " + key.toString());
  }
  return values::copy(found->second);
}

Value ObjectMigrationContext::readPayload(std::int32_t, const core::ir::CoreTypePtr&) {
  throw StateMigrationFailure("Object migration has no enum payload");
}

void ObjectMigrationContext::remove(const FieldKey& key) {
  requireActive();
  const core::ir::CoreTypePtr* previous = source_->schema()->fieldType(key);
  if (!previous) throw StateMigrationFailure("migration source field is absent: " + key.toString());
  // A field that keeps its type must carry its value over, so it cannot be written off. With
  // source fields a: Int and b: Int and a target that has a: Int and b: String, removing b is
  // accepted and removing a is refused.
  if (sameType(previous, target_->schema()->fieldType(key))) {
    throw StateMigrationFailure("migration cannot remove a retained target field: " + key.toString());
  }
  consumed_.add(key);
}

// Rebuilds the target view from the replacement's own type, so a Box<Int> may become a Box<String>
// and targetType reports the new type afterwards. The whole old layout is then marked as consumed.
void ObjectMigrationContext::replace(const Value& candidate) {
  requireActive();
  const auto* replacement = candidate.as<values::ObjectValue>();
  if (!replacement || !(replacement->info()->definition() == targetInfo_->definition())) {
    throw StateMigrationFailure("Object replacement must preserve its nominal declaration");
  }
  values::StateSchemaPtr schema = values::StateSchema::of(targetInfo_, replacement->type());
  const values::StateSchema& current = *target_->schema();
  values::StateCells cells;
  for (const auto& [key, type] : schema->fieldTypes()) {
    const std::size_t position = current.positionOf(key);
    // A field the current target view also has, with an equal fingerprint, keeps that view's cell
    // and so its location. A new or retyped field starts with an empty cell of its own, to be
    // filled in the loop below.
    if (position < target_->cells().size() && sameFingerprint(current.fingerprint(key), schema->fingerprint(key))) {
      cells.push_back(target_->cells()[position]);
    } else {
      cells.push_back(std::make_shared<values::StateCell>(type, values::CellValue{}));
    }
  }
  target_ = object_->state().stageView(schema, std::move(cells));
  // The cells were collected in the order of the schema's fields, which is why index i names the
  // same field in both lists.
  for (std::size_t i = 0; i < schema->fieldTypes().size(); ++i) {
    const FieldKey& key = schema->fieldTypes()[i].first;
    Value value = replacement->rawField(key, targetInfo_);
    values::stateCellWrite(*target_->cells()[i], values::CellValue{true, values::copy(value)});
    written_.add(key);
  }
  // The replacement answers for the old object as a whole, so validateCoverage will not ask about
  // its fields one by one.
  for (const auto& entry : source_->schema()->fieldTypes()) consumed_.add(entry.first);
  replaced_ = true;
}

// Unlike write, this checks only that the field exists in the target schema; neither a type nor an
// absent value is tested here, so the caller has to pass a value that fits.
void ObjectMigrationContext::stageTransform(const FieldKey& key, const Value& value) {
  requireActive();
  values::StateCell* cell = target_->cell(key);
  if (!cell) throw StateMigrationFailure("Transformed field is outside the target schema: " + key.toString());
  if (cell == source_->cell(key)) {
    // The field keeps its location: the transformed value goes into a cell
    // of the target's own, the source's cell stays as it was.
    values::RuntimeObjectState::replaceCell(
        *target_, key, std::make_shared<values::StateCell>(cell->type(), values::stateCellView(*cell)));
  }
  target_->put(key, value);
  // Only a field whose fingerprint changed is recorded. Transforming a field of unchanged type
  // therefore does not make hasExplicitChanges true.
  if (!sameFingerprint(source_->schema()->fingerprint(key), target_->schema()->fingerprint(key))) written_.add(key);
}

// Does nothing when the target type is not a declared one or the program has no parameter list for
// it. Otherwise the argument count must match before the bounds are looked at, since the loop
// indexes both lists together.
void ObjectMigrationContext::validateArguments() const {
  const values::AnnotationRuntime* annotations = targetInfo_->annotations();
  const core::ir::CoreTypePtr& type = target_->schema()->type();
  const auto* declared = type ? type->as<core::ir::CoreType::Declared>() : nullptr;
  const std::vector<core::ir::CoreTypeParameter>* parameters =
      annotations ? annotations->typeParameters(targetInfo_->definition()) : nullptr;
  if (!declared || !parameters) return;
  const std::vector<core::ir::CoreTypePtr>& arguments = declared->arguments();
  if (arguments.size() != parameters->size()) {
    throw StateMigrationFailure("Migration must provide the candidate generic arguments through replacement");
  }
  // Bounds may mention other parameters, so they are specialized with the full argument list
  // first. For parameters T and U with U bounded by T, the arguments Number and Int lead to the
  // check that Int passes as Number.
  const core::ir::CoreTypeSubstitutions substitutions = core::ir::openListSubstitutions(arguments);
  for (std::size_t i = 0; i < parameters->size(); ++i) {
    const std::optional<core::ir::CoreTypePtr>& bound = (*parameters)[i].upperBound();
    if (bound && !assignable((*bound)->substitute(substitutions), arguments[i])) {
      throw StateMigrationFailure("Migration candidate generic argument violates its bound");
    }
  }
}

bool ObjectMigrationContext::assignable(const core::ir::CoreTypePtr& fieldType,
                                        const core::ir::CoreTypePtr& valueType) const {
  return passes(targetInfo_->annotations(), fieldType, valueType);
}

// Looks only from the source side. Going from fields a and b to a and c is destructive because b
// is lost; going from a and b to a, b and c is not, provided that the kept types are migratable.
bool ObjectMigrationContext::destructive() const {
  const values::StateSchema& from = *source_->schema();
  const values::StateSchema& to = *target_->schema();
  if (from.requiresTypePlan(to)) return true;
  for (const auto& [key, type] : from.fieldTypes()) {
    const core::ir::CoreTypePtr* kept = to.fieldType(key);
    if (!kept || !core::identity::CoreRuntimeSchema::migratableFieldType(type, *kept)) return true;
  }
  return false;
}

bool ObjectMigrationContext::requiresConverter() const {
  if (destructive()) return true;
  values::ConfigurationMap configured = object_->configurationFor(targetInfo_);
  for (const values::FieldPlan& plan : targetInfo_->fields()) {
    const FieldKey key = plan.key();
    // A target field is a problem only if nothing can supply it: no value in the staged view, no
    // initializer and no configured value. This is how an added field can call for a converter
    // although nothing is lost.
    if (!target_->containsKey(key) && !plan.initializer() && !configured.find(key)) return true;
  }
  return false;
}

bool ObjectMigrationContext::shapeChanged() const {
  const values::StateSchema& from = *source_->schema();
  const values::StateSchema& to = *target_->schema();
  if (from.requiresTypePlan(to)) return true;
  // With equal counts, finding every source key in the target with an equal fingerprint proves
  // that the two sets of fields are the same. The order of the fields is not compared.
  if (from.fieldTypes().size() != to.fieldTypes().size()) return true;
  for (const auto& [key, type] : from.fieldTypes()) {
    const values::TypeFingerprint* theirs = to.fingerprint(key);
    if (!theirs || !from.fingerprint(key)->equals(*theirs)) return true;
  }
  return false;
}

void ObjectMigrationContext::write(const FieldKey& key, const core::ir::CoreTypePtr& fieldType, const Value& value) {
  requireActive();
  const core::ir::CoreTypePtr* declared = target_->schema()->fieldType(key);
  // The descriptor must equal the declared type exactly, so a stale one from another layout is
  // refused. The value below has more freedom and need only be assignable to that type.
  if (!declared || !fieldType || !(**declared == *fieldType)) {
    throw StateMigrationFailure("migration target field descriptor does not match: " + key.toString());
  }
  // Null depends on nullability alone, and only a value that is neither absent nor null is asked
  // for its runtime type.
  const bool refused = value.isAbsent() ||
                       (value.isNull() ? !fieldType->isNullable() : !assignable(fieldType, values::runtimeType(value)));
  if (refused) throw StateMigrationFailure("migration target field value does not match: " + key.toString());
  target_->put(key, values::copy(value));
  // The migration's value is the one that stays.
  if (object_->configurationFor(targetInfo_).find(key)) {
    values::stateStorage(const_cast<values::ConfigurationMap&>(object_->configuration())).remove(key);
  }
  written_.add(key);
}

// Meant to run last, after all staging, and changes nothing itself. The checks go from the old
// fields to the type arguments to the new fields, so the first failure names a source field before
// a target one.
void ObjectMigrationContext::validateCoverage() {
  requireActive();
  const values::StateSchema& from = *source_->schema();
  const values::StateSchema& to = *target_->schema();
  for (const auto& [key, type] : from.fieldTypes()) {
    if (sameType(&type, to.fieldType(key))) continue;
    // A retyped field is settled by a write as well as by a removal. A dropped one cannot be
    // written, since write refuses keys outside the target schema, so it needs remove or a whole
    // replacement.
    if (!consumed_.contains(key) && !written_.contains(key)) {
      throw StateMigrationFailure("migration has not consumed source field: " + key.toString());
    }
  }
  validateArguments();
  for (const auto& [key, type] : to.fieldTypes()) {
    // The view is asked and not the written set, because a kept field may already hold its value
    // without having been written by the migration.
    if (!target_->containsKey(key)) {
      throw StateMigrationFailure("migration has not initialized target field: " + key.toString());
    }
  }
}

}  // namespace vesk::interpreter::migration
