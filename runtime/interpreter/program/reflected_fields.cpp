// Reflected fields: the field list of a class or value type as guest Field
// values, the type of a field seen from a concrete owner type, and reads,
// writes, copies and identities that go through the same state cells,
// interceptors and observers as field access in guest code.

#include <memory>
#include <typeinfo>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/identity/core_types.hpp"
#include "runtime/interpreter/program/annotation_runtime.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/values/model/object_state.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/semantics.hpp"

namespace vesk::interpreter {

namespace ir = core::ir;
using ir::CoreDefinition;

namespace {

constexpr const char* kNoFieldValue = "No value present";
constexpr const char* kUndeclared = "reflected type must be declared";
constexpr const char* kReceiverMismatch = "field receiver does not match its declaring type";

// A null type and a type that is not a declared one both answer nullptr, so callers need a single
// test for the two cases. The pointer aims into the given type and is good only while that type
// lives.
const ir::CoreType::Declared* reflectedDeclaration(const CoreTypePtr& type) {
  return type ? type->as<ir::CoreType::Declared>() : nullptr;
}

// Answers nullptr for a type with a builtin constructor, such as the std.core.List types built
// below. The argument must be non-null, so callers test the result of reflectedDeclaration first.
const ir::CoreTypeConstructor::User* userOf(const ir::CoreType::Declared& type) {
  return type.constructor()->as<ir::CoreTypeConstructor::User>();
}

// The result type of `fields()` as the contract writes it, List<Field<T, ?>>.
CoreTypePtr fieldListType(const CoreTypePtr& reflected) {
  // Made once, on the first call, and then shared by every list type. Initialization of a
  // function-local static is thread-safe, so this needs no lock of its own.
  static const CoreTypePtr existential =
      std::make_shared<const ir::CoreType::Special>(ir::CoreType::SpecialKind::EXISTENTIAL);
  return values::builtinDeclared(
      "std.core.List",
      {values::builtinDeclared("std.core.Field", {reflected, existential}, ir::CoreValueCategory::VALUE)},
      ir::CoreValueCategory::VALUE);
}

// Both arguments must hold a FieldIdentityKey, since static_cast does not check. That holds here
// because fieldIdentity installs this function and identityHash only on the opaque values that it
// builds around such a key.
bool identityEqual(const values::HostObject& a, const values::HostObject& b) {
  return *static_cast<const FieldIdentityKey*>(a.get()) == *static_cast<const FieldIdentityKey*>(b.get());
}

std::int32_t identityHash(const values::HostObject& key) {
  // The cast keeps the low 32 bits of the hash: 0x100000005 becomes 5. Equal keys still get equal
  // hashes, and unequal keys that collide are told apart by identityEqual.
  return static_cast<std::int32_t>(static_cast<const FieldIdentityKey*>(key.get())->hash());
}

}  // namespace

// The owner types are dereferenced, so two separately built but equal types match. The field's
// value is part of the key as well: the same field holding two different values gives two
// different keys.
bool FieldIdentityKey::operator==(const FieldIdentityKey& other) const {
  return *ownerType_ == *other.ownerType_ && owner_ == other.owner_ && field_ == other.field_ && value_ == other.value_;
}

core::execution::HostClassPtr FieldIdentityKey::hostClass() const {
  static const core::execution::HostClassPtr type =
      core::execution::HostClass::declare("FieldIdentityKey", core::execution::HostClass::Kind::Class);
  return type;
}

// An object of another class is simply not equal. The function is noexcept, so an exception from
// comparing the contents would end the process if it were not caught here.
bool FieldIdentityKey::equals(const core::execution::HostObject& other) const noexcept {
  const auto* key = dynamic_cast<const FieldIdentityKey*>(&other);
  try {
    return key && *this == *key;
  } catch (...) {
    return false;  // contents that cannot be compared are not equal
  }
}

// Combines the same four parts that operator== compares, so equal keys hash alike; a part added to
// one must be weighed for the other. With part hashes 1, 2, 3 and 4 the steps give 1, then 33,
// then 1026, then 31810. Overflow just wraps, as the arithmetic is unsigned.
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

// Looks in three steps: first by the address of the reflected type without taking reflectionLock_
// here, then in the shared table under the lock, and only then builds a new type. A hit in the
// table is remembered by address, so the next request with the same pointer ends at the first
// step.
CoreTypePtr ProgramAnnotationRuntime::classType(const CoreTypePtr& reflected) const {
  if (!reflected) throw core::NullPointerFailure("reflected");
  if (const CoreTypePtr* seen = knownClassTypes_.find(reflected.get())) return *seen;
  {
    // The inner block gives the lock up before the type is built, because the same lock is taken
    // again further down to store it.
    std::lock_guard lock(reflectionLock_);
    auto known = classTypes_.find(reflected);
    if (known != classTypes_.end()) {
      knownClassTypes_.remember(reflected, known->second);
      return known->second;
    }
  }
  static const ir::CoreTypeConstructorPtr constructor =
      std::make_shared<const ir::CoreTypeConstructor::Builtin>(core::ids::BuiltinTypeId("std.core.Class"));
  CoreTypePtr type = std::make_shared<const ir::CoreType::Declared>(
      constructor, std::vector<CoreTypePtr>{reflected}, ir::CoreValueCategory::VALUE, ir::CoreNullability::NON_NULL);
  std::lock_guard lock(reflectionLock_);
  // Once the table is full the new type is returned without being stored. Later requests for it
  // can then each answer a different object, so callers must compare class types by content and
  // not by address.
  if (classTypes_.size() >= kRememberedClassTypes) return type;
  // When another thread stored a type for this key in between, try_emplace leaves that entry in
  // place, and the stored one is returned instead of the one built here.
  const CoreTypePtr& stored = classTypes_.try_emplace(reflected, std::move(type)).first->second;
  knownClassTypes_.remember(reflected, stored);
  return stored;
}

std::shared_ptr<const ProgramAnnotationRuntime::ReflectedFields> ProgramAnnotationRuntime::reflectedFields(
    const CoreTypePtr& type) const {
  // A null type skips both lookups and fails below as an undeclared type, with an invalid-argument
  // failure. Failures are not remembered: a type that is refused goes through all the checks again
  // on the next request.
  if (type) {
    if (const auto* seen = knownReflectedFields_.find(type.get())) return *seen;
    std::lock_guard lock(reflectionLock_);
    auto known = reflectedFields_.find(type);
    if (known != reflectedFields_.end()) {
      knownReflectedFields_.remember(type, known->second);
      return known->second;
    }
  }
  const auto* declared = reflectedDeclaration(type);
  if (!declared) throw core::InvalidArgumentFailure(kUndeclared);
  const auto* user = userOf(*declared);
  if (!user) throw core::InvalidArgumentFailure("fields require an aggregate type");
  const DefinitionId identity = resolveExternal(user->definition());
  auto structure = program_->structure(identity);
  if (!structure) throw core::NoSuchElementFailure(kNoFieldValue);
  const auto* aggregate = (*structure)->as<CoreDefinition::Aggregate>();
  // Annotations are aggregates too, so the kind has to be tested apart from the cast.
  if (!aggregate || aggregate->aggregateKind() == ir::CoreAggregateKind::ANNOTATION) {
    throw core::InvalidArgumentFailure("fields require a class or value type");
  }
  auto info = infos_.find(identity);
  // The infos must have been set up for this definition before its fields are reflected. The entry
  // is not created on demand, so a missing one is an illegal state and not an empty field list.
  if (info == infos_.end()) throw core::IllegalStateFailure("aggregate reflection is not initialized");
  auto found = std::make_shared<ReflectedFields>();
  found->info = info->second;
  found->fieldTypes.reserve(info->second->fields().size());
  found->records.reserve(info->second->fields().size());
  // Builds fieldTypes and records in the order of the info's fields, so index i means the same
  // field in all three. The methods `fields` and `field` rely on that, and a skipped entry here
  // would give later fields the wrong type and record.
  for (const auto& plan : info->second->fields()) {
    found->fieldTypes.push_back(reflectedFieldType(plan, type));
    // One record per field of this type, handed to every Field value made for it. What one Field
    // value learns about cells and annotation answers is therefore found again by the others.
    found->records.push_back(std::make_shared<const ReflectedField>(*this));
  }
  found->listType = fieldListType(type);
  // Computed outside the lock; when two first requests meet, the first stored wins.
  std::lock_guard lock(reflectionLock_);
  // Returning the stored entry matters for more than memory: callers that kept their own losing
  // copy would hold separate records and would not share what is learned in them.
  const auto& stored = reflectedFields_.try_emplace(type, std::move(found)).first->second;
  knownReflectedFields_.remember(type, stored);
  return stored;
}

values::Ref<values::ListValue> ProgramAnnotationRuntime::fields(const CoreTypePtr& type,
                                                                const CoreTypePtr& listType) const {
  std::shared_ptr<const ReflectedFields> reflected = reflectedFields(type);
  // A caller without a list type gets the default List<Field<T, ?>>. A given list type is used as
  // it stands, and only its being a declared type with at least one argument is checked.
  const CoreTypePtr& resultType = listType ? listType : reflected->listType;
  const auto* list = reflectedDeclaration(resultType);
  if (!list || list->arguments().empty()) throw core::InvalidArgumentFailure(kUndeclared);
  // The first argument of the list type becomes the type of each Field value: for List<Field<Box,
  // ?>> that is Field<Box, ?>.
  const CoreTypePtr& element = list->arguments().front();

  // In layout order: inherited fields first.
  const auto& plans = reflected->info->fields();
  std::vector<Value> fields;
  fields.reserve(plans.size());
  for (std::size_t i = 0; i < plans.size(); ++i) {
    const values::FieldPlan& plan = plans[i];
    fields.emplace_back(values::makeRef<values::FieldValue>(
        element, type, plan.owner(), plan.name(), plan.index(), reflected->fieldTypes[i],
        values::ReflectionBinding(this, false), reflected->records[i]));
  }
  return values::newList(resultType, std::move(fields));
}

values::Ref<values::FieldValue> ProgramAnnotationRuntime::field(const CoreTypePtr& type,
                                                                const values::FieldKey& field) const {
  std::shared_ptr<const ReflectedFields> reflected = reflectedFields(type);
  const auto* list = reflectedDeclaration(reflected->listType);
  if (!list || list->arguments().empty()) throw core::InvalidArgumentFailure(kUndeclared);
  const auto& plans = reflected->info->fields();
  for (std::size_t i = 0; i < plans.size(); ++i) {
    const values::FieldPlan& plan = plans[i];
    // Matches on the whole key and not on the name alone. The search stops at the first match, and
    // a key that the type does not have ends in the illegal-state failure below.
    if (!(plan.key() == field)) continue;
    return values::makeRef<values::FieldValue>(list->arguments().front(), type, plan.owner(), plan.name(), plan.index(),
                                               reflected->fieldTypes[i], values::ReflectionBinding(this, false),
                                               reflected->records[i]);
  }
  throw core::IllegalStateFailure("reflected field definition is absent");
}

// Finds the field in its declaring aggregate and replaces that aggregate's type parameters by what
// the owner type gives for them. Say Box<T> declares `item: T` and TextBox extends Box<Text>: for
// owner TextBox the declaring aggregate is Box, the view is Box<Text>, and the field's type
// becomes Text.
CoreTypePtr ProgramAnnotationRuntime::reflectedFieldType(const values::FieldPlan& plan,
                                                         const CoreTypePtr& ownerType) const {
  const DefinitionId declaring = identity_->id(plan.owner().representative());
  auto structure = program_->structure(declaring);
  if (!structure) throw core::NoSuchElementFailure(kNoFieldValue);
  const auto* aggregate = (*structure)->as<CoreDefinition::Aggregate>();
  if (!aggregate) throw core::ClassCastFailure("reflected field owner is not an aggregate: " + declaring.toString());
  const ir::CoreField* field = nullptr;
  for (const auto& candidate : aggregate->fields()) {
    // The plan's index is compared with the ordinal inside the declaring aggregate, so it is not a
    // position in the full layout, where inherited fields come first.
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
  // A null view, which reflectedDeclaration passes on as nullptr, is reported here as an owner
  // that does not descend from the declaring aggregate.
  const auto* seen = reflectedDeclaration(view);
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
  throw core::NoSuchElementFailure(kNoFieldValue);
}

// Gives the receiver as an object or throws; reads and writes both pass through here before they
// touch a field. The returned reference is borrowed from the receiver value, which must stay alive
// while it is used.
values::ObjectValue& ProgramAnnotationRuntime::fieldReceiver(const values::FieldValue& field,
                                                             const Value& receiver) const {
  auto* object = receiver.as<values::ObjectValue>();
  if (!object) throw core::InvalidArgumentFailure(kReceiverMismatch);
  const CoreTypePtr current = object->type();
  const auto* owner = reflectedDeclaration(field.ownerType());
  if (!reflectedDeclaration(current) || !owner) throw core::InvalidArgumentFailure(kUndeclared);
  const auto* user = userOf(*owner);
  if (!user) throw core::ClassCastFailure("reflected field owner is a builtin type: " + field.ownerType()->toString());
  // The receiver seen as the owner type must be the owner type the field was
  // listed for, type arguments included.
  CoreTypePtr view = relations_->view(current, resolveExternal(user->definition()));
  // Compares the full type and not just the definition. A field listed for Box<Text> accepts a
  // Box<Text> and a subclass that extends Box<Text>, but refuses a Box<Number>.
  if (!view || !(*view == *field.ownerType())) throw core::InvalidArgumentFailure(kReceiverMismatch);
  return *object;
}

Value ProgramAnnotationRuntime::readField(const values::FieldValue& field, const Value& receiver,
                                          const ExecutionState& state) const {
  values::ObjectValue& object = fieldReceiver(field, receiver);
  values::AggregateInfoPtr info = aggregateInfoOf(object.info());
  // The object's read lays it out for `info` first.
  return values::copy(object.readField(field.key(), info, &state));
}

// The receiver, its category and the value are all checked before the writer is called, so a
// refused write leaves the object as it was.
void ProgramAnnotationRuntime::writeField(const values::FieldValue& field, const Value& target, const Value& value,
                                          const ExecutionState& state) const {
  values::ObjectValue& object = fieldReceiver(field, target);
  const auto* type = reflectedDeclaration(object.type());
  if (!type || type->category() != ir::CoreValueCategory::IDENTITY) {
    throw core::InvalidArgumentFailure("field writing requires a mutable class target");
  }
  // For null only the nullability of the field's type decides; any other value is tested by its
  // runtime type, so a subtype of the field's type is accepted.
  const bool fits = value.isNull() ? field.fieldType()->isNullable()
                                   : relations_->isAssignable(field.fieldType(), values::runtimeType(value));
  if (!fits) throw core::InvalidArgumentFailure("field value does not match its declared type");
  fieldWriter_.write(state, object, field.key(), value, aggregateInfoOf(object.info()));
}

void ProgramAnnotationRuntime::copyThroughAccess(const values::FieldValue& field, const Value& target,
                                                 const Value& source, const ExecutionState& state) const {
  // The read runs before any check on the target, so a bad source is the failure reported when
  // both are bad. Learning comes last because it counts on both receiver checks having passed,
  // which is also why the unchecked dereferences below cannot meet a null.
  writeField(field, target, readField(field, source, state), state);
  learnFieldCell(field, *source.as<values::ObjectValue>(), state);
  learnFieldCell(field, *target.as<values::ObjectValue>(), state);
}

// ---------------------------------------------------------------------------
// Direct copies
//
// A copy between objects whose states publish their cells directly (no
// observer, no configuration, no open transaction, the layout complete) is
// what the general path does: the receivers' layouts and types are those the
// remembered cell was learned under, so both receiver checks pass and both
// layout checks find nothing to do, a present value reads as it is stored,
// and a scalar the field's type and the cell take needs no check, no copy
// and no notification. Everything else takes the general path.

std::size_t ProgramAnnotationRuntime::FieldCellHash::of(const values::AggregateInfo* own,
                                                        const values::StateSchema* schema, const CoreTypePtr& ownerType,
                                                        const DefinitionOccurrenceId& owner,
                                                        const std::string& name) noexcept {
  // The info and the schema are hashed by address, the remaining parts by content. Objects with
  // different schemas therefore get separate cells even for the same field.
  std::size_t h = std::hash<const void*>{}(own);
  h = h * 31 + std::hash<const void*>{}(schema);
  h = h * 31 + ownerType->hash();
  h = h * 31 + owner.hash();
  return h * 31 + std::hash<std::string>{}(name);
}

void ProgramAnnotationRuntime::ReflectedField::rememberCell(const FieldCell& cell) const {
  // Another thread may have learned the same cell meanwhile.
  (void)cells_.add(std::make_unique<const FieldCell>(cell),
                   [&](const FieldCell& known) { return known.own == cell.own && known.schema == cell.schema; });
}

// Answers are matched by the address of the annotation type. An equal type held in another object
// gets an entry of its own, and a null type is not remembered.
void ProgramAnnotationRuntime::ReflectedField::rememberAnswer(const CoreTypePtr& annotationType, bool carried) const {
  if (!annotationType) return;
  (void)answers_.add(std::make_unique<const Answer>(Answer{annotationType, carried}),
                     [&](const Answer& known) { return known.type == annotationType; });
}

[[gnu::always_inline]] inline const ProgramAnnotationRuntime::FieldCell* ProgramAnnotationRuntime::fieldCell(
    const ReflectedField* record, const values::FieldValue& field, const values::ObjectValue& object) const {
  // Without a published schema there is no direct access, and nullptr sends the caller to the
  // general path. Otherwise the field's own record is asked first, and the shared table under the
  // lock only when the record has nothing.
  const values::StateSchema* schema = object.publishedSchema();
  if (!schema) return nullptr;
  if (record) {
    if (const FieldCell* known = record->cell(object.info().get(), schema)) [[likely]]
      return known;
  }
  return rememberedFieldCell(record, field, object, schema);
}

const ProgramAnnotationRuntime::FieldCell* ProgramAnnotationRuntime::rememberedFieldCell(
    const ReflectedField* record, const values::FieldValue& field, const values::ObjectValue& object,
    const values::StateSchema* schema) const {
  std::lock_guard lock(reflectionLock_);
  auto found =
      fieldCells_.find(FieldCellKey{object.info().get(), schema, field.ownerType(), field.owner(), field.name()});
  if (found == fieldCells_.end()) return nullptr;
  // Copies the hit into the field's record, so the next access through this record does not need
  // the lock.
  if (record) record->rememberCell(*found);
  return &*found;
}

// Remembers where the field's cell lies for objects with this info and schema, so that later
// copies can go directly. Each early return just learns nothing, and the copy that has already run
// is not affected.
void ProgramAnnotationRuntime::learnFieldCell(const values::FieldValue& field, const values::ObjectValue& object,
                                              const ExecutionState& state) const {
  if (values::currentStateTransaction() || values::currentRunServices() != &state || state.annotations() != this) {
    return;
  }
  const values::ViewMap* view = object.state().published().view.get();
  if (!view || !view->complete()) return;
  const values::StateSchemaPtr& schema = view->schema();
  values::AggregateInfoPtr info = aggregateInfoOf(object.info());
  if (!info || !schema->belongsTo(info.get())) return;
  // The receiver check just passed for the object's type: the schema's.
  const CoreTypePtr current = object.type();
  if (!current || !(current == schema->type() || *current == *schema->type())) return;
  const auto& cells = schema->fieldTypes();
  const values::FieldKey key = field.key();
  std::size_t position = 0;
  while (position < cells.size() && !(cells[position].first == key)) ++position;
  if (position == cells.size()) return;
  // Zero means that no direct write is allowed. The cell is still remembered, because it can serve
  // as the source of a copy, as for objects that are not of the identity category.
  std::uint32_t writable = 0;
  const auto* declared = reflectedDeclaration(current);
  // A write of an intercepted field always runs its interceptors.
  if (!info->intercepts(key) && declared && declared->category() == ir::CoreValueCategory::IDENTITY) {
    try {
      const std::uint32_t accepted = schema->acceptedScalarTags(position);
      // Sets one bit for each scalar tag that both the cell and the field's type accept. If the
      // cell accepts tags 3 and 5 but the field's type takes only tag 3, the mask is 1 << 3, which
      // is 8. The loop stops before HEAP, so heap values get no bit.
      for (auto tag = static_cast<unsigned>(Value::Tag::BOOLEAN); tag < static_cast<unsigned>(Value::Tag::HEAP);
           ++tag) {
        if (((accepted >> tag) & 1u) &&
            relations_->isAssignable(field.fieldType(), values::scalarType(static_cast<Value::Tag>(tag)))) {
          writable |= 1u << tag;
        }
      }
    } catch (...) {
      writable = 0;  // every write keeps its checks
    }
  }
  FieldCell cell{object.info(),     schema,   field.ownerType(), field.owner(), field.name(),
                 field.fieldType(), position, writable};
  // The record is filled before the limit of the shared table is tested, so a field with a record
  // still gains its cell when that table is full.
  if (const ReflectedField* record = recordOf(field)) record->rememberCell(cell);
  std::lock_guard lock(reflectionLock_);
  if (fieldCells_.size() < kRememberedFieldCells) fieldCells_.insert(std::move(cell));
}

// Answers true only when the copy is done. Each false comes before the single store at the end, so
// the target is unchanged and the caller can still run the whole copy through copyThroughAccess.
bool ProgramAnnotationRuntime::copyDirectly(const ReflectedField* record, const values::FieldValue& field,
                                            const Value& target, const Value& source,
                                            const ExecutionState& state) const {
  if (values::currentRunServices() != &state || state.annotations() != this) return false;
  auto* from = source.as<values::ObjectValue>();
  auto* to = target.as<values::ObjectValue>();
  if (!from || !to || to->host()) return false;
  const FieldCell* read = fieldCell(record, field, *from);
  if (!read) return false;
  const values::StateCell* cell = from->publishedCell(read->schema.get(), read->position);
  if (!cell) return false;
  const Value& stored = cell->stored().value;
  // An absent value is left to the general path, since only a present one reads exactly as it is
  // stored.
  if (stored.isAbsent()) return false;
  // When both objects share the info and the schema, the cell found for reading also gives the
  // position for writing, which saves a second lookup. Otherwise the target gets its own, and its
  // position may differ.
  const FieldCell* write = to->info().get() == read->own.get() && to->publishedSchema() == read->schema.get()
                               ? read
                               : fieldCell(record, field, *to);
  // The field's type as the cell was learned with decides what the write
  // may skip.
  if (!write || !write->writable(stored) ||
      !(write->fieldType == field.fieldType() || *write->fieldType == *field.fieldType())) {
    return false;
  }
  values::StateCell* into = to->publishedCell(write->schema.get(), write->position);
  if (!into) return false;
  into->store(values::CellValue{true, stored});
  return true;
}

// Reads the field through the normal access path and wraps owner type, owner, name and value in an
// opaque value. Two calls on equal contents give two separate objects that compare equal through
// the functions set below.
Value ProgramAnnotationRuntime::fieldIdentity(const values::FieldValue& field, const Value& receiver,
                                              const CoreTypePtr& resultType, const ExecutionState& state) const {
  Value content = readField(field, receiver, state);
  if (content.isAbsent() || content.isNull()) {
    throw core::InvalidArgumentFailure("field identity requires a non-null value");
  }
  auto key = std::make_shared<FieldIdentityKey>(field.ownerType(), field.owner(), field.name(),
                                                values::RuntimeKey(values::copy(content)));
  auto identity = values::makeRef<values::OpaqueValue>(Value(), resultType, std::move(key), "FieldIdentity", nullptr);
  // Has to be set before the value is handed out, so that every comparison and hash of it goes by
  // the key's contents.
  identity->setHostEquality(identityEqual, identityHash);
  return Value(std::move(identity));
}

}  // namespace vesk::interpreter
