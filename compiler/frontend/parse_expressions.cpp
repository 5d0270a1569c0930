// Expressions, from the loosest operator to the primaries, and patterns.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compiler/frontend/parsing.hpp"

namespace vesk::compiler::parsing {

// Builds expression and pattern trees by precedence climbing: each level reads its operands
// through the next tighter one, from parseOr down to parsePrefix, parsePostfix and parsePrimary,
// whose brackets, lambdas and branches lead back here. Two limits apply: DepthGuard bounds
// recursion, while tooHigh bounds trees that loops grow without recursing. A fault yields an Error
// node rather than null, because callers dereference the result at once. The levels share the
// cursor pos_, the end of the last token lastEnd_, the flag panic_ and the current newline scope.
ExprPtr Parser::parseExpression() {
  DepthGuard guard(*this);
  if (guard.exceeded()) {
    const std::int32_t from = start();
    tooDeep();
    return errorNode<Expression::Error>(from);
  }
  ExprPtr expression = parseOr();
  // Grown past the height bound (reported where it happened): what was
  // read of it is no expression the checker could say more about.
  if (tooHigh(*expression)) {
    auto error = std::make_unique<Expression::Error>();
    error->span = expression->span;
    return error;
  }
  return expression;
}

// The method passed in supplies the operands and so fixes the grouping: `a == b < c` reads as `a
// == (b < c)`. A new level is added by naming it here and letting it name the next one.
ExprPtr Parser::parseEquality() {
  return binaryLevel(&Parser::parseComparison,
                     {{TokenKind::EqualEqual, BinaryOperator::Equal}, {TokenKind::BangEqual, BinaryOperator::NotEqual}},
                     false);
}

ExprPtr Parser::parseComparison() {
  return binaryLevel(&Parser::parseTypeTest,
                     {{TokenKind::Less, BinaryOperator::Less},
                      {TokenKind::LessEqual, BinaryOperator::LessEqual},
                      {TokenKind::Greater, BinaryOperator::Greater},
                      {TokenKind::GreaterEqual, BinaryOperator::GreaterEqual}},
                     false);
}

// `x is T` and `x is T name`.
ExprPtr Parser::parseTypeTest() {
  // Taken once, before the operand, so each test in a chain has a span that starts at the first
  // operand. Operands come from parseElvis, so `a ?: b is T` tests the result of `a ?: b`.
  const std::int32_t from = start();
  ExprPtr left = parseElvis();
  // Each round puts another node on top of `left` without recursing, so DepthGuard does not notice
  // the growth and the height has to be tested here.
  while (at(TokenKind::KwIs) && !lineBreak() && !tooHigh(*left)) {
    advance();
    auto test = std::make_unique<Expression::Is>();
    test->operand = std::move(left);
    test->type = parseType();
    // The binding must be on the type's line. Otherwise a name that starts the next statement
    // would be swallowed as the binding.
    if (at(TokenKind::Identifier) && !cur().newlineBefore) {
      const Token& name = advance();
      test->binding = Identifier{name.text, name.span};
    }
    left = finish(std::move(test), from);
  }
  return left;
}

// The one level among these that passes true as the last argument to binaryLevel.
ExprPtr Parser::parseElvis() {
  return binaryLevel(&Parser::parseRange, {{TokenKind::Elvis, BinaryOperator::Coalesce}}, true);
}

ExprPtr Parser::parseRange() {
  return binaryLevel(&Parser::parseAdditive, {{TokenKind::RangeUntil, BinaryOperator::RangeUntil}}, false);
}

ExprPtr Parser::parseAdditive() {
  return binaryLevel(&Parser::parseMultiplicative,
                     {{TokenKind::Plus, BinaryOperator::Add}, {TokenKind::Minus, BinaryOperator::Subtract}}, false);
}

ExprPtr Parser::parseMultiplicative() {
  return binaryLevel(&Parser::parseSafeCast,
                     {{TokenKind::Star, BinaryOperator::Multiply},
                      {TokenKind::Slash, BinaryOperator::Divide},
                      {TokenKind::Percent, BinaryOperator::Remainder}},
                     false);
}

// `x as? T`; a cast that cannot fail does not exist, so a bare `as` is refused.
ExprPtr Parser::parseSafeCast() {
  // The operand is a whole prefix expression, so `-x as? T` casts the negated value, and `a * b
  // as? T` casts only `b`.
  const std::int32_t from = start();
  ExprPtr left = parsePrefix();
  while (at(TokenKind::KwAs) && !lineBreak() && !tooHigh(*left)) {
    const Span keyword = advance().span;
    // The '?' has to touch the keyword. With `as` at 4..6 it must start at 6; after a space the
    // cast is reported, though the node is built all the same.
    if (at(TokenKind::Question) && cur().span.start == keyword.end) {
      advance();
    } else {
      report(keyword, "a cast is written 'as?' and yields null when the value does not have the type");
    }
    auto cast = std::make_unique<Expression::SafeCast>();
    cast->operand = std::move(left);
    cast->type = parseType();
    left = finish(std::move(cast), from);
  }
  return left;
}

// Prefix operators, read in a loop (not by recursion) and applied
// innermost first. A minus right before a number is the number's sign.
ExprPtr Parser::parsePrefix() {
  struct Pending {
    Prefix prefix;
    Span span;
  };
  // Holds the operators in source order, outermost first, which is why they are applied from the
  // back: `!-x` stores Not, Negate, then wraps x in Negate and that in Not.
  std::vector<Pending> pending;
  while (true) {
    const Span span = cur().span;
    if (at(TokenKind::Minus)) {
      pending.push_back({Prefix::Negate, span});
    } else if (at(TokenKind::Bang)) {
      pending.push_back({Prefix::Not, span});
    } else if (at(TokenKind::BangBang)) {
      // `!!` arrives as one token but means two negations here. At 10..12 it is split into 10..11
      // and 11..12, so each node has its own operator span.
      pending.push_back({Prefix::Not, Span{span.start, span.start + 1}});
      pending.push_back({Prefix::Not, Span{span.start + 1, span.end}});
    } else if (at(TokenKind::Amp)) {
      pending.push_back({Prefix::AddressOf, span});
    } else if (at(TokenKind::Star)) {
      pending.push_back({Prefix::Dereference, span});
    } else if (atCopyOperator()) {
      advance();
      if (at(TokenKind::Question)) {
        // Only `copy` has been consumed so far; the shared advance below takes the '?'.
        pending.push_back({Prefix::CopyNullSafe, Span{span.start, cur().span.end}});
      } else {
        pending.push_back({Prefix::Copy, span});
        // The operator was a single token and is already consumed. Falling through to the shared
        // advance would eat the operand.
        continue;
      }
    } else {
      break;
    }
    advance();
    // Each pending operator becomes one tree level, so the bound is enforced before nodes are
    // made. The operators that follow are skipped unrecorded, so that the operand behind them can
    // still be read.
    if (pending.size() > static_cast<std::size_t>(kMaxTreeHeight)) {
      reportNesting(span, kTooHigh);
      while (at(TokenKind::Minus) || at(TokenKind::Bang) || at(TokenKind::BangBang) || at(TokenKind::Amp) ||
             at(TokenKind::Star)) {
        advance();
      }
      break;
    }
  }
  ExprPtr operand;
  // The sign belongs to the literal only if nothing binds tighter to the number. `-5` becomes one
  // literal, but when a '.' and a member follow, the member is read first and its result negated.
  // In `--5` the inner minus joins the number and the outer one stays a Negate node.
  const bool signedNumber =
      !pending.empty() && pending.back().prefix == Prefix::Negate && isNumber(kind()) && !continuesPostfix(ahead(1));
  if (signedNumber) {
    const Span sign = pending.back().span;
    pending.pop_back();
    const Token& number = advance();
    operand = numberLiteral(number, true, sign.start);
  } else {
    // An operand is read even if no operator was pending, so this is also the plain path for `x`.
    operand = parsePostfix();
  }
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
    operand = applyPrefix(it->prefix, it->span, std::move(operand));
  }
  return operand;
}

// `copy x` / `copy? x`: the soft keyword followed, on the same line, by the
// operand (a name or `this`); `copy(x)` stays a call.
bool Parser::atCopyOperator() const noexcept {
  // In other positions `copy` stays an ordinary name: `copy.x`, `copy[0]` and `copy = y` fail the
  // tests below because neither a name nor `this` follows.
  if (!atWord("copy")) return false;
  const Token& next = ahead(1);
  if (next.newlineBefore) return false;
  if (next.kind == TokenKind::Identifier || next.kind == TokenKind::KwThis) return true;
  if (next.kind == TokenKind::Question) {
    const Token& after = ahead(2);
    return !after.newlineBefore && (after.kind == TokenKind::Identifier || after.kind == TokenKind::KwThis);
  }
  return false;
}

// Has to keep step with parsePostfix, since a signed number bypasses it: a suffix unknown here
// would be left unread behind the literal. '{' is absent because callableShape refuses literals. A
// '.' counts even on the next line, as it does there.
bool Parser::continuesPostfix(const Token& next) noexcept {
  switch (next.kind) {
    case TokenKind::Dot:
    case TokenKind::QuestionDot:
    case TokenKind::ColonColon: return true;
    case TokenKind::LeftParen:
    case TokenKind::LeftBracket:
    case TokenKind::BangBang: return !next.newlineBefore;
    default: return false;
  }
}

ExprPtr Parser::applyPrefix(Prefix prefix, Span span, ExprPtr operand) {
  // Starts out null and is dereferenced after the switch, so a new Prefix value needs a case of
  // its own here.
  ExprPtr node;
  switch (prefix) {
    case Prefix::Negate:
    case Prefix::Not: {
      auto unary = std::make_unique<Expression::Unary>();
      unary->op = prefix == Prefix::Negate ? UnaryOperator::Negate : UnaryOperator::Not;
      unary->operatorSpan = span;
      unary->operand = std::move(operand);
      node = std::move(unary);
      break;
    }
    case Prefix::AddressOf: {
      auto address = std::make_unique<Expression::AddressOf>();
      address->operand = std::move(operand);
      node = std::move(address);
      break;
    }
    case Prefix::Dereference: {
      auto dereference = std::make_unique<Expression::Dereference>();
      dereference->operand = std::move(operand);
      node = std::move(dereference);
      break;
    }
    case Prefix::Copy:
    case Prefix::CopyNullSafe: {
      auto copy = std::make_unique<Expression::Copy>();
      copy->nullSafe = prefix == Prefix::CopyNullSafe;
      copy->operand = std::move(operand);
      node = std::move(copy);
      break;
    }
  }
  // The operand has been read by now, so lastEnd_ is its end. For `!-x` at 4..7, Negate gets 5..7
  // and Not gets 4..7.
  node->span = Span{span.start, std::max(span.end, lastEnd_)};
  seal(*node);
  return node;
}

// A number literal; `negative` when a minus sign stood right before it.
ExprPtr Parser::numberLiteral(const Token& token, bool negative, std::int32_t from) {
  auto literal = std::make_unique<Expression::Literal>();
  const std::uint64_t magnitude = token.integer;
  switch (token.kind) {
    case TokenKind::IntegerLiteral: {
      literal->literalKind = LiteralKind::Integer;
      bool fits = false;
      if (token.hex) {
        // Hexadecimal digits give the 32 bits directly: 0xFFFFFFFF is -1.
        fits = !token.overflow && magnitude <= 0xFFFFFFFFull;
        // Negation is done on unsigned bits, where it wraps instead of overflowing: `-0xFFFFFFFF`
        // gives 1, and `-0x80000000` gives the same bits again, read as -2147483648.
        const auto bits = static_cast<std::uint32_t>(magnitude);
        literal->integer = static_cast<std::int32_t>(negative ? 0u - bits : bits);
      } else {
        // The limits differ by one, which is why the sign is passed in: 2147483648 is in range
        // only behind a minus. Were the literal checked alone and negated later, the smallest Int
        // could not be written.
        fits = !token.overflow && magnitude <= (negative ? 0x80000000ull : 0x7FFFFFFFull);
        if (fits) {
          const auto value = static_cast<std::int64_t>(magnitude);  // at most 2^31 here
          literal->integer = negative ? -value : value;
        }
      }
      if (!fits) {
        // The node remains a valid integer literal with value 0, so only this one message results.
        literal->integer = 0;
        reportAlways(Span{from, token.span.end}, "integer literal is out of range");
      }
      break;
    }
    case TokenKind::LongLiteral: {
      literal->literalKind = LiteralKind::Long;
      bool fits = !token.overflow;
      // Hexadecimal digits may fill the full 64 bits, so `0xFFFFFFFFFFFFFFFF` as a Long is -1.
      // Decimal ones are held to the signed range, with one more allowed below zero.
      if (!token.hex) fits = fits && magnitude <= (negative ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull);
      // Subtracting from 0ull wraps: a magnitude of 2^63 stays 2^63 and converts to the smallest
      // Long, which negating a signed value could not reach. A value that does not fit is replaced
      // by 0 below.
      literal->integer = static_cast<std::int64_t>(negative ? 0ull - magnitude : magnitude);
      if (!fits) {
        literal->integer = 0;
        reportAlways(Span{from, token.span.end}, "Long literal is out of range");
      }
      break;
    }
    // Takes whatever is not an integer or Long token as a double, so callers must pass number
    // tokens only. Negating the double keeps the sign of zero: `-0.0` stays negative.
    default:
      literal->literalKind = LiteralKind::Double;
      literal->real = negative ? -token.real : token.real;
      break;
  }
  return finish(std::move(literal), from);
}

// Says which expressions a '{' on the same line can turn into a call without parentheses. A call
// that already has its lambda is refused, so in `f { a } { b }` the second brace is not attached.
// Literals and parenthesized expressions are refused too.
bool Parser::callableShape(const Expression& callee) const noexcept {
  switch (callee.kind()) {
    case Expression::Kind::Name:
    case Expression::Kind::Member: return true;
    case Expression::Kind::Call: return !static_cast<const Expression::Call&>(callee).trailingLambda;
    default: return false;
  }
}

ExprPtr Parser::parsePostfix() {
  // Shared by the whole chain: in `a.b(c)[0]` the Member, Call and Index nodes each start at `a`,
  // and each takes the one before it as its receiver or callee.
  const std::int32_t from = start();
  ExprPtr expression = parsePrimary();
  while (!tooHigh(*expression)) {
    const Token& token = cur();
    // The only suffixes that may start a new line, so call chains can be broken before the dot.
    // '(', '[', '{', '!!' and '::' must follow on the same line, where they cannot be taken for
    // the start of a new statement.
    if (token.kind == TokenKind::Dot || token.kind == TokenKind::QuestionDot) {
      advance();
      auto member = std::make_unique<Expression::Member>();
      // `token` still refers to the operator although the cursor has moved on; cur() would now be
      // the member's name.
      member->nullSafe = token.kind == TokenKind::QuestionDot;
      member->receiver = std::move(expression);
      member->name = nameOrEmpty("a member name");
      if (atExpressionTypeArguments()) member->typeArguments = parseTypeArguments();
      expression = finish(std::move(member), from);
    } else if (token.kind == TokenKind::LeftParen && !token.newlineBefore) {
      auto call = std::make_unique<Expression::Call>();
      call->callee = std::move(expression);
      call->arguments = parseArguments();
      if (at(TokenKind::LeftBrace) && !cur().newlineBefore) call->trailingLambda = parseLambda();
      expression = finish(std::move(call), from);
    } else if (token.kind == TokenKind::LeftBrace && !token.newlineBefore && callableShape(*expression)) {
      auto call = std::make_unique<Expression::Call>();
      call->callee = std::move(expression);
      // `arguments` is left unset, which tells `f { }` from `f() { }`, where it holds an empty
      // list.
      call->trailingLambda = parseLambda();
      expression = finish(std::move(call), from);
    } else if (token.kind == TokenKind::LeftBracket && !token.newlineBefore) {
      auto index = std::make_unique<Expression::Index>();
      index->receiver = std::move(expression);
      {
        // The inner block ends this scope right after ']', so the suffix loop goes on under the
        // surrounding newline rule.
        NewlineScope lines(*this, false);
        advance();
        index->index = parseExpression();
        closeList(TokenKind::RightBracket, "']'");
      }
      expression = finish(std::move(index), from);
    } else if (token.kind == TokenKind::BangBang && !token.newlineBefore) {
      auto unary = std::make_unique<Expression::Unary>();
      unary->op = UnaryOperator::NonNull;
      unary->operatorSpan = advance().span;
      unary->operand = std::move(expression);
      expression = finish(std::move(unary), from);
    } else if (token.kind == TokenKind::ColonColon && !token.newlineBefore) {
      advance();
      // `class` is a keyword and could not be read as a name, so it is tried first. What was
      // parsed as an expression is then reread as a type.
      if (accept(TokenKind::KwClass)) {
        auto literal = std::make_unique<Expression::ClassLiteral>();
        literal->type = typeOfExpression(std::move(expression));
        expression = finish(std::move(literal), from);
      } else {
        auto reference = std::make_unique<Expression::FunctionReference>();
        reference->receiver = std::move(expression);
        reference->name = nameOrEmpty("a function name or 'class'");
        expression = finish(std::move(reference), from);
      }
    } else {
      break;
    }
    if (panic_) break;
  }
  // Any suffix would have wrapped the node, so finding Super itself here means it was used alone.
  if (expression->is<Expression::Super>()) {
    reportAlways(expression->span, "'super' stands only before '.' and a member");
  } else if (expression->is<Expression::Member>() &&
             expression->as<Expression::Member>().receiver->is<Expression::Super>() &&
             expression->as<Expression::Member>().nullSafe) {
    reportAlways(expression->span, "'super' is never null: write 'super.'");
  }
  return expression;
}

// The type named before `::class`: a name or a dotted name, type
// arguments on the last part.
TypePtr Parser::typeOfExpression(ExprPtr expression) {
  auto type = std::make_unique<TypeNode::Named>();
  type->span = expression->span;
  std::vector<Identifier> parts;
  // Walks from the outermost Member inwards, so the parts come in reverse: `a.b.C` is collected as
  // C, b, a and turned round at the end. `last` holds only in the first round, which is the last
  // written part and the only one that may carry type arguments.
  Expression* node = expression.get();
  bool ok = true;
  bool last = true;
  while (node) {
    if (node->is<Expression::Name>()) {
      auto& name = static_cast<Expression::Name&>(*node);
      parts.push_back(name.name);
      if (!name.typeArguments.empty()) {
        if (last)
          type->arguments = std::move(name.typeArguments);
        else
          ok = false;
      }
      node = nullptr;
    } else if (node->is<Expression::Member>()) {
      auto& member = static_cast<Expression::Member&>(*node);
      if (member.nullSafe) ok = false;
      parts.push_back(member.name);
      if (!member.typeArguments.empty()) {
        if (last)
          type->arguments = std::move(member.typeArguments);
        else
          ok = false;
      }
      node = member.receiver.get();
    } else {
      // Anything but a name or a member, a call or parentheses for instance, cannot name a type.
      ok = false;
      node = nullptr;
    }
    last = false;
  }
  if (!ok) {
    reportAlways(expression->span, "expected a type name before '::class'");
    auto error = std::make_unique<TypeNode::Error>();
    error->span = expression->span;
    return error;
  }
  std::reverse(parts.begin(), parts.end());
  type->name.parts = std::move(parts);
  // front() and back() need at least one part. A walk that stays ok has passed a Name, so there is
  // one. This span covers the names only, while type->span also takes in the type arguments.
  type->name.span = Span{type->name.parts.front().span.start, type->name.parts.back().span.end};
  seal(*type);
  return type;
}

ExprPtr Parser::parsePrimary() {
  const std::int32_t from = start();
  const Token& token = cur();
  switch (token.kind) {
    case TokenKind::IntegerLiteral:
    case TokenKind::LongLiteral:
    case TokenKind::DoubleLiteral: {
      // `token` is read after this advance, here and in the cases below; it keeps referring to the
      // consumed token.
      advance();
      return numberLiteral(token, false, from);
    }
    case TokenKind::CharLiteral: {
      advance();
      auto literal = std::make_unique<Expression::Literal>();
      literal->literalKind = LiteralKind::Char;
      literal->integer = static_cast<std::int64_t>(token.integer);
      return finish(std::move(literal), from);
    }
    case TokenKind::KwTrue:
    case TokenKind::KwFalse: {
      advance();
      auto literal = std::make_unique<Expression::Literal>();
      literal->literalKind = LiteralKind::Boolean;
      literal->boolean = token.kind == TokenKind::KwTrue;
      return finish(std::move(literal), from);
    }
    case TokenKind::KwNull: {
      advance();
      auto literal = std::make_unique<Expression::Literal>();
      literal->literalKind = LiteralKind::Null;
      return finish(std::move(literal), from);
    }
    case TokenKind::StringStart: return parseString();
    case TokenKind::Identifier: {
      advance();
      auto name = std::make_unique<Expression::Name>();
      name->name = Identifier{token.text, token.span};
      // A '<' after a name may open type arguments or be a comparison. It is consumed here only if
      // atExpressionTypeArguments accepts it; otherwise it is left for parseComparison.
      if (atExpressionTypeArguments()) name->typeArguments = parseTypeArguments();
      return finish(std::move(name), from);
    }
    case TokenKind::KwThis: advance(); return finish(std::make_unique<Expression::This>(), from);
    case TokenKind::KwSuper: advance(); return finish(std::make_unique<Expression::Super>(), from);
    case TokenKind::LeftParen: {
      // Parentheses stay in the tree as a node of their own. Other methods rely on it:
      // `(a)::class` is refused as a type name, and `(f) { }` is not a call.
      auto group = std::make_unique<Expression::Parenthesized>();
      NewlineScope lines(*this, false);
      advance();
      group->inner = parseExpression();
      closeList(TokenKind::RightParen, "')'");
      return finish(std::move(group), from);
    }
    case TokenKind::LeftBracket: return parseList();
    case TokenKind::LeftBrace: return parseLambda();
    case TokenKind::KwIf: return parseIf();
    case TokenKind::KwWhen: return parseWhen();
    case TokenKind::KwThrow: {
      advance();
      auto thrown = std::make_unique<Expression::Throw>();
      // Takes a full expression, so `throw a ?: b` throws the result of `a ?: b`.
      thrown->exception = parseExpression();
      return finish(std::move(thrown), from);
    }
    case TokenKind::ColonColon: {
      advance();
      // Without anything before '::' the receiver stays null; parsePostfix builds the form that
      // has one.
      auto reference = std::make_unique<Expression::FunctionReference>();
      reference->name = nameOrEmpty("a function name");
      return finish(std::move(reference), from);
    }
    case TokenKind::Error:
      advance();
      // The lexer has reported this fault already, so panic_ is set without another message.
      panic_ = true;
      return errorNode<Expression::Error>(from);
    default: expected("an expression"); return errorNode<Expression::Error>(from);
  }
}

ExprPtr Parser::parseString() {
  const std::int32_t from = start();
  auto string = std::make_unique<Expression::String>();
  advance();  // "
  while (!atEnd()) {
    const Token& token = cur();
    if (token.kind == TokenKind::StringEnd) {
      advance();
      break;
    }
    const std::int32_t partStart = start();
    StringPart part;
    if (token.kind == TokenKind::StringText) {
      advance();
      part.kind = StringPart::Kind::Text;
      part.text = token.text;
    } else if (token.kind == TokenKind::TemplateName) {
      advance();
      part.kind = StringPart::Kind::Template;
      part.shortForm = true;
      auto name = std::make_unique<Expression::Name>();
      // The token's span includes its one-character marker, which is not part of the name: a token
      // at 5..10 gives a name at 6..10. The node is filled by hand because finish would start it
      // at the marker.
      name->name = Identifier{token.text, Span{token.span.start + 1, token.span.end}};
      name->span = name->name.span;
      seal(*name);
      part.expression = std::move(name);
    } else if (token.kind == TokenKind::TemplateOpen) {
      advance();
      part.kind = StringPart::Kind::Template;
      // Line breaks lose their meaning only inside the template; the scope ends with this branch,
      // after the closing brace.
      NewlineScope lines(*this, false);
      part.expression = parseExpression();
      closeList(TokenKind::TemplateClose, "'}' to end the template");
    } else if (token.kind == TokenKind::Error) {
      advance();
      // Already reported by the lexer. No part is added and panic_ is left alone, so the rest of
      // the string is still read.
      continue;
    } else {
      // The string ends here with the parts it has, and the token is left for the caller.
      break;
    }
    finishPart(part, partStart);
    string->parts.push_back(std::move(part));
  }
  return finish(std::move(string), from);
}

std::optional<ArgumentList> Parser::parseArguments() {
  ArgumentList list;
  const std::int32_t from = start();
  NewlineScope lines(*this, false);
  // The only way to nullopt. Callers that have seen '(' get a list, empty for `()`.
  if (!expect(TokenKind::LeftParen, "'('")) return std::nullopt;
  while (!at(TokenKind::RightParen) && !atEnd()) {
    const std::size_t before = pos_;
    Argument argument;
    const std::int32_t argumentStart = start();
    // Two tokens decide: a name directly followed by ':' labels the argument. Otherwise nothing is
    // consumed and the name starts the value.
    if (at(TokenKind::Identifier) && ahead(1).kind == TokenKind::Colon) {
      const Token& name = advance();
      argument.name = Identifier{name.text, name.span};
      advance();  // :
    }
    argument.value = parseExpression();
    finishPart(argument, argumentStart);
    list.arguments.push_back(std::move(argument));
    if (pos_ == before || panic_) break;
    if (!accept(TokenKind::Comma)) break;
  }
  closeList(TokenKind::RightParen, "',' or ')'");
  list.span = Span{from, std::max(from, lastEnd_)};
  return list;
}

ExprPtr Parser::parseList() {
  const std::int32_t from = start();
  auto list = std::make_unique<Expression::List>();
  NewlineScope lines(*this, false);
  advance();  // [
  while (!at(TokenKind::RightBracket) && !atEnd()) {
    const std::size_t before = pos_;
    list->elements.push_back(parseElement());
    // An element that consumed nothing would repeat endlessly. A trailing comma is fine, as the
    // loop condition then sees ']'.
    if (pos_ == before || panic_) break;
    if (!accept(TokenKind::Comma)) break;
  }
  closeList(TokenKind::RightBracket, "',' or ']'");
  return finish(std::move(list), from);
}

ElementPtr Parser::parseElement() {
  // Elements nest through this method itself, an `if` inside a `for` for example, without passing
  // parseExpression, so they need their own depth guard.
  DepthGuard guard(*this);
  const std::int32_t from = start();
  if (guard.exceeded()) {
    tooDeep();
    auto element = std::make_unique<CollectionElement::Expression>();
    element->expression = errorNode<Expression::Error>(from);
    return finish(std::move(element), from);
  }
  // At the start of an element, `if` chooses whether an element is added and is not an If
  // expression. Without `else`, elseElement stays null.
  if (at(TokenKind::KwIf)) {
    advance();
    auto element = std::make_unique<CollectionElement::Conditional>();
    element->condition = parseParenthesizedCondition();
    if (panic_) return finish(std::move(element), from);
    element->thenElement = parseElement();
    if (!panic_ && accept(TokenKind::KwElse)) element->elseElement = parseElement();
    return finish(std::move(element), from);
  }
  if (at(TokenKind::KwFor)) {
    advance();
    auto element = std::make_unique<CollectionElement::Repeated>();
    // When the head cannot be read, the inner element stays null, so users of the node must expect
    // that.
    if (parseForHead(element->variable, element->index, element->iterable)) element->element = parseElement();
    return finish(std::move(element), from);
  }
  auto element = std::make_unique<CollectionElement::Expression>();
  element->expression = parseExpression();
  return finish(std::move(element), from);
}

// Whether `{` at `i - 1` opens a lambda with parameters: names, each with
// an optional type, then `->`. Answers the index of the arrow.
std::optional<std::size_t> Parser::scanLambdaParameters(std::size_t i) const {
  // Looks ahead without moving the cursor. For `{ a, b -> a }` it starts at `a` and answers the
  // arrow three tokens further on. For `{ a + b }` it stops at '+', and the braces hold statements
  // only.
  while (true) {
    const TokenKind k = tokenAt(i).kind;
    if (k != TokenKind::Identifier && k != TokenKind::Underscore) return std::nullopt;
    ++i;
    if (tokenAt(i).kind == TokenKind::Colon) {
      std::optional<std::size_t> next = scanType(i + 1, 0);
      if (!next) return std::nullopt;
      i = *next;
    }
    if (tokenAt(i).kind == TokenKind::Arrow) return i;
    if (tokenAt(i).kind != TokenKind::Comma) return std::nullopt;
    ++i;
  }
}

ExprPtr Parser::parseLambda() {
  const std::int32_t from = start();
  auto lambda = std::make_unique<Expression::Lambda>();
  auto body = std::make_unique<Block>();
  NewlineScope lines(*this, true);
  advance();  // {
  if (std::optional<std::size_t> arrow = scanLambdaParameters(pos_)) {
    // Line breaks are ignored between the parameters; when this scope ends, the body is back under
    // the outer one, where they count.
    NewlineScope flat(*this, false);
    while (pos_ < *arrow) {
      LambdaParameter parameter;
      const std::int32_t parameterStart = start();
      // Needs no check: the scan has shown that each parameter starts with a name or '_'. For the
      // same reason the result of accept for the comma can be ignored.
      const Token& name = advance();
      parameter.underscore = name.kind == TokenKind::Underscore;
      parameter.name = Identifier{parameter.underscore ? "_" : name.text, name.span};
      if (accept(TokenKind::Colon)) parameter.type = parseType();
      finishPart(parameter, parameterStart);
      lambda->parameters.push_back(std::move(parameter));
      accept(TokenKind::Comma);
    }
    advance();  // ->
    lambda->arrow = true;
  } else if (accept(TokenKind::Arrow)) {
    lambda->arrow = true;
  }
  parseStatements(*body);
  closeBrace();
  lambda->body = finish(std::move(body), from);
  return finish(std::move(lambda), from);
}

ExprPtr Parser::parseIf() {
  const std::int32_t from = start();
  advance();
  auto expression = std::make_unique<Expression::If>();
  expression->condition = parseParenthesizedCondition();
  // Both branches stay null after a broken condition.
  if (panic_) return finish(std::move(expression), from);
  expression->thenBranch = parseControlBody();
  // `else` may start the next line; a ';' between the branches is allowed too.
  if (!panic_ && at(TokenKind::Semicolon) && ahead(1).kind == TokenKind::KwElse) advance();
  if (!panic_ && accept(TokenKind::KwElse)) expression->elseBranch = parseControlBody();
  return finish(std::move(expression), from);
}

ExprPtr Parser::parseWhen() {
  const std::int32_t from = start();
  advance();
  auto expression = std::make_unique<Expression::When>();
  expression->subject = parseParenthesizedCondition();
  if (panic_) return finish(std::move(expression), from);
  if (!at(TokenKind::LeftBrace)) {
    expected("'{' and the entries");
    return finish(std::move(expression), from);
  }
  NewlineScope lines(*this, true);
  advance();  // {
  // TemplateClose also ends the loop: if a `when` inside a string template lacks its '}', the
  // template's own end must be left for parseString.
  while (!at(TokenKind::RightBrace) && !atEnd() && !at(TokenKind::TemplateClose)) {
    panic_ = false;
    const std::size_t before = pos_;
    if (accept(TokenKind::Semicolon)) continue;
    // A declaration on a new line suggests that the closing brace is missing, so the entries end
    // here instead of swallowing it.
    if (atDeclarationStart() && cur().newlineBefore) break;
    WhenEntry entry;
    const std::int32_t entryStart = start();
    // An `else` entry is known by its null pattern.
    if (!accept(TokenKind::KwElse)) entry.pattern = parsePattern(true);
    if (!panic_ && expect(TokenKind::Arrow, "'->'")) entry.body = parseControlBody();
    finishPart(entry, entryStart);
    expression->entries.push_back(std::move(entry));
    if (!panic_) expectStatementEnd();
    if (panic_) syncStatement();
    // If recovery did not move the cursor either, one token is dropped so that the loop ends.
    if (pos_ == before) advance();
  }
  closeBrace();
  return finish(std::move(expression), from);
}

// A `when` entry's pattern (`top`), or one argument of a variant pattern,
// where a bare name binds the field instead of naming a variant.
PatternPtr Parser::parsePattern(bool top) {
  DepthGuard guard(*this);
  const std::int32_t from = start();
  if (guard.exceeded()) {
    tooDeep();
    return errorNode<Pattern::Error>(from);
  }
  switch (kind()) {
    case TokenKind::KwIs: {
      advance();
      auto test = std::make_unique<Pattern::TypeTest>();
      test->type = parseType();
      if (at(TokenKind::Identifier) && !cur().newlineBefore) {
        const Token& name = advance();
        test->binding = Identifier{name.text, name.span};
      }
      return finish(std::move(test), from);
    }
    case TokenKind::Underscore: advance(); return finish(std::make_unique<Pattern::Wildcard>(), from);
    case TokenKind::Minus:
    case TokenKind::IntegerLiteral:
    case TokenKind::LongLiteral:
    case TokenKind::DoubleLiteral:
    case TokenKind::CharLiteral:
    case TokenKind::KwTrue:
    case TokenKind::KwFalse:
    case TokenKind::KwNull:
    case TokenKind::StringStart: {
      auto literal = std::make_unique<Pattern::Literal>();
      if (at(TokenKind::Minus)) {
        advance();
        if (!isNumber(kind())) {
          expected("a number");
          return errorNode<Pattern::Error>(from);
        }
        // `from` is the minus sign's position, so the literal covers both tokens, and the sign
        // takes part in the range check. Patterns read the literal directly, without operators or
        // suffixes.
        literal->literal = numberLiteral(advance(), true, from);
      } else if (at(TokenKind::StringStart)) {
        literal->literal = parseString();
      } else {
        literal->literal = parsePrimary();
      }
      return finish(std::move(literal), from);
    }
    case TokenKind::Identifier: {
      QualifiedName path = parseQualifiedName("a pattern");
      if (at(TokenKind::LeftParen) && !cur().newlineBefore) {
        auto variant = std::make_unique<Pattern::Variant>();
        variant->path = std::move(path);
        // Keeps `A()` apart from `A`, since the argument list is empty in both.
        variant->hasArguments = true;
        NewlineScope lines(*this, false);
        advance();  // (
        while (!at(TokenKind::RightParen) && !atEnd()) {
          const std::size_t before = pos_;
          variant->arguments.push_back(parsePattern(false));
          if (pos_ == before || panic_) break;
          if (!accept(TokenKind::Comma)) break;
        }
        closeList(TokenKind::RightParen, "',' or ')'");
        return finish(std::move(variant), from);
      }
      // Only an argument that is a single name binds. In `A(x, B.C)`, x is a binding while B.C has
      // two parts and names a variant. At the top, `x` names a variant as well.
      if (!top && path.parts.size() == 1) {
        auto binding = std::make_unique<Pattern::Binding>();
        binding->name = path.parts.front();
        return finish(std::move(binding), from);
      }
      auto variant = std::make_unique<Pattern::Variant>();
      variant->path = std::move(path);
      return finish(std::move(variant), from);
    }
    default: expected("a pattern"); return errorNode<Pattern::Error>(from);
  }
}

}  // namespace vesk::compiler::parsing
