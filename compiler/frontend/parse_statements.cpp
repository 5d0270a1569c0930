// Blocks and statements.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compiler/frontend/parsing.hpp"

namespace vesk::compiler::parsing {

// Parses blocks and statements by recursive descent, building each node from the tokens at the
// cursor and stamping it with the start position saved before its first token. Blocks loop over
// statements, and statements such as loops and try call back into block parsing for their bodies.
// Errors travel through the shared panic_ flag rather than return values: a failed step leaves its
// node partly filled, callers check the flag before going further, and the statement loop
// resynchronizes and clears it. Child pointers can therefore be null in the resulting tree, for
// example the body of a loop whose head was malformed.
BlockPtr Parser::parseBlock() {
  const std::int32_t from = start();
  auto block = std::make_unique<Block>();
  NewlineScope lines(*this, true);
  advance();  // {
  parseStatements(*block);
  closeBrace();
  return finish(std::move(block), from);
}

// The '}' of a block: once it is found the parser is back in step.
void Parser::closeBrace() {
  if (accept(TokenKind::RightBrace)) {
    panic_ = false;
    return;
  }
  // Cleared before reporting, so that panic left by an earlier error in the block does not carry
  // over into the report of the missing brace.
  panic_ = false;
  expected("'}'");
}

// Statements up to the '}' of the enclosing block (not taken). A line
// that starts a declaration ends the block too: its '}' is missing, and the
// declarations after it are better parsed as such.
void Parser::parseStatements(Block& block) {
  // Besides '}' and the end of input, the loop stops at tokens that close a string template or a
  // string, leaving them to whoever is parsing the enclosing string.
  while (!at(TokenKind::RightBrace) && !atEnd() && !at(TokenKind::TemplateClose) && !at(TokenKind::StringEnd)) {
    panic_ = false;
    const std::size_t before = pos_;
    if (accept(TokenKind::Semicolon)) continue;
    // A declaration start in the middle of a line does not end the block unless it is `fun`; other
    // declarations must be first on their line.
    if (atDeclarationStart() && (cur().newlineBefore || at(TokenKind::KwFun))) {
      expected("'}'");
      return;
    }
    StmtPtr statement = parseStatement();
    block.statements.push_back(std::move(statement));
    if (!panic_) expectStatementEnd();
    // Tested separately from the line above, because expectStatementEnd can itself raise panic_.
    if (panic_) syncStatement();
    // Guarantees progress: if neither the statement nor the recovery consumed a token, one is
    // skipped, or the loop would never end.
    if (pos_ == before) advance();
  }
}

// The body of `if`, `for`, `while` and `when` entries: a block, or one
// statement without braces.
BlockPtr Parser::parseControlBody() {
  if (at(TokenKind::LeftBrace)) return parseBlock();
  const std::int32_t from = start();
  auto block = std::make_unique<Block>();
  block->braced = false;
  // Reported but still parsed below as the single statement, so the tree keeps the declaration.
  if (at(TokenKind::KwVal) || at(TokenKind::KwVar)) {
    reportAlways(cur().span, "a local declaration here needs braces around it");
  }
  block->statements.push_back(parseStatement());
  return finish(std::move(block), from);
}

StmtPtr Parser::parseStatement() {
  DepthGuard guard(*this);
  const std::int32_t from = start();
  // Nesting recurses through here, so the guard bounds the stack depth; beyond the limit an error
  // node is returned without descending.
  if (guard.exceeded()) {
    tooDeep();
    return errorNode<Statement::Error>(from);
  }
  switch (kind()) {
    case TokenKind::KwVal:
    case TokenKind::KwVar: return parseLocalDeclaration();
    case TokenKind::KwFor: return parseFor();
    case TokenKind::KwWhile: {
      advance();
      auto loop = std::make_unique<Statement::While>();
      loop->condition = parseParenthesizedCondition();
      if (panic_) return finish(std::move(loop), from);
      loop->body = parseControlBody();
      return finish(std::move(loop), from);
    }
    case TokenKind::KwBreak: advance(); return finish(std::make_unique<Statement::Break>(), from);
    case TokenKind::KwContinue: advance(); return finish(std::make_unique<Statement::Continue>(), from);
    case TokenKind::KwReturn: {
      advance();
      auto statement = std::make_unique<Statement::Return>();
      // The value must begin on the same line: `return` followed by `x` on the next line is a bare
      // return and then a separate statement `x`. Before '}' the value likewise stays null.
      if (!lineBreak() && canStartExpression()) statement->value = parseExpression();
      return finish(std::move(statement), from);
    }
    case TokenKind::KwTry: return parseTry();
    default: break;
  }
  // An assignment begins like any expression, so the left side is parsed first and becomes the
  // target only if an assignment operator follows. Whether it can be assigned to is not checked
  // here.
  ExprPtr expression = parseExpression();
  if (std::optional<AssignmentOperator> op = assignmentOperator()) {
    auto assignment = std::make_unique<Statement::Assignment>();
    assignment->op = *op;
    assignment->operatorSpan = advance().span;
    assignment->target = std::move(expression);
    assignment->value = parseExpression();
    return finish(std::move(assignment), from);
  }
  auto statement = std::make_unique<Statement::Expression>();
  statement->expression = std::move(expression);
  return finish(std::move(statement), from);
}

// Only looks at the current token; parseStatement consumes it afterwards, to record its span.
std::optional<AssignmentOperator> Parser::assignmentOperator() const noexcept {
  switch (kind()) {
    case TokenKind::Equal: return AssignmentOperator::Assign;
    case TokenKind::PlusEqual: return AssignmentOperator::Add;
    case TokenKind::MinusEqual: return AssignmentOperator::Subtract;
    case TokenKind::StarEqual: return AssignmentOperator::Multiply;
    case TokenKind::SlashEqual: return AssignmentOperator::Divide;
    case TokenKind::PercentEqual: return AssignmentOperator::Remainder;
    default: return std::nullopt;
  }
}

// Decides whether `return` has a value. It has to keep pace with what parseExpression accepts: an
// expression starting with a token not listed here would be cut off from its `return`.
bool Parser::canStartExpression() const noexcept {
  switch (kind()) {
    case TokenKind::Identifier:
    case TokenKind::IntegerLiteral:
    case TokenKind::LongLiteral:
    case TokenKind::DoubleLiteral:
    case TokenKind::CharLiteral:
    case TokenKind::StringStart:
    case TokenKind::KwTrue:
    case TokenKind::KwFalse:
    case TokenKind::KwNull:
    case TokenKind::KwThis:
    case TokenKind::KwSuper:
    case TokenKind::KwIf:
    case TokenKind::KwWhen:
    case TokenKind::KwThrow:
    case TokenKind::LeftParen:
    case TokenKind::LeftBracket:
    case TokenKind::LeftBrace:
    case TokenKind::ColonColon:
    case TokenKind::Minus:
    case TokenKind::Bang:
    case TokenKind::BangBang:
    case TokenKind::Amp:
    case TokenKind::Star: return true;
    default: return false;
  }
}

StmtPtr Parser::parseLocalDeclaration() {
  const std::int32_t from = start();
  auto declaration = std::make_unique<Statement::LocalDeclaration>();
  declaration->isVar = advance().kind == TokenKind::KwVar;
  declaration->name = nameOrEmpty("a variable name");
  if (!panic_ && accept(TokenKind::Colon)) declaration->type = parseType();
  if (!panic_) {
    // `val x = 1` takes the first branch, `val x` at the end of a line lacks its initializer, and
    // `val x 1` gets the complaint about '='.
    if (accept(TokenKind::Equal)) {
      declaration->initializer = parseExpression();
    } else if (at(TokenKind::Semicolon) || at(TokenKind::RightBrace) || atEnd() || cur().newlineBefore) {
      reportAlways(declaration->name.span, "a local declaration needs an initializer");
    } else {
      expected("'='");
    }
  }
  return finish(std::move(declaration), from);
}

ExprPtr Parser::parseParenthesizedCondition() {
  // Line breaks do not count between the parentheses; parseBlock turns them on again for a block
  // nested inside.
  NewlineScope lines(*this, false);
  if (!expect(TokenKind::LeftParen, "'('")) return errorNode<Expression::Error>(start());
  ExprPtr condition = parseExpression();
  closeList(TokenKind::RightParen, "')'");
  return condition;
}

// `(x in xs)` or `(x at i in xs)` of a for statement or a repeated element.
bool Parser::parseForHead(Identifier& variable, std::optional<Identifier>& index, ExprPtr& iterable) {
  NewlineScope lines(*this, false);
  if (!expect(TokenKind::LeftParen, "'('")) return false;
  variable = nameOrEmpty("a loop variable");
  if (panic_) return false;
  // `at` is an ordinary identifier with meaning only here, and only before another identifier. In
  // `(x at i in xs)` the index is `i`, while in `(at in xs)` the name was already taken as the
  // variable.
  if (atWord("at") && ahead(1).kind == TokenKind::Identifier) {
    advance();
    index = nameOrEmpty("an index variable");
  }
  if (!expect(TokenKind::KwIn, index ? "'in'" : "'in' or 'at'")) return false;
  iterable = parseExpression();
  closeList(TokenKind::RightParen, "')'");
  return !panic_;
}

StmtPtr Parser::parseFor() {
  const std::int32_t from = start();
  advance();
  auto loop = std::make_unique<Statement::For>();
  if (parseForHead(loop->variable, loop->index, loop->iterable)) loop->body = parseControlBody();
  return finish(std::move(loop), from);
}

StmtPtr Parser::parseTry() {
  const std::int32_t from = start();
  const Span keyword = advance().span;
  auto statement = std::make_unique<Statement::Try>();
  if (!at(TokenKind::LeftBrace)) {
    expected("'{'");
    return finish(std::move(statement), from);
  }
  statement->body = parseBlock();
  while (at(TokenKind::KwCatch)) {
    CatchClause clause;
    const std::int32_t clauseStart = start();
    advance();
    {
      NewlineScope lines(*this, false);
      if (!expect(TokenKind::LeftParen, "'('")) break;
      clause.name = nameOrEmpty("the name of the caught exception");
      if (!panic_ && expect(TokenKind::Colon, "':' and the exception's type")) clause.type = parseType();
      closeList(TokenKind::RightParen, "')'");
    }
    // Leaving the loop drops the unfinished clause but keeps the ones already stored, and with
    // panic_ set the finally part is skipped too.
    if (panic_) break;
    if (!at(TokenKind::LeftBrace)) {
      expected("'{'");
      break;
    }
    clause.body = parseBlock();
    finishPart(clause, clauseStart);
    statement->catches.push_back(std::move(clause));
  }
  if (!panic_ && accept(TokenKind::KwFinally)) {
    if (at(TokenKind::LeftBrace)) {
      statement->finallyBlock = parseBlock();
    } else {
      expected("'{'");
    }
  }
  // Checked only without panic, so a try whose catch failed to parse is not also accused of having
  // none.
  if (!panic_ && statement->catches.empty() && !statement->finallyBlock) {
    reportAlways(keyword, "a try statement needs a catch clause or a finally block");
  }
  return finish(std::move(statement), from);
}

}  // namespace vesk::compiler::parsing
