// Types, and the look-ahead that tells type arguments from comparisons.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compiler/frontend/parsing.hpp"

namespace vesk::compiler::parsing {

// Reads `&` by recursing and returning at once; otherwise it reads a parenthesised or named type,
// which one `?` may then wrap. So `&T?` is a reference to a nullable T, not a nullable reference.
// The result is never null: a fault gives an Error node, so callers can attach it unchecked.
TypePtr Parser::parseType() {
  DepthGuard guard(*this);
  const std::int32_t from = start();
  if (guard.exceeded()) {
    tooDeep();
    return errorNode<TypeNode::Error>(from);
  }
  TypePtr type;
  if (at(TokenKind::Amp)) {
    advance();
    auto reference = std::make_unique<TypeNode::Reference>();
    reference->target = parseType();
    return finish(std::move(reference), from);
  }
  if (at(TokenKind::LeftParen)) {
    type = parseFunctionOrGroupedType();
  } else if (at(TokenKind::Identifier)) {
    auto named = std::make_unique<TypeNode::Named>();
    named->name = parseQualifiedName("a type");
    // A `<` on a new line is left alone, even inside parentheses, since this reads newlineBefore
    // directly and not lineBreak().
    if (at(TokenKind::Less) && !cur().newlineBefore) named->arguments = parseTypeArguments();
    type = finish(std::move(named), from);
  } else {
    expected("a type");
    return errorNode<TypeNode::Error>(from);
  }
  if (at(TokenKind::Question) && !cur().newlineBefore) {
    advance();
    auto nullable = std::make_unique<TypeNode::Nullable>();
    nullable->inner = std::move(type);
    type = finish(std::move(nullable), from);
  }
  return type;
}

TypePtr Parser::parseFunctionOrGroupedType() {
  const std::int32_t from = start();
  std::vector<TypePtr> parameters;
  {
    NewlineScope lines(*this, false);
    advance();  // (
    while (!at(TokenKind::RightParen) && !atEnd()) {
      parameters.push_back(parseType());
      // Stops at the first fault and leaves closeList to skip to `)`. A comma right before `)` is
      // accepted, as the loop test then ends the list.
      if (panic_ || !accept(TokenKind::Comma)) break;
    }
    closeList(TokenKind::RightParen, "',' or ')'");
  }
  if (accept(TokenKind::Arrow)) {
    auto function = std::make_unique<TypeNode::Function>();
    function->parameters = std::move(parameters);
    if (at(TokenKind::Question)) {
      const std::int32_t resultStart = start();
      advance();
      function->result = finish(std::make_unique<TypeNode::Existential>(), resultStart);
    } else {
      function->result = parseType();
    }
    return finish(std::move(function), from);
  }
  if (parameters.size() == 1) return std::move(parameters.front());  // (T) groups, as in ((A) -> B)?
  // `()` and `(A, B)` are types only in front of `->`.
  if (!panic_) expected("'->' and the function's result type");
  return errorNode<TypeNode::Error>(from);
}

// `<A, ?, B>`; a `>=` right after is split so `val x: List<T>= e` reads.
std::vector<TypePtr> Parser::parseTypeArguments() {
  std::vector<TypePtr> arguments;
  NewlineScope lines(*this, false);
  advance();  // <
  while (!at(TokenKind::Greater) && !atEnd()) {
    if (at(TokenKind::Question)) {
      const std::int32_t from = start();
      advance();
      arguments.push_back(finish(std::make_unique<TypeNode::Existential>(), from));
    } else {
      arguments.push_back(parseType());
    }
    if (panic_ || !accept(TokenKind::Comma)) break;
  }
  // With `>=` at offset 13, as in `val x: List<T>= e`, lastEnd_ becomes 14, so the type's span
  // ends after `>`, and the same token turns into an `=` that starts at 14. pos_ stays put, so the
  // caller meets that `=` next. Clearing newlineBefore keeps it on the line of its `>`.
  if (at(TokenKind::GreaterEqual)) {
    Token& token = tokens_[pos_];
    lastEnd_ = token.span.start + 1;
    token.kind = TokenKind::Equal;
    token.span.start += 1;
    token.newlineBefore = false;
  } else {
    closeList(TokenKind::Greater, "',' or '>'");
  }
  return arguments;
}

// Lookahead without building: the index after a type starting at `i`.
std::optional<std::size_t> Parser::scanType(std::size_t i, int depth) const {
  if (depth > kMaxNesting) return std::nullopt;
  if (tokenAt(i).kind == TokenKind::Amp) return scanType(i + 1, depth + 1);
  if (tokenAt(i).kind == TokenKind::LeftParen) {
    ++i;
    if (tokenAt(i).kind != TokenKind::RightParen) {
      while (true) {
        std::optional<std::size_t> next = scanType(i, depth + 1);
        if (!next) return std::nullopt;
        i = *next;
        if (tokenAt(i).kind != TokenKind::Comma) break;
        ++i;
      }
    }
    if (tokenAt(i).kind != TokenKind::RightParen) return std::nullopt;
    ++i;
    // Without `->` this passes as a group whatever it holds; parseFunctionOrGroupedType checks the
    // count when it builds.
    if (tokenAt(i).kind == TokenKind::Arrow) {
      ++i;
      if (tokenAt(i).kind == TokenKind::Question) return i + 1;
      return scanType(i, depth + 1);
    }
  } else if (tokenAt(i).kind == TokenKind::Identifier) {
    ++i;
    while (tokenAt(i).kind == TokenKind::Dot && tokenAt(i + 1).kind == TokenKind::Identifier) i += 2;
    if (tokenAt(i).kind == TokenKind::Less) {
      std::optional<std::size_t> next = scanTypeArguments(i, depth + 1);
      if (!next) return std::nullopt;
      i = *next;
    }
  } else {
    return std::nullopt;
  }
  if (tokenAt(i).kind == TokenKind::Question) ++i;
  return i;
}

// For `List<A, ?>(` with `List` at index 0, the scan starts at 1, passes `A` to reach 3, the comma
// to reach 4 and `?` to reach 5, and returns 6, the index of `(`. An empty `<>` gives nullopt.
std::optional<std::size_t> Parser::scanTypeArguments(std::size_t i, int depth) const {
  if (depth > kMaxNesting || tokenAt(i).kind != TokenKind::Less) return std::nullopt;
  ++i;
  while (true) {
    if (tokenAt(i).kind == TokenKind::Question) {
      ++i;
    } else {
      std::optional<std::size_t> next = scanType(i, depth + 1);
      if (!next) return std::nullopt;
      i = *next;
    }
    // A `>=` does not close the list here, so `a < b >= c` stays a comparison.
    if (tokenAt(i).kind == TokenKind::Greater) return i + 1;
    if (tokenAt(i).kind != TokenKind::Comma) return std::nullopt;
    ++i;
  }
}

// Type arguments after a name in an expression (`List<T>()`, `f<T>(x)`,
// `T::class`) rather than a comparison: they must close and be followed by
// a call, a member access or `::`.
bool Parser::atExpressionTypeArguments() const {
  if (!at(TokenKind::Less) || cur().newlineBefore) return false;
  std::optional<std::size_t> end = scanTypeArguments(pos_, 0);
  if (!end) return false;
  const Token& next = tokenAt(*end);
  switch (next.kind) {
    case TokenKind::LeftParen:
    // On a new line `(` or `{` can start a statement of its own; the tokens below go on from the
    // name even across a line break.
    case TokenKind::LeftBrace: return !next.newlineBefore;
    case TokenKind::ColonColon:
    case TokenKind::Dot:
    case TokenKind::QuestionDot: return true;
    default: return false;
  }
}

}  // namespace vesk::compiler::parsing
