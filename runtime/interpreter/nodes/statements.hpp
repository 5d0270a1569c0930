#pragma once
// Statement nodes: blocks, conditionals, loops, local and field writes,
// intrinsic stores, return, yield, break, throw and try. Statements answer a
// completion code; a thrown guest exception and every other failure travel as
// C++ exceptions, and only VeskThrownException is caught by a try statement.

#include <memory>
#include <optional>
#include <vector>

#include "runtime/interpreter/nodes/expressions.hpp"
#include "runtime/interpreter/nodes/field_cache.hpp"
#include "runtime/interpreter/nodes/loops.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/values/model/metadata.hpp"

namespace vesk::interpreter {

// The one store of a guest object field: layout, the field's write
// interceptors, copy, raw store, host write-through after the state commit,
// then the observers.
class FieldWriteNode {
 public:
  void execute(values::ObjectValue& object, const values::FieldKey& field, const Value& value,
               const values::RunServices* state) const;
  // The general path: a field with interceptors runs them around the store
  // (in application order, then `after` in reverse).
  void execute(values::ObjectValue& object, const values::FieldKey& field, const Value& value,
               const values::RunServices* state, const values::AggregateInfoPtr& info) const;

 private:
  // The raw store of `value` into the field, its host write-through and
  // the observers.
  static void store(values::ObjectValue& object, const values::FieldPlan& plan, const Value& value,
                    const values::RunServices* state, const values::AggregateInfoPtr& info);

  // The stores of the first form, which always come from one site.
  mutable FieldSiteCache cache_;
};

namespace ExpressionNodes {
class NumericNode;
}

namespace StatementNodes {

class Block final : public StatementNode {
 public:
  Block(NodePlace place, Statements statements);
  Completion executeVoid(Frame& frame) const override;
  const Statements& statements() const noexcept { return statements_; }

 private:
  Statements statements_;
};

class Break final : public StatementNode {
 public:
  using StatementNode::StatementNode;
  Completion executeVoid(Frame&) const override { return Completion::BREAK; }
};

class If final : public StatementNode {
 public:
  If(NodePlace place, ExpressionPtr condition, StatementPtr thenBody, StatementPtr elseBody);
  Completion executeVoid(Frame& frame) const override;

 private:
  ExpressionPtr condition_;
  ExpressionNodes::FastOperand test_;
  StatementPtr thenBody_;
  StatementPtr elseBody_;
  // elseBody_, or nullptr when it is an empty block (if without else).
  const StatementNode* elseRun_ = nullptr;
};

// A for-each statement; the loop is built with this node as its location.
class For final : public StatementNode {
 public:
  explicit For(NodePlace place) : StatementNode(std::move(place)) {}
  // Once, while the tree is built.
  void setLoop(std::unique_ptr<const IterationLoopNode> loop);
  Completion executeVoid(Frame& frame) const override;

 private:
  std::unique_ptr<const IterationLoopNode> loop_;
};

class ConditionalFor final : public StatementNode {
 public:
  ConditionalFor(NodePlace place, ExpressionPtr condition, StatementPtr body);
  Completion executeVoid(Frame& frame) const override;

 private:
  template <class Body>
  Completion run(Frame& frame, Body&& body) const;

  ExpressionPtr condition_;
  ExpressionNodes::FastOperand test_;
  StatementPtr body_;
  // The body's statements when it is a block: run one by one in the loop.
  const Statements* statements_ = nullptr;
};

class ExpressionStatement final : public StatementNode {
 public:
  ExpressionStatement(NodePlace place, ExpressionPtr expression);
  Completion executeVoid(Frame& frame) const override;

 private:
  ExpressionPtr expression_;
};

class Return final : public StatementNode {
 public:
  // `value` may be absent: a return without a value.
  Return(NodePlace place, ExpressionPtr value);
  Completion executeVoid(Frame& frame) const override;
  // The returned value's operand, or nullptr for a return without a value.
  const ExpressionNodes::FastOperand* operand() const noexcept { return value_ ? &operand_ : nullptr; }

 private:
  ExpressionPtr value_;
  ExpressionNodes::FastOperand operand_;
};

class Yield final : public StatementNode {
 public:
  Yield(NodePlace place, ExpressionPtr value);
  Completion executeVoid(Frame& frame) const override;

 private:
  ExpressionPtr value_;
};

class Throw final : public StatementNode {
 public:
  Throw(NodePlace place, ExpressionPtr exception);
  Completion executeVoid(Frame& frame) const override;

 private:
  ExpressionPtr exception_;
};

class CatchHandler {
 public:
  CatchHandler(DefinitionId type, FrameBinding binding, StatementPtr body);
  // Whether the object's aggregate is `type` or a subtype of it.
  bool matches(const values::ObjectValue& object, const values::RunServices* state) const;
  // Binds the object (not copied), runs the body and clears the local on
  // every way out.
  Completion execute(Frame& frame, const Value& thrown) const;

 private:
  DefinitionId type_;
  FrameBinding binding_;
  StatementPtr body_;
};

class Try final : public StatementNode {
 public:
  // `finallyBlock` may be absent.
  Try(NodePlace place, StatementPtr body, std::vector<CatchHandler> catches, StatementPtr finallyBlock);
  Completion executeVoid(Frame& frame) const override;

 private:
  Completion runFinally(Frame& frame, Completion completion) const;

  StatementPtr body_;
  std::vector<CatchHandler> catches_;
  StatementPtr finallyBlock_;
};

class WriteField final : public StatementNode {
 public:
  WriteField(NodePlace place, ExpressionPtr receiver, ExpressionPtr value, values::FieldKey field);
  Completion executeVoid(Frame& frame) const override;
  const ExpressionNode& receiver() const noexcept { return *receiver_; }
  const ExpressionNode& value() const noexcept { return *value_; }
  const values::FieldKey& field() const noexcept { return field_; }

 private:
  ExpressionPtr receiver_;
  ExpressionPtr value_;
  values::FieldKey field_;
  FieldWriteNode writer_;
  // A receiver held in a local is written through in place when computing
  // the value cannot assign that local: nothing else that runs until the
  // write is over (observers, the value's field reads) reaches this frame.
  ExpressionNodes::OperandAccess receiverAccess_;
  bool receiverInPlace_ = false;
};

class WriteLocal final : public StatementNode {
 public:
  WriteLocal(NodePlace place, FrameBinding binding, ExpressionPtr value);
  Completion executeVoid(Frame& frame) const override;

 private:
  FrameBinding binding_;
  ExpressionPtr value_;
  // i = i + 1 is computed in place.
  ExpressionNodes::FastOperand operand_;
  // The local's kind when the value is computed unboxed for it.
  ExpressionNodes::FastOperand::Scalar scalar_ = ExpressionNodes::FastOperand::Scalar::NONE;
};

// An indexed array store or a map store, run through the operation (which
// wraps the store in the container-mutation notification).
class IntrinsicWrite final : public StatementNode {
 public:
  IntrinsicWrite(NodePlace place, values::IntrinsicOperationPtr operation, ExpressionPtr receiver,
                 Expressions arguments);
  Completion executeVoid(Frame& frame) const override;

 private:
  values::IntrinsicOperationPtr operation_;
  const IntrinsicCall* call_ = nullptr;
  ExpressionPtr receiver_;
  Expressions arguments_;
};

}  // namespace StatementNodes
}  // namespace vesk::interpreter
