/*
 * Small free functions wrap IR nodes in shared pointers, so a program is written by nesting calls:
 * expressions go into statements, statements into a block, and the block into a callable.
 * IrProgram::group turns a set of definitions into one group and answers the id that DefinitionIds
 * are made from. Those ids are what later groups refer to through external(), so a group has to be
 * added before the code that names it. function, type and member then register occurrences for the
 * ids, and build makes the artifact from what has been collected.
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
// With one column for all nodes, the line alone tells two nodes of an occurrence apart.
inline constexpr std::int32_t kColumn = 5;

// Names a definition of another group by its finished id. Inside a group use member(index)
// instead: the group's id is the hash of its encoding, so it is not known while the definitions
// are still being written.
inline DefinitionReferencePtr external(const DefinitionId& id) { return DefinitionReference::External::of(id); }
inline DefinitionReferencePtr member(std::int32_t index) { return DefinitionReference::RecursiveMember::of(index); }

// The result has no type arguments, is in the VALUE category and is not nullable. A builtin that
// differs in one of these, such as a list of integers, needs its own construction.
inline CoreTypePtr builtin(const std::string& name) {
  return std::make_shared<const ir::CoreType::Declared>(
      std::make_shared<const ir::CoreTypeConstructor::Builtin>(core::ids::BuiltinTypeId(name)), std::vector<CoreTypePtr>{},
      ir::CoreValueCategory::VALUE, ir::CoreNullability::NON_NULL);
}
inline CoreTypePtr integerType() { return ir::WellKnownTypes::integerType(); }
inline CoreTypePtr textType() { return builtin("std.core.String"); }
inline CoreTypePtr voidType() { return ir::WellKnownTypes::voidType(); }
// The type of a user aggregate named by `link`.
inline CoreTypePtr userType(DefinitionReferencePtr link) {
  // IDENTITY is the category of a class whose objects are held by reference, and the type is not
  // nullable and has no arguments.
  return std::make_shared<const ir::CoreType::Declared>(std::make_shared<const ir::CoreTypeConstructor::User>(std::move(link)),
                                                        std::vector<CoreTypePtr>{}, ir::CoreValueCategory::IDENTITY,
                                                        ir::CoreNullability::NON_NULL);
}

// Expressions (node index 0 until numbered).
inline CoreExpressionPtr integer(std::int32_t value) {
  return std::make_shared<const CoreExpression::Literal>(0, ir::CoreLiteralValue::ofInteger(value), integerType());
}
inline CoreExpressionPtr text(const std::string& value) {
  return std::make_shared<const CoreExpression::Literal>(0, ir::CoreLiteralValue::ofText(value), textType());
}
// The index counts through the callable's locals: receiver if any, then parameters, then
// variables. In a method with one parameter, local(0) is the receiver and local(1) the parameter.
// Index and type are not checked here, and the type must be passed for a local that is no integer.
inline CoreExpressionPtr local(std::int32_t index, CoreTypePtr type = integerType()) {
  return std::make_shared<const CoreExpression::LocalRead>(0, index, std::move(type));
}
// The type is that of the result, not of the operands. A comparison of two integers therefore has
// to pass a boolean type, since the default would call its result an integer.
inline CoreExpressionPtr binary(CoreExpressionPtr left, ir::CoreBinaryOperator op, CoreExpressionPtr right,
                                CoreTypePtr type = integerType()) {
  return std::make_shared<const CoreExpression::Binary>(0, std::move(left), op, std::move(right), std::move(type));
}
// The second value of an argument is its position, so the values go to the parameters in the order
// given: three values get 0, 1 and 2. An empty vector gives an empty argument list.
inline std::vector<ir::CoreArgument> arguments(std::vector<CoreExpressionPtr> values) {
  std::vector<ir::CoreArgument> out;
  for (std::size_t i = 0; i < values.size(); ++i) out.emplace_back(std::move(values[i]), static_cast<std::int32_t>(i));
  return out;
}
inline CoreExpressionPtr callFunction(const DefinitionId& target, std::vector<CoreExpressionPtr> values,
                                      CoreTypePtr type = integerType()) {
  return std::make_shared<const CoreExpression::Call>(0, external(target), nullptr, arguments(std::move(values)),
                                                      std::vector<ir::CoreRuntimeType>{}, std::vector<ir::CoreRuntimeType>{},
                                                      false, false, std::move(type));
}
// The slot is the method as first declared, not the override that is meant to run; the body is
// chosen through the receiver's dispatch. The first of the two flags is true here and false in
// callFunction. No argument besides the receiver can be passed.
inline CoreExpressionPtr callVirtual(const DefinitionId& slot, CoreExpressionPtr receiver,
                                     CoreTypePtr type = integerType()) {
  return std::make_shared<const CoreExpression::Call>(0, external(slot), std::move(receiver), std::vector<ir::CoreArgument>{},
                                                      std::vector<ir::CoreRuntimeType>{}, std::vector<ir::CoreRuntimeType>{},
                                                      true, false, std::move(type));
}
inline CoreExpressionPtr construct(const DefinitionId& aggregate, const DefinitionId& constructor,
                                   std::vector<CoreExpressionPtr> values) {
  // One type serves both as the constructed runtime type and as the type of the expression. It is
  // copied in both places, not moved, because the order in which the arguments of make_shared are
  // evaluated is unspecified and a move could leave the other use empty.
  CoreTypePtr type = userType(external(aggregate));
  return std::make_shared<const CoreExpression::Construct>(0, external(aggregate), external(constructor),
                                                           ir::CoreRuntimeType(type, {}), arguments(std::move(values)), type);
}
// There is no receiver, and the type is void, so this suits operations run for their effect.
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
inline CoreStatementPtr declare(std::int32_t local, CoreExpressionPtr value) {
  return std::make_shared<const CoreStatement::LocalDeclaration>(0, local, std::move(value));
}
inline CoreStatementPtr assign(std::int32_t local, CoreExpressionPtr value) {
  return std::make_shared<const CoreStatement::LocalAssignment>(0, local, std::move(value));
}
inline CoreStatementPtr evaluate(CoreExpressionPtr value) {
  return std::make_shared<const CoreStatement::ExpressionStatement>(0, std::move(value));
}
// The body is wrapped in a block here, and callers pass the bare statements. That block is a node
// of its own, which counts when lines are worked out from node indexes.
inline CoreStatementPtr loop(CoreExpressionPtr condition, std::vector<CoreStatementPtr> body) {
  return std::make_shared<const CoreStatement::ConditionalForStatement>(0, std::move(condition), block(std::move(body)));
}
inline CoreStatementPtr raise(CoreExpressionPtr exception) {
  return std::make_shared<const CoreStatement::ThrowStatement>(0, std::move(exception));
}
// The owner and the ordinal together name the field. Code inside the class's own group passes
// member(0) when the class comes first there; code in other groups passes external(id).
inline CoreStatementPtr setField(CoreExpressionPtr receiver, DefinitionReferencePtr owner, std::int32_t ordinal,
                                 CoreExpressionPtr value) {
  return std::make_shared<const CoreStatement::FieldAssignment>(0, std::move(receiver),
                                                                ir::CoreFieldReference(std::move(owner), ordinal),
                                                                std::move(value));
}

// A callable: local 0 the receiver when there is one, then the parameters,
// then `variables` more locals of the given types.
ir::CoreDefinitionPtr callable(std::optional<CoreTypePtr> receiver, std::vector<std::pair<std::string, CoreTypePtr>> parameters,
                               CoreTypePtr returnType, ir::CoreBlockPtr body, std::vector<CoreTypePtr> variables = {});

// A class without type parameters; its fields of ordinals 0.. in order.
ir::CoreDefinitionPtr aggregate(const std::string& packageName, const std::string& name,
                                std::vector<std::pair<std::string, CoreTypePtr>> fields,
                                std::vector<ir::CoreMethodDispatch> dispatch, std::vector<DefinitionReferencePtr> constructors,
                                std::optional<CoreTypePtr> parent = std::nullopt, std::int32_t inheritedFields = 0);

// Collects groups and occurrences over a series of calls. An occurrence needs the id of a
// definition, and that id exists only once group has answered, so group comes first for each
// definition.
class IrProgram {
 public:
  IrProgram();

  // Numbers the definitions and adds them as one group; answers its id.
  DefinitionGroupId group(std::vector<ir::CoreDefinitionPtr> definitions);

  // Occurrences with their declaration keys; node i of the occurrence is on
  // line firstLine + i.
  DefinitionOccurrenceId function(const DefinitionId& id, const std::string& packageName, const std::string& name,
                                  std::int32_t firstLine);
  DefinitionOccurrenceId type(const DefinitionId& id, const std::string& packageName, const std::string& name);
  // The owner is the occurrence that type answered for the enclosing declaration, so the type has
  // to be registered before its members.
  DefinitionOccurrenceId member(const DefinitionId& id, const DefinitionOccurrenceId& owner, ir::CoreDefinitionRole role,
                                const std::string& name, std::int32_t firstLine);

  std::shared_ptr<const ir::CoreArtifact> build() const;

 private:
  DefinitionOccurrenceId add(const DefinitionId& id, ir::CoreDefinitionRole role, const std::string& name,
                             std::string key, std::int32_t firstLine);

  core::source::SourceFilePtr file_;
  std::vector<ir::CoreDefinitionGroupPtr> groups_;
  std::vector<ir::CoreDefinitionOccurrence> occurrences_;
  // Keys belong to occurrences and not to definitions, as one definition id can stand behind
  // several occurrences.
  std::map<DefinitionOccurrenceId, std::string> keys_;
};

}  // namespace vesk::interpreter::testing
