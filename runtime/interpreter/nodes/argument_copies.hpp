#pragma once
// How call nodes copy the values they hand on: the copy of an evaluated
// operand, and whether a value may be handed on as it is held.

#include "runtime/interpreter/nodes/expressions.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/semantics.hpp"

namespace vesk::interpreter::ExpressionNodes {

// The copy of a computed result as an argument takes it: a result whose copy
// is itself (a class object, a class value, a function, a string) is handed
// on as it is, not counted once more for the copy while the result is
// dropped.
[[gnu::always_inline]] inline Value copiedResult(Value result) {
  if (!result.isHeap()) return result;
  // Function values and class values, which copy as themselves, asked at once.
  const values::HeapKind kind = result.heap()->heapKind();
  if (kind == values::HeapKind::CLOSURE || kind == values::HeapKind::CLASS || values::copiesAsItself(result)) {
    return result;
  }
  return values::copy(std::move(result));
}

// An operand's value as an argument takes it: a copy, made straight from a
// literal or local in place (no count taken for a read and dropped again),
// else the copy of its result.
[[gnu::always_inline]] inline Value copiedOperand(const FastOperand& operand, Frame& frame) {
  if (const Value* value = operand.peek(frame)) return values::copy(*value);
  return copiedResult(operand.evaluate(frame));
}

// values::copiesAsItself, with the common case of a class object asked
// straight away.
[[gnu::always_inline]] inline bool sharesItsCopy(const Value& value) {
  if (const auto* object = value.as<values::ObjectValue>()) {
    return object->plainlyNoValueObject() || !values::isValueObject(*object);
  }
  return values::copiesAsItself(value);
}

}  // namespace vesk::interpreter::ExpressionNodes
