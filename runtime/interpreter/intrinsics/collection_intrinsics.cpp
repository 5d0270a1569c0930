/*
 * Carries out the built-in collections' operations as plain functions of one shape: receiver,
 * arguments, type and call site. registerCollectionIntrinsics binds them to their intrinsic ids in
 * the table, through which the interpreter calls them. A typical change casts the receiver, checks
 * the index or emptiness on view(), copies the incoming value, and only then takes write(), so a
 * refused call leaves the collection as it was. Failures the guest can cause are raised at the
 * call site, while a wrong receiver or argument is an internal error. The functions keep no state
 * between calls; it all lives in the receiver's storage.
 */
#include "runtime/interpreter/intrinsics/collection_intrinsics.hpp"

#include <string>

#include "runtime/interpreter/intrinsics/collection_support.hpp"
#include "runtime/values/capacity.hpp"
#include "runtime/values/model/semantics.hpp"

namespace vesk::interpreter {

using core::abi::IntrinsicId;
using namespace collection_ops;
using values::ArrayValue;
using values::DequeValue;
using values::ListValue;
using values::MapValue;
using values::PairValue;
using values::QueueValue;
using values::SetValue;
using values::StackValue;

std::size_t CollectionBounds::index(const Value& index, std::size_t size, const RuntimeLocation* node) {
  if (!index.isInteger()) internalError("collection index is not an Integer");
  std::int32_t position = index.asInteger();
  // The sign is tested before the cast to an unsigned type. With 3 elements, 0 to 2 pass while -1
  // and 3 are refused; an empty collection refuses every index.
  if (position < 0 || static_cast<std::size_t>(position) >= size) {
    guestFailure(RuntimeErrorCode::INDEX_OUT_OF_BOUNDS,
                 "index " + std::to_string(position) + " is outside collection size " + std::to_string(size), node);
  }
  return static_cast<std::size_t>(position);
}

namespace collection_ops {

// This and the next two report a call that was put together wrongly, not a mistake of the guest,
// so they take no call site and raise internal errors.
void wrongReceiver(const char* typeName) { internalError(std::string("invalid ") + typeName + " receiver"); }
void missingArgument(std::size_t index) {
  internalError("intrinsic argument " + std::to_string(index) + " is missing");
}
void notAnInteger(std::size_t index) {
  internalError("intrinsic argument " + std::to_string(index) + " is not an Integer");
}

}  // namespace collection_ops

namespace {

// Does not return, so callers may read the front or back element right after the check without an
// else branch.
[[noreturn]] void empty(const char* typeName, const RuntimeLocation* node) {
  guestFailure(RuntimeErrorCode::EMPTY_COLLECTION, std::string(typeName) + " is empty", node);
}

// A size argument of Array.filled and List.filled.
std::int32_t filledSize(std::span<const Value> arguments, const RuntimeLocation* node) {
  std::int32_t size = integerAt(arguments, 0);
  // Only the lower bound needs a test: the upper one in the message is the largest value a 32-bit
  // Integer can hold.
  if (size < 0) guestFailure(RuntimeErrorCode::INVALID_ARGUMENT, "collection size is outside 0..2147483647", node);
  return size;
}

values::ListContents filledContents(std::int32_t size, const Value& value) {
  // The capacity is checked before reserve, so that the request is judged before its memory is
  // allocated. The value is then copied once per place, so that a change to one element that is a
  // container does not show up in the others.
  values::requireGuestCapacity(static_cast<std::size_t>(size), sizeof(Value));
  values::ListContents contents;
  contents.reserve(static_cast<std::size_t>(size));
  for (std::int32_t i = 0; i < size; ++i) contents.push_back(copyOf(value));
  return contents;
}

// ---- construction ----------------------------------------------------------

Value rangeConstruct(const Value&, std::span<const Value> arguments, const CoreTypePtr& type,
                     const RuntimeLocation* node) {
  std::int32_t start = integerAt(arguments, 0);
  std::int32_t end = integerAt(arguments, 1);
  std::int32_t step = 1;
  // An absent step and a null step both mean the default of 1; only a given one has to be an
  // Integer.
  if (arguments.size() > 2 && !arguments[2].isAbsent() && !arguments[2].isNull()) step = integerAt(arguments, 2);
  // With a step of zero a walk would never move off its start. Negative steps are accepted.
  if (step == 0) guestFailure(RuntimeErrorCode::INVALID_ARGUMENT, "range step must not be zero", node);
  return values::makeRef<values::RangeValue>(type, start, end, step);
}

// Makes an empty collection; the type comes from the call, since there is no receiver or element
// to take it from.
template <class V>
Value construct(const Value&, std::span<const Value>, const CoreTypePtr& type, const RuntimeLocation*) {
  return values::makeRef<V>(type);
}

Value pairConstruct(const Value&, std::span<const Value> arguments, const CoreTypePtr& type, const RuntimeLocation*) {
  // Both halves are copied before the pair is made, so that it does not share a container with the
  // caller's variables.
  Value first = copyOf(argumentAt(arguments, 0));
  Value second = copyOf(argumentAt(arguments, 1));
  return values::newPair(type, std::move(first), std::move(second));
}

Value arrayFilled(const Value&, std::span<const Value> arguments, const CoreTypePtr& type,
                  const RuntimeLocation* node) {
  std::int32_t size = filledSize(arguments, node);
  return values::makeRef<ArrayValue>(type, filledContents(size, argumentAt(arguments, 1)));
}

Value listFilled(const Value&, std::span<const Value> arguments, const CoreTypePtr& type, const RuntimeLocation* node) {
  std::int32_t size = filledSize(arguments, node);
  return values::makeRef<ListValue>(type, filledContents(size, argumentAt(arguments, 1)));
}

// ---- size ------------------------------------------------------------------

Value size(const Value& receiver, std::span<const Value>, const CoreTypePtr&, const RuntimeLocation* node) {
  // Ranges are counted apart because their bounds can span more than an Integer can count: from
  // -2147483648 to 2147483647 by 1 there are more than 2147483647 values. That overflow becomes a
  // guest failure at the call site.
  if (const auto* range = receiver.as<values::RangeValue>()) {
    try {
      return Value::integer(range->size());
    } catch (const core::ArithmeticOverflowFailure&) {
      guestFailure(RuntimeErrorCode::INVALID_ARGUMENT, "range size exceeds Integer", node);
    }
  }
  return Value::integer(values::size(receiver));
}

Value isEmpty(const Value& receiver, std::span<const Value>, const CoreTypePtr&, const RuntimeLocation*) {
  values::HeapValue* heap = receiver.heap();
  // A value that is not on the heap has no kind to switch on and falls through to the internal
  // error.
  if (heap) {
    switch (heap->heapKind()) {
      case values::HeapKind::LIST:
      case values::HeapKind::MAP:
      case values::HeapKind::SET:
      case values::HeapKind::STACK:
      case values::HeapKind::QUEUE:
      case values::HeapKind::DEQUE: return Value::boolean(values::size(receiver) == 0);
      // Any other kind, arrays and ranges among them, is refused here, even though size answers
      // for ranges.
      default: break;
    }
  }
  internalError("invalid isEmpty receiver");
}

// ---- arrays and lists ------------------------------------------------------

// An index read answers the element itself, not a copy, so that a member
// call on it changes the element in place (`xs[0].add(1)`). An element that
// is a container and sits in contents shared with a copy is taken from the
// receiver's own contents first, or the change would reach the copy too.
Value ownElement(auto& container, const Value& element, auto position) {
  // All three conditions must hold before the receiver takes contents of its own; otherwise the
  // element goes back as found. The callback has to look the place up again, because `element`
  // still refers to the shared contents.
  if (element.isHeap() && !values::copiesAsItself(element) && container.storage().shared()) {
    return position(container.storage().owned());
  }
  return element;
}

template <class V>
Value indexRead(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr&,
                const RuntimeLocation* node) {
  // One body serves arrays and lists, which both keep ListContents; the kind only picks the name
  // used in the error.
  V& sequence = receiverAs<V>(receiver, V::kKind == values::HeapKind::ARRAY ? "Array" : "List");
  const auto& contents = sequence.view();
  const std::size_t position = CollectionBounds::index(argumentAt(arguments, 0), contents.size(), node);
  // The position was checked against the shared contents and stays valid in the receiver's own,
  // which hold the same elements in the same order.
  return ownElement(sequence, contents[position],
                    [position](const values::ListContents& own) { return own[position]; });
}

template <class V>
Value indexWrite(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr&,
                 const RuntimeLocation* node) {
  V& sequence = receiverAs<V>(receiver, V::kKind == values::HeapKind::ARRAY ? "Array" : "List");
  std::size_t position = CollectionBounds::index(argumentAt(arguments, 0), sequence.view().size(), node);
  // The copy is made before write() is taken. If the value is the receiver itself, the copy may
  // share its contents, and write() must come later to separate the two; otherwise the store would
  // reach the copy as well.
  Value stored = copyOf(argumentAt(arguments, 1));
  sequence.write()[position] = std::move(stored);
  return Value();
}

Value listGet(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr&,
              const RuntimeLocation* node) {
  // Unlike an index read, this hands out a copy, so changing the result leaves the list alone.
  const auto& contents = receiverAs<ListValue>(receiver, "List").view();
  return copyOf(contents[CollectionBounds::index(argumentAt(arguments, 0), contents.size(), node)]);
}

Value listAdd(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr&, const RuntimeLocation*) {
  ListValue& list = receiverAs<ListValue>(receiver, "List");
  // Copied before write() for the same reason as in indexWrite: a list holding 1 and 2 that is
  // added to itself gains an element with just 1 and 2.
  Value element = copyOf(argumentAt(arguments, 0));
  list.write().push_back(std::move(element));
  return Value();
}

Value listRemoveAt(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr&,
                   const RuntimeLocation* node) {
  ListValue& list = receiverAs<ListValue>(receiver, "List");
  // The index is checked on the view, so a bad one fails before write() has a chance to copy
  // shared contents.
  std::size_t position = CollectionBounds::index(argumentAt(arguments, 0), list.view().size(), node);
  values::ListContents& contents = list.write();
  // The element is moved out before its place is erased, and the later ones shift down: taking
  // index 1 from a, b, c leaves a, c.
  Value removed = std::move(contents[position]);
  contents.erase(contents.begin() + static_cast<std::ptrdiff_t>(position));
  // Still a copy, because an earlier index read may have handed out this very element.
  return copyOf(removed);
}

Value listRemoveLast(const Value& receiver, std::span<const Value>, const CoreTypePtr&, const RuntimeLocation* node) {
  ListValue& list = receiverAs<ListValue>(receiver, "List");
  // Tested before write() and before back(), which is undefined on empty contents.
  if (list.view().empty()) empty("List", node);
  values::ListContents& contents = list.write();
  Value removed = std::move(contents.back());
  contents.pop_back();
  return copyOf(removed);
}

template <class V>
Value last(const Value& receiver, std::span<const Value>, const CoreTypePtr&, const RuntimeLocation* node) {
  const char* typeName = V::kKind == values::HeapKind::ARRAY ? "Array" : "List";
  const auto& contents = receiverAs<V>(receiver, typeName).view();
  if (contents.empty()) empty(typeName, node);
  return copyOf(contents.back());
}

// Builds a new collection with the source's own type, not the type passed to the call, and leaves
// the source as it was: 1, 2, 3 gives 3, 2, 1. Empty contents give an empty collection.
template <class V>
Value reversed(const Value& receiver, std::span<const Value>, const CoreTypePtr&, const RuntimeLocation*) {
  const V& source = receiverAs<V>(receiver, V::kKind == values::HeapKind::ARRAY ? "Array" : "List");
  const auto& contents = source.view();
  values::ListContents out;
  out.reserve(contents.size());
  for (auto element = contents.rbegin(); element != contents.rend(); ++element) out.push_back(copyOf(*element));
  return values::makeRef<V>(source.type(), std::move(out));
}

// ---- maps ------------------------------------------------------------------

Value mapPut(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr&, const RuntimeLocation*) {
  // Registered for both MAP_PUT and MAP_INDEX_WRITE, so a change here affects both forms.
  values::mapPut(receiverAs<MapValue>(receiver, "Map"), argumentAt(arguments, 0), argumentAt(arguments, 1));
  return Value();
}

Value mapGet(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr&, const RuntimeLocation*) {
  const Value* found = receiverAs<MapValue>(receiver, "Map").view().get(argumentAt(arguments, 0));
  // A missing key answers null rather than failing. Where null can also be a stored value, only
  // mapContainsKey tells the two apart.
  return found ? copyOf(*found) : Value::null();
}

Value mapContainsKey(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr&,
                     const RuntimeLocation*) {
  return Value::boolean(receiverAs<MapValue>(receiver, "Map").view().containsKey(argumentAt(arguments, 0)));
}

Value mapIndexRead(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr&,
                   const RuntimeLocation* node) {
  MapValue& map = receiverAs<MapValue>(receiver, "Map");
  const Value& key = argumentAt(arguments, 0);
  const Value* found = map.view().get(key);
  if (!found) guestFailure(RuntimeErrorCode::MISSING_MAP_KEY, "map key does not exist", node);
  // The second lookup is dereferenced without a check, which holds because the key was just found
  // and the receiver's own contents have the same entries.
  return ownElement(map, *found, [&key](const values::MapContents& own) { return *own.get(key); });
}

Value mapRemove(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr&, const RuntimeLocation*) {
  MapValue& map = receiverAs<MapValue>(receiver, "Map");
  const Value& key = argumentAt(arguments, 0);
  // Only a present key is worth a write (which may copy the contents).
  if (!map.view().containsKey(key)) return Value::boolean(false);
  map.write().remove(key);
  return Value::boolean(true);
}

// ---- sets ------------------------------------------------------------------

Value setAdd(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr&, const RuntimeLocation*) {
  SetValue& set = receiverAs<SetValue>(receiver, "Set");
  const Value& element = argumentAt(arguments, 0);
  // An equal element already present stays in place, and nothing is copied or written. Adding 2 to
  // a set of 1 and 2 answers false; adding 3 answers true.
  if (set.view().contains(element)) return Value::boolean(false);
  Value stored = copyOf(element);
  set.write().add(std::move(stored));
  return Value::boolean(true);
}

Value setContains(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr&, const RuntimeLocation*) {
  return Value::boolean(receiverAs<SetValue>(receiver, "Set").view().contains(argumentAt(arguments, 0)));
}

Value setRemove(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr&, const RuntimeLocation*) {
  SetValue& set = receiverAs<SetValue>(receiver, "Set");
  const Value& element = argumentAt(arguments, 0);
  // As in mapRemove, an absent element is answered from the view, without asking for write access.
  if (!set.view().contains(element)) return Value::boolean(false);
  set.write().remove(element);
  return Value::boolean(true);
}

// ---- stacks, queues and deques (head first; a stack's top is the head) -----

template <class V>
constexpr const char* dequeName() {
  // Picks the name for error messages at compile time; a type that is neither a stack nor a queue
  // is called a Deque.
  if constexpr (V::kKind == values::HeapKind::STACK) return "Stack";
  if constexpr (V::kKind == values::HeapKind::QUEUE) return "Queue";
  return "Deque";
}

// Serves the stack's push and the deque's addFirst. Pushing 1 and then 2 leaves 2 at the head,
// where removeFirst takes it first.
template <class V>
Value addFirst(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr&, const RuntimeLocation*) {
  V& deque = receiverAs<V>(receiver, dequeName<V>());
  Value element = copyOf(argumentAt(arguments, 0));
  deque.write().push_front(std::move(element));
  return Value();
}

// Serves the queue's add and the deque's addLast. Adding 1 and then 2 leaves 1 at the head, so a
// queue gives its elements back in order of arrival.
template <class V>
Value addLast(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr&, const RuntimeLocation*) {
  V& deque = receiverAs<V>(receiver, dequeName<V>());
  Value element = copyOf(argumentAt(arguments, 0));
  deque.write().push_back(std::move(element));
  return Value();
}

template <class V>
Value removeFirst(const Value& receiver, std::span<const Value>, const CoreTypePtr&, const RuntimeLocation* node) {
  V& deque = receiverAs<V>(receiver, dequeName<V>());
  // The emptiness test must precede front() and pop_front(), neither of which is defined on empty
  // contents.
  if (deque.view().empty()) empty(dequeName<V>(), node);
  values::DequeContents& contents = deque.write();
  // Moved out first, since pop_front destroys the element in its place.
  Value removed = std::move(contents.front());
  contents.pop_front();
  return copyOf(removed);
}

template <class V>
Value removeLast(const Value& receiver, std::span<const Value>, const CoreTypePtr&, const RuntimeLocation* node) {
  V& deque = receiverAs<V>(receiver, dequeName<V>());
  if (deque.view().empty()) empty(dequeName<V>(), node);
  values::DequeContents& contents = deque.write();
  Value removed = std::move(contents.back());
  contents.pop_back();
  return copyOf(removed);
}

template <class V>
Value peekFirst(const Value& receiver, std::span<const Value>, const CoreTypePtr&, const RuntimeLocation* node) {
  // Only reads, so the element stays where it is and the caller gets a copy of it.
  const auto& contents = receiverAs<V>(receiver, dequeName<V>()).view();
  if (contents.empty()) empty(dequeName<V>(), node);
  return copyOf(contents.front());
}

template <class V>
Value peekLast(const Value& receiver, std::span<const Value>, const CoreTypePtr&, const RuntimeLocation* node) {
  const auto& contents = receiverAs<V>(receiver, dequeName<V>()).view();
  if (contents.empty()) empty(dequeName<V>(), node);
  return copyOf(contents.back());
}

// ---- pairs -----------------------------------------------------------------

template <std::size_t Slot>
Value pairRead(const Value& receiver, std::span<const Value>, const CoreTypePtr&, const RuntimeLocation*) {
  // The slot is fixed when the operation is registered, 0 for the first half and 1 for the second,
  // so there is no index to check.
  return copyOf(receiverAs<PairValue>(receiver, "Pair").view()[Slot]);
}

// A member store passes the new value last (alone, or after the place of
// an index it does not have).
template <std::size_t Slot>
Value pairWrite(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr&, const RuntimeLocation*) {
  PairValue& pair = receiverAs<PairValue>(receiver, "Pair");
  // With one argument the value is at 0, with two at 1. An empty list is asked for argument 0,
  // because size() - 1 would wrap around to a huge index.
  Value stored = copyOf(argumentAt(arguments, arguments.empty() ? 0 : arguments.size() - 1));
  pair.write()[Slot] = std::move(stored);
  return Value();
}

}  // namespace

// Operations that change their receiver go in through mutating, the others through direct. A new
// one that changes its receiver must use mutating too, or it would run outside the protocol that
// informs observers.
void registerCollectionIntrinsics(IntrinsicTable& table) {
  using I = IntrinsicId;

  direct<rangeConstruct>(table, I::RANGE_CONSTRUCT);
  direct<construct<ArrayValue>>(table, I::ARRAY_CONSTRUCT);
  direct<construct<ListValue>>(table, I::LIST_CONSTRUCT);
  direct<construct<MapValue>>(table, I::MAP_CONSTRUCT);
  direct<construct<SetValue>>(table, I::SET_CONSTRUCT);
  direct<construct<StackValue>>(table, I::STACK_CONSTRUCT);
  direct<construct<QueueValue>>(table, I::QUEUE_CONSTRUCT);
  direct<construct<DequeValue>>(table, I::DEQUE_CONSTRUCT);
  direct<pairConstruct>(table, I::PAIR_CONSTRUCT);

  // These two ids are shared by several kinds of collection, so their functions look at the
  // receiver's kind at run time.
  direct<size>(table, I::SIZE);
  direct<isEmpty>(table, I::IS_EMPTY);

  mutating<listAdd>(table, I::LIST_ADD);
  direct<listGet>(table, I::LIST_GET);
  mutating<listRemoveAt>(table, I::LIST_REMOVE_AT);
  direct<arrayFilled>(table, I::ARRAY_FILLED);
  direct<last<ArrayValue>>(table, I::ARRAY_LAST);
  direct<reversed<ArrayValue>>(table, I::ARRAY_REVERSED);
  direct<listFilled>(table, I::LIST_FILLED);
  direct<last<ListValue>>(table, I::LIST_LAST);
  mutating<listRemoveLast>(table, I::LIST_REMOVE_LAST);
  direct<reversed<ListValue>>(table, I::LIST_REVERSED);

  mutating<mapPut>(table, I::MAP_PUT);
  direct<mapGet>(table, I::MAP_GET);
  direct<mapContainsKey>(table, I::MAP_CONTAINS_KEY);
  mutating<mapRemove>(table, I::MAP_REMOVE);

  mutating<setAdd>(table, I::SET_ADD);
  direct<setContains>(table, I::SET_CONTAINS);
  mutating<setRemove>(table, I::SET_REMOVE);

  // Push, pop and peek must all work on the same end, the head; moving just one of them would
  // break last in, first out.
  mutating<addFirst<StackValue>>(table, I::STACK_PUSH);
  mutating<removeFirst<StackValue>>(table, I::STACK_POP);
  direct<peekFirst<StackValue>>(table, I::STACK_PEEK);
  // A queue adds at the tail but removes and peeks at the head.
  mutating<addLast<QueueValue>>(table, I::QUEUE_ADD);
  mutating<removeFirst<QueueValue>>(table, I::QUEUE_REMOVE);
  direct<peekFirst<QueueValue>>(table, I::QUEUE_PEEK);
  mutating<addFirst<DequeValue>>(table, I::DEQUE_ADD_FIRST);
  mutating<addLast<DequeValue>>(table, I::DEQUE_ADD_LAST);
  mutating<removeFirst<DequeValue>>(table, I::DEQUE_REMOVE_FIRST);
  mutating<removeLast<DequeValue>>(table, I::DEQUE_REMOVE_LAST);
  direct<peekFirst<DequeValue>>(table, I::DEQUE_PEEK_FIRST);
  direct<peekLast<DequeValue>>(table, I::DEQUE_PEEK_LAST);

  direct<pairRead<0>>(table, I::PAIR_FIRST_READ);
  mutating<pairWrite<0>>(table, I::PAIR_FIRST_WRITE);
  direct<pairRead<1>>(table, I::PAIR_SECOND_READ);
  mutating<pairWrite<1>>(table, I::PAIR_SECOND_WRITE);

  // Index reads count as reads even when ownElement gives the receiver its own contents, since the
  // elements it holds stay the same.
  direct<indexRead<ArrayValue>>(table, I::ARRAY_INDEX_READ);
  mutating<indexWrite<ArrayValue>>(table, I::ARRAY_INDEX_WRITE);
  direct<indexRead<ListValue>>(table, I::LIST_INDEX_READ);
  mutating<indexWrite<ListValue>>(table, I::LIST_INDEX_WRITE);
  direct<mapIndexRead>(table, I::MAP_INDEX_READ);
  mutating<mapPut>(table, I::MAP_INDEX_WRITE);

  // The iterator operations are registered from here too, so one call fills the table with
  // everything a for loop over a collection needs.
  registerIterators(table);
}

}  // namespace vesk::interpreter
