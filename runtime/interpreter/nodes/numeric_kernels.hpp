#pragma once
// The scalar arithmetic of the numeric nodes, inline so that the nodes that
// compute an operand in place (assignments, conditions, returns, call
// arguments) share it with the operator nodes themselves.
//
// Java's rules without undefined behaviour: integer arithmetic wraps
// (computed through the unsigned types), MIN / -1 = MIN, MIN % -1 = 0,
// floating % truncates like fmod. A zero integer divisor never reaches
// these: the nodes fail first.

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "runtime/values/value.hpp"

namespace vesk::interpreter::ExpressionNodes {

enum class NumericOperator : std::uint8_t {
  ADD,
  SUBTRACT,
  MULTIPLY,
  DIVIDE,
  REMAINDER,
  LESS,
  LESS_EQUAL,
  GREATER,
  GREATER_EQUAL
};

constexpr bool isComparison(NumericOperator op) noexcept {
  return op == NumericOperator::LESS || op == NumericOperator::LESS_EQUAL || op == NumericOperator::GREATER ||
         op == NumericOperator::GREATER_EQUAL;
}

namespace kernels {

template <class S>
inline S wrapAdd(S a, S b) noexcept {
  using U = std::make_unsigned_t<S>;
  return static_cast<S>(static_cast<U>(a) + static_cast<U>(b));
}
template <class S>
inline S wrapSub(S a, S b) noexcept {
  using U = std::make_unsigned_t<S>;
  return static_cast<S>(static_cast<U>(a) - static_cast<U>(b));
}
template <class S>
inline S wrapMul(S a, S b) noexcept {
  using U = std::make_unsigned_t<S>;
  return static_cast<S>(static_cast<U>(a) * static_cast<U>(b));
}
template <class S>
inline S javaDiv(S a, S b) noexcept {
  if (b == -1) return wrapSub<S>(0, a);  // MIN / -1 = MIN
  return a / b;
}
template <class S>
inline S javaRem(S a, S b) noexcept {
  if (b == -1) return 0;  // MIN % -1 = 0
  return a % b;
}

template <class T>
inline values::Value box(T value) noexcept {
  using values::Value;
  if constexpr (std::is_same_v<T, std::int32_t>)
    return Value::integer(value);
  else if constexpr (std::is_same_v<T, std::int64_t>)
    return Value::longValue(value);
  else if constexpr (std::is_same_v<T, float>)
    return Value::floatValue(value);
  else if constexpr (std::is_same_v<T, double>)
    return Value::doubleValue(value);
  else
    return Value::boolean(value);
}

template <NumericOperator Op, class T>
inline bool compare(T a, T b) noexcept {
  static_assert(isComparison(Op));
  if constexpr (Op == NumericOperator::LESS)
    return a < b;
  else if constexpr (Op == NumericOperator::LESS_EQUAL)
    return a <= b;
  else if constexpr (Op == NumericOperator::GREATER)
    return a > b;
  else
    return a >= b;
}

// An addition, subtraction or multiplication on two scalars of one kind.
template <NumericOperator Op, class T>
inline T arithmetic(T a, T b) noexcept {
  static_assert(Op == NumericOperator::ADD || Op == NumericOperator::SUBTRACT || Op == NumericOperator::MULTIPLY);
  if constexpr (std::is_integral_v<T>) {
    if constexpr (Op == NumericOperator::ADD)
      return wrapAdd(a, b);
    else if constexpr (Op == NumericOperator::SUBTRACT)
      return wrapSub(a, b);
    else
      return wrapMul(a, b);
  } else {
    if constexpr (Op == NumericOperator::ADD)
      return a + b;
    else if constexpr (Op == NumericOperator::SUBTRACT)
      return a - b;
    else
      return a * b;
  }
}

// One operator on two operands of one kind (integer divisors already checked
// for zero).
template <NumericOperator Op, class T>
inline values::Value apply(T a, T b) noexcept {
  if constexpr (isComparison(Op)) {
    return values::Value::boolean(compare<Op>(a, b));
  } else if constexpr (Op == NumericOperator::ADD) {
    if constexpr (std::is_integral_v<T>)
      return box(wrapAdd(a, b));
    else
      return box(a + b);
  } else if constexpr (Op == NumericOperator::SUBTRACT) {
    if constexpr (std::is_integral_v<T>)
      return box(wrapSub(a, b));
    else
      return box(a - b);
  } else if constexpr (Op == NumericOperator::MULTIPLY) {
    if constexpr (std::is_integral_v<T>)
      return box(wrapMul(a, b));
    else
      return box(a * b);
  } else if constexpr (Op == NumericOperator::DIVIDE) {
    if constexpr (std::is_integral_v<T>)
      return box(javaDiv(a, b));
    else
      return box(a / b);
  } else {
    if constexpr (std::is_integral_v<T>)
      return box(javaRem(a, b));
    else
      return box(static_cast<T>(std::fmod(a, b)));
  }
}

}  // namespace kernels
}  // namespace vesk::interpreter::ExpressionNodes
