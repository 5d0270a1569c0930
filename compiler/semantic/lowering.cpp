// Name and type lookups, the types written in source, and the lowering of
// whole definitions: types with their members, functions, constructors,
// parameter defaults and field initializers. Bodies are lowered by
// BodyLowering (body_lowering.hpp).

#include "compiler/semantic/lowering.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "compiler/assembly/authored_program.hpp"
#include "compiler/modules/workspace.hpp"
#include "compiler/semantic/body_lowering.hpp"
#include "compiler/semantic/lowering_support.hpp"
#include "runtime/core/abi/builtin_contracts.hpp"
#include "runtime/core/base/utf16.hpp"
#include "runtime/core/identity/declaration_keys.hpp"
#include "runtime/core/ir/callable.hpp"
#include "runtime/core/ir/definition_numbering.hpp"
#include "runtime/core/ir/expression.hpp"
#include "runtime/core/ir/statement.hpp"

namespace vesk::compiler::semantic {

// --- lookups --------------------------------------------------------------------

std::vector<PackagePart*> visibleParts(Program& program, const UnitInfo& unit, const std::string& package) {
  std::vector<PackagePart*> result;
  // A package that is not in the table yields an empty list; looking it up with find keeps the
  // table free of entries for unknown names.
  auto found = program.packages.find(package);
  if (found == program.packages.end()) return result;
  const auto& visible = program.visibleModules[unit.module];
  for (PackagePart* part : found->second.parts) {
    // The parts keep their order in the package. That matters to callers such as typeInPackage,
    // which take the first match.
    if (visible.count(part->module) != 0) result.push_back(part);
  }
  return result;
}

namespace {

using core::identity::DeclarationKeys;

// Adds the functions that `from` may use to a list that may already hold some. With the flag set,
// a private function passes only if `from` is the file that declares it.
void appendVisible(std::vector<FunctionInfo*>& out, const std::vector<FunctionInfo*>& functions, const UnitInfo& from,
                   bool sameFileOnlyForPrivate) {
  for (FunctionInfo* function : functions) {
    if (function->isPrivate && sameFileOnlyForPrivate && function->unit != &from) continue;
    // Compares pointers, so a function that is named twice becomes one candidate, while overloads
    // of the same name stay separate.
    if (std::find(out.begin(), out.end(), function) == out.end()) out.push_back(function);
  }
}

// Collects overloads in one of two modes. With ownModuleOnly, other modules are left out and a
// private function counts in its own file; without it, all visible modules count and private
// functions do not count at all.
std::vector<FunctionInfo*> packageFunctions(Program& program, const UnitInfo& unit, const std::string& package,
                                            const std::string& name, bool ownModuleOnly) {
  std::vector<FunctionInfo*> result;
  for (PackagePart* part : visibleParts(program, unit, package)) {
    if (ownModuleOnly && part->module != unit.module) continue;
    auto found = part->functions.find(name);
    if (found == part->functions.end()) continue;
    for (FunctionInfo* function : found->second) {
      if (function->isPrivate && function->unit != &unit) continue;
      // The line before has already let a private function of this very file through; outside the
      // own-module mode it is dropped here as well.
      if (!ownModuleOnly && function->isPrivate) continue;
      result.push_back(function);
    }
  }
  return result;
}

// The type `name` of the package's parts `unit` may use (of its own module
// only, if so asked); a private one only in its own file.
TypeInfo* typeInPackage(Program& program, UnitInfo& unit, const std::string& package, const std::string& name,
                        bool ownModuleOnly) {
  for (PackagePart* part : visibleParts(program, unit, package)) {
    if (ownModuleOnly && part->module != unit.module) continue;
    auto found = part->types.find(name);
    if (found == part->types.end()) continue;
    TypeInfo* type = found->second;
    // The search goes on instead of giving up, so that a private type of another file does not
    // hide a usable type of the same name in a later part.
    if (type->isPrivate && type->unit != &unit) continue;
    return type;
  }
  return nullptr;
}

}  // namespace

// Searches from the nearest source of names to the farthest, and the first one that yields
// anything is the whole answer. Overloads from different sources therefore never compete: a
// function f declared in the file hides an f of std.core even if their parameters differ. An empty
// result with `ambiguous` unset means that the name was not found.
std::vector<FunctionInfo*> lookupFunctions(Program& program, UnitInfo& unit, const std::string& name, Span span,
                                           bool& ambiguous) {
  ambiguous = false;
  std::vector<FunctionInfo*> result;
  // Declarations of the file.
  for (PackagePart* part : visibleParts(program, unit, unit.package)) {
    auto found = part->functions.find(name);
    if (found == part->functions.end()) continue;
    for (FunctionInfo* function : found->second) {
      // The part may hold functions of several files, so the unit is compared. A private function
      // counts here, since this is the file that declares it.
      if (function->unit == &unit) result.push_back(function);
    }
  }
  if (!result.empty()) return result;
  // Explicit imports.
  if (auto found = unit.importedFunctions.find(name); found != unit.importedFunctions.end()) {
    appendVisible(result, found->second, unit, true);
    // The import may lead only to private functions of other files. Nothing is left of it then,
    // and the search goes on as if the import were not there.
    if (!result.empty()) return result;
  }
  // The same package in the module's other files.
  result = packageFunctions(program, unit, unit.package, name, true);
  if (!result.empty()) return result;
  // Wildcard imports: one package may supply the name.
  std::string supplier;
  for (const std::string& package : unit.wildcardPackages) {
    std::vector<FunctionInfo*> found = packageFunctions(program, unit, package, name, false);
    if (found.empty()) continue;
    // `supplier` is the first package that had a usable function. If packages a and b both supply
    // f, the second find is an error, even when the parameter lists would tell the two apart.
    if (!supplier.empty()) {
      program.error(unit, span, "name " + name + " is ambiguous: imported from " + supplier + " and " + package);
      // The empty result alone would look like an unknown name; the flag tells the caller that the
      // fault has been reported already.
      ambiguous = true;
      return {};
    }
    supplier = package;
    result = std::move(found);
  }
  if (!result.empty()) return result;
  // The standard library's core package.
  return packageFunctions(program, unit, "std.core", name, false);
}

// Follows the same order as lookupFunctions but gives a single type, since types have no
// overloads. Null means that no type of this name is usable here; nothing is reported, because the
// caller may still try the builtin types.
TypeInfo* lookupType(Program& program, UnitInfo& unit, const std::string& name) {
  for (PackagePart* part : visibleParts(program, unit, unit.package)) {
    auto found = part->types.find(name);
    // Comparing the unit puts the file's own declarations first, private ones included, before
    // explicit imports get their turn.
    if (found != part->types.end() && found->second->unit == &unit) return found->second;
  }
  if (auto found = unit.importedTypes.find(name); found != unit.importedTypes.end()) return found->second;
  if (TypeInfo* type = typeInPackage(program, unit, unit.package, name, true)) return type;
  // The wildcard packages are tried in their listed order and the first usable match is returned.
  for (const std::string& package : unit.wildcardPackages) {
    if (TypeInfo* type = typeInPackage(program, unit, package, name, false)) return type;
  }
  return typeInPackage(program, unit, "std.core", name, false);
}

// A written package replaces the whole search order: imports, wildcards and std.core play no part.
// The type may come from any visible module, and a private one still only from its own file.
TypeInfo* lookupQualifiedType(Program& program, UnitInfo& unit, const std::string& package, const std::string& name) {
  return typeInPackage(program, unit, package, name, false);
}

// Turns a written type into a core type, recursing into its arguments. Null means that no type
// could be formed, and callers stop at null without a message of their own. Missing or erroneous
// syntax gives null in silence, while the other failures are reported where they are found, so one
// bad inner type leads to one error.
CoreTypePtr resolveType(Program& program, UnitInfo& unit, const syntax::TypeNode& type) {
  switch (type.kind()) {
    case syntax::TypeNode::Kind::Named: {
      const auto& named = type.as<syntax::TypeNode::Named>();
      std::string text = named.name.text();
      if (named.name.parts.size() == 1) {
        // Type parameters come before declared types, so a parameter T hides a type T. The search
        // runs from the back, which lets the parameter entered last win, as when a method and its
        // class both declare T. A qualified name skips this step.
        for (auto parameter = program.typeScope.rbegin(); parameter != program.typeScope.rend(); ++parameter) {
          if ((*parameter)->name != text) continue;
          if (!named.arguments.empty()) {
            program.error(unit, named.span, "type parameter " + text + " takes no type arguments");
            return nullptr;
          }
          // Written types start as non-null; the Nullable case adds the other nullability
          // afterwards.
          return std::make_shared<const ir::CoreType::Parameter>((*parameter)->index, ir::CoreNullability::NON_NULL);
        }
      }
      if (!named.name.parts.empty()) {
        // `a.b.C` names the type `C` of package `a.b`; the builtin types
        // belong to `std.core`.
        const std::size_t last = named.name.parts.size() - 1;
        std::string package;
        // For `a.b.C` this joins "a" and ".b" to "a.b", and the simple name is "C". With a single
        // part the loop does not run and the package stays empty.
        for (std::size_t i = 0; i < last; ++i) package += (i > 0 ? "." : "") + named.name.parts[i].text;
        const std::string& simple = named.name.parts[last].text;
        const bool qualified = last > 0;
        TypeInfo* user =
            qualified ? lookupQualifiedType(program, unit, package, simple) : lookupType(program, unit, text);
        // A builtin type answers to its plain name or to the name qualified with std.core. Under
        // another package it is not considered, so such a name ends in the unknown type error.
        const bool builtinNamed = !qualified || package == "std.core";
        // Declared types are tried before the builtin ones, so a declaration with the name of a
        // builtin hides it wherever the lookup finds it.
        if (user) {
          std::size_t count = user->typeParameters.size();
          if (named.arguments.size() != count) {
            program.error(unit, named.span,
                          count == 0 ? "type " + text + " takes no type arguments"
                                     : "type " + text + " takes " + std::to_string(count) + " type argument" +
                                           (count == 1 ? "" : "s"));
            return nullptr;
          }
          // Without type parameters there is one form of the type, so the type's own object is
          // shared.
          if (count == 0) return user->selfType;
          std::vector<CoreTypePtr> arguments;
          for (const auto& argument : named.arguments) {
            if (!argument) return nullptr;
            // `?` is legal in this place, so it is handled before the recursion; resolveType
            // itself rejects it wherever it is passed one.
            CoreTypePtr resolved = argument->is<syntax::TypeNode::Existential>()
                                       ? ir::WellKnownTypes::existentialType()
                                       : resolveType(program, unit, *argument);
            if (!resolved) return nullptr;
            // Void stands for the absence of a value, so a type built over it could have no
            // elements to hold.
            if (isVoid(resolved)) {
              program.error(unit, argument->span, "Void is no type argument");
              return nullptr;
            }
            arguments.push_back(resolved);
          }
          // selfType is the type over its own parameters. Its constructor and category are kept
          // and the resolved arguments take the place of the parameters.
          const auto& declared = *user->selfType->as<ir::CoreType::Declared>();
          return std::make_shared<const ir::CoreType::Declared>(declared.constructor(), std::move(arguments),
                                                                declared.category(), ir::CoreNullability::NON_NULL);
        }
        // Scalar builtins have no type parameters, so any written argument is an error instead of
        // being ignored.
        if (CoreTypePtr builtin = builtinNamed ? builtinScalarType(simple) : nullptr) {
          if (!named.arguments.empty()) {
            program.error(unit, named.span, "type " + text + " takes no type arguments");
            return nullptr;
          }
          return builtin;
        }
        // The binding token is a type of the binding modules (and of std and
        // generated binding sources) only.
        const bool bindingToken = simple == "__JarBindingToken" &&
                                  (program.bindingModules.contains(unit.module) ||
                                   unit.module == modules::kStandardLibraryModule || unit.unit->generatedBinding);
        // A hidden contract passes only if bindingToken holds. Elsewhere the code falls through to
        // the unknown type error, just as for a name that does not exist.
        if (const auto* contract = builtinNamed ? core::abi::BuiltinContracts::type(simple) : nullptr;
            contract && (!contract->hidden() || bindingToken)) {
          std::size_t count = contract->symbol().typeParameters().size();
          if (named.arguments.size() != count) {
            program.error(
                unit, named.span,
                "type " + text + " takes " + std::to_string(count) + " type argument" + (count == 1 ? "" : "s"));
            return nullptr;
          }
          std::vector<CoreTypePtr> arguments;
          for (const auto& argument : named.arguments) {
            if (!argument) return nullptr;
            CoreTypePtr resolved = argument->is<syntax::TypeNode::Existential>()
                                       ? ir::WellKnownTypes::existentialType()
                                       : resolveType(program, unit, *argument);
            if (!resolved) return nullptr;
            if (isVoid(resolved)) {
              program.error(unit, argument->span, "Void is no type argument");
              return nullptr;
            }
            arguments.push_back(resolved);
          }
          // The category is carried over by its number, so the contract's category enum and
          // CoreValueCategory have to give the same number to the same category.
          return std::make_shared<const ir::CoreType::Declared>(
              std::make_shared<const ir::CoreTypeConstructor::Builtin>(
                  core::ids::BuiltinTypeId(std::string(contract->symbol().type().identity()))),
              std::move(arguments), static_cast<ir::CoreValueCategory>(contract->symbol().type().category()),
              ir::CoreNullability::NON_NULL);
        }
      }
      program.error(unit, named.name.span, "unknown type " + text);
      return nullptr;
    }
    case syntax::TypeNode::Kind::Nullable: {
      const auto& nullable = type.as<syntax::TypeNode::Nullable>();
      if (!nullable.inner) return nullptr;
      CoreTypePtr inner = resolveType(program, unit, *nullable.inner);
      if (!inner) return nullptr;
      // There is no Void value that could be present or absent, so `Void?` is refused here instead
      // of reaching later steps.
      if (isVoid(inner)) {
        program.error(unit, nullable.span, "Void cannot be nullable");
        return nullptr;
      }
      return inner->asNullable();
    }
    case syntax::TypeNode::Kind::Function: {
      // Function types have no variance: `(A) -> R` is exactly
      // Function(R, [A]); a `?` result is a value of unknown type.
      const auto& function = type.as<syntax::TypeNode::Function>();
      std::vector<CoreTypePtr> parameters;
      for (const auto& parameter : function.parameters) {
        if (!parameter) return nullptr;
        CoreTypePtr resolved = resolveType(program, unit, *parameter);
        if (!resolved) return nullptr;
        if (isVoid(resolved)) {
          program.error(unit, parameter->span, "Void is no parameter type");
          return nullptr;
        }
        parameters.push_back(resolved);
      }
      if (!function.result) return nullptr;
      // The result allows two things that parameters do not: `?`, which is handled here before the
      // recursion, and Void, for functions that return nothing.
      CoreTypePtr result = function.result->is<syntax::TypeNode::Existential>()
                               ? ir::WellKnownTypes::existentialType()
                               : resolveType(program, unit, *function.result);
      if (!result) return nullptr;
      return std::make_shared<const ir::CoreType::Function>(result, std::move(parameters),
                                                            ir::CoreNullability::NON_NULL);
    }
    // Type arguments and function results deal with `?` themselves, so one that arrives here
    // stands somewhere else, for example as a parameter type or inside a nullable type.
    case syntax::TypeNode::Kind::Existential:
      program.error(unit, type.span, "an unknown type ? stands only as a type argument");
      return nullptr;
    case syntax::TypeNode::Kind::Reference:
      program.error(unit, type.span, "reference types are reserved and not supported");
      return nullptr;
    case syntax::TypeNode::Kind::Error: return nullptr;
  }
  return nullptr;
}

namespace {

std::string callableName(const FunctionInfo& function) { return function.name; }

// The type parameters visible in a callable: the owner's, then its own.
std::vector<ir::CoreTypeParameter> typeParametersInScope(const FunctionInfo& function) {
  // For a class with A and B and a method with C the list is A, B, C. lowerFunction passes it on
  // together with the owner's count, here 2, which tells the two groups apart.
  std::vector<ir::CoreTypeParameter> result;
  if (function.owner) result = coreTypeParameters(function.owner->typeParameters);
  for (const auto& parameter : coreTypeParameters(function.typeParameters)) result.push_back(parameter);
  return result;
}

// The first segment of the path of a lambda written in `function`.
core::identity::LambdaPathSegment lambdaPathHead(const Program& program, const FunctionInfo& function) {
  // For a member the owner's name is the segment. A free function uses its signature instead of
  // its bare name, because overloads share the name and their lambdas would otherwise begin with
  // the same segment.
  if (function.owner) return core::identity::LambdaPathSegment::aggregate(function.owner->name);
  std::vector<std::string> texts;
  // A parameter type in error has been reported; nothing is emitted then.
  for (const auto& parameter : function.parameters) {
    texts.push_back(parameter.type ? keyTypeText(program, parameter.type) : "?");
  }
  return core::identity::LambdaPathSegment::function(DeclarationKeys::signature(function.name, texts));
}

// A parameter's default: a DEFAULT_VALUE callable without parameters that
// returns the value.
void lowerDefault(Program& program, FunctionInfo& function, std::size_t position) {
  const ParameterInfo& parameter = function.parameters[position];
  // Dereferenced without a test: both callers come here only for a parameter whose defaultSymbol
  // is not empty.
  const syntax::Expression& expression = *parameter.syntax->defaultValue;
  BodyLowering lowering(program, *function.unit);
  // Stands in for the owner's list when there is no owner, so that both scopes can be opened
  // without a branch.
  static const std::vector<TypeParameterInfo> none;
  TypeScope ownerScope(program, function.owner ? function.owner->typeParameters : none);
  TypeScope ownScope(program, function.typeParameters);
  lowering.setContainer(parameter.defaultSymbol, lambdaPathHead(program, function));
  lowering.pushScope();
  // A method's default takes the method's receiver as its one parameter
  // "$receiver", so it can use `this`; a default value has no receiver type
  // of its own: it declares all the type parameters of its callable.
  bool withReceiver = takesReceiver(function);
  std::vector<ir::CoreCallableParameter> parameters;
  // The receiver is added before the expression is lowered and is the first local, so `this` in
  // the default has something to refer to. It is also the one parameter that the emitted callable
  // declares.
  if (withReceiver) {
    lowering.setSelf(function.owner, &function, false);
    std::int32_t receiver = lowering.addLocal("$receiver", function.owner->selfType, ir::CoreLocal::Kind::PARAMETER);
    lowering.declareReceiver(function.owner->selfType);
    parameters.emplace_back("$receiver", function.owner->selfType, receiver, std::vector<ir::CoreInterceptor>{});
  }
  // The 0 says that none of the type parameters belong to a receiver, whereas lowerFunction passes
  // the count of the owner's parameters.
  lowering.declareTypeParameters(typeParametersInScope(function), 0);
  // Numbers are drawn from the outside in: first the block, then the return, then the nodes of the
  // value. Lowering the value first would number the children before their parents.
  std::int32_t blockIndex = lowering.node(expression.span);
  std::int32_t returnIndex = lowering.node(expression.span);
  Value value = lowering.lowerExpression(expression, parameter.type);
  lowering.expect(parameter.type, value, expression.span);
  // The default has been lowered and checked by now, so its faults are in the sink. One error
  // anywhere in the program is enough to stop the emission.
  if (!value.node || !parameter.type || program.sink.hasErrors()) return;
  auto body = std::make_shared<const ir::CoreBlock>(
      blockIndex,
      std::vector<CoreStatementPtr>{std::make_shared<const CoreStatement::ReturnStatement>(returnIndex, value.node)});
  auto definition = lowering.finish(std::move(parameters), parameter.type, body);
  // Positions count from 0, so the default of the second parameter of f is named `f/argument/1`.
  auto origin = lowering.origin(callableName(function) + "/argument/" + std::to_string(position), expression.span,
                                parameter.defaultSymbol);
  emit(program, function.unit->module, parameter.defaultSymbol, ir::CoreDefinitionRole::DEFAULT_VALUE, definition,
       std::move(origin), lowering.references(), lowering.hostCallKeys());
}

// A call of the constructor chosen among `candidates` on the object under
// construction (local 0): a delegation.
CoreStatementPtr delegation(BodyLowering& lowering, Program& program, FunctionInfo& constructor,
                            const std::vector<FunctionInfo*>& candidates, const syntax::ArgumentList* written,
                            Span span, const std::string& parentName, const CoreTypePtr& targetType) {
  UnitInfo& unit = *constructor.unit;
  // The statement, the call and the receiver get their node numbers in this order, before the
  // arguments are lowered and draw theirs.
  std::int32_t statementIndex = lowering.node(span);
  std::int32_t callIndex = lowering.node(span);
  CoreExpressionPtr receiver = lowering.thisRead(span);
  // The target's type arguments are those the class names it with.
  BodyLowering::CallContext context;
  // For `Texts : Base<String>` the arguments are {String}. Passing them as explicit ones fixes the
  // parameters of Base for the choice of a constructor, so T in a parameter type is read as
  // String.
  if (const auto* declared = targetType ? targetType->as<ir::CoreType::Declared>() : nullptr) {
    context.explicitArguments = declared->arguments();
  }
  // Lambdas, list literals and function references among the arguments
  // take their types from the candidates' parameters, as in every call.
  bool ok = true;
  std::vector<BodyLowering::Argument> arguments = lowering.lowerArguments(written, nullptr, ok, &candidates, &context);
  auto chosen = lowering.choose(candidates, arguments, ok, parentName, span, &context);
  if (!chosen) {
    // With a null `written` the source holds no call whose arguments could be at fault, so the
    // message asks for one and names the parent. `ok` keeps it from following an error in the
    // arguments.
    if (!written && ok) {
      program.error(unit, span, "the constructor must call a constructor of " + parentName + " with its arguments");
    }
    return nullptr;
  }
  // A constructor may have been chosen although an argument was in error; no call is built then.
  // The caller sees null in both cases and clears its own `ok`.
  if (!ok) return nullptr;
  // Records which symbol the call node refers to. The number must be the one given to the call
  // below, since the link is kept by node index.
  lowering.addReference(callIndex, chosen->function->symbol);
  // The call is neither virtual nor null-safe: the chosen constructor itself has to run on the
  // object under construction. The type arguments travel as those of the receiver, and the reified
  // list stays empty.
  auto target = std::make_shared<const CoreExpression::Call>(
      callIndex, assembly::authoredReference(chosen->function->symbol), receiver,
      lowering.callArguments(*chosen, arguments, span, false), std::vector<ir::CoreRuntimeType>{},
      lowering.runtimeTypes(context.explicitArguments), false, false, voidType());
  return std::make_shared<const CoreStatement::ExpressionStatement>(statementIndex, target);
}

// Lowers one constructor to a callable with receiver `this` and result Void. There are two shapes:
// a primary or unwritten constructor takes the parent's arguments from the type's header and
// stores its val/var parameters itself, while a written one computes defaults, delegates and then
// runs its body. Both collect into one statement list, and faults clear `ok` or go to the sink, so
// checking goes on to the end.
void lowerConstructor(Program& program, FunctionInfo& constructor) {
  TypeInfo& type = *constructor.owner;
  UnitInfo& unit = *constructor.unit;
  BodyLowering lowering(program, unit);
  TypeScope scope(program, type.typeParameters);
  lowering.setSelf(&type, &constructor, true);
  lowering.setContainer(constructor.symbol, core::identity::LambdaPathSegment::aggregate(type.name));
  lowering.pushScope();
  // `this` has to be the first local added: delegations and the field stores work on local 0. The
  // parameters follow, so the one at position i gets local i + 1.
  lowering.addLocal("this", type.selfType, ir::CoreLocal::Kind::RECEIVER);
  lowering.declareReceiver(type.selfType);
  std::vector<ir::CoreCallableParameter> parameters;
  std::vector<std::int32_t> parameterLocals;
  std::set<std::int32_t> defaulted;
  for (std::size_t i = 0; i < constructor.parameters.size(); ++i) {
    const ParameterInfo& parameter = constructor.parameters[i];
    std::int32_t local = lowering.addLocal(parameter.name, parameter.type, ir::CoreLocal::Kind::PARAMETER);
    parameterLocals.push_back(local);
    lowering.declare(parameter.syntax->name, local, parameter.type, false);
    // A parameter whose type failed to resolve still has its local and its name, so the rest can
    // be lowered and checked, but it is left out of the callable's parameters.
    if (parameter.type)
      parameters.emplace_back(
          parameter.name, parameter.type, local,
          interceptorsOf(program, parameterInterceptorKey(constructor.symbol, i), parameter.type, false));
    // Collects positions, not locals; they go into the constructor's layout further down.
    if (!parameter.defaultSymbol.empty()) defaulted.insert(static_cast<std::int32_t>(i));
  }
  // A constructor has no type parameters of its own, so the whole list belongs to the type and the
  // count is its full size.
  lowering.declareTypeParameters(coreTypeParameters(type.typeParameters), type.typeParameters.size());
  lowering.setReturnType(voidType());
  Span span = constructor.declarationSpan;
  std::int32_t blockIndex = lowering.node(span);
  std::vector<CoreStatementPtr> statements;
  bool ok = true;
  bool delegatesToThis = false;
  // Adds the call of the parent's constructor. Without a parent there is nothing to call, and only
  // a written argument list makes that an error. A null `written` means that the source states no
  // call.
  auto parentCall = [&](const syntax::ArgumentList* written, Span at) {
    if (!type.parent) {
      if (written) {
        program.error(unit, at, "type " + type.name + " has no parent class to call");
        ok = false;
      }
      return;
    }
    CoreStatementPtr call = delegation(lowering, program, constructor, type.parent->constructors, written, at,
                                       type.parent->name, type.parentType);
    if (call) {
      statements.push_back(call);
    } else {
      ok = false;
    }
  };
  // Covers a constructor declared in the type's header and one that the source does not write at
  // all; neither has a body.
  if (constructor.primaryParameters || !constructor.constructorSyntax) {
    // Null if the type names no parent or names it without an argument list. The second case still
    // leads to a call, made without arguments.
    const syntax::ArgumentList* written =
        type.parentSyntax && type.parentSyntax->arguments ? &*type.parentSyntax->arguments : nullptr;
    parentCall(written, type.parentSyntax ? type.parentSyntax->span : span);
    // Store the val/var parameters; a left-out default is computed here.
    for (std::size_t i = 0; i < constructor.parameters.size(); ++i) {
      const ParameterInfo& parameter = constructor.parameters[i];
      // Finds the field that this val/var parameter declares. It stays null for a plain parameter,
      // which needs a local but no store into the object.
      FieldInfo* field = nullptr;
      for (auto& candidate : type.fields) {
        if (candidate->primaryIndex == static_cast<std::int32_t>(i)) field = candidate.get();
      }
      if (!parameter.type) continue;
      Span at = parameter.syntax->span;
      // A null value means the parameter's own local. Its read node is made only after the
      // receiver's, so the numbers run statement, receiver, value.
      auto store = [&](CoreExpressionPtr value) -> CoreStatementPtr {
        std::int32_t index = lowering.node(at);
        if (field) {
          // One node after the other, in walk order.
          CoreExpressionPtr receiver = lowering.thisRead(at);
          if (!value)
            value = std::make_shared<const CoreExpression::LocalRead>(lowering.node(at), parameterLocals[i],
                                                                      parameter.type);
          return std::make_shared<const CoreStatement::FieldAssignment>(
              index, receiver, ir::CoreFieldReference(assembly::authoredReference(type.symbol), field->ordinal), value);
        }
        return std::make_shared<const CoreStatement::LocalAssignment>(index, parameterLocals[i], value);
      };
      // Builds the call of the default's callable. It draws its node number when it is called, so
      // the place of the call decides the numbering.
      auto defaultCall = [&]() {
        std::int32_t index = lowering.node(at);
        lowering.addReference(index, parameter.defaultSymbol);
        return std::make_shared<const CoreExpression::Call>(
            index, assembly::authoredReference(parameter.defaultSymbol), nullptr, std::vector<ir::CoreArgument>{},
            lowering.ownTypeArguments(type), std::vector<ir::CoreRuntimeType>{}, false, false, parameter.type);
      };
      // Without a default the caller must pass the argument, so no test is needed at run time. The
      // local already holds the value, and only a field needs a store.
      if (parameter.defaultSymbol.empty()) {
        if (field) statements.push_back(store(nullptr));
        continue;
      }
      std::int32_t ifIndex = lowering.node(at);
      // Asks by position in the parameter list, not by local: for the first parameter this is 0,
      // although its local is 1.
      auto provided =
          std::make_shared<const CoreExpression::ParameterProvided>(lowering.node(at), static_cast<std::int32_t>(i));
      // Runs when the argument was passed. For a parameter without a field the block stays empty,
      // because its local holds the value already.
      std::int32_t thenIndex = lowering.node(at);
      std::vector<CoreStatementPtr> thenStatements;
      if (field) thenStatements.push_back(store(nullptr));
      auto thenBlock = std::make_shared<const ir::CoreBlock>(thenIndex, std::move(thenStatements));
      std::int32_t elseIndex = lowering.node(at);
      std::int32_t storeIndex = lowering.node(at);
      CoreStatementPtr elseStore;
      if (field) {
        // The receiver's node is made in a statement of its own. C++ leaves the evaluation order
        // of call arguments open, so making it inside the argument list could number it after the
        // default's call.
        auto receiver = lowering.thisRead(at);
        elseStore = std::make_shared<const CoreStatement::FieldAssignment>(
            storeIndex, receiver, ir::CoreFieldReference(assembly::authoredReference(type.symbol), field->ordinal),
            defaultCall());
      } else {
        // A plain parameter has no field, so the default's value goes into its local, where later
        // reads find it.
        elseStore =
            std::make_shared<const CoreStatement::LocalAssignment>(storeIndex, parameterLocals[i], defaultCall());
      }
      auto elseBlock = std::make_shared<const ir::CoreBlock>(elseIndex, std::vector<CoreStatementPtr>{elseStore});
      statements.push_back(std::make_shared<const CoreStatement::IfStatement>(ifIndex, provided, thenBlock, elseBlock));
    }
  } else {
    const auto& syntax = *constructor.constructorSyntax;
    // A left-out default is computed into its local before the delegation
    // and the body, which may read it.
    for (std::size_t i = 0; i < constructor.parameters.size(); ++i) {
      const ParameterInfo& parameter = constructor.parameters[i];
      if (!parameter.type || parameter.defaultSymbol.empty()) continue;
      Span at = parameter.syntax->span;
      std::int32_t ifIndex = lowering.node(at);
      auto provided =
          std::make_shared<const CoreExpression::ParameterProvided>(lowering.node(at), static_cast<std::int32_t>(i));
      // When the argument was passed the local is already right, so this branch has nothing to do.
      auto thenBlock = std::make_shared<const ir::CoreBlock>(lowering.node(at), std::vector<CoreStatementPtr>{});
      // The three numbers are drawn before the nodes exist, in the order in which the finished
      // tree nests them: block, assignment, call.
      std::int32_t elseIndex = lowering.node(at);
      std::int32_t storeIndex = lowering.node(at);
      std::int32_t callIndex = lowering.node(at);
      lowering.addReference(callIndex, parameter.defaultSymbol);
      auto value = std::make_shared<const CoreExpression::Call>(
          callIndex, assembly::authoredReference(parameter.defaultSymbol), nullptr, std::vector<ir::CoreArgument>{},
          lowering.ownTypeArguments(type), std::vector<ir::CoreRuntimeType>{}, false, false, parameter.type);
      auto store = std::make_shared<const CoreStatement::LocalAssignment>(storeIndex, parameterLocals[i], value);
      auto elseBlock = std::make_shared<const ir::CoreBlock>(elseIndex, std::vector<CoreStatementPtr>{store});
      statements.push_back(std::make_shared<const CoreStatement::IfStatement>(ifIndex, provided, thenBlock, elseBlock));
    }
    if (syntax.delegation) {
      if (syntax.delegation->kind == syntax::DelegationKind::This) {
        // The constructor delegated to answers for setting the fields, so the check of unset
        // fields further down is skipped for this one.
        delegatesToThis = true;
        std::vector<FunctionInfo*> others;
        for (FunctionInfo* other : type.constructors) {
          // Leaves the constructor itself out of the candidates, so it cannot be chosen as its own
          // target.
          if (other != &constructor) others.push_back(other);
        }
        CoreStatementPtr call = delegation(lowering, program, constructor, others, &syntax.delegation->arguments,
                                           syntax.delegation->span, type.name, type.selfType);
        if (call) {
          statements.push_back(call);
        } else {
          ok = false;
        }
      } else {
        parentCall(&syntax.delegation->arguments, syntax.delegation->span);
      }
    } else {
      // No delegation is written: the parent's constructor is still called, and the null tells
      // parentCall that the source names no arguments.
      parentCall(nullptr, span);
    }
    if (syntax.body) {
      lowering.pushScope();
      for (const auto& statement : syntax.body->statements) {
        // The body's statements go to the end of the same list, so they run after the defaults and
        // the delegation.
        if (statement) lowering.lowerStatementInto(*statement, statements);
      }
    }
  }
  // Every field without an initializer is set by every constructor.
  if (!delegatesToThis) {
    for (const auto& field : type.fields) {
      // A field with an initializer, or one declared by a primary parameter, gets its value
      // without help from a constructor body.
      if (field->initializer || field->primaryIndex >= 0) continue;
      // A written constructor may set the field in its body. A constructor without one has no
      // place for such an assignment, so each field left at this point is an error.
      if (constructor.constructorSyntax && lowering.assignedFields().count(field->name)) continue;
      program.error(unit, field->nameSpan,
                    "field " + field->name + " is not set by every constructor: give it an initializer");
    }
  }
  // Records the number of parameters and the positions that have defaults: for `(a, b = 1)` that
  // is 2 and {1}. It happens before the checks below, so a constructor that is not emitted has its
  // layout too.
  program.output.constructorLayouts.push_back(
      {constructor.symbol,
       ir::CoreConstructorParameters(static_cast<std::int32_t>(constructor.parameters.size()), defaulted)});
  // Each default becomes a definition of its own under the symbol that the calls above refer to.
  // Lowering them before the early return reports their faults even if the constructor is not
  // emitted.
  for (std::size_t i = 0; i < constructor.parameters.size(); ++i) {
    if (!constructor.parameters[i].defaultSymbol.empty()) lowerDefault(program, constructor, i);
  }
  if (!ok || !constructor.signatureOk || program.sink.hasErrors()) return;
  auto body = std::make_shared<const ir::CoreBlock>(blockIndex, std::move(statements));
  auto definition = lowering.finish(std::move(parameters), voidType(), body, type.selfType);
  auto origin = lowering.origin(type.name, span, constructor.symbol);
  emit(program, unit.module, constructor.symbol, ir::CoreDefinitionRole::CONSTRUCTOR, definition, std::move(origin),
       lowering.references(), lowering.hostCallKeys());
}

// A field initializer: a DEFAULT_VALUE callable taking the object under
// construction as "$receiver".
void lowerInitializer(Program& program, TypeInfo& type, FieldInfo& field) {
  UnitInfo& unit = *type.unit;
  BodyLowering lowering(program, unit);
  TypeScope scope(program, type.typeParameters);
  // There is no surrounding function, hence the null; `this` in the initializer comes from the
  // "$receiver" local below.
  lowering.setSelf(&type, nullptr, false);
  lowering.setContainer(field.initializerSymbol, core::identity::LambdaPathSegment::aggregate(type.name));
  lowering.pushScope();
  std::int32_t receiver = lowering.addLocal("$receiver", type.selfType, ir::CoreLocal::Kind::PARAMETER);
  lowering.declareReceiver(type.selfType);
  lowering.declareTypeParameters(coreTypeParameters(type.typeParameters), 0);
  const syntax::Expression& expression = *field.initializer;
  std::int32_t blockIndex = lowering.node(expression.span);
  std::int32_t returnIndex = lowering.node(expression.span);
  // field.type is null if the source gives no type. The value is then lowered without an expected
  // type and supplies the type itself.
  Value value = lowering.lowerExpression(expression, field.type);
  if (field.type) {
    lowering.expect(field.type, value, expression.span);
  } else if (value.type && !isVoid(value.type) && !isNullType(value.type)) {
    // Writes the inferred type back into the shared field. lowerType reads it afterwards, and it
    // is the reason why the initializers are lowered before the field list is built.
    field.type = value.type;
  } else if (value.type) {
    // null fits many types and Void has no value, so neither can tell what the field should hold.
    // If value.type is missing as well, nothing is added here.
    program.error(unit, expression.span, "the type of field " + field.name + " cannot be inferred from this value");
  }
  if (!value.node || !field.type || program.sink.hasErrors()) return;
  auto body = std::make_shared<const ir::CoreBlock>(
      blockIndex,
      std::vector<CoreStatementPtr>{std::make_shared<const CoreStatement::ReturnStatement>(returnIndex, value.node)});
  std::vector<ir::CoreCallableParameter> parameters;
  parameters.emplace_back("$receiver", type.selfType, receiver, std::vector<ir::CoreInterceptor>{});
  auto definition = lowering.finish(std::move(parameters), field.type, body);
  auto origin = lowering.origin(field.name + "/initializer", expression.span, field.initializerSymbol);
  emit(program, unit.module, field.initializerSymbol, ir::CoreDefinitionRole::DEFAULT_VALUE, definition,
       std::move(origin), lowering.references(), lowering.hostCallKeys());
}

ir::CoreDefinitionOrigin typeOrigin(const UnitInfo& unit, const std::string& name, Span span,
                                    const std::string& identity,
                                    std::map<std::int32_t, core::source::SourceSpan> spans = {}) {
  // Node 0 is the definition itself, and its entry is replaced if the caller brought one. Entries
  // under other numbers stay, such as those of the field initializers, which start at 1.
  spans.insert_or_assign(0, spanIn(unit, span));
  return ir::CoreDefinitionOrigin(name, spanIn(unit, span), std::move(spans), identity, {});
}

ir::CoreNominalTypeKey nominalKey(const TypeInfo& type) {
  const auto& coordinate = type.unit->unit->coordinate;
  // A private type also carries the relative path of its file, so two private types of the same
  // name in different files of a package keep distinct keys. A public type has no path.
  return ir::CoreNominalTypeKey(coordinate.module(), type.unit->package, type.name,
                                type.isPrivate ? ir::CoreVisibility::PRIVATE : ir::CoreVisibility::PUBLIC,
                                type.isPrivate ? std::optional<std::string>(coordinate.relativePath()) : std::nullopt);
}

// The dispatch table: the parent's entries (an overridden one retargeted),
// then one entry per own non-private method.
std::vector<std::pair<FunctionInfo*, FunctionInfo*>> dispatchOf(TypeInfo& type) {
  std::vector<std::pair<FunctionInfo*, FunctionInfo*>> table;
  // The parent's table is complete, with the parent's own overrides applied, before this type
  // changes its copy of it.
  if (type.parent) table = dispatchOf(*type.parent);
  for (FunctionInfo* method : type.methods) {
    if (method->isPrivate || !method->slot) continue;
    for (auto& entry : table) {
      // If Sub overrides f of Base, the entry (Base.f, Base.f) becomes (Base.f, Sub.f): a call
      // through the old slot reaches the new method. A method that is its own slot overrides
      // nothing and is left to the next loop.
      if (entry.first == method->slot && method->slot != method) entry.second = method;
    }
  }
  // An override gets an entry of its own besides the one it took over, here (Sub.f, Sub.f). The
  // new entries follow all inherited ones, so inherited positions do not shift.
  for (FunctionInfo* method : type.methods) {
    if (!method->isPrivate && method->slot) table.emplace_back(method, method);
  }
  return table;
}

// `type` with the parameters 0..n-1 replaced by `arguments`.
CoreTypePtr withArguments(const CoreTypePtr& type, const std::vector<CoreTypePtr>& arguments) {
  // An empty list means that there is nothing to replace, not that the arguments are lost: the
  // type keeps its own parameters. A null type is passed through for callers whose types failed to
  // resolve.
  if (!type || arguments.empty()) return type;
  return type->substitute(ir::openListSubstitutions(arguments));
}

// The requirements of an interface and its ancestors, each once, with the
// arguments of the interface that declares each, as the conforming type
// names them.
std::vector<std::pair<FunctionInfo*, std::vector<CoreTypePtr>>> requirementsOf(TypeInfo& interface,
                                                                               const CoreTypePtr& written) {
  std::vector<std::pair<FunctionInfo*, std::vector<CoreTypePtr>>> result;
  auto argumentsOfType = [](const CoreTypePtr& type) {
    const auto* declared = type ? type->as<ir::CoreType::Declared>() : nullptr;
    return declared ? declared->arguments() : std::vector<CoreTypePtr>{};
  };
  // A work list instead of recursion: the interface comes first, then its direct parents, then
  // theirs.
  std::vector<std::pair<TypeInfo*, std::vector<CoreTypePtr>>> queue{{&interface, argumentsOfType(written)}};
  std::set<TypeInfo*> seen;
  for (std::size_t i = 0; i < queue.size(); ++i) {
    // Copies the entry on purpose. The loop appends to the same vector, which may move its
    // elements, and a reference into it would then dangle.
    auto [current, arguments] = queue[i];
    // An interface reached on two paths counts once, with the arguments of the path that came
    // first. The test also ends the walk if interfaces name each other in a circle.
    if (!seen.insert(current).second) continue;
    for (FunctionInfo* method : current->methods) result.emplace_back(method, arguments);
    for (std::size_t k = 0; k < current->interfaces.size() && k < current->interfaceTypes.size(); ++k) {
      std::vector<CoreTypePtr> lifted;
      for (const auto& argument : argumentsOfType(current->interfaceTypes[k])) {
        // Rewrites the parent's arguments in the terms of the conforming type. With `A<T> :
        // B<List<T>>` and A seen as `A<String>`, the argument `List<T>` becomes `List<String>`.
        lifted.push_back(withArguments(argument, arguments));
      }
      queue.emplace_back(current->interfaces[k], std::move(lifted));
    }
  }
  return result;
}

// The method that implements `requirement` (read with `arguments`, as
// `type` names them) in `type` or the nearest parent class, with its
// result type as `type` sees it; none when no class of the chain declares
// one. A parent's method is compared through the arguments the chain gives
// its class (`Texts : Base<String>` sees `size(x: T)` of `Base<T>` as
// `size(x: String)`).
struct Implementation {
  // Null if no class of the chain has a fitting method. The result type can be missing even when a
  // method is found, so users test the two separately.
  FunctionInfo* method = nullptr;
  CoreTypePtr returnType;
};

// Whether `method`, its owner's type parameters bound to `methodArguments`,
// takes the parameters that `requirement` takes with `arguments`.
bool sameParameters(const FunctionInfo& method, const std::vector<CoreTypePtr>& methodArguments,
                    const FunctionInfo& requirement, const std::vector<CoreTypePtr>& arguments) {
  if (method.parameters.size() != requirement.parameters.size()) return false;
  for (std::size_t i = 0; i < method.parameters.size(); ++i) {
    const auto a = withArguments(method.parameters[i].type, methodArguments);
    const auto b = withArguments(requirement.parameters[i].type, arguments);
    // The types must be equal; a parameter of a wider type does not count as a match. One that
    // failed to resolve matches nothing, which avoids a wrong pairing after an error.
    if (!a || !b || !(*a == *b)) return false;
  }
  return true;
}

// Walks from the type up through its parents and takes the first method with the same name and
// parameters. The result type is not compared, so lowerType can report a wrong one instead of
// claiming that the method is missing.
Implementation implementationOf(TypeInfo& type, const FunctionInfo& requirement,
                                const std::vector<CoreTypePtr>& arguments) {
  // The parameters of `t` as `type` names them.
  std::vector<CoreTypePtr> classArguments;
  // At the first step classArguments is empty, so the type's own methods are read with their
  // parameters unchanged.
  for (TypeInfo* t = &type; t; t = t->parent) {
    for (FunctionInfo* method : t->methods) {
      if (method->isPrivate || method->name != requirement.name) continue;
      if (sameParameters(*method, classArguments, requirement, arguments)) {
        return {method, withArguments(method->returnType, classArguments)};
      }
    }
    std::vector<CoreTypePtr> lifted;
    const auto* declared = t->parentType ? t->parentType->as<ir::CoreType::Declared>() : nullptr;
    if (declared) {
      for (const auto& argument : declared->arguments()) lifted.push_back(withArguments(argument, classArguments));
    }
    // Replaced only after `lifted` is complete, since each new argument is worked out from the old
    // ones. From Texts, `Texts : Base<String>` gives {String}, and `Base<T> : Root<List<T>>` then
    // gives {List<String>}.
    classArguments = std::move(lifted);
  }
  return {};
}

// The default that an interface below `requirement`'s own redeclares for it
// (`Constraint<T> : FieldInterceptor<T>` giving `before` a body of its own),
// the most derived one among `conforming`; none when no interface does.
const FunctionInfo* redeclaredDefault(const FunctionInfo& requirement, const std::vector<CoreTypePtr>& arguments,
                                      const std::vector<std::pair<TypeInfo*, CoreTypePtr>>& conforming) {
  // True if `base` is a direct or indirect parent of `interface`; an interface without a cycle is
  // not below itself. The depth limit makes the recursion end even if the interfaces name each
  // other in a circle.
  std::function<bool(const TypeInfo*, const TypeInfo*, int)> below = [&](const TypeInfo* interface,
                                                                         const TypeInfo* base, int depth) {
    if (!interface || depth > 64) return false;
    for (const TypeInfo* parent : interface->interfaces) {
      if (parent == base || below(parent, base, depth + 1)) return true;
    }
    return false;
  };
  const FunctionInfo* found = nullptr;
  for (const auto& [interface, interfaceType] : conforming) {
    for (const auto& [method, methodArguments] : requirementsOf(*interface, interfaceType)) {
      // A redeclaration counts only if it has a body, stands strictly below the requirement's
      // interface, and takes the same parameters once both are seen from the conforming type.
      if (method == &requirement || !method->hasDefault || method->name != requirement.name ||
          !below(method->owner, requirement.owner, 0) ||
          !sameParameters(*method, methodArguments, requirement, arguments)) {
        continue;
      }
      // A later find replaces the earlier one only if its interface lies below it. Between two
      // unrelated interfaces the first one found stays.
      if (!found || below(method->owner, found->owner, 0)) found = method;
    }
  }
  return found;
}

// The interfaces the parent classes of `type` name, each as `type` sees it
// (`Texts : Base<String>` sees `Base<T> : Measure<T>` as `Measure<String>`),
// nearest parent first, each once.
std::vector<std::pair<TypeInfo*, CoreTypePtr>> inheritedInterfaces(TypeInfo& type) {
  std::vector<std::pair<TypeInfo*, CoreTypePtr>> result;
  std::vector<CoreTypePtr> classArguments;
  TypeInfo* current = &type;
  while (current->parent) {
    std::vector<CoreTypePtr> lifted;
    const auto* declared = current->parentType ? current->parentType->as<ir::CoreType::Declared>() : nullptr;
    if (declared) {
      for (const auto& argument : declared->arguments()) lifted.push_back(withArguments(argument, classArguments));
    }
    // The arguments are brought up to the parent before `current` moves there, so the interface
    // types read below are translated with the arguments of the class that names them.
    classArguments = std::move(lifted);
    current = current->parent;
    for (std::size_t k = 0; k < current->interfaces.size() && k < current->interfaceTypes.size(); ++k) {
      TypeInfo* interface = current->interfaces[k];
      // Only the interface is compared, not its arguments, so the nearest parent decides with
      // which arguments it is seen. Interfaces above these are not listed, since requirementsOf
      // walks up to them.
      bool known =
          std::any_of(result.begin(), result.end(), [&](const auto& entry) { return entry.first == interface; });
      if (!known) result.emplace_back(interface, withArguments(current->interfaceTypes[k], classArguments));
    }
  }
  return result;
}

// Whether `type` itself declares a method that implements a requirement of
// `interface` with a slot of its own: the parents' conformances witness
// that requirement by the interface's default body, so `type` states the
// conformance again for its own method to answer interface calls.
bool implementsInherited(TypeInfo& type, TypeInfo& interface, const CoreTypePtr& seen) {
  for (const auto& [requirement, arguments] : requirementsOf(interface, seen)) {
    FunctionInfo* method = implementationOf(type, *requirement, arguments).method;
    // A method whose slot is another method overrides a parent's, and calls through the parent's
    // witness reach it by the dispatch table. Only a method that opens its own slot needs a new
    // conformance.
    if (method && method->owner == &type && method->slot == method) return true;
  }
  return false;
}

}  // namespace

// Emits the definition of one type. Interfaces and enums finish in their own cases; the other
// kinds share the path below, which lowers the initializers, then gathers fields, dispatch,
// constructors and conformances into an aggregate. Constructors and methods appear here only as
// references by symbol, as their bodies are lowered by lowerFunction. A type with a faulty header
// is left out altogether.
void lowerType(Program& program, TypeInfo& type) {
  UnitInfo& unit = *type.unit;
  if (!type.headerOk) return;
  switch (type.kind) {
    case TypeInfo::Kind::Interface: {
      std::vector<CoreTypePtr> parents = type.interfaceTypes;
      std::vector<core::ids::DefinitionReferencePtr> declared;
      for (FunctionInfo* method : type.methods) {
        declared.push_back(assembly::authoredReference(method->signatureSymbol));
        // A faulty signature gets no definition of its own, though the interface's list has its
        // reference already.
        if (!method->signatureOk || !method->returnType) continue;
        std::vector<CoreTypePtr> parameterTypes;
        for (const auto& parameter : method->parameters) parameterTypes.push_back(parameter.type);
        auto signature = std::make_shared<const ir::CoreDefinition::MethodSignature>(
            method->name, type.selfType, coreTypeParameters(method->typeParameters), parameterTypes,
            method->returnType);
        emit(program, unit.module, method->signatureSymbol, ir::CoreDefinitionRole::METHOD_SIGNATURE, signature,
             typeOrigin(unit, method->name, method->declarationSpan, method->signatureSymbol), {});
      }
      auto definition = std::make_shared<const ir::CoreDefinition::Interface>(
          nominalKey(type), coreTypeParameters(type.typeParameters), parents, declared);
      emit(program, unit.module, type.symbol, ir::CoreDefinitionRole::INTERFACE, definition,
           typeOrigin(unit, type.name, type.syntax->span, type.symbol), {});
      return;
    }
    case TypeInfo::Kind::Enum: {
      std::vector<ir::CoreEnumVariant> variants;
      for (const auto& variant : type.variants) {
        std::vector<ir::CoreField> fields;
        for (std::size_t i = 0; i < variant.fields.size(); ++i) {
          // A variant field without a resolved type leaves the enum unfinished, so nothing is
          // emitted for it.
          if (!variant.fields[i].type) return;
          fields.emplace_back(ir::CoreVisibility::PUBLIC, variant.fields[i].name, static_cast<std::int32_t>(i),
                              variant.fields[i].type, std::vector<ir::CoreInterceptor>{}, std::nullopt);
        }
        variants.emplace_back(variant.name, std::move(fields));
      }
      // Sorting by key makes the definition independent of the order in which the source lists the
      // variants. The comparison is by UTF-16 code units, which can differ from byte order for
      // characters outside the basic plane.
      std::sort(variants.begin(), variants.end(),
                [](const auto& a, const auto& b) { return core::compareUtf16(a.key(), b.key()) < 0; });
      auto definition = std::make_shared<const ir::CoreDefinition::Enum>(
          nominalKey(type), coreTypeParameters(type.typeParameters), variants);
      emit(program, unit.module, type.symbol, ir::CoreDefinitionRole::ENUM, definition,
           typeOrigin(unit, type.name, type.syntax->span, type.symbol), {});
      return;
    }
    default: break;
  }
  // Field initializers first: an inferred field type comes from its value.
  for (auto& field : type.fields) {
    if (field->initializer) lowerInitializer(program, type, *field);
  }
  std::vector<ir::CoreField> fields;
  std::map<std::int32_t, core::source::SourceSpan> spans;
  std::map<std::int32_t, std::string> references;
  // 0 is the number of the type itself, so the initializers are counted from 1. With fields `a =
  // 1`, `b` and `c = 2`, the initializer of a gets 1 and that of c gets 2; b uses no number.
  std::int32_t next = 1;
  bool ok = true;
  for (auto& field : type.fields) {
    if (!field->type) {
      // Stops the emission but not the checks: the remaining fields and the conformances are still
      // looked at.
      ok = false;
      continue;
    }
    std::optional<ir::CoreFieldInitializerPtr> initializer;
    if (field->initializer) {
      spans.emplace(next, spanIn(unit, field->initializer->span));
      references.emplace(next, field->initializerSymbol);
      // The number is raised only here, after the span and the reference were stored under it, so
      // all three agree.
      initializer = std::make_shared<const ir::CoreFieldInitializer>(
          next++, assembly::authoredReference(field->initializerSymbol));
    }
    fields.emplace_back(field->isPrivate ? ir::CoreVisibility::PRIVATE : ir::CoreVisibility::PUBLIC, field->name,
                        field->ordinal, field->type,
                        interceptorsOf(program, fieldInterceptorKey(type.symbol, field->name), field->type, true),
                        initializer);
  }
  std::vector<ir::CoreMethodDispatch> dispatch;
  // The third part is the type that declares the target, which for an inherited method is the
  // parent and not this type.
  for (const auto& [slot, target] : dispatchOf(type)) {
    dispatch.emplace_back(assembly::authoredReference(slot->symbol), assembly::authoredReference(target->symbol),
                          target->owner->selfType);
  }
  std::vector<core::ids::DefinitionReferencePtr> constructors;
  for (FunctionInfo* constructor : type.constructors)
    constructors.push_back(assembly::authoredReference(constructor->symbol));
  // The interfaces the type names, then those its parents name where a
  // method of its own takes over from a default body (the witnesses follow
  // the type's own and inherited methods, so an interface call reaches the
  // most derived implementation).
  std::vector<std::pair<TypeInfo*, CoreTypePtr>> conforming;
  for (std::size_t position = 0; position < type.interfaces.size(); ++position) {
    conforming.emplace_back(type.interfaces[position], type.interfaceTypes[position]);
  }
  for (const auto& [interface, seen] : inheritedInterfaces(type)) {
    bool named = std::find(type.interfaces.begin(), type.interfaces.end(), interface) != type.interfaces.end();
    // An interface that the type names itself is in the list already and must not conform twice.
    // Of the others, only those are stated again for which a method of this type makes a
    // difference.
    if (!named && implementsInherited(type, *interface, seen)) conforming.emplace_back(interface, seen);
  }
  std::vector<ir::CoreConformance> conformances;
  for (const auto& [interface, interfaceType] : conforming) {
    std::vector<ir::CoreWitness> witnesses;
    for (const auto& [requirement, arguments] : requirementsOf(*interface, interfaceType)) {
      Implementation found = implementationOf(type, *requirement, arguments);
      FunctionInfo* implementation = found.method;
      // The parameters matched when the method was found; the result type is compared here, as the
      // conforming type sees both. The test is skipped if either type is unknown, as after an
      // earlier error.
      if (implementation && requirement->returnType && found.returnType &&
          !(*found.returnType == *withArguments(requirement->returnType, arguments))) {
        program.error(unit, implementation->nameSpan,
                      "method " + implementation->name + " must return " + typeName(requirement->returnType, &program) +
                          " like " + requirement->owner->name + "." + requirement->name);
        ok = false;
        // Going on with the next requirement lets one run report all mismatches of the type.
        continue;
      }
      // With a default body the requirement can be left out; without one the type has to supply
      // the method itself or inherit it.
      if (!implementation && !requirement->hasDefault) {
        program.error(unit, type.nameSpan,
                      type.name + " does not implement " + requirement->name + " of " + requirement->owner->name);
        ok = false;
        continue;
      }
      // A method witnesses through its virtual slot, so that a subclass's
      // override of it answers the interface call too.
      const FunctionInfo* witness = implementation && implementation->slot ? implementation->slot : implementation;
      if (!witness) witness = redeclaredDefault(*requirement, arguments, conforming);
      // The witness is the first of these that exists: the slot of the implementing method, that
      // method itself, a default redeclared by a lower interface, and last the requirement's own
      // default. The last one has a body, because a requirement without one was refused above.
      const std::string& target = witness ? witness->symbol : requirement->symbol;
      witnesses.emplace_back(
          assembly::authoredReference(requirement->signatureSymbol),
          std::make_shared<const ir::CoreWitnessTarget::Callable>(assembly::authoredReference(target)));
    }
    conformances.emplace_back(interfaceType, std::move(witnesses));
  }
  // Errors elsewhere in the program also end it here, so the checks above have to stand before
  // this line to be reported.
  if (!ok || program.sink.hasErrors()) return;
  std::optional<CoreTypePtr> parent;
  if (type.parent) parent = type.parentType;
  ir::CoreAggregateKind kind = type.kind == TypeInfo::Kind::Class   ? ir::CoreAggregateKind::CLASS
                               : type.kind == TypeInfo::Kind::Value ? ir::CoreAggregateKind::VALUE
                                                                    : ir::CoreAggregateKind::ANNOTATION;
  auto definition = ir::numberDefinition(std::make_shared<const ir::CoreDefinition::Aggregate>(
      nominalKey(type), kind, type.category, coreTypeParameters(type.typeParameters), parent, type.fieldCount, fields,
      dispatch, constructors, conformances));
  emit(program, unit.module, type.symbol, ir::CoreDefinitionRole::AGGREGATE, definition,
       typeOrigin(unit, type.name, type.syntax->span, type.symbol, spans), references);
}

// Lowers a function once, however often it is asked for. `lowered` turns later requests into
// no-ops, and `resultInferring` makes a request for the same function return at once while its
// body is still being lowered, which ends the recursion for functions that lead back to
// themselves. Afterwards returnType holds the inferred result if one was pending.
void lowerFunction(Program& program, FunctionInfo& function) {
  if (function.lowered || function.resultInferring) return;
  if (function.callableKind == CallableKind::Constructor) {
    function.lowered = true;
    if (function.owner->headerOk) lowerConstructor(program, function);
    return;
  }
  // A requirement without a body has nothing to lower; lowerType emits its signature with the
  // interface.
  if (function.callableKind == CallableKind::InterfaceMethod && !function.hasDefault) {
    function.lowered = true;
    return;
  }
  bool method = function.owner != nullptr;
  function.resultInferring = true;
  const auto& syntax = *function.syntax;
  BodyLowering lowering(program, *function.unit);
  static const std::vector<TypeParameterInfo> none;
  TypeScope ownerScope(program, method ? function.owner->typeParameters : none);
  TypeScope ownScope(program, function.typeParameters);
  if (method) lowering.setSelf(function.owner, &function, false);
  lowering.setContainer(function.symbol, lambdaPathHead(program, function));
  lowering.pushScope();
  // In a method `this` takes local 0 and the parameters start at 1, while in a function without an
  // owner they start at 0. Code that needs a parameter's local should use the number that addLocal
  // returned.
  if (method) {
    lowering.addLocal("this", function.owner->selfType, ir::CoreLocal::Kind::RECEIVER);
    lowering.declareReceiver(function.owner->selfType);
  }
  std::vector<ir::CoreCallableParameter> parameters;
  for (std::size_t i = 0; i < function.parameters.size(); ++i) {
    const ParameterInfo& parameter = function.parameters[i];
    std::int32_t local = lowering.addLocal(parameter.name, parameter.type, ir::CoreLocal::Kind::PARAMETER);
    lowering.declare(parameter.syntax->name, local, parameter.type, false);
    if (parameter.type)
      parameters.emplace_back(
          parameter.name, parameter.type, local,
          interceptorsOf(program, parameterInterceptorKey(function.symbol, i), parameter.type, false));
  }
  lowering.declareTypeParameters(typeParametersInScope(function), method ? function.owner->typeParameters.size() : 0);
  // A null return type says that the result is not known yet; expression bodies fill it in below.
  lowering.setReturnType(function.resultPending ? nullptr : function.returnType);
  ir::CoreBlockPtr body;
  bool bodyOk = true;
  if (syntax.bodyKind == syntax::FunctionBodyKind::Block && syntax.block) {
    body = lowering.lowerBlock(syntax.block.get());
    // If the end of the block can be reached, some path returns no value. A Void function may end
    // that way.
    if (function.returnType && !isVoid(function.returnType) && completesNormally(syntax.block->statements)) {
      // The span covers the last character of the block, its closing brace, since that is where
      // the missing return would be noticed.
      program.error(
          *function.unit, Span{spanOf(syntax.block).end - 1, spanOf(syntax.block).end},
          "function " + function.name + " must return a value of type " + typeName(function.returnType, &program));
    }
  } else if (syntax.bodyKind == syntax::FunctionBodyKind::Expression && syntax.expressionBody) {
    // `= e` is the block `{ return e }`.
    const syntax::Expression& expression = *syntax.expressionBody;
    // The block and the return get their numbers before the expression's nodes, as they would if
    // `{ return e }` had been written.
    std::int32_t blockIndex = lowering.node(expression.span);
    std::int32_t returnIndex = lowering.node(expression.span);
    Value value = lowering.lowerExpression(expression, function.resultPending ? nullptr : function.returnType);
    // The type of the expression becomes the function's result and is stored where other bodies
    // can read it. No expect() is needed then, as the value fits its own type.
    if (function.resultPending) {
      function.returnType = value.type;
      function.resultPending = false;
      if (value.type && isNullType(value.type)) {
        program.error(*function.unit, expression.span,
                      "the result type of " + function.name + " cannot be inferred from null");
        // null alone names no type, so the result goes back to unknown and the signature is marked
        // as faulty below.
        function.returnType = nullptr;
      }
    } else if (!isVoid(function.returnType)) {
      lowering.expect(function.returnType, value, expression.span);
    }
    if (!function.returnType) function.signatureOk = false;
    std::vector<CoreStatementPtr> statements;
    if (value.node) {
      // `fun f(): Void = g()` runs g and drops the value, so the body is an expression statement
      // instead of a return.
      if (function.returnType && isVoid(function.returnType)) {
        statements.push_back(std::make_shared<const CoreStatement::ExpressionStatement>(returnIndex, value.node));
      } else {
        statements.push_back(std::make_shared<const CoreStatement::ReturnStatement>(returnIndex, value.node));
      }
    } else {
      bodyOk = false;
    }
    body = std::make_shared<const ir::CoreBlock>(blockIndex, std::move(statements));
  } else {
    bodyOk = false;
  }
  // Both flags are settled before the defaults are lowered, so a default that leads back to this
  // function finds it finished, with its result type in place.
  function.resultInferring = false;
  function.lowered = true;
  for (std::size_t i = 0; i < function.parameters.size(); ++i) {
    if (!function.parameters[i].defaultSymbol.empty()) lowerDefault(program, function, i);
  }
  // Faults in the body and in the defaults have been reported by now; the definition is built only
  // if the whole program is still without errors.
  if (!bodyOk || !function.signatureOk || program.sink.hasErrors()) return;
  std::optional<CoreTypePtr> receiver;
  if (method) receiver = function.owner->selfType;
  auto definition = lowering.finish(std::move(parameters), function.returnType, body, receiver);
  auto origin = lowering.origin(function.name, syntax.span, function.symbol);
  // The owner is tested first, so a callable with an owner is a method whatever its extension mark
  // says.
  ir::CoreDefinitionRole role = method               ? ir::CoreDefinitionRole::METHOD
                                : function.extension ? ir::CoreDefinitionRole::EXTENSION
                                                     : ir::CoreDefinitionRole::FUNCTION;
  emit(program, function.unit->module, function.symbol, role, definition, std::move(origin), lowering.references(),
       lowering.hostCallKeys());
}

}  // namespace vesk::compiler::semantic
