#pragma once
// The node families of bodies. Everything that carries a node index derives
// from CoreNode:
//
//   CoreNode
//   ├── CoreBlock                         (block.hpp)
//   ├── CoreFieldInitializer              (a definition's record; family FIELD_INITIALIZER)
//   ├── CoreStatement                     (14 kinds, statement.hpp)
//   └── CoreCollectionElement             (what a collection literal lists)
//       ├── CoreExpression                (22 kinds, expression.hpp)
//       ├── CoreCollectionElement::Conditional
//       └── CoreCollectionElement::Repeated
//
// A node index names a node within its definition: a body is numbered in one
// depth-first pre-order walk (numbering.hpp), the body block being node 1 and
// index 0 standing for the definition itself. No record checks an index
// against its position; a rebuilt node keeps its index.
//
// Nodes are immutable and held as shared pointers to const. The hash of a node
// is computed once at construction from the cached hashes of its parts, and
// equality is by value (family, kind, then the components in order), with the
// cached hashes compared first.
//
// Patterns, switch cases, catch clauses and call arguments carry no index and
// are not nodes; the nodes inside them (a case's body, an argument's value) are.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vesk::core::ir {

class CoreNode;
class CoreBlock;
class CoreStatement;
class CoreCollectionElement;
class CoreExpression;

using CoreNodePtr = std::shared_ptr<const CoreNode>;
using CoreBlockPtr = std::shared_ptr<const CoreBlock>;
using CoreStatementPtr = std::shared_ptr<const CoreStatement>;
using CoreCollectionElementPtr = std::shared_ptr<const CoreCollectionElement>;
using CoreExpressionPtr = std::shared_ptr<const CoreExpression>;

// The check every node kind applies first (unless its kind says otherwise):
// a negative index fails with an invalid-argument failure
// "node index must not be negative". Answers the index.
std::int32_t requireNodeIndex(std::int32_t nodeIndex);

class CoreNode {
 public:
  enum class Family : std::uint8_t { BLOCK, FIELD_INITIALIZER, STATEMENT, COLLECTION_ELEMENT };
  static constexpr std::array kFamilies{Family::BLOCK, Family::FIELD_INITIALIZER, Family::STATEMENT,
                                        Family::COLLECTION_ELEMENT};

  virtual ~CoreNode() = default;
  CoreNode(const CoreNode&) = delete;
  CoreNode& operator=(const CoreNode&) = delete;

  Family family() const noexcept { return family_; }
  std::int32_t nodeIndex() const noexcept { return nodeIndex_; }
  // Cached at construction.
  std::size_t hash() const noexcept { return hash_; }

  // By value: family, kind, then every component in declaration order.
  bool operator==(const CoreNode& other) const;

  // The record text form of the case ("Call[nodeIndex=3, ...]").
  virtual std::string toString() const = 0;

 protected:
  // The index is stored as given: each kind runs its own check (with its own
  // message) on the value it passes here. A kind defined elsewhere (the field
  // initializer of a definition, family FIELD_INITIALIZER) derives from
  // CoreNode the same way: it checks its index, calls setHash once its
  // components are stored, and implements sameNode and toString.
  CoreNode(Family family, std::int32_t nodeIndex) noexcept : family_(family), nodeIndex_(nodeIndex) {}

  // Called once, at the end of the case's constructor.
  void setHash(std::size_t hash) noexcept { hash_ = hash; }

  // Compares the components of two nodes of the same family; `other` may be
  // of another kind within that family.
  virtual bool sameNode(const CoreNode& other) const = 0;

 private:
  Family family_;
  std::int32_t nodeIndex_;
  std::size_t hash_ = 0;
};

std::string_view enumName(CoreNode::Family value) noexcept;

// ---------------------------------------------------------------------------
// What a collection literal lists: any expression, or one of the two
// non-expression elements. Tested in this order by a switch over the family.

class CoreCollectionElement : public CoreNode {
 public:
  enum class Kind : std::uint8_t { EXPRESSION, CONDITIONAL, REPEATED };
  static constexpr std::array kKinds{Kind::EXPRESSION, Kind::CONDITIONAL, Kind::REPEATED};

  class Conditional;
  class Repeated;

  Kind elementKind() const noexcept { return elementKind_; }

  // This element as an expression, or nullptr for the two other cases.
  const CoreExpression* asExpression() const noexcept;

  // The case, or nullptr when this is another case.
  template <class Case>
  const Case* as() const noexcept {
    return elementKind_ == Case::kElementKind ? static_cast<const Case*>(this) : nullptr;
  }

 protected:
  CoreCollectionElement(Kind kind, std::int32_t nodeIndex) noexcept
      : CoreNode(Family::COLLECTION_ELEMENT, nodeIndex), elementKind_(kind) {}

  bool sameNode(const CoreNode& other) const final;
  // `other` is of the same element kind.
  virtual bool sameElement(const CoreCollectionElement& other) const = 0;

 private:
  Kind elementKind_;
};

std::string_view enumName(CoreCollectionElement::Kind value) noexcept;

// ---------------------------------------------------------------------------
// The twenty-two expression kinds, in the family's own order (the order in
// which a switch over the family tests them).

class CoreExpression : public CoreCollectionElement {
 public:
  enum class Kind : std::uint8_t {
    LITERAL,
    NULL_LITERAL,
    COLLECTION_LITERAL,
    LOCAL_READ,
    PARAMETER_PROVIDED,
    LET,
    FIELD_READ,
    ADDRESS_LOCAL,
    ADDRESS_FIELD,
    DEREFERENCE,
    ENUM_CONSTRUCT,
    UNARY,
    BINARY,
    SWITCH,
    INDEX,
    COPY_OBJECT,
    CLOSURE,
    INVOKE,
    CALL,
    INTERFACE_CALL,
    CONSTRUCT,
    INTRINSIC,
  };
  static constexpr std::size_t kKindCount = 22;

  class Literal;
  class NullLiteral;
  class CollectionLiteral;
  class LocalRead;
  class ParameterProvided;
  class Let;
  class FieldRead;
  class AddressLocal;
  class AddressField;
  class Dereference;
  class EnumConstruct;
  class Unary;
  class Binary;
  class Switch;
  class Index;
  class CopyObject;
  class Closure;
  class Invoke;
  class Call;
  class InterfaceCall;
  class Construct;
  class Intrinsic;

  Kind kind() const noexcept { return kind_; }

  // The case, or nullptr when this is another case.
  template <class Case>
  const Case* as() const noexcept {
    return kind_ == Case::kKind ? static_cast<const Case*>(this) : nullptr;
  }

 protected:
  CoreExpression(Kind kind, std::int32_t nodeIndex) noexcept
      : CoreCollectionElement(CoreCollectionElement::Kind::EXPRESSION, nodeIndex), kind_(kind) {}

  bool sameElement(const CoreCollectionElement& other) const final;
  // `other` is of the same kind.
  virtual bool sameExpression(const CoreExpression& other) const = 0;

 private:
  Kind kind_;
};

std::string_view enumName(CoreExpression::Kind value) noexcept;

inline const CoreExpression* CoreCollectionElement::asExpression() const noexcept {
  return elementKind_ == Kind::EXPRESSION ? static_cast<const CoreExpression*>(this) : nullptr;
}

// ---------------------------------------------------------------------------
// The fourteen statement kinds, in the family's own order.

class CoreStatement : public CoreNode {
 public:
  enum class Kind : std::uint8_t {
    LOCAL_DECLARATION,
    LOCAL_ASSIGNMENT,
    FIELD_ASSIGNMENT,
    INTRINSIC_ASSIGNMENT,
    REFERENCE_ASSIGNMENT,
    EXPRESSION_STATEMENT,
    IF_STATEMENT,
    CONDITIONAL_FOR_STATEMENT,
    FOR_STATEMENT,
    TRY_STATEMENT,
    THROW_STATEMENT,
    RETURN_STATEMENT,
    YIELD_STATEMENT,
    BREAK_STATEMENT,
  };
  static constexpr std::size_t kKindCount = 14;

  class LocalDeclaration;
  class LocalAssignment;
  class FieldAssignment;
  class IntrinsicAssignment;
  class ReferenceAssignment;
  class ExpressionStatement;
  class IfStatement;
  class ConditionalForStatement;
  class ForStatement;
  class TryStatement;
  class ThrowStatement;
  class ReturnStatement;
  class YieldStatement;
  class BreakStatement;

  Kind kind() const noexcept { return kind_; }

  // The case, or nullptr when this is another case.
  template <class Case>
  const Case* as() const noexcept {
    return kind_ == Case::kKind ? static_cast<const Case*>(this) : nullptr;
  }

 protected:
  CoreStatement(Kind kind, std::int32_t nodeIndex) noexcept : CoreNode(Family::STATEMENT, nodeIndex), kind_(kind) {}

  bool sameNode(const CoreNode& other) const final;
  // `other` is of the same kind.
  virtual bool sameStatement(const CoreStatement& other) const = 0;

 private:
  Kind kind_;
};

std::string_view enumName(CoreStatement::Kind value) noexcept;

}  // namespace vesk::core::ir
