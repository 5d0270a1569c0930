#include "compiler/frontend/parser.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compiler/frontend/lexer.hpp"
#include "compiler/frontend/parsing.hpp"

namespace vesk::compiler {

namespace parsing {

// A syntax error: the parser has lost its place. Further syntax errors are
// held back until it has found its place again (the next statement,
// member or declaration), so one fault gives one report.
void Parser::report(Span span, std::string message) {
  if (panic_) return;
  panic_ = true;
  sink_.error(source_, span, std::move(message));
}

std::string Parser::describe(const Token& token) {
  switch (token.kind) {
    case TokenKind::Identifier: return "'" + token.text + "'";
    case TokenKind::IntegerLiteral:
    case TokenKind::LongLiteral:
    case TokenKind::DoubleLiteral:
    case TokenKind::CharLiteral:
    case TokenKind::StringStart:
    case TokenKind::StringText:
    case TokenKind::TemplateName:
    case TokenKind::StringEnd:
    case TokenKind::EndOfFile: return std::string(tokenSpelling(token.kind));
    default: return "'" + std::string(tokenSpelling(token.kind)) + "'";
  }
}

// "expected WHAT": at the current token, or just after the previous one
// when the current token starts a new line or ends the file.
void Parser::expected(std::string_view what) {
  const Token& token = cur();
  if (token.kind == TokenKind::Error || token.synthetic) {
    panic_ = true;  // the lexer has reported this text
    return;
  }
  std::string message = "expected " + std::string(what);
  if (token.kind == TokenKind::EndOfFile || (token.newlineBefore && pos_ > 0)) {
    if (token.kind == TokenKind::EndOfFile) message += ", found end of file";
    const std::int32_t at = pos_ > 0 ? lastEnd_ : token.span.start;
    report(Span{at, at}, std::move(message));
  } else {
    report(token.span, message + ", found " + describe(token));
  }
}

// "expected WHAT" at the current token, for what should start here (a
// declaration, a member) rather than go on from the previous line.
void Parser::expectedHere(std::string_view what) {
  const Token& token = cur();
  if (token.kind == TokenKind::Error || token.synthetic) {
    panic_ = true;
    return;
  }
  report(token.span, "expected " + std::string(what) + ", found " + describe(token));
}

bool Parser::expect(TokenKind k, std::string_view what) {
  if (accept(k)) return true;
  expected(what);
  return false;
}

std::optional<Identifier> Parser::expectName(std::string_view what) {
  if (at(TokenKind::Identifier)) {
    const Token& token = advance();
    return Identifier{token.text, token.span};
  }
  expected(what);
  return std::nullopt;
}

Identifier Parser::nameOrEmpty(std::string_view what) {
  std::optional<Identifier> name = expectName(what);
  if (name) return *name;
  return Identifier{"", Span{lastEnd_, lastEnd_}};
}

// Whether the current token starts a declaration that cannot be a
// statement or an expression.
bool Parser::atDeclarationStart() const noexcept {
  switch (kind()) {
    case TokenKind::KwFun:
    case TokenKind::KwClass:
    case TokenKind::KwInterface:
    case TokenKind::KwEnum:
    case TokenKind::KwImport:
    case TokenKind::KwPackage:
    case TokenKind::At: return true;
    case TokenKind::Identifier: {
      const std::string& word = cur().text;
      const Token& next = ahead(1);
      if (word == "public" || word == "private" || word == "override") {
        return next.kind == TokenKind::Identifier || isKeyword(next.kind);
      }
      if (word == "value" || word == "annotation") return next.kind == TokenKind::Identifier && !next.newlineBefore;
      if (word == "extension") return next.kind == TokenKind::KwFun;
      return false;
    }
    default: return false;
  }
}

bool Parser::atMemberStart() const noexcept {
  if (atDeclarationStart()) return true;
  if (at(TokenKind::KwVal) || at(TokenKind::KwVar)) return true;
  return atWord("constructor") && ahead(1).kind == TokenKind::LeftParen;
}

// After a faulty statement: skips to where the next one starts (a line
// break or ';' outside brackets), or to the '}' that ends the block.
void Parser::syncStatement() {
  int balance = 0;
  while (!atEnd()) {
    const TokenKind k = kind();
    if (balance == 0) {
      if (k == TokenKind::RightBrace || k == TokenKind::TemplateClose || k == TokenKind::StringEnd) return;
      if (k == TokenKind::Semicolon) {
        advance();
        return;
      }
      if (cur().newlineBefore) return;
    }
    if (isOpener(k)) {
      ++balance;
    } else if (isCloser(k) && balance > 0) {
      --balance;
    }
    advance();
  }
}

// After a faulty member or declaration: skips to the next line that starts
// one, or to the '}' that ends the body (not at the top level, where a
// stray '}' is skipped).
void Parser::syncDeclaration(Context context) {
  int balance = 0;
  while (!atEnd()) {
    const TokenKind k = kind();
    if (balance == 0) {
      if (k == TokenKind::RightBrace && context != Context::TopLevel) return;
      if (cur().newlineBefore && (context == Context::TopLevel ? atDeclarationStart() : atMemberStart())) return;
    }
    if (isOpener(k)) {
      ++balance;
    } else if (isCloser(k) && balance > 0) {
      --balance;
    }
    advance();
  }
}

// Inside a bracketed list after a fault: skips to the closing token `close`
// and takes it, unless the region ends first (another closer, ';', or a line
// that starts a declaration or a statement keyword).
bool Parser::skipToCloser(TokenKind close) {
  int balance = 0;
  while (!atEnd()) {
    const TokenKind k = kind();
    if (balance == 0) {
      if (k == close) {
        advance();
        return true;
      }
      if (isCloser(k) || k == TokenKind::Semicolon) return false;
      if (cur().newlineBefore && (atDeclarationStart() || k == TokenKind::KwVal || k == TokenKind::KwVar ||
                                  k == TokenKind::KwReturn || k == TokenKind::KwFor || k == TokenKind::KwWhile)) {
        return false;
      }
    }
    if (isOpener(k)) ++balance;
    if (isCloser(k)) --balance;
    advance();
  }
  return false;
}

// The closing token of a bracketed list. Once it is found (right away, or
// after skipping a faulty rest) the parser is back in step.
void Parser::closeList(TokenKind close, std::string_view what) {
  if (accept(close)) {
    panic_ = false;
    return;
  }
  expected(what);
  if (skipToCloser(close)) panic_ = false;
}

// After a fault in a declaration's header: the rest of its line is
// skipped up to the body ('{', or '=' for `body`), which is then parsed.
bool Parser::recoverHeader(bool expressionBody) {
  if (!panic_) return true;
  int balance = 0;
  while (!atEnd()) {
    const TokenKind k = kind();
    if (balance == 0) {
      if (k == TokenKind::LeftBrace || (expressionBody && k == TokenKind::Equal)) {
        panic_ = false;
        return true;
      }
      if (cur().newlineBefore || isCloser(k)) return false;
    }
    if (isOpener(k)) ++balance;
    if (isCloser(k) && balance > 0) --balance;
    advance();
  }
  return false;
}

// Statements end at a line break, ';' or the end of their block.
void Parser::expectStatementEnd() {
  if (at(TokenKind::Semicolon) || at(TokenKind::RightBrace) || atEnd() || cur().newlineBefore) return;
  expected("a line break or ';'");
}

void Parser::parseModuleDeclaration(File& file) {
  NewlineScope lines(*this, true);
  while (accept(TokenKind::Semicolon)) {
  }
  if (atEnd()) {
    expected("a module declaration");
    return;
  }
  file.moduleDeclaration = parseExpression();
  while (accept(TokenKind::Semicolon)) {
  }
  if (!atEnd()) {
    expected("the end of the module declaration");
  }
}

void Parser::parseSourceFile(File& file) {
  NewlineScope lines(*this, true);
  while (accept(TokenKind::Semicolon)) {
  }
  if (atPackageClause()) {
    file.package = parsePackage();
  }
  while (!atEnd()) {
    panic_ = false;
    nestingReported_ = false;
    const std::size_t before = pos_;
    if (accept(TokenKind::Semicolon)) continue;
    if (at(TokenKind::KwImport)) {
      if (!file.declarations.empty()) reportAlways(cur().span, "imports must come before the declarations");
      file.imports.push_back(parseImport());
    } else if (atPackageClause()) {
      reportAlways(cur().span, "the package clause must come before the imports and declarations");
      parsePackage();
    } else {
      DeclPtr declaration = parseDeclaration(Context::TopLevel);
      if (declaration) file.declarations.push_back(std::move(declaration));
    }
    if (panic_) syncDeclaration(Context::TopLevel);
    if (pos_ == before) {
      expectedHere("a declaration");
      advance();
      syncDeclaration(Context::TopLevel);
    }
  }
}

QualifiedName Parser::parseQualifiedName(std::string_view what) {
  QualifiedName name;
  const std::int32_t from = start();
  std::optional<Identifier> first = expectName(what);
  if (first) {
    name.parts.push_back(*first);
    while (at(TokenKind::Dot) && ahead(1).kind == TokenKind::Identifier) {
      advance();
      const Token& part = advance();
      name.parts.push_back(Identifier{part.text, part.span});
    }
  }
  name.span = Span{from, std::max(from, lastEnd_)};
  return name;
}

// Whether a package clause starts here: `package`, or annotations and then
// `package`. Looks ahead without consuming anything; the annotations are
// parsed again by parsePackage or parseDeclaration.
bool Parser::atPackageClause() const noexcept {
  std::size_t i = 0;
  while (ahead(i).kind == TokenKind::At) {
    if (ahead(++i).kind != TokenKind::Identifier) return false;
    ++i;
    while (ahead(i).kind == TokenKind::Dot && ahead(i + 1).kind == TokenKind::Identifier) i += 2;
    if (ahead(i).kind != TokenKind::LeftParen || ahead(i).newlineBefore) continue;
    std::size_t depth = 0;
    do {
      const TokenKind k = ahead(i++).kind;
      if (k == TokenKind::EndOfFile) return false;
      if (k == TokenKind::LeftParen) ++depth;
      if (k == TokenKind::RightParen) --depth;
    } while (depth > 0);
  }
  return ahead(i).kind == TokenKind::KwPackage;
}

PackageClause Parser::parsePackage() {
  PackageClause clause;
  const std::int32_t from = start();
  clause.annotations = parseAnnotations();
  if (expect(TokenKind::KwPackage, "'package'")) clause.name = parseQualifiedName("a package name");
  finishPart(clause, from);
  if (!panic_) expectStatementEnd();
  return clause;
}

Import Parser::parseImport() {
  Import clause;
  const std::int32_t from = start();
  advance();
  const std::int32_t pathStart = start();
  std::optional<Identifier> first = expectName("a package or declaration name");
  if (first) {
    clause.path.parts.push_back(*first);
    while (at(TokenKind::Dot)) {
      advance();
      if (accept(TokenKind::Star)) {
        clause.kind = ImportKind::Wildcard;
        break;
      }
      if (at(TokenKind::LeftBrace)) {
        clause.kind = ImportKind::Group;
        parseImportGroup(clause);
        break;
      }
      std::optional<Identifier> part = expectName("a name, '*' or '{'");
      if (!part) break;
      clause.path.parts.push_back(*part);
    }
  }
  const std::int32_t pathEnd = clause.path.parts.empty() ? pathStart : clause.path.parts.back().span.end;
  clause.path.span = Span{pathStart, std::max(pathStart, pathEnd)};
  finishPart(clause, from);
  if (!panic_) expectStatementEnd();
  return clause;
}

void Parser::parseImportGroup(Import& clause) {
  NewlineScope lines(*this, false);
  advance();  // {
  while (!at(TokenKind::RightBrace) && !atEnd()) {
    std::optional<Identifier> name = expectName("a name");
    if (!name) break;
    clause.names.push_back(*name);
    if (!accept(TokenKind::Comma)) break;
  }
  closeList(TokenKind::RightBrace, clause.names.empty() ? "a name" : "',' or '}'");
  if (clause.names.empty() && !panic_) {
    reportAlways(clause.path.span, "an import group names at least one declaration");
  }
}

}  // namespace parsing

std::unique_ptr<syntax::File> parseFile(const SourceTextPtr& source, FileKind kind, DiagnosticSink& sink) {
  std::vector<Token> tokens = lex(source, sink);
  return parsing::Parser(source, std::move(tokens), sink).parse(kind);
}

}  // namespace vesk::compiler
