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
#include <type_traits>
#include <utility>

#include "runtime/interpreter/nodes/fast_path_check.hpp"
#include "runtime/interpreter/nodes/field_cache.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/nodes/numeric_kernels.hpp"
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
  [[gnu::always_inline]] const Value* peek(const Frame& frame) const noexcept {
    if (literal_) return literal_;
    return local_ ? peekValue(frame, *local_) : nullptr;
  }

 private:
  const Value* literal_ = nullptr;
  const FrameBinding* local_ = nullptr;
};

// Whether computing `node` leaves every local of the frame as it was: a
// literal, a local, a field read of one, arithmetic over these. (Other
// expressions may hold statements, and those may assign locals.) A value
// read in place from a local stays held by it while such nodes run.
bool leavesLocals(const ExpressionNode& node);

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

// What the numeric nodes share: their operator.
class NumericNode : public Binary {
 public:
  NumericNode(NodePlace place, ExpressionPtr left, ExpressionPtr right, NumericOperator op)
      : Binary(std::move(place), std::move(left), std::move(right)), op_(op) {}
  NumericOperator op() const noexcept { return op_; }

 private:
  NumericOperator op_;
};

// For an operator other than division and remainder whose operands are both
// read in place: computes the result as execute would answer it, without
// evaluating anything, when both hold numbers of one kind (Integer, Long or
// Double), and answers true. Answers false when that does not apply; the
// caller then executes the node.
template <NumericOperator Op, class Result>
[[gnu::always_inline]] inline bool computeInPlace(const NumericNode& node, const Frame& frame, Result& out) noexcept {
  static_assert(Op != NumericOperator::DIVIDE && Op != NumericOperator::REMAINDER);
  static_assert(std::is_same_v<Result, bool> == isComparison(Op));
  const Value* l = node.leftAccess().peek(frame);
  if (!l) return false;
  const Value* r = node.rightAccess().peek(frame);
  if (!r || l->tag() != r->tag()) return false;
  auto done = [&out](auto a, auto b) {
    if constexpr (isComparison(Op))
      out = kernels::compare<Op>(a, b);
    else
      out = kernels::apply<Op>(a, b);
  };
  switch (l->tag()) {
    case Value::Tag::LONG: done(l->asLong(), r->asLong()); return true;
    case Value::Tag::INTEGER: done(l->asInteger(), r->asInteger()); return true;
    case Value::Tag::DOUBLE: done(l->asDouble(), r->asDouble()); return true;
    default: return false;
  }
}

// An operand as the node that owns it evaluates it, without a virtual call
// where it can: a literal or a local is read in place, and an arithmetic
// operator or a comparison over two such operands is computed in place.
// Anything else, and every case the in-place forms do not cover (an unset
// local, mixed kinds, a failure), is executed as the node it is.
class FastOperand {
 public:
  FastOperand() = default;
  explicit FastOperand(const ExpressionNode& node);

  const ExpressionNode& node() const noexcept { return *node_; }
  // The operand's value in place (a literal or a local), or nullptr: then
  // evaluate answers exactly this value.
  [[gnu::always_inline]] const Value* peek(const Frame& frame) const noexcept { return access_.peek(frame); }

  // The scalar kind of an operator whose operands are all of one primitive
  // kind, each a local of that kind or a literal of its scalar: computed
  // unboxed.
  enum class Scalar : std::uint8_t { NONE, INT, LONG, DOUBLE };
  Scalar scalar() const noexcept { return scalar_; }
  // Whether the operand is a comparison computed in place.
  bool comparison() const noexcept { return numeric_ && isComparison(op_); }
  // The unboxed result of an addition, subtraction or multiplication of
  // scalar() T; false when a local holds no value yet.
  template <class T>
  [[gnu::always_inline]] inline bool scalarArithmetic(const Frame& frame, T& out) const {
    T a;
    T b;
    if (!readSide(left_, frame, a) || !readSide(right_, frame, b)) return false;
    switch (op_) {
      case NumericOperator::ADD: out = kernels::arithmetic<NumericOperator::ADD>(a, b); return true;
      case NumericOperator::SUBTRACT: out = kernels::arithmetic<NumericOperator::SUBTRACT>(a, b); return true;
      case NumericOperator::MULTIPLY: out = kernels::arithmetic<NumericOperator::MULTIPLY>(a, b); return true;
      default: return false;
    }
  }
  // The same for a comparison.
  template <class T>
  [[gnu::always_inline]] inline bool scalarComparison(const Frame& frame, bool& out) const {
    T a;
    T b;
    if (!readSide(left_, frame, a) || !readSide(right_, frame, b)) return false;
    switch (op_) {
      case NumericOperator::LESS: out = a < b; return true;
      case NumericOperator::LESS_EQUAL: out = a <= b; return true;
      case NumericOperator::GREATER: out = a > b; return true;
      case NumericOperator::GREATER_EQUAL: out = a >= b; return true;
      default: return false;
    }
  }

  [[gnu::always_inline]] inline Value evaluate(Frame& frame) const {
    if (scalar_ != Scalar::NONE) {
      if (isComparison(op_)) {
        bool truth;
        if (scalarComparisonOf(frame, truth)) return inPlace(frame, Value::boolean(truth));
      } else {
        switch (scalar_) {
          case Scalar::INT: {
            std::int32_t result;
            if (scalarArithmetic(frame, result)) return inPlace(frame, Value::integer(result));
            break;
          }
          case Scalar::LONG: {
            std::int64_t result;
            if (scalarArithmetic(frame, result)) return inPlace(frame, Value::longValue(result));
            break;
          }
          default: {
            double result;
            if (scalarArithmetic(frame, result)) return inPlace(frame, Value::doubleValue(result));
            break;
          }
        }
      }
    }
    if (const Value* value = access_.peek(frame)) return inPlace(frame, *value);
    if (numeric_) {
      Value out;
      bool truth;
      switch (op_) {
        case NumericOperator::ADD:
          if (computeInPlace<NumericOperator::ADD>(*numeric_, frame, out)) return inPlace(frame, std::move(out));
          break;
        case NumericOperator::SUBTRACT:
          if (computeInPlace<NumericOperator::SUBTRACT>(*numeric_, frame, out)) return inPlace(frame, std::move(out));
          break;
        case NumericOperator::MULTIPLY:
          if (computeInPlace<NumericOperator::MULTIPLY>(*numeric_, frame, out)) return inPlace(frame, std::move(out));
          break;
        case NumericOperator::LESS:
        case NumericOperator::LESS_EQUAL:
        case NumericOperator::GREATER:
        case NumericOperator::GREATER_EQUAL:
          if (compareInPlace(frame, truth)) return inPlace(frame, Value::boolean(truth));
          break;
        default: break;
      }
    }
    return node_->execute(frame);
  }

  [[gnu::always_inline]] inline bool evaluateBoolean(Frame& frame) const {
    if (scalar_ != Scalar::NONE) {
      bool truth;
      if (scalarComparisonOf(frame, truth)) return inPlace(frame, truth);
    }
    if (numeric_) {
      if (bool truth; compareInPlace(frame, truth)) return inPlace(frame, truth);
    } else if (const Value* value = access_.peek(frame); value && value->isBoolean()) {
      return inPlace(frame, value->asBoolean());
    }
    return node_->executeBoolean(frame);
  }

  // An answer (a value or a truth) computed in place, handed back as it
  // is; under kCheckFastPaths the node's own execution (pure: a literal, a
  // local or an operator over them) must answer the same instance.
  template <class Answer>
  [[gnu::always_inline]] Answer&& inPlace(Frame& frame, Answer&& answer) const {
    if constexpr (kCheckFastPaths) {
      if constexpr (std::is_same_v<std::remove_cvref_t<Answer>, bool>)
        checkTruth(frame, answer);
      else
        checkAnswer(frame, answer);
    }
    return std::forward<Answer>(answer);
  }
  void checkAnswer(Frame& frame, const Value& answer) const;
  void checkTruth(Frame& frame, bool truth) const;

 private:
  const ExpressionNode* node_ = nullptr;
  OperandAccess access_;
  // The node when it is an operator (not a division or remainder) over two
  // operands read in place.
  const NumericNode* numeric_ = nullptr;
  NumericOperator op_ = NumericOperator::ADD;

  // The comparison numeric_ answered from its operands in place.
  [[gnu::always_inline]] bool compareInPlace(const Frame& frame, bool& truth) const {
    switch (op_) {
      case NumericOperator::LESS: return computeInPlace<NumericOperator::LESS>(*numeric_, frame, truth);
      case NumericOperator::LESS_EQUAL: return computeInPlace<NumericOperator::LESS_EQUAL>(*numeric_, frame, truth);
      case NumericOperator::GREATER: return computeInPlace<NumericOperator::GREATER>(*numeric_, frame, truth);
      case NumericOperator::GREATER_EQUAL:
        return computeInPlace<NumericOperator::GREATER_EQUAL>(*numeric_, frame, truth);
      default: return false;
    }
  }
  struct ScalarSide {
    std::int32_t slot = -1;  // -1: the literal
    Value literal;
  };
  template <class T>
  [[gnu::always_inline]] static bool readSide(const ScalarSide& side, const Frame& frame, T& out) {
    if (side.slot >= 0) return readScalar<T>(frame, side.slot, out);
    if constexpr (std::is_same_v<T, std::int32_t>)
      out = side.literal.asInteger();
    else if constexpr (std::is_same_v<T, std::int64_t>)
      out = side.literal.asLong();
    else
      out = side.literal.asDouble();
    return true;
  }
  [[gnu::always_inline]] bool scalarComparisonOf(const Frame& frame, bool& out) const {
    switch (scalar_) {
      case Scalar::INT: return scalarComparison<std::int32_t>(frame, out);
      case Scalar::LONG: return scalarComparison<std::int64_t>(frame, out);
      case Scalar::DOUBLE: return scalarComparison<double>(frame, out);
      default: return false;
    }
  }
  Scalar scalar_ = Scalar::NONE;
  ScalarSide left_;
  ScalarSide right_;
};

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
  const ExpressionNode& receiver() const noexcept { return *receiver_; }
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
  void checkCachedRead(values::ObjectValue& object, const values::RunServices* state, const FieldSiteEntry& entry,
                       const Value& stored) const;
};

// Whether the running constructor was given parameter `parameter`.
class ParameterProvided final : public ExpressionNode {
 public:
  ParameterProvided(NodePlace place, std::int32_t parameter)
      : ExpressionNode(std::move(place)), parameter_(parameter) {}
  Value execute(Frame& frame) const override;

 private:
  std::int32_t parameter_;
};

// Operand checks shared with the other node families.
bool truthValue(const Value& value);

}  // namespace vesk::interpreter::ExpressionNodes
