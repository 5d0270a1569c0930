/*
 * Free factories nest into definition bodies: types and expressions feed the statement factories,
 * and block() gathers statements for callable() and lambdaBody(). IrProgram then collects whole
 * programs: group() takes definitions and answers a group id, definition ids are passed to
 * function(), type(), lambda() or member() to get occurrences, and build() yields the artifact.
 * Order matters between groups, because external() needs a finished id, so a group that is called
 * or constructed from elsewhere is added before its users. Links inside one group go through the
 * free member(index) instead. Groups, occurrences, keys and annotation references pile up in the
 * IrProgram object until build() is called.
 */
#pragma once
// Builds small core programs for the program tests: types, expressions and
// statements with placeholder node indexes (the definitions are numbered when
// they are added), groups named by the hash of their encoding, and an
// authoring map whose node spans put node i of an occurrence on line
// firstLine + i, column 5, of one source file.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/encoding/core_codec.hpp"
#include "runtime/core/encoding/group_id.hpp"
#include "runtime/core/identity/declaration_keys.hpp"
#include "runtime/core/ids/definition_reference.hpp"
#include "runtime/core/ir/authoring.hpp"
#include "runtime/core/ir/block.hpp"
#include "runtime/core/ir/definition_numbering.hpp"
#include "runtime/core/ir/expression.hpp"
#include "runtime/core/ir/statement.hpp"

namespace vesk::interpreter::testing {

namespace ir = core::ir;
using core::ids::DefinitionGroupId;
using core::ids::DefinitionId;
using core::ids::DefinitionOccurrenceId;
using core::ids::DefinitionReference;
using core::ids::DefinitionReferencePtr;
using ir::CoreExpression;
using ir::CoreExpressionPtr;
using ir::CoreStatement;
using ir::CoreStatementPtr;
using ir::CoreTypePtr;

inline constexpr const char* kSourceUri = "bootstrap:/module.vesk";
inline constexpr std::int32_t kColumn = 5;

// For a definition whose group has already been added, since a DefinitionId exists only after the
// group has been named.
inline DefinitionReferencePtr external(const DefinitionId& id) { return DefinitionReference::External::of(id); }
// For a definition of the same group, by its position in the vector given to group(), counting
// from 0. An id cannot be used there: the group is named by a hash of its content, and that
// content includes this very reference.
inline DefinitionReferencePtr member(std::int32_t index) { return DefinitionReference::RecursiveMember::of(index); }

// The name is handed on as written, without a check here. The result has no type arguments and is
// a non-null VALUE type; use listOf() for a list and wrap with nullable() for the nullable form.
inline CoreTypePtr builtin(const std::string& name) {
  return std::make_shared<const ir::CoreType::Declared>(
      std::make_shared<const ir::CoreTypeConstructor::Builtin>(core::ids::BuiltinTypeId(name)),
      std::vector<CoreTypePtr>{}, ir::CoreValueCategory::VALUE, ir::CoreNullability::NON_NULL);
}
inline CoreTypePtr integerType() { return ir::WellKnownTypes::integerType(); }
inline CoreTypePtr booleanType() { return builtin("std.core.Boolean"); }
// Builds a new type with the same constructor, arguments and category; the given type stays as it
// was. The argument must be a Declared type, since the result of as<>() is dereferenced directly,
// so the results of functionType() and dynamicType() do not qualify.
inline CoreTypePtr nullable(const CoreTypePtr& type) {
  const auto& declared = *type->as<ir::CoreType::Declared>();
  return std::make_shared<const ir::CoreType::Declared>(declared.constructor(), declared.arguments(),
                                                        declared.category(), ir::CoreNullability::NULLABLE);
}
// The element type becomes the single type argument, so nesting works:
// listOf(listOf(integerType())) is a list of integer lists. Nullability of the element and of the
// list are separate: listOf(nullable(t)) and nullable(listOf(t)) are different types.
inline CoreTypePtr listOf(const CoreTypePtr& element) {
  return std::make_shared<const ir::CoreType::Declared>(
      std::make_shared<const ir::CoreTypeConstructor::Builtin>(core::ids::BuiltinTypeId("std.core.List")),
      std::vector<CoreTypePtr>{element}, ir::CoreValueCategory::VALUE, ir::CoreNullability::NON_NULL);
}
// The order turns round here: callers give parameters and then the result, while
// CoreType::Function takes the result first.
inline CoreTypePtr functionType(std::vector<CoreTypePtr> parameters, CoreTypePtr result) {
  return std::make_shared<const ir::CoreType::Function>(std::move(result), std::move(parameters),
                                                        ir::CoreNullability::NON_NULL);
}
// Also the type to give an iterator local in the `variables` list of callable().
inline CoreTypePtr dynamicType() {
  return std::make_shared<const ir::CoreType::Special>(ir::CoreType::SpecialKind::DYNAMIC);
}
inline CoreTypePtr textType() { return builtin("std.core.String"); }
inline CoreTypePtr voidType() { return ir::WellKnownTypes::voidType(); }
// The type of a user aggregate named by `link`.
inline CoreTypePtr userType(DefinitionReferencePtr link,
                            ir::CoreValueCategory category = ir::CoreValueCategory::IDENTITY) {
  // The link may be external() or, from inside the aggregate's own group, member(). The category
  // has to suit the definition: construct() relies on the default IDENTITY, while enumValue() asks
  // for VALUE.
  return std::make_shared<const ir::CoreType::Declared>(
      std::make_shared<const ir::CoreTypeConstructor::User>(std::move(link)), std::vector<CoreTypePtr>{}, category,
      ir::CoreNullability::NON_NULL);
}

// Expressions (node index 0 until numbered).
inline CoreExpressionPtr integer(std::int32_t value) {
  return std::make_shared<const CoreExpression::Literal>(0, ir::CoreLiteralValue::ofInteger(value), integerType());
}
inline CoreExpressionPtr text(const std::string& value) {
  return std::make_shared<const CoreExpression::Literal>(0, ir::CoreLiteralValue::ofText(value), textType());
}
inline CoreExpressionPtr boolean(bool value) {
  return std::make_shared<const CoreExpression::Literal>(0, ir::CoreLiteralValue::ofBoolean(value), booleanType());
}
// The literal has the special null type of its own, not the nullable form of some declared type,
// so no expected type is needed here.
inline CoreExpressionPtr nullLiteral() {
  return std::make_shared<const CoreExpression::NullLiteral>(
      0, std::make_shared<const ir::CoreType::Special>(ir::CoreType::SpecialKind::NULL_));
}
// The index follows the layout of callable(): with a receiver and two parameters, the receiver is
// local 0, the parameters are locals 1 and 2, and the first extra variable is local 3. The type is
// not looked up from the local's declaration, so pass it whenever the local is not an integer.
inline CoreExpressionPtr local(std::int32_t index, CoreTypePtr type = integerType()) {
  return std::make_shared<const CoreExpression::LocalRead>(0, index, std::move(type));
}
// `type` is that of the result, not of the operands. The default fits integer arithmetic; a
// comparison that serves as a condition needs booleanType() even when both operands are integers.
inline CoreExpressionPtr binary(CoreExpressionPtr left, ir::CoreBinaryOperator op, CoreExpressionPtr right,
                                CoreTypePtr type = integerType()) {
  return std::make_shared<const CoreExpression::Binary>(0, std::move(left), op, std::move(right), std::move(type));
}
// Positional arguments: value i goes to parameter i, so {a, b} becomes (a, 0), (b, 1). An empty
// vector gives an empty argument list. Use named() when the written order differs from the
// parameter order.
inline std::vector<ir::CoreArgument> arguments(std::vector<CoreExpressionPtr> values) {
  std::vector<ir::CoreArgument> out;
  for (std::size_t i = 0; i < values.size(); ++i) out.emplace_back(std::move(values[i]), static_cast<std::int32_t>(i));
  return out;
}
// A direct call: the receiver is null and both flags are false, the first being the one that
// callVirtual() sets to true and the second its null-safe flag. The default result type is
// integer, so pass voidType() or another type where the target returns something else.
inline CoreExpressionPtr callFunction(const DefinitionId& target, std::vector<CoreExpressionPtr> values,
                                      CoreTypePtr type = integerType()) {
  return std::make_shared<const CoreExpression::Call>(
      0, external(target), nullptr, arguments(std::move(values)), std::vector<ir::CoreRuntimeType>{},
      std::vector<ir::CoreRuntimeType>{}, false, false, std::move(type));
}
// Arguments written in source order, each with the parameter it goes to.
inline std::vector<ir::CoreArgument> named(std::vector<std::pair<CoreExpressionPtr, std::int32_t>> values) {
  // The vector keeps the written order and only the parameter index says where a value goes: {{b,
  // 1}, {a, 0}} lists b first yet sends it to parameter 1. Indexes are not checked for gaps or
  // repeats.
  std::vector<ir::CoreArgument> out;
  for (auto& [value, parameter] : values) out.emplace_back(std::move(value), parameter);
  return out;
}
// Like callFunction(), but the argument list comes ready made, usually from named(), so its order
// and parameter indexes are kept as they are.
inline CoreExpressionPtr callWith(const DefinitionId& target, std::vector<ir::CoreArgument> values,
                                  CoreTypePtr type = integerType()) {
  return std::make_shared<const CoreExpression::Call>(
      0, external(target), nullptr, std::move(values), std::vector<ir::CoreRuntimeType>{},
      std::vector<ir::CoreRuntimeType>{}, false, false, std::move(type));
}
// The receiver travels apart from the values, and arguments() numbers only the values. The first
// value is therefore parameter 0, although in a callee built by callable() the receiver holds
// local 0 and that parameter local 1.
inline CoreExpressionPtr callVirtual(const DefinitionId& slot, CoreExpressionPtr receiver,
                                     CoreTypePtr type = integerType(), std::vector<CoreExpressionPtr> values = {},
                                     bool nullSafe = false) {
  return std::make_shared<const CoreExpression::Call>(
      0, external(slot), std::move(receiver), arguments(std::move(values)), std::vector<ir::CoreRuntimeType>{},
      std::vector<ir::CoreRuntimeType>{}, true, nullSafe, std::move(type));
}
// Here the values come before the type, the reverse of callVirtual(). This is an InterfaceCall
// node naming a requirement, not a Call with the virtual flag set.
inline CoreExpressionPtr callInterface(const DefinitionId& requirement, CoreExpressionPtr receiver,
                                       std::vector<CoreExpressionPtr> values = {}, CoreTypePtr type = integerType()) {
  return std::make_shared<const CoreExpression::InterfaceCall>(
      0, external(requirement), std::move(receiver), arguments(std::move(values)), std::vector<ir::CoreRuntimeType>{},
      false, std::move(type));
}
// The callee is itself an expression that yields a function value, such as a lambda() or a local
// holding one, in contrast to callFunction(), which names its target by id.
inline CoreExpressionPtr invoke(CoreExpressionPtr callee, std::vector<CoreExpressionPtr> values,
                                CoreTypePtr type = integerType()) {
  return std::make_shared<const CoreExpression::Invoke>(0, std::move(callee), arguments(std::move(values)),
                                                        std::move(type));
}
// A lambda value over `target` capturing `captures` in order.
inline CoreExpressionPtr lambda(const DefinitionId& target, std::vector<CoreExpressionPtr> captures, CoreTypePtr type) {
  // Captures and the body must agree by position: capture i is local i of the definition made by
  // lambdaBody(). With two captures, the first parameter is local 2. The type describes the
  // function value, so it is normally a functionType().
  return std::make_shared<const CoreExpression::Closure>(0, external(target), nullptr, std::move(captures),
                                                         std::vector<ir::CoreRuntimeType>{},
                                                         std::vector<ir::CoreRuntimeType>{}, false, std::move(type));
}
inline CoreExpressionPtr enumValue(const DefinitionId& enumeration, const std::string& variant,
                                   std::vector<CoreExpressionPtr> payload) {
  // The category is VALUE here, unlike the default of userType(). The one type serves both as the
  // runtime type of the construction and as the type of the expression, which keeps the two in
  // step.
  CoreTypePtr type = userType(external(enumeration), ir::CoreValueCategory::VALUE);
  return std::make_shared<const CoreExpression::EnumConstruct>(
      0, external(enumeration), variant, ir::CoreRuntimeType(type, {}), arguments(std::move(payload)), type);
}
inline CoreExpressionPtr unary(ir::CoreUnaryOperator op, CoreExpressionPtr operand, CoreTypePtr type) {
  return std::make_shared<const CoreExpression::Unary>(0, op, std::move(operand), std::move(type));
}
inline CoreExpressionPtr provided(std::int32_t parameter) {
  return std::make_shared<const CoreExpression::ParameterProvided>(0, parameter);
}
// The ordinal counts from 0 in the order of the owner's fields, so the second field of a class
// without a parent is ordinal 1. Code in the owner's own group passes member() as the owner, other
// groups pass external().
inline CoreExpressionPtr field(CoreExpressionPtr receiver, DefinitionReferencePtr owner, std::int32_t ordinal,
                               CoreTypePtr type = integerType()) {
  return std::make_shared<const CoreExpression::FieldRead>(
      0, std::move(receiver), ir::CoreFieldReference(std::move(owner), ordinal), false, std::move(type));
}
// The node carries the list write intrinsic beside the read one. Both are fixed to lists, so the
// receiver has to be a list expression.
inline CoreExpressionPtr indexRead(CoreExpressionPtr receiver, CoreExpressionPtr index,
                                   CoreTypePtr type = integerType()) {
  return std::make_shared<const CoreExpression::Index>(
      0, std::move(receiver), std::move(index), core::abi::IntrinsicId::LIST_INDEX_READ,
      std::optional<core::abi::IntrinsicId>(core::abi::IntrinsicId::LIST_INDEX_WRITE), std::move(type));
}

// Collection literals and their elements.
inline ir::CoreCollectionElementPtr when(CoreExpressionPtr condition, ir::CoreCollectionElementPtr then,
                                         ir::CoreCollectionElementPtr otherwise = nullptr) {
  // A null `otherwise` means there is no else element. The statement overload of when() differs:
  // it makes an empty block instead of a null.
  return std::make_shared<const ir::CoreCollectionElement::Conditional>(0, std::move(condition), std::move(then),
                                                                        std::move(otherwise));
}
inline ir::CoreIterationPtr builtinIteration() {
  return std::make_shared<const ir::CoreIteration::Builtin>(core::abi::IntrinsicId::LIST_ITERATOR);
}
// The three ids are given in the order iterator, hasNext, next. They share one type, so a swap
// still compiles. Each becomes an external() link, so the group that declares them must be added
// first.
inline ir::CoreIterationPtr interfaceIteration(const DefinitionId& iterator, const DefinitionId& hasNext,
                                               const DefinitionId& next) {
  return std::make_shared<const ir::CoreIteration::Interface>(external(iterator), external(hasNext), external(next));
}
inline ir::CoreCollectionElementPtr repeated(std::int32_t iteratorLocal, std::int32_t variableLocal,
                                             CoreExpressionPtr iterable, ir::CoreIterationPtr iteration,
                                             ir::CoreCollectionElementPtr element) {
  // The nullopt stands where forEach() passes its index local: a repeated element has no index.
  // The iterator and variable locals still have to be reserved in the `variables` of the enclosing
  // callable, the iterator one as DYNAMIC.
  return std::make_shared<const ir::CoreCollectionElement::Repeated>(
      0, iteratorLocal, variableLocal, std::nullopt, std::move(iterable), std::move(iteration), std::move(element));
}
// `type` is the type of the list itself, not of its elements, so a list of texts needs
// listOf(textType()). It is also used as the runtime type of the constructed list.
inline CoreExpressionPtr listLiteral(std::vector<ir::CoreCollectionElementPtr> elements,
                                     CoreTypePtr type = listOf(integerType())) {
  return std::make_shared<const CoreExpression::CollectionLiteral>(
      0, std::move(elements), core::abi::IntrinsicId::LIST_CONSTRUCT, ir::CoreRuntimeType(type, {}), type);
}

// Switches and patterns.
inline ir::CorePatternPtr variant(const std::string& key, std::vector<ir::CorePatternPtr> arguments = {}) {
  // The key is the variant's key as given to enumeration() and enumValue(). The arguments are
  // patterns in turn, so variants can nest: variant("A", {variant("B")}) looks inside the first
  // payload field of A.
  return std::make_shared<const ir::CorePattern::Variant>(key, std::move(arguments));
}
// The matched value goes to a local, so that slot must be reserved among the `variables` of the
// enclosing callable, with a type that agrees with the one given here.
inline ir::CorePatternPtr bind(std::int32_t local, CoreTypePtr type) {
  return std::make_shared<const ir::CorePattern::Binding>(local, ir::CoreRuntimeType(std::move(type), {}));
}
inline ir::CorePatternPtr wildcard() { return ir::CorePattern::Wildcard::instance(); }
inline ir::CorePatternPtr literalPattern(bool value) {
  return std::make_shared<const ir::CorePattern::Literal>(ir::CoreLiteralValue::ofBoolean(value), booleanType());
}
inline ir::CorePatternPtr literalPattern(const std::string& value) {
  return std::make_shared<const ir::CorePattern::Literal>(ir::CoreLiteralValue::ofText(value), textType());
}
inline CoreExpressionPtr construct(const DefinitionId& aggregate, const DefinitionId& constructor,
                                   std::vector<CoreExpressionPtr> values) {
  // Takes the default IDENTITY category and is non-null. The aggregate and its constructor are
  // both linked by external id, so their groups must already have been added.
  CoreTypePtr type = userType(external(aggregate));
  return std::make_shared<const CoreExpression::Construct>(
      0, external(aggregate), external(constructor), ir::CoreRuntimeType(type, {}), arguments(std::move(values)), type);
}
// The result type is fixed to void, so this belongs in evaluate() rather than in the place of an
// operand.
inline CoreExpressionPtr intrinsic(core::abi::IntrinsicId id, std::vector<CoreExpressionPtr> values) {
  return std::make_shared<const CoreExpression::Intrinsic>(0, id, nullptr, arguments(std::move(values)), std::nullopt,
                                                           std::vector<CoreTypePtr>{}, false, voidType());
}

// Statements.
inline ir::CoreBlockPtr block(std::vector<CoreStatementPtr> statements) {
  return std::make_shared<const ir::CoreBlock>(0, std::move(statements));
}
inline CoreStatementPtr ret(CoreExpressionPtr value) {
  return std::make_shared<const CoreStatement::ReturnStatement>(0, std::move(value));
}
// The slot is not created here: it must already be counted in the `variables` of callable() or
// lambdaBody(). In a callable with no receiver, one parameter and one variable, that variable is
// local 1.
inline CoreStatementPtr declare(std::int32_t local, CoreExpressionPtr value) {
  return std::make_shared<const CoreStatement::LocalDeclaration>(0, local, std::move(value));
}
inline CoreStatementPtr assign(std::int32_t local, CoreExpressionPtr value) {
  return std::make_shared<const CoreStatement::LocalAssignment>(0, local, std::move(value));
}
inline CoreStatementPtr evaluate(CoreExpressionPtr value) {
  return std::make_shared<const CoreStatement::ExpressionStatement>(0, std::move(value));
}
// Wraps the statements in a block itself, as when(), forEach() and attempt() do; callable() and
// lambdaBody() instead expect the caller to use block().
inline CoreStatementPtr loop(CoreExpressionPtr condition, std::vector<CoreStatementPtr> body) {
  return std::make_shared<const CoreStatement::ConditionalForStatement>(0, std::move(condition),
                                                                        block(std::move(body)));
}
inline CoreStatementPtr yield(CoreExpressionPtr value) {
  return std::make_shared<const CoreStatement::YieldStatement>(0, std::move(value));
}
inline CoreStatementPtr breakLoop() { return std::make_shared<const CoreStatement::BreakStatement>(0); }
// Overloads the collection element form, and the type of `then` decides which one is meant.
// Without an `otherwise` the else branch is an empty block, never null.
inline CoreStatementPtr when(CoreExpressionPtr condition, std::vector<CoreStatementPtr> then,
                             std::vector<CoreStatementPtr> otherwise = {}) {
  return std::make_shared<const CoreStatement::IfStatement>(0, std::move(condition), block(std::move(then)),
                                                            block(std::move(otherwise)));
}
inline CoreStatementPtr forEach(std::int32_t iteratorLocal, std::int32_t variableLocal,
                                std::optional<std::int32_t> indexLocal, CoreExpressionPtr iterable,
                                ir::CoreIterationPtr iteration, std::vector<CoreStatementPtr> body) {
  // The body goes before the iteration here, the reverse of this function's own parameters and of
  // the Repeated element above.
  return std::make_shared<const CoreStatement::ForStatement>(
      0, iteratorLocal, variableLocal, indexLocal, std::move(iterable), block(std::move(body)), std::move(iteration));
}
// An absent `finally` and an empty one differ: nullopt gives a null block, so the statement has no
// finally part, while an empty vector gives a finally block with no statements.
inline CoreStatementPtr attempt(std::vector<CoreStatementPtr> body, std::vector<ir::CoreCatchClause> catches,
                                std::optional<std::vector<CoreStatementPtr>> finally) {
  return std::make_shared<const CoreStatement::TryStatement>(0, block(std::move(body)), std::move(catches),
                                                             finally ? block(std::move(*finally)) : nullptr);
}
inline CoreStatementPtr raise(CoreExpressionPtr exception) {
  return std::make_shared<const CoreStatement::ThrowStatement>(0, std::move(exception));
}
// The writing counterpart of field(): the same owner and ordinal name the same field in both.
inline CoreStatementPtr setField(CoreExpressionPtr receiver, DefinitionReferencePtr owner, std::int32_t ordinal,
                                 CoreExpressionPtr value) {
  return std::make_shared<const CoreStatement::FieldAssignment>(
      0, std::move(receiver), ir::CoreFieldReference(std::move(owner), ordinal), std::move(value));
}

// A callable: local 0 the receiver when there is one, then the parameters,
// then `variables` more locals of the given types (a DYNAMIC one is an
// iterator local).
ir::CoreDefinitionPtr callable(std::optional<CoreTypePtr> receiver,
                               std::vector<std::pair<std::string, CoreTypePtr>> parameters, CoreTypePtr returnType,
                               ir::CoreBlockPtr body, std::vector<CoreTypePtr> variables = {});
// A lambda body: its captures are locals 0.., then the parameters, then the variables.
ir::CoreDefinitionPtr lambdaBody(std::vector<CoreTypePtr> captures,
                                 std::vector<std::pair<std::string, CoreTypePtr>> parameters, CoreTypePtr returnType,
                                 ir::CoreBlockPtr body, std::vector<CoreTypePtr> variables = {});
// An enum without type parameters: each variant's key and payload fields.
ir::CoreDefinitionPtr enumeration(
    const std::string& packageName, const std::string& name,
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, CoreTypePtr>>>> variants);
// An interface of the given method requirements (members 1.. of its group).
ir::CoreDefinitionPtr interface(const std::string& packageName, const std::string& name, std::int32_t methods);
// A requirement of the interface that is member 0 of its group.
ir::CoreDefinitionPtr signature(const std::string& name, std::vector<CoreTypePtr> parameters, CoreTypePtr returnType);

// A class without type parameters; its fields of ordinals 0.. in order.
ir::CoreDefinitionPtr aggregate(const std::string& packageName, const std::string& name,
                                std::vector<std::pair<std::string, CoreTypePtr>> fields,
                                std::vector<ir::CoreMethodDispatch> dispatch,
                                std::vector<DefinitionReferencePtr> constructors,
                                std::optional<CoreTypePtr> parent = std::nullopt, std::int32_t inheritedFields = 0,
                                std::vector<ir::CoreConformance> conformances = {});

// Collects the parts of one artifact. Add a group first, since the occurrence methods take ids of
// its definitions, then occurrences, and then references, which name occurrences by the ids
// returned.
class IrProgram {
 public:
  IrProgram();

  // Numbers the definitions and adds them as one group; answers its id.
  DefinitionGroupId group(std::vector<ir::CoreDefinitionPtr> definitions);
  // The same for definitions without a canonical encoding (the reference
  // kinds): the group is named by the hash of their text forms.
  DefinitionGroupId unencodedGroup(std::vector<ir::CoreDefinitionPtr> definitions);

  // Occurrences with their declaration keys; node i of the occurrence is on
  // line firstLine + i.
  DefinitionOccurrenceId function(const DefinitionId& id, const std::string& packageName, const std::string& name,
                                  std::int32_t firstLine);
  // Takes no first line, unlike the other occurrence methods. The default role is for classes;
  // another kind of type has to pass its own role.
  DefinitionOccurrenceId type(const DefinitionId& id, const std::string& packageName, const std::string& name,
                              ir::CoreDefinitionRole role = ir::CoreDefinitionRole::AGGREGATE);
  DefinitionOccurrenceId lambda(const DefinitionId& id, const std::string& name, std::int32_t firstLine);
  // The owner is an occurrence id, not a definition id, so the owning occurrence is made before
  // its members.
  DefinitionOccurrenceId member(const DefinitionId& id, const DefinitionOccurrenceId& owner,
                                ir::CoreDefinitionRole role, const std::string& name, std::int32_t firstLine);

  // A further occurrence of the definition of `occurrence` (the next
  // ordinal), with the same role, name and declaration key.
  DefinitionOccurrenceId repeat(const DefinitionOccurrenceId& occurrence);
  // An annotation reference site of the authoring map and the occurrence it names.
  void reference(ir::CoreAnnotationReferenceSite site, const DefinitionOccurrenceId& occurrence) {
    // Appends in call order without looking up the occurrence or merging repeated sites.
    references_.emplace_back(std::move(site), occurrence);
  }
  // Being const, it leaves the collected lists as they are, and the artifact it returns can be
  // shared but not changed through this pointer.
  std::shared_ptr<const ir::CoreArtifact> build() const;

 private:
  // The key arrives fully formed. There is no package parameter, so a package name must be worked
  // into the key before this call.
  DefinitionOccurrenceId add(const DefinitionId& id, ir::CoreDefinitionRole role, const std::string& name,
                             std::string key, std::int32_t firstLine);

  core::source::SourceFilePtr file_;
  std::vector<ir::CoreDefinitionGroupPtr> groups_;
  std::vector<ir::CoreDefinitionOccurrence> occurrences_;
  // Links each occurrence to its declaration key. repeat() is given nothing but an occurrence id,
  // yet has to reuse that occurrence's key. Iteration follows the order of the ids, not the order
  // of insertion.
  std::map<DefinitionOccurrenceId, std::string> keys_;
  std::vector<ir::CoreAuthoringMap::Reference> references_;
};

}  // namespace vesk::interpreter::testing
