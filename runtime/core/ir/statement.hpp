#pragma once
// The fourteen statement kinds and the catch clause.
//
// Shared rules:
//   - The node index is checked first ("node index must not be negative").
//   - A local index must not be negative ("local index must not be negative").
//   - Only the components each constructor lists are checked for presence (a
//     null-pointer failure naming the component). Blocks, field references and
//     the optional components of IntrinsicAssignment, TryStatement and
//     ReturnStatement are not checked: every producer supplies them, an absent
//     else branch being an empty block.
//   - An optional expression or block is a pointer that is null when the
//     optional is empty; its text form is "Optional[...]" or "Optional.empty".
//
// Checks run in the order each constructor lists; the first failure decides.
// Equality, hash and text form follow the record conventions.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/core/ir/block.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/core/ir/expression.hpp"
#include "runtime/core/ir/expression_parts.hpp"
#include "runtime/core/ir/iteration.hpp"
#include "runtime/core/ir/node.hpp"

namespace vesk::core::ir {

// Introduces a local with its first value.
class CoreStatement::LocalDeclaration final : public CoreStatement {
 public:
  static constexpr Kind kKind = Kind::LOCAL_DECLARATION;
  // Checks: node index; local index; "initializer".
  LocalDeclaration(std::int32_t nodeIndex, std::int32_t localIndex, CoreExpressionPtr initializer);

  std::int32_t localIndex() const noexcept { return localIndex_; }
  const CoreExpressionPtr& initializer() const noexcept { return initializer_; }
  std::string toString() const override;

 protected:
  bool sameStatement(const CoreStatement& other) const override;

 private:
  std::int32_t localIndex_;
  CoreExpressionPtr initializer_;
};

// Gives an existing local a new value.
class CoreStatement::LocalAssignment final : public CoreStatement {
 public:
  static constexpr Kind kKind = Kind::LOCAL_ASSIGNMENT;
  // Checks: node index; local index; "value".
  LocalAssignment(std::int32_t nodeIndex, std::int32_t localIndex, CoreExpressionPtr value);

  std::int32_t localIndex() const noexcept { return localIndex_; }
  const CoreExpressionPtr& value() const noexcept { return value_; }
  std::string toString() const override;

 protected:
  bool sameStatement(const CoreStatement& other) const override;

 private:
  std::int32_t localIndex_;
  CoreExpressionPtr value_;
};

class CoreStatement::FieldAssignment final : public CoreStatement {
 public:
  static constexpr Kind kKind = Kind::FIELD_ASSIGNMENT;
  // Checks: node index; "receiver"; "value".
  FieldAssignment(std::int32_t nodeIndex, CoreExpressionPtr receiver, CoreFieldReference field,
                  CoreExpressionPtr value);

  const CoreExpressionPtr& receiver() const noexcept { return receiver_; }
  const CoreFieldReference& field() const noexcept { return field_; }
  const CoreExpressionPtr& value() const noexcept { return value_; }
  std::string toString() const override;

 protected:
  bool sameStatement(const CoreStatement& other) const override;

 private:
  CoreExpressionPtr receiver_;
  CoreFieldReference field_;
  CoreExpressionPtr value_;
};

// A store through a builtin type's write intrinsic: indexed (LIST_INDEX_WRITE,
// ARRAY_INDEX_WRITE, MAP_INDEX_WRITE) or a member store without index
// (PAIR_FIRST_WRITE, PAIR_SECOND_WRITE).
class CoreStatement::IntrinsicAssignment final : public CoreStatement {
 public:
  static constexpr Kind kKind = Kind::INTRINSIC_ASSIGNMENT;
  // Checks: node index; "receiver"; "value".
  IntrinsicAssignment(std::int32_t nodeIndex, abi::IntrinsicId intrinsic, CoreExpressionPtr receiver,
                      CoreExpressionPtr index, CoreExpressionPtr value);

  abi::IntrinsicId intrinsic() const noexcept { return intrinsic_; }
  const CoreExpressionPtr& receiver() const noexcept { return receiver_; }
  // nullptr for a member store.
  const CoreExpressionPtr& index() const noexcept { return index_; }
  const CoreExpressionPtr& value() const noexcept { return value_; }
  std::string toString() const override;

 protected:
  bool sameStatement(const CoreStatement& other) const override;

 private:
  abi::IntrinsicId intrinsic_;
  CoreExpressionPtr receiver_;
  CoreExpressionPtr index_;
  CoreExpressionPtr value_;
};

// Stores `value` through the reference `reference` yields.
class CoreStatement::ReferenceAssignment final : public CoreStatement {
 public:
  static constexpr Kind kKind = Kind::REFERENCE_ASSIGNMENT;
  // Checks: node index; "reference"; "value".
  ReferenceAssignment(std::int32_t nodeIndex, CoreExpressionPtr reference, CoreExpressionPtr value);

  const CoreExpressionPtr& reference() const noexcept { return reference_; }
  const CoreExpressionPtr& value() const noexcept { return value_; }
  std::string toString() const override;

 protected:
  bool sameStatement(const CoreStatement& other) const override;

 private:
  CoreExpressionPtr reference_;
  CoreExpressionPtr value_;
};

// Evaluates an expression for its effect.
class CoreStatement::ExpressionStatement final : public CoreStatement {
 public:
  static constexpr Kind kKind = Kind::EXPRESSION_STATEMENT;
  // Checks: node index; "expression".
  ExpressionStatement(std::int32_t nodeIndex, CoreExpressionPtr expression);

  const CoreExpressionPtr& expression() const noexcept { return expression_; }
  std::string toString() const override;

 protected:
  bool sameStatement(const CoreStatement& other) const override;

 private:
  CoreExpressionPtr expression_;
};

class CoreStatement::IfStatement final : public CoreStatement {
 public:
  static constexpr Kind kKind = Kind::IF_STATEMENT;
  // Checks: node index; "condition".
  IfStatement(std::int32_t nodeIndex, CoreExpressionPtr condition, CoreBlockPtr thenBlock, CoreBlockPtr elseBlock);

  const CoreExpressionPtr& condition() const noexcept { return condition_; }
  const CoreBlockPtr& thenBlock() const noexcept { return thenBlock_; }
  // An if without an else carries an empty block.
  const CoreBlockPtr& elseBlock() const noexcept { return elseBlock_; }
  std::string toString() const override;

 protected:
  bool sameStatement(const CoreStatement& other) const override;

 private:
  CoreExpressionPtr condition_;
  CoreBlockPtr thenBlock_;
  CoreBlockPtr elseBlock_;
};

// Runs `body` while `condition` yields true, testing before each pass.
class CoreStatement::ConditionalForStatement final : public CoreStatement {
 public:
  static constexpr Kind kKind = Kind::CONDITIONAL_FOR_STATEMENT;
  // Checks: node index; "condition".
  ConditionalForStatement(std::int32_t nodeIndex, CoreExpressionPtr condition, CoreBlockPtr body);

  const CoreExpressionPtr& condition() const noexcept { return condition_; }
  const CoreBlockPtr& body() const noexcept { return body_; }
  std::string toString() const override;

 protected:
  bool sameStatement(const CoreStatement& other) const override;

 private:
  CoreExpressionPtr condition_;
  CoreBlockPtr body_;
};

// A loop over the elements of `iterable`, obtained through `iteration`.
class CoreStatement::ForStatement final : public CoreStatement {
 public:
  static constexpr Kind kKind = Kind::FOR_STATEMENT;
  // Checks: node index; local index of `iteratorLocal`; of `variableLocal`;
  // of a present `indexLocal`; "iterable"; "iteration".
  ForStatement(std::int32_t nodeIndex, std::int32_t iteratorLocal, std::int32_t variableLocal,
               std::optional<std::int32_t> indexLocal, CoreExpressionPtr iterable, CoreBlockPtr body,
               CoreIterationPtr iteration);

  std::int32_t iteratorLocal() const noexcept { return iteratorLocal_; }
  std::int32_t variableLocal() const noexcept { return variableLocal_; }
  const std::optional<std::int32_t>& indexLocal() const noexcept { return indexLocal_; }
  const CoreExpressionPtr& iterable() const noexcept { return iterable_; }
  const CoreBlockPtr& body() const noexcept { return body_; }
  const CoreIterationPtr& iteration() const noexcept { return iteration_; }
  std::string toString() const override;

 protected:
  bool sameStatement(const CoreStatement& other) const override;

 private:
  std::int32_t iteratorLocal_;
  std::int32_t variableLocal_;
  std::optional<std::int32_t> indexLocal_;
  CoreExpressionPtr iterable_;
  CoreBlockPtr body_;
  CoreIterationPtr iteration_;
};

// One catch clause of a try statement: catches guest objects of class `type`
// (or a class that extends it) into local `localIndex` and runs `body`.
// Not a node; its body is.
class CoreCatchClause {
 public:
  // Checks: "type"; "local index must not be negative".
  CoreCatchClause(CoreTypePtr type, std::int32_t localIndex, CoreBlockPtr body);

  const CoreTypePtr& type() const noexcept { return type_; }
  std::int32_t localIndex() const noexcept { return localIndex_; }
  const CoreBlockPtr& body() const noexcept { return body_; }

  bool operator==(const CoreCatchClause& other) const;
  std::size_t hash() const noexcept;
  // "CoreCatchClause[type=..., localIndex=3, body=...]"
  std::string toString() const;

 private:
  CoreTypePtr type_;
  std::int32_t localIndex_;
  CoreBlockPtr body_;
};

class CoreStatement::TryStatement final : public CoreStatement {
 public:
  static constexpr Kind kKind = Kind::TRY_STATEMENT;
  // Checks: node index; the catches copied. Neither a catch clause nor a
  // finally block is required.
  TryStatement(std::int32_t nodeIndex, CoreBlockPtr body, std::vector<CoreCatchClause> catches,
               CoreBlockPtr finallyBlock);

  const CoreBlockPtr& body() const noexcept { return body_; }
  // Tried in list order.
  const std::vector<CoreCatchClause>& catches() const noexcept { return catches_; }
  // nullptr when absent.
  const CoreBlockPtr& finallyBlock() const noexcept { return finallyBlock_; }
  std::string toString() const override;

 protected:
  bool sameStatement(const CoreStatement& other) const override;

 private:
  CoreBlockPtr body_;
  std::vector<CoreCatchClause> catches_;
  CoreBlockPtr finallyBlock_;
};

// Throws the guest object `exception` yields.
class CoreStatement::ThrowStatement final : public CoreStatement {
 public:
  static constexpr Kind kKind = Kind::THROW_STATEMENT;
  // Checks: node index; "exception".
  ThrowStatement(std::int32_t nodeIndex, CoreExpressionPtr exception);

  const CoreExpressionPtr& exception() const noexcept { return exception_; }
  std::string toString() const override;

 protected:
  bool sameStatement(const CoreStatement& other) const override;

 private:
  CoreExpressionPtr exception_;
};

// Ends the enclosing callable, with `value` when present.
class CoreStatement::ReturnStatement final : public CoreStatement {
 public:
  static constexpr Kind kKind = Kind::RETURN_STATEMENT;
  // Checks: node index.
  ReturnStatement(std::int32_t nodeIndex, CoreExpressionPtr value);

  // nullptr when the return has no value.
  const CoreExpressionPtr& value() const noexcept { return value_; }
  std::string toString() const override;

 protected:
  bool sameStatement(const CoreStatement& other) const override;

 private:
  CoreExpressionPtr value_;
};

// Ends the innermost enclosing switch case, giving the switch `value`.
class CoreStatement::YieldStatement final : public CoreStatement {
 public:
  static constexpr Kind kKind = Kind::YIELD_STATEMENT;
  // Checks: node index; "value".
  YieldStatement(std::int32_t nodeIndex, CoreExpressionPtr value);

  const CoreExpressionPtr& value() const noexcept { return value_; }
  std::string toString() const override;

 protected:
  bool sameStatement(const CoreStatement& other) const override;

 private:
  CoreExpressionPtr value_;
};

// Ends the innermost enclosing loop.
class CoreStatement::BreakStatement final : public CoreStatement {
 public:
  static constexpr Kind kKind = Kind::BREAK_STATEMENT;
  // Checks: node index.
  explicit BreakStatement(std::int32_t nodeIndex);

  std::string toString() const override;

 protected:
  bool sameStatement(const CoreStatement& other) const override;
};

}  // namespace vesk::core::ir
