// The helpers the lowering's files share.

#include "compiler/semantic/lowering_support.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compiler/assembly/authored_program.hpp"
#include "runtime/core/ir/numbering.hpp"

namespace vesk::compiler::semantic {

namespace {

// A builtin type's contract type in the core's terms, with the type's own
// parameters replaced by `arguments` and those of `member` (a method of it)
// by `memberArguments`; null for what the checker cannot express (the
// error type, a method's own type parameter left without an argument).
CoreTypePtr fromAbi(const core::abi::AbiType& type, const core::abi::BuiltinContracts::TypeDefinition* owner,
                    const std::vector<CoreTypePtr>& arguments,
                    const core::abi::BuiltinContracts::Symbol* member = nullptr,
                    const std::vector<CoreTypePtr>& memberArguments = {}) {
  using K = core::abi::AbiType::Kind;
  // Each call converts one level and recurses into type arguments. A null result means the type
  // cannot be expressed, so callers have to test for it.
  switch (type.kind()) {
    case K::DECLARED: {
      std::vector<CoreTypePtr> converted;
      for (const auto& argument : type.arguments()) {
        // The same owner, member and argument lists go down unchanged, so a parameter nested at
        // any depth is replaced just like one at the top.
        CoreTypePtr inner = fromAbi(argument, owner, arguments, member, memberArguments);
        // One argument that cannot be expressed makes the whole type null, so no declared type is
        // built with a hole in its argument list.
        if (!inner) return nullptr;
        converted.push_back(inner);
      }
      // The category is cast by number, so the two category enums must keep matching values. The
      // type is built non-null first, and the contract's own nullability is put on afterwards.
      auto result = std::make_shared<const ir::CoreType::Declared>(
          std::make_shared<const ir::CoreTypeConstructor::Builtin>(core::ids::BuiltinTypeId(type.identity())),
          std::move(converted), static_cast<ir::CoreValueCategory>(type.category()), ir::CoreNullability::NON_NULL);
      return type.nullable() ? result->asNullable() : CoreTypePtr(result);
    }
    case K::TYPE_PARAMETER: {
      // The member's own parameters are tried before the owner's. Parameters are matched by
      // identity, and the index found picks the argument, so both lists must be in declaration
      // order.
      if (member) {
        const auto& own = member->typeParameters();
        for (std::size_t i = 0; i < own.size() && i < memberArguments.size(); ++i) {
          if (own[i].type().identity() == type.identity()) {
            // Nullability is only ever added here. With T bound to String, a contract's T? gives
            // String?, while a plain T bound to String? stays String?.
            return type.nullable() ? memberArguments[i]->asNullable() : memberArguments[i];
          }
        }
      }
      if (!owner) return nullptr;
      const auto& parameters = owner->symbol().typeParameters();
      // The bound on both sizes lets a parameter without a matching argument fall through to null
      // instead of reading past the end of the list.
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

// Whether a break in the statements leaves the loop they are the body of.
bool breaksOut(const syntax::Block* block);

// Reachability is not considered: a break that follows a return still counts, so the loop is then
// taken as one that may end. The overload for blocks calls back into this one for nested bodies.
bool breaksOut(const std::vector<std::unique_ptr<syntax::Statement>>& statements) {
  for (const auto& statement : statements) {
    if (!statement) continue;
    switch (statement->kind()) {
      case syntax::Statement::Kind::Break: return true;
      case syntax::Statement::Kind::Expression: {
        const auto* expression = statement->as<syntax::Statement::Expression>().expression.get();
        if (expression && expression->is<syntax::Expression::If>()) {
          const auto& branch = expression->as<syntax::Expression::If>();
          // An if without an else has a null branch here, which the block overload reads as having
          // no break.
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

// An absent block does not leave, and neither does an empty one, since control simply runs through
// it. The try case relies on this when there is no finally.
bool leavesBlock(const syntax::Block* block) { return block && !completesNormally(block->statements); }

}  // namespace

// Turns any span, even one outside the document or reversed, into one that lies within it, and
// widens an empty one to a single position where the document has any text.
core::source::SourceSpan spanIn(const UnitInfo& unit, Span span) {
  const auto& document = unit.unit->document;
  std::int32_t length = document->length();
  std::int32_t start = std::clamp(span.start, 0, length);
  // The end is clamped against the already clamped start, which keeps the range in order: 4..2
  // becomes 4..4.
  std::int32_t end = std::clamp(span.end, start, length);
  if (end == start) {
    // An empty span grows forwards, so 4..4 becomes 4..5. At the end of the document it grows
    // backwards: with length 10, 12..15 clamps to 10..10 and becomes 9..10. In an empty document
    // it stays 0..0.
    if (end < length) {
      ++end;
    } else if (start > 0) {
      --start;
    }
  }
  return core::source::SourceSpan(document, start, end, 0);
}

// True when control cannot reach the statement after this one. Works in mutual recursion with
// completesNormally, which asks the same of a list. The answer is cautious: a form not recognised
// here counts as completing.
bool alwaysLeaves(const syntax::Statement& statement) {
  switch (statement.kind()) {
    case syntax::Statement::Kind::Return:
    case syntax::Statement::Kind::Break: return true;
    case syntax::Statement::Kind::While: {
      // `while (true)` without a break of its own never ends normally.
      const auto& loop = statement.as<syntax::Statement::While>();
      const auto* condition = loop.condition.get();
      // Only the literal true counts; a condition that merely evaluates to true is not worked out.
      return condition && condition->is<syntax::Expression::Literal>() &&
             condition->as<syntax::Expression::Literal>().literalKind == syntax::LiteralKind::Boolean &&
             condition->as<syntax::Expression::Literal>().boolean && !breaksOut(loop.body.get());
    }
    case syntax::Statement::Kind::Try: {
      const auto& attempt = statement.as<syntax::Statement::Try>();
      // The finally block runs whichever way the body ends, so if it leaves, the whole statement
      // does, whatever the body and catches do.
      if (leavesBlock(attempt.finallyBlock.get())) return true;
      if (!leavesBlock(attempt.body.get())) return false;
      // Each catch is another way past the body, so all must leave. With no catches this is true,
      // and the body alone decides.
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
        // Without an else, a false condition falls through to the next statement, so both branches
        // must exist and leave.
        return branch.thenBranch && branch.elseBranch && !completesNormally(branch.thenBranch->statements) &&
               !completesNormally(branch.elseBranch->statements);
      }
      if (expression.is<syntax::Expression::When>()) {
        const auto& when = expression.as<syntax::Expression::When>();
        // An entry with no pattern or a wildcard takes whatever the others miss. Without one, the
        // when counts as completing even if its patterns happen to cover every value.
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

// One leaving statement anywhere is enough, as what follows it is never reached: a call, a return
// and another call do not complete normally. An empty list does, and null statements are skipped.
bool completesNormally(const std::vector<std::unique_ptr<syntax::Statement>>& statements) {
  return std::none_of(statements.begin(), statements.end(),
                      [](const auto& statement) { return statement && alwaysLeaves(*statement); });
}

std::string loweredTooDeep() {
  return "expression is nested too deeply once lowered (more than " + std::to_string(ir::kMaxNodeDepth) + " levels)";
}

void emit(Program& program, const std::string& module, std::string symbol, ir::CoreDefinitionRole role,
          ir::CoreDefinitionPtr definition, ir::CoreDefinitionOrigin origin,
          const std::map<std::int32_t, std::string>& references, const std::vector<std::string>& hostCallKeys) {
  // A null definition records nothing at all, not even its host call keys.
  if (!definition) return;
  // This must come before the symbol is moved into the authored definition below, or the keys
  // would be filed under a moved-from string.
  if (!hostCallKeys.empty()) program.hostCallKeys[symbol] = hostCallKeys;
  assembly::AuthoredDefinition authored{std::move(symbol), module,    std::move(definition), role,
                                        std::move(origin), references};
  program.output.definitions.push_back(std::move(authored));
}

bool takesReceiver(const FunctionInfo& function) {
  return function.owner &&
         (function.callableKind == CallableKind::Method || function.callableKind == CallableKind::InterfaceMethod);
}

CoreTypePtr builtinMemberType(const core::abi::AbiType& type, const CoreTypePtr& receiver) {
  const auto* declared = receiver ? receiver->as<ir::CoreType::Declared>() : nullptr;
  // The contract is looked up by the last segment of the name: a.b.List gives List. For a name
  // without a dot, rfind yields npos, and adding one wraps to 0, which keeps the whole name.
  std::string name = builtinName(receiver);
  const auto* contract = name.empty() ? nullptr : core::abi::BuiltinContracts::type(name.substr(name.rfind('.') + 1));
  // Without a contract or type arguments, types that mention no type parameter still convert; a
  // type parameter gives null.
  return fromAbi(type, contract, declared ? declared->arguments() : std::vector<CoreTypePtr>{});
}

// Gives the member's type in open form, with numbered parameters standing in for real arguments,
// where builtinMemberType fills in those of a receiver.
CoreTypePtr builtinGenericMemberType(const core::abi::AbiType& type,
                                     const core::abi::BuiltinContracts::TypeDefinition& contract,
                                     const core::abi::BuiltinContracts::Symbol& member) {
  std::vector<CoreTypePtr> owner;
  std::vector<CoreTypePtr> own;
  // One counter runs through both lists, so the owner's parameters come first and the member's
  // follow on. With two on the owner and one on the member, the owner gets 0 and 1 and the member
  // gets 2.
  std::int32_t next = 0;
  for (std::size_t i = 0; i < contract.symbol().typeParameters().size(); ++i) {
    owner.push_back(std::make_shared<const ir::CoreType::Parameter>(next++, ir::CoreNullability::NON_NULL));
  }
  for (std::size_t i = 0; i < member.typeParameters().size(); ++i) {
    own.push_back(std::make_shared<const ir::CoreType::Parameter>(next++, ir::CoreNullability::NON_NULL));
  }
  return fromAbi(type, &contract, owner, &member, own);
}

}  // namespace vesk::compiler::semantic
