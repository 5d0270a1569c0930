#include "compiler/frontend/parser.hpp"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compiler/frontend/lexer.hpp"
#include "compiler/frontend/token.hpp"

namespace vesk::compiler {

namespace {

using namespace syntax;

const std::string kTooDeep = "nesting is too deep (more than " + std::to_string(kMaxNesting) + " levels)";
const std::string kTooHigh =
    "expression is nested too deeply (more than " + std::to_string(kMaxTreeHeight) + " levels)";

bool isOpener(TokenKind kind) noexcept {
  return kind == TokenKind::LeftParen || kind == TokenKind::LeftBracket || kind == TokenKind::LeftBrace ||
         kind == TokenKind::TemplateOpen || kind == TokenKind::StringStart;
}

bool isCloser(TokenKind kind) noexcept {
  return kind == TokenKind::RightParen || kind == TokenKind::RightBracket || kind == TokenKind::RightBrace ||
         kind == TokenKind::TemplateClose || kind == TokenKind::StringEnd;
}

bool isNumber(TokenKind kind) noexcept {
  return kind == TokenKind::IntegerLiteral || kind == TokenKind::LongLiteral || kind == TokenKind::DoubleLiteral;
}

// Where each declaration is parsed; decides which members are allowed.
enum class Context : std::uint8_t { TopLevel, ClassBody, InterfaceBody };

class Parser {
 public:
  Parser(SourceTextPtr source, std::vector<Token> tokens, DiagnosticSink& sink)
      : source_(std::move(source)), tokens_(std::move(tokens)), sink_(sink) {}

  std::unique_ptr<File> parse(FileKind kind) {
    auto file = std::make_unique<File>();
    file->kind = kind;
    if (kind == FileKind::ModuleDeclaration) {
      parseModuleDeclaration(*file);
    } else {
      parseSourceFile(*file);
    }
    file->span = Span{0, source_->length()};
    nestingReported_ = true;  // the file's own height says nothing new
    seal(*file);
    return file;
  }

 private:
  // --- tokens ---------------------------------------------------------------

  const Token& cur() const noexcept { return tokens_[pos_]; }
  const Token& ahead(std::size_t n) const noexcept { return tokens_[std::min(pos_ + n, tokens_.size() - 1)]; }
  const Token& tokenAt(std::size_t i) const noexcept { return tokens_[std::min(i, tokens_.size() - 1)]; }
  TokenKind kind() const noexcept { return cur().kind; }
  bool at(TokenKind k) const noexcept { return kind() == k; }
  bool atWord(std::string_view word) const noexcept { return at(TokenKind::Identifier) && cur().text == word; }
  bool atEnd() const noexcept { return at(TokenKind::EndOfFile); }
  std::int32_t start() const noexcept { return cur().span.start; }

  const Token& advance() noexcept {
    const Token& token = tokens_[pos_];
    if (pos_ + 1 < tokens_.size()) ++pos_;
    lastEnd_ = token.span.end;
    return token;
  }

  bool accept(TokenKind k) {
    if (!at(k)) return false;
    advance();
    return true;
  }

  // A line break before the current token that ends what came before: inside
  // parentheses and brackets line breaks mean nothing.
  bool lineBreak() const noexcept { return cur().newlineBefore && newlineSignificant_; }

  class NewlineScope {
   public:
    NewlineScope(Parser& parser, bool significant) : parser_(parser), saved_(parser.newlineSignificant_) {
      parser.newlineSignificant_ = significant;
    }
    ~NewlineScope() { parser_.newlineSignificant_ = saved_; }
    NewlineScope(const NewlineScope&) = delete;
    NewlineScope& operator=(const NewlineScope&) = delete;

   private:
    Parser& parser_;
    bool saved_;
  };

  class DepthGuard {
   public:
    explicit DepthGuard(Parser& parser) : parser_(parser) { exceeded_ = ++parser.depth_ > kMaxNesting; }
    ~DepthGuard() { --parser_.depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    bool exceeded() const noexcept { return exceeded_; }

   private:
    Parser& parser_;
    bool exceeded_;
  };

  // --- diagnostics ----------------------------------------------------------

  // A syntax error: the parser has lost its place. Further syntax errors are
  // held back until it has found its place again (the next statement,
  // member or declaration), so one fault gives one report.
  void report(Span span, std::string message) {
    if (panic_) return;
    panic_ = true;
    sink_.error(source_, span, std::move(message));
  }

  // A fault that leaves the parser in step: always reported.
  void reportAlways(Span span, std::string message) { sink_.error(source_, span, std::move(message)); }

  static std::string describe(const Token& token) {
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
  void expected(std::string_view what) {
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
  void expectedHere(std::string_view what) {
    const Token& token = cur();
    if (token.kind == TokenKind::Error || token.synthetic) {
      panic_ = true;
      return;
    }
    report(token.span, "expected " + std::string(what) + ", found " + describe(token));
  }

  bool expect(TokenKind k, std::string_view what) {
    if (accept(k)) return true;
    expected(what);
    return false;
  }

  std::optional<Identifier> expectName(std::string_view what) {
    if (at(TokenKind::Identifier)) {
      const Token& token = advance();
      return Identifier{token.text, token.span};
    }
    expected(what);
    return std::nullopt;
  }

  Identifier nameOrEmpty(std::string_view what) {
    std::optional<Identifier> name = expectName(what);
    if (name) return *name;
    return Identifier{"", Span{lastEnd_, lastEnd_}};
  }

  // --- node building ----------------------------------------------------------

  // Sets the span (from `from` to the end of the last token taken) and the
  // height; a tree grown past the bound is reported.
  template <class T>
  std::unique_ptr<T> finish(std::unique_ptr<T> node, std::int32_t from) {
    node->span = Span{from, std::max(from, lastEnd_)};
    seal(*node);
    return node;
  }

  template <class T>
  void finishPart(T& node, std::int32_t from) {
    node.span = Span{from, std::max(from, lastEnd_)};
    seal(node);
  }

  void seal(Node& node) {
    std::int32_t height = 0;
    node.visitChildren([&](const Node& child) { height = std::max(height, child.height); });
    node.height = height + 1;
    if (node.height > kMaxTreeHeight) reportNesting(node.span, kTooHigh);
  }

  // Nesting past a bound is reported once per declaration: the enclosing
  // constructs that the fault also makes too deep or too high say nothing new.
  void reportNesting(Span span, const std::string& message) {
    if (nestingReported_) {
      panic_ = true;
      return;
    }
    nestingReported_ = true;
    report(span, message);
  }

  static bool tooHigh(const Node& node) noexcept { return node.height > kMaxTreeHeight; }

  template <class T>
  std::unique_ptr<T> errorNode(std::int32_t from) {
    auto node = std::make_unique<T>();
    node->span = Span{from, std::max(from, lastEnd_)};
    return node;
  }

  // Nesting past the bound: reported once, and the construct that goes too
  // deep is skipped as a whole, up to where the enclosing one goes on.
  void tooDeep() {
    reportNesting(cur().span, kTooDeep);
    int balance = 0;
    bool first = true;
    while (!atEnd()) {
      const TokenKind k = kind();
      if (balance == 0 &&
          (isCloser(k) || (!first && (k == TokenKind::Comma || k == TokenKind::Semicolon || lineBreak())))) {
        break;
      }
      first = false;
      if (isOpener(k)) ++balance;
      if (isCloser(k)) --balance;
      advance();
    }
  }

  // --- recovery -------------------------------------------------------------

  // Whether the current token starts a declaration that cannot be a
  // statement or an expression.
  bool atDeclarationStart() const noexcept {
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

  bool atMemberStart() const noexcept {
    if (atDeclarationStart()) return true;
    if (at(TokenKind::KwVal) || at(TokenKind::KwVar)) return true;
    return atWord("constructor") && ahead(1).kind == TokenKind::LeftParen;
  }

  // After a faulty statement: skips to where the next one starts (a line
  // break or ';' outside brackets), or to the '}' that ends the block.
  void syncStatement() {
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
  void syncDeclaration(Context context) {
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
  bool skipToCloser(TokenKind close) {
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
  void closeList(TokenKind close, std::string_view what) {
    if (accept(close)) {
      panic_ = false;
      return;
    }
    expected(what);
    if (skipToCloser(close)) panic_ = false;
  }

  // After a fault in a declaration's header: the rest of its line is
  // skipped up to the body ('{', or '=' for `body`), which is then parsed.
  bool recoverHeader(bool expressionBody) {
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
  void expectStatementEnd() {
    if (at(TokenKind::Semicolon) || at(TokenKind::RightBrace) || atEnd() || cur().newlineBefore) return;
    expected("a line break or ';'");
  }

  // --- files ----------------------------------------------------------------

  void parseModuleDeclaration(File& file) {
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

  void parseSourceFile(File& file) {
    NewlineScope lines(*this, true);
    while (accept(TokenKind::Semicolon)) {
    }
    if (at(TokenKind::KwPackage)) {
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
      } else if (at(TokenKind::KwPackage)) {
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

  QualifiedName parseQualifiedName(std::string_view what) {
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

  PackageClause parsePackage() {
    PackageClause clause;
    const std::int32_t from = start();
    advance();
    clause.name = parseQualifiedName("a package name");
    finishPart(clause, from);
    if (!panic_) expectStatementEnd();
    return clause;
  }

  Import parseImport() {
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

  void parseImportGroup(Import& clause) {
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

  // --- declarations -----------------------------------------------------------

  std::vector<Annotation> parseAnnotations() {
    std::vector<Annotation> annotations;
    while (at(TokenKind::At)) {
      Annotation annotation;
      const std::int32_t from = start();
      advance();
      annotation.name = parseQualifiedName("an annotation name");
      if (at(TokenKind::LeftParen) && !cur().newlineBefore) annotation.arguments = parseArguments();
      finishPart(annotation, from);
      annotations.push_back(std::move(annotation));
    }
    return annotations;
  }

  std::optional<ModifierKind> modifierAt() const noexcept {
    if (!at(TokenKind::Identifier)) return std::nullopt;
    const Token& next = ahead(1);
    if (next.kind != TokenKind::Identifier && !isKeyword(next.kind)) return std::nullopt;
    const std::string& word = cur().text;
    if (word == "public") return ModifierKind::Public;
    if (word == "private") return ModifierKind::Private;
    if (word == "override") return ModifierKind::Override;
    return std::nullopt;
  }

  std::vector<Modifier> parseModifiers() {
    std::vector<Modifier> modifiers;
    while (std::optional<ModifierKind> modifier = modifierAt()) {
      const Span span = advance().span;
      for (const Modifier& seen : modifiers) {
        if (seen.kind == *modifier) {
          reportAlways(span, "repeated modifier '" + std::string(enumName(*modifier)) + "'");
        } else if (seen.kind != ModifierKind::Override && *modifier != ModifierKind::Override) {
          reportAlways(span, "conflicting visibility modifiers");
        }
      }
      modifiers.push_back(Modifier{*modifier, span});
    }
    return modifiers;
  }

  DeclPtr parseDeclaration(Context context) {
    DepthGuard guard(*this);  // types are not nested, but a faulty file may try
    const std::int32_t from = start();
    if (guard.exceeded()) {
      tooDeep();
      return nullptr;
    }
    std::vector<Annotation> annotations = parseAnnotations();
    std::vector<Modifier> modifiers = parseModifiers();
    DeclPtr declaration;
    const Token& next = ahead(1);
    if (at(TokenKind::KwClass)) {
      declaration = parseAggregate(AggregateKind::Class, context);
    } else if (atWord("value") && next.kind == TokenKind::Identifier) {
      declaration = parseAggregate(AggregateKind::Value, context);
    } else if (atWord("annotation") && next.kind == TokenKind::Identifier) {
      declaration = parseAggregate(AggregateKind::Annotation, context);
    } else if (at(TokenKind::KwEnum)) {
      declaration = parseEnum(context);
    } else if (at(TokenKind::KwInterface)) {
      declaration = parseInterface(context);
    } else if (at(TokenKind::KwFun)) {
      declaration = parseFunction(false, context);
    } else if (atWord("extension") && next.kind == TokenKind::KwFun) {
      declaration = parseFunction(true, context);
    } else if (at(TokenKind::KwVal) || at(TokenKind::KwVar)) {
      declaration = parseField(context);
    } else if (atWord("constructor") && next.kind == TokenKind::LeftParen) {
      declaration = parseConstructor(context);
    } else {
      expectedHere(context == Context::TopLevel ? "a declaration" : "a member declaration");
      return nullptr;
    }
    declaration->annotations = std::move(annotations);
    declaration->modifiers = std::move(modifiers);
    return finish(std::move(declaration), from);
  }

  void requireTopLevel(Context context, Span at, std::string_view what) {
    if (context != Context::TopLevel) reportAlways(at, std::string(what) + " are declared at the top level");
  }

  std::vector<TypeParameter> parseTypeParameters() {
    std::vector<TypeParameter> parameters;
    if (!at(TokenKind::Less)) return parameters;
    NewlineScope lines(*this, false);
    advance();
    while (!at(TokenKind::Greater) && !atEnd()) {
      TypeParameter parameter;
      const std::int32_t from = start();
      std::optional<Identifier> name = expectName("a type parameter name");
      if (!name) break;
      parameter.name = *name;
      if (accept(TokenKind::Colon)) parameter.bound = parseType();
      finishPart(parameter, from);
      parameters.push_back(std::move(parameter));
      if (!accept(TokenKind::Comma)) break;
    }
    closeList(TokenKind::Greater, "',' or '>'");
    return parameters;
  }

  // `(parameters)`. `primary` allows `val` / `var` (and visibility before them).
  ParameterList parseParameters(bool primary) {
    ParameterList list;
    const std::int32_t from = start();
    NewlineScope lines(*this, false);
    if (!expect(TokenKind::LeftParen, "'('")) {
      list.span = Span{from, from};
      return list;
    }
    while (!at(TokenKind::RightParen) && !atEnd()) {
      const std::size_t before = pos_;
      list.parameters.push_back(parseParameter(primary));
      if (pos_ == before || panic_) break;
      if (!accept(TokenKind::Comma)) break;
    }
    closeList(TokenKind::RightParen, "',' or ')'");
    list.span = Span{from, std::max(from, lastEnd_)};
    return list;
  }

  Parameter parseParameter(bool primary) {
    Parameter parameter;
    const std::int32_t from = start();
    parameter.annotations = parseAnnotations();
    if (modifierAt() && (ahead(1).kind == TokenKind::KwVal || ahead(1).kind == TokenKind::KwVar ||
                         ahead(1).kind == TokenKind::Identifier)) {
      parameter.modifiers = parseModifiers();
    }
    if (at(TokenKind::KwVal) || at(TokenKind::KwVar)) {
      const Token& keyword = advance();
      parameter.binding = keyword.kind == TokenKind::KwVal ? ParameterBinding::Val : ParameterBinding::Var;
      if (!primary) reportAlways(keyword.span, "'val' and 'var' are allowed only on primary constructor parameters");
    }
    if (!parameter.modifiers.empty() && parameter.binding == ParameterBinding::None) {
      reportAlways(parameter.modifiers.front().span, "a parameter takes modifiers only with 'val' or 'var'");
    }
    parameter.name = nameOrEmpty("a parameter name");
    if (!panic_ && expect(TokenKind::Colon, "':' and the parameter's type")) parameter.type = parseType();
    if (!panic_ && accept(TokenKind::Equal)) parameter.defaultValue = parseExpression();
    finishPart(parameter, from);
    return parameter;
  }

  std::vector<SuperType> parseSuperTypes(bool arguments) {
    std::vector<SuperType> types;
    advance();  // :
    do {
      SuperType entry;
      const std::int32_t from = start();
      entry.type = parseType();
      if (at(TokenKind::LeftParen) && !cur().newlineBefore) {
        const Span at = cur().span;
        entry.arguments = parseArguments();
        if (!arguments) reportAlways(at, "an interface's parents take no constructor arguments");
      }
      finishPart(entry, from);
      types.push_back(std::move(entry));
      if (panic_) break;
    } while (accept(TokenKind::Comma));
    return types;
  }

  std::unique_ptr<Declaration::Aggregate> parseAggregate(AggregateKind aggregateKind, Context context) {
    auto declaration = std::make_unique<Declaration::Aggregate>();
    declaration->aggregateKind = aggregateKind;
    const Span keyword = advance().span;
    requireTopLevel(context, keyword, "types");
    declaration->name = nameOrEmpty("a type name");
    declaration->typeParameters = parseTypeParameters();
    if (at(TokenKind::LeftParen)) declaration->primaryConstructor = parseParameters(true);
    if (!panic_ && at(TokenKind::Colon)) declaration->superTypes = parseSuperTypes(true);
    if (recoverHeader(false) && at(TokenKind::LeftBrace)) {
      declaration->hasBody = true;
      parseMembers(declaration->members, Context::ClassBody);
    }
    return declaration;
  }

  std::unique_ptr<Declaration::Interface> parseInterface(Context context) {
    auto declaration = std::make_unique<Declaration::Interface>();
    const Span keyword = advance().span;
    requireTopLevel(context, keyword, "types");
    declaration->name = nameOrEmpty("an interface name");
    declaration->typeParameters = parseTypeParameters();
    if (!panic_ && at(TokenKind::Colon)) declaration->superTypes = parseSuperTypes(false);
    if (recoverHeader(false) && at(TokenKind::LeftBrace)) parseMembers(declaration->members, Context::InterfaceBody);
    return declaration;
  }

  // `{ members }` of a class or an interface.
  void parseMembers(std::vector<DeclPtr>& members, Context context) {
    NewlineScope lines(*this, true);
    advance();  // {
    while (!at(TokenKind::RightBrace) && !atEnd()) {
      panic_ = false;
      const std::size_t before = pos_;
      if (accept(TokenKind::Semicolon)) continue;
      DeclPtr member = parseDeclaration(context);
      if (member) members.push_back(std::move(member));
      if (panic_) syncDeclaration(context);
      if (pos_ == before) {
        advance();
        syncDeclaration(context);
      }
    }
    panic_ = false;
    expect(TokenKind::RightBrace, "'}'");
  }

  std::unique_ptr<Declaration::Enum> parseEnum(Context context) {
    auto declaration = std::make_unique<Declaration::Enum>();
    const Span keyword = advance().span;
    requireTopLevel(context, keyword, "types");
    declaration->name = nameOrEmpty("an enum name");
    declaration->typeParameters = parseTypeParameters();
    if (at(TokenKind::Colon)) {
      reportAlways(cur().span, "an enum has no parent and implements no interface");
      parseSuperTypes(true);
    }
    if (!expect(TokenKind::LeftBrace, "'{' and the enum's variants")) return declaration;
    NewlineScope lines(*this, true);
    while (!at(TokenKind::RightBrace) && !atEnd()) {
      panic_ = false;
      const std::size_t before = pos_;
      if (accept(TokenKind::Comma) || accept(TokenKind::Semicolon)) continue;
      EnumVariant variant;
      const std::int32_t from = start();
      std::optional<Identifier> name = expectName("a variant name");
      if (name) {
        variant.name = *name;
        if (at(TokenKind::LeftParen) && !cur().newlineBefore) variant.fields = parseParameters(false);
        finishPart(variant, from);
        declaration->variants.push_back(std::move(variant));
        if (!panic_ && !at(TokenKind::Comma) && !at(TokenKind::RightBrace) && !cur().newlineBefore) {
          expected("',' or '}'");
        }
      }
      if (panic_) syncDeclaration(Context::ClassBody);
      if (pos_ == before) advance();
    }
    panic_ = false;
    expect(TokenKind::RightBrace, "'}'");
    return declaration;
  }

  std::unique_ptr<Declaration::Function> parseFunction(bool extension, Context context) {
    auto declaration = std::make_unique<Declaration::Function>();
    declaration->extension = extension;
    if (extension) {
      const Span keyword = advance().span;
      requireTopLevel(context, keyword, "extension functions");
    }
    advance();  // fun
    declaration->name = nameOrEmpty("a function name");
    declaration->typeParameters = parseTypeParameters();
    declaration->parameters = parseParameters(false);
    if (!panic_ && accept(TokenKind::Colon)) declaration->returnType = parseType();
    if (!recoverHeader(true)) return declaration;
    if (accept(TokenKind::Equal)) {
      declaration->bodyKind = FunctionBodyKind::Expression;
      declaration->expressionBody = parseExpression();
    } else if (at(TokenKind::LeftBrace)) {
      declaration->bodyKind = FunctionBodyKind::Block;
      declaration->block = parseBlock();
    }
    return declaration;
  }

  std::unique_ptr<Declaration::Field> parseField(Context context) {
    auto declaration = std::make_unique<Declaration::Field>();
    const Token& keyword = advance();
    declaration->isVar = keyword.kind == TokenKind::KwVar;
    if (context != Context::ClassBody) reportAlways(keyword.span, "fields are declared in a class body");
    declaration->name = nameOrEmpty("a field name");
    if (!panic_ && accept(TokenKind::Colon)) declaration->type = parseType();
    if (!panic_ && accept(TokenKind::Equal)) declaration->initializer = parseExpression();
    return declaration;
  }

  std::unique_ptr<Declaration::Constructor> parseConstructor(Context context) {
    auto declaration = std::make_unique<Declaration::Constructor>();
    const Span keyword = advance().span;
    if (context != Context::ClassBody) reportAlways(keyword, "constructors are declared in a class body");
    declaration->parameters = parseParameters(false);
    if (!panic_ && accept(TokenKind::Colon)) {
      ConstructorDelegation delegation;
      const std::int32_t from = start();
      if (accept(TokenKind::KwThis)) {
        delegation.kind = DelegationKind::This;
      } else if (accept(TokenKind::KwSuper)) {
        delegation.kind = DelegationKind::Super;
      } else {
        expected("'this' or 'super'");
        return declaration;
      }
      if (std::optional<ArgumentList> arguments = parseArguments()) delegation.arguments = std::move(*arguments);
      finishPart(delegation, from);
      declaration->delegation = std::move(delegation);
    }
    if (recoverHeader(false) && at(TokenKind::LeftBrace)) declaration->body = parseBlock();
    return declaration;
  }

  // --- types ------------------------------------------------------------------

  TypePtr parseType() {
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

  TypePtr parseFunctionOrGroupedType() {
    const std::int32_t from = start();
    std::vector<TypePtr> parameters;
    {
      NewlineScope lines(*this, false);
      advance();  // (
      while (!at(TokenKind::RightParen) && !atEnd()) {
        parameters.push_back(parseType());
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
    if (!panic_) expected("'->' and the function's result type");
    return errorNode<TypeNode::Error>(from);
  }

  // `<A, ?, B>`; a `>=` right after is split so `val x: List<T>= e` reads.
  std::vector<TypePtr> parseTypeArguments() {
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
  std::optional<std::size_t> scanType(std::size_t i, int depth) const {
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

  std::optional<std::size_t> scanTypeArguments(std::size_t i, int depth) const {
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
      if (tokenAt(i).kind == TokenKind::Greater) return i + 1;
      if (tokenAt(i).kind != TokenKind::Comma) return std::nullopt;
      ++i;
    }
  }

  // Type arguments after a name in an expression (`List<T>()`, `f<T>(x)`,
  // `T::class`) rather than a comparison: they must close and be followed by
  // a call, a member access or `::`.
  bool atExpressionTypeArguments() const {
    if (!at(TokenKind::Less) || cur().newlineBefore) return false;
    std::optional<std::size_t> end = scanTypeArguments(pos_, 0);
    if (!end) return false;
    const Token& next = tokenAt(*end);
    switch (next.kind) {
      case TokenKind::LeftParen:
      case TokenKind::LeftBrace: return !next.newlineBefore;
      case TokenKind::ColonColon:
      case TokenKind::Dot:
      case TokenKind::QuestionDot: return true;
      default: return false;
    }
  }

  // --- blocks and statements ----------------------------------------------------

  BlockPtr parseBlock() {
    const std::int32_t from = start();
    auto block = std::make_unique<Block>();
    NewlineScope lines(*this, true);
    advance();  // {
    parseStatements(*block);
    closeBrace();
    return finish(std::move(block), from);
  }

  // The '}' of a block: once it is found the parser is back in step.
  void closeBrace() {
    if (accept(TokenKind::RightBrace)) {
      panic_ = false;
      return;
    }
    panic_ = false;
    expected("'}'");
  }

  // Statements up to the '}' of the enclosing block (not taken). A line
  // that starts a declaration ends the block too: its '}' is missing, and the
  // declarations after it are better parsed as such.
  void parseStatements(Block& block) {
    while (!at(TokenKind::RightBrace) && !atEnd() && !at(TokenKind::TemplateClose) && !at(TokenKind::StringEnd)) {
      panic_ = false;
      const std::size_t before = pos_;
      if (accept(TokenKind::Semicolon)) continue;
      if (atDeclarationStart() && (cur().newlineBefore || at(TokenKind::KwFun))) {
        expected("'}'");
        return;
      }
      StmtPtr statement = parseStatement();
      block.statements.push_back(std::move(statement));
      if (!panic_) expectStatementEnd();
      if (panic_) syncStatement();
      if (pos_ == before) advance();
    }
  }

  // The body of `if`, `for`, `while` and `when` entries: a block, or one
  // statement without braces.
  BlockPtr parseControlBody() {
    if (at(TokenKind::LeftBrace)) return parseBlock();
    const std::int32_t from = start();
    auto block = std::make_unique<Block>();
    block->braced = false;
    if (at(TokenKind::KwVal) || at(TokenKind::KwVar)) {
      reportAlways(cur().span, "a local declaration here needs braces around it");
    }
    block->statements.push_back(parseStatement());
    return finish(std::move(block), from);
  }

  StmtPtr parseStatement() {
    DepthGuard guard(*this);
    const std::int32_t from = start();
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
        if (!lineBreak() && canStartExpression()) statement->value = parseExpression();
        return finish(std::move(statement), from);
      }
      case TokenKind::KwTry: return parseTry();
      default: break;
    }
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

  std::optional<AssignmentOperator> assignmentOperator() const noexcept {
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

  bool canStartExpression() const noexcept {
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

  StmtPtr parseLocalDeclaration() {
    const std::int32_t from = start();
    auto declaration = std::make_unique<Statement::LocalDeclaration>();
    declaration->isVar = advance().kind == TokenKind::KwVar;
    declaration->name = nameOrEmpty("a variable name");
    if (!panic_ && accept(TokenKind::Colon)) declaration->type = parseType();
    if (!panic_) {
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

  ExprPtr parseParenthesizedCondition() {
    NewlineScope lines(*this, false);
    if (!expect(TokenKind::LeftParen, "'('")) return errorNode<Expression::Error>(start());
    ExprPtr condition = parseExpression();
    closeList(TokenKind::RightParen, "')'");
    return condition;
  }

  // `(x in xs)` or `(x at i in xs)` of a for statement or a repeated element.
  bool parseForHead(Identifier& variable, std::optional<Identifier>& index, ExprPtr& iterable) {
    NewlineScope lines(*this, false);
    if (!expect(TokenKind::LeftParen, "'('")) return false;
    variable = nameOrEmpty("a loop variable");
    if (panic_) return false;
    if (atWord("at") && ahead(1).kind == TokenKind::Identifier) {
      advance();
      index = nameOrEmpty("an index variable");
    }
    if (!expect(TokenKind::KwIn, index ? "'in'" : "'in' or 'at'")) return false;
    iterable = parseExpression();
    closeList(TokenKind::RightParen, "')'");
    return !panic_;
  }

  StmtPtr parseFor() {
    const std::int32_t from = start();
    advance();
    auto loop = std::make_unique<Statement::For>();
    if (parseForHead(loop->variable, loop->index, loop->iterable)) loop->body = parseControlBody();
    return finish(std::move(loop), from);
  }

  StmtPtr parseTry() {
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
    if (!panic_ && statement->catches.empty() && !statement->finallyBlock) {
      reportAlways(keyword, "a try statement needs a catch clause or a finally block");
    }
    return finish(std::move(statement), from);
  }

  // --- expressions --------------------------------------------------------------

  ExprPtr parseExpression() {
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

  struct OperatorEntry {
    TokenKind token;
    BinaryOperator op;
  };

  // One left-associative level. An operator continues across a line break
  // only when `continuesLine` (an operator that cannot start a statement).
  template <class Next>
  ExprPtr binaryLevel(Next next, std::initializer_list<OperatorEntry> operators, bool continuesLine) {
    const std::int32_t from = start();
    ExprPtr left = (this->*next)();
    while (true) {
      const OperatorEntry* match = nullptr;
      for (const OperatorEntry& entry : operators) {
        if (entry.token == kind()) match = &entry;
      }
      if (!match || (lineBreak() && !continuesLine) || tooHigh(*left)) break;
      auto binary = std::make_unique<Expression::Binary>();
      binary->op = match->op;
      binary->operatorSpan = advance().span;
      binary->left = std::move(left);
      binary->right = (this->*next)();
      left = finish(std::move(binary), from);
    }
    return left;
  }

  ExprPtr parseOr() { return binaryLevel(&Parser::parseAnd, {{TokenKind::PipePipe, BinaryOperator::Or}}, true); }

  ExprPtr parseAnd() { return binaryLevel(&Parser::parseEquality, {{TokenKind::AmpAmp, BinaryOperator::And}}, true); }

  ExprPtr parseEquality() {
    return binaryLevel(
        &Parser::parseComparison,
        {{TokenKind::EqualEqual, BinaryOperator::Equal}, {TokenKind::BangEqual, BinaryOperator::NotEqual}}, false);
  }

  ExprPtr parseComparison() {
    return binaryLevel(&Parser::parseTypeTest,
                       {{TokenKind::Less, BinaryOperator::Less},
                        {TokenKind::LessEqual, BinaryOperator::LessEqual},
                        {TokenKind::Greater, BinaryOperator::Greater},
                        {TokenKind::GreaterEqual, BinaryOperator::GreaterEqual}},
                       false);
  }

  // `x is T` and `x is T name`.
  ExprPtr parseTypeTest() {
    const std::int32_t from = start();
    ExprPtr left = parseElvis();
    while (at(TokenKind::KwIs) && !lineBreak() && !tooHigh(*left)) {
      advance();
      auto test = std::make_unique<Expression::Is>();
      test->operand = std::move(left);
      test->type = parseType();
      if (at(TokenKind::Identifier) && !cur().newlineBefore) {
        const Token& name = advance();
        test->binding = Identifier{name.text, name.span};
      }
      left = finish(std::move(test), from);
    }
    return left;
  }

  ExprPtr parseElvis() {
    return binaryLevel(&Parser::parseRange, {{TokenKind::Elvis, BinaryOperator::Coalesce}}, true);
  }

  ExprPtr parseRange() {
    return binaryLevel(&Parser::parseAdditive, {{TokenKind::RangeUntil, BinaryOperator::RangeUntil}}, false);
  }

  ExprPtr parseAdditive() {
    return binaryLevel(&Parser::parseMultiplicative,
                       {{TokenKind::Plus, BinaryOperator::Add}, {TokenKind::Minus, BinaryOperator::Subtract}}, false);
  }

  ExprPtr parseMultiplicative() {
    return binaryLevel(&Parser::parseSafeCast,
                       {{TokenKind::Star, BinaryOperator::Multiply},
                        {TokenKind::Slash, BinaryOperator::Divide},
                        {TokenKind::Percent, BinaryOperator::Remainder}},
                       false);
  }

  // `x as? T`; a cast that cannot fail does not exist, so a bare `as` is refused.
  ExprPtr parseSafeCast() {
    const std::int32_t from = start();
    ExprPtr left = parsePrefix();
    while (at(TokenKind::KwAs) && !lineBreak() && !tooHigh(*left)) {
      const Span keyword = advance().span;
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

  enum class Prefix : std::uint8_t { Negate, Not, AddressOf, Dereference, Copy, CopyNullSafe };

  // Prefix operators, read in a loop (not by recursion) and applied
  // innermost first. A minus right before a number is the number's sign.
  ExprPtr parsePrefix() {
    struct Pending {
      Prefix prefix;
      Span span;
    };
    std::vector<Pending> pending;
    while (true) {
      const Span span = cur().span;
      if (at(TokenKind::Minus)) {
        pending.push_back({Prefix::Negate, span});
      } else if (at(TokenKind::Bang)) {
        pending.push_back({Prefix::Not, span});
      } else if (at(TokenKind::BangBang)) {
        pending.push_back({Prefix::Not, Span{span.start, span.start + 1}});
        pending.push_back({Prefix::Not, Span{span.start + 1, span.end}});
      } else if (at(TokenKind::Amp)) {
        pending.push_back({Prefix::AddressOf, span});
      } else if (at(TokenKind::Star)) {
        pending.push_back({Prefix::Dereference, span});
      } else if (atCopyOperator()) {
        advance();
        if (at(TokenKind::Question)) {
          pending.push_back({Prefix::CopyNullSafe, Span{span.start, cur().span.end}});
        } else {
          pending.push_back({Prefix::Copy, span});
          continue;
        }
      } else {
        break;
      }
      advance();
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
    const bool signedNumber =
        !pending.empty() && pending.back().prefix == Prefix::Negate && isNumber(kind()) && !continuesPostfix(ahead(1));
    if (signedNumber) {
      const Span sign = pending.back().span;
      pending.pop_back();
      const Token& number = advance();
      operand = numberLiteral(number, true, sign.start);
    } else {
      operand = parsePostfix();
    }
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
      operand = applyPrefix(it->prefix, it->span, std::move(operand));
    }
    return operand;
  }

  // `copy x` / `copy? x`: the soft keyword followed, on the same line, by the
  // operand (a name or `this`); `copy(x)` stays a call.
  bool atCopyOperator() const noexcept {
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

  static bool continuesPostfix(const Token& next) noexcept {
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

  ExprPtr applyPrefix(Prefix prefix, Span span, ExprPtr operand) {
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
    node->span = Span{span.start, std::max(span.end, lastEnd_)};
    seal(*node);
    return node;
  }

  // A number literal; `negative` when a minus sign stood right before it.
  ExprPtr numberLiteral(const Token& token, bool negative, std::int32_t from) {
    auto literal = std::make_unique<Expression::Literal>();
    const std::uint64_t magnitude = token.integer;
    switch (token.kind) {
      case TokenKind::IntegerLiteral: {
        literal->literalKind = LiteralKind::Integer;
        bool fits = false;
        if (token.hex) {
          // Hexadecimal digits give the 32 bits directly: 0xFFFFFFFF is -1.
          fits = !token.overflow && magnitude <= 0xFFFFFFFFull;
          const auto bits = static_cast<std::uint32_t>(magnitude);
          literal->integer = static_cast<std::int32_t>(negative ? 0u - bits : bits);
        } else {
          fits = !token.overflow && magnitude <= (negative ? 0x80000000ull : 0x7FFFFFFFull);
          if (fits) {
            const auto value = static_cast<std::int64_t>(magnitude);  // at most 2^31 here
            literal->integer = negative ? -value : value;
          }
        }
        if (!fits) {
          literal->integer = 0;
          reportAlways(Span{from, token.span.end}, "integer literal is out of range");
        }
        break;
      }
      case TokenKind::LongLiteral: {
        literal->literalKind = LiteralKind::Long;
        bool fits = !token.overflow;
        if (!token.hex) fits = fits && magnitude <= (negative ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull);
        literal->integer = static_cast<std::int64_t>(negative ? 0ull - magnitude : magnitude);
        if (!fits) {
          literal->integer = 0;
          reportAlways(Span{from, token.span.end}, "Long literal is out of range");
        }
        break;
      }
      default:
        literal->literalKind = LiteralKind::Double;
        literal->real = negative ? -token.real : token.real;
        break;
    }
    return finish(std::move(literal), from);
  }

  bool callableShape(const Expression& callee) const noexcept {
    switch (callee.kind()) {
      case Expression::Kind::Name:
      case Expression::Kind::Member: return true;
      case Expression::Kind::Call: return !static_cast<const Expression::Call&>(callee).trailingLambda;
      default: return false;
    }
  }

  ExprPtr parsePostfix() {
    const std::int32_t from = start();
    ExprPtr expression = parsePrimary();
    while (!tooHigh(*expression)) {
      const Token& token = cur();
      if (token.kind == TokenKind::Dot || token.kind == TokenKind::QuestionDot) {
        advance();
        auto member = std::make_unique<Expression::Member>();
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
        call->trailingLambda = parseLambda();
        expression = finish(std::move(call), from);
      } else if (token.kind == TokenKind::LeftBracket && !token.newlineBefore) {
        auto index = std::make_unique<Expression::Index>();
        index->receiver = std::move(expression);
        {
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
  TypePtr typeOfExpression(ExprPtr expression) {
    auto type = std::make_unique<TypeNode::Named>();
    type->span = expression->span;
    std::vector<Identifier> parts;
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
    type->name.span = Span{type->name.parts.front().span.start, type->name.parts.back().span.end};
    seal(*type);
    return type;
  }

  ExprPtr parsePrimary() {
    const std::int32_t from = start();
    const Token& token = cur();
    switch (token.kind) {
      case TokenKind::IntegerLiteral:
      case TokenKind::LongLiteral:
      case TokenKind::DoubleLiteral: {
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
        if (atExpressionTypeArguments()) name->typeArguments = parseTypeArguments();
        return finish(std::move(name), from);
      }
      case TokenKind::KwThis: advance(); return finish(std::make_unique<Expression::This>(), from);
      case TokenKind::KwSuper: advance(); return finish(std::make_unique<Expression::Super>(), from);
      case TokenKind::LeftParen: {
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
        thrown->exception = parseExpression();
        return finish(std::move(thrown), from);
      }
      case TokenKind::ColonColon: {
        advance();
        auto reference = std::make_unique<Expression::FunctionReference>();
        reference->name = nameOrEmpty("a function name");
        return finish(std::move(reference), from);
      }
      case TokenKind::Error:
        advance();
        panic_ = true;
        return errorNode<Expression::Error>(from);
      default: expected("an expression"); return errorNode<Expression::Error>(from);
    }
  }

  ExprPtr parseString() {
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
        name->name = Identifier{token.text, Span{token.span.start + 1, token.span.end}};
        name->span = name->name.span;
        seal(*name);
        part.expression = std::move(name);
      } else if (token.kind == TokenKind::TemplateOpen) {
        advance();
        part.kind = StringPart::Kind::Template;
        NewlineScope lines(*this, false);
        part.expression = parseExpression();
        closeList(TokenKind::TemplateClose, "'}' to end the template");
      } else if (token.kind == TokenKind::Error) {
        advance();
        continue;
      } else {
        break;
      }
      finishPart(part, partStart);
      string->parts.push_back(std::move(part));
    }
    return finish(std::move(string), from);
  }

  std::optional<ArgumentList> parseArguments() {
    ArgumentList list;
    const std::int32_t from = start();
    NewlineScope lines(*this, false);
    if (!expect(TokenKind::LeftParen, "'('")) return std::nullopt;
    while (!at(TokenKind::RightParen) && !atEnd()) {
      const std::size_t before = pos_;
      Argument argument;
      const std::int32_t argumentStart = start();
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

  ExprPtr parseList() {
    const std::int32_t from = start();
    auto list = std::make_unique<Expression::List>();
    NewlineScope lines(*this, false);
    advance();  // [
    while (!at(TokenKind::RightBracket) && !atEnd()) {
      const std::size_t before = pos_;
      list->elements.push_back(parseElement());
      if (pos_ == before || panic_) break;
      if (!accept(TokenKind::Comma)) break;
    }
    closeList(TokenKind::RightBracket, "',' or ']'");
    return finish(std::move(list), from);
  }

  ElementPtr parseElement() {
    DepthGuard guard(*this);
    const std::int32_t from = start();
    if (guard.exceeded()) {
      tooDeep();
      auto element = std::make_unique<CollectionElement::Expression>();
      element->expression = errorNode<Expression::Error>(from);
      return finish(std::move(element), from);
    }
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
      if (parseForHead(element->variable, element->index, element->iterable)) element->element = parseElement();
      return finish(std::move(element), from);
    }
    auto element = std::make_unique<CollectionElement::Expression>();
    element->expression = parseExpression();
    return finish(std::move(element), from);
  }

  // Whether `{` at `i - 1` opens a lambda with parameters: names, each with
  // an optional type, then `->`. Answers the index of the arrow.
  std::optional<std::size_t> scanLambdaParameters(std::size_t i) const {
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

  ExprPtr parseLambda() {
    const std::int32_t from = start();
    auto lambda = std::make_unique<Expression::Lambda>();
    auto body = std::make_unique<Block>();
    NewlineScope lines(*this, true);
    advance();  // {
    if (std::optional<std::size_t> arrow = scanLambdaParameters(pos_)) {
      NewlineScope flat(*this, false);
      while (pos_ < *arrow) {
        LambdaParameter parameter;
        const std::int32_t parameterStart = start();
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

  ExprPtr parseIf() {
    const std::int32_t from = start();
    advance();
    auto expression = std::make_unique<Expression::If>();
    expression->condition = parseParenthesizedCondition();
    if (panic_) return finish(std::move(expression), from);
    expression->thenBranch = parseControlBody();
    // `else` may start the next line; a ';' between the branches is allowed too.
    if (!panic_ && at(TokenKind::Semicolon) && ahead(1).kind == TokenKind::KwElse) advance();
    if (!panic_ && accept(TokenKind::KwElse)) expression->elseBranch = parseControlBody();
    return finish(std::move(expression), from);
  }

  ExprPtr parseWhen() {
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
    while (!at(TokenKind::RightBrace) && !atEnd() && !at(TokenKind::TemplateClose)) {
      panic_ = false;
      const std::size_t before = pos_;
      if (accept(TokenKind::Semicolon)) continue;
      if (atDeclarationStart() && cur().newlineBefore) break;
      WhenEntry entry;
      const std::int32_t entryStart = start();
      if (!accept(TokenKind::KwElse)) entry.pattern = parsePattern(true);
      if (!panic_ && expect(TokenKind::Arrow, "'->'")) entry.body = parseControlBody();
      finishPart(entry, entryStart);
      expression->entries.push_back(std::move(entry));
      if (!panic_) expectStatementEnd();
      if (panic_) syncStatement();
      if (pos_ == before) advance();
    }
    closeBrace();
    return finish(std::move(expression), from);
  }

  // --- patterns -----------------------------------------------------------------

  // A `when` entry's pattern (`top`), or one argument of a variant pattern,
  // where a bare name binds the field instead of naming a variant.
  PatternPtr parsePattern(bool top) {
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

  SourceTextPtr source_;
  std::vector<Token> tokens_;
  DiagnosticSink& sink_;
  std::size_t pos_ = 0;
  std::int32_t lastEnd_ = 0;  // end of the last token taken
  bool newlineSignificant_ = true;
  bool panic_ = false;
  bool nestingReported_ = false;
  int depth_ = 0;
};

}  // namespace

std::unique_ptr<syntax::File> parseFile(const SourceTextPtr& source, FileKind kind, DiagnosticSink& sink) {
  std::vector<Token> tokens = lex(source, sink);
  return Parser(source, std::move(tokens), sink).parse(kind);
}

}  // namespace vesk::compiler
