#pragma once
// Value semantics: the one copy, equality, hash, run-time type and size of
// guest values, the construction of enum values, and the map and set
// primitives through which keys are stored.
//
// Copies of collections, pairs, enum payloads, builders and value objects are
// deep down to the first shared kind (class objects, resources, closures,
// native iterators, host objects). Collection and pair copies are
// copy-on-write at every level: the new value gets a new storage over the
// source's buffer, and whichever side writes first clones it with copies of
// the elements (themselves copy-on-write), so a copy costs O(1) however deep
// the value is. The elements of a buffer read through view() may therefore be
// shared with copies: change an element in place only after taking it from
// the storage's owned() contents (see Storage::shared).

#include <cstdint>
#include <vector>

#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/values/model/contents.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/value.hpp"

namespace vesk::values {

class ObjectValue;

// Scalars and strings are immutable: their copy is the value itself, with
// no call. Heap kinds go to copyHeapValue.
Value copyHeapValue(const Value& value);
inline Value copy(const Value& value) {
  if (!value.isHeap()) return value;
  return copyHeapValue(value);
}
// The general copy of an enum value: a new enum over copies of its payload.
// copy() answers the enum itself, which nothing can tell from this.
Ref<EnumValue> copyEnumByPayload(const EnumValue& source);
// The copy of a value its holder gives up. A list or map that no one else
// holds is its own copy wherever a copy would share its buffer (outside a
// state transaction, unobserved): the copy would be a second container over
// the same buffer, and the original would die with the holder's reference.
// So is a settled value object that no one else holds, alone with its state,
// made with the info and type of its layout, without host instance or field
// observers (ObjectValue::isOwnCopy): its copy would hold copies of what it
// holds, which nothing else reaches. Every other value is copied.
Value copyReleased(Value&& value);
// copy() of a value given up (a call's result, a temporary): copyReleased.
inline Value copy(Value&& value) {
  if (!value.isHeap()) return std::move(value);
  return copyReleased(std::move(value));
}
std::vector<Value> copyList(const std::vector<Value>& values);
template <class Sequence>
std::vector<Value> copyList(const Sequence& values) {
  std::vector<Value> out;
  out.reserve(values.size());
  for (const auto& value : values) out.push_back(copy(value));
  return out;
}
// Whether the copy of `value` is the value itself (scalars, strings, class
// objects, closures, resources ...), so that sharing it is harmless.
bool copiesAsItself(const Value& value);
// A value object's copy: by position when it is settled
// (ObjectValue::settledView), else from its copy source and configuration
// (copyObjectByViews, the general path, which makes the same copy).
Ref<ObjectValue> copyObject(ObjectValue& object);
Ref<ObjectValue> copyObjectByViews(ObjectValue& object);
bool isValueObject(const ObjectValue& object);
// hash() of an object: a value object's fields in hash order, read from
// its cells by position when it is settled (ObjectValue::settledView), else
// through its views (objectHashByViews, the general path, which answers the
// same; a Debug build checks it); a class object's identity.
std::int32_t objectHash(const ObjectValue& object);
std::int32_t objectHashByViews(const ObjectValue& object);

// equal(left, right) and hash(value) are declared in contents.hpp.
template <class A, class B>
bool equalLists(const A& left, const B& right) {
  if (left.size() != right.size()) return false;
  auto j = right.begin();
  for (auto i = left.begin(); i != left.end(); ++i, ++j) {
    if (!equal(*i, *j)) return false;
  }
  return true;
}
bool equalMaps(const MapContents& left, const MapContents& right);
bool equalSets(const SetContents& left, const SetContents& right);
template <class Sequence>
std::int32_t orderedHash(std::int32_t seed, const Sequence& values) {
  std::uint32_t h = static_cast<std::uint32_t>(seed);
  for (const auto& value : values) h = h * 31u + static_cast<std::uint32_t>(hash(value));
  return static_cast<std::int32_t>(h);
}

// The run-time type; "interface receiver has no builtin type" for the null
// value and kinds without one, a message-less null-pointer failure for absent.
core::ir::CoreTypePtr runtimeType(const Value& value);
core::ids::BuiltinTypeId builtinType(const Value& value);
// "value has no size" for kinds without one.
std::int32_t size(const Value& value);

// The shared non-null VALUE types of the scalars.
const core::ir::CoreTypePtr& scalarType(Value::Tag tag);
// A declared builtin type such as std.core.List<T>.
core::ir::CoreTypePtr builtinDeclared(std::string_view name, std::vector<core::ir::CoreTypePtr> arguments,
                                      core::ir::CoreValueCategory category);

// An enum value over copies of `payload` (see EnumValue); a payload given up
// by the caller keeps the values nobody else holds as their own copies.
Ref<EnumValue> enumeration(core::ids::DefinitionId definition, core::ir::CoreTypePtr type, std::string enumName,
                           std::string variantKey, std::vector<Value> payload, const AnnotationRuntime* annotations);

bool mapContains(const MapValue& map, const Value& key);
// "map key lookup invariant violated" when the key is missing.
Value mapGet(const MapValue& map, const Value& key);
Value mapGetOrNull(const MapValue& map, const Value& key);
void mapPut(MapValue& map, const Value& key, const Value& value);
void setAdd(SetValue& set, const Value& element);

Value pairFirst(const PairValue& pair);
Value pairSecond(const PairValue& pair);
void pairFirst(PairValue& pair, Value value);
void pairSecond(PairValue& pair, Value value);

// New empty values of each kind over fresh storages.
Ref<ListValue> newList(core::ir::CoreTypePtr type, std::vector<Value> elements = {});
Ref<ArrayValue> newArray(core::ir::CoreTypePtr type, std::vector<Value> elements = {});
Ref<PairValue> newPair(core::ir::CoreTypePtr type, Value first, Value second);

}  // namespace vesk::values
