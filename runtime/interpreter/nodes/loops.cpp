#include "runtime/interpreter/nodes/loops.hpp"

#include <type_traits>

#include "runtime/interpreter/nodes/expressions.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/semantics.hpp"

namespace vesk::interpreter {

std::vector<Value> IterationState::retainedValues() const {
  std::vector<Value> out{iterator_};
  if (target_) out.insert(out.end(), target_->begin(), target_->end());
  return out;
}

namespace StatementNodes {

BuiltinIteratorFactory::BuiltinIteratorFactory(values::IntrinsicOperationPtr operation)
    : operation_(std::move(operation)),
      call_(operation_ ? &intrinsicCall(operation_) : throw core::NullPointerFailure("operation")) {}

Value BuiltinIteratorFactory::create(const Frame& frame, const Value& iterable, const RuntimeLocation* loop) const {
  return call_->execute(iterable, {}, nullptr, loop, frame.state());
}

Value InterfaceIteratorFactory::create(const Frame& frame, const Value& iterable, const RuntimeLocation* loop) const {
  return dispatch_.execute(frame, iterable, {}, {}, loop);
}

BuiltinIteratorCursor::BuiltinIteratorCursor(values::IntrinsicOperationPtr hasNext, values::IntrinsicOperationPtr next)
    : hasNext_(std::move(hasNext)), next_(std::move(next)) {
  if (!hasNext_) throw core::NullPointerFailure("hasNext");
  if (!next_) throw core::NullPointerFailure("next");
  hasNextCall_ = &intrinsicCall(hasNext_);
  nextCall_ = &intrinsicCall(next_);
}

bool BuiltinIteratorCursor::hasNext(const Frame& frame, const Value& iterator, const RuntimeLocation* node) const {
  return ExpressionNodes::truthValue(hasNextCall_->execute(iterator, {}, nullptr, node, frame.state()));
}

Value BuiltinIteratorCursor::next(const Frame& frame, const Value& iterator, const RuntimeLocation* node) const {
  return nextCall_->execute(iterator, {}, nullptr, node, frame.state());
}

bool BuiltinIteratorCursor::standardSteps() const noexcept {
  return hasNextCall_->iteratorStep() == IntrinsicCall::IteratorStep::HAS_NEXT &&
         nextCall_->iteratorStep() == IntrinsicCall::IteratorStep::NEXT;
}

bool InterfaceIteratorCursor::hasNext(const Frame& frame, const Value& iterator, const RuntimeLocation* node) const {
  return ExpressionNodes::truthValue(hasNext_.execute(frame, iterator, {}, {}, node));
}

Value InterfaceIteratorCursor::next(const Frame& frame, const Value& iterator, const RuntimeLocation* node) const {
  return next_.execute(frame, iterator, {}, {}, node);
}

}  // namespace StatementNodes

IterationLoopNode::IterationLoopNode(const RuntimeLocation* location, FrameBinding iteratorBinding,
                                     FrameBinding variableBinding, std::optional<FrameBinding> indexBinding,
                                     ExpressionPtr iterable, std::unique_ptr<const IteratorFactoryNode> factory,
                                     std::unique_ptr<const IteratorCursorNode> cursor, std::unique_ptr<const Body> body)
    : location_(location),
      iteratorBinding_(std::move(iteratorBinding)),
      variableBinding_(std::move(variableBinding)),
      indexBinding_(std::move(indexBinding)),
      iterable_(std::move(iterable)),
      factory_(std::move(factory)),
      cursor_(std::move(cursor)),
      body_(std::move(body)) {
  if (!iterable_) throw core::NullPointerFailure("iterable");
  if (!factory_) throw core::NullPointerFailure("factory");
  if (!cursor_) throw core::NullPointerFailure("cursor");
  if (!body_) throw core::NullPointerFailure("body");
  const auto* builtin = dynamic_cast<const StatementNodes::BuiltinIteratorCursor*>(cursor_.get());
  nativeSteps_ = builtin && builtin->standardSteps();
  if (const auto* made = dynamic_cast<const StatementNodes::BuiltinIteratorFactory*>(factory_.get());
      made && nativeSteps_) {
    cursorSource_ = made->cursorSource();
  }
}

namespace {

// Whether the standard iterator would take the collection: its type names
// the element type.
bool namesElementType(const values::ContainerValue& collection) {
  const auto* declared = collection.type() ? collection.type()->as<core::ir::CoreType::Declared>() : nullptr;
  return declared && !declared->arguments().empty();
}

// The number of elements of a list or an array.
std::size_t sizeOf(const Value& iterable) {
  if (auto* list = iterable.as<values::ListValue>()) return list->storage().view().size();
  if (auto* array = iterable.as<values::ArrayValue>()) return array->storage().view().size();
  return 0;
}

// The cursor borrows the collection: the loop holds the iterable until the
// cursor is gone, so the walk takes and drops no count on it.
template <class V>
std::optional<values::ListCursor> cursorOf(const Value& iterable) {
  V* collection = iterable.as<V>();
  if (!collection || !namesElementType(*collection)) return std::nullopt;
  return values::ListCursor::borrowing(collection->storage());
}

// values::copiesAsItself, with the reflected records of a loop over a
// class's fields (immutable, so their own copies) answered straight away.
[[gnu::always_inline]] inline bool sharesItsCopy(const Value& element) {
  const values::HeapValue* heap = element.heap();
  if (!heap) return true;
  const values::HeapKind kind = heap->heapKind();
  return kind == values::HeapKind::FIELD || kind == values::HeapKind::CLASS || values::copiesAsItself(element);
}

// Another count on a value that is its own copy, a heap value's taken here.
[[gnu::always_inline]] inline Value counted(const Value& element) {
  if (values::HeapValue* heap = element.heap()) return Value(values::Ref<values::HeapValue>(heap));
  return element;
}

}  // namespace

std::optional<values::ListCursor> IterationLoopNode::ownCursor(const Value& iterable) const {
  switch (cursorSource_) {
    case IntrinsicCall::CursorSource::LIST: return cursorOf<values::ListValue>(iterable);
    case IntrinsicCall::CursorSource::ARRAY: return cursorOf<values::ArrayValue>(iterable);
    case IntrinsicCall::CursorSource::NONE: break;
  }
  return std::nullopt;
}

Completion IterationLoopNode::execute(Frame& frame, std::vector<Value>* target) const {
  const core::execution::CancellationCheck* cancellation = loopCancellation(frame);
  readCancellation(cancellation, location_);
  Value iterable = iterable_->execute(frame);
  // A list or an array is walked by a cursor of the loop's own: the iterator
  // value the standard iterator would wrap it in is never seen by guest code.
  // It borrows the iterable, which outlives it here.
  std::optional<values::ListCursor> own = ownCursor(iterable);
  // A collection literal's `for` element over a list or an array: its list
  // takes at once the size the source gives it.
  if (own && target) target->reserve(target->size() + sizeOf(iterable));
  IterationState state(own ? Value() : factory_->create(frame, iterable, location_), target);
  FrameSlot& hidden = frame.slot(iteratorBinding_.slot());
  hidden.clear();
  hidden.tag = FrameSlot::Tag::OBJECT;
  hidden.iteration = &state;
  struct Clear {
    const IterationLoopNode& loop;
    Frame& frame;
    ~Clear() {
      frame.slot(loop.iteratorBinding_.slot()).clear();
      if (loop.indexBinding_) frame.slot(loop.indexBinding_->slot()).clear();
    }
  } clear{*this, frame};
  if (own) {
    // The standard steps on the cursor: next is only reached after a yes
    // of has-next, and hands out the element in place (copied below).
    return run(
        frame, state, cancellation, [&own] { return own->hasNext(); },
        [&own]() -> const Value& { return own->step(); });
  }
  if (nativeSteps_) {
    if (auto* native = state.iterator().as<values::NativeIteratorValue>()) {
      // The standard steps, taken directly: has-next asks the iterator, and
      // next is only reached after a yes, so it cannot find it exhausted.
      return run(
          frame, state, cancellation, [native] { return native->hasNext(); }, [native] { return native->next(); });
    }
  }
  return run(
      frame, state, cancellation, [&] { return cursor_->hasNext(frame, state.iterator(), location_); },
      [&] { return cursor_->next(frame, state.iterator(), location_); });
}

template <class HasNext, class Next>
Completion IterationLoopNode::run(Frame& frame, IterationState& state,
                                  const core::execution::CancellationCheck* cancellation, HasNext&& hasNext,
                                  Next&& next) const {
  while (true) {
    readCancellation(cancellation, location_);
    if (!hasNext()) break;
    // The element as the variable takes it: its copy, or the element itself
    // when that is its copy (no second count taken and the first dropped).
    if constexpr (std::is_reference_v<decltype(next())>) {
      // An element in place: the variable takes its copy, or a count on it
      // when that is its copy.
      const Value& stepped = next();
      writeValue(frame, variableBinding_, sharesItsCopy(stepped) ? counted(stepped) : values::copy(stepped));
    } else {
      Value element = next();
      if (element.isHeap() && !values::copiesAsItself(element)) element = values::copy(element);
      writeValue(frame, variableBinding_, std::move(element));
    }
    if (indexBinding_) writeValue(frame, *indexBinding_, Value::integer(state.index()));
    state.advance();
    Completion completion;
    try {
      completion = body_->execute(frame, state.target());
    } catch (const ArmExit& exit) {
      if (exit.completion != Completion::BREAK) throw;
      completion = Completion::BREAK;
    }
    if (completion == Completion::BREAK) break;
    if (completion != Completion::NORMAL) return completion;
  }
  return Completion::NORMAL;
}

IterationLoopNode::StatementBody::StatementBody(StatementPtr statement) : statement_(std::move(statement)) {
  if (!statement_) throw core::NullPointerFailure("statement");
}

Completion IterationLoopNode::StatementBody::execute(Frame& frame, std::vector<values::Value>* target) const {
  if (target) internalError("a statement body is handed a target");
  return statement_->executeVoid(frame);
}

IterationLoopNode::ElementBody::ElementBody(CollectionElementPtr element) : element_(std::move(element)) {
  if (!element_) throw core::NullPointerFailure("element");
}

Completion IterationLoopNode::ElementBody::execute(Frame& frame, std::vector<values::Value>* target) const {
  if (!target) internalError("a collection element body has no target");
  return element_->collect(frame, *target);
}

CollectionElementNode::Value::Value(ExpressionPtr expression) : expression_(std::move(expression)) {
  if (!expression_) throw core::NullPointerFailure("expression");
}

Completion CollectionElementNode::Value::collect(Frame& frame, std::vector<values::Value>& target) const {
  target.push_back(values::copy(expression_->execute(frame)));
  return Completion::NORMAL;
}

CollectionElementNode::Conditional::Conditional(ExpressionPtr condition, CollectionElementPtr thenElement,
                                                CollectionElementPtr elseElement)
    : condition_(std::move(condition)), thenElement_(std::move(thenElement)), elseElement_(std::move(elseElement)) {
  if (!condition_) throw core::NullPointerFailure("condition");
  if (!thenElement_) throw core::NullPointerFailure("thenElement");
}

Completion CollectionElementNode::Conditional::collect(Frame& frame, std::vector<values::Value>& target) const {
  if (condition_->executeBoolean(frame)) return thenElement_->collect(frame, target);
  if (elseElement_) return elseElement_->collect(frame, target);
  return Completion::NORMAL;
}

CollectionElementNode::Repeated::Repeated(std::unique_ptr<const IterationLoopNode> loop) : loop_(std::move(loop)) {
  if (!loop_) throw core::NullPointerFailure("loop");
}

Completion CollectionElementNode::Repeated::collect(Frame& frame, std::vector<values::Value>& target) const {
  return loop_->execute(frame, &target);
}

}  // namespace vesk::interpreter
