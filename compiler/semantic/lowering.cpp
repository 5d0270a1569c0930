// Checking and lowering of bodies. One walk over a body does both: it
// resolves each name, computes each type, reports each fault once and, where
// the parts are sound, builds the core node. A part in error comes back
// without a node (and, where nothing better is known, without a type); the
// nodes above it are then not built, and no further report follows from it.
//
// Node indexes are given in the order the shared numbering walk visits the
// nodes (pre-order, components in declaration order): each node takes its
// index before its parts are lowered, and the parts are lowered in component
// order. The finished body is numbered by the walk itself and checked
// against these indexes, which key the node spans of the occurrence.

#include "compiler/semantic/lowering.hpp"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "compiler/assembly/authored_program.hpp"
#include "runtime/core/abi/builtin_contracts.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/utf16.hpp"
#include "runtime/core/identity/declaration_keys.hpp"
#include "runtime/core/ir/callable.hpp"
#include "runtime/core/ir/definition_numbering.hpp"
#include "runtime/core/ir/expression.hpp"
#include "runtime/core/ir/iteration.hpp"
#include "runtime/core/ir/numbering.hpp"
#include "runtime/core/ir/pattern.hpp"
#include "runtime/core/ir/statement.hpp"

namespace vesk::compiler::semantic {

namespace {

using core::identity::DeclarationKeys;
using ir::CoreBinaryOperator;
using ir::CoreExpression;
using ir::CoreExpressionPtr;
using ir::CoreStatement;
using ir::CoreStatementPtr;
using ir::CoreUnaryOperator;

// --- lookups --------------------------------------------------------------------

void appendVisible(std::vector<FunctionInfo*>& out, const std::vector<FunctionInfo*>& functions, const UnitInfo& from,
                   bool sameFileOnlyForPrivate) {
  for (FunctionInfo* function : functions) {
    if (function->isPrivate && sameFileOnlyForPrivate && function->unit != &from) continue;
    if (std::find(out.begin(), out.end(), function) == out.end()) out.push_back(function);
  }
}

std::vector<PackagePart*> partsOf(Program& program, const UnitInfo& unit, const std::string& package) {
  std::vector<PackagePart*> result;
  auto found = program.packages.find(package);
  if (found == program.packages.end()) return result;
  const auto& visible = program.visibleModules[unit.module];
  for (PackagePart* part : found->second.parts) {
    if (visible.count(part->module) != 0) result.push_back(part);
  }
  return result;
}

std::vector<FunctionInfo*> packageFunctions(Program& program, const UnitInfo& unit, const std::string& package,
                                            const std::string& name, bool ownModuleOnly) {
  std::vector<FunctionInfo*> result;
  for (PackagePart* part : partsOf(program, unit, package)) {
    if (ownModuleOnly && part->module != unit.module) continue;
    auto found = part->functions.find(name);
    if (found == part->functions.end()) continue;
    for (FunctionInfo* function : found->second) {
      if (function->isPrivate && function->unit != &unit) continue;
      if (!ownModuleOnly && function->isPrivate) continue;
      result.push_back(function);
    }
  }
  return result;
}

}  // namespace

std::vector<FunctionInfo*> lookupFunctions(Program& program, UnitInfo& unit, const std::string& name, Span span,
                                           bool& ambiguous) {
  ambiguous = false;
  std::vector<FunctionInfo*> result;
  // Declarations of the file.
  for (PackagePart* part : partsOf(program, unit, unit.package)) {
    auto found = part->functions.find(name);
    if (found == part->functions.end()) continue;
    for (FunctionInfo* function : found->second) {
      if (function->unit == &unit) result.push_back(function);
    }
  }
  if (!result.empty()) return result;
  // Explicit imports.
  if (auto found = unit.importedFunctions.find(name); found != unit.importedFunctions.end()) {
    appendVisible(result, found->second, unit, true);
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
    if (!supplier.empty()) {
      program.error(unit, span, "name " + name + " is ambiguous: imported from " + supplier + " and " + package);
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

TypeInfo* lookupType(Program& program, UnitInfo& unit, const std::string& name) {
  auto inPackage = [&](const std::string& package, bool ownModuleOnly) -> TypeInfo* {
    for (PackagePart* part : partsOf(program, unit, package)) {
      if (ownModuleOnly && part->module != unit.module) continue;
      auto found = part->types.find(name);
      if (found == part->types.end()) continue;
      TypeInfo* type = found->second;
      if (type->isPrivate && type->unit != &unit) continue;
      return type;
    }
    return nullptr;
  };
  for (PackagePart* part : partsOf(program, unit, unit.package)) {
    auto found = part->types.find(name);
    if (found != part->types.end() && found->second->unit == &unit) return found->second;
  }
  if (auto found = unit.importedTypes.find(name); found != unit.importedTypes.end()) return found->second;
  if (TypeInfo* type = inPackage(unit.package, true)) return type;
  for (const std::string& package : unit.wildcardPackages) {
    if (TypeInfo* type = inPackage(package, false)) return type;
  }
  return inPackage("std.core", false);
}

namespace {

// A builtin type's contract type in the core's terms, with the type's own
// parameters replaced by `arguments`; null for what the checker cannot
// express (a method's own type parameter, the error type).
CoreTypePtr fromAbi(const core::abi::AbiType& type, const core::abi::BuiltinContracts::TypeDefinition* owner,
                    const std::vector<CoreTypePtr>& arguments) {
  using K = core::abi::AbiType::Kind;
  switch (type.kind()) {
    case K::DECLARED: {
      std::vector<CoreTypePtr> converted;
      for (const auto& argument : type.arguments()) {
        CoreTypePtr inner = fromAbi(argument, owner, arguments);
        if (!inner) return nullptr;
        converted.push_back(inner);
      }
      auto result = std::make_shared<const ir::CoreType::Declared>(
          std::make_shared<const ir::CoreTypeConstructor::Builtin>(core::ids::BuiltinTypeId(type.identity())),
          std::move(converted), static_cast<ir::CoreValueCategory>(type.category()), ir::CoreNullability::NON_NULL);
      return type.nullable() ? result->asNullable() : CoreTypePtr(result);
    }
    case K::TYPE_PARAMETER: {
      if (!owner) return nullptr;
      const auto& parameters = owner->symbol().typeParameters();
      for (std::size_t i = 0; i < parameters.size() && i < arguments.size(); ++i) {
        if (parameters[i].type().identity() == type.identity()) {
          return type.nullable() ? arguments[i]->asNullable() : arguments[i];
        }
      }
      return nullptr;
    }
    case K::VOID: return voidType();
    case K::NULL_: return nullType();
    case K::EXISTENTIAL: return ir::WellKnownTypes::existentialType();
    case K::REFERENCE:
    case K::ERROR: return nullptr;
  }
  return nullptr;
}

}  // namespace

CoreTypePtr builtinMemberType(const core::abi::AbiType& type, const CoreTypePtr& receiver) {
  const auto* declared = receiver ? receiver->as<ir::CoreType::Declared>() : nullptr;
  std::string name = builtinName(receiver);
  const auto* contract = name.empty() ? nullptr : core::abi::BuiltinContracts::type(name.substr(name.rfind('.') + 1));
  return fromAbi(type, contract, declared ? declared->arguments() : std::vector<CoreTypePtr>{});
}

CoreTypePtr resolveType(Program& program, UnitInfo& unit, const syntax::TypeNode& type) {
  switch (type.kind()) {
    case syntax::TypeNode::Kind::Named: {
      const auto& named = type.as<syntax::TypeNode::Named>();
      std::string text = named.name.text();
      if (named.name.parts.size() == 1) {
        for (auto parameter = program.typeScope.rbegin(); parameter != program.typeScope.rend(); ++parameter) {
          if ((*parameter)->name != text) continue;
          if (!named.arguments.empty()) {
            program.error(unit, named.span, "type parameter " + text + " takes no type arguments");
            return nullptr;
          }
          return std::make_shared<const ir::CoreType::Parameter>((*parameter)->index, ir::CoreNullability::NON_NULL);
        }
        if (TypeInfo* user = lookupType(program, unit, text)) {
          std::size_t count = user->typeParameters.size();
          if (named.arguments.size() != count) {
            program.error(unit, named.span,
                          count == 0 ? "type " + text + " takes no type arguments"
                                     : "type " + text + " takes " + std::to_string(count) + " type argument" +
                                           (count == 1 ? "" : "s"));
            return nullptr;
          }
          if (count == 0) return user->selfType;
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
          const auto& declared = *user->selfType->as<ir::CoreType::Declared>();
          return std::make_shared<const ir::CoreType::Declared>(declared.constructor(), std::move(arguments),
                                                                declared.category(), ir::CoreNullability::NON_NULL);
        }
        if (CoreTypePtr builtin = builtinScalarType(text)) {
          if (!named.arguments.empty()) {
            program.error(unit, named.span, "type " + text + " takes no type arguments");
            return nullptr;
          }
          return builtin;
        }
        if (const auto* contract = core::abi::BuiltinContracts::type(text); contract && !contract->hidden()) {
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
      CoreTypePtr result = function.result->is<syntax::TypeNode::Existential>()
                               ? ir::WellKnownTypes::existentialType()
                               : resolveType(program, unit, *function.result);
      if (!result) return nullptr;
      return std::make_shared<const ir::CoreType::Function>(result, std::move(parameters),
                                                            ir::CoreNullability::NON_NULL);
    }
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

template <class Pointer>
Span spanOf(const Pointer& node) {
  return node ? node->span : Span{};
}

bool alwaysLeaves(const syntax::Statement& statement);
bool takesReceiver(const FunctionInfo& function);
bool completesNormally(const std::vector<std::unique_ptr<syntax::Statement>>& statements);
void emit(Program& program, const std::string& module, std::string symbol, ir::CoreDefinitionRole role,
          ir::CoreDefinitionPtr definition, ir::CoreDefinitionOrigin origin,
          const std::map<std::int32_t, std::string>& references);

// The span of `span` in the unit's document. Every node carries a non-empty
// span; a zero-width place (a recovered part) widens to the unit next to it.
core::source::SourceSpan spanIn(const UnitInfo& unit, Span span) {
  const auto& document = unit.unit->document;
  std::int32_t length = document->length();
  std::int32_t start = std::clamp(span.start, 0, length);
  std::int32_t end = std::clamp(span.end, start, length);
  if (end == start) {
    if (end < length) {
      ++end;
    } else if (start > 0) {
      --start;
    }
  }
  return core::source::SourceSpan(document, start, end, 0);
}

// A lowered expression: its node (absent when a part is in error) and its
// type (absent when unknown).
struct Value {
  CoreExpressionPtr node;
  CoreTypePtr type;
};

struct LocalVariable {
  std::string name;
  std::int32_t index;
  CoreTypePtr type;
  bool mutableLocal;
  // A lambda's copy of a local of an enclosing callable.
  bool captured;
};

class BodyLowering {
 public:
  BodyLowering(Program& program, UnitInfo& unit) : program_(program), unit_(unit) {}

  // A local of an enclosing callable that a lambda holds a copy of: the
  // outer local and the lambda's CAPTURE local.
  struct Capture {
    LocalVariable outer;
    std::int32_t inner;
  };

  // --- the local table ----------------------------------------------------------

  std::int32_t addLocal(const std::string& name, const CoreTypePtr& type, ir::CoreLocal::Kind kind) {
    auto index = static_cast<std::int32_t>(locals_.size());
    locals_.emplace_back(index, type ? type : ir::WellKnownTypes::dynamicType(), kind);
    if (kind != ir::CoreLocal::Kind::RECEIVER) localNames_[index] = name;
    return index;
  }

  void declare(const syntax::Identifier& name, std::int32_t index, const CoreTypePtr& type, bool mutableLocal) {
    auto& scope = scopes_.back();
    for (const auto& local : scope) {
      if (local.name == name.text) {
        error(name.span, name.text + " is already declared in this block");
        break;
      }
    }
    scope.push_back(LocalVariable{name.text, index, type, mutableLocal, false});
  }

  // The local a name finds, innermost scope first. Inside a lambda a local
  // of an enclosing callable becomes a capture: a CAPTURE local of the
  // lambda holding a copy (the receiver is captured under the name "this").
  const LocalVariable* findLocal(const std::string& name) {
    for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
      for (auto local = scope->rbegin(); local != scope->rend(); ++local) {
        if (local->name == name) return &*local;
      }
    }
    if (!parent_ || scopes_.empty()) return nullptr;
    const LocalVariable* outer = parent_->findLocal(name);
    if (!outer) return nullptr;
    LocalVariable copy = *outer;
    std::int32_t index = addLocal(name == "this" ? "$this" : name, copy.type, ir::CoreLocal::Kind::CAPTURE);
    captures_.push_back(Capture{copy, index});
    scopes_.front().push_back(LocalVariable{name, index, copy.type, false, true});
    return &scopes_.front().back();
  }

  // The receiver as a name the lambdas inside the callable can capture.
  void declareReceiver(const CoreTypePtr& type) {
    scopes_.back().push_back(LocalVariable{"this", 0, type, false, false});
  }

  // --- nodes -------------------------------------------------------------------

  std::int32_t node(Span span) {
    std::int32_t index = nextNode_++;
    nodeSpans_.emplace(index, sourceSpan(span));
    return index;
  }

  // A node the compiler adds (a builder block's expansion): the span of what
  // it stands for, with an expansion number of its own.
  std::int32_t syntheticNode(Span span) {
    std::int32_t index = nextNode_++;
    core::source::SourceSpan base = sourceSpan(span);
    nodeSpans_.emplace(index,
                       core::source::SourceSpan(base.source(), base.startOffset(), base.endOffset(), ++expansions_));
    return index;
  }

  core::source::SourceSpan sourceSpan(Span span) const { return spanIn(unit_, span); }

  void error(Span span, std::string message) { program_.error(unit_, span, std::move(message)); }

  // --- types ---------------------------------------------------------------------

  bool assignable(const CoreTypePtr& target, const CoreTypePtr& source) const {
    if (!target || !source) return true;
    if (isVoid(target) || isVoid(source)) return false;
    if (isNullType(source)) return target->isNullable();
    return program_.relations.isAssignable(target, source);
  }

  // Reports a mismatch at `span`; answers whether the value fits.
  bool expect(const CoreTypePtr& expected, const Value& value, Span span) {
    if (!expected || !value.type) return true;
    if (isVoid(value.type) && !isVoid(expected)) {
      error(span, "a Void result is no value");
      return false;
    }
    if (assignable(expected, value.type)) return true;
    error(span, "type mismatch: expected " + typeName(expected) + ", found " + typeName(value.type));
    return false;
  }

  // --- blocks and statements -------------------------------------------------------

  ir::CoreBlockPtr lowerBlock(const syntax::Block* block) { return block ? lowerBlock(*block) : nullptr; }

  ir::CoreBlockPtr lowerBlock(const syntax::Block& block) {
    std::int32_t index = node(block.span);
    scopes_.emplace_back();
    std::vector<CoreStatementPtr> statements;
    for (const auto& statement : block.statements) {
      if (statement) lowerStatement(*statement, statements);
    }
    scopes_.pop_back();
    return std::make_shared<const ir::CoreBlock>(index, std::move(statements));
  }

  // A branch or case body used as a value: its statements, the last one (an
  // expression) becoming the yield of the value.
  ir::CoreBlockPtr lowerValueBlock(const syntax::Block* block, const CoreTypePtr& expected, CoreTypePtr& type,
                                   bool& leaves) {
    if (!block) {
      type = nullptr;
      leaves = false;
      return nullptr;
    }
    return lowerValueBlock(*block, expected, type, leaves);
  }

  ir::CoreBlockPtr lowerValueBlock(const syntax::Block& block, const CoreTypePtr& expected, CoreTypePtr& type,
                                   bool& leaves) {
    std::int32_t index = node(block.span);
    scopes_.emplace_back();
    std::vector<CoreStatementPtr> statements;
    const syntax::Expression* last = nullptr;
    if (!block.statements.empty() && block.statements.back() &&
        block.statements.back()->is<syntax::Statement::Expression>()) {
      last = block.statements.back()->as<syntax::Statement::Expression>().expression.get();
    }
    std::size_t count = block.statements.size() - (last ? 1 : 0);
    for (std::size_t i = 0; i < count; ++i) {
      if (block.statements[i]) lowerStatement(*block.statements[i], statements);
    }
    type = nullptr;
    leaves = false;
    if (!last) {
      // A branch that ends in return, throw or break yields nothing.
      if (!block.statements.empty() && block.statements.back() && alwaysLeaves(*block.statements.back())) {
        leaves = true;
      } else {
        error(block.span, "this branch gives no value");
      }
    } else {
      std::int32_t yieldIndex = node(spanOf(last));
      Value value = lowerExpression(*last, expected);
      type = value.type;
      if (value.type && isVoid(value.type)) {
        error(spanOf(last), "a Void result is no value");
        type = nullptr;
      }
      if (value.node)
        statements.push_back(std::make_shared<const CoreStatement::YieldStatement>(yieldIndex, value.node));
    }
    scopes_.pop_back();
    return std::make_shared<const ir::CoreBlock>(index, std::move(statements));
  }

  void lowerStatement(const syntax::Statement& statement, std::vector<CoreStatementPtr>& out) {
    switch (statement.kind()) {
      case syntax::Statement::Kind::LocalDeclaration:
        return lowerLocalDeclaration(statement.as<syntax::Statement::LocalDeclaration>(), out);
      case syntax::Statement::Kind::Assignment:
        return lowerAssignment(statement.as<syntax::Statement::Assignment>(), out);
      case syntax::Statement::Kind::Expression:
        return lowerExpressionStatement(statement.as<syntax::Statement::Expression>(), out);
      case syntax::Statement::Kind::While: {
        const auto& loop = statement.as<syntax::Statement::While>();
        std::int32_t index = node(loop.span);
        Value condition = lowerExpression(loop.condition.get(), booleanType());
        expect(booleanType(), condition, spanOf(loop.condition));
        ++loopDepth_;
        ir::CoreBlockPtr body = lowerBlock(loop.body.get());
        --loopDepth_;
        if (condition.node) {
          out.push_back(std::make_shared<const CoreStatement::ConditionalForStatement>(index, condition.node, body));
        }
        return;
      }
      case syntax::Statement::Kind::Break: {
        if (loopDepth_ == 0) {
          error(statement.span, "break stands only inside a loop");
          return;
        }
        out.push_back(std::make_shared<const CoreStatement::BreakStatement>(node(statement.span)));
        return;
      }
      case syntax::Statement::Kind::Continue: error(statement.span, "continue is reserved and not supported"); return;
      case syntax::Statement::Kind::Return: return lowerReturn(statement.as<syntax::Statement::Return>(), out);
      case syntax::Statement::Kind::For: return lowerFor(statement.as<syntax::Statement::For>(), out);
      case syntax::Statement::Kind::Try: return lowerTry(statement.as<syntax::Statement::Try>(), out);
      case syntax::Statement::Kind::Error: return;
    }
  }

  void lowerLocalDeclaration(const syntax::Statement::LocalDeclaration& declaration,
                             std::vector<CoreStatementPtr>& out) {
    std::int32_t index = node(declaration.span);
    CoreTypePtr declared;
    bool typeOk = true;
    if (declaration.type) {
      declared = resolveType(program_, unit_, *declaration.type);
      typeOk = declared != nullptr;
      if (declared && isVoid(declared)) {
        error(spanOf(declaration.type), "a local cannot have type Void");
        declared = nullptr;
        typeOk = false;
      }
    }
    Value value = lowerExpression(declaration.initializer.get(), declared);
    CoreTypePtr type = declared;
    if (declared) {
      expect(declared, value, spanOf(declaration.initializer));
    } else if (typeOk && value.type) {
      if (isVoid(value.type)) {
        error(spanOf(declaration.initializer), "a Void result is no value");
      } else if (isNullType(value.type)) {
        error(spanOf(declaration.initializer),
              "the type of " + declaration.name.text + " cannot be inferred from null");
      } else {
        type = value.type;
      }
    }
    std::int32_t local = addLocal(declaration.name.text, type, ir::CoreLocal::Kind::VARIABLE);
    declare(declaration.name, local, type, declaration.isVar);
    if (value.node) out.push_back(std::make_shared<const CoreStatement::LocalDeclaration>(index, local, value.node));
  }

  static std::optional<syntax::BinaryOperator> compoundOperator(syntax::AssignmentOperator op) {
    switch (op) {
      case syntax::AssignmentOperator::Assign: return std::nullopt;
      case syntax::AssignmentOperator::Add: return syntax::BinaryOperator::Add;
      case syntax::AssignmentOperator::Subtract: return syntax::BinaryOperator::Subtract;
      case syntax::AssignmentOperator::Multiply: return syntax::BinaryOperator::Multiply;
      case syntax::AssignmentOperator::Divide: return syntax::BinaryOperator::Divide;
      case syntax::AssignmentOperator::Remainder: return syntax::BinaryOperator::Remainder;
    }
    return std::nullopt;
  }

  void lowerAssignment(const syntax::Statement::Assignment& assignment, std::vector<CoreStatementPtr>& out) {
    const syntax::Expression* target = assignment.target.get();
    if (!target) return;
    while (target->is<syntax::Expression::Parenthesized>()) {
      target = target->as<syntax::Expression::Parenthesized>().inner.get();
    }
    if (target->is<syntax::Expression::Member>()) {
      const auto& member = target->as<syntax::Expression::Member>();
      if (member.nullSafe) {
        error(member.span, "a null-safe access cannot be assigned");
        return;
      }
      return lowerFieldAssignment(assignment, member.receiver.get(), member.name, out);
    }
    if (target->is<syntax::Expression::Index>()) {
      return lowerIndexAssignment(assignment, target->as<syntax::Expression::Index>(), out);
    }
    if (!target->is<syntax::Expression::Name>()) {
      if (target->is<syntax::Expression::Error>()) return;
      error(spanOf(target), "this target cannot be assigned by this compiler yet");
      return;
    }
    const auto& name = target->as<syntax::Expression::Name>();
    const LocalVariable* local = findLocal(name.name.text);
    if (!local && self_ && findField(self_, name.name.text)) {
      return lowerFieldAssignment(assignment, nullptr, name.name, out);
    }
    if (!local) {
      error(name.span, "unknown name " + name.name.text);
      lowerExpression(assignment.value.get(), nullptr);
      return;
    }
    LocalVariable variable = *local;
    if (variable.captured) {
      error(name.span, "captured local " + variable.name + " cannot be assigned: the lambda holds a copy");
    } else if (!variable.mutableLocal) {
      error(name.span, "val " + variable.name + " cannot be reassigned");
    }
    std::int32_t index = node(assignment.span);
    Value value;
    if (auto op = compoundOperator(assignment.op)) {
      std::int32_t binaryIndex = node(assignment.span);
      Value left{std::make_shared<const CoreExpression::LocalRead>(node(name.span), variable.index,
                                                                   locals_[variable.index].type()),
                 variable.type};
      Value right = lowerExpression(assignment.value.get(), nullptr);
      value = binary(binaryIndex, *op, left, right, assignment.operatorSpan, assignment.span);
      expect(variable.type, value, assignment.span);
    } else {
      value = lowerExpression(assignment.value.get(), variable.type);
      expect(variable.type, value, spanOf(assignment.value));
    }
    if (value.node)
      out.push_back(std::make_shared<const CoreStatement::LocalAssignment>(index, variable.index, value.node));
  }

  void lowerExpressionStatement(const syntax::Statement::Expression& statement, std::vector<CoreStatementPtr>& out) {
    if (!statement.expression) return;
    const syntax::Expression& expression = *statement.expression;
    if (builderLocal_ >= 0 && !expression.is<syntax::Expression::If>() && !expression.is<syntax::Expression::When>() &&
        !expression.is<syntax::Expression::Throw>()) {
      return lowerBuilderAdd(statement, out);
    }
    if (expression.is<syntax::Expression::If>()) {
      const auto& branch = expression.as<syntax::Expression::If>();
      if (const auto* test = bindingTest(branch.condition.get())) {
        std::int32_t index = node(statement.span);
        Value value = lowerBindingIf(branch, *test, nullptr, false);
        if (value.node) out.push_back(std::make_shared<const CoreStatement::ExpressionStatement>(index, value.node));
        return;
      }
      auto narrowing = nullTest(branch.condition.get());
      std::optional<LocalVariable> thenNarrowed;
      std::optional<LocalVariable> elseNarrowed;
      if (narrowing) (narrowing->second ? thenNarrowed : elseNarrowed) = narrowing->first;
      std::int32_t index = node(expression.span);
      Value condition = lowerExpression(branch.condition.get(), booleanType());
      expect(booleanType(), condition, spanOf(branch.condition));
      ir::CoreBlockPtr thenBlock = lowerNarrowedBlock(branch.thenBranch.get(), thenNarrowed);
      ir::CoreBlockPtr elseBlock = branch.elseBranch ? lowerNarrowedBlock(branch.elseBranch.get(), elseNarrowed)
                                                     : std::make_shared<const ir::CoreBlock>(
                                                           node(expression.span), std::vector<CoreStatementPtr>{});
      if (condition.node) {
        out.push_back(std::make_shared<const CoreStatement::IfStatement>(index, condition.node, thenBlock, elseBlock));
      }
      // `if (x == null) return`: x is not null after it.
      if (narrowing && !branch.elseBranch && branch.thenBranch && !completesNormally(branch.thenBranch->statements)) {
        if (!narrowing->second) scopes_.back().push_back(narrowing->first);
      }
      return;
    }
    if (expression.is<syntax::Expression::When>()) {
      std::int32_t index = node(statement.span);
      Value value = lowerWhen(expression.as<syntax::Expression::When>(), nullptr, false);
      if (value.node) out.push_back(std::make_shared<const CoreStatement::ExpressionStatement>(index, value.node));
      return;
    }
    if (expression.is<syntax::Expression::Throw>()) {
      std::int32_t index = node(statement.span);
      CoreExpressionPtr exception = lowerThrown(expression.as<syntax::Expression::Throw>());
      if (exception) out.push_back(std::make_shared<const CoreStatement::ThrowStatement>(index, exception));
      return;
    }
    std::int32_t index = node(statement.span);
    Value value = lowerExpression(expression, nullptr);
    if (value.node) out.push_back(std::make_shared<const CoreStatement::ExpressionStatement>(index, value.node));
  }

  void lowerReturn(const syntax::Statement::Return& statement, std::vector<CoreStatementPtr>& out) {
    std::int32_t index = node(statement.span);
    if (!statement.value) {
      if (returnType_ && !isVoid(returnType_)) {
        error(statement.span, "return needs a value of type " + typeName(returnType_));
      }
      out.push_back(std::make_shared<const CoreStatement::ReturnStatement>(index, nullptr));
      return;
    }
    Value value = lowerExpression(statement.value.get(), returnType_);
    if (returnType_ && isVoid(returnType_)) {
      if (value.type && !isVoid(value.type)) error(spanOf(statement.value), "a Void function returns no value");
    } else {
      expect(returnType_, value, spanOf(statement.value));
    }
    if (value.node) out.push_back(std::make_shared<const CoreStatement::ReturnStatement>(index, value.node));
  }

  // --- expressions -------------------------------------------------------------------

  // A part the parser could not read is absent; its fault has been reported.
  Value lowerExpression(const syntax::Expression* expression, const CoreTypePtr& expected) {
    return expression ? lowerExpression(*expression, expected) : Value{};
  }

  Value lowerExpression(const syntax::Expression& expression, const CoreTypePtr& expected) {
    switch (expression.kind()) {
      case syntax::Expression::Kind::Literal: return lowerLiteral(expression.as<syntax::Expression::Literal>());
      case syntax::Expression::Kind::String: return lowerString(expression.as<syntax::Expression::String>());
      case syntax::Expression::Kind::Name: return lowerName(expression.as<syntax::Expression::Name>());
      case syntax::Expression::Kind::Call: return lowerCall(expression.as<syntax::Expression::Call>(), expected);
      case syntax::Expression::Kind::Unary: return lowerUnary(expression.as<syntax::Expression::Unary>());
      case syntax::Expression::Kind::Binary: {
        const auto& binaryExpression = expression.as<syntax::Expression::Binary>();
        if (binaryExpression.op == syntax::BinaryOperator::RangeUntil) return lowerRange(binaryExpression);
        std::int32_t index = node(expression.span);
        CoreTypePtr operandExpected;
        Value left = lowerExpression(binaryExpression.left.get(), nullptr);
        Value right = lowerExpression(binaryExpression.right.get(),
                                      binaryExpression.op == syntax::BinaryOperator::Coalesce && left.type
                                          ? core::identity::CoreTypeRelations::nonNullable(left.type)
                                          : operandExpected);
        return binary(index, binaryExpression.op, left, right, binaryExpression.operatorSpan, expression.span);
      }
      case syntax::Expression::Kind::If: return lowerIfValue(expression.as<syntax::Expression::If>(), expected);
      case syntax::Expression::Kind::Parenthesized:
        return lowerExpression(expression.as<syntax::Expression::Parenthesized>().inner.get(), expected);
      case syntax::Expression::Kind::AddressOf:
        error(expression.span, "references are reserved and not supported");
        return {};
      case syntax::Expression::Kind::Dereference:
        error(expression.span, "dereferences are reserved and not supported");
        return {};
      case syntax::Expression::Kind::Copy: error(expression.span, "copy is reserved and not supported"); return {};
      case syntax::Expression::Kind::Error: return {};
      case syntax::Expression::Kind::This:
        if (!self_) {
          error(expression.span, "this stands only in classes");
          return {};
        }
        return {thisRead(expression.span), self_->selfType};
      case syntax::Expression::Kind::Super:
        error(expression.span, self_ ? "super stands only before a method call" : "super stands only in classes");
        return {};
      case syntax::Expression::Kind::Member: return lowerMember(expression.as<syntax::Expression::Member>(), expected);
      case syntax::Expression::Kind::Is: {
        const auto& test = expression.as<syntax::Expression::Is>();
        if (test.binding) {
          error(test.binding->span, "a binding of is stands only in the condition of an if");
          return {};
        }
        return lowerTypeTest(test.span, test.operand.get(), test.type.get(), false);
      }
      case syntax::Expression::Kind::SafeCast: {
        const auto& cast = expression.as<syntax::Expression::SafeCast>();
        return lowerTypeTest(cast.span, cast.operand.get(), cast.type.get(), true);
      }
      case syntax::Expression::Kind::When: return lowerWhen(expression.as<syntax::Expression::When>(), expected, true);
      case syntax::Expression::Kind::Throw:
        return lowerThrowValue(expression.as<syntax::Expression::Throw>(), expected);
      case syntax::Expression::Kind::Lambda: return lowerLambda(expression.as<syntax::Expression::Lambda>(), expected);
      case syntax::Expression::Kind::Index: return lowerIndex(expression.as<syntax::Expression::Index>());
      case syntax::Expression::Kind::List: return lowerList(expression.as<syntax::Expression::List>(), expected);
      case syntax::Expression::Kind::ClassLiteral:
        return lowerClassLiteral(expression.as<syntax::Expression::ClassLiteral>());
      case syntax::Expression::Kind::FunctionReference:
        return lowerFunctionReference(expression.as<syntax::Expression::FunctionReference>(), expected);
    }
    return {};
  }

  Value literal(Span span, ir::CoreLiteralValue value, const CoreTypePtr& type) {
    return {std::make_shared<const CoreExpression::Literal>(node(span), std::move(value), type), type};
  }

  Value lowerLiteral(const syntax::Expression::Literal& literalExpression) {
    Span span = literalExpression.span;
    switch (literalExpression.literalKind) {
      case syntax::LiteralKind::Integer:
        return literal(span, ir::CoreLiteralValue::ofInteger(static_cast<std::int32_t>(literalExpression.integer)),
                       integerType());
      case syntax::LiteralKind::Long:
        return literal(span, ir::CoreLiteralValue::ofLong(literalExpression.integer), longType());
      case syntax::LiteralKind::Double:
        return literal(span, ir::CoreLiteralValue::ofDouble(literalExpression.real), doubleType());
      case syntax::LiteralKind::Boolean:
        return literal(span, ir::CoreLiteralValue::ofBoolean(literalExpression.boolean), booleanType());
      case syntax::LiteralKind::Char:
        return literal(span, ir::CoreLiteralValue::ofInteger(static_cast<std::int32_t>(literalExpression.integer)),
                       codePointType());
      case syntax::LiteralKind::Null:
        return {std::make_shared<const CoreExpression::NullLiteral>(node(span), nullType()), nullType()};
    }
    return {};
  }

  // A left-nested STRING_CONCAT chain from the first text part (an empty
  // text when the string starts with a template). Indexes: the chain's
  // outermost node first, so the nodes are made top-down.
  Value lowerString(const syntax::Expression::String& string) {
    const auto& parts = string.parts;
    if (parts.empty()) return literal(string.span, ir::CoreLiteralValue::ofText(""), stringType());
    bool startsWithText = parts.front().kind == syntax::StringPart::Kind::Text;
    std::size_t operands = parts.size() + (startsWithText ? 0 : 1);
    if (operands == 1) return literal(string.span, ir::CoreLiteralValue::ofText(parts.front().text), stringType());
    // The concatenations, outermost first: concatenation k (from the left)
    // joins operands 0..k+1 and spans from the string's start to the end of
    // its right operand.
    std::size_t joins = operands - 1;
    std::vector<std::int32_t> joinIndexes(joins);
    for (std::size_t k = joins; k-- > 0;) {
      std::size_t rightPart = startsWithText ? k + 1 : k;
      joinIndexes[k] = node(Span{string.span.start, k + 1 == joins ? string.span.end : parts[rightPart].span.end});
    }
    Value result = startsWithText
                       ? literal(parts.front().span, ir::CoreLiteralValue::ofText(parts.front().text), stringType())
                       : literal(Span{string.span.start, parts.front().span.start + 1},
                                 ir::CoreLiteralValue::ofText(""), stringType());
    bool ok = result.node != nullptr;
    for (std::size_t k = 0; k < joins; ++k) {
      const auto& part = parts[startsWithText ? k + 1 : k];
      Value operand;
      if (part.kind == syntax::StringPart::Kind::Text) {
        operand = literal(part.span, ir::CoreLiteralValue::ofText(part.text), stringType());
      } else {
        operand = lowerExpression(part.expression.get(), nullptr);
        if (operand.type && isVoid(operand.type)) {
          error(spanOf(part.expression), "a Void result is no value");
          operand.node = nullptr;
        }
      }
      ok = ok && operand.node;
      if (ok) {
        result.node = std::make_shared<const CoreExpression::Binary>(
            joinIndexes[k], result.node, CoreBinaryOperator::STRING_CONCAT, operand.node, stringType());
      }
    }
    return {ok ? result.node : nullptr, stringType()};
  }

  Value lowerName(const syntax::Expression::Name& name) {
    if (const LocalVariable* local = findLocal(name.name.text)) {
      if (!name.typeArguments.empty()) error(name.span, "a local takes no type arguments");
      return {std::make_shared<const CoreExpression::LocalRead>(node(name.span), local->index,
                                                                locals_[local->index].type()),
              local->type};
    }
    if (self_) {
      if (FieldInfo* field = findField(self_, name.name.text); field && fieldVisible(*field)) {
        std::int32_t index = node(name.span);
        if (!field->type) return {};
        CoreTypePtr seen = fieldTypeIn(*field, self_->selfType);
        return {std::make_shared<const CoreExpression::FieldRead>(index, thisRead(name.span), fieldReference(*field),
                                                                  false, seen),
                seen};
      }
    }
    if (lookupType(program_, unit_, name.name.text)) {
      error(name.span, "type " + name.name.text + " is no value");
      return {};
    }
    bool ambiguous = false;
    if (!lookupFunctions(program_, unit_, name.name.text, name.span, ambiguous).empty()) {
      error(name.span, "function " + name.name.text + " must be called");
      return {};
    }
    if (ambiguous) return {};
    error(name.span, "unknown name " + name.name.text);
    return {};
  }

  Value lowerUnary(const syntax::Expression::Unary& unary) {
    switch (unary.op) {
      case syntax::UnaryOperator::Not: {
        std::int32_t index = node(unary.span);
        Value operand = lowerExpression(unary.operand.get(), booleanType());
        if (operand.type && !(*operand.type == *booleanType())) {
          error(spanOf(unary.operand), "operator ! needs a Boolean, found " + typeName(operand.type));
          return {nullptr, booleanType()};
        }
        if (!operand.node) return {nullptr, booleanType()};
        return {
            std::make_shared<const CoreExpression::Unary>(index, CoreUnaryOperator::NOT, operand.node, booleanType()),
            booleanType()};
      }
      case syntax::UnaryOperator::NonNull: {
        std::int32_t index = node(unary.span);
        Value operand = lowerExpression(unary.operand.get(), nullptr);
        if (!operand.type) return {};
        if (isVoid(operand.type) || isNullType(operand.type)) {
          error(spanOf(unary.operand), "operator !! needs a value that may be null");
          return {};
        }
        CoreTypePtr type = core::identity::CoreTypeRelations::nonNullable(operand.type);
        if (!operand.node) return {nullptr, type};
        return {std::make_shared<const CoreExpression::Unary>(index, CoreUnaryOperator::NON_NULL, operand.node, type),
                type};
      }
      case syntax::UnaryOperator::Negate: {
        // -x is 0 - x for Integer and Long and -1.0 * x for Double (which
        // keeps the sign of zero and NaN right); the outer node takes the
        // index before the constant and the operand.
        std::int32_t index = node(unary.span);
        std::int32_t constantIndex = nextNode_;
        ++nextNode_;
        Value operand = lowerExpression(unary.operand.get(), nullptr);
        if (!operand.type) return {};
        std::string name = builtinName(operand.type);
        if (!isNumeric(operand.type)) {
          error(unary.operatorSpan, "operator - cannot be applied to " + typeName(operand.type));
          return {};
        }
        if (name == "std.core.Float") {
          error(unary.operatorSpan, "negating a Float is not supported: convert it to Double first");
          return {};
        }
        ir::CoreLiteralValue constant = name == "std.core.Integer" ? ir::CoreLiteralValue::ofInteger(0)
                                        : name == "std.core.Long"  ? ir::CoreLiteralValue::ofLong(0)
                                                                   : ir::CoreLiteralValue::ofDouble(-1.0);
        nodeSpans_.emplace(constantIndex, sourceSpan(unary.operatorSpan));
        if (!operand.node) return {nullptr, operand.type};
        auto constantNode = std::make_shared<const CoreExpression::Literal>(constantIndex, constant, operand.type);
        CoreBinaryOperator op = name == "std.core.Double" ? CoreBinaryOperator::MULTIPLY : CoreBinaryOperator::SUBTRACT;
        return {std::make_shared<const CoreExpression::Binary>(index, constantNode, op, operand.node, operand.type),
                operand.type};
      }
    }
    return {};
  }

  static const char* operatorText(syntax::BinaryOperator op) {
    switch (op) {
      case syntax::BinaryOperator::Add: return "+";
      case syntax::BinaryOperator::Subtract: return "-";
      case syntax::BinaryOperator::Multiply: return "*";
      case syntax::BinaryOperator::Divide: return "/";
      case syntax::BinaryOperator::Remainder: return "%";
      case syntax::BinaryOperator::Less: return "<";
      case syntax::BinaryOperator::LessEqual: return "<=";
      case syntax::BinaryOperator::Greater: return ">";
      case syntax::BinaryOperator::GreaterEqual: return ">=";
      case syntax::BinaryOperator::Equal: return "==";
      case syntax::BinaryOperator::NotEqual: return "!=";
      case syntax::BinaryOperator::And: return "&&";
      case syntax::BinaryOperator::Or: return "||";
      case syntax::BinaryOperator::Coalesce: return "?:";
      case syntax::BinaryOperator::RangeUntil: return "..<";
    }
    return "?";
  }

  // Checks and builds one binary operation whose operands are lowered.
  Value binary(std::int32_t index, syntax::BinaryOperator op, const Value& left, const Value& right, Span operatorSpan,
               Span span) {
    (void)span;
    const CoreTypePtr& a = left.type;
    const CoreTypePtr& b = right.type;
    auto build = [&](CoreBinaryOperator coreOp, const CoreTypePtr& type) -> Value {
      if (!left.node || !right.node) return {nullptr, type};
      return {std::make_shared<const CoreExpression::Binary>(index, left.node, coreOp, right.node, type), type};
    };
    std::string text = operatorText(op);
    if ((a && isVoid(a)) || (b && isVoid(b))) {
      error(operatorSpan, "a Void result is no value");
      return {};
    }
    switch (op) {
      case syntax::BinaryOperator::Add:
      case syntax::BinaryOperator::Subtract:
      case syntax::BinaryOperator::Multiply:
      case syntax::BinaryOperator::Divide:
      case syntax::BinaryOperator::Remainder: {
        if (op == syntax::BinaryOperator::Add && a && *a == *stringType()) {
          return build(CoreBinaryOperator::STRING_CONCAT, stringType());
        }
        if (!a || !b) return {nullptr, a && isNumeric(a) ? a : (b && isNumeric(b) ? b : nullptr)};
        if (isNumeric(a) && isNumeric(b)) {
          if (!(*a == *b)) {
            error(operatorSpan, "operator " + text + " needs operands of one numeric type, found " + typeName(a) +
                                    " and " + typeName(b));
            return {};
          }
          CoreBinaryOperator coreOp = op == syntax::BinaryOperator::Add        ? CoreBinaryOperator::ADD
                                      : op == syntax::BinaryOperator::Subtract ? CoreBinaryOperator::SUBTRACT
                                      : op == syntax::BinaryOperator::Multiply ? CoreBinaryOperator::MULTIPLY
                                      : op == syntax::BinaryOperator::Divide   ? CoreBinaryOperator::DIVIDE
                                                                               : CoreBinaryOperator::REMAINDER;
          return build(coreOp, a);
        }
        error(operatorSpan, "operator " + text + " cannot be applied to " + typeName(a) + " and " + typeName(b));
        return {};
      }
      case syntax::BinaryOperator::Less:
      case syntax::BinaryOperator::LessEqual:
      case syntax::BinaryOperator::Greater:
      case syntax::BinaryOperator::GreaterEqual: {
        CoreBinaryOperator coreOp = op == syntax::BinaryOperator::Less        ? CoreBinaryOperator::LESS
                                    : op == syntax::BinaryOperator::LessEqual ? CoreBinaryOperator::LESS_EQUAL
                                    : op == syntax::BinaryOperator::Greater   ? CoreBinaryOperator::GREATER
                                                                              : CoreBinaryOperator::GREATER_EQUAL;
        if (!a || !b) return {nullptr, booleanType()};
        bool ordered = isNumeric(a) || *a == *codePointType();
        if (ordered && isNumeric(a) && isNumeric(b) && !(*a == *b)) {
          error(operatorSpan, "operator " + text + " needs operands of one numeric type, found " + typeName(a) +
                                  " and " + typeName(b));
          return {nullptr, booleanType()};
        }
        if (!ordered || !(*a == *b)) {
          error(operatorSpan, "operator " + text + " cannot be applied to " + typeName(a) + " and " + typeName(b));
          return {nullptr, booleanType()};
        }
        return build(coreOp, booleanType());
      }
      case syntax::BinaryOperator::Equal:
      case syntax::BinaryOperator::NotEqual: {
        CoreBinaryOperator coreOp =
            op == syntax::BinaryOperator::Equal ? CoreBinaryOperator::EQUAL : CoreBinaryOperator::NOT_EQUAL;
        if (!a || !b) return {nullptr, booleanType()};
        auto plain = [](const CoreTypePtr& type) { return core::identity::CoreTypeRelations::nonNullable(type); };
        if (isNumeric(plain(a)) && isNumeric(plain(b)) && !(*plain(a) == *plain(b))) {
          error(operatorSpan, "operator " + text + " needs operands of one numeric type, found " + typeName(a) +
                                  " and " + typeName(b));
          return {nullptr, booleanType()};
        }
        bool comparable = assignable(a->isNullable() || isNullType(a) ? a : a->asNullable(), b) ||
                          assignable(b->isNullable() || isNullType(b) ? b : b->asNullable(), a) ||
                          (isNullType(a) && isNullType(b));
        if (!comparable) {
          error(operatorSpan, "values of types " + typeName(a) + " and " + typeName(b) + " cannot be compared");
          return {nullptr, booleanType()};
        }
        return build(coreOp, booleanType());
      }
      case syntax::BinaryOperator::And:
      case syntax::BinaryOperator::Or: {
        bool ok = true;
        if (a && !(*a == *booleanType())) {
          error(operatorSpan, "operator " + text + " needs Boolean operands, found " + typeName(a));
          ok = false;
        }
        if (b && !(*b == *booleanType())) {
          error(operatorSpan, "operator " + text + " needs Boolean operands, found " + typeName(b));
          ok = false;
        }
        if (!ok) return {nullptr, booleanType()};
        return build(op == syntax::BinaryOperator::And ? CoreBinaryOperator::AND : CoreBinaryOperator::OR,
                     booleanType());
      }
      case syntax::BinaryOperator::Coalesce: {
        if (!a || !b) return {};
        if (isNullType(a)) {
          error(operatorSpan, "the left operand of ?: is always null");
          return {};
        }
        CoreTypePtr base = core::identity::CoreTypeRelations::nonNullable(a);
        if (!assignable(base->asNullable(), b)) {
          error(operatorSpan, "operator ?: cannot be applied to " + typeName(a) + " and " + typeName(b));
          return {};
        }
        CoreTypePtr type = b->isNullable() || isNullType(b) ? base->asNullable() : base;
        return build(CoreBinaryOperator::COALESCE, type);
      }
      case syntax::BinaryOperator::RangeUntil: break;
    }
    return {};
  }

  // `if (c) a else b` as a value: Switch(c, [true -> {yield a}, false -> {yield b}]).
  Value lowerIfValue(const syntax::Expression::If& branch, const CoreTypePtr& expected) {
    if (!branch.elseBranch) {
      error(branch.span, "an if used as a value needs an else branch");
      return {};
    }
    if (const auto* test = bindingTest(branch.condition.get())) return lowerBindingIf(branch, *test, expected, true);
    std::int32_t index = node(branch.span);
    Value condition = lowerExpression(branch.condition.get(), booleanType());
    expect(booleanType(), condition, spanOf(branch.condition));
    CoreTypePtr thenType;
    CoreTypePtr elseType;
    bool thenLeaves = false;
    bool elseLeaves = false;
    ir::CoreBlockPtr thenBlock = lowerValueBlock(branch.thenBranch.get(), expected, thenType, thenLeaves);
    ir::CoreBlockPtr elseBlock = lowerValueBlock(branch.elseBranch.get(), expected, elseType, elseLeaves);
    CoreTypePtr type = expected;
    if (thenLeaves && elseLeaves) {
      error(branch.span, "neither branch of this if gives a value");
      return {};
    }
    if (!type) type = thenLeaves ? elseType : elseLeaves ? thenType : unify(thenType, elseType, branch.span);
    if (!type || !condition.node) return {nullptr, type};
    std::vector<ir::CoreSwitchCase> cases;
    cases.emplace_back(
        std::make_shared<const ir::CorePattern::Literal>(ir::CoreLiteralValue::ofBoolean(true), booleanType()),
        thenBlock);
    cases.emplace_back(
        std::make_shared<const ir::CorePattern::Literal>(ir::CoreLiteralValue::ofBoolean(false), booleanType()),
        elseBlock);
    return {std::make_shared<const CoreExpression::Switch>(index, condition.node, std::move(cases), type), type};
  }

  // The type of a value that is one of two branches.
  CoreTypePtr unify(const CoreTypePtr& a, const CoreTypePtr& b, Span span) {
    if (!a || !b) return nullptr;
    if (isNullType(a) && isNullType(b)) return a;
    if (isNullType(a)) return b->asNullable();
    if (isNullType(b)) return a->asNullable();
    if (assignable(a, b)) return a;
    if (assignable(b, a)) return b;
    error(span, "the branches have types " + typeName(a) + " and " + typeName(b) + ", which have no common type");
    return nullptr;
  }

  // --- collections, loops and indexing ---------------------------------------------------

  static CoreTypePtr builtinType(const core::abi::BuiltinContracts::TypeDefinition& contract,
                                 std::vector<CoreTypePtr> arguments) {
    return std::make_shared<const ir::CoreType::Declared>(
        std::make_shared<const ir::CoreTypeConstructor::Builtin>(
            core::ids::BuiltinTypeId(std::string(contract.symbol().type().identity()))),
        std::move(arguments), static_cast<ir::CoreValueCategory>(contract.symbol().type().category()),
        ir::CoreNullability::NON_NULL);
  }

  struct Iteration {
    ir::CoreIterationPtr iteration;
    CoreTypePtr elementType;
  };

  // How a for loop or a repeated element walks a value of `type`: through
  // the iteration intrinsic of a builtin iterable.
  std::optional<Iteration> iterationOf(const Value& iterable, Span span) {
    if (!iterable.type) return std::nullopt;
    if (isVoid(iterable.type) || isNullType(iterable.type)) {
      error(span, "a " + typeName(iterable.type) + " value cannot be iterated");
      return std::nullopt;
    }
    if (iterable.type->isNullable()) {
      error(span, "a value of type " + typeName(iterable.type) + " may be null: test it first");
      return std::nullopt;
    }
    const auto* contract = contractOf(iterable.type);
    if (contract && contract->iterable()) {
      CoreTypePtr element = builtinMemberType(contract->iterable()->elementType(), iterable.type);
      if (element) {
        return Iteration{std::make_shared<const ir::CoreIteration::Builtin>(contract->iterable()->intrinsic()),
                         element};
      }
    }
    if (auto iteration = interfaceIteration(iterable.type)) return iteration;
    error(span, "a value of type " + typeName(iterable.type) + " cannot be iterated");
    return std::nullopt;
  }

  // A value whose type implements the standard `Iterable<T>` iterates
  // through its `iterator()`, and that iterator's `hasNext()` and `next()`.
  std::optional<Iteration> interfaceIteration(const CoreTypePtr& type) {
    CoreTypePtr view = boundView(type);
    TypeInfo* info = userTypeOf(program_, view);
    if (!info) return std::nullopt;
    TypeInfo* iterable = lookupStandard("Iterable");
    TypeInfo* iterator = lookupStandard("Iterator");
    if (!iterable || !iterator || iterable->typeParameters.size() != 1) return std::nullopt;
    auto arguments = argumentsAs(info, argumentsOf(view), iterable);
    if (!arguments || arguments->size() != 1) return std::nullopt;
    auto requirement = [](TypeInfo* owner, const std::string& name) -> const FunctionInfo* {
      for (const FunctionInfo* method : owner->methods) {
        if (method->name == name && method->parameters.empty()) return method;
      }
      return nullptr;
    };
    const FunctionInfo* open = requirement(iterable, "iterator");
    const FunctionInfo* hasNext = requirement(iterator, "hasNext");
    const FunctionInfo* next = requirement(iterator, "next");
    if (!open || !hasNext || !next) return std::nullopt;
    return Iteration{
        std::make_shared<const ir::CoreIteration::Interface>(assembly::authoredReference(open->signatureSymbol),
                                                             assembly::authoredReference(hasNext->signatureSymbol),
                                                             assembly::authoredReference(next->signatureSymbol)),
        arguments->front()};
  }

  // An interface of the standard library's core package.
  TypeInfo* lookupStandard(const std::string& name) {
    for (const auto& type : program_.types) {
      if (type->kind == TypeInfo::Kind::Interface && type->name == name && type->unit->package == "std.core") {
        return type.get();
      }
    }
    return nullptr;
  }

  // `for (x in xs) body`, `for (x at i in xs) body`.
  void lowerFor(const syntax::Statement::For& loop, std::vector<CoreStatementPtr>& out) {
    std::int32_t index = node(loop.span);
    Value iterable = lowerExpression(loop.iterable.get(), nullptr);
    std::optional<Iteration> iteration = iterationOf(iterable, spanOf(loop.iterable));
    std::int32_t iterator = addLocal("$iterator", ir::WellKnownTypes::dynamicType(), ir::CoreLocal::Kind::ITERATOR);
    CoreTypePtr elementType = iteration ? iteration->elementType : nullptr;
    std::int32_t variable = addLocal(loop.variable.text, elementType, ir::CoreLocal::Kind::VARIABLE);
    std::optional<std::int32_t> position;
    scopes_.emplace_back();
    declare(loop.variable, variable, elementType, false);
    if (loop.index) {
      position = addLocal(loop.index->text, integerType(), ir::CoreLocal::Kind::VARIABLE);
      declare(*loop.index, *position, integerType(), false);
    }
    ++loopDepth_;
    ir::CoreBlockPtr body = lowerBlock(loop.body.get());
    --loopDepth_;
    scopes_.pop_back();
    if (!iterable.node || !iteration || !body) return;
    out.push_back(std::make_shared<const CoreStatement::ForStatement>(index, iterator, variable, position,
                                                                      iterable.node, body, iteration->iteration));
  }

  // `[a, if (c) b, for (x in xs) f(x)]`: a List when a List is expected, an
  // Array otherwise. Without an expected type the element type is that of
  // the elements.
  Value lowerList(const syntax::Expression::List& list, const CoreTypePtr& expected) {
    std::int32_t index = node(list.span);
    const core::abi::BuiltinContracts::TypeDefinition* contract = nullptr;
    CoreTypePtr elementType;
    if (expected) {
      CoreTypePtr plain = core::identity::CoreTypeRelations::nonNullable(expected);
      const auto* candidate = contractOf(plain);
      if (candidate && candidate->collectionLiteral()) {
        contract = candidate;
        elementType = plain->as<ir::CoreType::Declared>()->arguments().front();
        // An unknown element type (a type argument still to be inferred)
        // comes from the elements.
        if (elementType->kind() == ir::CoreType::Kind::SPECIAL) elementType = nullptr;
      }
    }
    if (!contract) contract = core::abi::BuiltinContracts::type("Array");
    bool ok = true;
    CoreTypePtr inferred;
    std::vector<ir::CoreCollectionElementPtr> elements;
    for (const auto& element : list.elements) {
      if (!element) {
        ok = false;
        continue;
      }
      auto lowered = lowerElement(*element, elementType, inferred, ok);
      if (lowered) elements.push_back(lowered);
    }
    if (!elementType) elementType = inferred;
    if (!elementType) {
      if (ok) error(list.span, "the element type of this list cannot be inferred: give its type");
      return {};
    }
    CoreTypePtr type = builtinType(*contract, {elementType});
    if (!ok) return {nullptr, type};
    return {std::make_shared<const CoreExpression::CollectionLiteral>(
                index, std::move(elements), *contract->collectionLiteral(), runtimeType(type), type),
            type};
  }

  ir::CoreCollectionElementPtr lowerElement(const syntax::CollectionElement& element, const CoreTypePtr& expected,
                                            CoreTypePtr& inferred, bool& ok) {
    switch (element.kind()) {
      case syntax::CollectionElement::Kind::Expression: {
        const auto& item = element.as<syntax::CollectionElement::Expression>();
        Value value = lowerExpression(item.expression.get(), expected ? expected : inferred);
        if (value.type && isVoid(value.type)) {
          error(spanOf(item.expression), "a Void result is no value");
          ok = false;
          return nullptr;
        }
        if (expected) {
          if (!expect(expected, value, spanOf(item.expression))) ok = false;
        } else if (value.type) {
          if (!inferred) {
            if (isNullType(value.type)) {
              error(spanOf(item.expression), "the element type of this list cannot be inferred from null");
              ok = false;
            } else {
              inferred = value.type;
            }
          } else if (isNullType(value.type)) {
            inferred = inferred->asNullable();
          } else if (assignable(value.type, inferred)) {
            inferred = value.type;
          } else if (!assignable(inferred, value.type)) {
            error(spanOf(item.expression), "the elements have types " + typeName(inferred) + " and " +
                                               typeName(value.type) + ", which have no common type");
            ok = false;
          }
        }
        if (!value.node) ok = false;
        return value.node;
      }
      case syntax::CollectionElement::Kind::Conditional: {
        const auto& conditional = element.as<syntax::CollectionElement::Conditional>();
        std::int32_t index = node(element.span);
        Value condition = lowerExpression(conditional.condition.get(), booleanType());
        if (!expect(booleanType(), condition, spanOf(conditional.condition)) || !condition.node) ok = false;
        ir::CoreCollectionElementPtr thenElement =
            conditional.thenElement ? lowerElement(*conditional.thenElement, expected, inferred, ok) : nullptr;
        ir::CoreCollectionElementPtr elseElement =
            conditional.elseElement ? lowerElement(*conditional.elseElement, expected, inferred, ok) : nullptr;
        if (!thenElement) ok = false;
        if (!ok) return nullptr;
        return std::make_shared<const ir::CoreCollectionElement::Conditional>(index, condition.node, thenElement,
                                                                              elseElement);
      }
      case syntax::CollectionElement::Kind::Repeated: {
        const auto& repeated = element.as<syntax::CollectionElement::Repeated>();
        std::int32_t index = node(element.span);
        Value iterable = lowerExpression(repeated.iterable.get(), nullptr);
        std::optional<Iteration> iteration = iterationOf(iterable, spanOf(repeated.iterable));
        std::int32_t iterator = addLocal("$iterator", ir::WellKnownTypes::dynamicType(), ir::CoreLocal::Kind::ITERATOR);
        CoreTypePtr elementType = iteration ? iteration->elementType : nullptr;
        std::int32_t variable = addLocal(repeated.variable.text, elementType, ir::CoreLocal::Kind::VARIABLE);
        std::optional<std::int32_t> position;
        scopes_.emplace_back();
        declare(repeated.variable, variable, elementType, false);
        if (repeated.index) {
          position = addLocal(repeated.index->text, integerType(), ir::CoreLocal::Kind::VARIABLE);
          declare(*repeated.index, *position, integerType(), false);
        }
        ir::CoreCollectionElementPtr inner =
            repeated.element ? lowerElement(*repeated.element, expected, inferred, ok) : nullptr;
        scopes_.pop_back();
        if (!iterable.node || !iteration || !inner) ok = false;
        if (!ok) return nullptr;
        return std::make_shared<const ir::CoreCollectionElement::Repeated>(index, iterator, variable, position,
                                                                           iterable.node, iteration->iteration, inner);
      }
    }
    return nullptr;
  }

  // The index capability of a builtin receiver, reported when it has none.
  const core::abi::BuiltinContracts::IndexCapability* indexOf(const CoreTypePtr& type, Span span) {
    const auto* contract = contractOf(type);
    if (contract && contract->index()) return &*contract->index();
    error(span, "a value of type " + typeName(type) + " cannot be indexed");
    return nullptr;
  }

  // `xs[i]`, `m[k]`.
  Value lowerIndex(const syntax::Expression::Index& indexing) {
    std::int32_t index = node(indexing.span);
    Value receiver = lowerExpression(indexing.receiver.get(), nullptr);
    CoreTypePtr type = memberReceiverType(receiver, false, spanOf(indexing.receiver));
    const auto* capability = type ? indexOf(type, spanOf(indexing.receiver)) : nullptr;
    CoreTypePtr keyType = capability ? builtinMemberType(capability->keyType(), type) : nullptr;
    Value key = lowerExpression(indexing.index.get(), keyType);
    if (!capability) return {};
    expect(keyType, key, spanOf(indexing.index));
    CoreTypePtr result = builtinMemberType(capability->resultType(), type);
    if (!result) return {};
    if (!receiver.node || !key.node) return {nullptr, result};
    return {std::make_shared<const CoreExpression::Index>(index, receiver.node, key.node, capability->readIntrinsic(),
                                                          capability->writeIntrinsic(), result),
            result};
  }

  // `xs[i] = v`: IntrinsicAssignment(write, xs, i, v). A receiver that is a
  // field (a copy of a value) goes into a local first and is stored back.
  void lowerIndexAssignment(const syntax::Statement::Assignment& assignment, const syntax::Expression::Index& target,
                            std::vector<CoreStatementPtr>& out) {
    std::optional<syntax::BinaryOperator> compound = compoundOperator(assignment.op);
    const syntax::Expression* receiverSyntax = target.receiver.get();
    while (receiverSyntax && receiverSyntax->is<syntax::Expression::Parenthesized>()) {
      receiverSyntax = receiverSyntax->as<syntax::Expression::Parenthesized>().inner.get();
    }
    if (!receiverSyntax) return;
    bool viaField = false;
    if (receiverSyntax->is<syntax::Expression::Member>()) {
      viaField = !typeNamed(receiverSyntax->as<syntax::Expression::Member>().receiver.get());
    } else if (receiverSyntax->is<syntax::Expression::Name>()) {
      const std::string& name = receiverSyntax->as<syntax::Expression::Name>().name.text;
      viaField = !findLocal(name) && self_ && findField(self_, name);
    }
    std::int32_t temporary = -1;
    Value receiver;
    if (viaField) {
      std::int32_t declarationIndex = node(receiverSyntax->span);
      receiver = lowerExpression(*receiverSyntax, nullptr);
      if (!receiver.type) {
        lowerExpression(assignment.value.get(), nullptr);
        return;
      }
      temporary = addLocal("$path", receiver.type, ir::CoreLocal::Kind::VARIABLE);
      if (receiver.node) {
        out.push_back(
            std::make_shared<const CoreStatement::LocalDeclaration>(declarationIndex, temporary, receiver.node));
      }
    }
    if (compound) {
      lowerCompoundIndexAssignment(assignment, target, receiverSyntax, temporary, receiver.type, *compound, out);
    } else {
      lowerPlainIndexAssignment(assignment, target, receiverSyntax, temporary, receiver.type, out);
    }
    if (temporary < 0) return;
    if (receiverSyntax->is<syntax::Expression::Member>()) {
      const auto& path = receiverSyntax->as<syntax::Expression::Member>();
      if (!path.nullSafe) writeBack(path, temporary, receiver.type, out);
      return;
    }
    // A field of this named alone.
    FieldInfo* field = findField(self_, receiverSyntax->as<syntax::Expression::Name>().name.text);
    if (!field->isVar && !(constructor_ && self_ == field->owner)) {
      error(receiverSyntax->span, "val " + field->name + " cannot be reassigned");
      return;
    }
    std::int32_t storeIndex = node(receiverSyntax->span);
    CoreExpressionPtr self = thisRead(receiverSyntax->span);
    out.push_back(std::make_shared<const CoreStatement::FieldAssignment>(
        storeIndex, self, fieldReference(*field),
        std::make_shared<const CoreExpression::LocalRead>(node(receiverSyntax->span), temporary, receiver.type)));
  }

  // `xs[i] op= v` on a local (or the local holding a field's copy):
  // `val $index = i; xs[$index] = xs[$index] op v`, so the index is
  // evaluated once.
  void lowerCompoundIndexAssignment(const syntax::Statement::Assignment& assignment,
                                    const syntax::Expression::Index& target, const syntax::Expression* receiverSyntax,
                                    std::int32_t temporary, const CoreTypePtr& temporaryType, syntax::BinaryOperator op,
                                    std::vector<CoreStatementPtr>& out) {
    std::int32_t placeLocal = temporary;
    CoreTypePtr placeType = temporaryType;
    if (placeLocal < 0) {
      const LocalVariable* local = receiverSyntax->is<syntax::Expression::Name>()
                                       ? findLocal(receiverSyntax->as<syntax::Expression::Name>().name.text)
                                       : nullptr;
      if (!local) {
        error(receiverSyntax->span, "a compound store by index needs a variable or a field to store into");
        return;
      }
      if (local->captured) {
        error(receiverSyntax->span, "captured local " + local->name + " cannot be assigned: the lambda holds a copy");
        return;
      }
      placeLocal = local->index;
      placeType = local->type;
    }
    auto place = [&](Span span) -> CoreExpressionPtr {
      return std::make_shared<const CoreExpression::LocalRead>(node(span), placeLocal, locals_[placeLocal].type());
    };
    CoreTypePtr type = memberReceiverType(Value{nullptr, placeType}, false, receiverSyntax->span);
    const auto* capability = type ? indexOf(type, receiverSyntax->span) : nullptr;
    if (!capability) {
      lowerExpression(assignment.value.get(), nullptr);
      return;
    }
    CoreTypePtr keyType = builtinMemberType(capability->keyType(), type);
    CoreTypePtr elementType = builtinMemberType(capability->resultType(), type);
    if (!capability->writeIntrinsic()) {
      error(target.span, "a value of type " + typeName(type) + " cannot be stored into by index");
      return;
    }
    std::int32_t declarationIndex = node(spanOf(target.index));
    Value key = lowerExpression(target.index.get(), keyType);
    bool ok = expect(keyType, key, spanOf(target.index));
    std::int32_t keyLocal = addLocal("$index", keyType, ir::CoreLocal::Kind::VARIABLE);
    if (key.node)
      out.push_back(std::make_shared<const CoreStatement::LocalDeclaration>(declarationIndex, keyLocal, key.node));
    auto keyRead = [&](Span span) -> CoreExpressionPtr {
      return std::make_shared<const CoreExpression::LocalRead>(node(span), keyLocal, keyType);
    };
    std::int32_t index = node(assignment.span);
    CoreExpressionPtr receiverNode = place(receiverSyntax->span);
    CoreExpressionPtr keyNode = keyRead(spanOf(target.index));
    std::int32_t binaryIndex = node(assignment.span);
    std::int32_t readIndex = node(target.span);
    CoreExpressionPtr readPlace = place(receiverSyntax->span);
    CoreExpressionPtr readKey = keyRead(spanOf(target.index));
    Value current{elementType ? std::make_shared<const CoreExpression::Index>(readIndex, readPlace, readKey,
                                                                              capability->readIntrinsic(),
                                                                              capability->writeIntrinsic(), elementType)
                              : nullptr,
                  elementType};
    Value right = lowerExpression(assignment.value.get(), nullptr);
    Value value = binary(binaryIndex, op, current, right, assignment.operatorSpan, assignment.span);
    ok = expect(elementType, value, assignment.span) && ok;
    if (!ok || !key.node || !value.node) return;
    out.push_back(std::make_shared<const CoreStatement::IntrinsicAssignment>(index, *capability->writeIntrinsic(),
                                                                             receiverNode, keyNode, value.node));
  }

  void lowerPlainIndexAssignment(const syntax::Statement::Assignment& assignment,
                                 const syntax::Expression::Index& target, const syntax::Expression* receiverSyntax,
                                 std::int32_t temporary, const CoreTypePtr& temporaryType,
                                 std::vector<CoreStatementPtr>& out) {
    if (temporary < 0 && receiverSyntax->is<syntax::Expression::Name>()) {
      // A store into a captured list would change the lambda's copy only.
      const LocalVariable* local = findLocal(receiverSyntax->as<syntax::Expression::Name>().name.text);
      if (local && local->captured) {
        error(receiverSyntax->span, "captured local " + local->name + " cannot be assigned: the lambda holds a copy");
        return;
      }
    }
    std::int32_t index = node(assignment.span);
    Value place = temporary >= 0 ? Value{std::make_shared<const CoreExpression::LocalRead>(node(receiverSyntax->span),
                                                                                           temporary, temporaryType),
                                         temporaryType}
                                 : lowerExpression(*receiverSyntax, nullptr);
    CoreTypePtr type = memberReceiverType(place, false, receiverSyntax->span);
    const auto* capability = type ? indexOf(type, receiverSyntax->span) : nullptr;
    CoreTypePtr keyType = capability ? builtinMemberType(capability->keyType(), type) : nullptr;
    Value key = lowerExpression(target.index.get(), keyType);
    CoreTypePtr elementType = capability ? builtinMemberType(capability->resultType(), type) : nullptr;
    Value value = lowerExpression(assignment.value.get(), elementType);
    if (!capability) return;
    if (!capability->writeIntrinsic()) {
      error(target.span, "a value of type " + typeName(type) + " cannot be stored into by index");
      return;
    }
    bool ok = expect(keyType, key, spanOf(target.index));
    ok = expect(elementType, value, spanOf(assignment.value)) && ok;
    if (!ok || !place.node || !key.node || !value.node) return;
    out.push_back(std::make_shared<const CoreStatement::IntrinsicAssignment>(index, *capability->writeIntrinsic(),
                                                                             place.node, key.node, value.node));
  }

  // `a ..< b`: the range of Integers from a up to b, b excluded.
  Value lowerRange(const syntax::Expression::Binary& range) {
    std::int32_t index = node(range.span);
    Value from = lowerExpression(range.left.get(), integerType());
    Value to = lowerExpression(range.right.get(), integerType());
    const auto* contract = core::abi::BuiltinContracts::type("Range");
    CoreTypePtr type = builtinType(*contract, {});
    bool ok = expect(integerType(), from, spanOf(range.left));
    ok = expect(integerType(), to, spanOf(range.right)) && ok;
    if (!ok || !from.node || !to.node) return {nullptr, type};
    std::vector<ir::CoreArgument> arguments;
    arguments.emplace_back(from.node, 0);
    arguments.emplace_back(to.node, 1);
    return {std::make_shared<const CoreExpression::Intrinsic>(index, contract->constructor()->intrinsic(), nullptr,
                                                              std::move(arguments), runtimeType(type),
                                                              std::vector<CoreTypePtr>{}, false, type),
            type};
  }

  // `T::class`: the class value of a type, CLASS_LITERAL with the type as
  // its run-time type.
  Value lowerClassLiteral(const syntax::Expression::ClassLiteral& literal) {
    std::int32_t index = node(literal.span);
    CoreTypePtr named = literal.type ? resolveType(program_, unit_, *literal.type) : nullptr;
    if (!named) return {};
    if (isVoid(named)) {
      error(literal.type->span, "Void has no class");
      return {};
    }
    CoreTypePtr type = builtinType(*core::abi::BuiltinContracts::type("Class"), {named});
    return {std::make_shared<const CoreExpression::Intrinsic>(index, core::abi::IntrinsicId::CLASS_LITERAL, nullptr,
                                                              std::vector<ir::CoreArgument>{}, runtimeType(named),
                                                              std::vector<CoreTypePtr>{}, false, type),
            type};
  }

  // The type whose members a value of `type` offers: a type parameter's
  // bound for a value of that parameter, the type itself otherwise.
  CoreTypePtr boundView(const CoreTypePtr& type) const {
    const auto* parameter = type ? type->as<ir::CoreType::Parameter>() : nullptr;
    if (!parameter) return type;
    for (auto scoped = program_.typeScope.rbegin(); scoped != program_.typeScope.rend(); ++scoped) {
      if ((*scoped)->index == parameter->index()) return (*scoped)->bound ? (*scoped)->bound : type;
    }
    return type;
  }

  // Type arguments written at a call; empty after a report.
  std::optional<std::vector<CoreTypePtr>> writtenTypeArguments(const std::vector<syntax::TypePtr>& written) {
    std::vector<CoreTypePtr> result;
    for (const auto& argument : written) {
      CoreTypePtr resolved = argument ? resolveType(program_, unit_, *argument) : nullptr;
      if (!resolved) return std::nullopt;
      if (isVoid(resolved)) {
        error(argument->span, "Void is no type argument");
        return std::nullopt;
      }
      result.push_back(resolved);
    }
    return result;
  }

  static std::vector<CoreTypePtr> argumentsOf(const CoreTypePtr& type) {
    const auto* declared = type ? type->as<ir::CoreType::Declared>() : nullptr;
    return declared ? declared->arguments() : std::vector<CoreTypePtr>{};
  }

  // --- type parameters ----------------------------------------------------------------

  // Gives every type parameter in scope (the receiver's, then the
  // callable's own) its REIFIED_TYPE local, in index order; `own` are the
  // callable's own ones.
  void declareTypeParameters(const std::vector<ir::CoreTypeParameter>& inScope, std::size_t ownFrom) {
    scopeTypeParameters_ = inScope;
    ownTypeParameters_.assign(inScope.begin() + static_cast<std::ptrdiff_t>(ownFrom), inScope.end());
    reifiedLocals_.clear();
    for (const auto& parameter : inScope) {
      reifiedLocals_.push_back(addLocal("$type" + std::to_string(parameter.index()), ir::WellKnownTypes::dynamicType(),
                                        ir::CoreLocal::Kind::REIFIED_TYPE));
    }
  }

  // A lambda inside a generic callable declares type parameters of its own
  // that mirror those of the enclosing callable index for index (a lambda
  // has no receiver, so its own parameters start at 0 too), so the types it
  // shares with the enclosing callable read the same in both.
  void mirrorTypeParameters() {
    if (parent_) declareTypeParameters(parent_->scopeTypeParameters_, 0);
  }

  // The run-time type of `type` here: its type parameters captured from
  // their reified locals.
  ir::CoreRuntimeType runtimeType(const CoreTypePtr& type) const {
    std::set<std::int32_t> indexes;
    collectParameters(type, indexes);
    std::vector<ir::CoreTypeCapture> captures;
    for (std::int32_t k : indexes) {
      if (k >= 0 && static_cast<std::size_t>(k) < reifiedLocals_.size()) captures.emplace_back(k, reifiedLocals_[k]);
    }
    return ir::CoreRuntimeType(type, std::move(captures));
  }

  static void collectParameters(const CoreTypePtr& type, std::set<std::int32_t>& out) {
    if (!type) return;
    switch (type->kind()) {
      case ir::CoreType::Kind::DECLARED:
        for (const auto& argument : type->as<ir::CoreType::Declared>()->arguments()) collectParameters(argument, out);
        return;
      case ir::CoreType::Kind::FUNCTION: {
        const auto& function = *type->as<ir::CoreType::Function>();
        collectParameters(function.returnType(), out);
        for (const auto& parameter : function.parameterTypes()) collectParameters(parameter, out);
        return;
      }
      case ir::CoreType::Kind::PARAMETER: out.insert(type->as<ir::CoreType::Parameter>()->index()); return;
      case ir::CoreType::Kind::REFERENCE: collectParameters(type->as<ir::CoreType::Reference>()->target(), out); return;
      case ir::CoreType::Kind::SPECIAL: return;
    }
  }

  // What a closure of a lambda written here passes for its mirrored type
  // parameters.
  std::vector<ir::CoreRuntimeType> reifiedArgumentsHere() const {
    std::vector<ir::CoreRuntimeType> result;
    for (const auto& parameter : scopeTypeParameters_) {
      result.push_back(runtimeType(
          std::make_shared<const ir::CoreType::Parameter>(parameter.index(), ir::CoreNullability::NON_NULL)));
    }
    return result;
  }

  // --- lambdas ------------------------------------------------------------------------

  // The lambda's own text, for the digest of its key.
  std::string sourceTextOf(Span span) const {
    const std::string& text = unit_.unit->text->text();
    std::size_t start = core::byteOffsetOfUtf16(text, static_cast<std::size_t>(std::max(span.start, 0)));
    std::size_t end = core::byteOffsetOfUtf16(text, static_cast<std::size_t>(std::max(span.end, span.start)));
    return text.substr(start, end - start);
  }

  struct LambdaBody {
    bool ok = false;
    // Captures were found while the table was laid out without them.
    bool redo = false;
    CoreTypePtr returnType;
    std::vector<Capture> captures;
  };

  // `{ a, b -> body }`: a LAMBDA callable and the Closure that makes its
  // value. The body is lowered once to find its captures and, when it has
  // some, once more with the captures first in its local table (the order
  // every callable's table follows); the first pass leaves nothing behind.
  Value lowerLambda(const syntax::Expression::Lambda& lambda, const CoreTypePtr& expected,
                    const CoreTypePtr& builder = nullptr) {
    std::int32_t index = node(lambda.span);
    CoreTypePtr expectedFunction = expected ? core::identity::CoreTypeRelations::nonNullable(expected) : CoreTypePtr();
    const auto* shape = expectedFunction ? expectedFunction->as<ir::CoreType::Function>() : nullptr;
    if (shape && shape->parameterTypes().size() != lambda.parameters.size()) {
      std::size_t count = lambda.parameters.size();
      error(lambda.span, "the lambda takes " + std::to_string(count) + " parameter" + (count == 1 ? "" : "s") +
                             ", but " + typeName(expectedFunction) + " takes " +
                             std::to_string(shape->parameterTypes().size()));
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
        if (type && wanted && (*wanted)->kind() != ir::CoreType::Kind::SPECIAL && !(**wanted == *type)) {
          error(parameter.type->span, "type mismatch: expected " + typeName(*wanted) + ", found " + typeName(type));
          type = nullptr;
        }
      } else if (shape) {
        type = shape->parameterTypes()[i];
      } else {
        error(parameter.span, "the type of lambda parameter " + parameter.name.text + " cannot be inferred: write it");
      }
      if (!type) ok = false;
      parameterTypes.push_back(type);
    }
    if (!ok || !lambda.body) return {};
    CoreTypePtr returnType = shape ? shape->returnType() : nullptr;
    if (returnType && returnType->kind() == ir::CoreType::Kind::SPECIAL &&
        returnType->as<ir::CoreType::Special>()->specialKind() == ir::CoreType::SpecialKind::EXISTENTIAL) {
      returnType = nullptr;
    }
    if (containerKey_.empty() || path_.empty()) {
      error(lambda.span, "a lambda stands only inside a function body");
      return {};
    }
    std::string digest = DeclarationKeys::nodeDigest("body", "Lambda", sourceTextOf(lambda.span));
    std::int32_t ordinal = lambdaOrdinals_[digest]++;
    std::vector<core::identity::LambdaPathSegment> path = path_;
    path.push_back(core::identity::LambdaPathSegment::digest("body", "Lambda", digest, ordinal));
    std::string symbol = DeclarationKeys::lambda(containerKey_, path);
    std::size_t mark = program_.output.definitions.size();
    if (builder && !lambda.parameters.empty()) {
      error(lambda.span, "a builder block takes no parameters");
      return {};
    }
    LambdaBody body = lowerLambdaBody(lambda, parameterTypes, returnType, symbol, path, nullptr, builder);
    if (body.redo) {
      program_.output.definitions.erase(program_.output.definitions.begin() + static_cast<std::ptrdiff_t>(mark),
                                        program_.output.definitions.end());
      std::vector<Capture> known = body.captures;
      body = lowerLambdaBody(lambda, parameterTypes, returnType, symbol, path, &known, builder);
    }
    if (!body.returnType) return {};
    auto type =
        std::make_shared<const ir::CoreType::Function>(body.returnType, parameterTypes, ir::CoreNullability::NON_NULL);
    // The captured values, read in the enclosing callable.
    std::vector<CoreExpressionPtr> captures;
    for (const Capture& capture : body.captures) {
      if (capture.outer.name == "this" && self_) {
        captures.push_back(thisRead(lambda.span));
      } else {
        captures.push_back(std::make_shared<const CoreExpression::LocalRead>(node(lambda.span), capture.outer.index,
                                                                             locals_[capture.outer.index].type()));
      }
    }
    if (!body.ok) return {nullptr, type};
    references_[index] = symbol;
    return {std::make_shared<const CoreExpression::Closure>(index, assembly::authoredReference(symbol), nullptr,
                                                            std::move(captures), reifiedArgumentsHere(),
                                                            std::vector<ir::CoreRuntimeType>{}, false, type),
            type};
  }

  LambdaBody lowerLambdaBody(const syntax::Expression::Lambda& lambda, const std::vector<CoreTypePtr>& parameterTypes,
                             const CoreTypePtr& expectedReturn, const std::string& symbol,
                             const std::vector<core::identity::LambdaPathSegment>& path,
                             const std::vector<Capture>* known, const CoreTypePtr& builder = nullptr) {
    BodyLowering inner(program_, unit_);
    inner.parent_ = this;
    inner.self_ = self_;
    inner.current_ = current_;
    inner.containerKey_ = containerKey_;
    inner.path_ = path;
    inner.pushScope();
    if (known) {
      for (const Capture& capture : *known) {
        std::int32_t local = inner.addLocal(capture.outer.name == "this" ? "$this" : capture.outer.name,
                                            capture.outer.type, ir::CoreLocal::Kind::CAPTURE);
        inner.captures_.push_back(Capture{capture.outer, local});
        inner.scopes_.back().push_back(LocalVariable{capture.outer.name, local, capture.outer.type, false, true});
      }
    }
    std::vector<ir::CoreCallableParameter> parameters;
    for (std::size_t i = 0; i < lambda.parameters.size(); ++i) {
      const auto& parameter = lambda.parameters[i];
      std::string name = parameter.underscore ? "_" : parameter.name.text;
      std::int32_t local = inner.addLocal(name, parameterTypes[i], ir::CoreLocal::Kind::PARAMETER);
      if (!parameter.underscore) inner.declare(parameter.name, local, parameterTypes[i], false);
      parameters.emplace_back(name, parameterTypes[i], local, std::vector<ir::CoreInterceptor>{});
    }
    inner.mirrorTypeParameters();
    inner.setReturnType(expectedReturn);
    const syntax::Block& block = *lambda.body;
    std::int32_t blockIndex = inner.node(block.span);
    inner.scopes_.emplace_back();
    std::vector<CoreStatementPtr> statements;
    CoreTypePtr returnType = expectedReturn;
    if (builder) {
      LambdaBody result;
      result.returnType = expectedReturn;
      bool ok = inner.lowerBuilderBody(lambda, builder, expectedReturn, statements);
      inner.scopes_.pop_back();
      result.captures = inner.captures_;
      if (!known && !inner.captures_.empty()) {
        result.redo = true;
        return result;
      }
      if (!ok || !expectedReturn || program_.sink.hasErrors()) return result;
      auto body = std::make_shared<const ir::CoreBlock>(blockIndex, std::move(statements));
      auto definition = inner.finish(std::move(parameters), expectedReturn, body);
      emit(program_, unit_.module, symbol, ir::CoreDefinitionRole::LAMBDA, definition,
           inner.origin(symbol, lambda.span, symbol), inner.references());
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
    if (last && !expectedReturn &&
        (last->is<syntax::Expression::Throw>() || last->is<syntax::Expression::When>() ||
         (last->is<syntax::Expression::If>() && !last->as<syntax::Expression::If>().elseBranch))) {
      last = nullptr;
    }
    std::size_t count = block.statements.size() - (last ? 1 : 0);
    for (std::size_t i = 0; i < count; ++i) {
      if (block.statements[i]) inner.lowerStatement(*block.statements[i], statements);
    }
    bool ok = true;
    if (last) {
      std::int32_t statementIndex = inner.node(block.statements.back()->span);
      Value value = inner.lowerExpression(*last, expectedReturn);
      if (!expectedReturn) {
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
    } else {
      if (!returnType) returnType = voidType();
      if (!isVoid(returnType) && completesNormally(block.statements)) {
        error(Span{block.span.end - 1, block.span.end},
              "the lambda must return a value of type " + typeName(returnType));
        ok = false;
      }
    }
    inner.scopes_.pop_back();
    LambdaBody result;
    result.returnType = returnType;
    result.captures = inner.captures_;
    if (!known && !inner.captures_.empty()) {
      result.redo = true;
      return result;
    }
    if (!ok || !returnType || program_.sink.hasErrors()) return result;
    auto body = std::make_shared<const ir::CoreBlock>(blockIndex, std::move(statements));
    auto definition = inner.finish(std::move(parameters), returnType, body);
    emit(program_, unit_.module, symbol, ir::CoreDefinitionRole::LAMBDA, definition,
         inner.origin(symbol, lambda.span, symbol), inner.references());
    result.ok = true;
    return result;
  }

  // --- function references ----------------------------------------------------------------

  // `::f` (a top-level function) or `o::m` (a method bound to `o`): a
  // Closure of the callable. Overloads are told apart by the expected
  // function type; a generic callable is not referenced.
  Value lowerFunctionReference(const syntax::Expression::FunctionReference& reference, const CoreTypePtr& expected) {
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
        if (method->callableKind == CallableKind::Method) candidates.push_back(method);
      }
    } else {
      bool ambiguous = false;
      candidates = lookupFunctions(program_, unit_, name, reference.name.span, ambiguous);
      if (ambiguous) return {};
    }
    const auto* shape =
        expected ? core::identity::CoreTypeRelations::nonNullable(expected)->as<ir::CoreType::Function>() : nullptr;
    std::vector<FunctionInfo*> fitting;
    for (FunctionInfo* candidate : candidates) {
      if (!candidate->signatureOk || !candidate->returnType) continue;
      if (!shape) {
        fitting.push_back(candidate);
        continue;
      }
      bool same = shape->parameterTypes().size() == candidate->parameters.size();
      for (std::size_t i = 0; same && i < candidate->parameters.size(); ++i) {
        same = candidate->parameters[i].type && *candidate->parameters[i].type == *shape->parameterTypes()[i];
      }
      if (same) fitting.push_back(candidate);
    }
    if (candidates.empty()) {
      error(reference.name.span, "unknown name " + name);
      return {};
    }
    if (fitting.size() != 1) {
      error(reference.name.span, fitting.empty() ? "no function " + name + " fits " + typeName(expected)
                                                 : "ambiguous reference to " + name + ": give the function type");
      return {};
    }
    FunctionInfo& target = *fitting.front();
    if (!target.typeParameters.empty() || (target.owner && !target.owner->typeParameters.empty())) {
      error(reference.name.span, "a generic function cannot be referred to: wrap it in a lambda");
      return {};
    }
    CoreTypePtr result = resultTypeOf(target, reference.name.span);
    if (!result) return {};
    std::vector<CoreTypePtr> parameterTypes;
    for (const auto& parameter : target.parameters) parameterTypes.push_back(parameter.type);
    auto type = std::make_shared<const ir::CoreType::Function>(result, std::move(parameterTypes),
                                                               ir::CoreNullability::NON_NULL);
    if (reference.receiver && !receiver.node) return {nullptr, type};
    bool isVirtual = target.owner && !target.isPrivate;
    const std::string& symbol = isVirtual ? target.slot->symbol : target.symbol;
    references_[index] = symbol;
    return {std::make_shared<const CoreExpression::Closure>(
                index, assembly::authoredReference(symbol), reference.receiver ? receiver.node : nullptr,
                std::vector<CoreExpressionPtr>{}, std::vector<ir::CoreRuntimeType>{},
                std::vector<ir::CoreRuntimeType>{}, isVirtual, type),
            type};
  }

  // --- builder blocks -------------------------------------------------------------------

  // A builder block's body: `val $resultBuilder = B()`, each expression
  // statement (also inside if, when and for bodies) as
  // `$resultBuilder.add(e)`, then `return $resultBuilder.finish()`. The
  // added nodes carry the block's span with expansion numbers of their own.
  bool lowerBuilderBody(const syntax::Expression::Lambda& lambda, const CoreTypePtr& builder,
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
    context.explicitArguments = argumentsOf(builder);
    auto chosen = choose(constructors, {}, true, type->name, span, &context);
    if (!chosen) return false;
    references_[constructIndex] = chosen->function->symbol;
    auto construct = std::make_shared<const CoreExpression::Construct>(
        constructIndex, assembly::authoredReference(type->symbol),
        assembly::authoredReference(chosen->function->symbol), runtimeType(builder), std::vector<ir::CoreArgument>{},
        builder);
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
    if (!expect(resultType, Value{nullptr, result}, span)) return false;
    std::string symbol = finish.callableKind == CallableKind::InterfaceMethod ? finish.signatureSymbol
                         : finish.isPrivate                                   ? finish.symbol
                                                                              : finish.slot->symbol;
    references_[finishIndex] = symbol;
    CoreExpressionPtr call;
    if (finish.callableKind == CallableKind::InterfaceMethod) {
      call = std::make_shared<const CoreExpression::InterfaceCall>(
          finishIndex, assembly::authoredReference(symbol), receiver, std::vector<ir::CoreArgument>{},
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

  // One expression statement of a builder block: `$resultBuilder.add(e)`.
  void lowerBuilderAdd(const syntax::Statement::Expression& statement, std::vector<CoreStatementPtr>& out) {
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
    if (adders.size() == 1 && adders.front()->parameters.size() == 1) {
      Inference inference = inferenceFor(*adders.front(), context);
      expected = applyBindings(adders.front()->parameters.front().type, inference.bindings);
    }
    Value element = lowerExpression(*statement.expression, expected);
    auto& synthetic = syntheticArguments_.emplace_back();
    synthetic.span = statement.expression->span;
    std::vector<Argument> arguments{Argument{&synthetic, element, false}};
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
      const std::string& symbol = add.isPrivate ? add.symbol : add.slot->symbol;
      references_[callIndex] = symbol;
      call = std::make_shared<const CoreExpression::Call>(
          callIndex, assembly::authoredReference(symbol), receiver, std::move(callArguments),
          runtimeTypes(chosen->ownArguments()),
          add.isPrivate ? runtimeTypes(chosen->receiverArguments()) : std::vector<ir::CoreRuntimeType>{},
          !add.isPrivate, false, result);
    }
    out.push_back(std::make_shared<const CoreStatement::ExpressionStatement>(index, call));
  }

  // --- calls --------------------------------------------------------------------------

  struct Argument {
    const syntax::Argument* syntax;
    Value value;
    // A trailing lambda: it goes to the last parameter of a function type.
    bool trailing = false;
  };

  // What a call knows of its callee's type parameters before the
  // arguments speak: the receiver's type (whose arguments bind the owner's
  // parameters), type arguments written at the call, and the expected type.
  struct CallContext {
    TypeInfo* receiver = nullptr;
    std::vector<CoreTypePtr> receiverArguments;
    std::vector<CoreTypePtr> explicitArguments;
    CoreTypePtr expected;
  };

  // The type parameters of a candidate and what is known of them: indexes
  // in [from, to) are inferred; those below `from` come with the receiver.
  struct Inference {
    std::map<std::int32_t, CoreTypePtr> bindings;
    std::int32_t from = 0;
    std::int32_t to = 0;
    CoreTypePtr expected;
  };

  // The arguments of `type` seen as the arguments of `owner`, one of its
  // parents or interfaces (`IntBox` seen as `Box<Integer>`).
  std::optional<std::vector<CoreTypePtr>> argumentsAs(TypeInfo* type, const std::vector<CoreTypePtr>& arguments,
                                                      TypeInfo* owner, int depth = 0) const {
    if (!type || depth > 64) return std::nullopt;
    if (type == owner) return arguments;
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
    for (std::size_t i = 0; i < type->interfaces.size() && i < type->interfaceTypes.size(); ++i) {
      if (auto found = argumentsAs(type->interfaces[i], lift(type->interfaceTypes[i]), owner, depth + 1)) return found;
    }
    return std::nullopt;
  }

  // `type` with the parameters 0..n-1 replaced by `arguments`; those beyond
  // stay.
  static CoreTypePtr applyArguments(const CoreTypePtr& type, const std::vector<CoreTypePtr>& arguments) {
    if (!type || arguments.empty()) return type;
    return type->substitute(ir::openListSubstitutions(arguments));
  }

  // `type` with the bound parameters replaced; an unbound one becomes the
  // unknown type.
  static CoreTypePtr applyBindings(const CoreTypePtr& type, const std::map<std::int32_t, CoreTypePtr>& bindings) {
    if (!type) return type;
    return type->substitute([&bindings](std::int32_t index) -> CoreTypePtr {
      auto found = bindings.find(index);
      return found == bindings.end() ? ir::WellKnownTypes::existentialType() : found->second;
    });
  }

  // Binds the parameters in [from, to) that `pattern` mentions so that it
  // reads as `actual`, where the two have the same shape.
  static void bind(const CoreTypePtr& pattern, const CoreTypePtr& actual, Inference& inference) {
    if (!pattern || !actual || isNullType(actual) || isVoid(actual)) return;
    switch (pattern->kind()) {
      case ir::CoreType::Kind::PARAMETER: {
        const auto& parameter = *pattern->as<ir::CoreType::Parameter>();
        if (parameter.index() < inference.from || parameter.index() >= inference.to) return;
        if (inference.bindings.count(parameter.index())) return;
        if (actual->kind() == ir::CoreType::Kind::SPECIAL) return;
        inference.bindings[parameter.index()] = parameter.nullability() == ir::CoreNullability::NULLABLE
                                                    ? core::identity::CoreTypeRelations::nonNullable(actual)
                                                    : actual;
        return;
      }
      case ir::CoreType::Kind::DECLARED: {
        const auto* other = actual->as<ir::CoreType::Declared>();
        const auto& declared = *pattern->as<ir::CoreType::Declared>();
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

  // What the call knows of `candidate`'s type parameters before its
  // arguments are matched.
  Inference inferenceFor(const FunctionInfo& candidate, const CallContext& context) const {
    Inference inference;
    inference.expected = context.expected;
    if (candidate.callableKind == CallableKind::Constructor) {
      // A construction infers the type's own parameters.
      inference.to = candidate.owner ? static_cast<std::int32_t>(candidate.owner->typeParameters.size()) : 0;
      for (std::size_t i = 0; i < context.explicitArguments.size(); ++i) {
        inference.bindings[static_cast<std::int32_t>(i)] = context.explicitArguments[i];
      }
      return inference;
    }
    std::int32_t receiverCount =
        candidate.owner ? static_cast<std::int32_t>(candidate.owner->typeParameters.size()) : 0;
    inference.from = receiverCount;
    inference.to = receiverCount + static_cast<std::int32_t>(candidate.typeParameters.size());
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

  // Maps the arguments onto the candidate's parameters: for each argument
  // the parameter it goes to; empty when the candidate is not applicable.
  // Infers the candidate's type parameters from the arguments on the way.
  std::optional<std::vector<std::int32_t>> mapArguments(const FunctionInfo& candidate,
                                                        const std::vector<Argument>& arguments, bool& usesDefault,
                                                        Inference& inference) const {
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
        if (positional < candidate.parameters.size()) parameter = static_cast<std::int32_t>(positional);
        ++positional;
      }
      if (argument.trailing) parameter = trailingParameter(candidate);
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
    if (inference.expected && produced) {
      bind(produced, core::identity::CoreTypeRelations::nonNullable(inference.expected), inference);
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      const CoreTypePtr& type = candidate.parameters[mapping[i]].type;
      const Value& value = arguments[i].value;
      if (value.type && type) {
        if (isVoid(value.type)) return std::nullopt;
        if (!assignable(applyBindings(type, inference.bindings), value.type)) return std::nullopt;
      }
    }
    usesDefault = false;
    for (std::size_t i = 0; i < candidate.parameters.size(); ++i) {
      if (given[i]) continue;
      if (candidate.parameters[i].defaultSymbol.empty()) return std::nullopt;
      usesDefault = true;
    }
    return mapping;
  }

  bool moreSpecific(const FunctionInfo& a, const FunctionInfo& b) const {
    // Parameters correspond by position; lists of different lengths are
    // compared on their common part.
    std::size_t count = std::min(a.parameters.size(), b.parameters.size());
    for (std::size_t i = 0; i < count; ++i) {
      if (!a.parameters[i].type || !b.parameters[i].type) return false;
      if (!program_.relations.isAssignable(b.parameters[i].type, a.parameters[i].type)) return false;
    }
    return true;
  }

  // --- classes, members and patterns ------------------------------------------------

  void setSelf(TypeInfo* self, FunctionInfo* current, bool constructor) {
    self_ = self;
    current_ = current;
    constructor_ = constructor;
  }
  const std::set<std::string>& assignedFields() const { return assignedFields_; }

  std::string typeName(const CoreTypePtr& type) const { return semantic::typeName(type, &program_); }

  CoreExpressionPtr thisRead(Span span) {
    std::int32_t local = 0;
    if (parent_) {
      if (const LocalVariable* captured = findLocal("this")) local = captured->index;
    }
    return std::make_shared<const CoreExpression::LocalRead>(node(span), local, self_->selfType);
  }

  static FieldInfo* findField(TypeInfo* type, const std::string& name) {
    for (TypeInfo* t = type; t; t = t->parent) {
      for (auto& field : t->fields) {
        if (field->name == name) return field.get();
      }
    }
    return nullptr;
  }

  bool fieldVisible(const FieldInfo& field) const { return !field.isPrivate || self_ == field.owner; }

  static ir::CoreFieldReference fieldReference(const FieldInfo& field) {
    return ir::CoreFieldReference(assembly::authoredReference(field.owner->symbol), field.ordinal);
  }

  // The methods a member call on a value of `type` can reach, most derived
  // first; an overridden method is reached through its override.
  std::vector<FunctionInfo*> methodsOf(TypeInfo* type, const std::string& name) const {
    std::vector<FunctionInfo*> result;
    // A method hides one of a parent or interface with the same parameter
    // types, those read with the arguments `type` gives its owner.
    auto seenFrom = [&](const FunctionInfo* method, const CoreTypePtr& parameter) {
      if (!method->owner || method->owner == type || method->owner->typeParameters.empty()) return parameter;
      auto arguments = argumentsAs(type, argumentsOf(type->selfType), method->owner);
      return arguments ? applyArguments(parameter, *arguments) : parameter;
    };
    auto hides = [&](FunctionInfo* candidate) {
      for (FunctionInfo* present : result) {
        if (present->parameters.size() != candidate->parameters.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < present->parameters.size(); ++i) {
          const auto& a = present->parameters[i].type;
          const auto& b = candidate->parameters[i].type;
          if (!a || !b || !(*seenFrom(present, a) == *seenFrom(candidate, b))) same = false;
        }
        if (same) return true;
      }
      return false;
    };
    for (TypeInfo* t = type; t; t = t->parent) {
      for (FunctionInfo* method : t->methods) {
        if (method->name != name || (method->isPrivate && self_ != t) || hides(method)) continue;
        result.push_back(method);
      }
    }
    std::vector<TypeInfo*> queue;
    for (TypeInfo* t = type; t; t = t->parent) {
      if (t->kind == TypeInfo::Kind::Interface) queue.push_back(t);
      queue.insert(queue.end(), t->interfaces.begin(), t->interfaces.end());
    }
    std::set<TypeInfo*> seen;
    for (std::size_t i = 0; i < queue.size(); ++i) {
      TypeInfo* interface = queue[i];
      if (!seen.insert(interface).second) continue;
      for (FunctionInfo* method : interface->methods) {
        if (method->name == name && !hides(method)) result.push_back(method);
      }
      queue.insert(queue.end(), interface->interfaces.begin(), interface->interfaces.end());
    }
    return result;
  }

  // A type name at the head of a member expression (`Shape.Circle`): the
  // type, when the name is no value in scope.
  TypeInfo* typeNamed(const syntax::Expression* expression) {
    if (!expression || !expression->is<syntax::Expression::Name>()) return nullptr;
    const auto& name = expression->as<syntax::Expression::Name>();
    if (findLocal(name.name.text) || (self_ && findField(self_, name.name.text))) return nullptr;
    return lookupType(program_, unit_, name.name.text);
  }

  const VariantInfo* variantOf(TypeInfo& enumeration, const std::string& name) const {
    for (const auto& variant : enumeration.variants) {
      if (variant.name == name) return &variant;
    }
    return nullptr;
  }

  // The receiver's type for a member access, reported when it may be null
  // and the access is not null-safe.
  CoreTypePtr memberReceiverType(const Value& receiver, bool nullSafe, Span span) {
    if (!receiver.type) return nullptr;
    if (isVoid(receiver.type) || isNullType(receiver.type)) {
      error(span, "a " + typeName(receiver.type) + " value has no members");
      return nullptr;
    }
    if (receiver.type->isNullable() && !nullSafe) {
      error(span, "a value of type " + typeName(receiver.type) + " may be null: use ?. or test it first");
      return nullptr;
    }
    return core::identity::CoreTypeRelations::nonNullable(receiver.type);
  }

  static const core::abi::BuiltinContracts::TypeDefinition* contractOf(const CoreTypePtr& type) {
    std::string name = builtinName(type);
    if (name.empty()) return nullptr;
    return core::abi::BuiltinContracts::type(name.substr(name.rfind('.') + 1));
  }

  // A field's type as a value of `receiverType` has it.
  CoreTypePtr fieldTypeIn(const FieldInfo& field, const CoreTypePtr& receiverType) const {
    if (!field.type || field.owner->typeParameters.empty()) return field.type;
    auto arguments = argumentsAs(userTypeOf(program_, receiverType), argumentsOf(receiverType), field.owner);
    return arguments ? applyArguments(field.type, *arguments) : field.type;
  }

  Value lowerMember(const syntax::Expression::Member& member, const CoreTypePtr& expected) {
    if (TypeInfo* type = typeNamed(member.receiver.get())) {
      if (type->kind != TypeInfo::Kind::Enum) {
        error(member.span, "type " + type->name + " is no value");
        return {};
      }
      const VariantInfo* variant = variantOf(*type, member.name.text);
      if (!variant) {
        error(member.name.span, "enum " + type->name + " has no variant " + member.name.text);
        return {};
      }
      if (!variant->fields.empty()) {
        error(member.span, "variant " + variant->name + " needs its fields");
        return {};
      }
      // A generic enum's type arguments are written or expected.
      CoreTypePtr made = type->selfType;
      if (!type->typeParameters.empty()) {
        auto written = writtenTypeArguments(member.receiver->as<syntax::Expression::Name>().typeArguments);
        if (!written) return {};
        CoreTypePtr plain = expected ? core::identity::CoreTypeRelations::nonNullable(expected) : nullptr;
        if (written->size() == type->typeParameters.size()) {
          made = applyArguments(type->selfType, *written);
        } else if (plain && userTypeOf(program_, plain) == type) {
          made = plain;
        } else {
          error(member.span, "the type arguments of " + type->name + " cannot be inferred here: write them");
          return {};
        }
      }
      references_[nextNode_] = type->symbol;
      return {std::make_shared<const CoreExpression::EnumConstruct>(
                  node(member.span), assembly::authoredReference(type->symbol), variant->name, runtimeType(made),
                  std::vector<ir::CoreArgument>{}, made),
              made};
    }
    if (member.receiver && member.receiver->is<syntax::Expression::Super>()) {
      error(member.span, "super stands only before a method call");
      return {};
    }
    std::int32_t index = node(member.span);
    Value receiver = lowerExpression(member.receiver.get(), nullptr);
    CoreTypePtr type = memberReceiverType(receiver, member.nullSafe, spanOf(member.receiver));
    if (!type) return {};
    if (TypeInfo* user = userTypeOf(program_, type)) {
      FieldInfo* field = user->isAggregate() ? findField(user, member.name.text) : nullptr;
      if (!field || !fieldVisible(*field)) {
        error(member.name.span, typeName(type) + " has no field " + member.name.text);
        return {};
      }
      if (!field->type) return {};
      CoreTypePtr seen = fieldTypeIn(*field, type);
      CoreTypePtr result = member.nullSafe ? seen->asNullable() : seen;
      if (!receiver.node) return {nullptr, result};
      return {std::make_shared<const CoreExpression::FieldRead>(index, receiver.node, fieldReference(*field),
                                                                member.nullSafe, result),
              result};
    }
    if (const auto* contract = contractOf(type)) {
      for (const auto& candidate : contract->members()) {
        if (candidate.symbol().kind() != core::abi::BuiltinContracts::SymbolKind::FIELD ||
            candidate.symbol().name() != member.name.text) {
          continue;
        }
        CoreTypePtr result = builtinMemberType(candidate.symbol().type(), type);
        if (!result) break;
        if (member.nullSafe) result = result->asNullable();
        if (!receiver.node) return {nullptr, result};
        return {std::make_shared<const CoreExpression::Intrinsic>(index, candidate.intrinsic(), receiver.node,
                                                                  std::vector<ir::CoreArgument>{}, std::nullopt,
                                                                  std::vector<CoreTypePtr>{}, member.nullSafe, result),
                result};
      }
    }
    error(member.name.span, typeName(type) + " has no field " + member.name.text);
    return {};
  }

  // The index of the parameter a trailing lambda goes to: the last one of
  // a function type; -1 without one.
  std::int32_t trailingParameter(const FunctionInfo& candidate) const {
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

  // The builder type `B` of a parameter annotated `@BuildWith(B::class)`
  // (the annotation type of the package std.build), or null.
  CoreTypePtr builderOf(const FunctionInfo& candidate, std::int32_t position) const {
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

  // The type a lambda argument is lowered against: the function type of
  // the parameter it goes to, when every candidate that can take it there
  // agrees on one.
  CoreTypePtr lambdaExpectation(const std::vector<FunctionInfo*>* candidates, std::size_t positional,
                                const syntax::Argument* argument, bool trailing, std::optional<std::size_t> arity,
                                const std::vector<Argument>& previous, const CallContext* context) const {
    if (!candidates) return nullptr;
    CoreTypePtr found;
    for (FunctionInfo* candidate : *candidates) {
      if (!candidate->signatureOk) continue;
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
      CoreTypePtr type = applyBindings(candidate->parameters[parameter].type, inference.bindings);
      if (arity) {
        const auto* function = core::identity::CoreTypeRelations::nonNullable(type)->as<ir::CoreType::Function>();
        if (!function || function->parameterTypes().size() != *arity) continue;
      }
      if (!found) {
        found = type;
      } else if (!(*found == *type)) {
        return nullptr;
      }
    }
    return found;
  }

  static const syntax::Expression::Lambda* lambdaOf(const syntax::Expression* expression) {
    while (expression && expression->is<syntax::Expression::Parenthesized>()) {
      expression = expression->as<syntax::Expression::Parenthesized>().inner.get();
    }
    return expression && expression->is<syntax::Expression::Lambda>() ? &expression->as<syntax::Expression::Lambda>()
                                                                      : nullptr;
  }

  // The written arguments, then the trailing lambda. A lambda is lowered
  // against the function type its parameter has in the candidates.
  std::vector<Argument> lowerArguments(const syntax::Expression::Call& call, bool& ok,
                                       const std::vector<FunctionInfo*>* candidates = nullptr,
                                       const CallContext* context = nullptr,
                                       const Argument* receiverArgument = nullptr) {
    std::vector<Argument> arguments;
    bool seenNamed = false;
    std::size_t positional = 0;
    if (receiverArgument) {
      arguments.push_back(*receiverArgument);
      positional = 1;
    }
    if (call.arguments) {
      for (const auto& argument : call.arguments->arguments) {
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
          expected = lambdaExpectation(candidates, positional, &argument, false, lambda->parameters.size(), arguments,
                                       context);
        } else if (argument.value && (argument.value->is<syntax::Expression::List>() ||
                                      argument.value->is<syntax::Expression::FunctionReference>())) {
          expected = lambdaExpectation(candidates, positional, &argument, false, std::nullopt, arguments, context);
        }
        if (!argument.name) ++positional;
        Value value = lowerExpression(argument.value.get(), expected);
        if (!value.node) ok = false;
        arguments.push_back(Argument{&argument, std::move(value)});
      }
    }
    if (call.trailingLambda) {
      auto& synthetic = syntheticArguments_.emplace_back();
      synthetic.span = call.trailingLambda->span;
      const auto* lambda = lambdaOf(call.trailingLambda.get());
      CoreTypePtr expected =
          lambda ? lambdaExpectation(candidates, 0, &synthetic, true, lambda->parameters.size(), arguments, context)
                 : nullptr;
      // A trailing lambda for a @BuildWith parameter is a builder block.
      CoreTypePtr builder;
      bool agreed = candidates && !candidates->empty();
      for (std::size_t i = 0; agreed && i < candidates->size(); ++i) {
        const FunctionInfo& candidate = *(*candidates)[i];
        std::int32_t parameter = trailingParameter(candidate);
        CoreTypePtr own = parameter >= 0 ? builderOf(candidate, parameter) : nullptr;
        if (!own || (builder && !(*builder == *own))) agreed = false;
        builder = own;
      }
      Value value = lambda && agreed && builder ? lowerLambda(*lambda, expected, builder)
                                                : lowerExpression(call.trailingLambda.get(), expected);
      if (!value.node) ok = false;
      arguments.push_back(Argument{&synthetic, std::move(value), true});
    }
    return arguments;
  }

  // `f(a)` where `f` yields a function value: Invoke(f, arguments).
  Value lowerInvoke(const syntax::Expression::Call& call, const syntax::Expression& callee) {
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
      error(call.span, "a function of type " + typeName(function.type) + " takes " + std::to_string(count) +
                           " argument" + (count == 1 ? "" : "s") + ", found " + std::to_string(values.size()));
      ok = false;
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
    if (!ok) return {nullptr, result};
    return {std::make_shared<const CoreExpression::Invoke>(index, function.node, std::move(arguments), result), result};
  }

  struct Chosen {
    FunctionInfo* function;
    std::vector<std::int32_t> mapping;
    Inference inference;

    // A type of the callee's signature as this call sees it.
    CoreTypePtr seen(const CoreTypePtr& type) const { return applyBindings(type, inference.bindings); }
    // The run-time types of the callee's own type parameters.
    std::vector<CoreTypePtr> ownArguments() const {
      std::vector<CoreTypePtr> result;
      for (std::int32_t k = inference.from; k < inference.to; ++k) result.push_back(inference.bindings.at(k));
      return result;
    }
    // The receiver type's arguments as the callee's owner names them.
    std::vector<CoreTypePtr> receiverArguments() const {
      std::vector<CoreTypePtr> result;
      for (std::int32_t k = 0; k < inference.from; ++k) result.push_back(inference.bindings.at(k));
      return result;
    }
    // All of them, the receiver's first (what a default value takes).
    std::vector<CoreTypePtr> allArguments() const {
      std::vector<CoreTypePtr> result;
      for (std::int32_t k = 0; k < inference.to; ++k) {
        auto found = inference.bindings.find(k);
        result.push_back(found == inference.bindings.end() ? ir::WellKnownTypes::existentialType() : found->second);
      }
      return result;
    }
  };

  std::vector<ir::CoreRuntimeType> runtimeTypes(const std::vector<CoreTypePtr>& types) const {
    std::vector<ir::CoreRuntimeType> result;
    for (const auto& type : types) result.push_back(runtimeType(type));
    return result;
  }

  std::optional<Chosen> choose(const std::vector<FunctionInfo*>& candidates, const std::vector<Argument>& arguments,
                               bool argumentsOk, const std::string& name, Span span,
                               const CallContext* callContext = nullptr) {
    CallContext none;
    const CallContext& context = callContext ? *callContext : none;
    struct Applicable {
      FunctionInfo* function;
      std::vector<std::int32_t> mapping;
      bool usesDefault;
      Inference inference;
    };
    std::vector<Applicable> applicable;
    for (FunctionInfo* candidate : candidates) {
      if (!candidate->signatureOk) continue;
      bool usesDefault = false;
      Inference inference = inferenceFor(*candidate, context);
      if (auto mapping = mapArguments(*candidate, arguments, usesDefault, inference)) {
        applicable.push_back(Applicable{candidate, std::move(*mapping), usesDefault, std::move(inference)});
      }
    }
    bool anyBroken = std::any_of(candidates.begin(), candidates.end(),
                                 [](const FunctionInfo* function) { return !function->signatureOk; });
    if (applicable.empty()) {
      if (!anyBroken && argumentsOk) error(span, "no function " + name + " accepts these arguments");
      return std::nullopt;
    }
    std::vector<Applicable> best;
    for (const Applicable& a : applicable) {
      bool wins = true;
      for (const Applicable& b : applicable) {
        if (&a != &b && !moreSpecific(*a.function, *b.function)) wins = false;
      }
      if (wins) best.push_back(a);
    }
    if (best.size() > 1) {
      std::vector<Applicable> withoutDefaults;
      for (const Applicable& a : best) {
        if (!a.usesDefault) withoutDefaults.push_back(a);
      }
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
      const TypeParameterInfo& parameter = (*declared)[static_cast<std::size_t>(k - found.inference.from)];
      auto binding = found.inference.bindings.find(k);
      if (binding == found.inference.bindings.end()) {
        error(span, "the type argument " + parameter.name + " of " + name + " cannot be inferred: write it");
        return std::nullopt;
      }
      if (parameter.bound) {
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

  // The written arguments with their parameter indexes, then (unless the
  // callee computes them itself) the defaults of the left-out parameters.
  std::vector<ir::CoreArgument> callArguments(const Chosen& chosen, const std::vector<Argument>& arguments,
                                              Span callSpan, bool withDefaults,
                                              const std::function<CoreExpressionPtr()>& receiverRead = nullptr) {
    FunctionInfo& target = *chosen.function;
    std::vector<ir::CoreArgument> result;
    std::vector<bool> given(target.parameters.size(), false);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      result.emplace_back(arguments[i].value.node, chosen.mapping[i]);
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
      if (receiverRead && takesReceiver(target)) receiverArgument.emplace_back(receiverRead(), 0);
      result.emplace_back(std::make_shared<const CoreExpression::Call>(
                              defaultIndex, assembly::authoredReference(parameter.defaultSymbol), nullptr,
                              std::move(receiverArgument), runtimeTypes(chosen.allArguments()),
                              std::vector<ir::CoreRuntimeType>{}, false, false, chosen.seen(parameter.type)),
                          static_cast<std::int32_t>(i));
    }
    return result;
  }

  // `Type(arguments)`: a construction.
  // The context of a construction of `type`: its written type arguments
  // and the expected type.
  std::optional<CallContext> constructionContext(TypeInfo& type, const std::vector<syntax::TypePtr>& written,
                                                 const CoreTypePtr& expected, Span span) {
    CallContext context;
    auto arguments = writtenTypeArguments(written);
    if (!arguments) return std::nullopt;
    if (!arguments->empty() && arguments->size() != type.typeParameters.size()) {
      std::size_t count = type.typeParameters.size();
      error(span, "type " + type.name + " takes " + std::to_string(count) + " type argument" + (count == 1 ? "" : "s"));
      return std::nullopt;
    }
    context.explicitArguments = *arguments;
    context.expected = expected;
    return context;
  }

  // The type a construction makes: the type applied to the inferred
  // arguments.
  static CoreTypePtr constructed(const TypeInfo& type, const Chosen& chosen) { return chosen.seen(type.selfType); }

  Value lowerConstruction(const syntax::Expression::Call& call, TypeInfo& type, const syntax::Expression::Name& name,
                          const CoreTypePtr& expected) {
    Span nameSpan = name.span;
    std::int32_t index = node(call.span);
    bool ok = true;
    std::vector<FunctionInfo*> candidates;
    for (FunctionInfo* constructor : type.constructors) {
      if (!constructor->isPrivate || self_ == &type) candidates.push_back(constructor);
    }
    auto context = constructionContext(type, name.typeArguments, expected, nameSpan);
    if (!context) return {};
    std::vector<Argument> arguments = lowerArguments(call, ok, &candidates, &*context);
    if (!type.isAggregate()) {
      error(nameSpan,
            (type.kind == TypeInfo::Kind::Enum ? "enum " : "interface ") + type.name + " cannot be constructed");
      return {};
    }
    auto chosen = choose(candidates, arguments, ok, type.name, nameSpan, &*context);
    if (!chosen) return {};
    CoreTypePtr made = constructed(type, *chosen);
    if (!ok) return {nullptr, made};
    references_[index] = chosen->function->symbol;
    return {std::make_shared<const CoreExpression::Construct>(
                index, assembly::authoredReference(type.symbol), assembly::authoredReference(chosen->function->symbol),
                runtimeType(made), callArguments(*chosen, arguments, call.span, false), made),
            made};
  }

  // `List<T>()`, `StringBuilder()`, `Pair(a, b)`, `Range(a, b)`.
  Value lowerBuiltinConstruction(const syntax::Expression::Call& call, const syntax::Expression::Name& name,
                                 const core::abi::BuiltinContracts::TypeDefinition& contract,
                                 const CoreTypePtr& expected) {
    std::int32_t index = node(call.span);
    bool ok = true;
    std::vector<Argument> arguments = lowerArguments(call, ok);
    if (!contract.constructor()) {
      error(name.span, "type " + name.name.text + " cannot be constructed");
      return {};
    }
    std::size_t count = contract.symbol().typeParameters().size();
    std::vector<CoreTypePtr> typeArguments;
    for (const auto& argument : name.typeArguments) {
      CoreTypePtr resolved = argument ? resolveType(program_, unit_, *argument) : nullptr;
      if (!resolved) return {};
      typeArguments.push_back(resolved);
    }
    const auto& parameters = contract.constructor()->parameters();
    if (typeArguments.empty() && count > 0) {
      // From the expected type, else from the arguments (`Pair(1, "a")`).
      if (expected && builtinName(expected) == std::string(contract.symbol().type().identity())) {
        typeArguments = expected->as<ir::CoreType::Declared>()->arguments();
      } else if (parameters.size() == count && arguments.size() == count) {
        for (std::size_t i = 0; i < count; ++i) {
          if (!arguments[i].value.type) return {};
          typeArguments.push_back(arguments[i].value.type);
        }
      } else {
        error(name.span, "type " + name.name.text + " needs its type arguments here");
        return {};
      }
    }
    if (typeArguments.size() != count) {
      error(name.span, "type " + name.name.text + " takes " + std::to_string(count) + " type arguments");
      return {};
    }
    auto type = std::make_shared<const ir::CoreType::Declared>(
        std::make_shared<const ir::CoreTypeConstructor::Builtin>(
            core::ids::BuiltinTypeId(std::string(contract.symbol().type().identity()))),
        typeArguments, static_cast<ir::CoreValueCategory>(contract.symbol().type().category()),
        ir::CoreNullability::NON_NULL);
    if (arguments.size() != parameters.size()) {
      error(name.span, "no function " + name.name.text + " accepts these arguments");
      return {};
    }
    std::vector<ir::CoreArgument> coreArguments;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      if (arguments[i].syntax->name) {
        error(arguments[i].syntax->span, "a builtin constructor takes positional arguments");
        return {};
      }
      CoreTypePtr parameterType = builtinMemberType(parameters[i].type(), type);
      if (!expect(parameterType, arguments[i].value, arguments[i].syntax->span)) return {};
      coreArguments.emplace_back(arguments[i].value.node, static_cast<std::int32_t>(i));
    }
    if (!ok) return {nullptr, type};
    return {std::make_shared<const CoreExpression::Intrinsic>(index, contract.constructor()->intrinsic(), nullptr,
                                                              std::move(coreArguments), runtimeType(type),
                                                              std::vector<CoreTypePtr>{}, false, type),
            type};
  }

  // `Enum.Variant(arguments)`: arguments in source order with field indexes.
  Value lowerEnumConstruction(const syntax::Expression::Call& call, TypeInfo& type,
                              const syntax::Expression::Member& member, const CoreTypePtr& expected) {
    std::int32_t index = node(call.span);
    bool ok = true;
    const auto& written = member.receiver->as<syntax::Expression::Name>().typeArguments;
    auto context = constructionContext(type, written, expected, member.receiver->span);
    if (!context) return {};
    FunctionInfo shape;
    shape.callableKind = CallableKind::Constructor;
    shape.owner = &type;
    if (const VariantInfo* found = type.kind == TypeInfo::Kind::Enum ? variantOf(type, member.name.text) : nullptr) {
      shape.parameters = found->fields;
    }
    std::vector<FunctionInfo*> shapes{&shape};
    std::vector<Argument> arguments = lowerArguments(call, ok, &shapes, &*context);
    if (type.kind != TypeInfo::Kind::Enum) {
      error(member.span, "type " + type.name + " has no member " + member.name.text);
      return {};
    }
    const VariantInfo* variant = variantOf(type, member.name.text);
    if (!variant) {
      error(member.name.span, "enum " + type.name + " has no variant " + member.name.text);
      return {};
    }
    auto chosen = choose(shapes, arguments, ok, variant->name, member.name.span, &*context);
    if (!chosen) return {};
    CoreTypePtr made = constructed(type, *chosen);
    if (!ok) return {nullptr, made};
    references_[index] = type.symbol;
    return {std::make_shared<const CoreExpression::EnumConstruct>(
                index, assembly::authoredReference(type.symbol), variant->name, runtimeType(made),
                callArguments(*chosen, arguments, call.span, false), made),
            made};
  }

  // `o.m(a)`, `o?.m(a)`, `super.m(a)` and the members of builtin types.
  Value lowerMemberCall(const syntax::Expression::Call& call, const syntax::Expression::Member& member,
                        const CoreTypePtr& expected) {
    if (TypeInfo* type = typeNamed(member.receiver.get())) return lowerEnumConstruction(call, *type, member, expected);
    const std::string& name = member.name.text;
    bool isSuper = member.receiver && member.receiver->is<syntax::Expression::Super>();
    std::int32_t index = node(call.span);
    Value receiver;
    CoreTypePtr type;
    if (isSuper) {
      if (!self_ || !self_->parent || !current_ || current_->callableKind == CallableKind::Constructor) {
        error(member.receiver->span, "super stands only in methods of a class with a parent");
        return {};
      }
      receiver = {thisRead(member.receiver->span), self_->parent->selfType};
      type = self_->parent->selfType;
    } else {
      receiver = lowerExpression(member.receiver.get(), nullptr);
      type = memberReceiverType(receiver, member.nullSafe, spanOf(member.receiver));
    }
    bool ok = true;
    // A value of a type parameter offers the members of its bound.
    CoreTypePtr view = boundView(type);
    TypeInfo* receiverType = userTypeOf(program_, view);
    std::vector<FunctionInfo*> methodCandidates;
    if (receiverType && receiverType->kind != TypeInfo::Kind::Enum) methodCandidates = methodsOf(receiverType, name);
    CallContext context;
    context.receiver = receiverType;
    context.receiverArguments = argumentsOf(view);
    auto written = writtenTypeArguments(member.typeArguments);
    if (!written) return {};
    context.explicitArguments = *written;
    if (type && !isSuper && methodCandidates.empty() && !hasBuiltinMethod(view, name)) {
      bool ambiguous = false;
      std::vector<FunctionInfo*> extensions;
      for (FunctionInfo* function : lookupFunctions(program_, unit_, name, member.name.span, ambiguous)) {
        if (function->extension) extensions.push_back(function);
      }
      if (ambiguous) return {};
      if (!extensions.empty()) return lowerExtensionCall(call, member, index, receiver, extensions, context);
    }
    if (type && member.nullSafe && !methodCandidates.empty() &&
        std::all_of(methodCandidates.begin(), methodCandidates.end(), [](const FunctionInfo* method) {
          return method->isPrivate && method->callableKind == CallableKind::Method;
        })) {
      return lowerNullSafeDirectCall(call, member, index, receiver, type, methodCandidates, context);
    }
    // A method's defaults take the receiver: a receiver that is `this` or a
    // local is read again for them; any other is kept in a local by a Let
    // around the call, so it is evaluated once.
    std::function<CoreExpressionPtr()> receiverRead;
    std::int32_t letLocal = -1;
    std::int32_t letIndex = -1;
    const syntax::Expression* receiverSyntax = member.receiver.get();
    if (receiverType && receiver.type) {
      bool defaults = std::any_of(methodCandidates.begin(), methodCandidates.end(), [](const FunctionInfo* method) {
        return std::any_of(method->parameters.begin(), method->parameters.end(),
                           [](const ParameterInfo& parameter) { return !parameter.defaultSymbol.empty(); });
      });
      Span at = spanOf(member.receiver);
      if (isSuper || (receiverSyntax && receiverSyntax->is<syntax::Expression::This>())) {
        receiverRead = [this, at] { return thisRead(at); };
      } else if (const LocalVariable* local = receiverSyntax && receiverSyntax->is<syntax::Expression::Name>()
                                                  ? findLocal(receiverSyntax->as<syntax::Expression::Name>().name.text)
                                                  : nullptr) {
        std::int32_t localIndex = local->index;
        receiverRead = [this, at, localIndex] {
          return std::make_shared<const CoreExpression::LocalRead>(node(at), localIndex, locals_[localIndex].type());
        };
      } else if (defaults) {
        letIndex = index;
        index = node(call.span);
        letLocal = addLocal("$receiver", receiver.type, ir::CoreLocal::Kind::VARIABLE);
        CoreTypePtr held = receiver.type;
        receiverRead = [this, at, letLocal, held] {
          return std::make_shared<const CoreExpression::LocalRead>(node(at), letLocal, held);
        };
      }
    }
    Value initializer;
    if (letLocal >= 0) {
      initializer = receiver;
      receiver.node = receiverRead();
    }
    // The call built, in the Let that holds its receiver when there is one.
    auto wrap = [&](Value value) -> Value {
      if (letLocal < 0 || !value.node || !initializer.node) return letLocal < 0 ? value : Value{nullptr, value.type};
      return {std::make_shared<const CoreExpression::Let>(letIndex, letLocal, initializer.node, value.node),
              value.type};
    };
    std::vector<Argument> arguments = lowerArguments(call, ok, &methodCandidates, &context);
    if (!type) return {};
    auto nullable = [&](const CoreTypePtr& result) {
      return member.nullSafe && result && !isVoid(result) ? result->asNullable() : result;
    };
    if (receiverType) {
      std::vector<FunctionInfo*>& candidates = methodCandidates;
      if (candidates.empty()) {
        if (name == "toString" && arguments.empty()) return toStringCall(index, receiver, member.nullSafe);
        error(member.name.span, typeName(type) + " has no method " + name);
        return {};
      }
      auto chosen = choose(candidates, arguments, ok, name, member.name.span, &context);
      if (!chosen) return {};
      FunctionInfo& target = *chosen->function;
      CoreTypePtr result = target.returnType ? nullable(chosen->seen(target.returnType)) : nullptr;
      if (!ok || !receiver.node || !target.returnType) return {nullptr, result};
      auto coreArguments = callArguments(*chosen, arguments, call.span, true, receiverRead);
      if (target.callableKind == CallableKind::InterfaceMethod) {
        references_[index] = target.signatureSymbol;
        return wrap({std::make_shared<const CoreExpression::InterfaceCall>(
                         index, assembly::authoredReference(target.signatureSymbol), receiver.node,
                         std::move(coreArguments), runtimeTypes(chosen->ownArguments()), member.nullSafe, result),
                     result});
      }
      bool isVirtual = !isSuper && !target.isPrivate;
      const std::string& symbol = isVirtual ? target.slot->symbol : target.symbol;
      references_[index] = symbol;
      return wrap({std::make_shared<const CoreExpression::Call>(
                       index, assembly::authoredReference(symbol), receiver.node, std::move(coreArguments),
                       runtimeTypes(chosen->ownArguments()),
                       isVirtual ? std::vector<ir::CoreRuntimeType>{} : runtimeTypes(chosen->receiverArguments()),
                       isVirtual, member.nullSafe, result),
                   result});
    }
    if (const auto* contract = contractOf(type)) {
      bool named = false;
      for (const auto& candidate : contract->members()) {
        const auto& symbol = candidate.symbol();
        if (symbol.kind() != core::abi::BuiltinContracts::SymbolKind::METHOD || symbol.name() != name) continue;
        named = true;
        if (!symbol.typeParameters().empty() || symbol.parameters().size() != arguments.size()) continue;
        bool fits = true;
        std::vector<ir::CoreArgument> coreArguments;
        for (std::size_t i = 0; i < arguments.size() && fits; ++i) {
          if (arguments[i].syntax->name && arguments[i].syntax->name->text != symbol.parameters()[i].name())
            fits = false;
          CoreTypePtr parameterType = builtinMemberType(symbol.parameters()[i].type(), type);
          // The error type takes any value (StringBuilder.append).
          if (parameterType && !assignable(parameterType, arguments[i].value.type)) fits = false;
          if (arguments[i].value.type && isVoid(arguments[i].value.type)) fits = false;
          coreArguments.emplace_back(arguments[i].value.node ? arguments[i].value.node : receiver.node,
                                     static_cast<std::int32_t>(i));
        }
        if (!fits) continue;
        CoreTypePtr result = nullable(builtinMemberType(symbol.type(), type));
        if (!result) break;
        if (!ok || !receiver.node) return {nullptr, result};
        return {std::make_shared<const CoreExpression::Intrinsic>(index, candidate.intrinsic(), receiver.node,
                                                                  std::move(coreArguments), std::nullopt,
                                                                  std::vector<CoreTypePtr>{}, member.nullSafe, result),
                result};
      }
      if (named) {
        if (ok) error(member.name.span, "no function " + name + " accepts these arguments");
        return {};
      }
    }
    if (name == "toString" && arguments.empty()) return toStringCall(index, receiver, member.nullSafe);
    error(member.name.span, typeName(type) + " has no method " + name);
    return {};
  }

  // `o?.m(a)` on a private method, which is called directly: a direct call
  // has no null-safe form, so the receiver is tested first and no argument
  // is evaluated when it is null:
  // Switch(o, [Binding($receiver, T) -> {yield $receiver.m(a)}, _ -> {yield null}]).
  Value lowerNullSafeDirectCall(const syntax::Expression::Call& call, const syntax::Expression::Member& member,
                                std::int32_t index, const Value& receiver, const CoreTypePtr& type,
                                const std::vector<FunctionInfo*>& candidates, const CallContext& context) {
    std::int32_t local = addLocal("$receiver", type, ir::CoreLocal::Kind::VARIABLE);
    std::int32_t blockIndex = node(call.span);
    std::int32_t statementIndex = node(call.span);
    std::int32_t callIndex = node(call.span);
    auto read = std::make_shared<const CoreExpression::LocalRead>(node(spanOf(member.receiver)), local, type);
    bool ok = receiver.node != nullptr;
    std::vector<Argument> arguments = lowerArguments(call, ok, &candidates, &context);
    auto chosen = choose(candidates, arguments, ok, member.name.text, member.name.span, &context);
    if (!chosen) return {};
    FunctionInfo& target = *chosen->function;
    if (!target.returnType) return {};
    CoreTypePtr result = chosen->seen(target.returnType);
    bool yields = !isVoid(result);
    CoreTypePtr switchType = yields ? result->asNullable() : voidType();
    Span at = spanOf(member.receiver);
    auto coreArguments = callArguments(*chosen, arguments, call.span, true, [this, at, local, type] {
      return std::make_shared<const CoreExpression::LocalRead>(node(at), local, type);
    });
    std::int32_t elseIndex = node(call.span);
    std::vector<CoreStatementPtr> elseStatements;
    if (yields) {
      std::int32_t yieldIndex = node(call.span);
      elseStatements.push_back(std::make_shared<const CoreStatement::YieldStatement>(
          yieldIndex, std::make_shared<const CoreExpression::NullLiteral>(node(call.span), nullType())));
    }
    if (!ok) return {nullptr, switchType};
    references_[callIndex] = target.symbol;
    auto direct = std::make_shared<const CoreExpression::Call>(
        callIndex, assembly::authoredReference(target.symbol), read, std::move(coreArguments),
        runtimeTypes(chosen->ownArguments()), runtimeTypes(chosen->receiverArguments()), false, false, result);
    CoreStatementPtr statement =
        yields ? CoreStatementPtr(std::make_shared<const CoreStatement::YieldStatement>(statementIndex, direct))
               : CoreStatementPtr(std::make_shared<const CoreStatement::ExpressionStatement>(statementIndex, direct));
    std::vector<ir::CoreSwitchCase> cases;
    cases.emplace_back(std::make_shared<const ir::CorePattern::Binding>(local, runtimeType(type)),
                       std::make_shared<const ir::CoreBlock>(blockIndex, std::vector<CoreStatementPtr>{statement}));
    cases.emplace_back(ir::CorePattern::Wildcard::instance(),
                       std::make_shared<const ir::CoreBlock>(elseIndex, std::move(elseStatements)));
    return {std::make_shared<const CoreExpression::Switch>(index, receiver.node, std::move(cases), switchType),
            switchType};
  }

  bool hasBuiltinMethod(const CoreTypePtr& type, const std::string& name) const {
    if (name == "toString") return true;
    const auto* contract = contractOf(type);
    if (!contract) return false;
    return std::any_of(contract->members().begin(), contract->members().end(), [&](const auto& member) {
      return member.symbol().kind() == core::abi::BuiltinContracts::SymbolKind::METHOD &&
             member.symbol().name() == name;
    });
  }

  // `o.f(a)` where `f` is an extension function: the call `f(o, a)`, the
  // receiver its first argument.
  Value lowerExtensionCall(const syntax::Expression::Call& call, const syntax::Expression::Member& member,
                           std::int32_t index, const Value& receiver, const std::vector<FunctionInfo*>& candidates,
                           CallContext context) {
    if (member.nullSafe) {
      error(member.span, "an extension function cannot be called with ?.: test the value first");
      return {};
    }
    context.receiver = nullptr;
    context.receiverArguments.clear();
    auto& synthetic = syntheticArguments_.emplace_back();
    synthetic.span = spanOf(member.receiver);
    Argument first{&synthetic, receiver, false};
    bool ok = receiver.node != nullptr;
    std::vector<Argument> arguments = lowerArguments(call, ok, &candidates, &context, &first);
    auto chosen = choose(candidates, arguments, ok, member.name.text, member.name.span, &context);
    if (!chosen) return {};
    FunctionInfo& target = *chosen->function;
    CoreTypePtr result = resultTypeOf(target, member.name.span);
    if (result) result = chosen->seen(result);
    if (!ok || !result) return {nullptr, result};
    std::vector<ir::CoreArgument> coreArguments = callArguments(*chosen, arguments, call.span, true);
    references_[index] = target.symbol;
    return {std::make_shared<const CoreExpression::Call>(index, assembly::authoredReference(target.symbol), nullptr,
                                                         std::move(coreArguments), runtimeTypes(chosen->ownArguments()),
                                                         std::vector<ir::CoreRuntimeType>{}, false, false, result),
            result};
  }

  Value toStringCall(std::int32_t index, const Value& receiver, bool nullSafe) {
    CoreTypePtr result = nullSafe ? stringType()->asNullable() : stringType();
    if (!receiver.node) return {nullptr, result};
    return {std::make_shared<const CoreExpression::Intrinsic>(index, core::abi::IntrinsicId::TO_STRING, receiver.node,
                                                              std::vector<ir::CoreArgument>{}, std::nullopt,
                                                              std::vector<CoreTypePtr>{}, nullSafe, result),
            result};
  }

  // A call of a method of `this` by its simple name.
  Value lowerThisCall(const syntax::Expression::Call& call, const syntax::Expression::Name& name,
                      std::vector<FunctionInfo*> candidates) {
    std::int32_t index = node(call.span);
    CoreExpressionPtr receiver = thisRead(name.span);
    CallContext context;
    context.receiver = self_;
    context.receiverArguments = argumentsOf(self_->selfType);
    auto written = writtenTypeArguments(name.typeArguments);
    if (!written) return {};
    context.explicitArguments = *written;
    bool ok = true;
    std::vector<Argument> arguments = lowerArguments(call, ok, &candidates, &context);
    auto chosen = choose(candidates, arguments, ok, name.name.text, name.span, &context);
    if (!chosen) return {};
    FunctionInfo& target = *chosen->function;
    CoreTypePtr result = target.returnType ? chosen->seen(target.returnType) : nullptr;
    if (!ok || !result) return {nullptr, result};
    Span at = name.span;
    auto coreArguments = callArguments(*chosen, arguments, call.span, true, [this, at] { return thisRead(at); });
    if (target.callableKind == CallableKind::InterfaceMethod) {
      references_[index] = target.signatureSymbol;
      return {std::make_shared<const CoreExpression::InterfaceCall>(
                  index, assembly::authoredReference(target.signatureSymbol), receiver, std::move(coreArguments),
                  runtimeTypes(chosen->ownArguments()), false, result),
              result};
    }
    const std::string& symbol = target.isPrivate ? target.symbol : target.slot->symbol;
    references_[index] = symbol;
    return {std::make_shared<const CoreExpression::Call>(
                index, assembly::authoredReference(symbol), receiver, std::move(coreArguments),
                runtimeTypes(chosen->ownArguments()),
                target.isPrivate ? runtimeTypes(chosen->receiverArguments()) : std::vector<ir::CoreRuntimeType>{},
                !target.isPrivate, false, result),
            result};
  }

  // `throw e` inside an expression.
  Value lowerThrowValue(const syntax::Expression::Throw& throwing, const CoreTypePtr& expected) {
    std::int32_t index = node(throwing.span);
    CoreExpressionPtr exception = lowerThrown(throwing);
    CoreTypePtr type = expected ? expected : ir::WellKnownTypes::dynamicType();
    if (!exception) return {nullptr, type};
    return {std::make_shared<const CoreExpression::Unary>(index, CoreUnaryOperator::THROW, exception, type), type};
  }

  CoreExpressionPtr lowerThrown(const syntax::Expression::Throw& throwing) {
    Value value = lowerExpression(throwing.exception.get(), nullptr);
    if (!value.type) return nullptr;
    TypeInfo* type = userTypeOf(program_, value.type);
    if (!type || type->kind != TypeInfo::Kind::Class || value.type->isNullable()) {
      error(spanOf(throwing.exception), "throw needs an object of a class, found " + typeName(value.type));
      return nullptr;
    }
    return value.node;
  }

  // --- patterns -----------------------------------------------------------------------

  ir::CoreRuntimeType runtimeTypeOf(const CoreTypePtr& type) { return runtimeType(type); }

  // A binding of `name` (a fresh local when empty) to values of `type`.
  ir::CorePatternPtr binding(const std::optional<syntax::Identifier>& name, const CoreTypePtr& type, Span span) {
    std::int32_t local = addLocal(name ? name->text : "$is", type, ir::CoreLocal::Kind::VARIABLE);
    if (name) declare(*name, local, type, false);
    (void)span;
    return std::make_shared<const ir::CorePattern::Binding>(local, runtimeTypeOf(type));
  }

  // Lowers a pattern against a value of `subject`; `irrefutable` tells
  // whether it matches every such value. Null after a report.
  ir::CorePatternPtr lowerPattern(const syntax::Pattern& pattern, const CoreTypePtr& subject, bool topLevel,
                                  bool& irrefutable, std::string* variantKey) {
    irrefutable = false;
    switch (pattern.kind()) {
      case syntax::Pattern::Kind::Wildcard: irrefutable = true; return ir::CorePattern::Wildcard::instance();
      case syntax::Pattern::Kind::Binding: {
        const auto& bound = pattern.as<syntax::Pattern::Binding>();
        irrefutable = true;
        if (!subject) return nullptr;
        return binding(bound.name, subject, pattern.span);
      }
      case syntax::Pattern::Kind::TypeTest: {
        const auto& test = pattern.as<syntax::Pattern::TypeTest>();
        CoreTypePtr type = test.type ? resolveType(program_, unit_, *test.type) : nullptr;
        if (!type) return nullptr;
        if (subject && assignable(type, subject)) irrefutable = true;
        return binding(test.binding, type, pattern.span);
      }
      case syntax::Pattern::Kind::Literal: {
        const auto& literal = pattern.as<syntax::Pattern::Literal>();
        const syntax::Expression* expression = literal.literal.get();
        if (expression && expression->is<syntax::Expression::String>()) {
          const auto& text = expression->as<syntax::Expression::String>();
          std::string value;
          for (const auto& part : text.parts) {
            if (part.kind != syntax::StringPart::Kind::Text) {
              error(part.span, "a string pattern holds no templates");
              return nullptr;
            }
            value += part.text;
          }
          if (subject && !assignable(subject->asNullable(), stringType())) {
            error(pattern.span, "type mismatch: expected " + typeName(subject) + ", found String");
            return nullptr;
          }
          return std::make_shared<const ir::CorePattern::Literal>(ir::CoreLiteralValue::ofText(value), stringType());
        }
        if (expression && expression->is<syntax::Expression::Literal>() &&
            expression->as<syntax::Expression::Literal>().literalKind == syntax::LiteralKind::Boolean) {
          if (subject && !assignable(subject->asNullable(), booleanType())) {
            error(pattern.span, "type mismatch: expected " + typeName(subject) + ", found Boolean");
            return nullptr;
          }
          return std::make_shared<const ir::CorePattern::Literal>(
              ir::CoreLiteralValue::ofBoolean(expression->as<syntax::Expression::Literal>().boolean), booleanType());
        }
        error(pattern.span, topLevel ? "number, character and null patterns cannot be mixed with other patterns"
                                     : "number, character and null patterns stand only at the top of a when");
        return nullptr;
      }
      case syntax::Pattern::Kind::Variant: {
        const auto& variantPattern = pattern.as<syntax::Pattern::Variant>();
        TypeInfo* enumeration = userTypeOf(program_, subject);
        const auto& parts = variantPattern.path.parts;
        if (parts.size() > 1) {
          std::string enumName;
          for (std::size_t i = 0; i + 1 < parts.size(); ++i) enumName += (i > 0 ? "." : "") + parts[i].text;
          TypeInfo* named = parts.size() == 2 ? lookupType(program_, unit_, enumName) : nullptr;
          if (!named || named->kind != TypeInfo::Kind::Enum) {
            error(variantPattern.path.span, "unknown enum " + enumName);
            return nullptr;
          }
          if (enumeration != named) {
            error(variantPattern.path.span, "type mismatch: expected " + typeName(subject) + ", found " + named->name);
            return nullptr;
          }
        }
        if (!enumeration || enumeration->kind != TypeInfo::Kind::Enum) {
          if (subject)
            error(variantPattern.path.span, "a variant pattern needs an enum value, found " + typeName(subject));
          return nullptr;
        }
        const VariantInfo* variant = variantOf(*enumeration, parts.back().text);
        if (!variant) {
          error(parts.back().span, "enum " + enumeration->name + " has no variant " + parts.back().text);
          return nullptr;
        }
        if (variantKey) *variantKey = variant->name;
        std::vector<ir::CorePatternPtr> arguments;
        bool all = true;
        if (variantPattern.hasArguments || !variant->fields.empty()) {
          if (variantPattern.arguments.size() != variant->fields.size()) {
            error(pattern.span, "variant " + variant->name + " has " + std::to_string(variant->fields.size()) +
                                    " field" + (variant->fields.size() == 1 ? "" : "s"));
            return nullptr;
          }
          for (std::size_t i = 0; i < variant->fields.size(); ++i) {
            if (!variantPattern.arguments[i]) return nullptr;
            bool inner = false;
            CoreTypePtr fieldType = applyArguments(variant->fields[i].type, argumentsOf(subject));
            auto lowered = lowerPattern(*variantPattern.arguments[i], fieldType, false, inner, nullptr);
            if (!lowered) return nullptr;
            all = all && inner;
            arguments.push_back(lowered);
          }
        }
        irrefutable = all;  // for this variant
        return std::make_shared<const ir::CorePattern::Variant>(variant->name, std::move(arguments));
      }
      case syntax::Pattern::Kind::Error: return nullptr;
    }
    return nullptr;
  }

  static bool isEqualityPattern(const syntax::Pattern* pattern) {
    if (!pattern || !pattern->is<syntax::Pattern::Literal>()) return false;
    const auto* literal = pattern->as<syntax::Pattern::Literal>().literal.get();
    return literal && literal->is<syntax::Expression::Literal>() &&
           literal->as<syntax::Expression::Literal>().literalKind != syntax::LiteralKind::Boolean;
  }

  // `when` as a value (`asValue`) or a statement (type Void, no yields).
  Value lowerWhen(const syntax::Expression::When& when, const CoreTypePtr& expected, bool asValue) {
    bool equality = std::any_of(when.entries.begin(), when.entries.end(),
                                [](const auto& entry) { return isEqualityPattern(entry.pattern.get()); });
    if (equality) return lowerEqualityWhen(when, expected, asValue);
    std::int32_t index = node(when.span);
    Value subject = lowerExpression(when.subject.get(), nullptr);
    if (subject.type && isVoid(subject.type)) {
      error(spanOf(when.subject), "a Void result is no value");
      subject.type = nullptr;
      subject.node = nullptr;
    }
    std::vector<ir::CoreSwitchCase> cases;
    std::vector<CoreTypePtr> types;
    bool exhaustive = false;
    bool allLeave = true;
    bool ok = subject.node != nullptr;
    std::set<std::string> covered;
    bool sawTrue = false;
    bool sawFalse = false;
    for (const auto& entry : when.entries) {
      scopes_.emplace_back();
      ir::CorePatternPtr pattern;
      bool irrefutable = false;
      if (!entry.pattern) {
        pattern = ir::CorePattern::Wildcard::instance();
        irrefutable = true;
      } else {
        std::string key;
        pattern = lowerPattern(*entry.pattern, subject.type, true, irrefutable, &key);
        if (pattern && pattern->kind() == ir::CorePattern::Kind::VARIANT) {
          if (irrefutable) covered.insert(key);
          irrefutable = false;
        }
        if (pattern && pattern->kind() == ir::CorePattern::Kind::LITERAL) {
          const auto& value = pattern->as<ir::CorePattern::Literal>()->value();
          if (value.kind() == ir::CoreLiteralValue::Kind::BOOLEAN) (value.booleanValue() ? sawTrue : sawFalse) = true;
        }
      }
      if (irrefutable) exhaustive = true;
      ir::CoreBlockPtr body;
      if (asValue) {
        CoreTypePtr type;
        bool leaves = false;
        body = lowerValueBlock(entry.body.get(), expected, type, leaves);
        if (!leaves) {
          allLeave = false;
          types.push_back(type);
          if (!type) ok = false;
        }
      } else {
        body = lowerBlock(entry.body.get());
      }
      scopes_.pop_back();
      if (!pattern || !body) {
        ok = false;
        continue;
      }
      cases.emplace_back(pattern, body);
    }
    TypeInfo* enumeration = userTypeOf(program_, subject.type);
    if (enumeration && enumeration->kind == TypeInfo::Kind::Enum && !subject.type->isNullable()) {
      bool all = !enumeration->variants.empty();
      for (const auto& variant : enumeration->variants) all = all && covered.count(variant.name) != 0;
      if (all) exhaustive = true;
    }
    if (subject.type && *subject.type == *booleanType() && sawTrue && sawFalse) exhaustive = true;
    CoreTypePtr type = voidType();
    if (asValue) {
      if (!exhaustive && subject.type) {
        std::string missing;
        if (enumeration && enumeration->kind == TypeInfo::Kind::Enum) {
          for (const auto& variant : enumeration->variants) {
            if (!covered.count(variant.name)) missing += (missing.empty() ? "" : ", ") + variant.name;
          }
        }
        error(when.span, missing.empty() ? "when must be exhaustive: add an else entry"
                                         : "when must be exhaustive: missing " + missing);
        return {};
      }
      if (allLeave) {
        error(when.span, "no entry of this when gives a value");
        return {};
      }
      type = expected;
      if (!type) {
        for (const auto& entryType : types) {
          type = !type ? entryType : unify(type, entryType, when.span);
          if (!type) break;
        }
      }
      if (!type) return {};
    } else if (!exhaustive && ok) {
      cases.emplace_back(ir::CorePattern::Wildcard::instance(),
                         std::make_shared<const ir::CoreBlock>(node(when.span), std::vector<CoreStatementPtr>{}));
    }
    if (!ok || cases.empty()) return {nullptr, type};
    return {std::make_shared<const CoreExpression::Switch>(index, subject.node, std::move(cases), type), type};
  }

  // A `when` with number, character or null patterns: the subject in a
  // local, then a chain of equality tests, each a switch on a Boolean.
  Value lowerEqualityWhen(const syntax::Expression::When& when, const CoreTypePtr& expected, bool asValue) {
    std::int32_t letIndex = node(when.span);
    Value subject = lowerExpression(when.subject.get(), nullptr);
    if (!subject.type) return {};
    if (isVoid(subject.type)) {
      error(spanOf(when.subject), "a Void result is no value");
      return {};
    }
    std::int32_t local = addLocal("$subject", subject.type, ir::CoreLocal::Kind::VARIABLE);
    bool hasElse = false;
    for (const auto& entry : when.entries) {
      if (!entry.pattern || entry.pattern->is<syntax::Pattern::Wildcard>()) hasElse = true;
    }
    if (asValue && !hasElse) {
      error(when.span, "when must be exhaustive: add an else entry");
      return {};
    }
    CoreTypePtr type = asValue ? expected : voidType();
    std::vector<CoreTypePtr> types;
    bool ok = subject.node != nullptr;
    CoreExpressionPtr chain = lowerEqualityEntries(when, 0, local, subject.type, asValue, expected, types, ok);
    if (asValue && !type) {
      for (const auto& entryType : types) {
        type = !type ? entryType : unify(type, entryType, when.span);
        if (!type) return {};
      }
      if (!type) {
        error(when.span, "no entry of this when gives a value");
        return {};
      }
    }
    if (!ok || !chain) return {nullptr, type};
    // Each entry yields into its own switch of the chain; the chain's value
    // is the when's.
    return {std::make_shared<const CoreExpression::Let>(letIndex, local, subject.node, chain), type};
  }

  CoreExpressionPtr lowerEqualityEntries(const syntax::Expression::When& when, std::size_t position, std::int32_t local,
                                         const CoreTypePtr& subjectType, bool asValue, const CoreTypePtr& expected,
                                         std::vector<CoreTypePtr>& types, bool& ok) {
    auto body = [&](const syntax::WhenEntry& entry) -> ir::CoreBlockPtr {
      if (!asValue) return lowerBlock(entry.body.get());
      CoreTypePtr type;
      bool leaves = false;
      auto block = lowerValueBlock(entry.body.get(), expected, type, leaves);
      if (!leaves) {
        types.push_back(type);
        if (!type) ok = false;
      }
      return block;
    };
    CoreTypePtr switchType = asValue ? (expected ? expected : ir::WellKnownTypes::dynamicType()) : voidType();
    if (position >= when.entries.size()) return nullptr;
    const auto& entry = when.entries[position];
    if (!entry.pattern || entry.pattern->is<syntax::Pattern::Wildcard>()) {
      // else: a switch on true that always runs the body.
      std::int32_t index = node(entry.span);
      auto condition = std::make_shared<const CoreExpression::Literal>(
          node(entry.span), ir::CoreLiteralValue::ofBoolean(true), booleanType());
      auto block = body(entry);
      if (!block) return nullptr;
      std::vector<ir::CoreSwitchCase> cases;
      cases.emplace_back(ir::CorePattern::Wildcard::instance(), block);
      return std::make_shared<const CoreExpression::Switch>(index, condition, std::move(cases), switchType);
    }
    std::int32_t index = node(entry.span);
    std::int32_t testIndex = node(entry.pattern->span);
    Value left{std::make_shared<const CoreExpression::LocalRead>(node(entry.pattern->span), local, subjectType),
               subjectType};
    Value right;
    if (isEqualityPattern(entry.pattern.get())) {
      right = lowerExpression(*entry.pattern->as<syntax::Pattern::Literal>().literal, subjectType);
    } else {
      error(entry.pattern->span, "number, character and null patterns cannot be mixed with other patterns");
      ok = false;
      return nullptr;
    }
    Value test =
        binary(testIndex, syntax::BinaryOperator::Equal, left, right, entry.pattern->span, entry.pattern->span);
    auto thenBlock = body(entry);
    ir::CoreBlockPtr elseBlock;
    std::int32_t elseIndex = node(when.span);
    std::vector<CoreStatementPtr> elseStatements;
    if (position + 1 < when.entries.size()) {
      std::int32_t statementIndex = node(when.span);
      CoreExpressionPtr rest =
          lowerEqualityEntries(when, position + 1, local, subjectType, asValue, expected, types, ok);
      if (rest) {
        if (asValue) {
          elseStatements.push_back(std::make_shared<const CoreStatement::YieldStatement>(statementIndex, rest));
        } else {
          elseStatements.push_back(std::make_shared<const CoreStatement::ExpressionStatement>(statementIndex, rest));
        }
      }
    }
    elseBlock = std::make_shared<const ir::CoreBlock>(elseIndex, std::move(elseStatements));
    if (!test.node || !thenBlock) {
      ok = false;
      return nullptr;
    }
    std::vector<ir::CoreSwitchCase> cases;
    cases.emplace_back(
        std::make_shared<const ir::CorePattern::Literal>(ir::CoreLiteralValue::ofBoolean(true), booleanType()),
        thenBlock);
    cases.emplace_back(
        std::make_shared<const ir::CorePattern::Literal>(ir::CoreLiteralValue::ofBoolean(false), booleanType()),
        elseBlock);
    return std::make_shared<const CoreExpression::Switch>(index, test.node, std::move(cases), switchType);
  }

  // `x is T` as a value, and `x as? T`.
  Value lowerTypeTest(Span span, const syntax::Expression* operand, const syntax::TypeNode* typeNode, bool cast) {
    std::int32_t index = node(span);
    Value value = lowerExpression(operand, nullptr);
    CoreTypePtr type = typeNode ? resolveType(program_, unit_, *typeNode) : nullptr;
    CoreTypePtr result = cast ? (type ? type->asNullable() : nullptr) : booleanType();
    if (!type || !value.type) return {nullptr, result};
    if (isVoid(value.type)) {
      error(spanOf(operand), "a Void result is no value");
      return {};
    }
    std::int32_t local = addLocal(cast ? "$cast" : "$is", type, ir::CoreLocal::Kind::VARIABLE);
    std::int32_t firstBlock = node(span);
    std::int32_t firstYield = node(span);
    CoreExpressionPtr matched =
        cast ? CoreExpressionPtr(std::make_shared<const CoreExpression::LocalRead>(node(span), local, type))
             : CoreExpressionPtr(std::make_shared<const CoreExpression::Literal>(
                   node(span), ir::CoreLiteralValue::ofBoolean(true), booleanType()));
    std::int32_t secondBlock = node(span);
    std::int32_t secondYield = node(span);
    CoreExpressionPtr other =
        cast ? CoreExpressionPtr(std::make_shared<const CoreExpression::NullLiteral>(node(span), nullType()))
             : CoreExpressionPtr(std::make_shared<const CoreExpression::Literal>(
                   node(span), ir::CoreLiteralValue::ofBoolean(false), booleanType()));
    if (!value.node) return {nullptr, result};
    std::vector<ir::CoreSwitchCase> cases;
    cases.emplace_back(
        std::make_shared<const ir::CorePattern::Binding>(local, runtimeTypeOf(type)),
        std::make_shared<const ir::CoreBlock>(
            firstBlock,
            std::vector<CoreStatementPtr>{std::make_shared<const CoreStatement::YieldStatement>(firstYield, matched)}));
    cases.emplace_back(
        ir::CorePattern::Wildcard::instance(),
        std::make_shared<const ir::CoreBlock>(
            secondBlock,
            std::vector<CoreStatementPtr>{std::make_shared<const CoreStatement::YieldStatement>(secondYield, other)}));
    return {std::make_shared<const CoreExpression::Switch>(index, value.node, std::move(cases), result), result};
  }

  // The binding an if condition makes: `x is T name`, or `x is T` on a
  // val or parameter (which then reads as a T in the then branch).
  const syntax::Expression::Is* bindingTest(const syntax::Expression* condition) {
    while (condition && condition->is<syntax::Expression::Parenthesized>()) {
      condition = condition->as<syntax::Expression::Parenthesized>().inner.get();
    }
    if (!condition || !condition->is<syntax::Expression::Is>()) return nullptr;
    const auto& test = condition->as<syntax::Expression::Is>();
    if (test.binding) return &test;
    const syntax::Expression* operand = test.operand.get();
    if (operand && operand->is<syntax::Expression::Name>()) {
      const LocalVariable* local = findLocal(operand->as<syntax::Expression::Name>().name.text);
      if (local && !local->mutableLocal) return &test;
    }
    return nullptr;
  }

  // `if (x is T name) A else B`: a switch with a binding case. As a value
  // (`asValue`) each branch yields.
  Value lowerBindingIf(const syntax::Expression::If& branch, const syntax::Expression::Is& test,
                       const CoreTypePtr& expected, bool asValue) {
    std::int32_t index = node(branch.span);
    Value value = lowerExpression(test.operand.get(), nullptr);
    CoreTypePtr type = test.type ? resolveType(program_, unit_, *test.type) : nullptr;
    scopes_.emplace_back();
    std::optional<syntax::Identifier> name = test.binding;
    if (!name) name = test.operand->as<syntax::Expression::Name>().name;
    std::int32_t local = addLocal(name->text, type, ir::CoreLocal::Kind::VARIABLE);
    scopes_.back().push_back(LocalVariable{name->text, local, type, false, false});
    CoreTypePtr thenType;
    CoreTypePtr elseType;
    bool thenLeaves = false;
    bool elseLeaves = false;
    ir::CoreBlockPtr thenBlock = asValue ? lowerValueBlock(branch.thenBranch.get(), expected, thenType, thenLeaves)
                                         : lowerBlock(branch.thenBranch.get());
    scopes_.pop_back();
    ir::CoreBlockPtr elseBlock;
    if (branch.elseBranch) {
      elseBlock = asValue ? lowerValueBlock(branch.elseBranch.get(), expected, elseType, elseLeaves)
                          : lowerBlock(branch.elseBranch.get());
    } else if (asValue) {
      error(branch.span, "an if used as a value needs an else branch");
      return {};
    } else {
      elseBlock = std::make_shared<const ir::CoreBlock>(node(branch.span), std::vector<CoreStatementPtr>{});
    }
    CoreTypePtr result = voidType();
    if (asValue) {
      if (thenLeaves && elseLeaves) {
        error(branch.span, "neither branch of this if gives a value");
        return {};
      }
      result = expected;
      if (!result) result = thenLeaves ? elseType : elseLeaves ? thenType : unify(thenType, elseType, branch.span);
    }
    if (!type || !value.node || !thenBlock || !elseBlock || !result) return {nullptr, asValue ? result : nullptr};
    if (isVoid(value.type)) {
      error(spanOf(test.operand), "a Void result is no value");
      return {};
    }
    std::vector<ir::CoreSwitchCase> cases;
    cases.emplace_back(std::make_shared<const ir::CorePattern::Binding>(local, runtimeTypeOf(type)), thenBlock);
    cases.emplace_back(ir::CorePattern::Wildcard::instance(), elseBlock);
    return {std::make_shared<const CoreExpression::Switch>(index, value.node, std::move(cases), result), result};
  }

  // `x != null` (true: x is not null) or `x == null` (false: not null) on a
  // val or parameter of a nullable type.
  std::optional<std::pair<LocalVariable, bool>> nullTest(const syntax::Expression* condition) {
    while (condition && condition->is<syntax::Expression::Parenthesized>()) {
      condition = condition->as<syntax::Expression::Parenthesized>().inner.get();
    }
    if (!condition || !condition->is<syntax::Expression::Binary>()) return std::nullopt;
    const auto& test = condition->as<syntax::Expression::Binary>();
    if (test.op != syntax::BinaryOperator::Equal && test.op != syntax::BinaryOperator::NotEqual) return std::nullopt;
    auto isNull = [](const syntax::Expression* e) {
      return e && e->is<syntax::Expression::Literal>() &&
             e->as<syntax::Expression::Literal>().literalKind == syntax::LiteralKind::Null;
    };
    const syntax::Expression* named = isNull(test.right.get())  ? test.left.get()
                                      : isNull(test.left.get()) ? test.right.get()
                                                                : nullptr;
    if (!named || !named->is<syntax::Expression::Name>()) return std::nullopt;
    const LocalVariable* local = findLocal(named->as<syntax::Expression::Name>().name.text);
    if (!local || local->mutableLocal || !local->type || !local->type->isNullable()) return std::nullopt;
    LocalVariable narrowed = *local;
    narrowed.type = core::identity::CoreTypeRelations::nonNullable(local->type);
    return std::make_pair(narrowed, test.op == syntax::BinaryOperator::NotEqual);
  }

  ir::CoreBlockPtr lowerNarrowedBlock(const syntax::Block* block, const std::optional<LocalVariable>& narrowed) {
    if (!narrowed) return lowerBlock(block);
    scopes_.emplace_back(std::vector<LocalVariable>{*narrowed});
    auto result = lowerBlock(block);
    scopes_.pop_back();
    return result;
  }

  void lowerTry(const syntax::Statement::Try& statement, std::vector<CoreStatementPtr>& out) {
    std::int32_t index = node(statement.span);
    ir::CoreBlockPtr body = lowerBlock(statement.body.get());
    std::vector<ir::CoreCatchClause> catches;
    bool ok = body != nullptr;
    for (const auto& clause : statement.catches) {
      CoreTypePtr type = clause.type ? resolveType(program_, unit_, *clause.type) : nullptr;
      TypeInfo* info = userTypeOf(program_, type);
      if (type && (!info || info->kind != TypeInfo::Kind::Class || type->isNullable())) {
        error(clause.type->span, "a catch clause catches objects of a class, not " + typeName(type));
        type = nullptr;
      }
      scopes_.emplace_back();
      std::int32_t local = addLocal(clause.name.text, type, ir::CoreLocal::Kind::VARIABLE);
      declare(clause.name, local, type, false);
      ir::CoreBlockPtr catchBody = lowerBlock(clause.body.get());
      scopes_.pop_back();
      if (!type || !catchBody) {
        ok = false;
        continue;
      }
      catches.emplace_back(type, local, catchBody);
    }
    ir::CoreBlockPtr finallyBlock = statement.finallyBlock ? lowerBlock(statement.finallyBlock.get()) : nullptr;
    if (statement.catches.empty() && !statement.finallyBlock) {
      error(statement.span, "a try needs a catch clause or a finally block");
      return;
    }
    if (ok)
      out.push_back(std::make_shared<const CoreStatement::TryStatement>(index, body, std::move(catches), finallyBlock));
  }

  // `o.f = v`, `this.f = v`, `f = v` (a field of this), with compound
  // operators. A receiver that is not `this` or a local goes into a local
  // first; one that is a field of a value object is written back after.
  void lowerFieldAssignment(const syntax::Statement::Assignment& assignment, const syntax::Expression* receiverSyntax,
                            const syntax::Identifier& fieldName, std::vector<CoreStatementPtr>& out) {
    bool implicitThis = receiverSyntax == nullptr;
    bool direct = implicitThis || receiverSyntax->is<syntax::Expression::This>() ||
                  (receiverSyntax->is<syntax::Expression::Name>() &&
                   findLocal(receiverSyntax->as<syntax::Expression::Name>().name.text));
    std::int32_t temporary = -1;
    Value receiver;
    if (!direct) {
      std::int32_t declarationIndex = node(receiverSyntax->span);
      receiver = lowerExpression(*receiverSyntax, nullptr);
      if (!receiver.type) {
        lowerExpression(assignment.value.get(), nullptr);
        return;
      }
      temporary = addLocal("$path", receiver.type, ir::CoreLocal::Kind::VARIABLE);
      if (receiver.node) {
        out.push_back(
            std::make_shared<const CoreStatement::LocalDeclaration>(declarationIndex, temporary, receiver.node));
      }
    }
    std::int32_t index = node(assignment.span);
    auto readReceiver = [&](Span span) -> Value {
      if (implicitThis) return {thisRead(span), self_->selfType};
      if (temporary >= 0) {
        return {std::make_shared<const CoreExpression::LocalRead>(node(span), temporary, receiver.type), receiver.type};
      }
      return lowerExpression(*receiverSyntax, nullptr);
    };
    Value target = readReceiver(receiverSyntax ? receiverSyntax->span : fieldName.span);
    CoreTypePtr type = memberReceiverType(target, false, receiverSyntax ? receiverSyntax->span : fieldName.span);
    TypeInfo* owner = userTypeOf(program_, type);
    FieldInfo* field = owner && owner->isAggregate() ? findField(owner, fieldName.text) : nullptr;
    if (!type) {
      lowerExpression(assignment.value.get(), nullptr);
      return;
    }
    if (!field || !fieldVisible(*field)) {
      error(fieldName.span, typeName(type) + " has no field " + fieldName.text);
      lowerExpression(assignment.value.get(), nullptr);
      return;
    }
    // A field store into a captured value object would change the lambda's
    // copy only.
    if (parent_ && type->as<ir::CoreType::Declared>() &&
        type->as<ir::CoreType::Declared>()->category() == ir::CoreValueCategory::VALUE) {
      std::string holder = implicitThis || receiverSyntax->is<syntax::Expression::This>() ? "this"
                           : receiverSyntax->is<syntax::Expression::Name>()
                               ? receiverSyntax->as<syntax::Expression::Name>().name.text
                               : std::string();
      const LocalVariable* local = holder.empty() ? nullptr : findLocal(holder);
      if (local && local->captured) {
        error(receiverSyntax ? receiverSyntax->span : fieldName.span,
              "captured local " + holder + " cannot be assigned: the lambda holds a copy");
        lowerExpression(assignment.value.get(), nullptr);
        return;
      }
    }
    bool inOwnConstructor =
        constructor_ && self_ == field->owner && (implicitThis || receiverSyntax->is<syntax::Expression::This>());
    if (!field->isVar && !inOwnConstructor) error(fieldName.span, "val " + field->name + " cannot be reassigned");
    if (inOwnConstructor) assignedFields_.insert(field->name);
    Value value;
    CoreTypePtr fieldType = fieldTypeIn(*field, type);
    if (auto op = compoundOperator(assignment.op)) {
      std::int32_t binaryIndex = node(assignment.span);
      std::int32_t readIndex = node(assignment.span);
      Value current = readReceiver(receiverSyntax ? receiverSyntax->span : fieldName.span);
      Value left{current.node && fieldType ? std::make_shared<const CoreExpression::FieldRead>(
                                                 readIndex, current.node, fieldReference(*field), false, fieldType)
                                           : nullptr,
                 fieldType};
      Value right = lowerExpression(assignment.value.get(), nullptr);
      value = binary(binaryIndex, *op, left, right, assignment.operatorSpan, assignment.span);
      expect(fieldType, value, assignment.span);
    } else {
      value = lowerExpression(assignment.value.get(), fieldType);
      expect(fieldType, value, spanOf(assignment.value));
    }
    if (!value.node || !target.node) return;
    out.push_back(
        std::make_shared<const CoreStatement::FieldAssignment>(index, target.node, fieldReference(*field), value.node));
    // A value object read from a field is a copy: store it back.
    if (temporary >= 0 && receiver.type->as<ir::CoreType::Declared>() &&
        receiver.type->as<ir::CoreType::Declared>()->category() == ir::CoreValueCategory::VALUE &&
        receiverSyntax->is<syntax::Expression::Member>()) {
      const auto& path = receiverSyntax->as<syntax::Expression::Member>();
      if (path.nullSafe) return;
      writeBack(path, temporary, receiver.type, out);
      return;
    }
    // A value object in a field of this, named alone (`inner.x = v`).
    if (temporary >= 0 && receiver.type->as<ir::CoreType::Declared>() &&
        receiver.type->as<ir::CoreType::Declared>()->category() == ir::CoreValueCategory::VALUE &&
        receiverSyntax->is<syntax::Expression::Name>() && self_) {
      FieldInfo* holder = findField(self_, receiverSyntax->as<syntax::Expression::Name>().name.text);
      if (!holder) return;
      if (!holder->isVar && !(constructor_ && self_ == holder->owner)) {
        error(receiverSyntax->span, "val " + holder->name + " cannot be reassigned");
        return;
      }
      std::int32_t storeIndex = node(receiverSyntax->span);
      CoreExpressionPtr self = thisRead(receiverSyntax->span);
      out.push_back(std::make_shared<const CoreStatement::FieldAssignment>(
          storeIndex, self, fieldReference(*holder),
          std::make_shared<const CoreExpression::LocalRead>(node(receiverSyntax->span), temporary, receiver.type)));
    }
  }

  // Stores the changed copy in `temporary` back into `path`. When the path's
  // receiver is itself read through a field (`a.b` in `a.b.c`), it is held
  // in a local of its own first; a value object there is a copy too, so it is
  // stored back in turn, up to the local or `this` the path starts from. A
  // class object held that way is the object itself, and the store lands.
  void writeBack(const syntax::Expression::Member& path, std::int32_t temporary, const CoreTypePtr& type,
                 std::vector<CoreStatementPtr>& out) {
    const syntax::Expression* receiverSyntax = path.receiver.get();
    const syntax::Expression::Member* outer =
        receiverSyntax && receiverSyntax->is<syntax::Expression::Member>() &&
                !typeNamed(receiverSyntax->as<syntax::Expression::Member>().receiver.get())
            ? &receiverSyntax->as<syntax::Expression::Member>()
            : nullptr;
    if (outer && outer->nullSafe) return;
    std::int32_t holder = -1;
    Value held;
    if (outer) {
      std::int32_t declarationIndex = node(receiverSyntax->span);
      held = lowerExpression(receiverSyntax, nullptr);
      if (!held.node || !held.type) return;
      holder = addLocal("$path", held.type, ir::CoreLocal::Kind::VARIABLE);
      out.push_back(std::make_shared<const CoreStatement::LocalDeclaration>(declarationIndex, holder, held.node));
    }
    std::int32_t index = node(path.span);
    Value target;
    if (receiverSyntax && receiverSyntax->is<syntax::Expression::This>()) {
      target = {thisRead(receiverSyntax->span), self_ ? self_->selfType : nullptr};
    } else if (outer) {
      target = {std::make_shared<const CoreExpression::LocalRead>(node(receiverSyntax->span), holder, held.type),
                held.type};
    } else {
      target = lowerExpression(receiverSyntax, nullptr);
    }
    TypeInfo* owner = userTypeOf(program_, target.type);
    FieldInfo* field = owner ? findField(owner, path.name.text) : nullptr;
    if (!field || !target.node) return;
    if (!field->isVar && !(constructor_ && self_ == field->owner)) {
      error(path.name.span, "val " + field->name + " cannot be reassigned");
    }
    out.push_back(std::make_shared<const CoreStatement::FieldAssignment>(
        index, target.node, fieldReference(*field),
        std::make_shared<const CoreExpression::LocalRead>(node(path.span), temporary, type)));
    const auto* declared = held.type ? held.type->as<ir::CoreType::Declared>() : nullptr;
    if (outer && declared && declared->category() == ir::CoreValueCategory::VALUE) {
      writeBack(*outer, holder, held.type, out);
    }
  }

  Value lowerCall(const syntax::Expression::Call& call, const CoreTypePtr& expected) {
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
    if (self_) {
      std::vector<FunctionInfo*> methods = methodsOf(self_, name.name.text);
      if (!methods.empty()) return lowerThisCall(call, name, std::move(methods));
      if (FieldInfo* field = findField(self_, name.name.text); field && fieldVisible(*field)) {
        return lowerInvoke(call, *callee);
      }
    }
    if (TypeInfo* type = lookupType(program_, unit_, name.name.text)) {
      return lowerConstruction(call, *type, name, expected);
    }
    bool ambiguous = false;
    std::vector<FunctionInfo*> candidates = lookupFunctions(program_, unit_, name.name.text, name.span, ambiguous);
    if (candidates.empty() && !ambiguous) {
      if (const auto* contract = core::abi::BuiltinContracts::type(name.name.text);
          contract && !contract->hidden() && !builtinScalarType(name.name.text)) {
        return lowerBuiltinConstruction(call, name, *contract, expected);
      }
    }
    std::int32_t index = node(call.span);
    CallContext context;
    context.expected = expected;
    auto written = writtenTypeArguments(name.typeArguments);
    if (!written) return {};
    context.explicitArguments = *written;
    bool argumentsOk = true;
    std::vector<Argument> arguments = lowerArguments(call, argumentsOk, &candidates, &context);
    if (candidates.empty()) {
      if (!ambiguous) error(name.span, "unknown name " + name.name.text);
      return {};
    }
    std::vector<FunctionInfo*> fitting;
    for (FunctionInfo* candidate : candidates) {
      if (candidate->typeParameters.size() >= context.explicitArguments.size()) fitting.push_back(candidate);
    }
    if (fitting.empty()) {
      error(name.span, "function " + name.name.text + " takes no such type arguments");
      return {};
    }
    auto chosen = choose(fitting, arguments, argumentsOk, name.name.text, name.span, &context);
    if (!chosen) return {};
    FunctionInfo& target = *chosen->function;
    CoreTypePtr resultType = resultTypeOf(target, name.span);
    if (resultType) resultType = chosen->seen(resultType);
    if (!argumentsOk || !resultType) return {nullptr, resultType};
    std::vector<ir::CoreArgument> coreArguments = callArguments(*chosen, arguments, call.span, true);
    references_[index] = target.symbol;
    return {std::make_shared<const CoreExpression::Call>(index, assembly::authoredReference(target.symbol), nullptr,
                                                         std::move(coreArguments), runtimeTypes(chosen->ownArguments()),
                                                         std::vector<ir::CoreRuntimeType>{}, false, false, resultType),
            resultType};
  }

  CoreTypePtr resultTypeOf(FunctionInfo& function, Span span) {
    if (function.resultPending) {
      if (function.resultInferring) {
        error(span, "the result type of " + function.name + " depends on itself: write it");
        return nullptr;
      }
      lowerFunction(program_, function);
    }
    return function.returnType;
  }

  // --- definitions ---------------------------------------------------------------------

  struct Built {
    ir::CoreDefinitionPtr definition;
    ir::CoreDefinitionOrigin origin;
  };

  std::vector<ir::CoreLocal>& locals() { return locals_; }
  // The run-time types of a type's parameters inside its own callables.
  std::vector<ir::CoreRuntimeType> ownTypeArguments(const TypeInfo& type) const {
    return runtimeTypes(argumentsOf(type.selfType));
  }
  void addReference(std::int32_t index, const std::string& symbol) { references_[index] = symbol; }
  void lowerStatementInto(const syntax::Statement& statement, std::vector<CoreStatementPtr>& out) {
    lowerStatement(statement, out);
  }
  void pushScope() { scopes_.emplace_back(); }
  void setReturnType(CoreTypePtr type) { returnType_ = std::move(type); }
  void setContainer(std::string key, core::identity::LambdaPathSegment head) {
    containerKey_ = std::move(key);
    path_ = {std::move(head)};
  }
  std::int32_t& nextNode() { return nextNode_; }
  const std::map<std::int32_t, std::string>& references() const { return references_; }

  // The callable around `body`, numbered by the shared walk, which must give
  // the indexes the lowering handed out.
  ir::CoreDefinitionPtr finish(std::vector<ir::CoreCallableParameter> parameters, CoreTypePtr returnType,
                               ir::CoreBlockPtr body, std::optional<CoreTypePtr> receiverType = std::nullopt) {
    std::vector<CoreTypePtr> captureTypes;
    std::vector<std::int32_t> captureLocals;
    for (const Capture& capture : captures_) {
      captureTypes.push_back(locals_[capture.inner].type());
      captureLocals.push_back(capture.inner);
    }
    if (auto fault = ir::findNumberingFault(*body)) {
      throw core::IllegalStateFailure("node " + std::to_string(fault->actual) + " should be numbered " +
                                      std::to_string(fault->expected));
    }
    auto callable = std::make_shared<const ir::CoreDefinition::Callable>(
        std::move(receiverType), ownTypeParameters_, std::move(captureTypes), std::move(captureLocals),
        std::move(parameters), reifiedLocals_, std::vector<ir::CoreInterceptor>{}, std::move(returnType), locals_,
        std::move(body));
    return ir::numberDefinition(callable);
  }

  ir::CoreDefinitionOrigin origin(const std::string& definitionName, Span rootSpan, const std::string& identity) {
    auto spans = nodeSpans_;
    spans.insert_or_assign(0, sourceSpan(rootSpan));
    return ir::CoreDefinitionOrigin(definitionName, sourceSpan(rootSpan), std::move(spans), identity, localNames_);
  }

 private:
  Program& program_;
  UnitInfo& unit_;
  std::vector<ir::CoreLocal> locals_;
  std::map<std::int32_t, std::string> localNames_;
  std::vector<std::vector<LocalVariable>> scopes_;
  std::int32_t nextNode_ = 1;
  std::map<std::int32_t, core::source::SourceSpan> nodeSpans_;
  std::map<std::int32_t, std::string> references_;
  // Stand-ins for trailing lambdas where the overload rules expect a
  // written argument.
  std::deque<syntax::Argument> syntheticArguments_;
  // The expansion numbers given so far to added nodes.
  std::int32_t expansions_ = 0;
  // Inside a builder block: its $resultBuilder local, type and span.
  std::int32_t builderLocal_ = -1;
  CoreTypePtr builderType_;
  Span builderSpan_;
  CoreTypePtr returnType_;
  int loopDepth_ = 0;
  // Lambdas: the lowering of the enclosing callable and the captures found.
  BodyLowering* parent_ = nullptr;
  std::vector<Capture> captures_;
  // What a lambda's declaration key is built from: the key of the authored
  // declaration around it and the path to the lambda (the callable's own
  // path for a lambda, empty otherwise); the ordinals of the lambdas seen
  // so far by digest.
  std::string containerKey_;
  std::vector<core::identity::LambdaPathSegment> path_;
  std::map<std::string, std::int32_t> lambdaOrdinals_;
  // Type parameters: the callable's own, and the reified locals of every
  // type parameter in scope, by index.
  std::vector<ir::CoreTypeParameter> scopeTypeParameters_;
  std::vector<ir::CoreTypeParameter> ownTypeParameters_;
  std::vector<std::int32_t> reifiedLocals_;
  TypeInfo* self_ = nullptr;
  FunctionInfo* current_ = nullptr;
  bool constructor_ = false;
  std::set<std::string> assignedFields_;
};

// Whether a break in the statements leaves the loop they are the body of.
bool breaksOut(const syntax::Block* block);

bool breaksOut(const std::vector<std::unique_ptr<syntax::Statement>>& statements) {
  for (const auto& statement : statements) {
    if (!statement) continue;
    switch (statement->kind()) {
      case syntax::Statement::Kind::Break: return true;
      case syntax::Statement::Kind::Expression: {
        const auto* expression = statement->as<syntax::Statement::Expression>().expression.get();
        if (expression && expression->is<syntax::Expression::If>()) {
          const auto& branch = expression->as<syntax::Expression::If>();
          if (breaksOut(branch.thenBranch.get()) || breaksOut(branch.elseBranch.get())) return true;
        }
        if (expression && expression->is<syntax::Expression::When>()) {
          for (const auto& entry : expression->as<syntax::Expression::When>().entries) {
            if (breaksOut(entry.body.get())) return true;
          }
        }
        break;
      }
      case syntax::Statement::Kind::Try: {
        const auto& attempt = statement->as<syntax::Statement::Try>();
        if (breaksOut(attempt.body.get()) || breaksOut(attempt.finallyBlock.get())) return true;
        for (const auto& clause : attempt.catches) {
          if (breaksOut(clause.body.get())) return true;
        }
        break;
      }
      default: break;  // a nested loop's break ends that loop
    }
  }
  return false;
}

bool breaksOut(const syntax::Block* block) { return block && breaksOut(block->statements); }

bool leavesBlock(const syntax::Block* block) { return block && !completesNormally(block->statements); }

bool alwaysLeaves(const syntax::Statement& statement) {
  switch (statement.kind()) {
    case syntax::Statement::Kind::Return:
    case syntax::Statement::Kind::Break: return true;
    case syntax::Statement::Kind::While: {
      // `while (true)` without a break of its own never ends normally.
      const auto& loop = statement.as<syntax::Statement::While>();
      const auto* condition = loop.condition.get();
      return condition && condition->is<syntax::Expression::Literal>() &&
             condition->as<syntax::Expression::Literal>().literalKind == syntax::LiteralKind::Boolean &&
             condition->as<syntax::Expression::Literal>().boolean && !breaksOut(loop.body.get());
    }
    case syntax::Statement::Kind::Try: {
      const auto& attempt = statement.as<syntax::Statement::Try>();
      if (leavesBlock(attempt.finallyBlock.get())) return true;
      if (!leavesBlock(attempt.body.get())) return false;
      return std::all_of(attempt.catches.begin(), attempt.catches.end(),
                         [](const auto& clause) { return leavesBlock(clause.body.get()); });
    }
    case syntax::Statement::Kind::Expression: {
      const auto* pointer = statement.as<syntax::Statement::Expression>().expression.get();
      if (!pointer) return true;
      const auto& expression = *pointer;
      if (expression.is<syntax::Expression::Throw>()) return true;
      if (expression.is<syntax::Expression::If>()) {
        const auto& branch = expression.as<syntax::Expression::If>();
        return branch.thenBranch && branch.elseBranch && !completesNormally(branch.thenBranch->statements) &&
               !completesNormally(branch.elseBranch->statements);
      }
      if (expression.is<syntax::Expression::When>()) {
        const auto& when = expression.as<syntax::Expression::When>();
        bool hasElse = std::any_of(when.entries.begin(), when.entries.end(), [](const auto& entry) {
          return !entry.pattern || entry.pattern->template is<syntax::Pattern::Wildcard>();
        });
        return hasElse && std::all_of(when.entries.begin(), when.entries.end(),
                                      [](const auto& entry) { return leavesBlock(entry.body.get()); });
      }
      return false;
    }
    case syntax::Statement::Kind::Error: return true;  // already reported; no second report about it
    default: return false;
  }
}

bool completesNormally(const std::vector<std::unique_ptr<syntax::Statement>>& statements) {
  return std::none_of(statements.begin(), statements.end(),
                      [](const auto& statement) { return statement && alwaysLeaves(*statement); });
}

void emit(Program& program, const std::string& module, std::string symbol, ir::CoreDefinitionRole role,
          ir::CoreDefinitionPtr definition, ir::CoreDefinitionOrigin origin,
          const std::map<std::int32_t, std::string>& references) {
  assembly::AuthoredDefinition authored{std::move(symbol), module,    std::move(definition), role,
                                        std::move(origin), references};
  program.output.definitions.push_back(std::move(authored));
}

std::string callableName(const FunctionInfo& function) { return function.name; }

// Whether the defaults of `function`'s parameters take its receiver.
bool takesReceiver(const FunctionInfo& function) {
  return function.owner &&
         (function.callableKind == CallableKind::Method || function.callableKind == CallableKind::InterfaceMethod);
}

// The type parameters visible in a callable: the owner's, then its own.
std::vector<ir::CoreTypeParameter> typeParametersInScope(const FunctionInfo& function) {
  std::vector<ir::CoreTypeParameter> result;
  if (function.owner) result = coreTypeParameters(function.owner->typeParameters);
  for (const auto& parameter : coreTypeParameters(function.typeParameters)) result.push_back(parameter);
  return result;
}

// The first segment of the path of a lambda written in `function`.
core::identity::LambdaPathSegment lambdaPathHead(const Program& program, const FunctionInfo& function) {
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
  const syntax::Expression& expression = *parameter.syntax->defaultValue;
  BodyLowering lowering(program, *function.unit);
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
  if (withReceiver) {
    lowering.setSelf(function.owner, &function, false);
    std::int32_t receiver = lowering.addLocal("$receiver", function.owner->selfType, ir::CoreLocal::Kind::PARAMETER);
    lowering.declareReceiver(function.owner->selfType);
    parameters.emplace_back("$receiver", function.owner->selfType, receiver, std::vector<ir::CoreInterceptor>{});
  }
  lowering.declareTypeParameters(typeParametersInScope(function), 0);
  std::int32_t blockIndex = lowering.node(expression.span);
  std::int32_t returnIndex = lowering.node(expression.span);
  Value value = lowering.lowerExpression(expression, parameter.type);
  lowering.expect(parameter.type, value, expression.span);
  if (!value.node || !parameter.type || program.sink.hasErrors()) return;
  auto body = std::make_shared<const ir::CoreBlock>(
      blockIndex,
      std::vector<CoreStatementPtr>{std::make_shared<const CoreStatement::ReturnStatement>(returnIndex, value.node)});
  auto definition = lowering.finish(std::move(parameters), parameter.type, body);
  auto origin = lowering.origin(callableName(function) + "/argument/" + std::to_string(position), expression.span,
                                parameter.defaultSymbol);
  emit(program, function.unit->module, parameter.defaultSymbol, ir::CoreDefinitionRole::DEFAULT_VALUE, definition,
       std::move(origin), lowering.references());
}

// A call of the constructor chosen among `candidates` on the object under
// construction (local 0): a delegation.
CoreStatementPtr delegation(BodyLowering& lowering, Program& program, FunctionInfo& constructor,
                            const std::vector<FunctionInfo*>& candidates, const syntax::ArgumentList* written,
                            Span span, const std::string& parentName, const CoreTypePtr& targetType) {
  UnitInfo& unit = *constructor.unit;
  std::int32_t statementIndex = lowering.node(span);
  std::int32_t callIndex = lowering.node(span);
  CoreExpressionPtr receiver = lowering.thisRead(span);
  syntax::Expression::Call call;
  call.span = span;
  std::vector<BodyLowering::Argument> arguments;
  bool ok = true;
  if (written) {
    for (const auto& argument : written->arguments) {
      Value value = lowering.lowerExpression(argument.value.get(), nullptr);
      if (!value.node) ok = false;
      arguments.push_back(BodyLowering::Argument{&argument, std::move(value)});
    }
  }
  // The target's type arguments are those the class names it with.
  BodyLowering::CallContext context;
  if (const auto* declared = targetType ? targetType->as<ir::CoreType::Declared>() : nullptr) {
    context.explicitArguments = declared->arguments();
  }
  auto chosen = lowering.choose(candidates, arguments, ok, parentName, span, &context);
  if (!chosen) {
    if (!written && ok) {
      program.error(unit, span, "the constructor must call a constructor of " + parentName + " with its arguments");
    }
    return nullptr;
  }
  if (!ok) return nullptr;
  lowering.addReference(callIndex, chosen->function->symbol);
  auto target = std::make_shared<const CoreExpression::Call>(
      callIndex, assembly::authoredReference(chosen->function->symbol), receiver,
      lowering.callArguments(*chosen, arguments, span, false), std::vector<ir::CoreRuntimeType>{},
      lowering.runtimeTypes(context.explicitArguments), false, false, voidType());
  return std::make_shared<const CoreStatement::ExpressionStatement>(statementIndex, target);
}

void lowerConstructor(Program& program, FunctionInfo& constructor) {
  TypeInfo& type = *constructor.owner;
  UnitInfo& unit = *constructor.unit;
  BodyLowering lowering(program, unit);
  TypeScope scope(program, type.typeParameters);
  lowering.setSelf(&type, &constructor, true);
  lowering.setContainer(constructor.symbol, core::identity::LambdaPathSegment::aggregate(type.name));
  lowering.pushScope();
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
    if (parameter.type)
      parameters.emplace_back(parameter.name, parameter.type, local, std::vector<ir::CoreInterceptor>{});
    if (!parameter.defaultSymbol.empty()) defaulted.insert(static_cast<std::int32_t>(i));
  }
  lowering.declareTypeParameters(coreTypeParameters(type.typeParameters), type.typeParameters.size());
  lowering.setReturnType(voidType());
  Span span = constructor.declarationSpan;
  std::int32_t blockIndex = lowering.node(span);
  std::vector<CoreStatementPtr> statements;
  bool ok = true;
  bool delegatesToThis = false;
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
  if (constructor.primaryParameters || !constructor.constructorSyntax) {
    const syntax::ArgumentList* written =
        type.parentSyntax && type.parentSyntax->arguments ? &*type.parentSyntax->arguments : nullptr;
    parentCall(written, type.parentSyntax ? type.parentSyntax->span : span);
    // Store the val/var parameters; a left-out default is computed here.
    for (std::size_t i = 0; i < constructor.parameters.size(); ++i) {
      const ParameterInfo& parameter = constructor.parameters[i];
      FieldInfo* field = nullptr;
      for (auto& candidate : type.fields) {
        if (candidate->primaryIndex == static_cast<std::int32_t>(i)) field = candidate.get();
      }
      if (!parameter.type) continue;
      Span at = parameter.syntax->span;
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
      auto defaultCall = [&]() {
        std::int32_t index = lowering.node(at);
        lowering.addReference(index, parameter.defaultSymbol);
        return std::make_shared<const CoreExpression::Call>(
            index, assembly::authoredReference(parameter.defaultSymbol), nullptr, std::vector<ir::CoreArgument>{},
            lowering.ownTypeArguments(type), std::vector<ir::CoreRuntimeType>{}, false, false, parameter.type);
      };
      if (parameter.defaultSymbol.empty()) {
        if (field) statements.push_back(store(nullptr));
        continue;
      }
      std::int32_t ifIndex = lowering.node(at);
      auto provided =
          std::make_shared<const CoreExpression::ParameterProvided>(lowering.node(at), static_cast<std::int32_t>(i));
      std::int32_t thenIndex = lowering.node(at);
      std::vector<CoreStatementPtr> thenStatements;
      if (field) thenStatements.push_back(store(nullptr));
      auto thenBlock = std::make_shared<const ir::CoreBlock>(thenIndex, std::move(thenStatements));
      std::int32_t elseIndex = lowering.node(at);
      std::int32_t storeIndex = lowering.node(at);
      CoreStatementPtr elseStore;
      if (field) {
        auto receiver = lowering.thisRead(at);
        elseStore = std::make_shared<const CoreStatement::FieldAssignment>(
            storeIndex, receiver, ir::CoreFieldReference(assembly::authoredReference(type.symbol), field->ordinal),
            defaultCall());
      } else {
        elseStore =
            std::make_shared<const CoreStatement::LocalAssignment>(storeIndex, parameterLocals[i], defaultCall());
      }
      auto elseBlock = std::make_shared<const ir::CoreBlock>(elseIndex, std::vector<CoreStatementPtr>{elseStore});
      statements.push_back(std::make_shared<const CoreStatement::IfStatement>(ifIndex, provided, thenBlock, elseBlock));
    }
  } else {
    const auto& syntax = *constructor.constructorSyntax;
    if (syntax.delegation) {
      if (syntax.delegation->kind == syntax::DelegationKind::This) {
        delegatesToThis = true;
        std::vector<FunctionInfo*> others;
        for (FunctionInfo* other : type.constructors) {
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
      parentCall(nullptr, span);
    }
    if (syntax.body) {
      lowering.pushScope();
      for (const auto& statement : syntax.body->statements) {
        if (statement) lowering.lowerStatementInto(*statement, statements);
      }
    }
  }
  // Every field without an initializer is set by every constructor.
  if (!delegatesToThis) {
    for (const auto& field : type.fields) {
      if (field->initializer || field->primaryIndex >= 0) continue;
      if (constructor.constructorSyntax && lowering.assignedFields().count(field->name)) continue;
      program.error(unit, field->nameSpan,
                    "field " + field->name + " is not set by every constructor: give it an initializer");
    }
  }
  program.output.constructorLayouts.push_back(
      {constructor.symbol,
       ir::CoreConstructorParameters(static_cast<std::int32_t>(constructor.parameters.size()), defaulted)});
  for (std::size_t i = 0; i < constructor.parameters.size(); ++i) {
    if (!constructor.parameters[i].defaultSymbol.empty()) lowerDefault(program, constructor, i);
  }
  if (!ok || !constructor.signatureOk || program.sink.hasErrors()) return;
  auto body = std::make_shared<const ir::CoreBlock>(blockIndex, std::move(statements));
  auto definition = lowering.finish(std::move(parameters), voidType(), body, type.selfType);
  auto origin = lowering.origin(type.name, span, constructor.symbol);
  emit(program, unit.module, constructor.symbol, ir::CoreDefinitionRole::CONSTRUCTOR, definition, std::move(origin),
       lowering.references());
}

// A field initializer: a DEFAULT_VALUE callable taking the object under
// construction as "$receiver".
void lowerInitializer(Program& program, TypeInfo& type, FieldInfo& field) {
  UnitInfo& unit = *type.unit;
  BodyLowering lowering(program, unit);
  TypeScope scope(program, type.typeParameters);
  lowering.setSelf(&type, nullptr, false);
  lowering.setContainer(field.initializerSymbol, core::identity::LambdaPathSegment::aggregate(type.name));
  lowering.pushScope();
  std::int32_t receiver = lowering.addLocal("$receiver", type.selfType, ir::CoreLocal::Kind::PARAMETER);
  lowering.declareReceiver(type.selfType);
  lowering.declareTypeParameters(coreTypeParameters(type.typeParameters), 0);
  const syntax::Expression& expression = *field.initializer;
  std::int32_t blockIndex = lowering.node(expression.span);
  std::int32_t returnIndex = lowering.node(expression.span);
  Value value = lowering.lowerExpression(expression, field.type);
  if (field.type) {
    lowering.expect(field.type, value, expression.span);
  } else if (value.type && !isVoid(value.type) && !isNullType(value.type)) {
    field.type = value.type;
  } else if (value.type) {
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
       std::move(origin), lowering.references());
}

ir::CoreDefinitionOrigin typeOrigin(const UnitInfo& unit, const std::string& name, Span span,
                                    const std::string& identity,
                                    std::map<std::int32_t, core::source::SourceSpan> spans = {}) {
  spans.insert_or_assign(0, spanIn(unit, span));
  return ir::CoreDefinitionOrigin(name, spanIn(unit, span), std::move(spans), identity, {});
}

ir::CoreNominalTypeKey nominalKey(const TypeInfo& type) {
  const auto& coordinate = type.unit->unit->coordinate;
  return ir::CoreNominalTypeKey(coordinate.module(), type.unit->package, type.name,
                                type.isPrivate ? ir::CoreVisibility::PRIVATE : ir::CoreVisibility::PUBLIC,
                                type.isPrivate ? std::optional<std::string>(coordinate.relativePath()) : std::nullopt);
}

// The dispatch table: the parent's entries (an overridden one retargeted),
// then one entry per own non-private method.
std::vector<std::pair<FunctionInfo*, FunctionInfo*>> dispatchOf(TypeInfo& type) {
  std::vector<std::pair<FunctionInfo*, FunctionInfo*>> table;
  if (type.parent) table = dispatchOf(*type.parent);
  for (FunctionInfo* method : type.methods) {
    if (method->isPrivate || !method->slot) continue;
    for (auto& entry : table) {
      if (entry.first == method->slot && method->slot != method) entry.second = method;
    }
  }
  for (FunctionInfo* method : type.methods) {
    if (!method->isPrivate && method->slot) table.emplace_back(method, method);
  }
  return table;
}

// `type` with the parameters 0..n-1 replaced by `arguments`.
CoreTypePtr withArguments(const CoreTypePtr& type, const std::vector<CoreTypePtr>& arguments) {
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
  std::vector<std::pair<TypeInfo*, std::vector<CoreTypePtr>>> queue{{&interface, argumentsOfType(written)}};
  std::set<TypeInfo*> seen;
  for (std::size_t i = 0; i < queue.size(); ++i) {
    auto [current, arguments] = queue[i];
    if (!seen.insert(current).second) continue;
    for (FunctionInfo* method : current->methods) result.emplace_back(method, arguments);
    for (std::size_t k = 0; k < current->interfaces.size() && k < current->interfaceTypes.size(); ++k) {
      std::vector<CoreTypePtr> lifted;
      for (const auto& argument : argumentsOfType(current->interfaceTypes[k])) {
        lifted.push_back(withArguments(argument, arguments));
      }
      queue.emplace_back(current->interfaces[k], std::move(lifted));
    }
  }
  return result;
}

FunctionInfo* implementationOf(TypeInfo& type, const FunctionInfo& requirement,
                               const std::vector<CoreTypePtr>& arguments) {
  for (TypeInfo* t = &type; t; t = t->parent) {
    for (FunctionInfo* method : t->methods) {
      if (method->isPrivate || method->name != requirement.name ||
          method->parameters.size() != requirement.parameters.size()) {
        continue;
      }
      bool same = true;
      for (std::size_t i = 0; i < method->parameters.size(); ++i) {
        const auto& a = method->parameters[i].type;
        const auto b = withArguments(requirement.parameters[i].type, arguments);
        if (!a || !b || !(*a == *b)) same = false;
      }
      if (same) return method;
    }
  }
  return nullptr;
}

}  // namespace

void lowerType(Program& program, TypeInfo& type) {
  UnitInfo& unit = *type.unit;
  if (!type.headerOk) return;
  switch (type.kind) {
    case TypeInfo::Kind::Interface: {
      std::vector<CoreTypePtr> parents = type.interfaceTypes;
      std::vector<core::ids::DefinitionReferencePtr> declared;
      for (FunctionInfo* method : type.methods) {
        declared.push_back(assembly::authoredReference(method->signatureSymbol));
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
          if (!variant.fields[i].type) return;
          fields.emplace_back(ir::CoreVisibility::PUBLIC, variant.fields[i].name, static_cast<std::int32_t>(i),
                              variant.fields[i].type, std::vector<ir::CoreInterceptor>{}, std::nullopt);
        }
        variants.emplace_back(variant.name, std::move(fields));
      }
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
  std::int32_t next = 1;
  bool ok = true;
  for (auto& field : type.fields) {
    if (!field->type) {
      ok = false;
      continue;
    }
    std::optional<ir::CoreFieldInitializerPtr> initializer;
    if (field->initializer) {
      spans.emplace(next, spanIn(unit, field->initializer->span));
      references.emplace(next, field->initializerSymbol);
      initializer = std::make_shared<const ir::CoreFieldInitializer>(
          next++, assembly::authoredReference(field->initializerSymbol));
    }
    fields.emplace_back(field->isPrivate ? ir::CoreVisibility::PRIVATE : ir::CoreVisibility::PUBLIC, field->name,
                        field->ordinal, field->type, std::vector<ir::CoreInterceptor>{}, initializer);
  }
  std::vector<ir::CoreMethodDispatch> dispatch;
  for (const auto& [slot, target] : dispatchOf(type)) {
    dispatch.emplace_back(assembly::authoredReference(slot->symbol), assembly::authoredReference(target->symbol),
                          target->owner->selfType);
  }
  std::vector<core::ids::DefinitionReferencePtr> constructors;
  for (FunctionInfo* constructor : type.constructors)
    constructors.push_back(assembly::authoredReference(constructor->symbol));
  std::vector<ir::CoreConformance> conformances;
  for (std::size_t position = 0; position < type.interfaces.size(); ++position) {
    TypeInfo* interface = type.interfaces[position];
    std::vector<ir::CoreWitness> witnesses;
    for (const auto& [requirement, arguments] : requirementsOf(*interface, type.interfaceTypes[position])) {
      FunctionInfo* implementation = implementationOf(type, *requirement, arguments);
      if (implementation && requirement->returnType && implementation->returnType &&
          !(*implementation->returnType == *withArguments(requirement->returnType, arguments))) {
        program.error(unit, implementation->nameSpan,
                      "method " + implementation->name + " must return " + typeName(requirement->returnType, &program) +
                          " like " + requirement->owner->name + "." + requirement->name);
        ok = false;
        continue;
      }
      if (!implementation && !requirement->hasDefault) {
        program.error(unit, type.nameSpan,
                      type.name + " does not implement " + requirement->name + " of " + requirement->owner->name);
        ok = false;
        continue;
      }
      const std::string& target = implementation ? implementation->symbol : requirement->symbol;
      witnesses.emplace_back(
          assembly::authoredReference(requirement->signatureSymbol),
          std::make_shared<const ir::CoreWitnessTarget::Callable>(assembly::authoredReference(target)));
    }
    conformances.emplace_back(type.interfaceTypes[position], std::move(witnesses));
  }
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

void lowerFunction(Program& program, FunctionInfo& function) {
  if (function.lowered || function.resultInferring) return;
  if (function.callableKind == CallableKind::Constructor) {
    function.lowered = true;
    if (function.owner->headerOk) lowerConstructor(program, function);
    return;
  }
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
  if (method) {
    lowering.addLocal("this", function.owner->selfType, ir::CoreLocal::Kind::RECEIVER);
    lowering.declareReceiver(function.owner->selfType);
  }
  std::vector<ir::CoreCallableParameter> parameters;
  for (const ParameterInfo& parameter : function.parameters) {
    std::int32_t local = lowering.addLocal(parameter.name, parameter.type, ir::CoreLocal::Kind::PARAMETER);
    lowering.declare(parameter.syntax->name, local, parameter.type, false);
    if (parameter.type)
      parameters.emplace_back(parameter.name, parameter.type, local, std::vector<ir::CoreInterceptor>{});
  }
  lowering.declareTypeParameters(typeParametersInScope(function), method ? function.owner->typeParameters.size() : 0);
  lowering.setReturnType(function.resultPending ? nullptr : function.returnType);
  ir::CoreBlockPtr body;
  bool bodyOk = true;
  if (syntax.bodyKind == syntax::FunctionBodyKind::Block && syntax.block) {
    body = lowering.lowerBlock(syntax.block.get());
    if (function.returnType && !isVoid(function.returnType) && completesNormally(syntax.block->statements)) {
      program.error(
          *function.unit, Span{spanOf(syntax.block).end - 1, spanOf(syntax.block).end},
          "function " + function.name + " must return a value of type " + typeName(function.returnType, &program));
    }
  } else if (syntax.bodyKind == syntax::FunctionBodyKind::Expression && syntax.expressionBody) {
    // `= e` is the block `{ return e }`.
    const syntax::Expression& expression = *syntax.expressionBody;
    std::int32_t blockIndex = lowering.node(expression.span);
    std::int32_t returnIndex = lowering.node(expression.span);
    Value value = lowering.lowerExpression(expression, function.resultPending ? nullptr : function.returnType);
    if (function.resultPending) {
      function.returnType = value.type;
      function.resultPending = false;
      if (value.type && isNullType(value.type)) {
        program.error(*function.unit, expression.span,
                      "the result type of " + function.name + " cannot be inferred from null");
        function.returnType = nullptr;
      }
    } else if (!isVoid(function.returnType)) {
      lowering.expect(function.returnType, value, expression.span);
    }
    if (!function.returnType) function.signatureOk = false;
    std::vector<CoreStatementPtr> statements;
    if (value.node) {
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
  function.resultInferring = false;
  function.lowered = true;
  for (std::size_t i = 0; i < function.parameters.size(); ++i) {
    if (!function.parameters[i].defaultSymbol.empty()) lowerDefault(program, function, i);
  }
  if (!bodyOk || !function.signatureOk || program.sink.hasErrors()) return;
  std::optional<CoreTypePtr> receiver;
  if (method) receiver = function.owner->selfType;
  auto definition = lowering.finish(std::move(parameters), function.returnType, body, receiver);
  auto origin = lowering.origin(function.name, syntax.span, function.symbol);
  ir::CoreDefinitionRole role = method               ? ir::CoreDefinitionRole::METHOD
                                : function.extension ? ir::CoreDefinitionRole::EXTENSION
                                                     : ir::CoreDefinitionRole::FUNCTION;
  emit(program, function.unit->module, function.symbol, role, definition, std::move(origin), lowering.references());
}

}  // namespace vesk::compiler::semantic
