#pragma once
// The twenty-two expression kinds and the two non-expression collection
// elements.
//
// Shared rules:
//   - The node index is checked first: a negative one fails with an
//     invalid-argument failure "node index must not be negative" (the two
//     collection elements have messages of their own).
//   - `type`, the static type of the value, is the last component of every kind
//     but Let and ParameterProvided, and its absence ("type") is the last check.
//   - Required components fail with a null-pointer failure naming the
//     component; list components are copied, and an absent element fails with
//     a message-less null-pointer failure.
//   - An optional expression component is a pointer that is null when the
//     optional is empty; its text form is "Optional[...]" or "Optional.empty".
//   - Nothing is cross-checked against the definitions a record names.
//   - Definition references are required as well: an absent one fails with a
//     null-pointer failure naming the component, at its place in the order.
//
// Checks run in the order each constructor lists; the first failure decides.
// Equality, hash and text form follow the record conventions.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/core/ids/definition_reference.hpp"
#include "runtime/core/ir/block.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/core/ir/expression_parts.hpp"
#include "runtime/core/ir/iteration.hpp"
#include "runtime/core/ir/node.hpp"
#include "runtime/core/ir/pattern.hpp"

namespace vesk::core::ir {

// ===========================================================================
// Values and locals

// A constant: one of the five literal kinds. A 32-bit integer whose type is
// CodePoint stands for the code point of that scalar value.
class CoreExpression::Literal final : public CoreExpression {
 public:
  static constexpr Kind kKind = Kind::LITERAL;
  // Checks: node index; "type". (The value cannot be of an unsupported kind.)
  Literal(std::int32_t nodeIndex, CoreLiteralValue value, CoreTypePtr type);

  const CoreLiteralValue& value() const noexcept { return value_; }
  const CoreTypePtr& type() const noexcept { return type_; }
  std::string toString() const override;

 protected:
  bool sameExpression(const CoreExpression& other) const override;

 private:
  CoreLiteralValue value_;
  CoreTypePtr type_;
};

// The guest null value.
class CoreExpression::NullLiteral final : public CoreExpression {
 public:
  static constexpr Kind kKind = Kind::NULL_LITERAL;
  // Checks: node index; "type".
  NullLiteral(std::int32_t nodeIndex, CoreTypePtr type);

  const CoreTypePtr& type() const noexcept { return type_; }
  std::string toString() const override;

 protected:
  bool sameExpression(const CoreExpression& other) const override;

 private:
  CoreTypePtr type_;
};

// A list (LIST_CONSTRUCT) or array (ARRAY_CONSTRUCT) made from its elements.
class CoreExpression::CollectionLiteral final : public CoreExpression {
 public:
  static constexpr Kind kKind = Kind::COLLECTION_LITERAL;
  // Checks: node index; the elements copied; "type".
  CollectionLiteral(std::int32_t nodeIndex, std::vector<CoreCollectionElementPtr> elements,
                    abi::IntrinsicId materializer, CoreRuntimeType runtimeType, CoreTypePtr type);

  const std::vector<CoreCollectionElementPtr>& elements() const noexcept { return elements_; }
  abi::IntrinsicId materializer() const noexcept { return materializer_; }
  const CoreRuntimeType& runtimeType() const noexcept { return runtimeType_; }
  const CoreTypePtr& type() const noexcept { return type_; }
  std::string toString() const override;

 protected:
  bool sameExpression(const CoreExpression& other) const override;

 private:
  std::vector<CoreCollectionElementPtr> elements_;
  abi::IntrinsicId materializer_;
  CoreRuntimeType runtimeType_;
  CoreTypePtr type_;
};

// The value a local of the enclosing callable holds.
class CoreExpression::LocalRead final : public CoreExpression {
 public:
  static constexpr Kind kKind = Kind::LOCAL_READ;
  // Checks: node index; "local index must not be negative"; "type".
  LocalRead(std::int32_t nodeIndex, std::int32_t localIndex, CoreTypePtr type);

  std::int32_t localIndex() const noexcept { return localIndex_; }
  const CoreTypePtr& type() const noexcept { return type_; }
  std::string toString() const override;

 protected:
  bool sameExpression(const CoreExpression& other) const override;

 private:
  std::int32_t localIndex_;
  CoreTypePtr type_;
};

// Whether the running construction supplied constructor parameter
// `parameterIndex`. Has no type component.
class CoreExpression::ParameterProvided final : public CoreExpression {
 public:
  static constexpr Kind kKind = Kind::PARAMETER_PROVIDED;
  // Checks: node index; "parameter index must not be negative".
  ParameterProvided(std::int32_t nodeIndex, std::int32_t parameterIndex);

  std::int32_t parameterIndex() const noexcept { return parameterIndex_; }
  std::string toString() const override;

 protected:
  bool sameExpression(const CoreExpression& other) const override;

 private:
  std::int32_t parameterIndex_;
};

// Stores `initializer` into a local, then yields `body`. Has no type component.
class CoreExpression::Let final : public CoreExpression {
 public:
  static constexpr Kind kKind = Kind::LET;
  // Checks: node index; "local index must not be negative"; "initializer"; "body".
  Let(std::int32_t nodeIndex, std::int32_t localIndex, CoreExpressionPtr initializer, CoreExpressionPtr body);

  std::int32_t localIndex() const noexcept { return localIndex_; }
  const CoreExpressionPtr& initializer() const noexcept { return initializer_; }
  const CoreExpressionPtr& body() const noexcept { return body_; }
  std::string toString() const override;

 protected:
  bool sameExpression(const CoreExpression& other) const override;

 private:
  std::int32_t localIndex_;
  CoreExpressionPtr initializer_;
  CoreExpressionPtr body_;
};

// ===========================================================================
// Fields, indexing, references and copies

class CoreExpression::FieldRead final : public CoreExpression {
 public:
  static constexpr Kind kKind = Kind::FIELD_READ;
  // Checks: node index; "receiver"; "type".
  FieldRead(std::int32_t nodeIndex, CoreExpressionPtr receiver, CoreFieldReference field, bool nullSafe,
            CoreTypePtr type);

  const CoreExpressionPtr& receiver() const noexcept { return receiver_; }
  const CoreFieldReference& field() const noexcept { return field_; }
  bool nullSafe() const noexcept { return nullSafe_; }
  const CoreTypePtr& type() const noexcept { return type_; }
  std::string toString() const override;

 protected:
  bool sameExpression(const CoreExpression& other) const override;

 private:
  CoreExpressionPtr receiver_;
  CoreFieldReference field_;
  bool nullSafe_;
  CoreTypePtr type_;
};

// A reference to a local. No run-time behaviour is fixed for the reference
// and copy kinds; they are carried, compared and rebuilt like every kind.
class CoreExpression::AddressLocal final : public CoreExpression {
 public:
  static constexpr Kind kKind = Kind::ADDRESS_LOCAL;
  // Checks: node index; "local index must not be negative"; "type".
  AddressLocal(std::int32_t nodeIndex, std::int32_t localIndex, CoreTypePtr type);

  std::int32_t localIndex() const noexcept { return localIndex_; }
  const CoreTypePtr& type() const noexcept { return type_; }
  std::string toString() const override;

 protected:
  bool sameExpression(const CoreExpression& other) const override;

 private:
  std::int32_t localIndex_;
  CoreTypePtr type_;
};

// A reference to a field of the object `receiver` yields.
class CoreExpression::AddressField final : public CoreExpression {
 public:
  static constexpr Kind kKind = Kind::ADDRESS_FIELD;
  // Checks: node index; "receiver"; "type".
  AddressField(std::int32_t nodeIndex, CoreExpressionPtr receiver, CoreFieldReference field, CoreTypePtr type);

  const CoreExpressionPtr& receiver() const noexcept { return receiver_; }
  const CoreFieldReference& field() const noexcept { return field_; }
  const CoreTypePtr& type() const noexcept { return type_; }
  std::string toString() const override;

 protected:
  bool sameExpression(const CoreExpression& other) const override;

 private:
  CoreExpressionPtr receiver_;
  CoreFieldReference field_;
  CoreTypePtr type_;
};

// The value a reference refers to.
class CoreExpression::Dereference final : public CoreExpression {
 public:
  static constexpr Kind kKind = Kind::DEREFERENCE;
  // Checks: node index; "reference"; "type".
  Dereference(std::int32_t nodeIndex, CoreExpressionPtr reference, CoreTypePtr type);

  const CoreExpressionPtr& reference() const noexcept { return reference_; }
  const CoreTypePtr& type() const noexcept { return type_; }
  std::string toString() const override;

 protected:
  bool sameExpression(const CoreExpression& other) const override;

 private:
  CoreExpressionPtr reference_;
  CoreTypePtr type_;
};

// A copy of the object `receiver` yields.
class CoreExpression::CopyObject final : public CoreExpression {
 public:
  static constexpr Kind kKind = Kind::COPY_OBJECT;
  // Checks: node index; "receiver"; "type".
  CopyObject(std::int32_t nodeIndex, CoreExpressionPtr receiver, bool nullSafe, CoreTypePtr type);

  const CoreExpressionPtr& receiver() const noexcept { return receiver_; }
  bool nullSafe() const noexcept { return nullSafe_; }
  const CoreTypePtr& type() const noexcept { return type_; }
  std::string toString() const override;

 protected:
  bool sameExpression(const CoreExpression& other) const override;

 private:
  CoreExpressionPtr receiver_;
  bool nullSafe_;
  CoreTypePtr type_;
};

// One element of a builtin collection, read by `readIntrinsic`
// (LIST_INDEX_READ, ARRAY_INDEX_READ, MAP_INDEX_READ); `writeIntrinsic` names
// the matching store.
class CoreExpression::Index final : public CoreExpression {
 public:
  static constexpr Kind kKind = Kind::INDEX;
  // Checks: node index; "receiver"; "index"; "type".
  Index(std::int32_t nodeIndex, CoreExpressionPtr receiver, CoreExpressionPtr index, abi::IntrinsicId readIntrinsic,
        std::optional<abi::IntrinsicId> writeIntrinsic, CoreTypePtr type);

  const CoreExpressionPtr& receiver() const noexcept { return receiver_; }
  const CoreExpressionPtr& index() const noexcept { return index_; }
  abi::IntrinsicId readIntrinsic() const noexcept { return readIntrinsic_; }
  const std::optional<abi::IntrinsicId>& writeIntrinsic() const noexcept { return writeIntrinsic_; }
  const CoreTypePtr& type() const noexcept { return type_; }
  std::string toString() const override;

 protected:
  bool sameExpression(const CoreExpression& other) const override;

 private:
  CoreExpressionPtr receiver_;
  CoreExpressionPtr index_;
  abi::IntrinsicId readIntrinsic_;
  std::optional<abi::IntrinsicId> writeIntrinsic_;
  CoreTypePtr type_;
};

// ===========================================================================
// Operators and switches

class CoreExpression::Unary final : public CoreExpression {
 public:
  static constexpr Kind kKind = Kind::UNARY;
  // Checks: node index; "operand"; "type".
  Unary(std::int32_t nodeIndex, CoreUnaryOperator unaryOperator, CoreExpressionPtr operand, CoreTypePtr type);

  // The component named `operator`.
  CoreUnaryOperator unaryOperator() const noexcept { return operator_; }
  const CoreExpressionPtr& operand() const noexcept { return operand_; }
  const CoreTypePtr& type() const noexcept { return type_; }
  std::string toString() const override;

 protected:
  bool sameExpression(const CoreExpression& other) const override;

 private:
  CoreUnaryOperator operator_;
  CoreExpressionPtr operand_;
  CoreTypePtr type_;
};

class CoreExpression::Binary final : public CoreExpression {
 public:
  static constexpr Kind kKind = Kind::BINARY;
  // Checks: node index; "left"; "right"; "type".
  Binary(std::int32_t nodeIndex, CoreExpressionPtr left, CoreBinaryOperator binaryOperator, CoreExpressionPtr right,
         CoreTypePtr type);

  const CoreExpressionPtr& left() const noexcept { return left_; }
  // The component named `operator`.
  CoreBinaryOperator binaryOperator() const noexcept { return operator_; }
  const CoreExpressionPtr& right() const noexcept { return right_; }
  const CoreTypePtr& type() const noexcept { return type_; }
  std::string toString() const override;

 protected:
  bool sameExpression(const CoreExpression& other) const override;

 private:
  CoreExpressionPtr left_;
  CoreBinaryOperator operator_;
  CoreExpressionPtr right_;
  CoreTypePtr type_;
};

// Matches `value` against the cases in order; the first match runs its body.
class CoreExpression::Switch final : public CoreExpression {
 public:
  static constexpr Kind kKind = Kind::SWITCH;
  // Checks: node index; "value"; the cases copied; an empty list fails with
  // "switch must declare a case"; "type".
  Switch(std::int32_t nodeIndex, CoreExpressionPtr value, std::vector<CoreSwitchCase> cases, CoreTypePtr type);

  const CoreExpressionPtr& value() const noexcept { return value_; }
  const std::vector<CoreSwitchCase>& cases() const noexcept { return cases_; }
  const CoreTypePtr& type() const noexcept { return type_; }
  std::string toString() const override;

 protected:
  bool sameExpression(const CoreExpression& other) const override;

 private:
  CoreExpressionPtr value_;
  std::vector<CoreSwitchCase> cases_;
  CoreTypePtr type_;
};

// ===========================================================================
// Enum construction, closures, calls, construction and intrinsics

class CoreExpression::EnumConstruct final : public CoreExpression {
 public:
  static constexpr Kind kKind = Kind::ENUM_CONSTRUCT;
  // Checks: node index; "target"; a blank key (empty or white space only)
  // fails with "variant key must not be blank"; the arguments copied; "type".
  EnumConstruct(std::int32_t nodeIndex, ids::DefinitionReferencePtr target, std::string variantKey,
                CoreRuntimeType runtimeType, std::vector<CoreArgument> arguments, CoreTypePtr type);

  const ids::DefinitionReferencePtr& target() const noexcept { return target_; }
  const std::string& variantKey() const noexcept { return variantKey_; }
  const CoreRuntimeType& runtimeType() const noexcept { return runtimeType_; }
  const std::vector<CoreArgument>& arguments() const noexcept { return arguments_; }
  const CoreTypePtr& type() const noexcept { return type_; }
  std::string toString() const override;

 protected:
  bool sameExpression(const CoreExpression& other) const override;

 private:
  ids::DefinitionReferencePtr target_;
  std::string variantKey_;
  CoreRuntimeType runtimeType_;
  std::vector<CoreArgument> arguments_;
  CoreTypePtr type_;
};

// Makes a function value that runs `target`.
class CoreExpression::Closure final : public CoreExpression {
 public:
  static constexpr Kind kKind = Kind::CLOSURE;
  // Checks: node index; "target"; the captures copied (an absent element
  // fails with a message-less null-pointer failure); "type".
  Closure(std::int32_t nodeIndex, ids::DefinitionReferencePtr target, CoreExpressionPtr receiver,
          std::vector<CoreExpressionPtr> captures, std::vector<CoreRuntimeType> reifiedArguments,
          std::vector<CoreRuntimeType> receiverTypeArguments, bool isVirtual, CoreTypePtr type);

  const ids::DefinitionReferencePtr& target() const noexcept { return target_; }
  // The bound receiver of a method reference; nullptr when absent.
  const CoreExpressionPtr& receiver() const noexcept { return receiver_; }
  const std::vector<CoreExpressionPtr>& captures() const noexcept { return captures_; }
  const std::vector<CoreRuntimeType>& reifiedArguments() const noexcept { return reifiedArguments_; }
  const std::vector<CoreRuntimeType>& receiverTypeArguments() const noexcept { return receiverTypeArguments_; }
  // The component named `virtual`.
  bool isVirtual() const noexcept { return virtual_; }
  const CoreTypePtr& type() const noexcept { return type_; }
  std::string toString() const override;

 protected:
  bool sameExpression(const CoreExpression& other) const override;

 private:
  ids::DefinitionReferencePtr target_;
  CoreExpressionPtr receiver_;
  std::vector<CoreExpressionPtr> captures_;
  std::vector<CoreRuntimeType> reifiedArguments_;
  std::vector<CoreRuntimeType> receiverTypeArguments_;
  bool virtual_;
  CoreTypePtr type_;
};

// Calls a function value.
class CoreExpression::Invoke final : public CoreExpression {
 public:
  static constexpr Kind kKind = Kind::INVOKE;
  // Checks: node index; "callee"; the arguments copied; "type".
  Invoke(std::int32_t nodeIndex, CoreExpressionPtr callee, std::vector<CoreArgument> arguments, CoreTypePtr type);

  const CoreExpressionPtr& callee() const noexcept { return callee_; }
  const std::vector<CoreArgument>& arguments() const noexcept { return arguments_; }
  const CoreTypePtr& type() const noexcept { return type_; }
  std::string toString() const override;

 protected:
  bool sameExpression(const CoreExpression& other) const override;

 private:
  CoreExpressionPtr callee_;
  std::vector<CoreArgument> arguments_;
  CoreTypePtr type_;
};

// Calls a callable: a function (no receiver), a method directly or
// virtually, or a constructor from another constructor.
class CoreExpression::Call final : public CoreExpression {
 public:
  static constexpr Kind kKind = Kind::CALL;
  // Checks: node index; "target"; the lists copied; "type".
  Call(std::int32_t nodeIndex, ids::DefinitionReferencePtr target, CoreExpressionPtr receiver,
       std::vector<CoreArgument> arguments, std::vector<CoreRuntimeType> reifiedArguments,
       std::vector<CoreRuntimeType> receiverTypeArguments, bool isVirtual, bool nullSafe, CoreTypePtr type);

  const ids::DefinitionReferencePtr& target() const noexcept { return target_; }
  // The receiver; nullptr for a function call.
  const CoreExpressionPtr& receiver() const noexcept { return receiver_; }
  const std::vector<CoreArgument>& arguments() const noexcept { return arguments_; }
  const std::vector<CoreRuntimeType>& reifiedArguments() const noexcept { return reifiedArguments_; }
  const std::vector<CoreRuntimeType>& receiverTypeArguments() const noexcept { return receiverTypeArguments_; }
  // The component named `virtual`.
  bool isVirtual() const noexcept { return virtual_; }
  bool nullSafe() const noexcept { return nullSafe_; }
  const CoreTypePtr& type() const noexcept { return type_; }
  std::string toString() const override;

 protected:
  bool sameExpression(const CoreExpression& other) const override;

 private:
  ids::DefinitionReferencePtr target_;
  CoreExpressionPtr receiver_;
  std::vector<CoreArgument> arguments_;
  std::vector<CoreRuntimeType> reifiedArguments_;
  std::vector<CoreRuntimeType> receiverTypeArguments_;
  bool virtual_;
  bool nullSafe_;
  CoreTypePtr type_;
};

// Calls an interface method, always dispatched on the receiver.
class CoreExpression::InterfaceCall final : public CoreExpression {
 public:
  static constexpr Kind kKind = Kind::INTERFACE_CALL;
  // Checks: node index; "requirement"; "receiver"; the lists copied; "type".
  InterfaceCall(std::int32_t nodeIndex, ids::DefinitionReferencePtr requirement, CoreExpressionPtr receiver,
                std::vector<CoreArgument> arguments, std::vector<CoreRuntimeType> reifiedArguments, bool nullSafe,
                CoreTypePtr type);

  const ids::DefinitionReferencePtr& requirement() const noexcept { return requirement_; }
  const CoreExpressionPtr& receiver() const noexcept { return receiver_; }
  const std::vector<CoreArgument>& arguments() const noexcept { return arguments_; }
  const std::vector<CoreRuntimeType>& reifiedArguments() const noexcept { return reifiedArguments_; }
  bool nullSafe() const noexcept { return nullSafe_; }
  const CoreTypePtr& type() const noexcept { return type_; }
  std::string toString() const override;

 protected:
  bool sameExpression(const CoreExpression& other) const override;

 private:
  ids::DefinitionReferencePtr requirement_;
  CoreExpressionPtr receiver_;
  std::vector<CoreArgument> arguments_;
  std::vector<CoreRuntimeType> reifiedArguments_;
  bool nullSafe_;
  CoreTypePtr type_;
};

// Makes a new object of aggregate `target` and runs constructor `initializer` on it.
class CoreExpression::Construct final : public CoreExpression {
 public:
  static constexpr Kind kKind = Kind::CONSTRUCT;
  // Checks: node index; "target"; "initializer"; the arguments copied; "type".
  Construct(std::int32_t nodeIndex, ids::DefinitionReferencePtr target, ids::DefinitionReferencePtr initializer,
            CoreRuntimeType runtimeType, std::vector<CoreArgument> arguments, CoreTypePtr type);

  const ids::DefinitionReferencePtr& target() const noexcept { return target_; }
  const ids::DefinitionReferencePtr& initializer() const noexcept { return initializer_; }
  const CoreRuntimeType& runtimeType() const noexcept { return runtimeType_; }
  const std::vector<CoreArgument>& arguments() const noexcept { return arguments_; }
  const CoreTypePtr& type() const noexcept { return type_; }
  std::string toString() const override;

 protected:
  bool sameExpression(const CoreExpression& other) const override;

 private:
  ids::DefinitionReferencePtr target_;
  ids::DefinitionReferencePtr initializer_;
  CoreRuntimeType runtimeType_;
  std::vector<CoreArgument> arguments_;
  CoreTypePtr type_;
};

// Applies a runtime operation.
class CoreExpression::Intrinsic final : public CoreExpression {
 public:
  static constexpr Kind kKind = Kind::INTRINSIC;
  // Checks: node index; the lists copied (an absent dependency fails with a
  // message-less null-pointer failure); "type".
  Intrinsic(std::int32_t nodeIndex, abi::IntrinsicId intrinsic, CoreExpressionPtr receiver,
            std::vector<CoreArgument> arguments, std::optional<CoreRuntimeType> runtimeType,
            std::vector<CoreTypePtr> runtimeDependencies, bool nullSafe, CoreTypePtr type);

  abi::IntrinsicId intrinsic() const noexcept { return intrinsic_; }
  // The builtin value a member operation works on; nullptr when absent.
  const CoreExpressionPtr& receiver() const noexcept { return receiver_; }
  const std::vector<CoreArgument>& arguments() const noexcept { return arguments_; }
  const std::optional<CoreRuntimeType>& runtimeType() const noexcept { return runtimeType_; }
  const std::vector<CoreTypePtr>& runtimeDependencies() const noexcept { return runtimeDependencies_; }
  bool nullSafe() const noexcept { return nullSafe_; }
  const CoreTypePtr& type() const noexcept { return type_; }
  std::string toString() const override;

 protected:
  bool sameExpression(const CoreExpression& other) const override;

 private:
  abi::IntrinsicId intrinsic_;
  CoreExpressionPtr receiver_;
  std::vector<CoreArgument> arguments_;
  std::optional<CoreRuntimeType> runtimeType_;
  std::vector<CoreTypePtr> runtimeDependencies_;
  bool nullSafe_;
  CoreTypePtr type_;
};

// ===========================================================================
// The two collection elements that are not expressions

// Contributes `thenElement` when `condition` is true, else `elseElement` when
// present, else nothing.
class CoreCollectionElement::Conditional final : public CoreCollectionElement {
 public:
  static constexpr Kind kElementKind = Kind::CONDITIONAL;
  // Checks: a negative node index fails with "negative node index";
  // "condition"; "thenElement".
  Conditional(std::int32_t nodeIndex, CoreExpressionPtr condition, CoreCollectionElementPtr thenElement,
              CoreCollectionElementPtr elseElement);

  const CoreExpressionPtr& condition() const noexcept { return condition_; }
  const CoreCollectionElementPtr& thenElement() const noexcept { return thenElement_; }
  // nullptr when absent.
  const CoreCollectionElementPtr& elseElement() const noexcept { return elseElement_; }
  std::string toString() const override;

 protected:
  bool sameElement(const CoreCollectionElement& other) const override;

 private:
  CoreExpressionPtr condition_;
  CoreCollectionElementPtr thenElement_;
  CoreCollectionElementPtr elseElement_;
};

// A loop inside a collection literal: `element` contributes once per element
// of `iterable`, obtained through `iteration`.
class CoreCollectionElement::Repeated final : public CoreCollectionElement {
 public:
  static constexpr Kind kElementKind = Kind::REPEATED;
  // Checks: a negative node index, iterator local or variable local fails
  // with "negative collection node or local index" (one check); a present
  // negative index local fails with the same message; "iterable";
  // "iteration"; "element".
  Repeated(std::int32_t nodeIndex, std::int32_t iteratorLocal, std::int32_t variableLocal,
           std::optional<std::int32_t> indexLocal, CoreExpressionPtr iterable, CoreIterationPtr iteration,
           CoreCollectionElementPtr element);

  std::int32_t iteratorLocal() const noexcept { return iteratorLocal_; }
  std::int32_t variableLocal() const noexcept { return variableLocal_; }
  const std::optional<std::int32_t>& indexLocal() const noexcept { return indexLocal_; }
  const CoreExpressionPtr& iterable() const noexcept { return iterable_; }
  const CoreIterationPtr& iteration() const noexcept { return iteration_; }
  const CoreCollectionElementPtr& element() const noexcept { return element_; }
  std::string toString() const override;

 protected:
  bool sameElement(const CoreCollectionElement& other) const override;

 private:
  std::int32_t iteratorLocal_;
  std::int32_t variableLocal_;
  std::optional<std::int32_t> indexLocal_;
  CoreExpressionPtr iterable_;
  CoreIterationPtr iteration_;
  CoreCollectionElementPtr element_;
};

}  // namespace vesk::core::ir
