#include "runtime/interpreter/nodes/expressions.hpp"

#include <cmath>
#include <limits>

#include "runtime/interpreter/nodes/calls.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/semantics.hpp"
#include "runtime/values/text/runtime_text.hpp"

namespace vesk::interpreter::ExpressionNodes {

namespace {

bool isNumber(const Value& v) noexcept { return v.isInteger() || v.isLong() || v.isFloat() || v.isDouble(); }

void requireNumberOrAbsent(const Value& v) {
  if (!v.isAbsent() && !isNumber(v)) internalError("numeric operand is not a number");
}

// Wrapping integer arithmetic through the unsigned types.
template <class S>
S wrapAdd(S a, S b) noexcept {
  using U = std::make_unsigned_t<S>;
  return static_cast<S>(static_cast<U>(a) + static_cast<U>(b));
}
template <class S>
S wrapSub(S a, S b) noexcept {
  using U = std::make_unsigned_t<S>;
  return static_cast<S>(static_cast<U>(a) - static_cast<U>(b));
}
template <class S>
S wrapMul(S a, S b) noexcept {
  using U = std::make_unsigned_t<S>;
  return static_cast<S>(static_cast<U>(a) * static_cast<U>(b));
}
template <class S>
S javaDiv(S a, S b) noexcept {
  if (b == -1) return wrapSub<S>(0, a);  // MIN / -1 = MIN
  return a / b;
}
template <class S>
S javaRem(S a, S b) noexcept {
  if (b == -1) return 0;  // MIN % -1 = 0
  return a % b;
}

template <class T>
Value box(T value) noexcept {
  if constexpr (std::is_same_v<T, std::int32_t>) return Value::integer(value);
  else if constexpr (std::is_same_v<T, std::int64_t>) return Value::longValue(value);
  else if constexpr (std::is_same_v<T, float>) return Value::floatValue(value);
  else if constexpr (std::is_same_v<T, double>) return Value::doubleValue(value);
  else return Value::boolean(value);
}

template <class F>
Value kernel(const Value& left, const Value& right, F&& f) {
  if (left.isAbsent()) internalError("numeric operand is absent");
  if (right.isAbsent()) internalError("numeric operand is absent");
  switch (left.tag()) {
    case Value::Tag::INTEGER:
      if (!right.isInteger()) internalError("numeric operands are of different kinds");
      return box(f(left.asInteger(), right.asInteger()));
    case Value::Tag::LONG:
      if (!right.isLong()) internalError("numeric operands are of different kinds");
      return box(f(left.asLong(), right.asLong()));
    case Value::Tag::FLOAT:
      if (!right.isFloat()) internalError("numeric operands are of different kinds");
      return box(f(left.asFloat(), right.asFloat()));
    case Value::Tag::DOUBLE:
      if (!right.isDouble()) internalError("numeric operands are of different kinds");
      return box(f(left.asDouble(), right.asDouble()));
    default:
      throw core::IllegalStateFailure("unsupported numeric value");
  }
}

bool isIntegerZero(const Value& v) noexcept {
  return (v.isInteger() && v.asInteger() == 0) || (v.isLong() && v.asLong() == 0);
}

}  // namespace

Value add(const Value& l, const Value& r) {
  return kernel(l, r, [](auto a, auto b) {
    if constexpr (std::is_integral_v<decltype(a)>) return wrapAdd(a, b);
    else return a + b;
  });
}
Value subtract(const Value& l, const Value& r) {
  return kernel(l, r, [](auto a, auto b) {
    if constexpr (std::is_integral_v<decltype(a)>) return wrapSub(a, b);
    else return a - b;
  });
}
Value multiply(const Value& l, const Value& r) {
  return kernel(l, r, [](auto a, auto b) {
    if constexpr (std::is_integral_v<decltype(a)>) return wrapMul(a, b);
    else return a * b;
  });
}
Value divide(const Value& l, const Value& r) {
  return kernel(l, r, [](auto a, auto b) {
    if constexpr (std::is_integral_v<decltype(a)>) {
      if (b == 0) internalError("integer division by zero reached the kernel");
      return javaDiv(a, b);
    } else {
      return a / b;
    }
  });
}
Value remainder(const Value& l, const Value& r) {
  return kernel(l, r, [](auto a, auto b) {
    if constexpr (std::is_integral_v<decltype(a)>) {
      if (b == 0) internalError("integer division by zero reached the kernel");
      return javaRem(a, b);
    } else {
      // fmod is the remainder of truncating division (sign of the dividend).
      return static_cast<decltype(a)>(std::fmod(a, b));
    }
  });
}
Value less(const Value& l, const Value& r) {
  return kernel(l, r, [](auto a, auto b) { return a < b; });
}
Value lessEqual(const Value& l, const Value& r) {
  return kernel(l, r, [](auto a, auto b) { return a <= b; });
}
Value greater(const Value& l, const Value& r) {
  return kernel(l, r, [](auto a, auto b) { return a > b; });
}
Value greaterEqual(const Value& l, const Value& r) {
  return kernel(l, r, [](auto a, auto b) { return a >= b; });
}

Binary::Binary(NodePlace place, ExpressionPtr left, ExpressionPtr right)
    : ExpressionNode(std::move(place)), left_(std::move(left)), right_(std::move(right)) {
  if (!left_) throw core::NullPointerFailure("left");
  if (!right_) throw core::NullPointerFailure("right");
}

template <NumericOperator Op>
Value Numeric<Op>::execute(Frame& frame) const {
  Value l = left_->execute(frame);
  requireNumberOrAbsent(l);
  Value r = right_->execute(frame);
  requireNumberOrAbsent(r);
  if constexpr (Op == NumericOperator::DIVIDE || Op == NumericOperator::REMAINDER) {
    if (isIntegerZero(r)) {
      throw values::VeskGuestException(core::execution::RuntimeErrorCode::DIVISION_BY_ZERO, "division by zero", this);
    }
  }
  // Integer fast path: the common case avoids the generic kernel dispatch.
  if (l.isInteger() && r.isInteger()) {
    std::int32_t a = l.asInteger();
    std::int32_t b = r.asInteger();
    if constexpr (Op == NumericOperator::ADD) return Value::integer(wrapAdd(a, b));
    if constexpr (Op == NumericOperator::SUBTRACT) return Value::integer(wrapSub(a, b));
    if constexpr (Op == NumericOperator::MULTIPLY) return Value::integer(wrapMul(a, b));
    if constexpr (Op == NumericOperator::DIVIDE) return Value::integer(javaDiv(a, b));
    if constexpr (Op == NumericOperator::REMAINDER) return Value::integer(javaRem(a, b));
    if constexpr (Op == NumericOperator::LESS) return Value::boolean(a < b);
    if constexpr (Op == NumericOperator::LESS_EQUAL) return Value::boolean(a <= b);
    if constexpr (Op == NumericOperator::GREATER) return Value::boolean(a > b);
    if constexpr (Op == NumericOperator::GREATER_EQUAL) return Value::boolean(a >= b);
  }
  switch (Op) {
    case NumericOperator::ADD: return add(l, r);
    case NumericOperator::SUBTRACT: return subtract(l, r);
    case NumericOperator::MULTIPLY: return multiply(l, r);
    case NumericOperator::DIVIDE: return divide(l, r);
    case NumericOperator::REMAINDER: return remainder(l, r);
    case NumericOperator::LESS: return less(l, r);
    case NumericOperator::LESS_EQUAL: return lessEqual(l, r);
    case NumericOperator::GREATER: return greater(l, r);
    case NumericOperator::GREATER_EQUAL: return greaterEqual(l, r);
  }
  throw core::NoMatchingCaseFailure("unknown numeric operator");
}

template class Numeric<NumericOperator::ADD>;
template class Numeric<NumericOperator::SUBTRACT>;
template class Numeric<NumericOperator::MULTIPLY>;
template class Numeric<NumericOperator::DIVIDE>;
template class Numeric<NumericOperator::REMAINDER>;
template class Numeric<NumericOperator::LESS>;
template class Numeric<NumericOperator::LESS_EQUAL>;
template class Numeric<NumericOperator::GREATER>;
template class Numeric<NumericOperator::GREATER_EQUAL>;

bool truthValue(const Value& value) {
  if (!value.isBoolean()) internalError("operand is not a truth value");
  return value.asBoolean();
}

Value Equal::execute(Frame& frame) const {
  Value l = left_->execute(frame);
  Value r = right_->execute(frame);
  return Value::boolean(values::equal(l, r));
}

Value NotEqual::execute(Frame& frame) const {
  Value l = left_->execute(frame);
  Value r = right_->execute(frame);
  return Value::boolean(!values::equal(l, r));
}

Value And::execute(Frame& frame) const {
  if (!truthValue(left_->execute(frame))) return Value::boolean(false);
  return Value::boolean(truthValue(right_->execute(frame)));
}

Value Or::execute(Frame& frame) const {
  if (truthValue(left_->execute(frame))) return Value::boolean(true);
  return Value::boolean(truthValue(right_->execute(frame)));
}

Value Coalesce::execute(Frame& frame) const {
  Value l = left_->execute(frame);
  if (l.isNull()) return right_->execute(frame);
  return l;
}

Value StringConcat::execute(Frame& frame) const {
  Value l = left_->execute(frame);
  if (!l.isAbsent() && !l.isString()) internalError("left operand of a concatenation is not a string");
  Value r = right_->execute(frame);
  std::optional<values::GuestString> left;
  if (l.isString()) left = l.asString();
  std::optional<values::GuestString> rightText;
  if (r.isString()) {
    rightText = r.asString();
  } else if (!r.isAbsent()) {
    rightText = values::GuestString::fromUtf8(values::textForm(r));
  }
  return Value::string(values::RuntimeText::concatenate(left, rightText));
}

Unary::Unary(NodePlace place, ExpressionPtr operand) : ExpressionNode(std::move(place)), operand_(std::move(operand)) {
  if (!operand_) throw core::NullPointerFailure("operand");
}

Value Not::execute(Frame& frame) const { return Value::boolean(!truthValue(operand_->execute(frame))); }

Value NonNull::execute(Frame& frame) const {
  Value v = operand_->execute(frame);
  if (!v.isNull()) return v;
  interpreterState(frame).throwAsGuest(core::NullPointerFailure("non-null assertion failed"), this);
  internalError("guest exception conversion returned");
}

Let::Let(NodePlace place, FrameBinding binding, ExpressionPtr initializer, ExpressionPtr body)
    : ExpressionNode(std::move(place)), binding_(std::move(binding)), initializer_(std::move(initializer)), body_(std::move(body)) {
  if (!initializer_) throw core::NullPointerFailure("initializer");
  if (!body_) throw core::NullPointerFailure("body");
}

Value Let::execute(Frame& frame) const {
  writeValue(frame, binding_, values::copy(initializer_->execute(frame)));
  return body_->execute(frame);
}

ReadField::ReadField(NodePlace place, bool nullSafe, ExpressionPtr receiver, values::FieldKey field)
    : ExpressionNode(std::move(place)), nullSafe_(nullSafe), receiver_(std::move(receiver)), field_(std::move(field)) {
  if (!receiver_) throw core::NullPointerFailure("receiver");
}

Value ReadField::execute(Frame& frame) const {
  Value receiver = receiver_->execute(frame);
  auto* object = receiver.as<values::ObjectValue>();
  if (!object) internalError("field read receiver is not an object");
  const values::ExecutionState* state = frame.state();
  Value value = object->readField(field_, state);
  if (value.isAbsent()) {
    interpreterState(frame).throwAsGuest(core::IllegalStateFailure("field has not been initialized"), this);
  }
  core::ir::CoreTypePtr type = object->type();
  const auto* declared = type ? type->as<core::ir::CoreType::Declared>() : nullptr;
  if (declared && declared->category() == core::ir::CoreValueCategory::VALUE) return values::copy(value);
  return value;
}

Value ParameterProvided::execute(Frame& frame) const {
  return Value::boolean(constructionArguments(frame).isProvided(parameter_));
}

}  // namespace vesk::interpreter::ExpressionNodes
