// Builder blocks: a lambda whose expression statements add to the builder
// its parameter names.

#include "compiler/semantic/body_lowering.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compiler/assembly/authored_program.hpp"
#include "runtime/core/ir/expression.hpp"
#include "runtime/core/ir/statement.hpp"

namespace vesk::compiler::semantic {

// Lowers a builder block into plain statements: a local that holds a new builder, the lambda's own
// statements, then a return of what finish() gives. lowerBuilderBody sets builderLocal_,
// builderType_ and builderSpan_ before it lowers the first statement, because lowerBuilderAdd
// reads them to form its receiver. The constructor, add and finish all go through choose, so
// overloads and type arguments are settled as for a written call. A false result means the body is
// incomplete, although statements may already hold what was lowered before the failure.
bool BodyLowering::lowerBuilderBody(const syntax::Expression::Lambda& lambda, const CoreTypePtr& builder,
                                    const CoreTypePtr& resultType, std::vector<CoreStatementPtr>& statements) {
  TypeInfo* type = userTypeOf(program_, builder);
  Span span = lambda.span;
  if (!type || !type->isAggregate()) {
    error(span, "the builder " + typeName(builder) + " is no class");
    return false;
  }
  std::int32_t declarationIndex = syntheticNode(span);
  std::int32_t constructIndex = syntheticNode(span);
  std::vector<FunctionInfo*> constructors;
  for (FunctionInfo* constructor : type->constructors) {
    if (!constructor->isPrivate) constructors.push_back(constructor);
  }
  CallContext context;
  // The builder's type arguments pass as explicit ones, since no argument is there to infer them
  // from: for a builder type B<String> the constructor is chosen with parameter 0 already bound to
  // String.
  context.explicitArguments = argumentsOf(builder);
  auto chosen = choose(constructors, {}, true, type->name, span, &context);
  if (!chosen) return false;
  references_[constructIndex] = chosen->function->symbol;
  auto construct = std::make_shared<const CoreExpression::Construct>(
      constructIndex, assembly::authoredReference(type->symbol), assembly::authoredReference(chosen->function->symbol),
      runtimeType(builder), std::vector<ir::CoreArgument>{}, builder);
  builderLocal_ = addLocal("$resultBuilder", builder, ir::CoreLocal::Kind::VARIABLE);
  builderType_ = builder;
  builderSpan_ = span;
  statements.push_back(
      std::make_shared<const CoreStatement::LocalDeclaration>(declarationIndex, builderLocal_, construct));
  for (const auto& statement : lambda.body->statements) {
    if (statement) lowerStatement(*statement, statements);
  }
  std::int32_t returnIndex = syntheticNode(span);
  std::int32_t finishIndex = syntheticNode(span);
  auto receiver = std::make_shared<const CoreExpression::LocalRead>(syntheticNode(span), builderLocal_, builder);
  std::vector<FunctionInfo*> finishers = methodsOf(type, "finish");
  CallContext onBuilder;
  onBuilder.receiver = type;
  onBuilder.receiverArguments = argumentsOf(builder);
  auto finisher = choose(finishers, {}, true, "finish", span, &onBuilder);
  if (!finisher) return false;
  const FunctionInfo& finish = *finisher->function;
  if (!finish.returnType) return false;
  CoreTypePtr result = finisher->seen(finish.returnType);
  // The call node does not exist yet, so the Value carries only a type. That type is the result of
  // finish() seen through the builder's type arguments, not the one written in its declaration.
  if (!expect(resultType, Value{nullptr, result}, span)) return false;
  // An interface method goes by the symbol of its signature, a private method by its own, and the
  // rest by the symbol of their slot. The slot is read only in that last case, and the node built
  // below has to match the choice.
  std::string symbol = finish.callableKind == CallableKind::InterfaceMethod ? finish.signatureSymbol
                       : finish.isPrivate                                   ? finish.symbol
                                                                            : finish.slot->symbol;
  references_[finishIndex] = symbol;
  CoreExpressionPtr call;
  if (finish.callableKind == CallableKind::InterfaceMethod) {
    call = std::make_shared<const CoreExpression::InterfaceCall>(finishIndex, assembly::authoredReference(symbol),
                                                                 receiver, std::vector<ir::CoreArgument>{},
                                                                 runtimeTypes(finisher->ownArguments()), false, result);
  } else {
    call = std::make_shared<const CoreExpression::Call>(
        finishIndex, assembly::authoredReference(symbol), receiver, std::vector<ir::CoreArgument>{},
        runtimeTypes(finisher->ownArguments()),
        finish.isPrivate ? runtimeTypes(finisher->receiverArguments()) : std::vector<ir::CoreRuntimeType>{},
        !finish.isPrivate, false, result);
  }
  statements.push_back(std::make_shared<const CoreStatement::ReturnStatement>(returnIndex, call));
  return true;
}

// Appends a call of add on the builder for one expression statement and drops its result. The
// value is lowered before the overload is chosen, and out stays untouched when either step fails.
void BodyLowering::lowerBuilderAdd(const syntax::Statement::Expression& statement, std::vector<CoreStatementPtr>& out) {
  std::int32_t index = node(statement.span);
  std::int32_t callIndex = syntheticNode(builderSpan_);
  auto receiver =
      std::make_shared<const CoreExpression::LocalRead>(syntheticNode(builderSpan_), builderLocal_, builderType_);
  TypeInfo* type = userTypeOf(program_, builderType_);
  std::vector<FunctionInfo*> adders = methodsOf(type, "add");
  CallContext context;
  context.receiver = type;
  context.receiverArguments = argumentsOf(builderType_);
  CoreTypePtr expected;
  // Only a single add with one parameter can give the value an expected type; with overloads the
  // value is lowered without one. For add(item: T) on a B<String>, T is bound to String, so a
  // lambda or a list literal is read against String.
  if (adders.size() == 1 && adders.front()->parameters.size() == 1) {
    Inference inference = inferenceFor(*adders.front(), context);
    expected = applyBindings(adders.front()->parameters.front().type, inference.bindings);
  }
  Value element = lowerExpression(*statement.expression, expected);
  // An Argument points to its syntax, and mapArguments reads the name through that pointer, so a
  // written-out argument is made up here. It is stored in the member because the pointer must not
  // refer to a temporary.
  auto& synthetic = syntheticArguments_.emplace_back();
  synthetic.span = statement.expression->span;
  std::vector<Argument> arguments{Argument{&synthetic, element, false}};
  // A value that failed to lower passes false, which keeps choose from adding a message that no
  // overload accepts it.
  auto chosen = choose(adders, arguments, element.node != nullptr, "add", statement.expression->span, &context);
  if (!chosen || !element.node) return;
  const FunctionInfo& add = *chosen->function;
  if (!add.returnType) return;
  CoreTypePtr result = chosen->seen(add.returnType);
  std::vector<ir::CoreArgument> callArguments{ir::CoreArgument(element.node, 0)};
  CoreExpressionPtr call;
  if (add.callableKind == CallableKind::InterfaceMethod) {
    references_[callIndex] = add.signatureSymbol;
    call = std::make_shared<const CoreExpression::InterfaceCall>(
        callIndex, assembly::authoredReference(add.signatureSymbol), receiver, std::move(callArguments),
        runtimeTypes(chosen->ownArguments()), false, result);
  } else {
    // A call by the private symbol also hands over the receiver's type arguments; a call through
    // the slot leaves that list empty.
    const std::string& symbol = add.isPrivate ? add.symbol : add.slot->symbol;
    references_[callIndex] = symbol;
    call = std::make_shared<const CoreExpression::Call>(
        callIndex, assembly::authoredReference(symbol), receiver, std::move(callArguments),
        runtimeTypes(chosen->ownArguments()),
        add.isPrivate ? runtimeTypes(chosen->receiverArguments()) : std::vector<ir::CoreRuntimeType>{}, !add.isPrivate,
        false, result);
  }
  out.push_back(std::make_shared<const CoreStatement::ExpressionStatement>(index, call));
}

}  // namespace vesk::compiler::semantic
