// Calls: the arguments, the inference of type arguments, the choice among
// overloads and the call nodes of functions and function values.

#include "compiler/semantic/body_lowering.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compiler/assembly/authored_program.hpp"
#include "compiler/semantic/lowering.hpp"
#include "compiler/semantic/lowering_support.hpp"
#include "runtime/core/abi/builtin_contracts.hpp"
#include "runtime/core/ir/expression.hpp"

namespace vesk::compiler::semantic {

// Turns written calls into call nodes. lowerCall settles what the callee denotes, lowerArguments
// lowers the arguments with type hints drawn from the candidates, choose narrows the candidates to
// one, and callArguments places the values and fills in defaults. Inference ties these steps
// together: its bindings are keyed by type parameter index, the owner's parameters first and the
// function's own after them. Failures come back as an empty optional or as a Value without a node,
// so a caller can go on checking the rest.
std::optional<std::vector<CoreTypePtr>> BodyLowering::argumentsAs(TypeInfo* type,
                                                                  const std::vector<CoreTypePtr>& arguments,
                                                                  TypeInfo* owner, int depth) const {
  // The depth limit ends the walk when the inheritance is cyclic; without it such a program would
  // recurse until the stack runs out.
  if (!type || depth > 64) return std::nullopt;
  if (type == owner) return arguments;
  // Restates the type arguments written on a supertype in terms of the receiver's. If a class with
  // parameter A extends Base<List<A>> and the arguments are [String], the result for Base is
  // [List<String>]. A supertype that is missing or not a declared type gives an empty list.
  auto lift = [&](const CoreTypePtr& written) -> std::vector<CoreTypePtr> {
    std::vector<CoreTypePtr> result;
    const auto* declared = written ? written->as<ir::CoreType::Declared>() : nullptr;
    if (!declared) return result;
    for (const auto& argument : declared->arguments()) result.push_back(applyArguments(argument, arguments));
    return result;
  };
  if (type->parent) {
    if (auto found = argumentsAs(type->parent, lift(type->parentType), owner, depth + 1)) return found;
  }
  // The resolved interfaces and their written types are read in step, so the loop stops at the
  // shorter list. The parent was searched first, and the first path that reaches the owner
  // decides.
  for (std::size_t i = 0; i < type->interfaces.size() && i < type->interfaceTypes.size(); ++i) {
    if (auto found = argumentsAs(type->interfaces[i], lift(type->interfaceTypes[i]), owner, depth + 1)) return found;
  }
  return std::nullopt;
}

// Substitutes by position. An empty list means there is nothing to replace, so the type comes back
// as it is, with its parameters still open.
CoreTypePtr BodyLowering::applyArguments(const CoreTypePtr& type, const std::vector<CoreTypePtr>& arguments) {
  if (!type || arguments.empty()) return type;
  return type->substitute(ir::openListSubstitutions(arguments));
}

// Replaces type parameters by their bindings, and one without a binding by the existential type.
// With only index 0 bound to String, Map<K, V> becomes a map from String to the existential type,
// so a half-inferred parameter type can still be compared with an argument.
CoreTypePtr BodyLowering::applyBindings(const CoreTypePtr& type, const std::map<std::int32_t, CoreTypePtr>& bindings) {
  if (!type) return type;
  return type->substitute([&bindings](std::int32_t index) -> CoreTypePtr {
    auto found = bindings.find(index);
    return found == bindings.end() ? ir::WellKnownTypes::existentialType() : found->second;
  });
}

// Walks a declared type and an actual type side by side and records what the type parameters must
// be. It never fails: where the two shapes differ it just learns nothing, and the assignability
// test in mapArguments decides later whether the argument fits. Null and void values teach nothing
// either.
void BodyLowering::bind(const CoreTypePtr& pattern, const CoreTypePtr& actual, Inference& inference) {
  if (!pattern || !actual || isNullType(actual) || isVoid(actual)) return;
  switch (pattern->kind()) {
    case ir::CoreType::Kind::PARAMETER: {
      const auto& parameter = *pattern->as<ir::CoreType::Parameter>();
      // Indices outside the range belong to the receiver or were not declared by the candidate, so
      // an argument must not rebind them.
      if (parameter.index() < inference.from || parameter.index() >= inference.to) return;
      // The first binding stands. For f(a: T, b: T) called with a String and then an Int, T
      // becomes String, and the Int is then tested against String instead of changing T.
      if (inference.bindings.count(parameter.index())) return;
      if (actual->kind() == ir::CoreType::Kind::SPECIAL) return;
      // The pattern's own question mark takes up the null: String? against T? binds T to String,
      // while String? against a plain T binds T to String? itself.
      inference.bindings[parameter.index()] = parameter.nullability() == ir::CoreNullability::NULLABLE
                                                  ? core::identity::CoreTypeRelations::nonNullable(actual)
                                                  : actual;
      return;
    }
    case ir::CoreType::Kind::DECLARED: {
      const auto* other = actual->as<ir::CoreType::Declared>();
      const auto& declared = *pattern->as<ir::CoreType::Declared>();
      // Arguments are compared only under the same type constructor. The supertypes of the actual
      // type are not searched, so a subclass passed where Base<T> is declared leaves T open here.
      if (!other || !(*other->constructor() == *declared.constructor()) ||
          other->arguments().size() != declared.arguments().size()) {
        return;
      }
      for (std::size_t i = 0; i < declared.arguments().size(); ++i) {
        bind(declared.arguments()[i], other->arguments()[i], inference);
      }
      return;
    }
    case ir::CoreType::Kind::FUNCTION: {
      const auto* other = actual->as<ir::CoreType::Function>();
      const auto& function = *pattern->as<ir::CoreType::Function>();
      // A different number of parameters teaches nothing at all. With equal counts the return
      // types are compared last, so the parameter types have the first say on a type parameter
      // that occurs in both.
      if (!other || other->parameterTypes().size() != function.parameterTypes().size()) return;
      for (std::size_t i = 0; i < function.parameterTypes().size(); ++i) {
        bind(function.parameterTypes()[i], other->parameterTypes()[i], inference);
      }
      bind(function.returnType(), other->returnType(), inference);
      return;
    }
    default: return;
  }
}

// Builds the bindings that are known before an argument is looked at, and the range of indices
// left to infer. For a method with one parameter R on a class with one parameter T, T has index 0
// and R index 1, so from is 1 and to is 2.
BodyLowering::Inference BodyLowering::inferenceFor(const FunctionInfo& candidate, const CallContext& context) const {
  Inference inference;
  inference.expected = context.expected;
  if (candidate.callableKind == CallableKind::Constructor) {
    // A construction infers the type's own parameters.
    inference.to = candidate.owner ? static_cast<std::int32_t>(candidate.owner->typeParameters.size()) : 0;
    // Explicit arguments of a construction count from index 0, since a constructor binds the
    // parameters of its type. For any other callable they are placed after the receiver's, further
    // down.
    for (std::size_t i = 0; i < context.explicitArguments.size(); ++i) {
      inference.bindings[static_cast<std::int32_t>(i)] = context.explicitArguments[i];
    }
    return inference;
  }
  std::int32_t receiverCount = candidate.owner ? static_cast<std::int32_t>(candidate.owner->typeParameters.size())
                                               : static_cast<std::int32_t>(context.builtinReceiverArguments.size());
  inference.from = receiverCount;
  inference.to = receiverCount + static_cast<std::int32_t>(candidate.typeParameters.size());
  if (!candidate.owner) {
    for (std::int32_t i = 0; i < receiverCount; ++i) {
      inference.bindings[i] = context.builtinReceiverArguments[static_cast<std::size_t>(i)];
    }
  }
  if (receiverCount > 0) {
    std::optional<std::vector<CoreTypePtr>> arguments =
        context.receiver ? argumentsAs(context.receiver, context.receiverArguments, candidate.owner) : std::nullopt;
    for (std::int32_t i = 0; i < receiverCount; ++i) {
      inference.bindings[i] = arguments && static_cast<std::size_t>(i) < arguments->size()
                                  ? (*arguments)[static_cast<std::size_t>(i)]
                                  : std::make_shared<const ir::CoreType::Parameter>(i, ir::CoreNullability::NON_NULL);
    }
  }
  for (std::size_t i = 0; i < context.explicitArguments.size(); ++i) {
    inference.bindings[receiverCount + static_cast<std::int32_t>(i)] = context.explicitArguments[i];
  }
  return inference;
}

// Assigns each argument to a parameter and tests whether the candidate can take the call; an empty
// result means it cannot. The steps must keep their order: map, bind from all arguments, bind from
// the expected type, and only then test the types, because a later argument may supply a type
// parameter that an earlier one needs. Nothing is reported here, since another candidate may still
// fit.
std::optional<std::vector<std::int32_t>> BodyLowering::mapArguments(const FunctionInfo& candidate,
                                                                    const std::vector<Argument>& arguments,
                                                                    bool& usesDefault, Inference& inference) const {
  std::vector<std::int32_t> mapping;
  std::vector<bool> given(candidate.parameters.size(), false);
  std::size_t positional = 0;
  for (const Argument& argument : arguments) {
    std::int32_t parameter = -1;
    if (argument.syntax->name) {
      for (std::size_t i = 0; i < candidate.parameters.size(); ++i) {
        if (candidate.parameters[i].name == argument.syntax->name->text) parameter = static_cast<std::int32_t>(i);
      }
    } else if (!argument.trailing) {
      // With too many positional arguments the parameter stays -1, and the test below rejects the
      // candidate.
      if (positional < candidate.parameters.size()) parameter = static_cast<std::int32_t>(positional);
      ++positional;
    }
    if (argument.trailing) parameter = trailingParameter(candidate);
    // Covers an unknown name, a surplus argument, a trailing lambda with no parameter to take it,
    // and a parameter given twice, such as f(1, a: 2) where a is the first parameter. The sign is
    // tested first because the value then serves as an index.
    if (parameter < 0 || given[parameter]) return std::nullopt;
    given[parameter] = true;
    mapping.push_back(parameter);
  }
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    bind(candidate.parameters[mapping[i]].type, arguments[i].value.type, inference);
  }
  // The expected type speaks for what the arguments leave open.
  CoreTypePtr produced = candidate.callableKind == CallableKind::Constructor && candidate.owner
                             ? candidate.owner->selfType
                             : candidate.returnType;
  // The null is stripped from the expected type so that a call in a place of type List<String>?
  // still binds T of a List<T> result to String. Bindings made by the arguments are already there
  // and win.
  if (inference.expected && produced) {
    bind(produced, core::identity::CoreTypeRelations::nonNullable(inference.expected), inference);
  }
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const CoreTypePtr& type = candidate.parameters[mapping[i]].type;
    const Value& value = arguments[i].value;
    // An argument or parameter whose type is unknown is let through, so an earlier error does not
    // also rule out the candidate.
    if (value.type && type) {
      if (isVoid(value.type)) return std::nullopt;
      if (!assignable(applyBindings(type, inference.bindings), value.type)) return std::nullopt;
    }
  }
  usesDefault = false;
  for (std::size_t i = 0; i < candidate.parameters.size(); ++i) {
    if (given[i]) continue;
    // A parameter left without an argument is allowed only when it has a default. callArguments
    // relies on this when it calls the default's symbol without testing it.
    if (candidate.parameters[i].defaultSymbol.empty()) return std::nullopt;
    usesDefault = true;
  }
  return mapping;
}

// True when b's parameters could take whatever a's take, pair by pair. It is not strict: two
// functions with equal parameter types are each more specific than the other, and choose has to
// break that tie.
bool BodyLowering::moreSpecific(const FunctionInfo& a, const FunctionInfo& b) const {
  // Parameters correspond by position; lists of different lengths are
  // compared on their common part.
  std::size_t count = std::min(a.parameters.size(), b.parameters.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (!a.parameters[i].type || !b.parameters[i].type) return false;
    if (!program_.relations.isAssignable(b.parameters[i].type, a.parameters[i].type)) return false;
  }
  return true;
}

// Finds the parameter for a lambda written after the parentheses, or -1. Without a builder
// parameter it is the last one of function type, nullable or not: for f(g: () -> Int, h: () ->
// Int, n: Int) it is index 1.
std::int32_t BodyLowering::trailingParameter(const FunctionInfo& candidate) const {
  // A parameter annotated @BuildWith takes the trailing lambda first.
  for (std::size_t i = 0; i < candidate.parameters.size(); ++i) {
    if (builderOf(candidate, static_cast<std::int32_t>(i))) return static_cast<std::int32_t>(i);
  }
  for (std::size_t i = candidate.parameters.size(); i-- > 0;) {
    const CoreTypePtr& type = candidate.parameters[i].type;
    if (type && core::identity::CoreTypeRelations::nonNullable(type)->as<ir::CoreType::Function>()) {
      return static_cast<std::int32_t>(i);
    }
  }
  return -1;
}

// Returns the builder type that the parameter's @BuildWith names, or null. The name alone is not
// enough: it has to resolve, from the unit that declares the candidate, to the annotation type of
// package std.build, so an annotation of the same name from elsewhere has no effect.
CoreTypePtr BodyLowering::builderOf(const FunctionInfo& candidate, std::int32_t position) const {
  const ParameterInfo& parameter = candidate.parameters[static_cast<std::size_t>(position)];
  if (!parameter.syntax || !candidate.unit) return nullptr;
  for (const auto& annotation : parameter.syntax->annotations) {
    if (annotation.name.parts.size() != 1 || annotation.name.parts.front().text != "BuildWith") continue;
    TypeInfo* type = lookupType(program_, *candidate.unit, "BuildWith");
    if (!type || type->kind != TypeInfo::Kind::Annotation || type->unit->package != "std.build") continue;
    if (!annotation.arguments || annotation.arguments->arguments.size() != 1) continue;
    const auto* value = annotation.arguments->arguments.front().value.get();
    if (!value || !value->is<syntax::Expression::ClassLiteral>()) continue;
    const auto& literal = value->as<syntax::Expression::ClassLiteral>();
    if (!literal.type) continue;
    // The class literal is read where the parameter is written; its
    // faults are reported with the annotation.
    ++program_.muted;
    CoreTypePtr builder = resolveType(program_, *candidate.unit, *literal.type);
    --program_.muted;
    if (builder && userTypeOf(program_, builder)) return builder;
  }
  return nullptr;
}

// Written type arguments rule out a function with fewer type parameters; a
// construction's bind the type's own.
bool BodyLowering::takesWritten(const FunctionInfo& candidate, const CallContext& context) {
  return candidate.callableKind == CallableKind::Constructor ||
         candidate.typeParameters.size() >= context.explicitArguments.size();
}

// Works out the type an argument should be lowered against before an overload has been chosen.
// Each candidate that could take the argument proposes its parameter type, with the type
// parameters filled in from the arguments already lowered. The proposals must agree; otherwise the
// result is null and the argument is lowered without a hint.
CoreTypePtr BodyLowering::lambdaExpectation(const std::vector<FunctionInfo*>* candidates, std::size_t positional,
                                            const syntax::Argument* argument, bool trailing,
                                            std::optional<std::size_t> arity, const std::vector<Argument>& previous,
                                            const CallContext* context, bool listLiteral) const {
  if (!candidates) return nullptr;
  CoreTypePtr found;
  for (FunctionInfo* candidate : *candidates) {
    if (!candidate->signatureOk || !takesWritten(*candidate, context ? *context : CallContext{})) continue;
    // What the arguments before it tell of the candidate's type
    // parameters; the rest stay unknown.
    Inference inference = inferenceFor(*candidate, context ? *context : CallContext{});
    std::size_t before = 0;
    for (const Argument& earlier : previous) {
      std::int32_t at = -1;
      if (earlier.syntax->name) {
        for (std::size_t i = 0; i < candidate->parameters.size(); ++i) {
          if (candidate->parameters[i].name == earlier.syntax->name->text) at = static_cast<std::int32_t>(i);
        }
      } else if (!earlier.trailing) {
        if (before < candidate->parameters.size()) at = static_cast<std::int32_t>(before);
        ++before;
      }
      // Unlike mapArguments, this skips an earlier argument that matches no parameter instead of
      // dropping the candidate; the hint is only a best effort, and choose gives the verdict
      // later.
      if (at >= 0) bind(candidate->parameters[at].type, earlier.value.type, inference);
    }
    std::int32_t parameter = -1;
    if (trailing) {
      parameter = trailingParameter(*candidate);
    } else if (argument->name) {
      for (std::size_t i = 0; i < candidate->parameters.size(); ++i) {
        if (candidate->parameters[i].name == argument->name->text) parameter = static_cast<std::int32_t>(i);
      }
    } else if (positional < candidate->parameters.size()) {
      parameter = static_cast<std::int32_t>(positional);
    }
    if (parameter < 0) continue;
    if (!candidate->parameters[parameter].type) continue;
    // A candidate without type parameters has its types as they stand (a
    // builtin member's shape names the type parameters in scope here).
    const CoreTypePtr& declared = candidate->parameters[parameter].type;
    CoreTypePtr type =
        inference.to == 0 && inference.bindings.empty() ? declared : applyBindings(declared, inference.bindings);
    // A list literal cannot stand for a function (an overload that takes a
    // builder block there), so such a candidate gives it no type.
    if (listLiteral && core::identity::CoreTypeRelations::nonNullable(type)->as<ir::CoreType::Function>()) continue;
    if (arity) {
      // The non-null form may be a new type: keep it while its parts are read.
      const CoreTypePtr nonNull = core::identity::CoreTypeRelations::nonNullable(type);
      const auto* function = nonNull->as<ir::CoreType::Function>();
      // A lambda with a different number of parameters rules the candidate out of the vote. For a
      // lambda of two parameters, an overload taking (Int) -> Int is ignored and one taking (Int,
      // Int) -> Int gives the type.
      if (!function || function->parameterTypes().size() != *arity) continue;
    }
    if (!found) {
      found = type;
    } else if (!(*found == *type)) {
      // Two different proposals leave the type open rather than favour the candidate that happens
      // to come first.
      return nullptr;
    }
  }
  return found;
}

const syntax::Expression::Lambda* BodyLowering::lambdaOf(const syntax::Expression* expression) {
  while (expression && expression->is<syntax::Expression::Parenthesized>()) {
    expression = expression->as<syntax::Expression::Parenthesized>().inner.get();
  }
  return expression && expression->is<syntax::Expression::Lambda>() ? &expression->as<syntax::Expression::Lambda>()
                                                                    : nullptr;
}

std::vector<BodyLowering::Argument> BodyLowering::lowerArguments(const syntax::Expression::Call& call, bool& ok,
                                                                 const std::vector<FunctionInfo*>* candidates,
                                                                 const CallContext* context,
                                                                 const Argument* receiverArgument) {
  return lowerArguments(call.arguments ? &*call.arguments : nullptr, call.trailingLambda.get(), ok, candidates, context,
                        receiverArgument);
}

// Lowers the arguments in written order, so each hint can use the types of those before it. A
// failed argument clears ok but stays in the list, which keeps the positions right and lets the
// remaining arguments be checked as well.
std::vector<BodyLowering::Argument> BodyLowering::lowerArguments(const syntax::ArgumentList* written,
                                                                 const syntax::Expression* trailingLambda, bool& ok,
                                                                 const std::vector<FunctionInfo*>* candidates,
                                                                 const CallContext* context,
                                                                 const Argument* receiverArgument) {
  std::vector<Argument> arguments;
  bool seenNamed = false;
  std::size_t positional = 0;
  if (receiverArgument) {
    arguments.push_back(*receiverArgument);
    // A receiver passed as an argument takes the first parameter, so the first written argument
    // belongs to the second.
    positional = 1;
  }
  if (written) {
    for (const auto& argument : written->arguments) {
      if (argument.name) {
        seenNamed = true;
      } else if (seenNamed) {
        error(argument.span, "a positional argument cannot follow a named one");
        ok = false;
      }
      CoreTypePtr expected;
      // A lambda, a list literal and a function reference take their
      // types from the parameter.
      if (const auto* lambda = lambdaOf(argument.value.get())) {
        expected =
            lambdaExpectation(candidates, positional, &argument, false, lambda->parameters.size(), arguments, context);
      } else if (argument.value && (argument.value->is<syntax::Expression::List>() ||
                                    argument.value->is<syntax::Expression::FunctionReference>())) {
        expected = lambdaExpectation(candidates, positional, &argument, false, std::nullopt, arguments, context,
                                     argument.value->is<syntax::Expression::List>());
      }
      if (!argument.name) ++positional;
      Value value = lowerExpression(argument.value.get(), expected);
      if (!value.node) ok = false;
      arguments.push_back(Argument{&argument, std::move(value)});
    }
  }
  if (trailingLambda) {
    // The trailing lambda has no argument syntax of its own. One is made up and kept in the
    // member, because the returned Argument still points to it after this method ends.
    auto& synthetic = syntheticArguments_.emplace_back();
    synthetic.span = trailingLambda->span;
    const auto* lambda = lambdaOf(trailingLambda);
    CoreTypePtr expected =
        lambda ? lambdaExpectation(candidates, 0, &synthetic, true, lambda->parameters.size(), arguments, context)
               : nullptr;
    // A trailing lambda for a @BuildWith parameter is a builder block. A
    // candidate without a function parameter takes no trailing lambda and
    // has no say (an overload that takes the children as a list).
    CoreTypePtr builder;
    bool agreed = candidates && !candidates->empty();
    for (std::size_t i = 0; agreed && i < candidates->size(); ++i) {
      const FunctionInfo& candidate = *(*candidates)[i];
      std::int32_t parameter = trailingParameter(candidate);
      if (parameter < 0) continue;
      CoreTypePtr own = builderOf(candidate, parameter);
      // All candidates that take a trailing lambda must name the same builder. One with a plain
      // function parameter, or with another builder, turns the block back into an ordinary lambda.
      if (!own || (builder && !(*builder == *own))) agreed = false;
      builder = own;
    }
    Value value = lambda && agreed && builder ? lowerLambda(*lambda, expected, builder)
                                              : lowerExpression(trailingLambda, expected);
    if (!value.node) ok = false;
    arguments.push_back(Argument{&synthetic, std::move(value), true});
  }
  return arguments;
}

// Calls a function value rather than a named function: there are no overloads, names or defaults,
// so the count must match exactly. A trailing lambda simply counts as the last argument.
Value BodyLowering::lowerInvoke(const syntax::Expression::Call& call, const syntax::Expression& callee) {
  std::int32_t index = node(call.span);
  Value function = lowerExpression(callee, nullptr);
  const ir::CoreType::Function* shape = nullptr;
  if (function.type) {
    shape = function.type->as<ir::CoreType::Function>();
    if (!shape) {
      if (function.type->isNullable() &&
          core::identity::CoreTypeRelations::nonNullable(function.type)->as<ir::CoreType::Function>()) {
        error(callee.span, "a value of type " + typeName(function.type) + " may be null: test it first");
      } else {
        error(callee.span, "a value of type " + typeName(function.type) + " is not a function");
      }
    }
  }
  std::vector<const syntax::Expression*> values;
  std::vector<Span> spans;
  bool ok = function.node != nullptr && shape != nullptr;
  if (call.arguments) {
    for (const auto& argument : call.arguments->arguments) {
      if (argument.name) {
        error(argument.span, "a function value takes its arguments by position");
        ok = false;
      }
      values.push_back(argument.value.get());
      spans.push_back(argument.span);
    }
  }
  if (call.trailingLambda) {
    values.push_back(call.trailingLambda.get());
    spans.push_back(call.trailingLambda->span);
  }
  if (shape && values.size() != shape->parameterTypes().size()) {
    std::size_t count = shape->parameterTypes().size();
    error(call.span, "a function of type " + typeName(function.type) + " takes " + std::to_string(count) + " argument" +
                         (count == 1 ? "" : "s") + ", found " + std::to_string(values.size()));
    ok = false;
    // After a wrong count the parameter types can no longer be paired with the arguments. Clearing
    // the shape makes the loop below lower them without expected types, so that errors inside them
    // are still reported, and the call then yields nothing.
    shape = nullptr;
  }
  std::vector<ir::CoreArgument> arguments;
  for (std::size_t i = 0; i < values.size(); ++i) {
    CoreTypePtr expected = shape ? shape->parameterTypes()[i] : nullptr;
    Value value = lowerExpression(values[i], expected);
    if (!expect(expected, value, spans[i]) || !value.node) ok = false;
    if (value.node) arguments.emplace_back(value.node, static_cast<std::int32_t>(i));
  }
  if (!shape) return {};
  CoreTypePtr result = shape->returnType();
  // The result type is known even though an argument failed. Handing it back without a node lets
  // the surrounding expression be checked.
  if (!ok) return {nullptr, result};
  return {std::make_shared<const CoreExpression::Invoke>(index, function.node, std::move(arguments), result), result};
}

// Picks the one function a call means, or reports why there is none. It drops candidates that
// cannot take the call, then those with uninferred type parameters if others have none, then the
// less specific ones, and last breaks a tie by defaults. The type parameters of the winner are
// checked only at the end, so a violated bound is an error and does not make way for another
// overload.
std::optional<BodyLowering::Chosen> BodyLowering::choose(const std::vector<FunctionInfo*>& candidates,
                                                         const std::vector<Argument>& arguments, bool argumentsOk,
                                                         const std::string& name, Span span,
                                                         const CallContext* callContext) {
  CallContext none;
  const CallContext& context = callContext ? *callContext : none;
  struct Applicable {
    FunctionInfo* function;
    std::vector<std::int32_t> mapping;
    bool usesDefault;
    Inference inference;
  };
  std::vector<Applicable> applicable;
  bool anyFits = false;
  for (FunctionInfo* candidate : candidates) {
    if (!takesWritten(*candidate, context)) continue;
    anyFits = true;
    if (!candidate->signatureOk) continue;
    bool usesDefault = false;
    Inference inference = inferenceFor(*candidate, context);
    if (auto mapping = mapArguments(*candidate, arguments, usesDefault, inference)) {
      applicable.push_back(Applicable{candidate, std::move(*mapping), usesDefault, std::move(inference)});
    }
  }
  // A candidate with a broken signature might have been the one meant, so the message that nothing
  // accepts the arguments is held back. The same goes for arguments that are already in error.
  bool anyBroken = std::any_of(candidates.begin(), candidates.end(),
                               [](const FunctionInfo* function) { return !function->signatureOk; });
  if (!anyFits && !candidates.empty()) {
    error(span, "function " + name + " takes no such type arguments");
    return std::nullopt;
  }
  if (applicable.empty()) {
    if (!anyBroken && argumentsOk) error(span, "no function " + name + " accepts these arguments");
    return std::nullopt;
  }
  // A candidate whose type arguments cannot all be inferred yields to one
  // whose can: `f<R>(g: () -> R)` to `f(g: () -> Void)` for a lambda
  // without a value.
  auto inferred = [](const Applicable& a) {
    for (std::int32_t k = a.inference.from; k < a.inference.to; ++k) {
      if (!a.inference.bindings.count(k)) return false;
    }
    return true;
  };
  if (std::any_of(applicable.begin(), applicable.end(), inferred) &&
      !std::all_of(applicable.begin(), applicable.end(), inferred)) {
    applicable.erase(
        std::remove_if(applicable.begin(), applicable.end(), [&inferred](const Applicable& a) { return !inferred(a); }),
        applicable.end());
  }
  std::vector<Applicable> best;
  for (const Applicable& a : applicable) {
    bool wins = true;
    for (const Applicable& b : applicable) {
      // A candidate has to hold against each of the others, not just some. If two are unrelated,
      // neither wins, best stays empty, and the call is reported as ambiguous below.
      if (&a != &b && !moreSpecific(*a.function, *b.function)) wins = false;
    }
    if (wins) best.push_back(a);
  }
  if (best.size() > 1) {
    std::vector<Applicable> withoutDefaults;
    for (const Applicable& a : best) {
      if (!a.usesDefault) withoutDefaults.push_back(a);
    }
    // For f(a: Int) and f(a: Int, b: Int = 0), the call f(1) leaves both in best, as only the
    // first parameter is compared. The one that needs no default is taken.
    if (withoutDefaults.size() == 1) best = withoutDefaults;
  }
  if (best.size() != 1) {
    error(span, "ambiguous call of " + name);
    return std::nullopt;
  }
  Applicable& found = best.front();
  const FunctionInfo& target = *found.function;
  bool construction = target.callableKind == CallableKind::Constructor;
  const std::vector<TypeParameterInfo>* declared =
      construction ? (target.owner ? &target.owner->typeParameters : nullptr) : &target.typeParameters;
  for (std::int32_t k = found.inference.from; k < found.inference.to; ++k) {
    // The bindings use indices that start with the owner's parameters, while the declared list
    // starts at 0, hence the subtraction: with from at 1, index 1 is the function's first own
    // parameter.
    const TypeParameterInfo& parameter = (*declared)[static_cast<std::size_t>(k - found.inference.from)];
    auto binding = found.inference.bindings.find(k);
    if (binding == found.inference.bindings.end()) {
      error(span, "the type argument " + parameter.name + " of " + name + " cannot be inferred: write it");
      return std::nullopt;
    }
    if (parameter.bound) {
      // The bound may mention other type parameters, so it is filled in from the same bindings
      // before the test.
      CoreTypePtr bound = applyBindings(parameter.bound, found.inference.bindings);
      if (!assignable(bound, binding->second)) {
        error(span, "type " + typeName(binding->second) + " does not satisfy the bound " + typeName(bound) + " of " +
                        parameter.name);
        return std::nullopt;
      }
    }
  }
  return Chosen{found.function, found.mapping, found.inference};
}

// Pairs each value with the position of its parameter, in the order the arguments were written;
// with withDefaults set, calls of the default functions follow for the parameters left out. For
// f(a, b = 1, c) called as f(c: 3, a: 2), the positions come out as 2, 0 and then 1.
std::vector<ir::CoreArgument> BodyLowering::callArguments(const Chosen& chosen, const std::vector<Argument>& arguments,
                                                          Span callSpan, bool withDefaults,
                                                          const std::function<CoreExpressionPtr()>& receiverRead) {
  FunctionInfo& target = *chosen.function;
  std::vector<ir::CoreArgument> result;
  std::vector<bool> given(target.parameters.size(), false);
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // An argument in error has no node, and the call none either.
    if (arguments[i].value.node) result.emplace_back(arguments[i].value.node, chosen.mapping[i]);
    given[chosen.mapping[i]] = true;
  }
  if (!withDefaults) return result;
  for (std::size_t i = 0; i < target.parameters.size(); ++i) {
    if (given[i]) continue;
    const ParameterInfo& parameter = target.parameters[i];
    std::int32_t defaultIndex = node(callSpan);
    references_[defaultIndex] = parameter.defaultSymbol;
    // A default value declares every type parameter of its callable as
    // its own, so it takes them all; a method's default takes the
    // receiver.
    std::vector<ir::CoreArgument> receiverArgument;
    // receiverRead runs once for each omitted parameter, so each default call gets a receiver
    // expression of its own making.
    if (receiverRead && takesReceiver(target)) receiverArgument.emplace_back(receiverRead(), 0);
    result.emplace_back(std::make_shared<const CoreExpression::Call>(
                            defaultIndex, assembly::authoredReference(parameter.defaultSymbol), nullptr,
                            std::move(receiverArgument), runtimeTypes(chosen.allArguments()),
                            std::vector<ir::CoreRuntimeType>{}, false, false, chosen.seen(parameter.type)),
                        static_cast<std::int32_t>(i));
  }
  return result;
}

// Decides what a call means from the form and name of its callee. The order of the tests is the
// lookup order: a local hides the members of the enclosing type, these hide types, types hide
// functions, and the built-in names come last. Moving a test changes which declaration an existing
// program calls.
Value BodyLowering::lowerCall(const syntax::Expression::Call& call, const CoreTypePtr& expected) {
  const syntax::Expression* callee = call.callee.get();
  if (!callee) return {};
  bool parenthesized = false;
  while (callee && callee->is<syntax::Expression::Parenthesized>()) {
    callee = callee->as<syntax::Expression::Parenthesized>().inner.get();
    parenthesized = true;
  }
  if (!callee) return {};
  // `(o.f)(x)` invokes the function value in field f.
  if (callee->is<syntax::Expression::Member>() && !parenthesized) {
    return lowerMemberCall(call, callee->as<syntax::Expression::Member>(), expected);
  }
  if (!callee->is<syntax::Expression::Name>()) {
    if (callee->is<syntax::Expression::Error>()) return {};
    return lowerInvoke(call, *callee);
  }
  const auto& name = callee->as<syntax::Expression::Name>();
  if (findLocal(name.name.text)) return lowerInvoke(call, *callee);
  if (name.name.text.starts_with("__")) return lowerLibraryIntrinsicCall(call, name, expected);
  if (self_) {
    std::vector<FunctionInfo*> methods = methodsOf(self_, name.name.text);
    if (!methods.empty()) return lowerThisCall(call, name, std::move(methods));
    if (FieldInfo* field = findField(self_, name.name.text); field && fieldVisible(*field)) {
      // The field's value is what gets called, so this goes the way of a function value. A field
      // that is not visible does not count, and the search continues in the outer scopes.
      return lowerInvoke(call, *callee);
    }
  }
  if (TypeInfo* type = lookupType(program_, unit_, name.name.text)) {
    return lowerConstruction(call, *type, name, expected);
  }
  bool ambiguous = false;
  std::vector<FunctionInfo*> candidates = lookupFunctions(program_, unit_, name.name.text, name.span, ambiguous);
  // An ambiguous import has already been reported, so the built-in functions must not step in for
  // it.
  if (candidates.empty() && !ambiguous) {
    // The built-in functions stand in the last scope, with std.core.
    if (const auto* row = core::abi::IntrinsicFunctions::find(name.name.text); row && row->builtin()) {
      return lowerIntrinsicCall(call, name, *row, expected);
    }
    if (const auto* contract = core::abi::BuiltinContracts::type(name.name.text);
        contract && !contract->hidden() && !builtinScalarType(name.name.text)) {
      return lowerBuiltinConstruction(call, name, *contract, expected);
    }
  }
  // The index is taken before the arguments are lowered, so the call is numbered ahead of the
  // nodes inside it.
  std::int32_t index = node(call.span);
  CallContext context;
  context.expected = expected;
  auto written = writtenTypeArguments(name.typeArguments);
  if (!written) return {};
  context.explicitArguments = *written;
  bool argumentsOk = true;
  // The arguments are lowered even when no function was found, so errors inside them are reported
  // together with the unknown name.
  std::vector<Argument> arguments = lowerArguments(call, argumentsOk, &candidates, &context);
  if (candidates.empty()) {
    if (!ambiguous) error(name.span, "unknown name " + name.name.text);
    return {};
  }
  std::vector<FunctionInfo*> fitting;
  for (FunctionInfo* candidate : candidates) {
    // Fewer written type arguments than parameters are fine, as the rest may be inferred:
    // f<Int>(x) keeps an f with two type parameters and drops one with none.
    if (candidate->typeParameters.size() >= context.explicitArguments.size()) fitting.push_back(candidate);
  }
  if (fitting.empty()) {
    error(name.span, "function " + name.name.text + " takes no such type arguments");
    return {};
  }
  auto chosen = choose(fitting, arguments, argumentsOk, name.name.text, name.span, &context);
  if (!chosen) return {};
  FunctionInfo& target = *chosen->function;
  // This waits until the overload is chosen because it may lower the whole body of the target.
  // Asking it for each candidate would force bodies the call does not use.
  CoreTypePtr resultType = resultTypeOf(target, name.span);
  if (resultType) resultType = chosen->seen(resultType);
  if (!argumentsOk || !resultType) return {nullptr, resultType};
  noteProviderRequest(target, *chosen);
  std::vector<ir::CoreArgument> coreArguments = callArguments(*chosen, arguments, call.span, true);
  references_[index] = target.symbol;
  return {std::make_shared<const CoreExpression::Call>(index, assembly::authoredReference(target.symbol), nullptr,
                                                       std::move(coreArguments), runtimeTypes(chosen->ownArguments()),
                                                       std::vector<ir::CoreRuntimeType>{}, false, false, resultType),
          resultType};
}

// Gives the result type of a function, lowering it first if the type is still pending because it
// comes from an expression body. The result may be null, which lowerCall treats as a failed call.
CoreTypePtr BodyLowering::resultTypeOf(FunctionInfo& function, Span span) {
  if (function.resultPending) {
    // Reached when the body being inferred calls the function itself, directly or through others.
    // Stopping here prevents endless recursion, as lowering would lead back to the same call.
    if (function.resultInferring) {
      error(span, "the result type of " + function.name + " depends on itself: write it");
      return nullptr;
    }
    lowerFunction(program_, function);
  }
  return function.returnType;
}

}  // namespace vesk::compiler::semantic
