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
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compiler/assembly/authored_program.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/identity/declaration_keys.hpp"
#include "runtime/core/ir/callable.hpp"
#include "runtime/core/ir/definition_numbering.hpp"
#include "runtime/core/ir/expression.hpp"
#include "runtime/core/ir/numbering.hpp"
#include "runtime/core/ir/pattern.hpp"
#include "runtime/core/ir/statement.hpp"

namespace vesk::compiler::semantic {

namespace {

using ir::CoreBinaryOperator;
using ir::CoreExpression;
using ir::CoreExpressionPtr;
using ir::CoreStatement;
using ir::CoreStatementPtr;
using ir::CoreUnaryOperator;
using core::identity::DeclarationKeys;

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

CoreTypePtr resolveType(Program& program, UnitInfo& unit, const syntax::TypeNode& type) {
  switch (type.kind()) {
    case syntax::TypeNode::Kind::Named: {
      const auto& named = type.as<syntax::TypeNode::Named>();
      std::string text = named.name.text();
      if (named.name.parts.size() == 1) {
        if (CoreTypePtr builtin = builtinScalarType(text)) {
          if (!named.arguments.empty()) {
            program.error(unit, named.span, "type " + text + " takes no type arguments");
            return nullptr;
          }
          return builtin;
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
    case syntax::TypeNode::Kind::Function:
      program.error(unit, type.span, "function types are not supported by this compiler yet");
      return nullptr;
    case syntax::TypeNode::Kind::Existential:
      program.error(unit, type.span, "an unknown type ? stands only as a type argument");
      return nullptr;
    case syntax::TypeNode::Kind::Reference:
      program.error(unit, type.span, "reference types are reserved and not supported");
      return nullptr;
    case syntax::TypeNode::Kind::Error:
      return nullptr;
  }
  return nullptr;
}

namespace {

template <class Pointer>
Span spanOf(const Pointer& node) {
  return node ? node->span : Span{};
}

bool alwaysLeaves(const syntax::Statement& statement);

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
};

class BodyLowering {
 public:
  BodyLowering(Program& program, UnitInfo& unit) : program_(program), unit_(unit) {}

  // --- the local table ----------------------------------------------------------

  std::int32_t addLocal(const std::string& name, const CoreTypePtr& type, ir::CoreLocal::Kind kind) {
    auto index = static_cast<std::int32_t>(locals_.size());
    locals_.emplace_back(index, type ? type : ir::WellKnownTypes::dynamicType(), kind);
    localNames_[index] = name;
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
    scope.push_back(LocalVariable{name.text, index, type, mutableLocal});
  }

  const LocalVariable* findLocal(const std::string& name) const {
    for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
      for (auto local = scope->rbegin(); local != scope->rend(); ++local) {
        if (local->name == name) return &*local;
      }
    }
    return nullptr;
  }

  // --- nodes -------------------------------------------------------------------

  std::int32_t node(Span span) {
    std::int32_t index = nextNode_++;
    nodeSpans_.emplace(index, sourceSpan(span));
    return index;
  }

  core::source::SourceSpan sourceSpan(Span span) const {
    const auto& document = unit_.unit->document;
    std::int32_t length = document->length();
    std::int32_t start = std::clamp(span.start, 0, length);
    std::int32_t end = std::clamp(span.end, start, length);
    // Every node carries a non-empty span; a zero-width place (a recovered
    // part) widens to the unit next to it.
    if (end == start) {
      if (end < length) {
        ++end;
      } else if (start > 0) {
        --start;
      }
    }
    return core::source::SourceSpan(document, start, end, 0);
  }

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
      if (value.node) statements.push_back(std::make_shared<const CoreStatement::YieldStatement>(yieldIndex, value.node));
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
      case syntax::Statement::Kind::Continue:
        error(statement.span, "continue is reserved and not supported");
        return;
      case syntax::Statement::Kind::Return:
        return lowerReturn(statement.as<syntax::Statement::Return>(), out);
      case syntax::Statement::Kind::For:
        error(statement.span, "for loops are not supported by this compiler yet");
        return;
      case syntax::Statement::Kind::Try:
        error(statement.span, "try statements are not supported by this compiler yet");
        return;
      case syntax::Statement::Kind::Error:
        return;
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
        error(spanOf(declaration.initializer), "the type of " + declaration.name.text + " cannot be inferred from null");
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
      case syntax::AssignmentOperator::Assign:
        return std::nullopt;
      case syntax::AssignmentOperator::Add:
        return syntax::BinaryOperator::Add;
      case syntax::AssignmentOperator::Subtract:
        return syntax::BinaryOperator::Subtract;
      case syntax::AssignmentOperator::Multiply:
        return syntax::BinaryOperator::Multiply;
      case syntax::AssignmentOperator::Divide:
        return syntax::BinaryOperator::Divide;
      case syntax::AssignmentOperator::Remainder:
        return syntax::BinaryOperator::Remainder;
    }
    return std::nullopt;
  }

  void lowerAssignment(const syntax::Statement::Assignment& assignment, std::vector<CoreStatementPtr>& out) {
    const syntax::Expression* target = assignment.target.get();
    if (!target) return;
    while (target->is<syntax::Expression::Parenthesized>()) {
      target = target->as<syntax::Expression::Parenthesized>().inner.get();
    }
    if (!target->is<syntax::Expression::Name>()) {
      if (target->is<syntax::Expression::Error>()) return;
      error(spanOf(target), "this target cannot be assigned by this compiler yet");
      return;
    }
    const auto& name = target->as<syntax::Expression::Name>();
    const LocalVariable* local = findLocal(name.name.text);
    if (!local) {
      error(name.span, "unknown name " + name.name.text);
      lowerExpression(assignment.value.get(), nullptr);
      return;
    }
    LocalVariable variable = *local;
    if (!variable.mutableLocal) error(name.span, "val " + variable.name + " cannot be reassigned");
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
    if (value.node) out.push_back(std::make_shared<const CoreStatement::LocalAssignment>(index, variable.index, value.node));
  }

  void lowerExpressionStatement(const syntax::Statement::Expression& statement, std::vector<CoreStatementPtr>& out) {
    if (!statement.expression) return;
    const syntax::Expression& expression = *statement.expression;
    if (expression.is<syntax::Expression::If>()) {
      const auto& branch = expression.as<syntax::Expression::If>();
      std::int32_t index = node(expression.span);
      Value condition = lowerExpression(branch.condition.get(), booleanType());
      expect(booleanType(), condition, spanOf(branch.condition));
      ir::CoreBlockPtr thenBlock = lowerBlock(branch.thenBranch.get());
      ir::CoreBlockPtr elseBlock = branch.elseBranch
                                       ? lowerBlock(branch.elseBranch.get())
                                       : std::make_shared<const ir::CoreBlock>(node(expression.span),
                                                                               std::vector<CoreStatementPtr>{});
      if (condition.node) {
        out.push_back(std::make_shared<const CoreStatement::IfStatement>(index, condition.node, thenBlock, elseBlock));
      }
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
      case syntax::Expression::Kind::Literal:
        return lowerLiteral(expression.as<syntax::Expression::Literal>());
      case syntax::Expression::Kind::String:
        return lowerString(expression.as<syntax::Expression::String>());
      case syntax::Expression::Kind::Name:
        return lowerName(expression.as<syntax::Expression::Name>());
      case syntax::Expression::Kind::Call:
        return lowerCall(expression.as<syntax::Expression::Call>());
      case syntax::Expression::Kind::Unary:
        return lowerUnary(expression.as<syntax::Expression::Unary>());
      case syntax::Expression::Kind::Binary: {
        const auto& binaryExpression = expression.as<syntax::Expression::Binary>();
        if (binaryExpression.op == syntax::BinaryOperator::RangeUntil) {
          error(binaryExpression.operatorSpan, "ranges are not supported by this compiler yet");
          return {};
        }
        std::int32_t index = node(expression.span);
        CoreTypePtr operandExpected;
        Value left = lowerExpression(binaryExpression.left.get(), nullptr);
        Value right = lowerExpression(binaryExpression.right.get(),
                                      binaryExpression.op == syntax::BinaryOperator::Coalesce && left.type
                                          ? core::identity::CoreTypeRelations::nonNullable(left.type)
                                          : operandExpected);
        return binary(index, binaryExpression.op, left, right, binaryExpression.operatorSpan, expression.span);
      }
      case syntax::Expression::Kind::If:
        return lowerIfValue(expression.as<syntax::Expression::If>(), expected);
      case syntax::Expression::Kind::Parenthesized:
        return lowerExpression(expression.as<syntax::Expression::Parenthesized>().inner.get(), expected);
      case syntax::Expression::Kind::AddressOf:
        error(expression.span, "references are reserved and not supported");
        return {};
      case syntax::Expression::Kind::Dereference:
        error(expression.span, "dereferences are reserved and not supported");
        return {};
      case syntax::Expression::Kind::Copy:
        error(expression.span, "copy is reserved and not supported");
        return {};
      case syntax::Expression::Kind::Error:
        return {};
      case syntax::Expression::Kind::This:
      case syntax::Expression::Kind::Super:
        error(expression.span, "this and super stand only in classes");
        return {};
      case syntax::Expression::Kind::Member:
      case syntax::Expression::Kind::Index:
      case syntax::Expression::Kind::Is:
      case syntax::Expression::Kind::SafeCast:
      case syntax::Expression::Kind::When:
      case syntax::Expression::Kind::Lambda:
      case syntax::Expression::Kind::List:
      case syntax::Expression::Kind::FunctionReference:
      case syntax::Expression::Kind::ClassLiteral:
      case syntax::Expression::Kind::Throw:
        error(expression.span, "this expression is not supported by this compiler yet");
        return {};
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
                       : literal(Span{string.span.start, parts.front().span.start + 1}, ir::CoreLiteralValue::ofText(""),
                                 stringType());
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
        result.node = std::make_shared<const CoreExpression::Binary>(joinIndexes[k], result.node,
                                                                     CoreBinaryOperator::STRING_CONCAT, operand.node,
                                                                     stringType());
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
        return {std::make_shared<const CoreExpression::Unary>(index, CoreUnaryOperator::NOT, operand.node, booleanType()),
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
      case syntax::BinaryOperator::Add:
        return "+";
      case syntax::BinaryOperator::Subtract:
        return "-";
      case syntax::BinaryOperator::Multiply:
        return "*";
      case syntax::BinaryOperator::Divide:
        return "/";
      case syntax::BinaryOperator::Remainder:
        return "%";
      case syntax::BinaryOperator::Less:
        return "<";
      case syntax::BinaryOperator::LessEqual:
        return "<=";
      case syntax::BinaryOperator::Greater:
        return ">";
      case syntax::BinaryOperator::GreaterEqual:
        return ">=";
      case syntax::BinaryOperator::Equal:
        return "==";
      case syntax::BinaryOperator::NotEqual:
        return "!=";
      case syntax::BinaryOperator::And:
        return "&&";
      case syntax::BinaryOperator::Or:
        return "||";
      case syntax::BinaryOperator::Coalesce:
        return "?:";
      case syntax::BinaryOperator::RangeUntil:
        return "..<";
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
      case syntax::BinaryOperator::RangeUntil:
        break;
    }
    return {};
  }

  // `if (c) a else b` as a value: Switch(c, [true -> {yield a}, false -> {yield b}]).
  Value lowerIfValue(const syntax::Expression::If& branch, const CoreTypePtr& expected) {
    if (!branch.elseBranch) {
      error(branch.span, "an if used as a value needs an else branch");
      return {};
    }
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
    cases.emplace_back(std::make_shared<const ir::CorePattern::Literal>(ir::CoreLiteralValue::ofBoolean(true),
                                                                        booleanType()),
                       thenBlock);
    cases.emplace_back(std::make_shared<const ir::CorePattern::Literal>(ir::CoreLiteralValue::ofBoolean(false),
                                                                        booleanType()),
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

  // --- calls --------------------------------------------------------------------------

  struct Argument {
    const syntax::Argument* syntax;
    Value value;
  };

  // Maps the arguments onto the candidate's parameters: for each argument
  // the parameter it goes to; empty when the candidate is not applicable.
  std::optional<std::vector<std::int32_t>> mapArguments(const FunctionInfo& candidate,
                                                       const std::vector<Argument>& arguments,
                                                       bool& usesDefault) const {
    std::vector<std::int32_t> mapping;
    std::vector<bool> given(candidate.parameters.size(), false);
    std::size_t positional = 0;
    for (const Argument& argument : arguments) {
      std::int32_t parameter = -1;
      if (argument.syntax->name) {
        for (std::size_t i = 0; i < candidate.parameters.size(); ++i) {
          if (candidate.parameters[i].name == argument.syntax->name->text) parameter = static_cast<std::int32_t>(i);
        }
      } else {
        if (positional < candidate.parameters.size()) parameter = static_cast<std::int32_t>(positional);
        ++positional;
      }
      if (parameter < 0 || given[parameter]) return std::nullopt;
      given[parameter] = true;
      const CoreTypePtr& type = candidate.parameters[parameter].type;
      if (argument.value.type && type) {
        if (isVoid(argument.value.type)) return std::nullopt;
        if (!assignable(type, argument.value.type)) return std::nullopt;
      }
      mapping.push_back(parameter);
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

  Value lowerCall(const syntax::Expression::Call& call) {
    const syntax::Expression* callee = call.callee.get();
    if (!callee) return {};
    while (callee->is<syntax::Expression::Parenthesized>()) {
      callee = callee->as<syntax::Expression::Parenthesized>().inner.get();
    }
    if (call.trailingLambda) {
      error(spanOf(call.trailingLambda), "lambdas are not supported by this compiler yet");
      return {};
    }
    if (!callee->is<syntax::Expression::Name>()) {
      if (callee->is<syntax::Expression::Error>()) return {};
      error(spanOf(callee), "this call is not supported by this compiler yet");
      return {};
    }
    const auto& name = callee->as<syntax::Expression::Name>();
    if (findLocal(name.name.text)) {
      error(name.span, name.name.text + " is not a function");
      return {};
    }
    bool ambiguous = false;
    std::vector<FunctionInfo*> candidates = lookupFunctions(program_, unit_, name.name.text, name.span, ambiguous);
    std::int32_t index = node(call.span);
    // The arguments in the order written.
    std::vector<Argument> arguments;
    bool argumentsOk = true;
    bool seenNamed = false;
    if (call.arguments) {
      for (const auto& argument : call.arguments->arguments) {
        if (argument.name) {
          seenNamed = true;
        } else if (seenNamed) {
          error(argument.span, "a positional argument cannot follow a named one");
          argumentsOk = false;
        }
        Value value = lowerExpression(argument.value.get(), nullptr);
        if (!value.node) argumentsOk = false;
        arguments.push_back(Argument{&argument, std::move(value)});
      }
    }
    if (candidates.empty()) {
      if (!ambiguous) error(name.span, "unknown name " + name.name.text);
      return {};
    }
    if (!name.typeArguments.empty()) {
      error(name.span, "function " + name.name.text + " takes no type arguments");
      return {};
    }
    struct Applicable {
      FunctionInfo* function;
      std::vector<std::int32_t> mapping;
      bool usesDefault;
    };
    std::vector<Applicable> applicable;
    for (FunctionInfo* candidate : candidates) {
      if (!candidate->signatureOk) continue;
      bool usesDefault = false;
      if (auto mapping = mapArguments(*candidate, arguments, usesDefault)) {
        applicable.push_back(Applicable{candidate, std::move(*mapping), usesDefault});
      }
    }
    bool anyBroken = std::any_of(candidates.begin(), candidates.end(),
                                 [](const FunctionInfo* function) { return !function->signatureOk; });
    if (applicable.empty()) {
      if (!anyBroken && argumentsOk) error(name.span, "no function " + name.name.text + " accepts these arguments");
      return {};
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
      error(name.span, "ambiguous call of " + name.name.text);
      return {};
    }
    FunctionInfo& target = *best.front().function;
    CoreTypePtr resultType = resultTypeOf(target, name.span);
    if (!argumentsOk || !resultType) return {nullptr, resultType};
    std::vector<ir::CoreArgument> coreArguments;
    std::vector<bool> given(target.parameters.size(), false);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      coreArguments.emplace_back(arguments[i].value.node, best.front().mapping[i]);
      given[best.front().mapping[i]] = true;
    }
    // Left-out parameters receive their defaults, in parameter order.
    for (std::size_t i = 0; i < target.parameters.size(); ++i) {
      if (given[i]) continue;
      const ParameterInfo& parameter = target.parameters[i];
      std::int32_t defaultIndex = node(call.span);
      references_[defaultIndex] = parameter.defaultSymbol;
      coreArguments.emplace_back(
          std::make_shared<const CoreExpression::Call>(defaultIndex, assembly::authoredReference(parameter.defaultSymbol),
                                                       nullptr, std::vector<ir::CoreArgument>{},
                                                       std::vector<ir::CoreRuntimeType>{},
                                                       std::vector<ir::CoreRuntimeType>{}, false, false,
                                                       parameter.type),
          static_cast<std::int32_t>(i));
    }
    references_[index] = target.symbol;
    return {std::make_shared<const CoreExpression::Call>(index, assembly::authoredReference(target.symbol), nullptr,
                                                         std::move(coreArguments), std::vector<ir::CoreRuntimeType>{},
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
  void pushScope() { scopes_.emplace_back(); }
  void setReturnType(CoreTypePtr type) { returnType_ = std::move(type); }
  std::int32_t& nextNode() { return nextNode_; }
  const std::map<std::int32_t, std::string>& references() const { return references_; }

  // The callable around `body`, numbered by the shared walk, which must give
  // the indexes the lowering handed out.
  ir::CoreDefinitionPtr finish(std::vector<ir::CoreCallableParameter> parameters, CoreTypePtr returnType,
                               ir::CoreBlockPtr body) {
    if (auto fault = ir::findNumberingFault(*body)) {
      throw core::IllegalStateFailure("node " + std::to_string(fault->actual) + " should be numbered " +
                                      std::to_string(fault->expected));
    }
    auto callable = std::make_shared<const ir::CoreDefinition::Callable>(
        std::nullopt, std::vector<ir::CoreTypeParameter>{}, std::vector<CoreTypePtr>{}, std::vector<std::int32_t>{},
        std::move(parameters), std::vector<std::int32_t>{}, std::vector<ir::CoreInterceptor>{}, std::move(returnType),
        locals_, std::move(body));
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
  CoreTypePtr returnType_;
  int loopDepth_ = 0;
};

// Whether control can reach the end of the statements.
bool completesNormally(const std::vector<std::unique_ptr<syntax::Statement>>& statements);

bool alwaysLeaves(const syntax::Statement& statement) {
  switch (statement.kind()) {
    case syntax::Statement::Kind::Return:
    case syntax::Statement::Kind::Break:
      return true;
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
      return false;
    }
    case syntax::Statement::Kind::Error:
      return true;  // already reported; no second report about it
    default:
      return false;
  }
}

bool completesNormally(const std::vector<std::unique_ptr<syntax::Statement>>& statements) {
  return std::none_of(statements.begin(), statements.end(),
                      [](const auto& statement) { return statement && alwaysLeaves(*statement); });
}

void emit(Program& program, FunctionInfo& owner, std::string symbol, ir::CoreDefinitionRole role,
          ir::CoreDefinitionPtr definition, ir::CoreDefinitionOrigin origin,
          const std::map<std::int32_t, std::string>& references) {
  assembly::AuthoredDefinition authored{std::move(symbol), owner.unit->module, std::move(definition), role,
                                        std::move(origin), references};
  program.output.definitions.push_back(std::move(authored));
}

// A parameter's default: a DEFAULT_VALUE callable without parameters that
// returns the value.
void lowerDefault(Program& program, FunctionInfo& function, std::size_t position) {
  const ParameterInfo& parameter = function.parameters[position];
  const syntax::Expression& expression = *parameter.syntax->defaultValue;
  BodyLowering lowering(program, *function.unit);
  lowering.pushScope();
  std::int32_t blockIndex = lowering.node(expression.span);
  std::int32_t returnIndex = lowering.node(expression.span);
  Value value = lowering.lowerExpression(expression, parameter.type);
  lowering.expect(parameter.type, value, expression.span);
  if (!value.node || !parameter.type || program.sink.hasErrors()) return;
  auto body = std::make_shared<const ir::CoreBlock>(
      blockIndex, std::vector<CoreStatementPtr>{std::make_shared<const CoreStatement::ReturnStatement>(returnIndex, value.node)});
  auto definition = lowering.finish({}, parameter.type, body);
  auto origin = lowering.origin(function.name + "/argument/" + std::to_string(position), expression.span,
                                parameter.defaultSymbol);
  emit(program, function, parameter.defaultSymbol, ir::CoreDefinitionRole::DEFAULT_VALUE, definition,
       std::move(origin), lowering.references());
}

}  // namespace

void lowerFunction(Program& program, FunctionInfo& function) {
  if (function.lowered || function.resultInferring) return;
  function.resultInferring = true;
  const auto& syntax = *function.syntax;
  BodyLowering lowering(program, *function.unit);
  lowering.pushScope();
  std::vector<ir::CoreCallableParameter> parameters;
  for (const ParameterInfo& parameter : function.parameters) {
    std::int32_t local = lowering.addLocal(parameter.name, parameter.type, ir::CoreLocal::Kind::PARAMETER);
    lowering.declare(parameter.syntax->name, local, parameter.type, false);
    if (parameter.type) parameters.emplace_back(parameter.name, parameter.type, local, std::vector<ir::CoreInterceptor>{});
  }
  lowering.setReturnType(function.resultPending ? nullptr : function.returnType);
  ir::CoreBlockPtr body;
  bool bodyOk = true;
  if (syntax.bodyKind == syntax::FunctionBodyKind::Block && syntax.block) {
    body = lowering.lowerBlock(syntax.block.get());
    if (function.returnType && !isVoid(function.returnType) && completesNormally(syntax.block->statements)) {
      program.error(*function.unit, Span{spanOf(syntax.block).end - 1, spanOf(syntax.block).end},
                    "function " + function.name + " must return a value of type " + typeName(function.returnType));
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
        program.error(*function.unit, expression.span, "the result type of " + function.name + " cannot be inferred from null");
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
  auto definition = lowering.finish(std::move(parameters), function.returnType, body);
  auto origin = lowering.origin(function.name, syntax.span, function.symbol);
  emit(program, function, function.symbol,
       function.extension ? ir::CoreDefinitionRole::EXTENSION : ir::CoreDefinitionRole::FUNCTION, definition,
       std::move(origin), lowering.references());
}

}  // namespace vesk::compiler::semantic
