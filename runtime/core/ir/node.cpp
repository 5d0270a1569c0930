#include "runtime/core/ir/node.hpp"

#include "runtime/core/base/failure.hpp"
#include "runtime/core/ir/node_support.hpp"

namespace vesk::core::ir {

std::int32_t requireNodeIndex(std::int32_t nodeIndex) {
  if (nodeIndex < 0) throw InvalidArgumentFailure("node index must not be negative");
  return nodeIndex;
}

bool CoreNode::operator==(const CoreNode& other) const {
  if (this == &other) return true;
  if (family_ != other.family_ || nodeIndex_ != other.nodeIndex_ || hash_ != other.hash_) return false;
  return sameNode(other);
}

bool CoreCollectionElement::sameNode(const CoreNode& other) const {
  const auto& element = static_cast<const CoreCollectionElement&>(other);
  return elementKind_ == element.elementKind_ && sameElement(element);
}

bool CoreExpression::sameElement(const CoreCollectionElement& other) const {
  const auto& expression = static_cast<const CoreExpression&>(other);
  return kind_ == expression.kind_ && sameExpression(expression);
}

bool CoreStatement::sameNode(const CoreNode& other) const {
  const auto& statement = static_cast<const CoreStatement&>(other);
  return kind_ == statement.kind_ && sameStatement(statement);
}

std::string_view enumName(CoreNode::Family value) noexcept {
  switch (value) {
    case CoreNode::Family::BLOCK: return "BLOCK";
    case CoreNode::Family::FIELD_INITIALIZER: return "FIELD_INITIALIZER";
    case CoreNode::Family::STATEMENT: return "STATEMENT";
    case CoreNode::Family::COLLECTION_ELEMENT: return "COLLECTION_ELEMENT";
  }
  return "?";
}

std::string_view enumName(CoreCollectionElement::Kind value) noexcept {
  switch (value) {
    case CoreCollectionElement::Kind::EXPRESSION: return "EXPRESSION";
    case CoreCollectionElement::Kind::CONDITIONAL: return "CONDITIONAL";
    case CoreCollectionElement::Kind::REPEATED: return "REPEATED";
  }
  return "?";
}

std::string_view enumName(CoreExpression::Kind value) noexcept {
  using K = CoreExpression::Kind;
  switch (value) {
    case K::LITERAL: return "LITERAL";
    case K::NULL_LITERAL: return "NULL_LITERAL";
    case K::COLLECTION_LITERAL: return "COLLECTION_LITERAL";
    case K::LOCAL_READ: return "LOCAL_READ";
    case K::PARAMETER_PROVIDED: return "PARAMETER_PROVIDED";
    case K::LET: return "LET";
    case K::FIELD_READ: return "FIELD_READ";
    case K::ADDRESS_LOCAL: return "ADDRESS_LOCAL";
    case K::ADDRESS_FIELD: return "ADDRESS_FIELD";
    case K::DEREFERENCE: return "DEREFERENCE";
    case K::ENUM_CONSTRUCT: return "ENUM_CONSTRUCT";
    case K::UNARY: return "UNARY";
    case K::BINARY: return "BINARY";
    case K::SWITCH: return "SWITCH";
    case K::INDEX: return "INDEX";
    case K::COPY_OBJECT: return "COPY_OBJECT";
    case K::CLOSURE: return "CLOSURE";
    case K::INVOKE: return "INVOKE";
    case K::CALL: return "CALL";
    case K::INTERFACE_CALL: return "INTERFACE_CALL";
    case K::CONSTRUCT: return "CONSTRUCT";
    case K::INTRINSIC: return "INTRINSIC";
  }
  return "?";
}

std::string_view enumName(CoreStatement::Kind value) noexcept {
  using K = CoreStatement::Kind;
  switch (value) {
    case K::LOCAL_DECLARATION: return "LOCAL_DECLARATION";
    case K::LOCAL_ASSIGNMENT: return "LOCAL_ASSIGNMENT";
    case K::FIELD_ASSIGNMENT: return "FIELD_ASSIGNMENT";
    case K::INTRINSIC_ASSIGNMENT: return "INTRINSIC_ASSIGNMENT";
    case K::REFERENCE_ASSIGNMENT: return "REFERENCE_ASSIGNMENT";
    case K::EXPRESSION_STATEMENT: return "EXPRESSION_STATEMENT";
    case K::IF_STATEMENT: return "IF_STATEMENT";
    case K::CONDITIONAL_FOR_STATEMENT: return "CONDITIONAL_FOR_STATEMENT";
    case K::FOR_STATEMENT: return "FOR_STATEMENT";
    case K::TRY_STATEMENT: return "TRY_STATEMENT";
    case K::THROW_STATEMENT: return "THROW_STATEMENT";
    case K::RETURN_STATEMENT: return "RETURN_STATEMENT";
    case K::YIELD_STATEMENT: return "YIELD_STATEMENT";
    case K::BREAK_STATEMENT: return "BREAK_STATEMENT";
  }
  return "?";
}

}  // namespace vesk::core::ir
