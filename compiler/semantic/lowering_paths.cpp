// Stores whose target is reached through an index read: `ps[0].first = v`,
// `m[k].p.x += v`, `grid[i][j].x = v`, `rows[i][j] = v`. Reading an element
// of a collection gives a copy of a value, so the store lands in a local
// holding that copy, which is then written back, step by step, through the
// field store or index write of each holder on the path. A call of a
// builtin member that changes its receiver (`qs[0].ps.add(v)`,
// `a.ps.add(v)` with `a` a value) lands in such a copy and is written back
// the same way.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compiler/semantic/body_lowering.hpp"
#include "compiler/semantic/lowering.hpp"
#include "compiler/semantic/lowering_support.hpp"
#include "runtime/core/abi/builtin_contracts.hpp"
#include "runtime/core/ir/expression.hpp"
#include "runtime/core/ir/statement.hpp"

namespace vesk::compiler::semantic {

// One step of a store path, `.name` or `[key]` on the holder before it,
// with what lowering found for it.
struct BodyLowering::PathStep {
  // The step's whole expression (`a.b`, `xs[i]`) and its holder's.
  Span span;
  Span holderSpan;
  const syntax::Identifier* name = nullptr;
  const syntax::Expression* key = nullptr;

  // The holder's type, and the field or index capability the step uses.
  CoreTypePtr holderType;
  FieldInfo* field = nullptr;
  const core::abi::BuiltinContracts::MemberDefinition* builtin = nullptr;
  const core::abi::BuiltinContracts::IndexCapability* capability = nullptr;
  CoreTypePtr keyType;
  // The type of the value the step reaches.
  CoreTypePtr type;
  // The local holding the index (evaluated once), and the one holding the
  // copy of the value the step reaches.
  std::int32_t keyLocal = -1;
  std::int32_t local = -1;
};

namespace {

const syntax::Expression* unparenthesized(const syntax::Expression* expression) {
  while (expression && expression->is<syntax::Expression::Parenthesized>()) {
    expression = expression->as<syntax::Expression::Parenthesized>().inner.get();
  }
  return expression;
}

// The receiver of a field or index target, or null for another target.
const syntax::Expression* receiverOf(const syntax::Expression& target) {
  if (target.is<syntax::Expression::Member>()) return target.as<syntax::Expression::Member>().receiver.get();
  if (target.is<syntax::Expression::Index>()) return target.as<syntax::Expression::Index>().receiver.get();
  return nullptr;
}

bool isValueType(const CoreTypePtr& type) {
  const auto* declared = type ? type->as<ir::CoreType::Declared>() : nullptr;
  return declared && declared->category() == ir::CoreValueCategory::VALUE;
}

// The builtin members that change their receiver.
bool changesReceiver(core::abi::IntrinsicId intrinsic) {
  using I = core::abi::IntrinsicId;
  switch (intrinsic) {
    case I::LIST_ADD:
    case I::LIST_REMOVE_AT:
    case I::LIST_REMOVE_LAST:
    case I::MAP_PUT:
    case I::MAP_REMOVE:
    case I::SET_ADD:
    case I::SET_REMOVE:
    case I::STACK_PUSH:
    case I::STACK_POP:
    case I::QUEUE_ADD:
    case I::QUEUE_REMOVE:
    case I::DEQUE_ADD_FIRST:
    case I::DEQUE_ADD_LAST:
    case I::DEQUE_REMOVE_FIRST:
    case I::DEQUE_REMOVE_LAST:
    case I::BUILDER_APPEND: return true;
    default: return false;
  }
}

// The changing builtin members that answer their receiver, so that a chain
// of them changes one value (`sb.append(a).append(b)`).
bool answersReceiver(core::abi::IntrinsicId intrinsic) { return intrinsic == core::abi::IntrinsicId::BUILDER_APPEND; }

// Whether the contract has a builtin method `name` whose intrinsic `holds`.
template <typename Predicate>
bool hasMethod(const core::abi::BuiltinContracts::TypeDefinition& contract, const std::string& name, Predicate holds) {
  return std::any_of(contract.members().begin(), contract.members().end(), [&](const auto& candidate) {
    return candidate.symbol().kind() == core::abi::BuiltinContracts::SymbolKind::METHOD &&
           candidate.symbol().name() == name && holds(candidate.intrinsic());
  });
}

}  // namespace

bool BodyLowering::storesThroughIndex(const syntax::Expression& target) {
  if (target.is<syntax::Expression::Member>() && target.as<syntax::Expression::Member>().nullSafe) return false;
  for (const syntax::Expression* at = unparenthesized(receiverOf(target)); at;) {
    if (at->is<syntax::Expression::Index>()) return true;
    if (!at->is<syntax::Expression::Member>() || at->as<syntax::Expression::Member>().nullSafe) return false;
    at = unparenthesized(at->as<syntax::Expression::Member>().receiver.get());
  }
  return false;
}

const syntax::Expression* BodyLowering::collectPath(const syntax::Expression& target, std::vector<PathStep>& steps,
                                                    PathRoot& kind, std::string& rootName) {
  // The path from its root outward. The root is a local, `this` (also
  // when the path starts at a field of this named alone) or any other
  // expression, which is evaluated once.
  const syntax::Expression* root = &target;
  while (true) {
    root = unparenthesized(root);
    if (!root) return nullptr;
    if (root->is<syntax::Expression::Index>()) {
      const auto& indexing = root->as<syntax::Expression::Index>();
      PathStep step;
      step.span = indexing.span;
      step.holderSpan = spanOf(indexing.receiver);
      step.key = indexing.index.get();
      steps.push_back(step);
      root = indexing.receiver.get();
      continue;
    }
    if (root->is<syntax::Expression::Member>()) {
      const auto& member = root->as<syntax::Expression::Member>();
      if (!member.nullSafe && !typeNamed(member.receiver.get()) && !builtinTypeNamed(member.receiver.get())) {
        PathStep step;
        step.span = member.span;
        step.holderSpan = spanOf(member.receiver);
        step.name = &member.name;
        steps.push_back(step);
        root = member.receiver.get();
        continue;
      }
    }
    break;
  }
  if (!root || root->is<syntax::Expression::Error>()) return nullptr;
  kind = PathRoot::EXPRESSION;
  if (root->is<syntax::Expression::This>() && self_) {
    kind = PathRoot::THIS;
    rootName = "this";
  } else if (root->is<syntax::Expression::Name>()) {
    const auto& name = root->as<syntax::Expression::Name>();
    if (findLocal(name.name.text)) {
      kind = PathRoot::LOCAL;
      rootName = name.name.text;
    } else if (self_ && findField(self_, name.name.text)) {
      kind = PathRoot::THIS;
      rootName = "this";
      PathStep step;
      step.span = name.span;
      step.holderSpan = name.span;
      step.name = &name.name;
      steps.push_back(step);
    }
  }
  std::reverse(steps.begin(), steps.end());
  return root;
}

void BodyLowering::lowerIndexedPathStore(const syntax::Statement::Assignment& assignment,
                                         const syntax::Expression& target, std::vector<CoreStatementPtr>& out) {
  std::vector<PathStep> steps;
  PathRoot kind = PathRoot::EXPRESSION;
  std::string rootName;
  const syntax::Expression* root = collectPath(target, steps, kind, rootName);
  if (!root) return;
  lowerPathChange(PathChange{&assignment, nullptr, nullptr, nullptr, {}}, root, steps, kind, rootName, &out);
}

Value BodyLowering::lowerPathChange(const PathChange& change, const syntax::Expression* root,
                                    std::vector<PathStep>& steps, PathRoot kind, const std::string& rootName,
                                    std::vector<CoreStatementPtr>* out) {
  using Root = PathRoot;
  const syntax::Statement::Assignment* assignment = change.assignment;
  bool implicitThis = kind == Root::THIS && !root->is<syntax::Expression::This>();

  // Statements are gathered here and given out only when the whole store
  // lowers. Node indexes are taken in the order the nodes nest.
  std::vector<CoreStatementPtr> statements;
  bool ok = true;
  std::int32_t rootLocal = -1;
  CoreTypePtr rootType;
  std::optional<LocalVariable> rootVariable;
  if (kind == Root::LOCAL) rootVariable = *findLocal(rootName);
  auto abandon = [&]() -> Value {
    if (assignment) lowerExpression(assignment->value.get(), nullptr);
    return {};
  };
  // A changing call is lowered as a value: a switch whose one case holds
  // the path's reads, the call and the write-back.
  std::int32_t switchIndex = -1;
  std::int32_t blockIndex = -1;
  CoreExpressionPtr subject;
  // The whole call: the outermost of a chain.
  const syntax::Expression::Call* whole = change.chained.empty() ? change.call : change.chained.back().first;
  if (whole) {
    switchIndex = node(whole->span);
    subject = literal(whole->span, ir::CoreLiteralValue::ofBoolean(true), booleanType()).node;
    blockIndex = node(whole->span);
  }
  if (kind == Root::EXPRESSION) {
    std::int32_t declarationIndex = node(root->span);
    Value value = lowerExpression(*root, nullptr);
    if (!value.type) return abandon();
    rootType = value.type;
    rootLocal = addLocal("$path", rootType, ir::CoreLocal::Kind::VARIABLE);
    if (value.node) {
      statements.push_back(
          std::make_shared<const CoreStatement::LocalDeclaration>(declarationIndex, rootLocal, value.node));
    } else {
      ok = false;
    }
  }
  CoreTypePtr rootHeld = kind == Root::THIS ? self_->selfType : kind == Root::LOCAL ? rootVariable->type : rootType;
  // The holder of step `i`: the root for the first step, else the local
  // holding the value the step before it reaches.
  auto holderType = [&](std::size_t i) -> CoreTypePtr { return i > 0 ? steps[i - 1].type : rootHeld; };
  auto holder = [&](std::size_t i) -> CoreExpressionPtr {
    Span span = steps[i].holderSpan;
    if (i > 0) return std::make_shared<const CoreExpression::LocalRead>(node(span), steps[i - 1].local, holderType(i));
    if (kind == Root::THIS) return thisRead(span);
    if (kind == Root::LOCAL) {
      return std::make_shared<const CoreExpression::LocalRead>(node(span), rootVariable->index,
                                                               locals_[rootVariable->index].type());
    }
    return std::make_shared<const CoreExpression::LocalRead>(node(span), rootLocal, rootType);
  };
  auto keyRead = [&](const PathStep& step) -> CoreExpressionPtr {
    return std::make_shared<const CoreExpression::LocalRead>(node(spanOf(step.key)), step.keyLocal, step.keyType);
  };
  // The value step `i` reaches, read from its holder.
  auto read = [&](std::size_t i) -> CoreExpressionPtr {
    const PathStep& step = steps[i];
    std::int32_t index = node(step.span);
    CoreExpressionPtr from = holder(i);
    if (step.key) {
      CoreExpressionPtr position = keyRead(step);
      return std::make_shared<const CoreExpression::Index>(index, from, position, step.capability->readIntrinsic(),
                                                           step.capability->writeIntrinsic(), step.type);
    }
    if (step.builtin) {
      return std::make_shared<const CoreExpression::Intrinsic>(index, step.builtin->intrinsic(), from,
                                                               std::vector<ir::CoreArgument>{}, std::nullopt,
                                                               std::vector<CoreTypePtr>{}, false, step.type);
    }
    return std::make_shared<const CoreExpression::FieldRead>(index, from, fieldReference(*step.field), false,
                                                             step.type);
  };

  // Each step is resolved on its holder's type; every step but the last
  // reads its value into a local, an index into a local of its own first
  // (the last step's too when the store is compound).
  bool compound = !assignment || compoundOperator(assignment->op).has_value();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    PathStep& step = steps[i];
    bool last = i + 1 == steps.size();
    step.holderType = memberReceiverType(Value{nullptr, holderType(i)}, false, step.holderSpan);
    if (!step.holderType) return abandon();
    if (step.key) {
      step.capability = indexOf(step.holderType, step.holderSpan);
      if (!step.capability) return abandon();
      step.keyType = builtinMemberType(step.capability->keyType(), step.holderType);
      step.type = builtinMemberType(step.capability->resultType(), step.holderType);
      if (!step.keyType || !step.type) return abandon();
      if (!last || compound) {
        std::int32_t declarationIndex = node(spanOf(step.key));
        Value key = lowerExpression(step.key, step.keyType);
        ok = expect(step.keyType, key, spanOf(step.key)) && ok;
        step.keyLocal = addLocal("$index", step.keyType, ir::CoreLocal::Kind::VARIABLE);
        if (key.node) {
          statements.push_back(
              std::make_shared<const CoreStatement::LocalDeclaration>(declarationIndex, step.keyLocal, key.node));
        } else {
          ok = false;
        }
      }
    } else {
      TypeInfo* owner = userTypeOf(program_, step.holderType);
      step.field = owner && owner->isAggregate() ? findField(owner, step.name->text) : nullptr;
      if (step.field && !fieldVisible(*step.field)) step.field = nullptr;
      step.builtin = owner ? nullptr : builtinField(step.holderType, step.name->text);
      if (!step.field && !step.builtin) {
        error(step.name->span, typeName(step.holderType) + " has no field " + step.name->text);
        return abandon();
      }
      if (step.builtin) {
        step.type = builtinMemberType(step.builtin->symbol().type(), step.holderType);
      } else if (step.field->type) {
        step.type = fieldTypeIn(*step.field, step.holderType);
      }
      if (!step.type) return abandon();
    }
    if (last && assignment) break;
    std::int32_t declarationIndex = node(step.span);
    CoreExpressionPtr value = read(i);
    step.local = addLocal("$path", step.type, ir::CoreLocal::Kind::VARIABLE);
    statements.push_back(std::make_shared<const CoreStatement::LocalDeclaration>(declarationIndex, step.local, value));
  }

  // Whether a store through step `i` may change what its holder holds.
  auto writable = [&](std::size_t i) -> bool {
    const PathStep& step = steps[i];
    if (step.key) {
      if (step.capability->writeIntrinsic()) return true;
      error(step.span, "a value of type " + typeName(step.holderType) + " cannot be stored into by index");
      return false;
    }
    if (step.builtin ? step.builtin->writeIntrinsic().has_value() : step.field->isVar) return true;
    if (step.field && i == 0 && kind == Root::THIS && constructor_ && self_ == step.field->owner) return true;
    error(step.name->span, "val " + step.name->text + " cannot be reassigned");
    return false;
  };
  // The copies are written back from the last holder inward while each is
  // a value: a class object is the object itself, and a store into it stays.
  // A call changes the copy the last step reaches, which is written back too.
  std::size_t end = assignment ? steps.size() - 1 : steps.size();
  std::size_t firstWritten = end;
  while (firstWritten > 0 && isValueType(steps[firstWritten - 1].type)) --firstWritten;
  bool valid = writable(steps.size() - 1);
  for (std::size_t i = firstWritten; i < end; ++i) valid = writable(i) && valid;
  if (valid && firstWritten == 0 && isValueType(rootHeld)) {
    if (kind == Root::EXPRESSION) {
      error(root->span, std::string(assignment ? "a store into" : "a change to") +
                            " a temporary value would be lost: keep it in a local first");
      valid = false;
    } else {
      // A captured local, the receiver included, is the lambda's copy.
      std::optional<LocalVariable> local = rootVariable;
      if (kind == Root::THIS && parent_) {
        if (const LocalVariable* receiver = findLocal("this")) local = *receiver;
      }
      if (local && local->captured) {
        error(implicitThis ? steps[0].span : root->span,
              "captured local " + rootName + " cannot be assigned: the lambda holds a copy");
        valid = false;
      }
    }
  }
  if (!valid) return abandon();

  auto store = [&](const PathStep& step, std::int32_t at, const CoreExpressionPtr& receiver,
                   const CoreExpressionPtr& position, const CoreExpressionPtr& stored) -> CoreStatementPtr {
    if (step.key) {
      return std::make_shared<const CoreStatement::IntrinsicAssignment>(at, *step.capability->writeIntrinsic(),
                                                                        receiver, position, stored);
    }
    if (step.builtin) {
      return std::make_shared<const CoreStatement::IntrinsicAssignment>(at, *step.builtin->writeIntrinsic(), receiver,
                                                                        nullptr, stored);
    }
    return std::make_shared<const CoreStatement::FieldAssignment>(at, receiver, fieldReference(*step.field), stored);
  };
  std::size_t last = steps.size() - 1;
  const PathStep& final = steps[last];
  CoreTypePtr resultType;
  std::int32_t resultLocal = -1;
  if (assignment) {
    // The store into the last holder.
    std::int32_t index = node(assignment->span);
    CoreExpressionPtr into = holder(last);
    CoreExpressionPtr key;
    Value value;
    if (auto op = compoundOperator(assignment->op)) {
      if (final.key) key = keyRead(final);
      std::int32_t binaryIndex = node(assignment->span);
      Value current{read(last), final.type};
      Value right = lowerExpression(assignment->value.get(), nullptr);
      value = binary(binaryIndex, *op, current, right, assignment->operatorSpan, assignment->span);
      ok = expect(final.type, value, assignment->span) && ok;
    } else {
      if (final.key) {
        Value written = lowerExpression(final.key, final.keyType);
        ok = expect(final.keyType, written, spanOf(final.key)) && ok;
        key = written.node;
      }
      value = lowerExpression(assignment->value.get(), final.type);
      ok = expect(final.type, value, spanOf(assignment->value)) && ok;
    }
    if (!ok || !value.node || (final.key && !key)) return {};
    statements.push_back(store(final, index, into, key, value.node));
  } else {
    // The call, on the copy the last step reaches.
    std::int32_t statementIndex = node(whole->span);
    std::function<Value()> receiverRead = [&] {
      return Value{std::make_shared<const CoreExpression::LocalRead>(node(final.span), final.local, final.type),
                   final.type};
    };
    // A chain of calls on the call's result is lowered outermost first, each
    // taking the one inside it as its receiver, so that it changes the same
    // copy before the write-back and the nodes nest as they are numbered.
    std::vector<std::function<Value()>> chainReads(change.chained.size());
    for (std::size_t i = 0; i < change.chained.size(); ++i) {
      const std::function<Value()>* inner = i == 0 ? &receiverRead : &chainReads[i - 1];
      const auto* innerCall = i == 0 ? change.call : change.chained[i - 1].first;
      const auto* innerMember = i == 0 ? change.member : change.chained[i - 1].second;
      chainReads[i] = [this, inner, innerCall, innerMember] {
        return lowerMemberCall(*innerCall, *innerMember, nullptr, inner);
      };
    }
    const auto& outermost = change.chained.empty() ? std::pair(change.call, change.member) : change.chained.back();
    const std::function<Value()>* outerReceiver = change.chained.empty() ? &receiverRead : &chainReads.back();
    Value called = lowerMemberCall(*outermost.first, *outermost.second, change.expected, outerReceiver);
    resultType = called.type;
    if (!ok || !called.node || !resultType) return {nullptr, resultType};
    if (isVoid(resultType)) {
      statements.push_back(std::make_shared<const CoreStatement::ExpressionStatement>(statementIndex, called.node));
    } else {
      resultLocal = addLocal("$result", resultType, ir::CoreLocal::Kind::VARIABLE);
      statements.push_back(
          std::make_shared<const CoreStatement::LocalDeclaration>(statementIndex, resultLocal, called.node));
    }
  }

  // The write-back, each copy into the holder it was read from.
  for (std::size_t i = end; i-- > firstWritten;) {
    const PathStep& step = steps[i];
    std::int32_t at = node(step.span);
    CoreExpressionPtr receiver = holder(i);
    CoreExpressionPtr position = step.key ? keyRead(step) : nullptr;
    auto stored = std::make_shared<const CoreExpression::LocalRead>(node(step.span), step.local, step.type);
    statements.push_back(store(step, at, receiver, position, stored));
  }
  if (assignment) {
    for (auto& statement : statements) out->push_back(std::move(statement));
    return {};
  }
  if (resultLocal >= 0) {
    std::int32_t yieldIndex = node(whole->span);
    statements.push_back(std::make_shared<const CoreStatement::YieldStatement>(
        yieldIndex, std::make_shared<const CoreExpression::LocalRead>(node(whole->span), resultLocal, resultType)));
  }
  std::vector<ir::CoreSwitchCase> cases;
  cases.emplace_back(ir::CorePattern::Wildcard::instance(),
                     std::make_shared<const ir::CoreBlock>(blockIndex, std::move(statements)));
  return {std::make_shared<const CoreExpression::Switch>(switchIndex, subject, std::move(cases), resultType),
          resultType};
}

std::optional<Value> BodyLowering::lowerChangeThroughPath(const syntax::Expression::Call& call,
                                                          const syntax::Expression::Member& member,
                                                          const CoreTypePtr& expected) {
  // `path.append(a).append(b)`: a chain of calls, each the receiver of the
  // one after it, outermost first; the innermost call's receiver is the
  // path. Whether the chain changes one copy is known from the path's type.
  std::vector<std::pair<const syntax::Expression::Call*, const syntax::Expression::Member*>> chain;
  chain.emplace_back(&call, &member);
  const syntax::Expression* receiver = unparenthesized(member.receiver.get());
  while (receiver && receiver->is<syntax::Expression::Call>()) {
    const auto& inner = receiver->as<syntax::Expression::Call>();
    const syntax::Expression* callee = unparenthesized(inner.callee.get());
    if (!callee || !callee->is<syntax::Expression::Member>()) break;
    const auto& innerMember = callee->as<syntax::Expression::Member>();
    chain.emplace_back(&inner, &innerMember);
    receiver = unparenthesized(innerMember.receiver.get());
  }
  bool safeChain = std::none_of(chain.begin(), chain.end(), [](const auto& link) { return link.second->nullSafe; });
  if (!safeChain || !receiver ||
      !(receiver->is<syntax::Expression::Member>() || receiver->is<syntax::Expression::Index>() ||
        receiver->is<syntax::Expression::Name>())) {
    return std::nullopt;
  }
  std::vector<PathStep> steps;
  PathRoot kind = PathRoot::EXPRESSION;
  std::string rootName;
  const syntax::Expression* root = collectPath(*receiver, steps, kind, rootName);
  // A path from any other root is lowered as written; a change it would
  // lose is refused there (changeWouldBeLost).
  if (!root || steps.empty() || kind == PathRoot::EXPRESSION) return std::nullopt;
  CoreTypePtr held = kind == PathRoot::THIS ? self_->selfType : findLocal(rootName)->type;
  // The steps' types, found without a report: a path in error is lowered
  // as written, which reports it.
  bool copies = false;
  for (PathStep& step : steps) {
    if (!held || held->isNullable() || isVoid(held) || isNullType(held)) return std::nullopt;
    step.holderType = held;
    bool valueHolder = isValueType(held);
    if (step.key) {
      const auto* contract = contractOf(held);
      if (!contract || !contract->index()) return std::nullopt;
      step.capability = &*contract->index();
      step.keyType = builtinMemberType(step.capability->keyType(), held);
      step.type = builtinMemberType(step.capability->resultType(), held);
      copies = true;
    } else {
      TypeInfo* owner = userTypeOf(program_, held);
      step.field = owner && owner->isAggregate() ? findField(owner, step.name->text) : nullptr;
      if (step.field && !fieldVisible(*step.field)) return std::nullopt;
      step.builtin = owner ? nullptr : builtinField(held, step.name->text);
      if (step.builtin) {
        step.type = builtinMemberType(step.builtin->symbol().type(), held);
      } else if (step.field) {
        step.type = fieldTypeIn(*step.field, held);
      }
      // A field read of a value, a Pair's included, is a copy; a class
      // object's field is read in place.
      copies = copies || valueHolder;
    }
    if (!step.type) return std::nullopt;
    // Past a class object the changes land in it.
    if (!isValueType(step.type)) copies = false;
    held = step.type;
  }
  const auto* contract = copies ? contractOf(held) : nullptr;
  if (!contract) return std::nullopt;
  bool changes = hasMethod(*contract, member.name.text, changesReceiver);
  // Every call below the outermost answers the copy it changed, so the
  // whole chain changes that copy; any other chain is lowered as written,
  // and its innermost change through the path is written back on its own.
  for (std::size_t i = 1; i < chain.size() && changes; ++i)
    changes = hasMethod(*contract, chain[i].second->name.text, answersReceiver);
  if (!changes) return std::nullopt;
  PathChange change{nullptr, chain.back().first, chain.back().second, expected, {}};
  for (std::size_t i = chain.size() - 1; i-- > 0;) change.chained.push_back(chain[i]);
  return lowerPathChange(change, root, steps, kind, rootName, nullptr);
}

bool BodyLowering::changeWouldBeLost(const CoreExpression& receiver, core::abi::IntrinsicId intrinsic) const {
  if (!changesReceiver(intrinsic)) return false;
  // An element, a Pair's part and a value's field are read as copies; a
  // class object's field is read in place. (A value type has no parent,
  // so a field's owner tells what holds it.)
  if (receiver.as<CoreExpression::Index>()) return true;
  if (const auto* part = receiver.as<CoreExpression::Intrinsic>()) {
    using I = core::abi::IntrinsicId;
    return part->intrinsic() == I::PAIR_FIRST_READ || part->intrinsic() == I::PAIR_SECOND_READ;
  }
  if (const auto* read = receiver.as<CoreExpression::FieldRead>()) {
    auto owner = program_.typesByReference.find(read->field().owner()->toString());
    return owner != program_.typesByReference.end() && owner->second->kind == TypeInfo::Kind::Value;
  }
  return false;
}

}  // namespace vesk::compiler::semantic
