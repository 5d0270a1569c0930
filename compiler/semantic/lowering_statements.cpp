// Blocks and statements: local declarations, assignments of locals and
// fields, expression statements, return and try.

#include "compiler/semantic/body_lowering.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compiler/semantic/lowering.hpp"
#include "compiler/semantic/lowering_support.hpp"
#include "runtime/core/abi/builtin_contracts.hpp"
#include "runtime/core/ir/expression.hpp"
#include "runtime/core/ir/statement.hpp"

namespace vesk::compiler::semantic {

// Lowers blocks and statements to Core IR, with each statement appending zero or more IR
// statements to the list of its block. Blocks open a scope and pass their statements to
// lowerStatement, which hands the larger kinds to their own methods. Value blocks also yield their
// last expression. Storing into a value object inside another object works on a copy in a `$path`
// local, which writeBack then stores outwards step by step. Scopes, locals, loop depth and the set
// of assigned fields are shared, so declarations take effect in source order. A statement in error
// is usually left out, while its parts are still lowered for their own errors.
const core::abi::BuiltinContracts::MemberDefinition* BodyLowering::builtinField(const CoreTypePtr& type,
                                                                                const std::string& name) {
  const auto* contract = contractOf(type);
  if (!contract) return nullptr;
  for (const auto& member : contract->members()) {
    if (member.symbol().kind() == core::abi::BuiltinContracts::SymbolKind::FIELD && member.symbol().name() == name) {
      return &member;
    }
  }
  return nullptr;
}

// Lowers a block for its effects. A statement that fails simply adds nothing, so the result is a
// block even after errors, and callers rely on the error reports to learn of them.
ir::CoreBlockPtr BodyLowering::lowerBlock(const syntax::Block& block) {
  std::int32_t index = node(block.span);
  scopes_.push();
  std::vector<CoreStatementPtr> statements;
  for (const auto& statement : block.statements) {
    if (statement) lowerStatement(*statement, statements);
  }
  scopes_.pop();
  return std::make_shared<const ir::CoreBlock>(index, std::move(statements));
}

ir::CoreBlockPtr BodyLowering::lowerValueBlock(const syntax::Block* block, const CoreTypePtr& expected,
                                               CoreTypePtr& type, bool& leaves) {
  if (!block) {
    // A missing body sets both outputs, so the caller sees a branch that neither gives a value nor
    // leaves, and does not read stale results.
    type = nullptr;
    leaves = false;
    return nullptr;
  }
  return lowerValueBlock(*block, expected, type, leaves);
}

// Lowers a block whose last expression is its value. On return `type` is the type of that value,
// or null if there is none; `leaves` is true when control never reaches the end, in which case the
// missing type is no error.
ir::CoreBlockPtr BodyLowering::lowerValueBlock(const syntax::Block& block, const CoreTypePtr& expected,
                                               CoreTypePtr& type, bool& leaves) {
  std::int32_t index = node(block.span);
  scopes_.push();
  std::vector<CoreStatementPtr> statements;
  const syntax::Expression* last = nullptr;
  // Only an expression statement at the very end can be the value; a declaration or loop there
  // gives none.
  if (!block.statements.empty() && block.statements.back() &&
      block.statements.back()->is<syntax::Statement::Expression>()) {
    last = block.statements.back()->as<syntax::Statement::Expression>().expression.get();
  }
  // With three statements of which the last is an expression, two are lowered as statements here
  // and the third becomes the yield.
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
    // Numbered before the expression, so the yield comes ahead of its operand.
    std::int32_t yieldIndex = node(spanOf(last));
    Value value = lowerExpression(*last, expected);
    type = value.type;
    if (value.type && isVoid(value.type)) {
      error(spanOf(last), "a Void result is no value");
      // Clearing the type tells the caller that this branch has no usable value.
      type = nullptr;
    }
    if (value.node) statements.push_back(std::make_shared<const CoreStatement::YieldStatement>(yieldIndex, value.node));
  }
  scopes_.pop();
  return std::make_shared<const ir::CoreBlock>(index, std::move(statements));
}

// Sends each kind of statement to its method and lowers loops and break in place.
void BodyLowering::lowerStatement(const syntax::Statement& statement, std::vector<CoreStatementPtr>& out) {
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
      // Raised only around the body, so the condition does not count as inside the loop. It is a
      // counter, so after an inner loop ends, a break in the outer loop is still accepted.
      ++loopDepth_;
      ir::CoreBlockPtr body = lowerBlock(loop.body.get());
      --loopDepth_;
      // Without a lowered condition the loop is left out, but its body has been checked by then.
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

// Lowers the initializer, settles the type from the annotation or else from the initializer, and
// then declares the name.
void BodyLowering::lowerLocalDeclaration(const syntax::Statement::LocalDeclaration& declaration,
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
      // Marks a written type as unusable. The type is then not inferred from the initializer
      // instead, and the local stays without one.
      typeOk = false;
    }
  }
  // Lowered before the name is declared, so in `val x = x` the right side means an outer `x`.
  Value value = lowerExpression(declaration.initializer.get(), declared);
  CoreTypePtr type = declared;
  if (declared) {
    expect(declared, value, spanOf(declaration.initializer));
  } else if (typeOk && value.type) {
    if (isVoid(value.type)) {
      error(spanOf(declaration.initializer), "a Void result is no value");
    } else if (isNullType(value.type)) {
      // Null alone says nothing about which nullable type is meant, so an annotation is needed.
      error(spanOf(declaration.initializer), "the type of " + declaration.name.text + " cannot be inferred from null");
    } else {
      type = value.type;
    }
  }
  // Declared even if its type is unknown or the initializer failed. Later uses then find the name
  // and do not each report it as unknown.
  std::int32_t local = addLocal(declaration.name.text, type, ir::CoreLocal::Kind::VARIABLE);
  declare(declaration.name, local, type, declaration.isVar);
  if (value.node) out.push_back(std::make_shared<const CoreStatement::LocalDeclaration>(index, local, value.node));
}

// Gives the operator to apply before storing, or nothing for plain `=`, which callers use to
// choose between the two forms.
std::optional<syntax::BinaryOperator> BodyLowering::compoundOperator(syntax::AssignmentOperator op) {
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

// Finds out what the target is, in order: a path through an index, a member, an index, a name.
// Names are handled here, the others by methods of their own. A local wins over a field of the
// same name.
void BodyLowering::lowerAssignment(const syntax::Statement::Assignment& assignment,
                                   std::vector<CoreStatementPtr>& out) {
  const syntax::Expression* target = assignment.target.get();
  if (!target) return;
  // Parentheses around a target mean nothing, so `(x) = 1` is handled as `x = 1`.
  while (target->is<syntax::Expression::Parenthesized>()) {
    target = target->as<syntax::Expression::Parenthesized>().inner.get();
  }
  // Asked first, because the Member and Index cases below return for each target of their kind and
  // would take such a path themselves.
  if (storesThroughIndex(*target)) return lowerIndexedPathStore(assignment, *target, out);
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
  // A bare name that is no local but a field of the enclosing type is stored through `this`, which
  // the null receiver stands for.
  if (!local && self_ && findField(self_, name.name.text)) {
    return lowerFieldAssignment(assignment, nullptr, name.name, out);
  }
  if (!local) {
    error(name.span, "unknown name " + name.name.text);
    // There is nothing to store into; the value is lowered only so that its own errors are
    // reported.
    lowerExpression(assignment.value.get(), nullptr);
    return;
  }
  // Copied because lowering the value can push and pop scopes, and nothing below should depend on
  // the entry staying where it is.
  LocalVariable variable = *local;
  // Neither error returns, so the value is still lowered and checked against the variable's type.
  if (variable.captured) {
    error(name.span, "captured local " + variable.name + " cannot be assigned: the lambda holds a copy");
  } else if (!variable.mutableLocal) {
    error(name.span, "val " + variable.name + " cannot be reassigned");
  }
  std::int32_t index = node(assignment.span);
  Value value;
  // `x += 2` is lowered as `x = x + 2`: a read of the local, the operator, then the store, with
  // the read placed before the right side.
  if (auto op = compoundOperator(assignment.op)) {
    std::int32_t binaryIndex = node(assignment.span);
    // The node carries the type of the slot, while the Value carries the type from the scope,
    // which can be narrower after a null test. The operator is checked with the narrower one.
    Value left{std::make_shared<const CoreExpression::LocalRead>(node(name.span), variable.index,
                                                                 locals_[variable.index].type()),
               variable.type};
    Value right = lowerExpression(assignment.value.get(), nullptr);
    value = binary(binaryIndex, *op, left, right, assignment.operatorSpan, assignment.span);
    // The result of the operator has to fit the variable again, which is not a given when the
    // right side has another type.
    expect(variable.type, value, assignment.span);
  } else {
    value = lowerExpression(assignment.value.get(), variable.type);
    expect(variable.type, value, spanOf(assignment.value));
  }
  if (value.node)
    out.push_back(std::make_shared<const CoreStatement::LocalAssignment>(index, variable.index, value.node));
}

// Lowers an expression used as a statement. `if`, `when` and `throw` get forms of their own; other
// expressions are evaluated and the result dropped, unless a builder is active.
void BodyLowering::lowerExpressionStatement(const syntax::Statement::Expression& statement,
                                            std::vector<CoreStatementPtr>& out) {
  if (!statement.expression) return;
  const syntax::Expression& expression = *statement.expression;
  // While a builder local is set, a plain expression is an element to add. `if`, `when` and
  // `throw` stay control flow, and expressions inside their blocks come back through here.
  if (builderLocal_ >= 0 && !expression.is<syntax::Expression::If>() && !expression.is<syntax::Expression::When>() &&
      !expression.is<syntax::Expression::Throw>()) {
    return lowerBuilderAdd(statement, out);
  }
  if (expression.is<syntax::Expression::If>()) {
    const auto& branch = expression.as<syntax::Expression::If>();
    // Tried before the general form, because a binding test needs a switch that fills the new
    // local, which an IfStatement cannot do.
    if (const auto* test = bindingTest(branch.condition.get())) {
      std::int32_t index = node(statement.span);
      Value value = lowerBindingIf(branch, *test, nullptr, false);
      if (value.node) out.push_back(std::make_shared<const CoreStatement::ExpressionStatement>(index, value.node));
      return;
    }
    auto narrowing = nullTest(branch.condition.get());
    std::optional<LocalVariable> thenNarrowed;
    std::optional<LocalVariable> elseNarrowed;
    // The flag picks the side: `x != null` narrows the then branch, `x == null` the else branch.
    // The other optional stays empty, and its block is lowered without narrowing.
    if (narrowing) (narrowing->second ? thenNarrowed : elseNarrowed) = narrowing->first;
    std::int32_t index = node(expression.span);
    Value condition = lowerExpression(branch.condition.get(), booleanType());
    expect(booleanType(), condition, spanOf(branch.condition));
    // Both blocks are lowered even if the condition failed, so their errors come out in the same
    // run.
    ir::CoreBlockPtr thenBlock = lowerNarrowedBlock(branch.thenBranch.get(), thenNarrowed);
    ir::CoreBlockPtr elseBlock = branch.elseBranch ? lowerNarrowedBlock(branch.elseBranch.get(), elseNarrowed)
                                                   : std::make_shared<const ir::CoreBlock>(
                                                         node(expression.span), std::vector<CoreStatementPtr>{});
    if (condition.node) {
      out.push_back(std::make_shared<const CoreStatement::IfStatement>(index, condition.node, thenBlock, elseBlock));
    }
    // `if (x == null) return`: x is not null after it.
    if (narrowing && !branch.elseBranch && branch.thenBranch && !completesNormally(branch.thenBranch->statements)) {
      // Needs the `==` form: after `if (x != null) return`, `x` is null and there is nothing to
      // narrow. The entry goes into the current scope, so it holds for the rest of the enclosing
      // block.
      if (!narrowing->second) scopes_.add(narrowing->first);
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

void BodyLowering::lowerReturn(const syntax::Statement::Return& statement, std::vector<CoreStatementPtr>& out) {
  std::int32_t index = node(statement.span);
  if (!statement.value) {
    // An unknown return type skips the check, so no message is built from a missing type.
    if (returnType_ && !isVoid(returnType_)) {
      error(statement.span, "return needs a value of type " + typeName(returnType_));
    }
    out.push_back(std::make_shared<const CoreStatement::ReturnStatement>(index, nullptr));
    return;
  }
  Value value = lowerExpression(statement.value.get(), returnType_);
  // `return f()` is accepted in a Void function when `f()` is itself Void; only a real value is an
  // error.
  if (returnType_ && isVoid(returnType_)) {
    if (value.type && !isVoid(value.type)) error(spanOf(statement.value), "a Void function returns no value");
  } else {
    expect(returnType_, value, spanOf(statement.value));
  }
  if (value.node) out.push_back(std::make_shared<const CoreStatement::ReturnStatement>(index, value.node));
}

// Lowers the body, the catch clauses and the finally block in source order, and emits the
// statement only if all its clauses are sound.
void BodyLowering::lowerTry(const syntax::Statement::Try& statement, std::vector<CoreStatementPtr>& out) {
  std::int32_t index = node(statement.span);
  ir::CoreBlockPtr body = lowerBlock(statement.body.get());
  std::vector<ir::CoreCatchClause> catches;
  bool ok = body != nullptr;
  for (const auto& clause : statement.catches) {
    CoreTypePtr type = clause.type ? resolveType(program_, unit_, *clause.type) : nullptr;
    TypeInfo* info = userTypeOf(program_, type);
    // A clause needs a non-null type that the program declares as a class. Enums, builtin types
    // and nullable types are turned down.
    if (type && (!info || info->kind != TypeInfo::Kind::Class || type->isNullable())) {
      error(clause.type->span, "a catch clause catches objects of a class, not " + typeName(type));
      // The clause is still lowered with an untyped name, so errors in its body are reported too.
      type = nullptr;
    }
    // The caught object is visible only in its own clause, and it is declared as not reassignable.
    scopes_.push();
    std::int32_t local = addLocal(clause.name.text, type, ir::CoreLocal::Kind::VARIABLE);
    declare(clause.name, local, type, false);
    ir::CoreBlockPtr catchBody = lowerBlock(clause.body.get());
    scopes_.pop();
    if (!type || !catchBody) {
      // One bad clause drops the whole try, not just itself, since a try with a clause left out
      // would mean something else.
      ok = false;
      continue;
    }
    catches.emplace_back(type, local, catchBody);
  }
  ir::CoreBlockPtr finallyBlock = statement.finallyBlock ? lowerBlock(statement.finallyBlock.get()) : nullptr;
  // Checked last, so that a bare try still has its body examined.
  if (statement.catches.empty() && !statement.finallyBlock) {
    error(statement.span, "a try needs a catch clause or a finally block");
    return;
  }
  if (ok)
    out.push_back(std::make_shared<const CoreStatement::TryStatement>(index, body, std::move(catches), finallyBlock));
}

// Stores into a named field of a receiver, or of `this` when the receiver is null. The steps are:
// hold the receiver if needed, find the field, check that it may be written, build the value, emit
// the store. If the receiver was a copy of a value object, the copy is then stored back where it
// came from.
void BodyLowering::lowerFieldAssignment(const syntax::Statement::Assignment& assignment,
                                        const syntax::Expression* receiverSyntax, const syntax::Identifier& fieldName,
                                        std::vector<CoreStatementPtr>& out) {
  bool implicitThis = receiverSyntax == nullptr;
  // `this` and plain locals can be read again without side effects, and a store must reach the
  // local itself, so they need no temporary.
  bool direct = implicitThis || receiverSyntax->is<syntax::Expression::This>() ||
                (receiverSyntax->is<syntax::Expression::Name>() &&
                 findLocal(receiverSyntax->as<syntax::Expression::Name>().name.text));
  std::int32_t temporary = -1;
  Value receiver;
  // Other receivers are evaluated into `$path` ahead of the store. In `f().n += 1` both the read
  // and the write of `n` then use the same object, and `f()` runs once.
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
  // Builds new nodes on each call, because a compound assignment needs the receiver twice, once to
  // read and once to store, and each node has its own number.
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
  // Builtin fields are looked up only if the type is not one of the program's own. After the check
  // below, exactly one of `field` and `builtin` is set.
  const auto* builtin = owner ? nullptr : builtinField(type, fieldName.text);
  if (!type) {
    lowerExpression(assignment.value.get(), nullptr);
    return;
  }
  if ((!field || !fieldVisible(*field)) && !builtin) {
    error(fieldName.span, typeName(type) + " has no field " + fieldName.text);
    lowerExpression(assignment.value.get(), nullptr);
    return;
  }
  // A field store into a captured value object would change the lambda's
  // copy only.
  if (parent_ && type->as<ir::CoreType::Declared>() &&
      type->as<ir::CoreType::Declared>()->category() == ir::CoreValueCategory::VALUE) {
    // Finds the name under which the receiver could be a captured local. A receiver reached in
    // another way leaves the name empty and skips the check.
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
  CoreTypePtr fieldType;
  if (builtin) {
    // A builtin field is written through its write intrinsic (`p.first = v`).
    if (!builtin->writeIntrinsic()) error(fieldName.span, "val " + fieldName.text + " cannot be reassigned");
    fieldType = builtinMemberType(builtin->symbol().type(), type);
  } else {
    // A `val` field may be set only in a constructor of the type that declares it, and only
    // through `this` or the bare name. `other.x = 1` does not qualify, nor does a field that
    // belongs to another type.
    bool inOwnConstructor =
        constructor_ && self_ == field->owner && (implicitThis || receiverSyntax->is<syntax::Expression::This>());
    if (!field->isVar && !inOwnConstructor) error(fieldName.span, "val " + field->name + " cannot be reassigned");
    // Each field stored through `this` in its own constructor is noted by name, `var` fields as
    // well as `val` ones.
    if (inOwnConstructor) assignedFields_.insert(field->name);
    // Takes the field's type as seen through the receiver's type, so the value is checked against
    // that.
    fieldType = fieldTypeIn(*field, type);
  }
  Value value;
  // `a.n += 2` reads `a.n`, adds 2 and stores the sum in `a.n`. The target was numbered earlier,
  // so the receiver is read once more here.
  if (auto op = compoundOperator(assignment.op)) {
    std::int32_t binaryIndex = node(assignment.span);
    std::int32_t readIndex = node(assignment.span);
    Value current = readReceiver(receiverSyntax ? receiverSyntax->span : fieldName.span);
    CoreExpressionPtr read;
    // If the read cannot be built, the left side keeps its type without a node, and the operator
    // and the right side can still be checked.
    if (current.node && fieldType) {
      read = builtin ? CoreExpressionPtr(std::make_shared<const CoreExpression::Intrinsic>(
                           readIndex, builtin->intrinsic(), current.node, std::vector<ir::CoreArgument>{}, std::nullopt,
                           std::vector<CoreTypePtr>{}, false, fieldType))
                     : CoreExpressionPtr(std::make_shared<const CoreExpression::FieldRead>(
                           readIndex, current.node, fieldReference(*field), false, fieldType));
    }
    Value left{read, fieldType};
    Value right = lowerExpression(assignment.value.get(), nullptr);
    value = binary(binaryIndex, *op, left, right, assignment.operatorSpan, assignment.span);
    expect(fieldType, value, assignment.span);
  } else {
    value = lowerExpression(assignment.value.get(), fieldType);
    expect(fieldType, value, spanOf(assignment.value));
  }
  // Emits nothing unless all parts are there. A builtin field without a write intrinsic was
  // reported above and has no way to be stored.
  if (!value.node || !target.node || !fieldType || (builtin && !builtin->writeIntrinsic())) return;
  if (builtin) {
    out.push_back(std::make_shared<const CoreStatement::IntrinsicAssignment>(index, *builtin->writeIntrinsic(),
                                                                             target.node, nullptr, value.node));
  } else {
    out.push_back(
        std::make_shared<const CoreStatement::FieldAssignment>(index, target.node, fieldReference(*field), value.node));
  }
  // A value object read from a field is a copy: store it back.
  if (temporary >= 0 && receiver.type->as<ir::CoreType::Declared>() &&
      receiver.type->as<ir::CoreType::Declared>()->category() == ir::CoreValueCategory::VALUE &&
      receiverSyntax->is<syntax::Expression::Member>()) {
    // For `a.b.x = 1` with `b` a value object, `$path` holds a copy of `a.b` and the store above
    // changed only that copy. writeBack now puts it into `a.b`; without this step the change would
    // be lost.
    const auto& path = receiverSyntax->as<syntax::Expression::Member>();
    if (path.nullSafe) return;
    writeBack(path, temporary, receiver.type, out);
    return;
  }
  // A value object in a field of this, named alone (`inner.x = v`).
  if (temporary >= 0 && receiver.type->as<ir::CoreType::Declared>() &&
      receiver.type->as<ir::CoreType::Declared>()->category() == ir::CoreValueCategory::VALUE &&
      receiverSyntax->is<syntax::Expression::Name>() && self_) {
    // For `inner.x = 1`, `inner` was read from `this` into `$path`, so the changed copy is stored
    // in `this.inner` again.
    FieldInfo* holder = findField(self_, receiverSyntax->as<syntax::Expression::Name>().name.text);
    if (!holder) return;
    // The store replaces the whole field, so the field itself must be `var` or be set in its own
    // constructor, even though the source names only a part of it.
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

// Stores the changed copy in `temporary` into the member `path`, then goes on outwards while the
// holder is itself a value object. For `a.b.c.x = 1` with `b` and `c` value objects, the changed
// `c` goes into a copy of `a.b`, and a second call stores that copy in `a.b`.
void BodyLowering::writeBack(const syntax::Expression::Member& path, std::int32_t temporary, const CoreTypePtr& type,
                             std::vector<CoreStatementPtr>& out) {
  const syntax::Expression* receiverSyntax = path.receiver.get();
  // Set when the receiver is itself a member access, which means one more level to handle. A
  // member whose own receiver names a type is not such a level and is lowered as a whole.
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
    // The holder gets a local of its own, because the store below changes it and the next level
    // out has to store that changed holder.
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
    // The innermost receiver, such as a local's name, is lowered as an ordinary expression, and
    // the recursion ends with it.
    target = lowerExpression(receiverSyntax, nullptr);
  }
  TypeInfo* owner = userTypeOf(program_, target.type);
  FieldInfo* field = owner ? findField(owner, path.name.text) : nullptr;
  const auto* builtin = owner ? nullptr : builtinField(target.type, path.name.text);
  // Without a known member or a lowered target there is no place to store to, so the chain stops
  // here.
  if ((!field && !builtin) || !target.node) return;
  auto stored = std::make_shared<const CoreExpression::LocalRead>(node(path.span), temporary, type);
  if (builtin) {
    if (!builtin->writeIntrinsic()) {
      error(path.name.span, "val " + path.name.text + " cannot be reassigned");
      return;
    }
    out.push_back(std::make_shared<const CoreStatement::IntrinsicAssignment>(index, *builtin->writeIntrinsic(),
                                                                             target.node, nullptr, stored));
  } else {
    // Storing back replaces the member. `p.pos.x = 1` is therefore an error if `pos` is a `val`
    // value object, unless its own constructor is running.
    if (!field->isVar && !(constructor_ && self_ == field->owner)) {
      error(path.name.span, "val " + field->name + " cannot be reassigned");
    }
    out.push_back(
        std::make_shared<const CoreStatement::FieldAssignment>(index, target.node, fieldReference(*field), stored));
  }
  // `held` has a type only if there was an outer level, so the check also covers the innermost
  // step.
  const auto* declared = held.type ? held.type->as<ir::CoreType::Declared>() : nullptr;
  // A holder that is not a value object was changed in place through its reference, so nothing
  // further out needs a store. Each further call takes one member off the path, which bounds the
  // recursion.
  if (outer && declared && declared->category() == ir::CoreValueCategory::VALUE) {
    writeBack(*outer, holder, held.type, out);
  }
}

}  // namespace vesk::compiler::semantic
