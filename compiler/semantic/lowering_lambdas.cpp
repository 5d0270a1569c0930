// Lambdas, with their captures and declaration keys, and function
// references.

#include "compiler/semantic/body_lowering.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compiler/assembly/authored_program.hpp"
#include "compiler/semantic/lowering.hpp"
#include "compiler/semantic/lowering_support.hpp"
#include "runtime/core/base/utf16.hpp"
#include "runtime/core/identity/declaration_keys.hpp"
#include "runtime/core/ir/callable.hpp"
#include "runtime/core/ir/expression.hpp"
#include "runtime/core/ir/statement.hpp"

namespace vesk::compiler::semantic {

using core::identity::DeclarationKeys;

// Spans count UTF-16 units while the text is stored in bytes, so both ends are converted before
// cutting. If a two-byte character stands before `{x}`, the span 1 to 4 becomes the bytes 2 to 5.
// An end that lies before the start is raised to it, which gives an empty text.
std::string BodyLowering::sourceTextOf(Span span) const {
  const std::string& text = unit_.unit->text->text();
  std::size_t start = core::byteOffsetOfUtf16(text, static_cast<std::size_t>(std::max(span.start, 0)));
  std::size_t end = core::byteOffsetOfUtf16(text, static_cast<std::size_t>(std::max(span.end, span.start)));
  return text.substr(start, end - start);
}

// Settles the parameter types, gives the lambda its symbol, has lowerLambdaBody emit the body as a
// definition of its own, and then builds the Closure that refers to it. An empty Value means that
// the type is unknown; a type without a node means that only the body failed.
Value BodyLowering::lowerLambda(const syntax::Expression::Lambda& lambda, const CoreTypePtr& expected,
                                const CoreTypePtr& builder) {
  std::int32_t index = node(lambda.span);
  // A lambda also fits a nullable function type, so nullability is dropped first. The local keeps
  // the type alive while shape points into it. If something other than a function is expected,
  // shape is null and the parameter types must be written.
  CoreTypePtr expectedFunction = expected ? core::identity::CoreTypeRelations::nonNullable(expected) : CoreTypePtr();
  const auto* shape = expectedFunction ? expectedFunction->as<ir::CoreType::Function>() : nullptr;
  // Tested before the loop below, which uses the lambda's parameter positions to index the
  // expected types.
  if (shape && shape->parameterTypes().size() != lambda.parameters.size()) {
    std::size_t count = lambda.parameters.size();
    error(lambda.span, "the lambda takes " + std::to_string(count) + " parameter" + (count == 1 ? "" : "s") + ", but " +
                           typeName(expectedFunction) + " takes " + std::to_string(shape->parameterTypes().size()));
    return {};
  }
  std::vector<CoreTypePtr> parameterTypes;
  bool ok = true;
  for (std::size_t i = 0; i < lambda.parameters.size(); ++i) {
    const auto& parameter = lambda.parameters[i];
    CoreTypePtr type;
    if (parameter.type) {
      type = resolveType(program_, unit_, *parameter.type);
      if (type && isVoid(type)) {
        error(parameter.type->span, "Void is no parameter type");
        type = nullptr;
      }
      // Function types have no variance: a written type must be the
      // expected one.
      const CoreTypePtr* wanted = shape ? &shape->parameterTypes()[i] : nullptr;
      // An expected type of kind SPECIAL is not compared, and the written type stands.
      if (type && wanted && (*wanted)->kind() != ir::CoreType::Kind::SPECIAL && !(**wanted == *type)) {
        error(parameter.type->span, "type mismatch: expected " + typeName(*wanted) + ", found " + typeName(type));
        type = nullptr;
      }
    } else if (shape) {
      type = shape->parameterTypes()[i];
    } else {
      error(parameter.span, "the type of lambda parameter " + parameter.name.text + " cannot be inferred: write it");
    }
    // The loop goes on after a fault, so that every parameter is checked in one pass. The null
    // entry keeps the positions aligned, and the return below stops it from being used.
    if (!type) ok = false;
    parameterTypes.push_back(type);
  }
  if (!ok || !lambda.body) return {};
  CoreTypePtr returnType = shape ? shape->returnType() : nullptr;
  if (returnType && returnType->kind() == ir::CoreType::Kind::SPECIAL &&
      returnType->as<ir::CoreType::Special>()->specialKind() == ir::CoreType::SpecialKind::EXISTENTIAL) {
    // An existential result says nothing definite about the type, so it is treated as unknown and
    // inferred from the body.
    returnType = nullptr;
  }
  if (containerKey_.empty() || path_.empty()) {
    error(lambda.span, "a lambda stands only inside a function body");
    return {};
  }
  // The key rests on the lambda's own text, not on its position, so moving it within the same body
  // does not by itself change its digest. Lambdas with equal text are told apart by the ordinal:
  // the first gets 0, the second 1.
  std::string digest = DeclarationKeys::nodeDigest("body", "Lambda", sourceTextOf(lambda.span));
  std::int32_t ordinal = lambdaOrdinals_[digest]++;
  std::vector<core::identity::LambdaPathSegment> path = path_;
  // The segment is added to the path of the enclosing body, so a nested lambda's symbol contains
  // the segments of the lambdas around it.
  path.push_back(core::identity::LambdaPathSegment::digest("body", "Lambda", digest, ordinal));
  std::string symbol = DeclarationKeys::lambda(containerKey_, path);
  if (builder && !lambda.parameters.empty()) {
    error(lambda.span, "a builder block takes no parameters");
    return {};
  }
  LambdaBody body = lowerLambdaBody(lambda, parameterTypes, returnType, symbol, path, builder);
  // Without a result type no function type can be formed, so not even a typed Value is possible. A
  // body that failed but has a known type goes on to the check after the captures.
  if (!body.returnType) return {};
  auto type =
      std::make_shared<const ir::CoreType::Function>(body.returnType, parameterTypes, ir::CoreNullability::NON_NULL);
  // The captured values, read in the enclosing callable.
  std::vector<CoreExpressionPtr> captures;
  // Runs after the body has been lowered, because only then is it known what the lambda captures.
  // The values keep the order of body.captures, and capture.outer.index counts in this body's
  // locals, not in the lambda's.
  for (const Capture& capture : body.captures) {
    if (capture.outer.name == "this" && self_) {
      captures.push_back(thisRead(lambda.span));
    } else {
      captures.push_back(std::make_shared<const CoreExpression::LocalRead>(node(lambda.span), capture.outer.index,
                                                                           locals_[capture.outer.index].type()));
    }
  }
  if (!body.ok) return {nullptr, type};
  // Records the link from this node to the lambda's definition. collectHostCallKeys follows such
  // references, so host calls inside the lambda count as reachable from here.
  references_[index] = symbol;
  return {std::make_shared<const CoreExpression::Closure>(index, assembly::authoredReference(symbol), nullptr,
                                                          std::move(captures), reifiedArgumentsHere(),
                                                          std::vector<ir::CoreRuntimeType>{}, false, type),
          type};
}

// Lowers the body with a BodyLowering of its own, so that locals, references and host call keys
// belong to the lambda's definition and not to the enclosing one. The result reports separately
// the type, the captures and whether a definition was emitted, because the caller can use the type
// even when the body failed.
BodyLowering::LambdaBody BodyLowering::lowerLambdaBody(const syntax::Expression::Lambda& lambda,
                                                       const std::vector<CoreTypePtr>& parameterTypes,
                                                       const CoreTypePtr& expectedReturn, const std::string& symbol,
                                                       const std::vector<core::identity::LambdaPathSegment>& path,
                                                       const CoreTypePtr& builder) {
  BodyLowering inner(program_, unit_);
  // The link to the enclosing lowering and the values copied from it give the body its
  // surroundings. The path is the lambda's own, so lambdas nested in it extend that one.
  inner.parent_ = this;
  inner.self_ = self_;
  inner.current_ = current_;
  inner.containerKey_ = containerKey_;
  inner.path_ = path;
  inner.pushScope();
  std::vector<ir::CoreCallableParameter> parameters;
  for (std::size_t i = 0; i < lambda.parameters.size(); ++i) {
    const auto& parameter = lambda.parameters[i];
    std::string name = parameter.underscore ? "_" : parameter.name.text;
    std::int32_t local = inner.addLocal(name, parameterTypes[i], ir::CoreLocal::Kind::PARAMETER);
    // An underscore parameter gets a local, which keeps the parameter positions complete, but no
    // name is declared for it. Several underscores therefore do not clash, and the body cannot
    // read them.
    if (!parameter.underscore) inner.declare(parameter.name, local, parameterTypes[i], false);
    parameters.emplace_back(name, parameterTypes[i], local, std::vector<ir::CoreInterceptor>{});
  }
  inner.mirrorTypeParameters();
  inner.setReturnType(expectedReturn);
  const syntax::Block& block = *lambda.body;
  std::int32_t blockIndex = inner.node(block.span);
  inner.scopes_.push();
  std::vector<CoreStatementPtr> statements;
  CoreTypePtr returnType = expectedReturn;
  if (builder) {
    LambdaBody result;
    // Set before anything can fail, so that the caller still learns the type when the builder body
    // has faults.
    result.returnType = expectedReturn;
    bool ok = inner.lowerBuilderBody(lambda, builder, expectedReturn, statements);
    inner.scopes_.pop();
    result.captures = inner.captures_;
    // One error anywhere in the program so far is enough to hold back the definition. The captures
    // are already in the result by then.
    if (!ok || !expectedReturn || program_.sink.hasErrors()) return result;
    auto body = std::make_shared<const ir::CoreBlock>(blockIndex, std::move(statements));
    auto definition = inner.finish(std::move(parameters), expectedReturn, body);
    emit(program_, unit_.module, symbol, ir::CoreDefinitionRole::LAMBDA, definition,
         inner.origin(symbol, lambda.span, symbol), inner.references(), inner.hostCallKeys());
    result.ok = true;
    return result;
  }
  const syntax::Expression* last = nullptr;
  if (!block.statements.empty() && block.statements.back() &&
      block.statements.back()->is<syntax::Statement::Expression>()) {
    last = block.statements.back()->as<syntax::Statement::Expression>().expression.get();
  }
  // The last expression is the lambda's value, unless the lambda returns
  // nothing, or (with its result to be inferred) it reads as a statement.
  if (last && expectedReturn && isVoid(expectedReturn)) last = nullptr;
  // With a known result type these forms are still lowered as the lambda's value. With an unknown
  // one, a closing `throw`, `when` or `if` without `else` makes it a lambda that returns Void.
  if (last && !expectedReturn &&
      (last->is<syntax::Expression::Throw>() || last->is<syntax::Expression::When>() ||
       (last->is<syntax::Expression::If>() && !last->as<syntax::Expression::If>().elseBranch))) {
    last = nullptr;
  }
  // The value expression is left out of the loop, since it is lowered separately against the
  // expected type. With three statements and a value at the end, the loop takes two.
  std::size_t count = block.statements.size() - (last ? 1 : 0);
  for (std::size_t i = 0; i < count; ++i) {
    if (block.statements[i]) inner.lowerStatement(*block.statements[i], statements);
  }
  bool ok = true;
  if (last) {
    std::int32_t statementIndex = inner.node(block.statements.back()->span);
    Value value = inner.lowerExpression(*last, expectedReturn);
    if (!expectedReturn) {
      // With nothing expected, the value's own type becomes the result type. The type of null
      // alone names no usable type, so it is refused, and the missing returnType tells lowerLambda
      // that the type is unknown.
      returnType = value.type;
      if (value.type && isNullType(value.type)) {
        error(last->span, "the result type of this lambda cannot be inferred from null");
        returnType = nullptr;
      }
    } else {
      inner.expect(expectedReturn, value, last->span);
    }
    if (!value.node) {
      ok = false;
    } else if (value.type && isVoid(value.type)) {
      statements.push_back(std::make_shared<const CoreStatement::ExpressionStatement>(statementIndex, value.node));
    } else {
      statements.push_back(std::make_shared<const CoreStatement::ReturnStatement>(statementIndex, value.node));
    }
  } else if (!returnType && !block.statements.empty() && block.statements.back() &&
             block.statements.back()->is<syntax::Statement::Error>()) {
    // The statement that would give the lambda's value could not be read
    // (its fault has been reported): the lambda's type stays unknown.
    ok = false;
  } else {
    // No value at the end and no expected type means a Void lambda; an empty block is the simplest
    // case.
    if (!returnType) returnType = voidType();
    if (!isVoid(returnType) && completesNormally(block.statements)) {
      // Points at the closing brace: a block spanning 10 to 25 is marked from 24 to 25.
      error(Span{block.span.end - 1, block.span.end}, "the lambda must return a value of type " + typeName(returnType));
      ok = false;
    }
  }
  inner.scopes_.pop();
  LambdaBody result;
  result.returnType = returnType;
  result.captures = inner.captures_;
  // As in the builder case, an error keeps the definition from being emitted, while the type and
  // captures are still returned.
  if (!ok || !returnType || program_.sink.hasErrors()) return result;
  auto body = std::make_shared<const ir::CoreBlock>(blockIndex, std::move(statements));
  auto definition = inner.finish(std::move(parameters), returnType, body);
  emit(program_, unit_.module, symbol, ir::CoreDefinitionRole::LAMBDA, definition,
       inner.origin(symbol, lambda.span, symbol), inner.references(), inner.hostCallKeys());
  result.ok = true;
  return result;
}

// Finds the one function or method that the name can mean and wraps it in a Closure. No definition
// is emitted, since the closure refers to the target itself.
Value BodyLowering::lowerFunctionReference(const syntax::Expression::FunctionReference& reference,
                                           const CoreTypePtr& expected) {
  std::int32_t index = node(reference.span);
  const std::string& name = reference.name.text;
  std::vector<FunctionInfo*> candidates;
  Value receiver;
  CoreTypePtr receiverType;
  if (reference.receiver) {
    receiver = lowerExpression(*reference.receiver, nullptr);
    receiverType = memberReceiverType(receiver, false, spanOf(reference.receiver));
    if (!receiverType) return {};
    TypeInfo* type = userTypeOf(program_, receiverType);
    if (!type || type->kind == TypeInfo::Kind::Enum) {
      error(reference.name.span, typeName(receiverType) + " has no method " + name + " to refer to");
      return {};
    }
    for (FunctionInfo* method : methodsOf(type, name)) {
      // Only candidates of kind Method are kept, so a method declared in an interface cannot be
      // referred to in this form.
      if (method->callableKind == CallableKind::Method) candidates.push_back(method);
    }
  } else {
    bool ambiguous = false;
    candidates = lookupFunctions(program_, unit_, name, reference.name.span, ambiguous);
    if (ambiguous) return {};
  }
  // The non-null form may be a new type: keep it while its parts are read.
  const CoreTypePtr expectedNonNull = expected ? core::identity::CoreTypeRelations::nonNullable(expected) : nullptr;
  const auto* shape = expectedNonNull ? expectedNonNull->as<ir::CoreType::Function>() : nullptr;
  std::vector<FunctionInfo*> fitting;
  for (FunctionInfo* candidate : candidates) {
    if (!candidate->signatureOk || !candidate->returnType) continue;
    if (!shape) {
      fitting.push_back(candidate);
      continue;
    }
    // The parameter types must be equal one by one; a type that would merely be assignable does
    // not fit. The result type has no say in the choice. If `f(String)` and `f(Exception)` both
    // exist, an expected function taking a String selects the first.
    bool same = shape->parameterTypes().size() == candidate->parameters.size();
    for (std::size_t i = 0; same && i < candidate->parameters.size(); ++i) {
      same = candidate->parameters[i].type && *candidate->parameters[i].type == *shape->parameterTypes()[i];
    }
    if (same) fitting.push_back(candidate);
  }
  // Tested before the fitting list, so that an unknown name is not reported as a function that
  // fails to fit.
  if (candidates.empty()) {
    error(reference.name.span, "unknown name " + name);
    return {};
  }
  // Without an expected function type every usable candidate fits, so an overloaded name is
  // ambiguous until a type is given.
  if (fitting.size() != 1) {
    error(reference.name.span, fitting.empty() ? "no function " + name + " fits " + typeName(expected)
                                               : "ambiguous reference to " + name + ": give the function type");
    return {};
  }
  FunctionInfo& target = *fitting.front();
  // The closure below is built with empty lists of type arguments, so there is no place for those
  // of a generic function or of a generic owner.
  if (!target.typeParameters.empty() || (target.owner && !target.owner->typeParameters.empty())) {
    error(reference.name.span, "a generic function cannot be referred to: wrap it in a lambda");
    return {};
  }
  CoreTypePtr result = resultTypeOf(target, reference.name.span);
  if (!result) return {};
  std::vector<CoreTypePtr> parameterTypes;
  for (const auto& parameter : target.parameters) parameterTypes.push_back(parameter.type);
  auto type =
      std::make_shared<const ir::CoreType::Function>(result, std::move(parameterTypes), ir::CoreNullability::NON_NULL);
  if (reference.receiver && !receiver.node) return {nullptr, type};
  bool isVirtual = target.owner && !target.isPrivate;
  // A method that is not private is named by its slot, so that an override in the receiver's
  // actual class can run. Its slot must therefore be set before references are lowered. Private
  // methods and top-level functions are named directly.
  const std::string& symbol = isVirtual ? target.slot->symbol : target.symbol;
  references_[index] = symbol;
  // The receiver is evaluated where the reference stands and held by the closure as its receiver,
  // so the list of captures stays empty.
  return {std::make_shared<const CoreExpression::Closure>(
              index, assembly::authoredReference(symbol), reference.receiver ? receiver.node : nullptr,
              std::vector<CoreExpressionPtr>{}, std::vector<ir::CoreRuntimeType>{}, std::vector<ir::CoreRuntimeType>{},
              isVirtual, type),
          type};
}

}  // namespace vesk::compiler::semantic
