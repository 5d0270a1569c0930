// Reflected fields: the field list of a class or value type as guest Field
// values, the type of a field seen from a concrete owner type, and reads,
// writes, copies and identities that go through the same state cells,
// interceptors and observers as field access in guest code.

#include "runtime/core/base/failure.hpp"
#include "runtime/core/identity/core_types.hpp"
#include "runtime/interpreter/program/annotation_runtime.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/semantics.hpp"

namespace vesk::interpreter {

namespace ir = core::ir;
using ir::CoreDefinition;

namespace {

constexpr const char* kNoValue = "No value present";
constexpr const char* kUndeclared = "reflected type must be declared";
constexpr const char* kReceiverMismatch = "field receiver does not match its declaring type";

const ir::CoreType::Declared* declaredOf(const CoreTypePtr& type) {
  return type ? type->as<ir::CoreType::Declared>() : nullptr;
}

const ir::CoreTypeConstructor::User* userOf(const ir::CoreType::Declared& type) {
  return type.constructor()->as<ir::CoreTypeConstructor::User>();
}

bool identityEqual(const values::HostObject& a, const values::HostObject& b) {
  return *static_cast<const FieldIdentityKey*>(a.get()) == *static_cast<const FieldIdentityKey*>(b.get());
}

std::int32_t identityHash(const values::HostObject& key) {
  return static_cast<std::int32_t>(static_cast<const FieldIdentityKey*>(key.get())->hash());
}

}  // namespace

bool FieldIdentityKey::operator==(const FieldIdentityKey& other) const {
  return *ownerType_ == *other.ownerType_ && owner_ == other.owner_ && field_ == other.field_ && value_ == other.value_;
}

bool FieldIdentityKey::equals(const core::execution::HostObject& other) const noexcept {
  const auto* key = dynamic_cast<const FieldIdentityKey*>(&other);
  try {
    return key && *this == *key;
  } catch (...) {
    return false;  // contents that cannot be compared are not equal
  }
}

std::size_t FieldIdentityKey::hash() const {
  std::size_t h = ownerType_->hash();
  h = h * 31 + owner_.hash();
  h = h * 31 + std::hash<std::string>{}(field_);
  return h * 31 + value_.hashCode();
}

std::string FieldIdentityKey::toString() const {
  return "FieldIdentityKey[ownerType=" + ownerType_->toString() + ", owner=" + owner_.toString() + ", field=" + field_ +
         ", value=" + values::textForm(value_.value()) + "]";
}

values::Ref<values::ListValue> ProgramAnnotationRuntime::fields(const CoreTypePtr& type,
                                                                const CoreTypePtr& listType) const {
  const auto* declared = declaredOf(type);
  if (!declared) throw core::InvalidArgumentFailure(kUndeclared);
  const auto* user = userOf(*declared);
  if (!user) throw core::InvalidArgumentFailure("fields require an aggregate type");
  const DefinitionId identity = resolveExternal(user->definition());
  auto structure = program_->structure(identity);
  if (!structure) throw core::NoSuchElementFailure(kNoValue);
  const auto* aggregate = (*structure)->as<CoreDefinition::Aggregate>();
  if (!aggregate || aggregate->aggregateKind() == ir::CoreAggregateKind::ANNOTATION) {
    throw core::InvalidArgumentFailure("fields require a class or value type");
  }
  auto info = infos_.find(identity);
  if (info == infos_.end()) throw core::IllegalStateFailure("aggregate reflection is not initialized");
  const auto* list = declaredOf(listType);
  if (!list || list->arguments().empty()) throw core::InvalidArgumentFailure(kUndeclared);
  const CoreTypePtr& element = list->arguments().front();

  // In layout order: inherited fields first.
  std::vector<Value> fields;
  fields.reserve(info->second->fields().size());
  for (const auto& plan : info->second->fields()) {
    fields.emplace_back(values::makeRef<values::FieldValue>(element, type, plan.owner(), plan.name(), plan.index(),
                                                            reflectedFieldType(plan, type),
                                                            values::ReflectionBinding(this, false)));
  }
  return values::newList(listType, std::move(fields));
}

CoreTypePtr ProgramAnnotationRuntime::reflectedFieldType(const values::FieldPlan& plan,
                                                         const CoreTypePtr& ownerType) const {
  const DefinitionId declaring = identity_->id(plan.owner().representative());
  auto structure = program_->structure(declaring);
  if (!structure) throw core::NoSuchElementFailure(kNoValue);
  const auto* aggregate = (*structure)->as<CoreDefinition::Aggregate>();
  if (!aggregate) throw core::ClassCastFailure("reflected field owner is not an aggregate: " + declaring.toString());
  const ir::CoreField* field = nullptr;
  for (const auto& candidate : aggregate->fields()) {
    if (candidate.ordinal() == plan.index()) {
      field = &candidate;
      break;
    }
  }
  if (!field) throw core::IllegalStateFailure("reflected field definition is absent");
  CoreTypePtr type = core::identity::CoreTypes::absolute(field->type(), declaring, *relations_);
  // The owner seen as the declaring aggregate gives the arguments of an
  // inherited field's parameters; a parameter beyond them stays itself.
  CoreTypePtr view = relations_->view(ownerType, declaring);
  const auto* seen = declaredOf(view);
  if (!seen) throw core::InvalidArgumentFailure("reflected field owner is not an ancestor");
  return type->substitute(ir::openListSubstitutions(seen->arguments()));
}

bool ProgramAnnotationRuntime::publicField(const values::FieldValue& field) const {
  auto info = infos_.find(identity_->id(field.owner().representative()));
  if (info != infos_.end()) {
    for (const auto& plan : info->second->fields()) {
      if (plan.name() == field.name()) return plan.publicField();
    }
  }
  throw core::NoSuchElementFailure(kNoValue);
}

values::ObjectValue& ProgramAnnotationRuntime::fieldReceiver(const values::FieldValue& field,
                                                             const Value& receiver) const {
  auto* object = receiver.as<values::ObjectValue>();
  if (!object) throw core::InvalidArgumentFailure(kReceiverMismatch);
  const CoreTypePtr current = object->type();
  const auto* owner = declaredOf(field.ownerType());
  if (!declaredOf(current) || !owner) throw core::InvalidArgumentFailure(kUndeclared);
  const auto* user = userOf(*owner);
  if (!user) throw core::ClassCastFailure("reflected field owner is a builtin type: " + field.ownerType()->toString());
  // The receiver seen as the owner type must be the owner type the field was
  // listed for, type arguments included.
  CoreTypePtr view = relations_->view(current, resolveExternal(user->definition()));
  if (!view || !(*view == *field.ownerType())) throw core::InvalidArgumentFailure(kReceiverMismatch);
  return *object;
}

Value ProgramAnnotationRuntime::readField(const values::FieldValue& field, const Value& receiver,
                                          const ExecutionState& state) const {
  values::ObjectValue& object = fieldReceiver(field, receiver);
  values::AggregateInfoPtr info = aggregateInfo(object.info()->definition());
  object.ensureLayout(info, &state);
  return values::copy(object.readField(field.key(), info, &state));
}

void ProgramAnnotationRuntime::writeField(const values::FieldValue& field, const Value& target, const Value& value,
                                          const ExecutionState& state) const {
  values::ObjectValue& object = fieldReceiver(field, target);
  const auto* type = declaredOf(object.type());
  if (!type || type->category() != ir::CoreValueCategory::IDENTITY) {
    throw core::InvalidArgumentFailure("field writing requires a mutable class target");
  }
  const bool fits = value.isNull() ? field.fieldType()->isNullable()
                                   : relations_->isAssignable(field.fieldType(), values::runtimeType(value));
  if (!fits) throw core::InvalidArgumentFailure("field value does not match its declared type");
  fieldWriter_.write(state, object, field.key(), value, aggregateInfo(object.info()->definition()));
}

void ProgramAnnotationRuntime::copyField(const values::FieldValue& field, const Value& target, const Value& source,
                                         const ExecutionState& state) const {
  writeField(field, target, readField(field, source, state), state);
}

Value ProgramAnnotationRuntime::fieldIdentity(const values::FieldValue& field, const Value& receiver,
                                              const CoreTypePtr& resultType, const ExecutionState& state) const {
  Value content = readField(field, receiver, state);
  if (content.isAbsent() || content.isNull()) {
    throw core::InvalidArgumentFailure("field identity requires a non-null value");
  }
  auto key = std::make_shared<FieldIdentityKey>(field.ownerType(), field.owner(), field.name(),
                                                values::RuntimeKey(values::copy(content)));
  auto identity = values::makeRef<values::OpaqueValue>(Value(), resultType, std::move(key), "FieldIdentity", nullptr);
  identity->setHostEquality(identityEqual, identityHash);
  return Value(std::move(identity));
}

}  // namespace vesk::interpreter
