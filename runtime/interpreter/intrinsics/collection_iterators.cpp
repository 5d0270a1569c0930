// The native iterators behind every built-in `iterator()` and `for` loop.
//
// Each one walks a cursor of the collection's facade, so it follows the
// collections' rules: it walks the contents the read path answered when it
// was made, and a structural change of those contents made meanwhile fails
// its next step with a concurrent-modification failure. Elements are copied
// only when ITERATOR_NEXT hands them out.

#include <memory>
#include <utility>

#include "runtime/interpreter/intrinsics/collection_support.hpp"
#include "runtime/values/model/semantics.hpp"
#include "runtime/values/state/collections.hpp"

namespace vesk::interpreter::collection_ops {

namespace {

using core::abi::IntrinsicId;
using core::ir::CoreType;

template <class Cursor>
class CursorIteration final : public values::HostIterator {
 public:
  explicit CursorIteration(Cursor cursor) : cursor_(std::move(cursor)) {}
  bool hasNext() override { return cursor_.hasNext(); }
  Value next() override { return cursor_.next(); }

 private:
  Cursor cursor_;
};

// A map's entries as pairs of the key and its current value, not copied
// here (the pair is copied when it is handed out).
class EntryIteration final : public values::HostIterator {
 public:
  EntryIteration(values::EntryCursor cursor, CoreTypePtr pairType)
      : cursor_(std::move(cursor)), pairType_(std::move(pairType)) {}
  bool hasNext() override { return cursor_.hasNext(); }
  Value next() override {
    values::LiveEntry entry = cursor_.next();
    return values::newPair(pairType_, entry.key(), entry.getValue());
  }

 private:
  values::EntryCursor cursor_;
  CoreTypePtr pairType_;
};

class RangeIteration final : public values::HostIterator {
 public:
  explicit RangeIteration(const values::RangeValue& range) noexcept : iterator_(range.iterator()) {}
  bool hasNext() override { return iterator_.hasNext(); }
  Value next() override { return Value::integer(iterator_.next()); }

 private:
  values::RangeValue::Iterator iterator_;
};

const std::vector<CoreTypePtr>& declaredArguments(const CoreTypePtr& type, std::size_t count, const char* message) {
  const auto* declared = type ? type->as<CoreType::Declared>() : nullptr;
  if (!declared || declared->arguments().size() < count) internalError(message);
  return declared->arguments();
}

// The element type of a collection: the first type argument of its type.
const CoreTypePtr& elementType(const values::ContainerValue& collection) {
  return declaredArguments(collection.type(), 1, "collection runtime type is not declared")[0];
}

Value iterator(CoreTypePtr elementType, std::unique_ptr<values::HostIterator> host) {
  return values::makeRef<values::NativeIteratorValue>(std::move(elementType), std::move(host));
}

template <class V, class Facade>
Value cursorIterator(const Value& receiver, std::span<const Value>, const CoreTypePtr&, const RuntimeLocation*) {
  values::Ref<V> collection = receiver.ref<V>();
  if (!collection) internalError("invalid iterator receiver");
  auto cursor = Facade(collection).iterator();
  return iterator(elementType(*collection), std::make_unique<CursorIteration<decltype(cursor)>>(std::move(cursor)));
}

Value mapIterator(const Value& receiver, std::span<const Value>, const CoreTypePtr&, const RuntimeLocation*) {
  values::Ref<values::MapValue> map = receiver.ref<values::MapValue>();
  if (!map) internalError("invalid iterator receiver");
  const auto& arguments = declaredArguments(map->type(), 2, "map runtime type is not declared");
  CoreTypePtr pairType =
      values::builtinDeclared("std.core.Pair", {arguments[0], arguments[1]}, core::ir::CoreValueCategory::VALUE);
  return iterator(pairType, std::make_unique<EntryIteration>(values::StatefulMap(map).entrySet().iterator(), pairType));
}

Value rangeIterator(const Value& receiver, std::span<const Value>, const CoreTypePtr&, const RuntimeLocation*) {
  const auto& range = receiverAs<values::RangeValue>(receiver, "Range");
  return iterator(core::ir::WellKnownTypes::integerType(), std::make_unique<RangeIteration>(range));
}

Value hasNext(const Value& receiver, std::span<const Value>, const CoreTypePtr&, const RuntimeLocation*) {
  return Value::boolean(receiverAs<values::NativeIteratorValue>(receiver, "NativeIterator").hasNext());
}

Value next(const Value& receiver, std::span<const Value>, const CoreTypePtr&, const RuntimeLocation* node) {
  auto& native = receiverAs<values::NativeIteratorValue>(receiver, "NativeIterator");
  if (!native.hasNext()) guestFailure(RuntimeErrorCode::EMPTY_COLLECTION, "iterator is exhausted", node);
  return copyOf(native.next());
}

// The standard steps of native iterators, which loops may take directly.
template <Body F, IntrinsicCall::IteratorStep Step>
class NativeStep final : public IntrinsicCall {
 public:
  Value execute(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr& type,
                const RuntimeLocation* node, const values::RunServices*) const override {
    return F(receiver, arguments, type, node);
  }
  IteratorStep iteratorStep() const noexcept override { return Step; }
};

// The iterator of a list or an array, which says so: a for-each loop over
// such a collection walks the same cursor itself.
template <class V, IntrinsicCall::CursorSource Source>
class CursorIterator final : public IntrinsicCall {
 public:
  Value execute(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr& type,
                const RuntimeLocation* node, const values::RunServices*) const override {
    return cursorIterator<V, values::StatefulList>(receiver, arguments, type, node);
  }
  CursorSource cursorSource() const noexcept override { return Source; }
};

}  // namespace

void registerIterators(IntrinsicTable& table) {
  using I = IntrinsicId;
  table.add(I::ARRAY_ITERATOR,
            std::make_shared<const CursorIterator<values::ArrayValue, IntrinsicCall::CursorSource::ARRAY>>());
  table.add(I::LIST_ITERATOR,
            std::make_shared<const CursorIterator<values::ListValue, IntrinsicCall::CursorSource::LIST>>());
  direct<mapIterator>(table, I::MAP_ITERATOR);
  direct<cursorIterator<values::SetValue, values::StatefulSet>>(table, I::SET_ITERATOR);
  direct<cursorIterator<values::StackValue, values::StatefulDeque>>(table, I::STACK_ITERATOR);
  direct<cursorIterator<values::QueueValue, values::StatefulDeque>>(table, I::QUEUE_ITERATOR);
  direct<cursorIterator<values::DequeValue, values::StatefulDeque>>(table, I::DEQUE_ITERATOR);
  direct<rangeIterator>(table, I::RANGE_ITERATOR);
  table.add(I::ITERATOR_HAS_NEXT, std::make_shared<const NativeStep<hasNext, IntrinsicCall::IteratorStep::HAS_NEXT>>());
  table.add(I::ITERATOR_NEXT, std::make_shared<const NativeStep<next, IntrinsicCall::IteratorStep::NEXT>>());
}

}  // namespace vesk::interpreter::collection_ops
