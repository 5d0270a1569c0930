/*
 * Gives guest values their basic operations: copying, equality, hashing, size, run-time type and
 * text. An operation usually branches on the value's tag first and, for a heap value, on its heap
 * kind, then recurses through the elements. Copying is lazy where it can be: a container's copy
 * may share the buffer of its source, and copyElements separates the elements once one side
 * changes. Equality and hashing have to be changed together, because maps and sets need equal
 * values to have equal hashes. The state transaction and run services of the calling thread
 * influence which path copying and the value-object test take.
 */
#include "runtime/values/model/semantics.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "runtime/core/base/checks.hpp"
#include "runtime/core/base/text_form.hpp"
#include "runtime/core/base/utf16.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/object_value.hpp"

namespace vesk::values {

using core::ir::CoreType;
using core::ir::CoreTypePtr;
using core::ir::CoreValueCategory;
using Tag = Value::Tag;

namespace {

// Folds the upper 32 bits into the lower ones with an exclusive or, so both halves count. For
// 0x0000000100000002 the result is 1 ^ 2 = 3. The shift is done on 64 bits whatever the width of
// size_t, since shifting a 32-bit type by 32 would be undefined.
std::int32_t low32(std::size_t wide) noexcept {
  auto bits = static_cast<std::uint64_t>(wide);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits ^ (bits >> 32)));
}

// Follows the address, so the number holds only while the object lives and can differ from run to
// run. It suits kinds whose equality is identity and must not be stored or compared across runs.
std::int32_t identityHash(const void* pointer) noexcept { return low32(reinterpret_cast<std::uintptr_t>(pointer)); }

// Has to agree with equal, which compares numerically: 0.0 and -0.0 are equal but differ in their
// bits, so both give 0. The NaN patterns are folded into one number, although a NaN equals
// nothing, so that its hash does not depend on how it was computed.
std::int32_t floatHash(float value) noexcept {
  if (value == 0.0f) return 0;
  if (std::isnan(value)) return 0x7FC00000;
  return std::bit_cast<std::int32_t>(value);
}

// The 64-bit form of floatHash, with the same treatment of zeros and NaN. For 1.0 the bits are
// 0x3FF0000000000000, whose halves fold to 0x3FF00000.
std::int32_t doubleHash(double value) noexcept {
  if (value == 0.0) return 0;
  std::uint64_t bits = std::isnan(value) ? 0x7FF8000000000000ULL : std::bit_cast<std::uint64_t>(value);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits ^ (bits >> 32)));
}

// Kinds whose copy is the value itself: containers holding only these may
// share their buffer with the copy. An enum value is one: its payload holds
// its own copies of what it was made with, nothing writes it afterwards and
// it hands its elements out only as copies (EnumValue::field), observers do
// not descend into it and its equality and hash are those of its contents,
// so a copy would differ from it in nothing.
bool copyIsSelf(const Value& value) {
  HeapValue* heap = value.heap();
  if (!heap) return true;
  switch (heap->heapKind()) {
    case HeapKind::ARRAY:
    case HeapKind::LIST:
    case HeapKind::MAP:
    case HeapKind::SET:
    case HeapKind::STACK:
    case HeapKind::QUEUE:
    case HeapKind::DEQUE:
    case HeapKind::PAIR:
    case HeapKind::BUILDER:
    case HeapKind::OPAQUE: return false;
    // Objects of a value type are copied, while other objects are references, and their copy is
    // the same object.
    case HeapKind::OBJECT: return !isValueObject(*static_cast<ObjectValue*>(heap));
    // A kind not listed above counts as its own copy. A new kind whose contents can be changed
    // belongs in the list, and needs a case in copyHeapValue too, or two values would silently
    // share its changes.
    default: return true;
  }
}

template <class Sequence>
bool allShared(const Sequence& values) {
  // An empty sequence passes. One element that needs a real copy, such as a nested list, is enough
  // to fail the whole buffer, since a buffer is shared whole or not at all.
  return std::all_of(values.begin(), values.end(),
                     [](const Value& value) { return !value.isHeap() || copyIsSelf(value); });
}

// allShared of a buffer's elements, remembered in the buffer.
template <class B, class Scan>
bool sharable(const B& buffer, Scan&& scan) {
  // The answer is kept in the buffer and not in the value, so values that share the buffer also
  // share the result, and repeated copies of a long list scan it once for as long as the answer is
  // remembered.
  switch (buffer.selfCopies()) {
    case ContentsBuffer::SelfCopies::YES: return true;
    case ContentsBuffer::SelfCopies::NO: return false;
    case ContentsBuffer::SelfCopies::UNKNOWN: break;
  }
  const bool all = scan();
  buffer.rememberSelfCopies(all);
  return all;
}

// Whether a copy of `source` may share `buffer`, the contents it reads.
// Outside a state transaction it may, whatever the elements are (a side that
// changes shared contents first takes copies of the elements, see
// copyElements), unless the source is observed: its observers are subscribed
// to the very elements in its buffer, which must therefore stay its own.
// That case, and a transaction (whose snapshot would share elements with the
// staged contents that go on changing), share only buffers whose elements
// all copy as themselves.
template <class V, class B, class Scan>
bool shareable(const V& source, const B& buffer, Scan&& scan) {
  // The scan is skipped here, so a copy outside a transaction costs the same for ten elements as
  // for a million. The elements may then be nested containers that both sides hold until one of
  // them writes.
  if (!currentStateTransaction() && !source.observations()) return true;
  return sharable(buffer, std::forward<Scan>(scan));
}

// Serves arrays, lists, queues and deques. The copy keeps the source's type and either takes the
// shared buffer or gets new contents, filled front to back with copies of the elements; copy then
// decides anew for each nested container whether it can share.
template <class V>
Ref<V> copySequence(const V& source) {
  // The test, the sharing and the element loop work through this one handle, so they speak of the
  // same buffer.
  auto shared = source.storage().sharedView();
  if (shareable(source, *shared, [&] { return allShared(shared->contents); })) {
    return makeRef<V>(source.type(), shared);
  }
  typename V::Contents contents;
  for (const auto& element : shared->contents) contents.push_back(copy(element));
  return makeRef<V>(source.type(), std::move(contents));
}

// Follows the scheme of copySequence, but fills the new stack from its far end through write().
Ref<StackValue> copyStack(const StackValue& source) {
  auto shared = source.storage().sharedView();
  if (shareable(source, *shared, [&] { return allShared(shared->contents); })) {
    return makeRef<StackValue>(source.type(), shared);
  }
  auto result = makeRef<StackValue>(source.type());
  DequeContents& target = result->write();
  // Walking backwards while pushing to the front keeps the order. For [a, b, c] the target grows
  // as [c], [b, c], [a, b, c]. Changing only one of the two directions would turn the stack over.
  for (auto element = shared->contents.rbegin(); element != shared->contents.rend(); ++element) {
    target.push_front(copy(*element));
  }
  return result;
}

// The buffer may be shared when shareable allows it outright, or when each key and each value
// copies as itself. A single list among the values then forces a new map.
Ref<MapValue> copyMap(const MapValue& source) {
  auto shared = source.storage().sharedView();
  bool plain = shareable(source, *shared, [&] {
    return std::all_of(shared->contents.entries().begin(), shared->contents.entries().end(),
                       [](const auto& entry) { return copyIsSelf(entry.first) && copyIsSelf(entry.second); });
  });
  if (plain) return makeRef<MapValue>(source.type(), shared);
  auto result = makeRef<MapValue>(source.type());
  // mapPut copies the key and the value itself, so the originals are passed here; copying them
  // first would do the work twice.
  for (const auto& [key, value] : shared->contents.entries()) mapPut(*result, key, value);
  return result;
}

Ref<PairValue> copyPair(const PairValue& source) {
  auto shared = source.storage().sharedView();
  if (shareable(source, *shared, [&] { return allShared(shared->contents); })) {
    return makeRef<PairValue>(source.type(), shared);
  }
  // newPair stores what it is given without copying, so the copies have to be made here, unlike in
  // copyMap and copySet, whose helpers copy.
  Value first = copy(shared->contents[0]);
  Value second = copy(shared->contents[1]);
  return newPair(source.type(), std::move(first), std::move(second));
}

Ref<SetValue> copySet(const SetValue& source) {
  auto shared = source.storage().sharedView();
  if (shareable(source, *shared, [&] { return allShared(shared->contents.elements()); })) {
    return makeRef<SetValue>(source.type(), shared);
  }
  auto result = makeRef<SetValue>(source.type());
  // setAdd makes the copy of the element, so the original is handed over.
  for (const auto& element : shared->contents.elements()) setAdd(*result, element);
  return result;
}

// Starts a value object's hash from its type, so that objects of different types with equal fields
// tend to get different hashes. Both object hash functions below must start from this same number.
// The unsigned sum wraps on overflow, which is well defined.
std::uint32_t objectHashSeed(const CoreType& type) noexcept {
  return static_cast<std::uint32_t>(low32(type.hash())) + 0x71E83E4Bu;
}

// The hash of a value object through its views: its raw fields, taken in
// the hash order of the schema of cells().
std::int32_t sortedObjectHash(const ObjectValue& object) {
  // Goes from a position in the hash order to the field's key, and by that key to its raw value.
  // With seed s and two fields hashing to 1 and 2, the result is (s * 31 + 1) * 31 + 2, modulo
  // 2^32. The order matters, so it comes from the schema and not from the way the object was
  // built.
  ViewMapPtr cells = object.cells();
  const StateSchema& schema = *cells->schema();
  std::uint32_t h = objectHashSeed(*object.type());
  for (std::uint32_t position : schema.hashOrder()) {
    h = h * 31u + static_cast<std::uint32_t>(hash(object.rawField(schema.fieldTypes()[position].first)));
  }
  return static_cast<std::int32_t>(h);
}

// The same for an object settled at `view` (ObjectValue::settledView): its
// cells in that order.
std::int32_t settledObjectHash(const ViewMap& view) {
  // Uses the position directly as an index into the cells, which saves the lookup by key. Seed,
  // order and the factor 31 have to stay the same as in sortedObjectHash, because an object may be
  // hashed by either path.
  const StateSchema& schema = *view.schema();
  std::uint32_t h = objectHashSeed(*schema.type());
  for (std::uint32_t position : schema.hashOrder()) {
    h = h * 31u + static_cast<std::uint32_t>(hash(view.cells()[position]->stored().value));
  }
  return static_cast<std::int32_t>(h);
}

// Swaps the two halves, so 1 becomes 0x00010000. In a map's hash this keeps key and value apart:
// the entry 1 to 2 gives 0x00020001 and 2 to 1 gives 0x00010002. Without it both would give 3, and
// an entry whose key equals its value would add nothing.
std::int32_t rotate16(std::int32_t value) noexcept {
  return static_cast<std::int32_t>(std::rotl(static_cast<std::uint32_t>(value), 16));
}

}  // namespace

// ---------------------------------------------------------------------------

Value copyHeapValue(const Value& value) {
  // A value without a heap part is its own copy. For the rest this switch has to agree with
  // copyIsSelf: a kind that returns the value itself here must be reported as its own copy there,
  // because buffers are shared on the strength of that answer.
  HeapValue* heap = value.heap();
  if (!heap) return value;
  switch (heap->heapKind()) {
    case HeapKind::ARRAY: return copySequence(*static_cast<ArrayValue*>(heap));
    case HeapKind::LIST: return copySequence(*static_cast<ListValue*>(heap));
    case HeapKind::MAP: return copyMap(*static_cast<MapValue*>(heap));
    case HeapKind::SET: return copySet(*static_cast<SetValue*>(heap));
    case HeapKind::STACK: return copyStack(*static_cast<StackValue*>(heap));
    case HeapKind::QUEUE: return copySequence(*static_cast<QueueValue*>(heap));
    case HeapKind::DEQUE: return copySequence(*static_cast<DequeValue*>(heap));
    case HeapKind::PAIR: return copyPair(*static_cast<PairValue*>(heap));
    case HeapKind::ENUM: return value;  // its own copy (copyIsSelf)
    case HeapKind::BUILDER: {
      auto* source = static_cast<BuilderValue*>(heap);
      // A builder gets a new object made from its present text; the sharing test of the containers
      // is not used for it.
      return makeRef<BuilderValue>(source->type(), source->storage().view().view());
    }
    case HeapKind::OPAQUE: return static_cast<OpaqueValue*>(heap)->copy();
    case HeapKind::OBJECT: {
      auto* object = static_cast<ObjectValue*>(heap);
      // The tests run from cheap to general: first the quick refusal, then the settled view, and
      // only then the path that works out the object's type through its views.
      if (object->plainlyNoValueObject()) return value;
      // A settled object is a value object exactly when its schema's type
      // is a value type (see isValueObject).
      if (const ViewMap* settled = object->settledView()) {
        return settled->schema()->valueCategory() ? Value(ObjectValue::copySettled(*settled)) : value;
      }
      return isValueObject(*object) ? Value(copyObjectByViews(*object)) : value;
    }
    default: return value;
  }
}

// Makes a distinct enum value with the same definition, variant, payload and annotations, where
// copyHeapValue would return the source itself.
Ref<EnumValue> copyEnumByPayload(const EnumValue& source) {
  return makeRef<EnumValue>(source.definition(), source.type(), source.enumName(), source.variantKey(),
                            source.payload(), source.annotations());
}

// Copies a value the caller gives up. When this is the last reference, nobody is left who could
// tell the original from a copy, so the original is moved out. Where that is not certain the
// ordinary copy is made, so the shortcut changes the cost and not the result.
Value copyReleased(Value&& value) {
  HeapValue* heap = value.heap();
  if (!heap) return std::move(value);
  // A count of 1 means that `value` itself is the one holder. Inside a transaction the shortcut is
  // not taken, whatever the count.
  if (heap->referenceCount() == 1 && !currentStateTransaction()) {
    switch (heap->heapKind()) {
      case HeapKind::LIST:
        // Observers are tied to this very list and its elements, so an observed list must not pass
        // as a fresh copy and goes on to copyHeapValue.
        if (!static_cast<ListValue*>(heap)->observations()) return std::move(value);
        break;
      case HeapKind::MAP:
        if (!static_cast<MapValue*>(heap)->observations()) return std::move(value);
        break;
      case HeapKind::OBJECT:
        if (static_cast<ObjectValue*>(heap)->isOwnCopy()) return std::move(value);
        break;
      // Other kinds take the ordinary copy. Leaving a kind out here costs time but does no harm.
      default: break;
    }
  }
  return copyHeapValue(value);
}

// Offers copyIsSelf to callers outside this source. It is also true for values without a heap
// part, such as numbers and strings.
bool copiesAsItself(const Value& value) { return copyIsSelf(value); }

// The second half of a lazy copy. When two lists share the contents [[1]] and one of them is about
// to change, it needs its own inner list, or adding to that inner list would show in the other one
// too. Inner buffers can be shared again by copy, so the work is done one level at a time.
ListContents copyElements(const ListContents& contents) {
  ListContents out;
  out.reserve(contents.size());
  for (const auto& element : contents) out.push_back(copy(element));
  return out;
}

// Appending from front to back keeps the order of the source.
DequeContents copyElements(const DequeContents& contents) {
  DequeContents out;
  for (const auto& element : contents) out.push_back(copy(element));
  return out;
}

PairContents copyElements(const PairContents& contents) { return {copy(contents[0]), copy(contents[1])}; }

// The entries are put in again one by one, so each copied key is placed by its own hash. This
// relies on a copy being equal to its original and hashing like it.
MapContents copyElements(const MapContents& contents) {
  MapContents out;
  for (const auto& [key, value] : contents.entries()) out.put(copy(key), copy(value));
  return out;
}

// Elements are added one by one, under the same rule as the keys of a map: a copy must equal its
// original and have its hash.
SetContents copyElements(const SetContents& contents) {
  SetContents out;
  for (const auto& element : contents.elements()) out.add(copy(element));
  return out;
}

// The result is a separate vector in the same order. Elements that are references, such as objects
// of no value type, remain the same objects in both.
std::vector<Value> copyList(const std::vector<Value>& values) {
  std::vector<Value> out;
  out.reserve(values.size());
  for (const auto& value : values) out.push_back(copy(value));
  return out;
}

// Does not ask whether the object is of a value type; it copies in any case. Callers that want
// references left alone have to test first, as copyHeapValue does.
Ref<ObjectValue> copyObject(ObjectValue& object) {
  // A settled object's copy source is its published view, at the schema's
  // info and type, without configuration values: its cells by position.
  if (const ViewMap* settled = object.settledView()) return ObjectValue::copySettled(*settled);
  return copyObjectByViews(object);
}

Ref<ObjectValue> copyObjectByViews(ObjectValue& object) {
  // Values, info and type are taken together from one copy source, so they belong to the same
  // schema. Reading them from the object one after the other could mix two.
  CopySource source = object.state().copySource(object.selectedInfo(), object.type());
  std::vector<std::pair<FieldKey, Value>> fields;
  for (const auto& [key, value] : source.values->entrySet()) fields.emplace_back(key, copy(value));
  ConfigurationMap configuration;
  // The configuration is looked up for the info of the copy source, which need not be the selected
  // info passed in above. Its values are copied like the fields, so the new object shares no
  // changeable value container with the old one unnoticed.
  ConfigurationMap configured = object.configurationFor(source.info);
  for (const auto& [key, value] : configured.entries()) configuration.put(key, copy(value));
  return ObjectValue::create(source.info, source.type, fields, std::move(configuration));
}

bool isValueObject(const ObjectValue& object) {
  // A type that is not a declared one, for which as() gives null, does not count as a value type.
  auto ofValueCategory = [](const CoreType& type) {
    auto* declared = type.as<CoreType::Declared>();
    return declared && declared->category() == CoreValueCategory::VALUE;
  };
  // Every object passed by value asks this. Outside a transaction type()
  // answers the type of a schema the state registers (the published one or
  // another one of the applicable info) or, for an info without one, the
  // declared type: when none of those is a value type, the object is not a
  // value object, whatever info applies.
  if (object.plainlyNoValueObject()) return false;
  // Else, where type() would answer the published schema's type, it is read
  // in place.
  if (const RunServices* execution = currentRunServices()) {
    // Declared outside the condition so that whatever info() leaves in it stays alive while the
    // type is read through `published`.
    AggregateInfoPtr held;
    if (const CoreTypePtr* published = object.publishedType(object.info(execution, held), execution)) {
      return ofValueCategory(**published);
    }
  }
  // Reached when the thread has no current run or the object has no published type for it; type()
  // then works out the answer.
  return ofValueCategory(*object.type());
}

namespace {

// Whether a heap value compared with itself is certainly equal: kinds whose
// equality is identity, or whose contents cannot hold a number. Collections,
// pairs, enums and value objects may hold a NaN, which makes even the very
// same value unequal to itself, so they are compared element by element.
bool reflexive(const HeapValue& heap) {
  switch (heap.heapKind()) {
    case HeapKind::ARRAY:
    case HeapKind::LIST:
    case HeapKind::MAP:
    case HeapKind::SET:
    case HeapKind::STACK:
    case HeapKind::QUEUE:
    case HeapKind::DEQUE:
    case HeapKind::PAIR:
    case HeapKind::ENUM: return false;
    case HeapKind::OBJECT: return !isValueObject(static_cast<const ObjectValue&>(heap));
    default: return true;
  }
}

}  // namespace

// Numbers held inline have no identity: two Doubles are equal when they are
// numerically equal, so a NaN is unequal to every value, itself included.
// The same holds on every path that compares values (the operators, `when`
// entries, collection equality, map keys and set elements).
bool equal(const Value& left, const Value& right) {
  // Values of different tags are unequal with no numeric conversion, so Integer 1 does not equal
  // Long 1.
  if (left.tag() != right.tag()) return false;
  switch (left.tag()) {
    case Tag::ABSENT:
    case Tag::NULL_VALUE: return true;
    case Tag::BOOLEAN: return left.asBoolean() == right.asBoolean();
    case Tag::INTEGER: return left.asInteger() == right.asInteger();
    case Tag::LONG: return left.asLong() == right.asLong();
    case Tag::FLOAT: return left.asFloat() == right.asFloat();
    case Tag::DOUBLE: return left.asDouble() == right.asDouble();
    case Tag::CODE_POINT: return left.asCodePoint() == right.asCodePoint();
    case Tag::STRING: return left.asString() == right.asString();
    case Tag::HEAP: break;
  }
  HeapValue* a = left.heap();
  HeapValue* b = right.heap();
  // Skips the walk through the contents for the same object, but only where a NaN inside cannot
  // make it unequal to itself. For closures and native iterators this line is what makes them
  // equal to themselves.
  if (a == b && reflexive(*a)) return true;
  // A list and an array with the same elements are unequal. From here on both sides have the same
  // kind, which the casts below depend on.
  if (a->heapKind() != b->heapKind()) return false;
  switch (a->heapKind()) {
    case HeapKind::CLASS:
      // Compares the types by content, so two class values with separately built but equal types
      // are equal. The hash likewise uses the type's own hash.
      return *static_cast<ClassValue*>(a)->reflectedType() == *static_cast<ClassValue*>(b)->reflectedType();
    case HeapKind::ARRAY: return equalLists(static_cast<ArrayValue*>(a)->view(), static_cast<ArrayValue*>(b)->view());
    // Only the contents go into the comparison of containers. The element type a list was made
    // with has no part in it, so two empty lists of different types are equal.
    case HeapKind::LIST: return equalLists(static_cast<ListValue*>(a)->view(), static_cast<ListValue*>(b)->view());
    case HeapKind::MAP: return equalMaps(static_cast<MapValue*>(a)->view(), static_cast<MapValue*>(b)->view());
    case HeapKind::SET: return equalSets(static_cast<SetValue*>(a)->view(), static_cast<SetValue*>(b)->view());
    case HeapKind::STACK: return equalLists(static_cast<StackValue*>(a)->view(), static_cast<StackValue*>(b)->view());
    case HeapKind::QUEUE: return equalLists(static_cast<QueueValue*>(a)->view(), static_cast<QueueValue*>(b)->view());
    case HeapKind::DEQUE: return equalLists(static_cast<DequeValue*>(a)->view(), static_cast<DequeValue*>(b)->view());
    case HeapKind::PAIR: {
      auto* p = static_cast<PairValue*>(a);
      auto* q = static_cast<PairValue*>(b);
      return equal(pairFirst(*p), pairFirst(*q)) && equal(pairSecond(*p), pairSecond(*q));
    }
    case HeapKind::ENUM: return static_cast<EnumValue*>(a)->sameValue(*static_cast<EnumValue*>(b));
    case HeapKind::BUILDER:
      return static_cast<BuilderValue*>(a)->storage().view().view() ==
             static_cast<BuilderValue*>(b)->storage().view().view();
    case HeapKind::RANGE: {
      auto* r = static_cast<RangeValue*>(a);
      auto* s = static_cast<RangeValue*>(b);
      return r->start() == s->start() && r->end() == s->end() && r->step() == s->step();
    }
    case HeapKind::OPAQUE: return static_cast<OpaqueValue*>(a)->sameValue(*static_cast<OpaqueValue*>(b));
    // Two resource values are equal when they hold the same host object, which is why hash uses
    // the address of the host and not that of the wrapper.
    case HeapKind::RESOURCE: return static_cast<OpaqueResource*>(a)->host() == static_cast<OpaqueResource*>(b)->host();
    case HeapKind::OBJECT: return static_cast<ObjectValue*>(a)->sameValue(*static_cast<ObjectValue*>(b));
    case HeapKind::FIELD: return static_cast<FieldValue*>(a)->sameRecord(*static_cast<FieldValue*>(b));
    case HeapKind::FIELD_CONTEXT:
      return static_cast<FieldContextValue*>(a)->sameRecord(*static_cast<FieldContextValue*>(b));
    case HeapKind::FUNCTION_COMPLETION:
      return static_cast<FunctionCompletionValue*>(a)->sameRecord(*static_cast<FunctionCompletionValue*>(b));
    case HeapKind::PARAMETER: return static_cast<ParameterValue*>(a)->sameRecord(*static_cast<ParameterValue*>(b));
    case HeapKind::PARAMETER_CONTEXT:
      return static_cast<ParameterContextValue*>(a)->sameRecord(*static_cast<ParameterContextValue*>(b));
    case HeapKind::NATIVE_ITERATOR:
    // Two different objects get here, since one compared with itself was answered by the shortcut
    // above.
    case HeapKind::CLOSURE: return false;
  }
  // The switch has no default, so a new heap kind needs its own case; a kind without one ends in
  // this failure and is not taken as unequal.
  throw core::NoMatchingCaseFailure("unknown heap value kind");
}

// Looking in one direction is enough: the sizes match and keys are distinct, so when each left key
// is found on the right, nothing is left over there. Order has no influence, so {a: 1, b: 2}
// equals {b: 2, a: 1}.
bool equalMaps(const MapContents& left, const MapContents& right) {
  if (left.size() != right.size()) return false;
  for (const auto& [key, value] : left.entries()) {
    const Value* other = right.get(key);
    // A null pointer means that the key is missing. A key stored with the guest null value gives a
    // pointer to that value, so it is not confused with a missing key.
    if (!other || !equal(value, *other)) return false;
  }
  return true;
}

// As with maps, equal sizes and distinct elements make one direction sufficient.
bool equalSets(const SetContents& left, const SetContents& right) {
  if (left.size() != right.size()) return false;
  for (const auto& element : right.elements()) {
    if (!left.contains(element)) return false;
  }
  return true;
}

std::int32_t objectHash(const ObjectValue& object) {
  const ViewMap* settled = object.settledView();
  if (!settled) return objectHashByViews(object);
  // The schema decides between contents and address: two equal value objects must hash alike,
  // while another object is equal only to itself.
  const std::int32_t h = settled->schema()->valueCategory() ? settledObjectHash(*settled) : identityHash(&object);
#ifdef VESK_DEBUG_CHECKS
  // An object can be hashed as settled at one time and through its views at another. If the two
  // numbers differed, a map could lose a key it still holds, so debug builds compute both.
  if (h != objectHashByViews(object)) {
    throw core::IllegalStateFailure("positional value-object hash differs from the general path");
  }
#endif
  return h;
}

std::int32_t objectHashByViews(const ObjectValue& object) {
  return isValueObject(object) ? sortedObjectHash(object) : identityHash(&object);
}

// Equal values must get equal hashes; the reverse is not needed. Integer 5 and Long 5 both give 5
// and are still unequal. A new rule in equal needs its counterpart here.
std::int32_t hash(const Value& value) {
  switch (value.tag()) {
    case Tag::ABSENT: return 0;
    case Tag::NULL_VALUE: return 0x4E554C4C;
    case Tag::BOOLEAN: return value.asBoolean() ? 1231 : 1237;
    case Tag::INTEGER: return value.asInteger();
    case Tag::LONG: {
      auto bits = static_cast<std::uint64_t>(value.asLong());
      // Folds the halves, so small positive numbers keep their value while -1 becomes 0, since
      // both halves are all ones.
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits ^ (bits >> 32)));
    }
    case Tag::FLOAT: return floatHash(value.asFloat());
    case Tag::DOUBLE: return doubleHash(value.asDouble());
    case Tag::CODE_POINT: return value.asCodePoint();
    case Tag::STRING: return value.asString().hashCode();
    case Tag::HEAP: break;
  }
  HeapValue* heap = value.heap();
  switch (heap->heapKind()) {
    case HeapKind::CLASS: return low32(static_cast<ClassValue*>(heap)->reflectedType()->hash());
    case HeapKind::ARRAY: return orderedHash(0x41525259, static_cast<ArrayValue*>(heap)->view());
    case HeapKind::LIST: return orderedHash(0x4C495354, static_cast<ListValue*>(heap)->view());
    case HeapKind::MAP: {
      std::uint32_t h = 0x4D415000u;
      for (const auto& [key, entry] : static_cast<MapValue*>(heap)->view().entries()) {
        // Entries are added up, so the result does not depend on their order, just as equalMaps
        // ignores it. The rotation keeps the roles of key and value apart within an entry.
        h += static_cast<std::uint32_t>(hash(key) ^ rotate16(hash(entry)));
      }
      return static_cast<std::int32_t>(h);
    }
    case HeapKind::SET: {
      std::uint32_t h = 0x53455400u;
      for (const auto& element : static_cast<SetValue*>(heap)->view().elements()) {
        // A sum is the same in any order: the elements 1 and 2 add 3 whichever comes first. A
        // formula that multiplies between steps would break sets that are equal but were filled
        // differently.
        h += static_cast<std::uint32_t>(hash(element));
      }
      return static_cast<std::int32_t>(h);
    }
    case HeapKind::STACK: return orderedHash(0x53544143, static_cast<StackValue*>(heap)->view());
    case HeapKind::QUEUE: return orderedHash(0x51554555, static_cast<QueueValue*>(heap)->view());
    case HeapKind::DEQUE: return orderedHash(0x44455155, static_cast<DequeValue*>(heap)->view());
    case HeapKind::PAIR: {
      auto* pair = static_cast<PairValue*>(heap);
      // The factor makes the order count: (1, 2) gives 33 and (2, 1) gives 63.
      return static_cast<std::int32_t>(31u * static_cast<std::uint32_t>(hash(pairFirst(*pair))) +
                                       static_cast<std::uint32_t>(hash(pairSecond(*pair))));
    }
    case HeapKind::ENUM: return static_cast<EnumValue*>(heap)->valueHash();
    case HeapKind::BUILDER: return static_cast<BuilderValue*>(heap)->value().hashCode();
    case HeapKind::RANGE: {
      auto* range = static_cast<RangeValue*>(heap);
      // Mixes the three numbers that equal compares. Start 0, end 3 and step 1 lead from 1 to 31,
      // then 964, then 29885.
      std::uint32_t h = 1;
      h = 31u * h + static_cast<std::uint32_t>(range->start());
      h = 31u * h + static_cast<std::uint32_t>(range->end());
      h = 31u * h + static_cast<std::uint32_t>(range->step());
      return static_cast<std::int32_t>(h);
    }
    case HeapKind::OPAQUE: return static_cast<OpaqueValue*>(heap)->valueHash();
    case HeapKind::RESOURCE: return identityHash(static_cast<OpaqueResource*>(heap)->host().get());
    case HeapKind::OBJECT: return objectHash(*static_cast<ObjectValue*>(heap));
    case HeapKind::FIELD: return low32(static_cast<FieldValue*>(heap)->recordHash());
    case HeapKind::FIELD_CONTEXT: return low32(static_cast<FieldContextValue*>(heap)->recordHash());
    case HeapKind::FUNCTION_COMPLETION: return low32(static_cast<FunctionCompletionValue*>(heap)->recordHash());
    case HeapKind::PARAMETER: return low32(static_cast<ParameterValue*>(heap)->recordHash());
    case HeapKind::PARAMETER_CONTEXT: return low32(static_cast<ParameterContextValue*>(heap)->recordHash());
    case HeapKind::NATIVE_ITERATOR:
    case HeapKind::CLOSURE: return identityHash(heap);
  }
  throw core::NoMatchingCaseFailure("unknown heap value kind");
}

// ---------------------------------------------------------------------------

CoreTypePtr builtinDeclared(std::string_view name, std::vector<CoreTypePtr> arguments, CoreValueCategory category) {
  // Builds a new type object at each call, always non-null, so callers that need a type often
  // should keep it, as scalarType does.
  return std::make_shared<const CoreType::Declared>(
      std::make_shared<const core::ir::CoreTypeConstructor::Builtin>(core::ids::BuiltinTypeId(std::string(name))),
      std::move(arguments), category, core::ir::CoreNullability::NON_NULL);
}

const CoreTypePtr& scalarType(Tag tag) {
  // These types are built once, at the first call with any tag, and live until the program ends,
  // so a reference to them can be returned.
  static const CoreTypePtr boolean = builtinDeclared("std.core.Boolean", {}, CoreValueCategory::VALUE);
  static const CoreTypePtr string = builtinDeclared("std.core.String", {}, CoreValueCategory::VALUE);
  static const CoreTypePtr codePoint = builtinDeclared("std.core.CodePoint", {}, CoreValueCategory::VALUE);
  switch (tag) {
    case Tag::INTEGER: return core::ir::WellKnownTypes::integerType();
    case Tag::LONG: return core::ir::WellKnownTypes::longType();
    case Tag::FLOAT: return core::ir::WellKnownTypes::floatType();
    case Tag::DOUBLE: return core::ir::WellKnownTypes::doubleType();
    case Tag::BOOLEAN: return boolean;
    case Tag::STRING: return string;
    case Tag::CODE_POINT: return codePoint;
    // Absent, null and heap tags end here, as they name no scalar type.
    default: throw core::IllegalStateFailure("interface receiver has no builtin type");
  }
}

// An absent value fails as a null pointer. The guest null value has no heap part and goes to
// scalarType, which fails with an illegal state. Callers that may hold null have to test for it
// first.
CoreTypePtr runtimeType(const Value& value) {
  if (value.isAbsent()) throw core::NullPointerFailure();
  HeapValue* heap = value.heap();
  if (!heap) return scalarType(value.tag());
  switch (heap->heapKind()) {
    case HeapKind::CLASS: return static_cast<ClassValue*>(heap)->type();
    case HeapKind::FIELD: return static_cast<FieldValue*>(heap)->type();
    case HeapKind::FIELD_CONTEXT: return static_cast<FieldContextValue*>(heap)->type();
    // A function completion has no type to report, so callers must be ready for a null pointer, as
    // builtinType is.
    case HeapKind::FUNCTION_COMPLETION: return nullptr;
    case HeapKind::PARAMETER: return static_cast<ParameterValue*>(heap)->type();
    case HeapKind::PARAMETER_CONTEXT: return static_cast<ParameterContextValue*>(heap)->type();
    case HeapKind::ARRAY:
    case HeapKind::LIST:
    case HeapKind::MAP:
    case HeapKind::SET:
    case HeapKind::STACK:
    case HeapKind::QUEUE:
    case HeapKind::DEQUE:
    case HeapKind::PAIR:
    case HeapKind::BUILDER: return static_cast<ContainerValue*>(heap)->type();
    case HeapKind::RANGE: return static_cast<RangeValue*>(heap)->type();
    case HeapKind::NATIVE_ITERATOR: return static_cast<NativeIteratorValue*>(heap)->type();
    case HeapKind::OPAQUE: return static_cast<OpaqueValue*>(heap)->type();
    case HeapKind::RESOURCE: return static_cast<OpaqueResource*>(heap)->type();
    case HeapKind::OBJECT: return static_cast<ObjectValue*>(heap)->type();
    case HeapKind::ENUM: return static_cast<EnumValue*>(heap)->type();
    case HeapKind::CLOSURE: return static_cast<Closure*>(heap)->functionType();
  }
  throw core::NoMatchingCaseFailure("unknown heap value kind");
}

// Follows the run-time type to its constructor and answers only for a builtin one. Values of user
// types, and those without a type, end in the failure below.
core::ids::BuiltinTypeId builtinType(const Value& value) {
  CoreTypePtr type = runtimeType(value);
  if (type) {
    if (auto* declared = type->as<CoreType::Declared>()) {
      if (auto* builtin = declared->constructor()->as<core::ir::CoreTypeConstructor::Builtin>()) return builtin->id();
    }
  }
  throw core::IllegalStateFailure("interface receiver has no builtin type");
}

// Strings, containers other than pairs, ranges and builders have a size. The guest null value,
// numbers, pairs and objects fail with an illegal state, and an absent value fails as a null
// pointer.
std::int32_t size(const Value& value) {
  if (value.isAbsent()) throw core::NullPointerFailure();
  if (value.isString()) return value.asString().length();
  HeapValue* heap = value.heap();
  if (heap) {
    auto count = [](std::size_t n) { return static_cast<std::int32_t>(n); };
    switch (heap->heapKind()) {
      case HeapKind::ARRAY: return count(static_cast<ArrayValue*>(heap)->view().size());
      case HeapKind::LIST: return count(static_cast<ListValue*>(heap)->view().size());
      case HeapKind::MAP: return count(static_cast<MapValue*>(heap)->view().size());
      case HeapKind::SET: return count(static_cast<SetValue*>(heap)->view().size());
      case HeapKind::STACK: return count(static_cast<StackValue*>(heap)->view().size());
      case HeapKind::QUEUE: return count(static_cast<QueueValue*>(heap)->view().size());
      case HeapKind::DEQUE: return count(static_cast<DequeValue*>(heap)->view().size());
      case HeapKind::RANGE: return static_cast<RangeValue*>(heap)->size();
      case HeapKind::BUILDER: return count(static_cast<BuilderValue*>(heap)->storage().view().size());
      default: break;
    }
  }
  throw core::IllegalStateFailure("value has no size");
}

// Gives the bare text, with no quotes around strings. A code point appears as its character and
// not as its number, so 65 becomes "A".
std::string textForm(const Value& value) {
  switch (value.tag()) {
    case Tag::ABSENT: return "Void";
    case Tag::NULL_VALUE: return "null";
    case Tag::BOOLEAN: return value.asBoolean() ? "true" : "false";
    case Tag::INTEGER: return std::to_string(value.asInteger());
    case Tag::LONG: return std::to_string(value.asLong());
    case Tag::FLOAT: return core::javaFloatText(value.asFloat());
    case Tag::DOUBLE: return core::javaDoubleText(value.asDouble());
    case Tag::CODE_POINT: return GuestString::ofCodePoint(static_cast<char32_t>(value.asCodePoint())).toUtf8();
    case Tag::STRING: return value.asString().toUtf8();
    case Tag::HEAP: return value.heap()->toString();
  }
  throw core::NoMatchingCaseFailure("unknown value tag");
}

// ---------------------------------------------------------------------------

Ref<EnumValue> enumeration(core::ids::DefinitionId definition, CoreTypePtr type, std::string enumName,
                           std::string variantKey, std::vector<Value> payload, const AnnotationRuntime* annotations) {
  // Each payload element is checked before the value is made. The guest null value is allowed in a
  // payload, but an absent one is refused.
  for (const auto& element : payload) {
    if (element.isAbsent()) throw core::NullPointerFailure();
  }
  return makeRef<EnumValue>(definition, std::move(type), std::move(enumName), std::move(variantKey), std::move(payload),
                            annotations);
}

bool mapContains(const MapValue& map, const Value& key) { return map.view().containsKey(key); }

Value mapGet(const MapValue& map, const Value& key) {
  const Value* found = map.view().get(key);
  // The key must be present; a missing one is a failure and not a null answer. Callers that cannot
  // be sure use mapContains or mapGetOrNull.
  if (!found) throw core::IllegalStateFailure("map key lookup invariant violated");
  return *found;
}

Value mapGetOrNull(const MapValue& map, const Value& key) {
  const Value* found = map.view().get(key);
  // Null can mean a missing key or a stored null; mapContains tells them apart.
  return found ? *found : Value::null();
}

void mapPut(MapValue& map, const Value& key, const Value& value) {
  // Both copies are made before the map is opened for writing. The key or value may come from this
  // very map, or be the map itself, and is then copied as it was before the change. A failure
  // while copying also leaves the map untouched.
  Value copiedKey = copy(key);
  Value copiedValue = copy(value);
  map.write().put(std::move(copiedKey), std::move(copiedValue));
}

// Stores a copy, so that a later change to the caller's list, for example, cannot alter the hash
// of an element already in the set.
void setAdd(SetValue& set, const Value& element) { set.write().add(copy(element)); }

// Returns the stored element itself and not a copy; a caller that needs an independent value has
// to copy it.
Value pairFirst(const PairValue& pair) { return pair.view()[0]; }
Value pairSecond(const PairValue& pair) { return pair.view()[1]; }
// Stores the value as given, unlike mapPut and setAdd, so copying is up to the caller.
void pairFirst(PairValue& pair, Value value) { pair.write()[0] = std::move(value); }
void pairSecond(PairValue& pair, Value value) { pair.write()[1] = std::move(value); }

// Takes over the elements without copying them, and the same goes for newArray and newPair. The
// caller must pass values that are already its own, as copyPair does.
Ref<ListValue> newList(CoreTypePtr type, std::vector<Value> elements) {
  return makeRef<ListValue>(std::move(type), std::move(elements));
}
Ref<ArrayValue> newArray(CoreTypePtr type, std::vector<Value> elements) {
  return makeRef<ArrayValue>(std::move(type), std::move(elements));
}
Ref<PairValue> newPair(CoreTypePtr type, Value first, Value second) {
  return makeRef<PairValue>(std::move(type), PairContents{std::move(first), std::move(second)});
}

}  // namespace vesk::values
