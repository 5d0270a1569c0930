#pragma once
// Expression nodes that compute a value without calling guest code:
// arithmetic and comparisons with their numeric kernels, equality, the
// boolean connectives, null coalescing, the non-null assertion, string
// concatenation, literals, locals, let-bindings, field reads and the
// constructor's test whether a parameter was supplied.
//
// Numbers follow Java: integer arithmetic wraps (computed through unsigned
// types, never signed overflow), MIN / -1 = MIN and MIN % -1 = 0, an integer
// zero divisor is the guest failure "division by zero" (checked before any
// division, so no SIGFPE), and floating % truncates like fmod.

#include <cstdint>
#include <utility>

#include "runtime/interpreter/nodes/field_cache.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/values/model/metadata.hpp"

namespace vesk::interpreter::ExpressionNodes {

// The numeric kernels: the kind comes from the left operand and the right one
// must be of the same kind; no promotion.
Value add(const Value& left, const Value& right);
Value subtract(const Value& left, const Value& right);
Value multiply(const Value& left, const Value& right);
// A zero integer divisor never reaches these: the nodes fail first.
Value divide(const Value& left, const Value& right);
Value remainder(const Value& left, const Value& right);
Value less(const Value& left, const Value& right);
Value lessEqual(const Value& left, const Value& right);
Value greater(const Value& left, const Value& right);
Value greaterEqual(const Value& left, const Value& right);

// How an operator reaches an operand that is a literal or a local read: in
// place, without a virtual call or a copy. Reading either has no effect, so
// an operand after such an operand may also be read in place.
class OperandAccess {
 public:
  OperandAccess() = default;
  explicit OperandAccess(const ExpressionNode& node);
  bool pure() const noexcept { return literal_ || local_; }
  // The operand's value in place, or nullptr when it must be evaluated.
  const Value* peek(const Frame& frame) const noexcept {
    if (literal_) return literal_;
    return local_ ? peekValue(frame, *local_) : nullptr;
  }

 private:
  const Value* literal_ = nullptr;
  const FrameBinding* local_ = nullptr;
};

class Binary : public ExpressionNode {
 public:
  Binary(NodePlace place, ExpressionPtr left, ExpressionPtr right);
  const ExpressionNode& left() const noexcept { return *left_; }
  const ExpressionNode& right() const noexcept { return *right_; }
  const OperandAccess& leftAccess() const noexcept { return leftAccess_; }
  const OperandAccess& rightAccess() const noexcept { return rightAccess_; }

 protected:
  ExpressionPtr left_;
  ExpressionPtr right_;
  OperandAccess leftAccess_;
  OperandAccess rightAccess_;
};

enum class NumericOperator : std::uint8_t { ADD, SUBTRACT, MULTIPLY, DIVIDE, REMAINDER, LESS, LESS_EQUAL, GREATER, GREATER_EQUAL };

// What the numeric nodes share: their operator.
class NumericNode : public Binary {
 public:
  NumericNode(NodePlace place, ExpressionPtr left, ExpressionPtr right, NumericOperator op)
      : Binary(std::move(place), std::move(left), std::move(right)), op_(op) {}
  NumericOperator op() const noexcept { return op_; }

 private:
  NumericOperator op_;
};

// For an addition, subtraction or multiplication whose operands are both
// read in place: the kernel that computes the result, as execute would
// answer it, without evaluating anything, when both hold numbers of one kind
// (Integer, Long or Double). The kernel answers false when that does not
// apply; the caller then executes the node. Chosen once per node: nullptr
// for any other node.
using InPlaceKernel = bool (*)(const NumericNode& node, const Frame& frame, Value& out) noexcept;
InPlaceKernel inPlaceKernel(const NumericNode& node) noexcept;

// One node class per operator, sharing the operand checks.
template <NumericOperator Op>
class Numeric final : public NumericNode {
 public:
  Numeric(NodePlace place, ExpressionPtr left, ExpressionPtr right)
      : NumericNode(std::move(place), std::move(left), std::move(right), Op) {}
  Value execute(Frame& frame) const override;
  // Comparisons answer their boolean without a Value.
  bool executeBoolean(Frame& frame) const override;

 private:
  // Evaluates both operands (left first, each checked to be a number) and
  // answers done(left, right).
  template <class Done>
  auto withOperands(Frame& frame, Done&& done) const;
};
using Add = Numeric<NumericOperator::ADD>;
using Subtract = Numeric<NumericOperator::SUBTRACT>;
using Multiply = Numeric<NumericOperator::MULTIPLY>;
using Divide = Numeric<NumericOperator::DIVIDE>;
using Remainder = Numeric<NumericOperator::REMAINDER>;
using Less = Numeric<NumericOperator::LESS>;
using LessEqual = Numeric<NumericOperator::LESS_EQUAL>;
using Greater = Numeric<NumericOperator::GREATER>;
using GreaterEqual = Numeric<NumericOperator::GREATER_EQUAL>;

class Equal final : public Binary {
 public:
  using Binary::Binary;
  Value execute(Frame& frame) const override;
};
class NotEqual final : public Binary {
 public:
  using Binary::Binary;
  Value execute(Frame& frame) const override;
};
class And final : public Binary {
 public:
  using Binary::Binary;
  Value execute(Frame& frame) const override;
  bool executeBoolean(Frame& frame) const override;
};
class Or final : public Binary {
 public:
  using Binary::Binary;
  Value execute(Frame& frame) const override;
  bool executeBoolean(Frame& frame) const override;
};
class Coalesce final : public Binary {
 public:
  using Binary::Binary;
  Value execute(Frame& frame) const override;
};
class StringConcat final : public Binary {
 public:
  using Binary::Binary;
  Value execute(Frame& frame) const override;
};

class Unary : public ExpressionNode {
 public:
  Unary(NodePlace place, ExpressionPtr operand);
  const ExpressionNode& operand() const noexcept { return *operand_; }

 protected:
  ExpressionPtr operand_;
};
class Not final : public Unary {
 public:
  using Unary::Unary;
  Value execute(Frame& frame) const override;
  bool executeBoolean(Frame& frame) const override;
};
class NonNull final : public Unary {
 public:
  using Unary::Unary;
  Value execute(Frame& frame) const override;
};

// A constant scalar or string, answered as the same value every time.
class Literal final : public ExpressionNode {
 public:
  Literal(NodePlace place, Value value) : ExpressionNode(std::move(place)), value_(std::move(value)) {}
  const Value& value() const noexcept { return value_; }
  Value execute(Frame&) const override { return value_; }

 private:
  Value value_;
};

class NullLiteral final : public ExpressionNode {
 public:
  using ExpressionNode::ExpressionNode;
  Value execute(Frame&) const override { return Value::null(); }
};

class ReadLocal final : public ExpressionNode {
 public:
  ReadLocal(NodePlace place, FrameBinding binding) : ExpressionNode(std::move(place)), binding_(std::move(binding)) {}
  const FrameBinding& binding() const noexcept { return binding_; }
  Value execute(Frame& frame) const override { return readValue(frame, binding_); }

 private:
  FrameBinding binding_;
};

class Let final : public ExpressionNode {
 public:
  Let(NodePlace place, FrameBinding binding, ExpressionPtr initializer, ExpressionPtr body);
  Value execute(Frame& frame) const override;

 private:
  FrameBinding binding_;
  ExpressionPtr initializer_;
  ExpressionPtr body_;
};

class ReadField final : public ExpressionNode {
 public:
  // With `nullSafe`, a guest null receiver answers guest null; without it
  // (and for any other non-object receiver) the read is an internal error.
  ReadField(NodePlace place, bool nullSafe, ExpressionPtr receiver, values::FieldKey field);
  bool nullSafe() const noexcept { return nullSafe_; }
  const values::FieldKey& field() const noexcept { return field_; }
  Value execute(Frame& frame) const override;

 private:
  bool nullSafe_;
  ExpressionPtr receiver_;
  // A receiver held in a local is read in place: nothing runs between the
  // read and the field access that could replace it.
  OperandAccess receiverAccess_;
  values::FieldKey field_;
  mutable FieldSiteCache cache_;
};

// Whether the running constructor was given parameter `parameter`.
class ParameterProvided final : public ExpressionNode {
 public:
  ParameterProvided(NodePlace place, std::int32_t parameter) : ExpressionNode(std::move(place)), parameter_(parameter) {}
  Value execute(Frame& frame) const override;

 private:
  std::int32_t parameter_;
};

// Operand checks shared with the other node families.
bool truthValue(const Value& value);

}  // namespace vesk::interpreter::ExpressionNodes
