/*
 * Implements checked construction, kind-checked access, equality, hashing and text for the small
 * values that expression nodes carry. A literal keeps its state in one variant whose active index
 * doubles as its kind, so reading, comparing and hashing it all depend on which alternative is
 * active. Field references and arguments check their integers while being built and offer no
 * setters, so their other methods do not check again. In each of these types equality and hash
 * draw on the same members and have to change together. Operators travel as constant names: one
 * function turns an operator into its name, and another finds the operator for a name.
 */
#include "runtime/core/ir/expression_parts.hpp"
#include "runtime/core/base/enums.hpp"

#include <utility>

#include "runtime/core/ir/expression.hpp"
#include "runtime/core/ir/node_support.hpp"

namespace vesk::core::ir {

namespace {

// Receives the kind actually held, not the one asked for: longValue() on an INTEGER reports
// "literal value is of kind INTEGER". Being [[noreturn]], it lets the accessors end without a
// return statement.
[[noreturn]] void wrongKind(CoreLiteralValue::Kind held) {
  throw IllegalStateFailure("literal value is of kind " + std::string(enumName(held)));
}

}  // namespace

// ---------------------------------------------------------------------------
// CoreLiteralValue

std::int32_t CoreLiteralValue::integerValue() const {
  // Matches the stored type exactly and never converts, so ofInteger(1).longValue() throws instead
  // of widening.
  if (const auto* value = std::get_if<std::int32_t>(&value_)) return *value;
  wrongKind(kind());
}

std::int64_t CoreLiteralValue::longValue() const {
  if (const auto* value = std::get_if<std::int64_t>(&value_)) return *value;
  wrongKind(kind());
}

double CoreLiteralValue::doubleValue() const {
  if (const auto* value = std::get_if<double>(&value_)) return *value;
  wrongKind(kind());
}

bool CoreLiteralValue::booleanValue() const {
  if (const auto* value = std::get_if<bool>(&value_)) return *value;
  wrongKind(kind());
}

// Returns a reference into the variant, valid only while this literal lives and is not assigned
// to.
const std::string& CoreLiteralValue::textValue() const {
  if (const auto* value = std::get_if<std::string>(&value_)) return *value;
  wrongKind(kind());
}

bool CoreLiteralValue::operator==(const CoreLiteralValue& other) const noexcept {
  // This check must come first: it guarantees that std::get<T> below finds the same alternative
  // and cannot throw out of a noexcept function.
  if (value_.index() != other.value_.index()) return false;
  return std::visit(
      [&](const auto& mine) {
        using T = std::decay_t<decltype(mine)>;
        // Plain == would not do for doubles: it makes NaN unequal to itself and 0.0 equal to -0.0,
        // against the rule stated for this class.
        return sameValue(mine, std::get<T>(other.value_));
      },
      value_);
}

// The index goes in beside the value, so INTEGER 1 and LONG 1 feed different input to the hash, as
// they are unequal.
std::size_t CoreLiteralValue::hash() const noexcept {
  return std::visit([&](const auto& value) { return hashAll(value_.index(), value); }, value_);
}

// The kind is lost in the text: ofInteger(5) and ofText("5") both give "5", so the text cannot
// stand in for equality.
std::string CoreLiteralValue::toString() const {
  return std::visit([](const auto& value) { return textOf(value); }, value_);
}

std::string_view enumName(CoreLiteralValue::Kind value) noexcept {
  switch (value) {
    case CoreLiteralValue::Kind::INTEGER: return "INTEGER";
    case CoreLiteralValue::Kind::LONG: return "LONG";
    case CoreLiteralValue::Kind::DOUBLE: return "DOUBLE";
    case CoreLiteralValue::Kind::BOOLEAN: return "BOOLEAN";
    case CoreLiteralValue::Kind::STRING: return "STRING";
  }
  // Reached only by a value outside the enumerators, for instance one made by a cast.
  return "?";
}

// ---------------------------------------------------------------------------
// CoreFieldReference

CoreFieldReference::CoreFieldReference(ids::DefinitionReferencePtr owner, std::int32_t ordinal)
    : owner_(std::move(owner)), ordinal_(ordinal) {
  // Ordinal 0 is valid. Only the ordinal is checked here; the owner is stored as given.
  if (ordinal < 0) throw InvalidArgumentFailure("field ordinal must not be negative");
}

bool CoreFieldReference::operator==(const CoreFieldReference& other) const noexcept {
  return ordinal_ == other.ordinal_ && sameValue(owner_, other.owner_);
}

std::size_t CoreFieldReference::hash() const noexcept { return hashAll(owner_, ordinal_); }

std::string CoreFieldReference::toString() const {
  return RecordText("CoreFieldReference").field("owner", owner_).field("ordinal", ordinal_).str();
}

// ---------------------------------------------------------------------------
// CoreArgument

CoreArgument::CoreArgument(CoreExpressionPtr value, std::int32_t parameterIndex)
    : value_(detail::required(std::move(value), "value")), parameterIndex_(parameterIndex) {
  // Runs after the member initializers, so a null value combined with index -1 is reported as the
  // missing value.
  if (parameterIndex < 0) throw InvalidArgumentFailure("parameter index must not be negative");
}

bool CoreArgument::operator==(const CoreArgument& other) const {
  return parameterIndex_ == other.parameterIndex_ && sameValue(value_, other.value_);
}

std::size_t CoreArgument::hash() const noexcept { return hashAll(value_, parameterIndex_); }

std::string CoreArgument::toString() const {
  return RecordText("CoreArgument").field("value", value_).field("parameterIndex", parameterIndex_).str();
}

// ---------------------------------------------------------------------------
// Operators

std::string_view enumName(CoreBinaryOperator value) noexcept {
  using O = CoreBinaryOperator;
  switch (value) {
    case O::ADD: return "ADD";
    case O::STRING_CONCAT: return "STRING_CONCAT";
    case O::SUBTRACT: return "SUBTRACT";
    case O::MULTIPLY: return "MULTIPLY";
    case O::DIVIDE: return "DIVIDE";
    case O::REMAINDER: return "REMAINDER";
    case O::LESS: return "LESS";
    case O::LESS_EQUAL: return "LESS_EQUAL";
    case O::GREATER: return "GREATER";
    case O::GREATER_EQUAL: return "GREATER_EQUAL";
    case O::EQUAL: return "EQUAL";
    case O::NOT_EQUAL: return "NOT_EQUAL";
    case O::AND: return "AND";
    case O::OR: return "OR";
    case O::COALESCE: return "COALESCE";
  }
  return "?";
}

std::optional<CoreBinaryOperator> parseCoreBinaryOperator(std::string_view name) noexcept {
  // The candidates come from kCoreBinaryOperators, so a new operator must be added to that array
  // as well as to the enum and enumName, or its name will not parse.
  return parseByName(kCoreBinaryOperators, name);
}

std::string_view enumName(CoreUnaryOperator value) noexcept {
  switch (value) {
    case CoreUnaryOperator::NEGATE: return "NEGATE";
    case CoreUnaryOperator::NOT: return "NOT";
    case CoreUnaryOperator::NON_NULL: return "NON_NULL";
    case CoreUnaryOperator::THROW: return "THROW";
  }
  return "?";
}

std::optional<CoreUnaryOperator> parseCoreUnaryOperator(std::string_view name) noexcept {
  return parseByName(kCoreUnaryOperators, name);
}

}  // namespace vesk::core::ir
