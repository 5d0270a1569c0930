#include "runtime/interpreter/migration/object_migration_context.hpp"

#include <algorithm>

#include "runtime/core/base/checks.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/identity/runtime_schema.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/semantics.hpp"
#include "runtime/values/model/state_access.hpp"

namespace vesk::interpreter::migration {

using values::FieldKey;
using values::StateMigrationFailure;
using values::Value;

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
  sourceValues_ = source_->entrySet();
  // Construction values whose field keeps its type stand for the cell's.
  const values::AggregateInfoPtr& own = object_->info();
  const core::ir::CoreTypePtr current = object_->type();
  for (const auto& configured : object_->configuration().entries()) {
    const values::FieldKey& key = configured.first;
    if (!object_->state().sameFieldType(own, sourceInfo, current, key)) continue;
    auto found =
        std::find_if(sourceValues_.begin(), sourceValues_.end(), [&](const auto& entry) { return entry.first == key; });
    if (found != sourceValues_.end()) {
      found->second = configured.second;
    } else {
      sourceValues_.emplace_back(key, configured.second);
    }
  }
}

void ObjectMigrationContext::requireActive() const {
  if (!active_) throw StateMigrationFailure("migration state is no longer active");
}

namespace {

bool sameType(const core::ir::CoreTypePtr* a, const core::ir::CoreTypePtr* b) {
  return a && b && (*a == *b || **a == **b);
}

}  // namespace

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
    if (!target_->containsKey(key) && !plan.initializer() && !configured.find(key)) return true;
  }
  return false;
}

bool ObjectMigrationContext::shapeChanged() const {
  const values::StateSchema& from = *source_->schema();
  const values::StateSchema& to = *target_->schema();
  if (from.requiresTypePlan(to)) return true;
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
  if (!declared || !fieldType || !(**declared == *fieldType)) {
    throw StateMigrationFailure("migration target field descriptor does not match: " + key.toString());
  }
  const bool refused = value.isAbsent() || (value.isNull() && !fieldType->isNullable()) ||
                       core::failureOf([&] { target_->checkWrite(key, value); }) != nullptr;
  if (refused) throw StateMigrationFailure("migration target field value does not match: " + key.toString());
  target_->put(key, values::copy(value));
  // The migration's value is the one that stays.
  if (object_->configurationFor(targetInfo_).find(key)) {
    values::stateStorage(const_cast<values::ConfigurationMap&>(object_->configuration())).remove(key);
  }
  written_.add(key);
}

void ObjectMigrationContext::validateCoverage() {
  requireActive();
  const values::StateSchema& from = *source_->schema();
  const values::StateSchema& to = *target_->schema();
  for (const auto& [key, type] : from.fieldTypes()) {
    if (sameType(&type, to.fieldType(key))) continue;
    if (!consumed_.contains(key) && !written_.contains(key)) {
      throw StateMigrationFailure("migration has not consumed source field: " + key.toString());
    }
  }
  for (const auto& [key, type] : to.fieldTypes()) {
    if (!target_->containsKey(key)) {
      throw StateMigrationFailure("migration has not initialized target field: " + key.toString());
    }
  }
}

}  // namespace vesk::interpreter::migration
