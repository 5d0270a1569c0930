#pragma once
// The throw operator: a throw in expression position. It evaluates its
// operand, a guest exception object, and throws it as a guest exception at
// this node, exactly as the throw statement does; it never yields a value.

#include "runtime/interpreter/nodes/node.hpp"

namespace vesk::interpreter::ExpressionNodes {

class ThrowValue final : public ExpressionNode {
 public:
  // A null-pointer failure "operand" when the operand is absent.
  ThrowValue(NodePlace place, ExpressionPtr operand);
  // The operand must be a guest object (not copied), else an internal error.
  Value execute(Frame& frame) const override;

 private:
  ExpressionPtr operand_;
};

}  // namespace vesk::interpreter::ExpressionNodes
