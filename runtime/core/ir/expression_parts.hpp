#pragma once
// The small records that expressions and statements are built from: literal
// values, field references, call arguments and the two operator enumerations.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "runtime/core/ids/definition_reference.hpp"
#include "runtime/core/ir/node.hpp"

namespace vesk::core::ir {

// ---------------------------------------------------------------------------
// The value of a literal: one of the five scalar kinds a literal may hold, and
// nothing else. Other host kinds (32-bit floating point, a single character,
// any object) cannot be represented, so no literal can be built from one.
//
// Equality and hash are by kind and value, a double by its bit pattern: NaN
// equals NaN and 0.0 differs from -0.0; the 32-bit and the 64-bit integer 1
// are different values.

class CoreLiteralValue {
 public:
  enum class Kind : std::uint8_t { INTEGER, LONG, DOUBLE, BOOLEAN, STRING };
  static constexpr std::array kKinds{Kind::INTEGER, Kind::LONG, Kind::DOUBLE, Kind::BOOLEAN, Kind::STRING};

  static CoreLiteralValue ofInteger(std::int32_t value) {
    return CoreLiteralValue(Held(std::in_place_index<0>, value));
  }
  static CoreLiteralValue ofLong(std::int64_t value) { return CoreLiteralValue(Held(std::in_place_index<1>, value)); }
  static CoreLiteralValue ofDouble(double value) { return CoreLiteralValue(Held(std::in_place_index<2>, value)); }
  static CoreLiteralValue ofBoolean(bool value) { return CoreLiteralValue(Held(std::in_place_index<3>, value)); }
  // UTF-8; a lone surrogate is kept in its generalised three-byte form.
  static CoreLiteralValue ofText(std::string value) {
    return CoreLiteralValue(Held(std::in_place_index<4>, std::move(value)));
  }

  Kind kind() const noexcept { return static_cast<Kind>(value_.index()); }

  // The held value; each fails with an illegal-state failure when the value
  // is of another kind.
  std::int32_t integerValue() const;
  std::int64_t longValue() const;
  double doubleValue() const;
  bool booleanValue() const;
  const std::string& textValue() const;

  bool operator==(const CoreLiteralValue& other) const noexcept;
  std::size_t hash() const noexcept;
  // The value's own text: "5", "1.0", "true", the text itself.
  std::string toString() const;

 private:
  using Held = std::variant<std::int32_t, std::int64_t, double, bool, std::string>;
  explicit CoreLiteralValue(Held value) : value_(std::move(value)) {}

  Held value_;
};

std::string_view enumName(CoreLiteralValue::Kind value) noexcept;

// ---------------------------------------------------------------------------
// Names a field: the aggregate that declares it and its ordinal, one of the
// owner's own slot numbers. Field reads and field assignments name fields so.

class CoreFieldReference {
 public:
  // A negative ordinal fails with "field ordinal must not be negative".
  CoreFieldReference(ids::DefinitionReferencePtr owner, std::int32_t ordinal);

  const ids::DefinitionReferencePtr& owner() const noexcept { return owner_; }
  std::int32_t ordinal() const noexcept { return ordinal_; }

  bool operator==(const CoreFieldReference& other) const noexcept;
  std::size_t hash() const noexcept;
  // "CoreFieldReference[owner=..., ordinal=0]"
  std::string toString() const;

 private:
  ids::DefinitionReferencePtr owner_;
  std::int32_t ordinal_;
};

// ---------------------------------------------------------------------------
// One argument of a call-like expression. Not a node: its value is. The list
// order is the evaluation order; the parameter index says which parameter of
// the callee receives the value.

class CoreArgument {
 public:
  // Checks, in order (the value before the index): "value"; a negative index
  // fails with "parameter index must not be negative".
  CoreArgument(CoreExpressionPtr value, std::int32_t parameterIndex);

  const CoreExpressionPtr& value() const noexcept { return value_; }
  std::int32_t parameterIndex() const noexcept { return parameterIndex_; }

  bool operator==(const CoreArgument& other) const;
  std::size_t hash() const noexcept;
  // "CoreArgument[value=..., parameterIndex=0]"
  std::string toString() const;

 private:
  CoreExpressionPtr value_;
  std::int32_t parameterIndex_;
};

// ---------------------------------------------------------------------------
// Operators. Canonical encodings write them by constant name, so the names are
// spelled exactly as listed and never reordered.

enum class CoreBinaryOperator : std::uint8_t {
  ADD,
  STRING_CONCAT,
  SUBTRACT,
  MULTIPLY,
  DIVIDE,
  REMAINDER,
  LESS,
  LESS_EQUAL,
  GREATER,
  GREATER_EQUAL,
  EQUAL,
  NOT_EQUAL,
  AND,
  OR,
  COALESCE,
};
inline constexpr std::array kCoreBinaryOperators{CoreBinaryOperator::ADD,      CoreBinaryOperator::STRING_CONCAT,
                                                 CoreBinaryOperator::SUBTRACT, CoreBinaryOperator::MULTIPLY,
                                                 CoreBinaryOperator::DIVIDE,   CoreBinaryOperator::REMAINDER,
                                                 CoreBinaryOperator::LESS,     CoreBinaryOperator::LESS_EQUAL,
                                                 CoreBinaryOperator::GREATER,  CoreBinaryOperator::GREATER_EQUAL,
                                                 CoreBinaryOperator::EQUAL,    CoreBinaryOperator::NOT_EQUAL,
                                                 CoreBinaryOperator::AND,      CoreBinaryOperator::OR,
                                                 CoreBinaryOperator::COALESCE};
std::string_view enumName(CoreBinaryOperator value) noexcept;
// The operator of an exact constant name, or empty.
std::optional<CoreBinaryOperator> parseCoreBinaryOperator(std::string_view name) noexcept;

enum class CoreUnaryOperator : std::uint8_t { NEGATE, NOT, NON_NULL, THROW };
inline constexpr std::array kCoreUnaryOperators{CoreUnaryOperator::NEGATE, CoreUnaryOperator::NOT,
                                                CoreUnaryOperator::NON_NULL, CoreUnaryOperator::THROW};
std::string_view enumName(CoreUnaryOperator value) noexcept;
// The operator of an exact constant name, or empty.
std::optional<CoreUnaryOperator> parseCoreUnaryOperator(std::string_view name) noexcept;

}  // namespace vesk::core::ir
