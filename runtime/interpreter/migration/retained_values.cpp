/*
 * Walks the graph of values reachable from a set of roots, first to decide whether an update may
 * go ahead and later to rebuild those values for their new types. The scan recurses through
 * children(), and the rebuild of sequences and sets takes its elements from there too. transform()
 * dispatches on the heap kind, and its helpers call it again for nested values. Results are kept
 * in the transaction's identity map, not in this class, so they outlast a short-lived
 * RetainedValues object.
 */
#include "runtime/interpreter/migration/retained_values.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/identity/type_relations.hpp"
#include "runtime/interpreter/migration/enum_migration_context.hpp"
#include "runtime/interpreter/migration/migration_policy.hpp"
#include "runtime/interpreter/migration/object_migration_context.hpp"
#include "runtime/interpreter/migration/program_state_migration.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/object_state.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/semantics.hpp"

namespace vesk::interpreter::migration {

namespace ir = core::ir;
using ir::CoreType;
using ir::CoreTypePtr;
using values::HeapKind;
using values::StateMigrationFailure;
using values::StateMigrationPending;
using values::Value;

namespace {

const CoreType::Declared* declaredOf(const CoreTypePtr& type) noexcept {
  return type ? type->as<CoreType::Declared>() : nullptr;
}

bool sameConstructor(const CoreType::Declared& a, const CoreType::Declared& b) {
  return *a.constructor() == *b.constructor();
}

// The elements of a list-like container as this transaction sees them.
template <class C>
std::vector<Value> elementsOf(const C& contents) {
  return std::vector<Value>(contents.begin(), contents.end());
}

}  // namespace

// The scan covers all roots before an iterator is judged, because a type found to be evolving
// under the last root can concern an iterator found under the first. Queuing comes last, so a
// failed check leaves none of the roots queued by this call.
void RetainedValues::include(const std::vector<Value>& roots) {
  Seen seen;
  Evolving evolving;
  std::vector<values::NativeIteratorValue*> iterators;
  for (const Value& root : roots) scanTypeEvolution(root, seen, evolving, iterators);
  for (values::NativeIteratorValue* iterator : iterators) {
    if (iterator->active() && typeUses(iterator->type(), evolving)) {
      throw StateMigrationPending("State update awaits an active iterator with an evolving element contract");
    }
  }
  std::unordered_set<const values::HeapValue*> visited;
  for (const Value& root : roots) transaction_.checkWritableHandles(root, visited);
  for (const Value& root : roots) transaction_.queueRetained(root);
}

void RetainedValues::scanTypeEvolution(const Value& value, Seen& seen, Evolving& evolving,
                                       std::vector<values::NativeIteratorValue*>& iterators) {
  if (value.isAbsent()) return;
  if (const values::HeapValue* heap = value.heap()) {
    // Marked before its children are visited, so a list that contains itself ends the recursion at
    // the second visit. Values without a heap part are not tracked.
    if (!seen.insert(heap).second) return;
  }
  auto addConstructor = [&](const CoreTypePtr& type) {
    const CoreType::Declared* declared = declaredOf(type);
    if (!declared) return;
    const auto same = [&](const ir::CoreTypeConstructorPtr& known) { return *known == *declared->constructor(); };
    if (std::none_of(evolving.begin(), evolving.end(), same)) evolving.push_back(declared->constructor());
  };
  const values::RunServices* execution = transaction_.execution();
  if (auto* iterator = value.as<values::NativeIteratorValue>()) {
    iterators.push_back(iterator);
  } else if (auto* object = value.as<values::ObjectValue>(); object && values::isValueObject(*object)) {
    // Value objects and enums are what can add a type; for other objects the scan just goes on to
    // what they hold.
    const CoreTypePtr type = object->type();
    if (object->state().shapeChanges(object->info(execution), type)) addConstructor(type);
  } else if (auto* enumeration = value.as<values::EnumValue>();
             enumeration && enumeration->annotations() && execution && execution->annotations()) {
    // The same enum type is fingerprinted twice, once by the annotations the value holds and once
    // by those of the current execution; a difference marks the type as evolving. If either is
    // missing, the comparison is skipped.
    const values::TypeFingerprintPtr before = enumeration->annotations()->typeFingerprint(enumeration->type());
    const values::TypeFingerprintPtr after = execution->annotations()->typeFingerprint(enumeration->type());
    if (!before->equals(*after)) addConstructor(enumeration->type());
  }
  for (const Value& child : children(value)) scanTypeEvolution(child, seen, evolving, iterators);
}

// Looks through the whole type, so an evolving type counts wherever it is nested: with E evolving,
// a function that returns a list of E is a use. A null type met on the way throws.
bool RetainedValues::typeUses(const CoreTypePtr& type, const Evolving& evolving) {
  if (!type) throw core::NullPointerFailure("type");
  switch (type->kind()) {
    case CoreType::Kind::DECLARED: {
      const auto& declared = *type->as<CoreType::Declared>();
      const auto same = [&](const ir::CoreTypeConstructorPtr& known) { return *known == *declared.constructor(); };
      if (std::any_of(evolving.begin(), evolving.end(), same)) return true;
      return std::any_of(declared.arguments().begin(), declared.arguments().end(),
                         [&](const CoreTypePtr& argument) { return typeUses(argument, evolving); });
    }
    case CoreType::Kind::REFERENCE: return typeUses(type->as<CoreType::Reference>()->target(), evolving);
    case CoreType::Kind::FUNCTION: {
      const auto& function = *type->as<CoreType::Function>();
      if (typeUses(function.returnType(), evolving)) return true;
      return std::any_of(function.parameterTypes().begin(), function.parameterTypes().end(),
                         [&](const CoreTypePtr& parameter) { return typeUses(parameter, evolving); });
    }
    case CoreType::Kind::PARAMETER:
    case CoreType::Kind::SPECIAL: return false;
  }
  return false;
}

std::vector<Value> RetainedValues::children(const Value& value) {
  if (value.isAbsent()) throw core::NullPointerFailure("value");
  std::vector<Value> out;
  const values::HeapValue* heap = value.heap();
  if (!heap) return out;
  switch (heap->heapKind()) {
    case HeapKind::OBJECT: {
      auto& object = *value.as<values::ObjectValue>();
      for (auto& [key, field] : object.cells()->entrySet()) out.push_back(std::move(field));
      // Configured values are reported next to the cells. A heap value present in both appears
      // twice, which the scan's `seen` set and the identity map of transform() absorb.
      for (const auto& [key, configured] : transaction_.storage(object.configuration()).entries()) {
        out.push_back(configured);
      }
      break;
    }
    case HeapKind::CLOSURE: {
      const auto& closure = *value.as<values::Closure>();
      if (!closure.receiver().isAbsent()) out.push_back(closure.receiver());
      for (const Value& captured : closure.captures()) out.push_back(captured);
      break;
    }
    case HeapKind::OPAQUE:
      if (const Value& owner = value.as<values::OpaqueValue>()->owner(); !owner.isAbsent()) out.push_back(owner);
      break;
    case HeapKind::RESOURCE:
      // The managed resource is a host object; what the guest reaches
      // through the value is its owner.
      if (const Value& owner = value.as<values::OpaqueResource>()->owner(); !owner.isAbsent()) out.push_back(owner);
      break;
    case HeapKind::ARRAY: out = elementsOf(value.as<values::ArrayValue>()->view()); break;
    case HeapKind::LIST: out = elementsOf(value.as<values::ListValue>()->view()); break;
    case HeapKind::STACK: out = elementsOf(value.as<values::StackValue>()->view()); break;
    case HeapKind::QUEUE: out = elementsOf(value.as<values::QueueValue>()->view()); break;
    case HeapKind::DEQUE: out = elementsOf(value.as<values::DequeValue>()->view()); break;
    case HeapKind::MAP:
      for (const auto& [key, entry] : value.as<values::MapValue>()->view().entries()) {
        out.push_back(key);
        out.push_back(entry);
      }
      break;
    case HeapKind::SET: out = elementsOf(value.as<values::SetValue>()->view().elements()); break;
    case HeapKind::ENUM: out = value.as<values::EnumValue>()->payload(); break;
    case HeapKind::PAIR: {
      const values::PairContents& pair = value.as<values::PairValue>()->view();
      out.assign(pair.begin(), pair.end());
      break;
    }
    default: break;
  }
  // Dropped here because callers hand the children on, and children() itself throws on an absent
  // value.
  std::erase_if(out, [](const Value& child) { return child.isAbsent(); });
  return out;
}

// The second entry makes a value that is already a result map to itself, so meeting it again in
// the same transaction is a lookup and not another rebuild. Scalars have no heap part and leave no
// entry.
void RetainedValues::record(const Value& from, const Value& to) {
  auto& transformed = transaction_.transformed();
  if (const values::HeapValue* heap = from.heap()) transformed[heap] = to;
  if (const values::HeapValue* heap = to.heap()) transformed[heap] = to;
}

Value RetainedValues::transform(const Value& value, const CoreTypePtr& target) {
  if (value.isAbsent()) return value;
  const values::HeapValue* heap = value.heap();
  if (!heap) {
    // Scalars and strings hold nothing and have no identity to record.
    validateType(target, value);
    return value;
  }
  auto& transformed = transaction_.transformed();
  // The stored result is checked again because the target can differ between uses: an object
  // shared by two fields is carried once but must suit both field types.
  if (auto found = transformed.find(heap); found != transformed.end()) {
    Value result = found->second;
    validateType(target, result);
    return result;
  }
  Value result;
  const HeapKind kind = heap->heapKind();
  if (kind == HeapKind::OBJECT) {
    result = transformObject(*value.as<values::ObjectValue>(), target);
  } else if (kind == HeapKind::ENUM) {
    result = transformEnum(value);
  } else if (kind == HeapKind::ARRAY || kind == HeapKind::LIST) {
    const CoreTypePtr type = containerType(static_cast<const values::ContainerValue*>(heap)->type(), target);
    const std::vector<Value> elements = children(value);
    values::Ref<values::ListValue> list;
    values::Ref<values::ArrayValue> array;
    if (kind == HeapKind::LIST) {
      list = values::newList(type);
      result = Value(list);
    } else {
      array = values::newArray(type);
      result = Value(array);
    }
    // Recorded while still empty, before the elements are carried. A list that holds itself then
    // finds the new list on the inner visit; recorded afterwards, it would recurse without end.
    record(value, result);
    const CoreTypePtr element = containerArgument(type, 0);
    for (const Value& item : elements) {
      Value carried = transform(item, element);
      (list ? list->write() : array->write()).push_back(std::move(carried));
    }
  } else if (kind == HeapKind::MAP) {
    const auto& source = *value.as<values::MapValue>();
    const CoreTypePtr type = containerType(source.type(), target);
    std::vector<std::pair<Value, Value>> entries;
    for (const auto& [key, entry] : source.view().entries()) entries.emplace_back(key, entry);
    auto map = values::makeRef<values::MapValue>(type);
    result = Value(map);
    record(value, result);
    for (const auto& [key, entry] : entries) {
      Value carriedKey = transform(key, containerArgument(type, 0));
      // Two distinct old keys may turn equal once carried. The update then fails here, before the
      // second key's entry is carried, instead of merging two entries into one.
      if (map->view().containsKey(carriedKey))
        throw StateMigrationFailure("State migration produces duplicate map keys");
      Value carried = transform(entry, containerArgument(type, 1));
      map->write().put(std::move(carriedKey), std::move(carried));
    }
  } else if (kind == HeapKind::SET) {
    const auto& source = *value.as<values::SetValue>();
    const CoreTypePtr type = containerType(source.type(), target);
    const std::vector<Value> elements = children(value);
    auto set = values::makeRef<values::SetValue>(type);
    result = Value(set);
    record(value, result);
    for (const Value& element : elements) {
      Value carried = transform(element, containerArgument(type, 0));
      if (!set->write().add(std::move(carried)))
        throw StateMigrationFailure("State migration produces duplicate set keys");
    }
  } else if (kind == HeapKind::STACK) {
    result = rebuildDeque<values::StackValue>(value, target);
  } else if (kind == HeapKind::QUEUE) {
    result = rebuildDeque<values::QueueValue>(value, target);
  } else if (kind == HeapKind::DEQUE) {
    result = rebuildDeque<values::DequeValue>(value, target);
  } else if (kind == HeapKind::PAIR) {
    const auto& source = *value.as<values::PairValue>();
    const CoreTypePtr type = containerType(source.type(), target);
    const values::PairContents parts = source.view();
    auto pair = values::newPair(type, Value::null(), Value::null());
    result = Value(pair);
    record(value, result);
    Value first = transform(parts[0], containerArgument(type, 0));
    values::pairFirst(*pair, std::move(first));
    Value second = transform(parts[1], containerArgument(type, 1));
    values::pairSecond(*pair, std::move(second));
  } else if (kind == HeapKind::CLOSURE) {
    // Its receiver and captured values stay as they are.
    result = value;
  } else {
    // The remaining kinds, such as opaque values and resources, keep their identity. Their
    // children are carried for the effect on objects that migrate in place and for the identity
    // map; the results are not written back into the value.
    result = value;
    record(value, result);
    for (const Value& child : children(value)) (void)transform(child, ir::WellKnownTypes::dynamicType());
  }
  record(value, result);
  validateType(target, result);
  return result;
}

// Appends in the order children() reports, so the elements keep their relative order. As in
// transform(), the new container is recorded before its elements are carried, which lets cycles
// end.
template <class D>
Value RetainedValues::rebuildDeque(const Value& value, const CoreTypePtr& target) {
  const D& source = *value.as<D>();
  const CoreTypePtr type = containerType(source.type(), target);
  const std::vector<Value> elements = children(value);
  auto rebuilt = values::makeRef<D>(type);
  const Value result(rebuilt);
  record(value, result);
  for (const Value& element : elements) {
    Value carried = transform(element, containerArgument(type, 0));
    rebuilt->write().push_back(std::move(carried));
  }
  return result;
}

Value RetainedValues::transformObject(values::ObjectValue& object, const CoreTypePtr& target) {
  // A value object is replaced by a copy, and the writes below go to that copy. Any other object
  // is migrated in place, so whoever else refers to it sees the new layout too.
  values::Ref<values::ObjectValue> carried =
      values::isValueObject(object) ? values::copyObject(object) : values::Ref<values::ObjectValue>(&object);
  const Value result(carried);
  record(Value(values::Ref<values::ObjectValue>(&object)), result);
  const CoreTypePtr current = carried->type();
  const CoreType::Declared* wanted = declaredOf(target);
  const CoreType::Declared* own = declaredOf(current);
  // Type arguments come from the target when it names the same constructor: an object of C<A>
  // bound for C<B> is laid out as C<B>. A dynamic or unrelated target leaves the object at its own
  // type.
  const CoreTypePtr type = wanted && own && sameConstructor(*wanted, *own) ? instanceType(target) : current;
  const values::AggregateInfoPtr info = carried->info(transaction_.execution());
  // Must come before the fields are read: it may stage a new layout, and the loop below walks the
  // fields of that one.
  layouts_.prepare(transaction_, *carried, info, type);

  // Null when this object has no migration in the transaction; its fields are then typed by its
  // current schema and written directly.
  auto* context = dynamic_cast<ObjectMigrationContext*>(transaction_.migration(carried->state()));
  const values::StateSchemaPtr schema =
      context ? context->targetView()->schema() : values::StateSchema::of(info, carried->type());
  const values::ViewMapPtr visible = carried->cells();
  for (const auto& [key, fieldType] : schema->fieldTypes()) {
    if (!visible->containsKey(key)) continue;
    const Value present = visible->get(key);
    Value moved = transform(present, fieldType);
    // An unchanged field is left alone, so an object whose parts all stay the same gets no writes
    // from this loop.
    if (moved.sameInstance(present)) continue;
    if (context) {
      context->stageTransform(key, moved);
    } else {
      carried->writeRawField(key, std::move(moved), info);
    }
  }
  if (context) context->validateCoverage();
  return result;
}

Value RetainedValues::transformEnum(const Value& value) {
  const values::RunServices* execution = transaction_.execution();
  if (!execution) throw core::IllegalStateFailure("retained enum values need an execution");
  const Value migrated = MigrationPolicy::migrateValue(value, *execution);
  // An interim entry: a payload that leads back to this enum stops at it. transform() replaces the
  // entry for `value` with the final enum once the payload is done.
  record(value, migrated);
  const auto& adopted = *migrated.as<values::EnumValue>();
  const values::AnnotationRuntime* current = execution->annotations();
  std::shared_ptr<const values::AnnotationRuntime::EnumShape> shape =
      current ? current->enumShape(adopted.definition()) : nullptr;
  // A missing annotation runtime, shape or variant all end as a null `fields`, so an enum whose
  // variant is gone from the current definitions fails here.
  const std::vector<CoreTypePtr>* fields = shape ? shape->variant(adopted.variantKey()) : nullptr;
  if (!fields) throw core::NoSuchElementFailure("No value present");
  if (!declaredOf(adopted.type())) throw core::InvalidArgumentFailure("enum type must be declared");
  std::vector<Value> payload;
  payload.reserve(adopted.payload().size());
  for (std::size_t i = 0; i < adopted.payload().size(); ++i) {
    // Payload values past the end of the shape's fields are carried as dynamic, which accepts them
    // unchecked: with two fields and three payload values, the one at index 2 takes this path.
    const CoreTypePtr fieldType = i < fields->size() ? EnumMigrationContext::payloadType(*fields, i, adopted.type())
                                                     : ir::WellKnownTypes::dynamicType();
    payload.push_back(transform(adopted.payload()[i], fieldType));
  }
  return Value(values::enumeration(adopted.definition(), adopted.type(), adopted.enumName(), adopted.variantKey(),
                                   std::move(payload), adopted.annotations()));
}

// The order of the tests matters: dynamic and existential targets take everything, null included,
// before nullability is asked. For other values the type relations decide; without an execution,
// annotations or relations the value passes.
void RetainedValues::validateType(const CoreTypePtr& target, const Value& value) const {
  if (!target) throw core::NullPointerFailure("target");
  if (*target == *ir::WellKnownTypes::dynamicType() || *target == *ir::WellKnownTypes::existentialType()) return;
  bool accepted = true;
  if (value.isNull()) {
    accepted = target->isNullable();
  } else if (const values::RunServices* execution = transaction_.execution()) {
    const values::AnnotationRuntime* annotations = execution->annotations();
    const core::identity::CoreTypeRelations* relations = annotations ? annotations->typeRelations() : nullptr;
    accepted = !relations || relations->isAssignable(target, values::runtimeType(value));
  }
  if (!accepted) {
    throw StateMigrationPending("State update cannot bind retained value to target type: " + target->toString());
  }
}

// The container's kind is kept: a list bound for a set type stays a list with its own type, and
// validateType() then decides whether the target takes it.
CoreTypePtr RetainedValues::containerType(const CoreTypePtr& own, const CoreTypePtr& target) {
  const CoreType::Declared* declared = declaredOf(own);
  if (!declared) return own;
  const CoreType::Declared* wanted = declaredOf(target);
  if (wanted && sameConstructor(*wanted, *declared)) return instanceType(target);
  return instanceType(own);
}

// The dynamic fallback lets the elements of a container without type arguments through
// validateType() unchecked. For a map, index 0 is the key type and index 1 the value type.
CoreTypePtr RetainedValues::containerArgument(const CoreTypePtr& type, std::size_t index) {
  const CoreType::Declared* declared = declaredOf(type);
  if (declared && index < declared->arguments().size()) return declared->arguments()[index];
  return ir::WellKnownTypes::dynamicType();
}

// Nullability describes the place that holds a value, while an instance is itself not null, so it
// is dropped here. A type that is null, not declared or already non-null comes back as the same
// pointer.
CoreTypePtr RetainedValues::instanceType(const CoreTypePtr& type) {
  const CoreType::Declared* declared = declaredOf(type);
  if (!declared || declared->nullability() == ir::CoreNullability::NON_NULL) return type;
  return std::make_shared<const CoreType::Declared>(declared->constructor(), declared->arguments(),
                                                    declared->category(), ir::CoreNullability::NON_NULL);
}

}  // namespace vesk::interpreter::migration
