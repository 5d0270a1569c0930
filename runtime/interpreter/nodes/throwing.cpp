/*
 * Evaluates one operand and throws the result from this node, rejecting a missing operand already
 * at construction.
 */
#include "runtime/interpreter/nodes/throwing.hpp"

namespace vesk::interpreter::ExpressionNodes {

ThrowValue::ThrowValue(NodePlace place, ExpressionPtr operand)
    : ExpressionNode(std::move(place)), operand_(std::move(operand)) {
  if (!operand_) throw core::NullPointerFailure("operand");
}

Value ThrowValue::execute(Frame& frame) const {
  // A failure inside the operand leaves from here, before its result is checked.
  Value thrown = operand_->execute(frame);
  if (!thrown.as<values::ObjectValue>()) internalError("thrown value is not a guest object");
  throw VeskThrownException(std::move(thrown), this);
}

}  // namespace vesk::interpreter::ExpressionNodes
