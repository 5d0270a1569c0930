// Patterns and `when`, type tests, and what if conditions narrow.

#include "compiler/semantic/body_lowering.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "compiler/semantic/lowering.hpp"
#include "compiler/semantic/lowering_support.hpp"
#include "runtime/core/ir/expression.hpp"
#include "runtime/core/ir/numbering.hpp"
#include "runtime/core/ir/pattern.hpp"
#include "runtime/core/ir/statement.hpp"

namespace vesk::compiler::semantic {

// Builds Core IR switches from patterns, `when`, type tests and `if` conditions that bind or
// narrow a local. A `when` with a number, character or null entry becomes a chain of nested
// true/false switches over a stored subject; another `when` becomes one switch whose cases come
// from lowerPattern. Type tests and binding ifs build a two-case switch of their own: a binding
// pattern, then a wildcard. All of them share the scope stack, the table of locals and the node
// numbering, so the order of the calls matters. A failure comes back as a null pattern or a Value
// without a node, and lowering mostly goes on so that later errors are still reported.
ir::CorePatternPtr BodyLowering::binding(const std::optional<syntax::Identifier>& name, const CoreTypePtr& type,
                                         Span span) {
  std::int32_t local = addLocal(name ? name->text : "$is", type, ir::CoreLocal::Kind::VARIABLE);
  // A binding without a source name still needs a local to hold the match, but it is not declared,
  // so source code cannot refer to it.
  if (name) declare(*name, local, type, false);
  (void)span;
  return std::make_shared<const ir::CorePattern::Binding>(local, runtimeTypeOf(type));
}

// Lowers one pattern against the static type of the value it is matched with, and calls itself for
// the arguments of a variant. `irrefutable` tells whether the pattern takes each value of that
// type; for a variant it only means each value of that variant, and the caller must tell the two
// apart. A null result means the pattern could not be built.
ir::CorePatternPtr BodyLowering::lowerPattern(const syntax::Pattern& pattern, const CoreTypePtr& subject, bool topLevel,
                                              bool& irrefutable, std::string* variantKey) {
  irrefutable = false;
  switch (pattern.kind()) {
    case syntax::Pattern::Kind::Wildcard: irrefutable = true; return ir::CorePattern::Wildcard::instance();
    case syntax::Pattern::Kind::Binding: {
      const auto& bound = pattern.as<syntax::Pattern::Binding>();
      irrefutable = true;
      // The subject's type is what the new local would get, so without it there is no pattern.
      // `irrefutable` stays true, which keeps lowerWhen from treating the entry as a gap.
      if (!subject) return nullptr;
      return binding(bound.name, subject, pattern.span);
    }
    case syntax::Pattern::Kind::TypeTest: {
      const auto& test = pattern.as<syntax::Pattern::TypeTest>();
      CoreTypePtr type = test.type ? resolveType(program_, unit_, *test.type) : nullptr;
      if (!type) return nullptr;
      // The target comes first in `assignable`. If the subject already fits the tested type, the
      // test cannot fail, and the entry counts like an else.
      if (subject && assignable(type, subject)) irrefutable = true;
      return binding(test.binding, type, pattern.span);
    }
    case syntax::Pattern::Kind::Literal: {
      const auto& literal = pattern.as<syntax::Pattern::Literal>();
      const syntax::Expression* expression = literal.literal.get();
      if (expression && expression->is<syntax::Expression::String>()) {
        const auto& text = expression->as<syntax::Expression::String>();
        std::string value;
        // Text parts are joined into one constant: "ab" and "c" match as "abc". A template part
        // has no value at compile time, so it ends the pattern.
        for (const auto& part : text.parts) {
          if (part.kind != syntax::StringPart::Kind::Text) {
            error(part.span, "a string pattern holds no templates");
            return nullptr;
          }
          value += part.text;
        }
        // Asks whether a String could be stored where the subject is, so a subject of a wider type
        // that admits String passes as well.
        if (subject && !assignable(subject->asNullable(), stringType())) {
          error(pattern.span, "type mismatch: expected " + typeName(subject) + ", found String");
          return nullptr;
        }
        return std::make_shared<const ir::CorePattern::Literal>(ir::CoreLiteralValue::ofText(value), stringType());
      }
      // Among the plain literals only Boolean becomes a real literal pattern here; lowerWhen later
      // uses these to see whether both values are covered.
      if (expression && expression->is<syntax::Expression::Literal>() &&
          expression->as<syntax::Expression::Literal>().literalKind == syntax::LiteralKind::Boolean) {
        if (subject && !assignable(subject->asNullable(), booleanType())) {
          error(pattern.span, "type mismatch: expected " + typeName(subject) + ", found Boolean");
          return nullptr;
        }
        return std::make_shared<const ir::CorePattern::Literal>(
            ir::CoreLiteralValue::ofBoolean(expression->as<syntax::Expression::Literal>().boolean), booleanType());
      }
      // At the top of a `when`, one number, character or null literal sends all entries to
      // lowerEqualityWhen. Nested in a variant's arguments there is no such way out, so the
      // literal ends here with an error.
      error(pattern.span, topLevel ? "number, character and null patterns cannot be mixed with other patterns"
                                   : "number, character and null patterns stand only at the top of a when");
      return nullptr;
    }
    case syntax::Pattern::Kind::Variant: {
      const auto& variantPattern = pattern.as<syntax::Pattern::Variant>();
      TypeInfo* enumeration = userTypeOf(program_, subject);
      const auto& parts = variantPattern.path.parts;
      // The last part of the path names the variant and the parts before it the enum. `Color.Red`
      // looks up `Color`; with three parts, as in `a.Color.Red`, nothing is looked up and
      // `a.Color` is reported as unknown.
      if (parts.size() > 1) {
        std::string enumName;
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) enumName += (i > 0 ? "." : "") + parts[i].text;
        TypeInfo* named = parts.size() == 2 ? lookupType(program_, unit_, enumName) : nullptr;
        if (!named || named->kind != TypeInfo::Kind::Enum) {
          error(variantPattern.path.span, "unknown enum " + enumName);
          return nullptr;
        }
        // Compares the TypeInfo records by address, so the named enum must be the subject's very
        // own, not one that merely has the same name.
        if (enumeration != named) {
          error(variantPattern.path.span, "type mismatch: expected " + typeName(subject) + ", found " + named->name);
          return nullptr;
        }
      }
      if (!enumeration || enumeration->kind != TypeInfo::Kind::Enum) {
        // With no subject type there is nothing to name in a message, so the pattern fails without
        // one.
        if (subject)
          error(variantPattern.path.span, "a variant pattern needs an enum value, found " + typeName(subject));
        return nullptr;
      }
      const VariantInfo* variant = variantOf(*enumeration, parts.back().text);
      if (!variant) {
        error(parts.back().span, "enum " + enumeration->name + " has no variant " + parts.back().text);
        return nullptr;
      }
      // Set before the arguments are checked, so the key may be filled in although null is
      // returned. The caller has to look at the pattern first.
      if (variantKey) *variantKey = variant->name;
      std::vector<ir::CorePatternPtr> arguments;
      bool all = true;
      // A variant without fields may be written bare. One with two fields written bare has no
      // arguments, and 0 against 2 is reported as a wrong count, so fields cannot be left out
      // silently.
      if (variantPattern.hasArguments || !variant->fields.empty()) {
        if (variantPattern.arguments.size() != variant->fields.size()) {
          error(pattern.span, "variant " + variant->name + " has " + std::to_string(variant->fields.size()) + " field" +
                                  (variant->fields.size() == 1 ? "" : "s"));
          return nullptr;
        }
        for (std::size_t i = 0; i < variant->fields.size(); ++i) {
          if (!variantPattern.arguments[i]) return nullptr;
          bool inner = false;
          // Field types are declared in terms of the enum's own type parameters. The subject's
          // type arguments are put in first, so the nested pattern is checked against the concrete
          // type.
          CoreTypePtr fieldType = applyArguments(variant->fields[i].type, argumentsOf(subject));
          // The nested call gets no key to fill: coverage is counted for the outermost variant
          // alone.
          auto lowered = lowerPattern(*variantPattern.arguments[i], fieldType, false, inner, nullptr);
          if (!lowered) return nullptr;
          // One refutable argument is enough to make the whole variant refutable. A variant with
          // two fields matched by a binding and the literal `true` gives true and false, so `all`
          // ends as false.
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

// Tells which entries are compared with `==` instead of matched by a switch pattern. Strings are
// another expression kind and Booleans are excluded, so both stay patterns; a null pointer, which
// stands for an else entry, gives false.
bool BodyLowering::isEqualityPattern(const syntax::Pattern* pattern) {
  if (!pattern || !pattern->is<syntax::Pattern::Literal>()) return false;
  const auto* literal = pattern->as<syntax::Pattern::Literal>().literal.get();
  return literal && literal->is<syntax::Expression::Literal>() &&
         literal->as<syntax::Expression::Literal>().literalKind != syntax::LiteralKind::Boolean;
}

// Lowers each entry to one switch case while collecting what the entries cover and which types
// they give. When `asValue` is set, the entries must cover the subject and agree on a type;
// otherwise the result is Void and gaps are allowed.
Value BodyLowering::lowerWhen(const syntax::Expression::When& when, const CoreTypePtr& expected, bool asValue) {
  bool equality = std::any_of(when.entries.begin(), when.entries.end(),
                              [](const auto& entry) { return isEqualityPattern(entry.pattern.get()); });
  // A single such entry moves the whole `when` to the chain, before any node is numbered or the
  // subject is lowered here.
  if (equality) return lowerEqualityWhen(when, expected, asValue);
  std::int32_t index = node(when.span);
  Value subject = lowerExpression(when.subject.get(), nullptr);
  if (subject.type && isVoid(subject.type)) {
    error(spanOf(when.subject), "a Void result is no value");
    // Both parts are cleared and lowering goes on. Without a type the later checks against the
    // subject stay silent, and without a node `ok` starts as false, so no switch is built.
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
    // Opened before the pattern is lowered, because the pattern declares its names in this scope.
    // They are visible in the entry's body and gone for the next entry.
    scopes_.push();
    ir::CorePatternPtr pattern;
    bool irrefutable = false;
    if (!entry.pattern) {
      pattern = ir::CorePattern::Wildcard::instance();
      irrefutable = true;
    } else {
      std::string key;
      pattern = lowerPattern(*entry.pattern, subject.type, true, irrefutable, &key);
      if (pattern && pattern->kind() == ir::CorePattern::Kind::VARIANT) {
        // A variant pattern that takes its whole variant is recorded by name, then the flag is
        // cleared because other variants remain. Without the clearing, a lone `Red` entry would
        // count as exhaustive for an enum that also has `Green`.
        if (irrefutable) covered.insert(key);
        irrefutable = false;
      }
      if (pattern && pattern->kind() == ir::CorePattern::Kind::LITERAL) {
        const auto& value = pattern->as<ir::CorePattern::Literal>()->value();
        if (value.kind() == ir::CoreLiteralValue::Kind::BOOLEAN) (value.booleanValue() ? sawTrue : sawFalse) = true;
      }
    }
    // Looks at the flag even if the pattern is null, so an entry already in error does not bring a
    // second complaint about exhaustiveness.
    if (irrefutable) exhaustive = true;
    ir::CoreBlockPtr body;
    if (asValue) {
      CoreTypePtr type;
      bool leaves = false;
      body = lowerValueBlock(entry.body.get(), expected, type, leaves);
      // A body that ends by leaving gives no value, so its type is kept out of the unification
      // below.
      if (!leaves) {
        allLeave = false;
        types.push_back(type);
        if (!type) ok = false;
      }
    } else {
      body = lowerBlock(entry.body.get());
    }
    scopes_.pop();
    if (!pattern || !body) {
      // Only the finished switch is given up. The remaining entries are still lowered and can
      // report their own errors.
      ok = false;
      continue;
    }
    cases.emplace_back(pattern, body);
  }
  TypeInfo* enumeration = userTypeOf(program_, subject.type);
  // Coverage by variants counts only for a subject that cannot be null, since no variant pattern
  // stands for null. An enum without variants is not taken as covered.
  if (enumeration && enumeration->kind == TypeInfo::Kind::Enum && !subject.type->isNullable()) {
    bool all = !enumeration->variants.empty();
    // With variants A, B and C and full patterns for A and C, the count for B is 0, `all` becomes
    // false, and B is what the message below lists as missing.
    for (const auto& variant : enumeration->variants) all = all && covered.count(variant.name) != 0;
    if (all) exhaustive = true;
  }
  // The type must be exactly Boolean; then the entries `true` and `false` together leave nothing
  // over, and no else is needed.
  if (subject.type && *subject.type == *booleanType() && sawTrue && sawFalse) exhaustive = true;
  CoreTypePtr type = voidType();
  if (asValue) {
    if (!exhaustive && subject.type) {
      std::string missing;
      // Names the gaps where they are known. A variant matched only by refutable patterns is
      // listed too, since it never got into `covered`.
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
    // Without an expected type the entry types are folded from first to last: the first is taken
    // as it is, each later one is unified with the result so far, and a failure ends the fold.
    if (!type) {
      for (const auto& entryType : types) {
        type = !type ? entryType : unify(type, entryType, when.span);
        if (!type) break;
      }
    }
    if (!type) return {};
  } else if (!exhaustive && ok) {
    // A `when` used as a statement may match nothing. The empty wildcard case gives the switch a
    // case for that.
    cases.emplace_back(ir::CorePattern::Wildcard::instance(),
                       std::make_shared<const ir::CoreBlock>(node(when.span), std::vector<CoreStatementPtr>{}));
  }
  // The type is handed on although there is no node, so the surrounding code can go on checking
  // types while nothing is emitted.
  if (!ok || cases.empty()) return {nullptr, type};
  return {std::make_shared<const CoreExpression::Switch>(index, subject.node, std::move(cases), type), type};
}

// Stores the subject in a local with a Let and makes the chain of comparisons its body. The types
// of the entries are gathered during the recursion, so the type of the whole is settled only after
// the chain is built.
Value BodyLowering::lowerEqualityWhen(const syntax::Expression::When& when, const CoreTypePtr& expected, bool asValue) {
  // Each entry's test nests three levels below the one before it: a chain of
  // this many entries cannot keep within the core IR's depth.
  if (when.entries.size() * 3 > ir::kMaxNodeDepth) {
    error(when.span, loweredTooDeep());
    return {};
  }
  std::int32_t letIndex = node(when.span);
  Value subject = lowerExpression(when.subject.get(), nullptr);
  if (!subject.type) return {};
  if (isVoid(subject.type)) {
    error(spanOf(when.subject), "a Void result is no value");
    return {};
  }
  // Each test in the chain reads this local, so the subject is evaluated once, however many
  // entries there are.
  std::int32_t local = addLocal("$subject", subject.type, ir::CoreLocal::Kind::VARIABLE);
  bool hasElse = false;
  for (const auto& entry : when.entries) {
    // Only an else or a wildcard can make this form exhaustive; the listed literals are not
    // checked for covering the subject's type.
    if (!entry.pattern || entry.pattern->is<syntax::Pattern::Wildcard>()) hasElse = true;
  }
  if (asValue && !hasElse) {
    error(when.span, "when must be exhaustive: add an else entry");
    return {};
  }
  CoreTypePtr type = asValue ? expected : voidType();
  std::vector<CoreTypePtr> types;
  bool ok = subject.node != nullptr;
  // Fills `types` and may clear `ok`, so both are to be read only after this call.
  CoreExpressionPtr chain = lowerEqualityEntries(when, 0, local, subject.type, asValue, expected, types, ok);
  if (asValue && !type) {
    for (const auto& entryType : types) {
      type = !type ? entryType : unify(type, entryType, when.span);
      if (!type) return {};
    }
    if (!type) {
      // An entry in error has been reported; the ones after it are not
      // lowered, so nothing is known of their values.
      if (ok) error(when.span, "no entry of this when gives a value");
      return {};
    }
  }
  if (!ok || !chain) return {nullptr, type};
  // Each entry yields into its own switch of the chain; the chain's value
  // is the when's.
  return {std::make_shared<const CoreExpression::Let>(letIndex, local, subject.node, chain), type};
}

// Lowers the entry at `position` and, through recursion, those after it into one switch. Entries
// 1, 2 and else become: test subject == 1, on true run the first body, on false run a switch that
// tests subject == 2, whose false case holds the else. `types` and `ok` are shared by all levels.
CoreExpressionPtr BodyLowering::lowerEqualityEntries(const syntax::Expression::When& when, std::size_t position,
                                                     std::int32_t local, const CoreTypePtr& subjectType, bool asValue,
                                                     const CoreTypePtr& expected, std::vector<CoreTypePtr>& types,
                                                     bool& ok) {
  // Lowers a body in the form the caller needs. Value types are appended before the recursion goes
  // on to the next entry, so they are unified in source order.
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
  // The inner switches are built before the entry types have been unified, so without an expected
  // type they carry the dynamic type.
  CoreTypePtr switchType = asValue ? (expected ? expected : ir::WellKnownTypes::dynamicType()) : voidType();
  if (position >= when.entries.size()) return nullptr;
  const auto& entry = when.entries[position];
  // An else or wildcard ends the recursion, so entries written after it are not lowered.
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
    // The literal is lowered with the subject's type as the expected one.
    right = lowerExpression(*entry.pattern->as<syntax::Pattern::Literal>().literal, subjectType);
  } else {
    error(entry.pattern->span, "number, character and null patterns cannot be mixed with other patterns");
    ok = false;
    // Ends the chain at the first pattern of another kind. The caller sees `ok` as false and does
    // not add a message about missing values.
    return nullptr;
  }
  // The test goes through the same helper as binary operators in assignments, so it follows the
  // language's own rules for `==`.
  Value test = binary(testIndex, syntax::BinaryOperator::Equal, left, right, entry.pattern->span, entry.pattern->span);
  auto thenBlock = body(entry);
  ir::CoreBlockPtr elseBlock;
  std::int32_t elseIndex = node(when.span);
  std::vector<CoreStatementPtr> elseStatements;
  // For the last entry the else block stays empty. That occurs only in statements, since a value
  // `when` must have an else entry, and the recursion stops there.
  if (position + 1 < when.entries.size()) {
    std::int32_t statementIndex = node(when.span);
    CoreExpressionPtr rest = lowerEqualityEntries(when, position + 1, local, subjectType, asValue, expected, types, ok);
    if (rest) {
      if (asValue) {
        // Passes the value of the inner switch out through this one, level by level, up to the
        // Let.
        elseStatements.push_back(std::make_shared<const CoreStatement::YieldStatement>(statementIndex, rest));
      } else {
        elseStatements.push_back(std::make_shared<const CoreStatement::ExpressionStatement>(statementIndex, rest));
      }
    }
  }
  elseBlock = std::make_shared<const ir::CoreBlock>(elseIndex, std::move(elseStatements));
  // Checked only after the body and the later entries have been lowered, so that their errors are
  // reported as well.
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

// Lowers a type test and a cast to the same switch: a binding pattern for the type, then a
// wildcard. The test yields true or false; the cast yields the bound local or null.
Value BodyLowering::lowerTypeTest(Span span, const syntax::Expression* operand, const syntax::TypeNode* typeNode,
                                  bool cast) {
  std::int32_t index = node(span);
  Value value = lowerExpression(operand, nullptr);
  CoreTypePtr type = typeNode ? resolveType(program_, unit_, *typeNode) : nullptr;
  // A cast that does not match gives null, so casting to T has the type T made nullable.
  CoreTypePtr result = cast ? (type ? type->asNullable() : nullptr) : booleanType();
  if (!type || !value.type) return {nullptr, result};
  if (isVoid(value.type)) {
    error(spanOf(operand), "a Void result is no value");
    return {};
  }
  // The binding pattern needs a local in both forms, though only the cast reads it.
  std::int32_t local = addLocal(cast ? "$cast" : "$is", type, ir::CoreLocal::Kind::VARIABLE);
  // The numbers are taken in separate statements, in the order block, yield, value. C++ leaves the
  // evaluation order of function arguments open, so taking them inside the nested calls below
  // could number the nodes differently.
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
  cases.emplace_back(std::make_shared<const ir::CorePattern::Binding>(local, runtimeTypeOf(type)),
                     std::make_shared<const ir::CoreBlock>(
                         firstBlock, std::vector<CoreStatementPtr>{
                                         std::make_shared<const CoreStatement::YieldStatement>(firstYield, matched)}));
  cases.emplace_back(ir::CorePattern::Wildcard::instance(),
                     std::make_shared<const ir::CoreBlock>(
                         secondBlock, std::vector<CoreStatementPtr>{
                                          std::make_shared<const CoreStatement::YieldStatement>(secondYield, other)}));
  return {std::make_shared<const CoreExpression::Switch>(index, value.node, std::move(cases), result), result};
}

// Decides whether an `if` condition is a type test that gives the then branch a narrowed local,
// and returns that test or null. It looks through parentheses, but a test inside a larger
// condition does not count.
const syntax::Expression::Is* BodyLowering::bindingTest(const syntax::Expression* condition) {
  while (condition && condition->is<syntax::Expression::Parenthesized>()) {
    condition = condition->as<syntax::Expression::Parenthesized>().inner.get();
  }
  if (!condition || !condition->is<syntax::Expression::Is>()) return nullptr;
  const auto& test = condition->as<syntax::Expression::Is>();
  if (test.binding) return &test;
  const syntax::Expression* operand = test.operand.get();
  if (operand && operand->is<syntax::Expression::Name>()) {
    const LocalVariable* local = findLocal(operand->as<syntax::Expression::Name>().name.text);
    // Without a binding, only a local that cannot be reassigned is narrowed; a mutable one could
    // hold something else by the time it is read.
    if (local && !local->mutableLocal) return &test;
  }
  return nullptr;
}

// Lowers an `if` on a type test as a switch with the then branch under the binding and the else
// branch under the wildcard. `test` must come from bindingTest, since without a binding the
// operand is taken to be a name.
Value BodyLowering::lowerBindingIf(const syntax::Expression::If& branch, const syntax::Expression::Is& test,
                                   const CoreTypePtr& expected, bool asValue) {
  std::int32_t index = node(branch.span);
  Value value = lowerExpression(test.operand.get(), nullptr);
  CoreTypePtr type = test.type ? resolveType(program_, unit_, *test.type) : nullptr;
  // Pushed after the operand is lowered, so in `x is T` the operand still means the outer `x`, not
  // the narrowed one.
  scopes_.push();
  std::optional<syntax::Identifier> name = test.binding;
  if (!name) name = test.operand->as<syntax::Expression::Name>().name;
  std::int32_t local = addLocal(name->text, type, ir::CoreLocal::Kind::VARIABLE);
  // Hides an outer local of the same name inside the then branch, and reads there use the new slot
  // with the tested type.
  scopes_.add(LocalVariable{name->text, local, type, false, false});
  CoreTypePtr thenType;
  CoreTypePtr elseType;
  bool thenLeaves = false;
  bool elseLeaves = false;
  ir::CoreBlockPtr thenBlock = asValue ? lowerValueBlock(branch.thenBranch.get(), expected, thenType, thenLeaves)
                                       : lowerBlock(branch.thenBranch.get());
  // Closed before the else branch, where the test has failed and the old type must be in force
  // again.
  scopes_.pop();
  ir::CoreBlockPtr elseBlock;
  if (branch.elseBranch) {
    elseBlock = asValue ? lowerValueBlock(branch.elseBranch.get(), expected, elseType, elseLeaves)
                        : lowerBlock(branch.elseBranch.get());
  } else if (asValue) {
    error(branch.span, "an if used as a value needs an else branch");
    return {};
  } else {
    // An `if` statement without else still needs a body for the wildcard case.
    elseBlock = std::make_shared<const ir::CoreBlock>(node(branch.span), std::vector<CoreStatementPtr>{});
  }
  CoreTypePtr result = voidType();
  if (asValue) {
    if (thenLeaves && elseLeaves) {
      error(branch.span, "neither branch of this if gives a value");
      return {};
    }
    result = expected;
    // A branch that leaves has no type, so the other one decides. If the then branch returns and
    // the else branch gives a String, the result is String; only two branches with values are
    // unified.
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

// Recognises a comparison of an immutable nullable local with null. The result is the local with
// its non-null type, and a flag for where that type holds: true for `!=`, the then branch; false
// for `==`, the else branch.
std::optional<std::pair<LocalVariable, bool>> BodyLowering::nullTest(const syntax::Expression* condition) {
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
  // Accepts null on either side. For `null == null` it picks the left literal, which the check for
  // a name then turns down.
  const syntax::Expression* named = isNull(test.right.get())  ? test.left.get()
                                    : isNull(test.left.get()) ? test.right.get()
                                                              : nullptr;
  if (!named || !named->is<syntax::Expression::Name>()) return std::nullopt;
  const LocalVariable* local = findLocal(named->as<syntax::Expression::Name>().name.text);
  if (!local || local->mutableLocal || !local->type || !local->type->isNullable()) return std::nullopt;
  // The copy keeps the slot index and changes only the static type, so reads go to the same local.
  LocalVariable narrowed = *local;
  narrowed.type = core::identity::CoreTypeRelations::nonNullable(local->type);
  return std::make_pair(narrowed, test.op == syntax::BinaryOperator::NotEqual);
}

// Lowers a block in which one local may have a narrower type; without narrowing it is a plain
// block.
ir::CoreBlockPtr BodyLowering::lowerNarrowedBlock(const syntax::Block* block,
                                                  const std::optional<LocalVariable>& narrowed) {
  if (!narrowed) return lowerBlock(block);
  // This outer scope holds just the narrowed entry. The block opens its own scope inside it, so
  // its declarations can hide the entry.
  scopes_.push({*narrowed});
  auto result = lowerBlock(block);
  scopes_.pop();
  return result;
}

}  // namespace vesk::compiler::semantic
