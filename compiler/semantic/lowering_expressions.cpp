// Expressions: literals, string templates, names, unary and binary
// operators, `if` as a value, class literals and `throw`.

#include "compiler/semantic/body_lowering.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compiler/semantic/lowering.hpp"
#include "compiler/semantic/lowering_support.hpp"
#include "runtime/core/abi/builtin_contracts.hpp"
#include "runtime/core/ir/expression.hpp"
#include "runtime/core/ir/pattern.hpp"
#include "runtime/core/ir/statement.hpp"

namespace vesk::compiler::semantic {

namespace {

// Turns the syntax tree of an expression into Core nodes paired with their types, reporting type
// errors on the way. lowerExpression picks a handler by kind, and the handlers call it again for
// their operands, so control runs down the tree and typed values come back up. Node indexes are
// taken from a shared counter before operands are lowered, which makes the numbering depend on
// call order. Names are resolved against the scopes, the locals and the enclosing class in self_.
// Long string templates and long runs of + and - go through lowerChain, which keeps the resulting
// tree shallow.
bool isAdditive(syntax::BinaryOperator op) {
  return op == syntax::BinaryOperator::Add || op == syntax::BinaryOperator::Subtract;
}

}  // namespace

// A Value may lack its node, its type or both. No node means that lowering failed; a type without
// a node lets the enclosing expression go on checking without a second message for the same cause.
// `expected` is the type the context wants and may be null; it is handed only to the kinds that
// can use it.
Value BodyLowering::lowerExpression(const syntax::Expression& expression, const CoreTypePtr& expected) {
  switch (expression.kind()) {
    case syntax::Expression::Kind::Literal: return lowerLiteral(expression.as<syntax::Expression::Literal>());
    case syntax::Expression::Kind::String: return lowerString(expression.as<syntax::Expression::String>());
    case syntax::Expression::Kind::Name: return lowerName(expression.as<syntax::Expression::Name>());
    case syntax::Expression::Kind::Call: return lowerCall(expression.as<syntax::Expression::Call>(), expected);
    case syntax::Expression::Kind::Unary: return lowerUnary(expression.as<syntax::Expression::Unary>());
    case syntax::Expression::Kind::Binary: {
      const auto& binaryExpression = expression.as<syntax::Expression::Binary>();
      if (binaryExpression.op == syntax::BinaryOperator::RangeUntil) return lowerRange(binaryExpression);
      // Only long runs leave the plain path below. That path recurses once per operator on the
      // left side, so a very long sum would otherwise nest as deep as it has operators.
      if (isAdditive(binaryExpression.op)) {
        // The joins of `a + b - c ...` down the left side, outermost first.
        std::vector<const syntax::Expression::Binary*> spine{&binaryExpression};
        // The walk stops at the first left operand that is not itself a bare + or -. Parentheses
        // are nodes of their own, so in `(a + b) + c` the spine holds one join and `(a + b)` is an
        // ordinary operand.
        while (spine.back()->left && spine.back()->left->is<syntax::Expression::Binary>() &&
               isAdditive(spine.back()->left->as<syntax::Expression::Binary>().op)) {
          spine.push_back(&spine.back()->left->as<syntax::Expression::Binary>());
        }
        // A spine of n joins has n + 1 operands: `a + b - c` gives two joins and three operands.
        // The count of operands is what is measured against the limit.
        if (spine.size() + 1 > kChainLength) return lowerAdditiveChain(binaryExpression, spine);
      }
      // Taken before either operand is lowered, so an outer node has a lower index than the nodes
      // inside it. lowerChain and lowerUnary keep the same order.
      std::int32_t index = node(expression.span);
      CoreTypePtr operandExpected;
      Value left = lowerExpression(binaryExpression.left.get(), nullptr);
      // Only the right side of ?: gets an expected type, that of the left without null. In `x ?:
      // throw e` with x a `String?`, the throw is thereby typed String, and the whole expression
      // becomes String rather than something nullable.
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
    // Adds no message; the missing type keeps the enclosing checks quiet as well.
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
      // lowerIfValue looks for a binding test before it lowers its condition, so a binding that
      // arrives here stands in some other place, such as an operand of &&.
      if (test.binding) {
        error(test.binding->span, "a binding of is stands only in the condition of an if");
        return {};
      }
      // The test and the safe cast share one routine, and the last argument tells them apart:
      // false for `is`, true for the cast.
      return lowerTypeTest(test.span, test.operand.get(), test.type.get(), false);
    }
    case syntax::Expression::Kind::SafeCast: {
      const auto& cast = expression.as<syntax::Expression::SafeCast>();
      return lowerTypeTest(cast.span, cast.operand.get(), cast.type.get(), true);
    }
    case syntax::Expression::Kind::When: return lowerWhen(expression.as<syntax::Expression::When>(), expected, true);
    case syntax::Expression::Kind::Throw: return lowerThrowValue(expression.as<syntax::Expression::Throw>(), expected);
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

Value BodyLowering::lowerLiteral(const syntax::Expression::Literal& literalExpression) {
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
    // A character travels as an integer constant holding its code point; only the type sets it
    // apart from an Integer. 'A' becomes the constant 65 typed as a code point, which is why
    // binary() refuses to compare it with an Integer.
    case syntax::LiteralKind::Char:
      return literal(span, ir::CoreLiteralValue::ofInteger(static_cast<std::int32_t>(literalExpression.integer)),
                     codePointType());
    case syntax::LiteralKind::Null:
      return {std::make_shared<const CoreExpression::NullLiteral>(node(span), nullType()), nullType()};
  }
  return {};
}

// A template becomes a left-to-right chain of concatenations whose first operand is always text. A
// template of an expression, a text and an expression has three parts but four operands, since a
// text is put in front, and so three joins. This keeps the left side of each join a String
// whatever the first part is.
Value BodyLowering::lowerString(const syntax::Expression::String& string) {
  const auto& parts = string.parts;
  if (parts.empty()) return literal(string.span, ir::CoreLiteralValue::ofText(""), stringType());
  bool startsWithText = parts.front().kind == syntax::StringPart::Kind::Text;
  std::size_t operands = parts.size() + (startsWithText ? 0 : 1);
  // One operand is possible only when the single part is text, because a leading expression
  // already counts as two. Reading `text` of the front part is therefore valid here.
  if (operands == 1) return literal(string.span, ir::CoreLiteralValue::ofText(parts.front().text), stringType());
  // Operand k is part k, or part k - 1 after the empty text put first.
  auto part = [&](std::size_t k) -> const syntax::StringPart& { return parts[startsWithText ? k : k - 1]; };
  // The join that takes operand k spans from the string's start to the end
  // of that operand (the last one to the string's end).
  auto joinSpan = [&](std::size_t k) {
    return Span{string.span.start, k + 1 == operands ? string.span.end : part(k).span.end};
  };
  auto operand = [&](std::size_t k) -> Value {
    if (k == 0 && !startsWithText) {
      // The added text has no source of its own, so its span runs from the start of the string to
      // just past the start of the first part.
      return literal(Span{string.span.start, parts.front().span.start + 1}, ir::CoreLiteralValue::ofText(""),
                     stringType());
    }
    const syntax::StringPart& piece = part(k);
    if (piece.kind == syntax::StringPart::Kind::Text) {
      return literal(piece.span, ir::CoreLiteralValue::ofText(piece.text), stringType());
    }
    Value value = lowerExpression(piece.expression.get(), nullptr);
    // Dropping the node makes the join yield nothing, while the remaining parts are still lowered
    // and can report their own errors.
    if (value.type && isVoid(value.type)) {
      error(spanOf(piece.expression), "a Void result is no value");
      value.node = nullptr;
    }
    return value;
  };
  // Builds the concatenation directly instead of calling binary(), as the left side is known to be
  // a String and the right side may be of any type but Void, which the operand step has already
  // turned away.
  auto join = [&](std::int32_t index, std::size_t, const Value& left, const Value& right) -> Value {
    if (!left.node || !right.node) return {nullptr, stringType()};
    return {std::make_shared<const CoreExpression::Binary>(index, left.node, CoreBinaryOperator::STRING_CONCAT,
                                                           right.node, stringType()),
            stringType()};
  };
  // Only the node is taken from the chain. The type is String even when a part failed, so the code
  // around the template is still checked against the right type.
  return {lowerChain(operands, string.span, joinSpan, operand, join).node, stringType()};
}

// Joins `count` operands from left to right without nesting them deeper than kChainLength allows.
// A short chain becomes a plain left-leaning tree. A longer one computes its first stretch, binds
// the result to a local and folds the rest in by assignments. `operand(k)` is called once for each
// k in rising order, which matters because it hands out node indexes and reports errors.
Value BodyLowering::lowerChain(std::size_t count, Span span, const std::function<Span(std::size_t)>& joinSpan,
                               const ChainOperand& operand, const ChainJoin& join) {
  // Operands [first, end) joined onto `head`, or onto operand `first` when
  // there is no head.
  auto segment = [&](std::size_t first, std::size_t end, const std::function<Value()>* head) -> Value {
    std::size_t from = head ? first : first + 1;
    std::vector<std::int32_t> indexes(end - from);
    // Runs backwards so that the outermost join gets the lowest index, as recursive lowering would
    // give. For operands a, b, c the order is the join with c, the join with b, then a, b and c.
    for (std::size_t k = end; k-- > from;) indexes[k - from] = node(joinSpan(k));
    // The head is a function, not a value, because reading the local takes an index too, and that
    // must come after the indexes of the joins.
    Value value = head ? (*head)() : operand(first);
    for (std::size_t k = from; k < end; ++k) {
      Value right = operand(k);
      value = join(indexes[k - from], k, value, right);
    }
    return value;
  };
  if (count <= kChainLength) return segment(0, count, nullptr);
  std::int32_t index = node(span);
  Value subject = segment(0, kChainLength, nullptr);
  CoreTypePtr type = subject.type;
  // One local of one type serves the whole chain. That works because a successful join keeps the
  // type of its left side: a String stays a String, and a number joins only with its own type.
  std::int32_t local = addLocal("$chain", type, ir::CoreLocal::Kind::VARIABLE);
  std::int32_t blockIndex = node(span);
  std::function<Value()> read = [&]() -> Value {
    // The index is taken even when the type is unknown and no read can be built.
    std::int32_t readIndex = node(span);
    if (!type) return {};
    return {std::make_shared<const CoreExpression::LocalRead>(readIndex, local, type), type};
  };
  bool ok = subject.node != nullptr;
  std::vector<CoreStatementPtr> statements;
  // Each step reads the local and adds up to kChainLength - 1 operands, so with the read it is
  // again no longer than the limit. With a limit of 4 and 10 operands, the subject takes 0 to 3,
  // and the two steps take 4 to 6 and 7 to 9.
  for (std::size_t first = kChainLength; first < count; first += kChainLength - 1) {
    std::int32_t statementIndex = node(span);
    Value step = segment(first, std::min(count, first + kChainLength - 1), &read);
    // After a failure no more statements are kept, but the later steps are still lowered so that
    // errors in their operands are reported.
    ok = ok && step.node;
    if (ok)
      statements.push_back(std::make_shared<const CoreStatement::LocalAssignment>(statementIndex, local, step.node));
  }
  std::int32_t yieldIndex = node(span);
  Value result = read();
  // An unknown type leaves the read without a node, so this return also covers that case, and the
  // code below can rely on `type` being set.
  if (!ok || !result.node) return {nullptr, type};
  statements.push_back(std::make_shared<const CoreStatement::YieldStatement>(yieldIndex, result.node));
  std::vector<ir::CoreSwitchCase> cases;
  // The single case binds the subject to the local, which gives it its first value before the
  // assignments in the block run. The block ends by yielding the local as the value of the switch.
  cases.emplace_back(std::make_shared<const ir::CorePattern::Binding>(local, runtimeType(type)),
                     std::make_shared<const ir::CoreBlock>(blockIndex, std::move(statements)));
  return {std::make_shared<const CoreExpression::Switch>(index, subject.node, std::move(cases), type), type};
}

// Feeds the collected joins to lowerChain. The spine is stored outermost first while operands
// count from the left, so the index is turned round. For `a + b - c` there are three operands:
// operand 1 belongs to spine[1], the +, and operand 2 to spine[0], the -. Operand 0 is the left
// side of the innermost join.
Value BodyLowering::lowerAdditiveChain(const syntax::Expression::Binary& outermost,
                                       const std::vector<const syntax::Expression::Binary*>& spine) {
  std::size_t count = spine.size() + 1;
  // Operand k > 0 is the right side of the join that takes it.
  auto joinOf = [&](std::size_t k) -> const syntax::Expression::Binary& { return *spine[count - 1 - k]; };
  return lowerChain(
      count, outermost.span, [&](std::size_t k) { return joinOf(k).span; },
      [&](std::size_t k) {
        return lowerExpression(k == 0 ? spine.back()->left.get() : joinOf(k).right.get(), nullptr);
      },
      [&](std::int32_t index, std::size_t k, const Value& left, const Value& right) {
        const syntax::Expression::Binary& step = joinOf(k);
        // The same checks as on the short path, so a sum gets the same type rules and messages
        // whatever its length.
        return binary(index, step.op, left, right, step.operatorSpan, step.span);
      });
}

// Looks a name up from the nearest meaning outwards: a local first, then a field of the enclosing
// class. The lookups after that never give a value; they only choose the message that fits best.
Value BodyLowering::lowerName(const syntax::Expression::Name& name) {
  if (const LocalVariable* local = findLocal(name.name.text)) {
    if (!name.typeArguments.empty()) error(name.span, "a local takes no type arguments");
    // The node carries the type the local was declared with, while the Value carries the type of
    // the scope entry. The two can differ where a null test has narrowed the local: the slot stays
    // `String?` while the expression counts as String.
    return {
        std::make_shared<const CoreExpression::LocalRead>(node(name.span), local->index, locals_[local->index].type()),
        local->type};
  }
  if (self_) {
    // A field that is not visible from here is passed over, so the name may still match a type or
    // a function, or end as unknown.
    if (FieldInfo* field = findField(self_, name.name.text); field && fieldVisible(*field)) {
      std::int32_t index = node(name.span);
      if (!field->type) return {};
      // The field's type is taken as seen from the type of `this`, and both the node and the Value
      // use that form.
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
  // An ambiguous name stops here with no message from this method, so it is not also called
  // unknown.
  if (ambiguous) return {};
  // A hidden builtin is treated as if it did not exist and falls through to the unknown name
  // message.
  if (const auto* contract = core::abi::BuiltinContracts::type(name.name.text); contract && !contract->hidden()) {
    error(name.span, "type " + name.name.text + " is no value");
    return {};
  }
  error(name.span, "unknown name " + name.name.text);
  return {};
}

Value BodyLowering::lowerUnary(const syntax::Expression::Unary& unary) {
  switch (unary.op) {
    case syntax::UnaryOperator::Not: {
      std::int32_t index = node(unary.span);
      Value operand = lowerExpression(unary.operand.get(), booleanType());
      // A wrong operand still gives the type Boolean, because the result of ! does not depend on
      // what it is applied to. The enclosing condition then raises no further error.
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
      // The result drops null from the operand's type, so a `String?` becomes a String. The type
      // is kept even if the operand has no node.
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
      // The constant's index is reserved by hand because its literal cannot be chosen until the
      // operand's type is known. Calling node() after lowering the operand would put the constant
      // behind it in the numbering.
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
      // For Double, 0.0 - 0.0 would give 0.0, whereas -1.0 * 0.0 gives -0.0. The constant and the
      // operator below are picked by separate tests on the type name, so a further numeric type
      // would need an arm in both.
      ir::CoreLiteralValue constant = name == "std.core.Integer" ? ir::CoreLiteralValue::ofInteger(0)
                                      : name == "std.core.Long"  ? ir::CoreLiteralValue::ofLong(0)
                                                                 : ir::CoreLiteralValue::ofDouble(-1.0);
      // Supplies the span that node() would have recorded, now for the index reserved earlier. The
      // constant points at the operator sign, as it has no text of its own.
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

// The source spelling of an operator, which binary() puts into its messages.
const char* BodyLowering::operatorText(syntax::BinaryOperator op) {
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

// Checks two lowered operands against an operator and builds the node. The caller must have taken
// `index` before lowering the operands. Where the result type does not depend on the operands, as
// with comparisons, it is returned even after an error; otherwise the type is mostly left empty so
// that outer operators stay quiet.
Value BodyLowering::binary(std::int32_t index, syntax::BinaryOperator op, const Value& left, const Value& right,
                           Span operatorSpan, Span span) {
  (void)span;
  const CoreTypePtr& a = left.type;
  const CoreTypePtr& b = right.type;
  auto build = [&](CoreBinaryOperator coreOp, const CoreTypePtr& type) -> Value {
    if (!left.node || !right.node) return {nullptr, type};
    return {std::make_shared<const CoreExpression::Binary>(index, left.node, coreOp, right.node, type), type};
  };
  std::string text = operatorText(op);
  // Comes before the checks for unknown types, so a Void operand is reported even when the other
  // side has already failed.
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
      // Only a String on the left turns + into concatenation, and then the right side may have any
      // type. `"n" + 1 + 2` joins from the left and gives "n12", while `1 + "n"` is refused
      // further down.
      if (op == syntax::BinaryOperator::Add && a && *a == *stringType()) {
        return build(CoreBinaryOperator::STRING_CONCAT, stringType());
      }
      // With one side unknown, a numeric type on the other is taken as the result type, so that
      // outer operators can still be checked. No message is added and no node is built.
      if (!a || !b) return {nullptr, a && isNumeric(a) ? a : (b && isNumeric(b) ? b : nullptr)};
      if (isNumeric(a) && isNumeric(b)) {
        // Numbers are not converted implicitly: `1 + 2.0` mixes Integer and Double and is refused.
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
      // Two different numeric types get a message of their own. Other mismatches fall to the next
      // check, such as a character against an Integer, where the left side is ordered but the
      // types differ.
      if (ordered && isNumeric(a) && isNumeric(b) && !(*a == *b)) {
        error(operatorSpan,
              "operator " + text + " needs operands of one numeric type, found " + typeName(a) + " and " + typeName(b));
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
      // Nullability is set aside for the numeric test. `Integer?` against Integer may be compared,
      // while `Integer?` against Long is refused as a mix of numeric types.
      auto plain = [](const CoreTypePtr& type) { return core::identity::CoreTypeRelations::nonNullable(type); };
      if (isNumeric(plain(a)) && isNumeric(plain(b)) && !(*plain(a) == *plain(b))) {
        error(operatorSpan,
              "operator " + text + " needs operands of one numeric type, found " + typeName(a) + " and " + typeName(b));
        return {nullptr, booleanType()};
      }
      // Two values can be compared if either type, made nullable, could take the other. This
      // admits a class against its base in either order, and a nullable type against null. The
      // type of null is never itself made nullable, and null against null has its own term.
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
      // Both operands are tested before giving up, so two wrong operands give two messages. An
      // unknown type passes here, and build() then leaves the node out.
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
      return build(op == syntax::BinaryOperator::And ? CoreBinaryOperator::AND : CoreBinaryOperator::OR, booleanType());
    }
    case syntax::BinaryOperator::Coalesce: {
      if (!a || !b) return {};
      if (isNullType(a)) {
        error(operatorSpan, "the left operand of ?: is always null");
        return {};
      }
      CoreTypePtr base = core::identity::CoreTypeRelations::nonNullable(a);
      // The right side has to fit the left type or be null; the result is not widened to a common
      // type of the two.
      if (!assignable(base->asNullable(), b)) {
        error(operatorSpan, "operator ?: cannot be applied to " + typeName(a) + " and " + typeName(b));
        return {};
      }
      // The fallback decides whether null can remain. With `String?` on the left, a String on the
      // right gives String, while a `String?` or null gives `String?`.
      CoreTypePtr type = b->isNullable() || isNullType(b) ? base->asNullable() : base;
      return build(CoreBinaryOperator::COALESCE, type);
    }
    // lowerExpression sends ranges to lowerRange before it gets to this method.
    case syntax::BinaryOperator::RangeUntil: break;
  }
  return {};
}

// Lowers an `if` that has to give a value into a switch over its Boolean condition. Both branches
// are lowered before the result type is settled, because without an expected type it depends on
// what they yield and on whether they yield at all.
Value BodyLowering::lowerIfValue(const syntax::Expression::If& branch, const CoreTypePtr& expected) {
  if (!branch.elseBranch) {
    error(branch.span, "an if used as a value needs an else branch");
    return {};
  }
  // Has to come before the condition is lowered, since the general path rejects a binding in `is`.
  if (const auto* test = bindingTest(branch.condition.get())) return lowerBindingIf(branch, *test, expected, true);
  std::int32_t index = node(branch.span);
  Value condition = lowerExpression(branch.condition.get(), booleanType());
  expect(booleanType(), condition, spanOf(branch.condition));
  CoreTypePtr thenType;
  CoreTypePtr elseType;
  bool thenLeaves = false;
  bool elseLeaves = false;
  // A null test narrows its local in the branch it guards, as in an if statement.
  auto narrowing = nullTest(branch.condition.get());
  auto lowerBranch = [&](const syntax::Block* block, bool narrowed, CoreTypePtr& type, bool& leaves) {
    if (!narrowing || !narrowed) return lowerValueBlock(block, expected, type, leaves);
    // The narrowed entry lies in a scope of its own around the branch, so lowerName finds it
    // before the outer one. It must be popped before the other branch is lowered, where the
    // narrowing does not hold.
    scopes_.push({narrowing->first});
    ir::CoreBlockPtr lowered = lowerValueBlock(block, expected, type, leaves);
    scopes_.pop();
    return lowered;
  };
  // The second half of the null test says which branch is narrowed: true for the then branch,
  // false for the else branch.
  ir::CoreBlockPtr thenBlock =
      lowerBranch(branch.thenBranch.get(), narrowing && narrowing->second, thenType, thenLeaves);
  ir::CoreBlockPtr elseBlock =
      lowerBranch(branch.elseBranch.get(), narrowing && !narrowing->second, elseType, elseLeaves);
  CoreTypePtr type = expected;
  // A branch that leaves gives no value, so at least one has to stay. This is checked even when an
  // expected type could have served as the result.
  if (thenLeaves && elseLeaves) {
    error(branch.span, "neither branch of this if gives a value");
    return {};
  }
  // An expected type wins. Failing that, a branch that leaves has no say: if only the else branch
  // gives an Integer, the result is Integer. unify is needed only when both branches give a value.
  if (!type) type = thenLeaves ? elseType : elseLeaves ? thenType : unify(thenType, elseType, branch.span);
  if (!type || !condition.node) return {nullptr, type};
  std::vector<ir::CoreSwitchCase> cases;
  // One case for true and one for false cover each value of the condition, so the switch needs no
  // default.
  cases.emplace_back(
      std::make_shared<const ir::CorePattern::Literal>(ir::CoreLiteralValue::ofBoolean(true), booleanType()),
      thenBlock);
  cases.emplace_back(
      std::make_shared<const ir::CorePattern::Literal>(ir::CoreLiteralValue::ofBoolean(false), booleanType()),
      elseBlock);
  return {std::make_shared<const CoreExpression::Switch>(index, condition.node, std::move(cases), type), type};
}

// The value of a class literal has the builtin type Class with the named type as its argument, so
// the literal of a type T is a `Class<T>`.
Value BodyLowering::lowerClassLiteral(const syntax::Expression::ClassLiteral& literal) {
  std::int32_t index = node(literal.span);
  CoreTypePtr named = literal.type ? resolveType(program_, unit_, *literal.type) : nullptr;
  if (!named) return {};
  if (isVoid(named)) {
    error(literal.type->span, "Void has no class");
    return {};
  }
  // Relies on a builtin contract named Class being registered, since the result is dereferenced
  // directly.
  CoreTypePtr type = builtinType(*core::abi::BuiltinContracts::type("Class"), {named});
  // The intrinsic takes no arguments. The class it stands for is carried by the runtime type,
  // while the type of the expression keeps the named type as resolved.
  return {std::make_shared<const CoreExpression::Intrinsic>(index, core::abi::IntrinsicId::CLASS_LITERAL, nullptr,
                                                            std::vector<ir::CoreArgument>{}, runtimeType(named),
                                                            std::vector<CoreTypePtr>{}, false, type),
          type};
}

Value BodyLowering::lowerThrowValue(const syntax::Expression::Throw& throwing, const CoreTypePtr& expected) {
  std::int32_t index = node(throwing.span);
  CoreExpressionPtr exception = lowerThrown(throwing);
  // A throw never produces a value, so it can take on whatever type the context wants. With no
  // such wish it is typed as dynamic.
  CoreTypePtr type = expected ? expected : ir::WellKnownTypes::dynamicType();
  if (!exception) return {nullptr, type};
  return {std::make_shared<const CoreExpression::Unary>(index, CoreUnaryOperator::THROW, exception, type), type};
}

// Lowers the thrown operand and checks it, without building the throw itself. A null result means
// that the operand failed or was refused; an operand of unknown type adds no message.
CoreExpressionPtr BodyLowering::lowerThrown(const syntax::Expression::Throw& throwing) {
  Value value = lowerExpression(throwing.exception.get(), nullptr);
  if (!value.type) return nullptr;
  TypeInfo* type = userTypeOf(program_, value.type);
  // The operand must be of a class declared in the program, and it must not be nullable. An
  // exception held in a nullable variable has to lose its null first, for example through !! or a
  // null test.
  if (!type || type->kind != TypeInfo::Kind::Class || value.type->isNullable()) {
    error(spanOf(throwing.exception), "throw needs an object of a class, found " + typeName(value.type));
    return nullptr;
  }
  return value.node;
}

}  // namespace vesk::compiler::semantic
