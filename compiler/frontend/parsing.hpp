/*
 * Provides the cursor over one file's tokens, the fault state and the node helpers that the
 * recursive-descent methods run on. parse() picks the module or source-file entry; from there
 * methods take tokens with advance(), build children first and close a node with finish(), which
 * derives its span from lastEnd_ and its height from the children. A syntax error sets panic_,
 * which mutes further ones until the parser has found a place to go on and clears it. NewlineScope
 * and DepthGuard change shared state for one C++ scope and then put it back.
 */
#pragma once
// The parser's class, shared by the files that hold its parts by concern:
// parser.cpp (diagnostics, recovery, files and the entry),
// parse_declarations.cpp, parse_types.cpp, parse_statements.cpp (blocks and
// statements) and parse_expressions.cpp (expressions and patterns). The
// token and node-building primitives that every part uses stay here, inline.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compiler/frontend/diagnostics.hpp"
#include "compiler/frontend/parser.hpp"
#include "compiler/frontend/source.hpp"
#include "compiler/frontend/syntax.hpp"
#include "compiler/frontend/token.hpp"

namespace vesk::compiler::parsing {

using namespace syntax;

// Both texts are built from their bounds, so a changed limit shows up in the message by itself.
inline const std::string kTooDeep = "nesting is too deep (more than " + std::to_string(kMaxNesting) + " levels)";
inline const std::string kTooHigh =
    "expression is nested too deeply (more than " + std::to_string(kMaxTreeHeight) + " levels)";

// A string and its templates nest like brackets: StringStart, TemplateOpen, TemplateClose,
// StringEnd take a balance through 1, 2, 1, 0. A new opener needs its closer in isCloser, or the
// skipping loops run on to the end of the file.
inline bool isOpener(TokenKind kind) noexcept {
  return kind == TokenKind::LeftParen || kind == TokenKind::LeftBracket || kind == TokenKind::LeftBrace ||
         kind == TokenKind::TemplateOpen || kind == TokenKind::StringStart;
}

inline bool isCloser(TokenKind kind) noexcept {
  return kind == TokenKind::RightParen || kind == TokenKind::RightBracket || kind == TokenKind::RightBrace ||
         kind == TokenKind::TemplateClose || kind == TokenKind::StringEnd;
}

inline bool isNumber(TokenKind kind) noexcept {
  return kind == TokenKind::IntegerLiteral || kind == TokenKind::LongLiteral || kind == TokenKind::DoubleLiteral;
}

// Where each declaration is parsed; decides which members are allowed.
enum class Context : std::uint8_t { TopLevel, ClassBody, InterfaceBody };

class Parser {
 public:
  // The tokens must end with EndOfFile: cur() would index an empty vector out of range, and loops
  // that wait for atEnd() would not stop, since advance() stays on the last token.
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
    // A declaration of height 1000 is within the bound but makes the file 1001; with the flag set,
    // reportNesting sets panic_ and reports nothing.
    seal(*file);
    return file;
  }

 private:
  // --- tokens ---------------------------------------------------------------

  const Token& cur() const noexcept { return tokens_[pos_]; }
  // Past the end this gives the last token, so look-ahead needs no bounds check of its own.
  const Token& ahead(std::size_t n) const noexcept { return tokens_[std::min(pos_ + n, tokens_.size() - 1)]; }
  const Token& tokenAt(std::size_t i) const noexcept { return tokens_[std::min(i, tokens_.size() - 1)]; }
  TokenKind kind() const noexcept { return cur().kind; }
  bool at(TokenKind k) const noexcept { return kind() == k; }
  bool atWord(std::string_view word) const noexcept { return at(TokenKind::Identifier) && cur().text == word; }
  bool atEnd() const noexcept { return at(TokenKind::EndOfFile); }
  std::int32_t start() const noexcept { return cur().span.start; }

  // At the last token pos_ stays where it is, so a skipping loop has to test atEnd(). The
  // reference is to the token just taken and holds as long as tokens_ is not resized.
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

  // Restores the earlier setting on every way out, so scopes nest: code inside parentheses can
  // make line breaks count again, and the parentheses get their own rule back afterwards.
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
    // depth_ rises even when the bound is passed, so the destructor's decrement always matches.
    // Level 256 is still accepted and 257 is not; the caller must test exceeded() before it
    // recurses.
    explicit DepthGuard(Parser& parser) : parser_(parser) { exceeded_ = ++parser.depth_ > kMaxNesting; }
    ~DepthGuard() { --parser_.depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    bool exceeded() const noexcept { return exceeded_; }

   private:
    Parser& parser_;
    bool exceeded_;
  };

  // --- diagnostics (parser.cpp) ----------------------------------------------
  void report(Span span, std::string message);

  // A fault that leaves the parser in step: always reported.
  void reportAlways(Span span, std::string message) { sink_.error(source_, span, std::move(message)); }
  static std::string describe(const Token& token);
  void expected(std::string_view what);
  void expectedHere(std::string_view what);
  bool expect(TokenKind k, std::string_view what);
  std::optional<Identifier> expectName(std::string_view what);
  Identifier nameOrEmpty(std::string_view what);

  // --- node building ----------------------------------------------------------

  // Sets the span (from `from` to the end of the last token taken) and the
  // height; a tree grown past the bound is reported.
  template <class T>
  std::unique_ptr<T> finish(std::unique_ptr<T> node, std::int32_t from) {
    // A node that took no token would otherwise end before it starts: with the last token ending
    // at 10 and `from` at 12, the span becomes 12 to 12 and not 12 to 10.
    node->span = Span{from, std::max(from, lastEnd_)};
    seal(*node);
    return node;
  }

  template <class T>
  void finishPart(T& node, std::int32_t from) {
    node.span = Span{from, std::max(from, lastEnd_)};
    seal(node);
  }

  // Reads direct children only and relies on their heights, so they must be attached and sealed
  // first; a node without children gets 1. The span has to be set before the call, since the
  // report uses it.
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
      // The message is dropped, but panic_ still tells the callers to recover.
      panic_ = true;
      return;
    }
    nestingReported_ = true;
    report(span, message);
  }

  static bool tooHigh(const Node& node) noexcept { return node.height > kMaxTreeHeight; }

  // Takes the place of a construct that could not be read, so the tree has a node there and not
  // null. It reports nothing itself; parseType, for one, calls tooDeep or expected first.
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
    // The construct may itself start on a new line; without this flag that line break would end
    // the skip before any token is taken.
    bool first = true;
    while (!atEnd()) {
      const TokenKind k = kind();
      // Skipping `f(a, b), c` passes the inner comma at balance 1 and stops at the second one at
      // balance 0. A closer at balance 0 belongs to the enclosing construct and is left for it,
      // which also keeps the balance from going negative.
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

  // --- recovery (parser.cpp) -------------------------------------------------
  bool atDeclarationStart() const noexcept;
  bool atMemberStart() const noexcept;
  void syncStatement();
  void syncDeclaration(Context context);
  bool skipToCloser(TokenKind close);
  void closeList(TokenKind close, std::string_view what);
  // A false result means no body was found and panic_ is still set.
  bool recoverHeader(bool expressionBody);
  void expectStatementEnd();

  // --- files (parser.cpp) ----------------------------------------------------
  void parseModuleDeclaration(File& file);
  void parseSourceFile(File& file);
  bool atPackageClause() const noexcept;
  QualifiedName parseQualifiedName(std::string_view what);
  PackageClause parsePackage();
  Import parseImport();
  void parseImportGroup(Import& clause);

  // --- declarations (parse_declarations.cpp) ---------------------------------
  std::vector<Annotation> parseAnnotations();
  std::optional<ModifierKind> modifierAt() const noexcept;
  std::vector<Modifier> parseModifiers();
  DeclPtr parseDeclaration(Context context);
  void requireTopLevel(Context context, Span at, std::string_view what);
  std::vector<TypeParameter> parseTypeParameters();
  ParameterList parseParameters(bool primary);
  Parameter parseParameter(bool primary);
  std::vector<SuperType> parseSuperTypes(bool arguments);
  std::unique_ptr<Declaration::Aggregate> parseAggregate(AggregateKind aggregateKind, Context context);
  std::unique_ptr<Declaration::Interface> parseInterface(Context context);
  void parseMembers(std::vector<DeclPtr>& members, Context context);
  std::unique_ptr<Declaration::Enum> parseEnum(Context context);
  std::unique_ptr<Declaration::Function> parseFunction(bool extension, Context context);
  std::unique_ptr<Declaration::Field> parseField(Context context);
  std::unique_ptr<Declaration::Constructor> parseConstructor(Context context);

  // --- types (parse_types.cpp) -----------------------------------------------
  TypePtr parseType();
  TypePtr parseFunctionOrGroupedType();
  std::vector<TypePtr> parseTypeArguments();
  std::optional<std::size_t> scanType(std::size_t i, int depth) const;
  std::optional<std::size_t> scanTypeArguments(std::size_t i, int depth) const;
  bool atExpressionTypeArguments() const;

  // --- blocks and statements (parse_statements.cpp) --------------------------
  BlockPtr parseBlock();
  void closeBrace();
  void parseStatements(Block& block);
  BlockPtr parseControlBody();
  StmtPtr parseStatement();
  std::optional<AssignmentOperator> assignmentOperator() const noexcept;
  bool canStartExpression() const noexcept;
  StmtPtr parseLocalDeclaration();
  ExprPtr parseParenthesizedCondition();
  bool parseForHead(Identifier& variable, std::optional<Identifier>& index, ExprPtr& iterable);
  StmtPtr parseFor();
  StmtPtr parseTry();

  // --- expressions (parse_expressions.cpp) -----------------------------------
  ExprPtr parseExpression();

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
    // Looping groups to the left: `a - b - c` becomes `(a - b) - c`, as the right side is read by
    // `next` and not by this level. `from` stays at `a`, so both nodes start there. A long chain
    // costs tree height and not stack, so DepthGuard does not catch it.
    while (true) {
      const OperatorEntry* match = nullptr;
      for (const OperatorEntry& entry : operators) {
        if (entry.token == kind()) match = &entry;
      }
      // finish has already reported a left side above kMaxTreeHeight; stopping here keeps the tree
      // from growing further and leaves the remaining operators untaken.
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

  // Each level names the tighter one as `next`, so `a || b && c` is read as `a || (b && c)`.
  ExprPtr parseOr() { return binaryLevel(&Parser::parseAnd, {{TokenKind::PipePipe, BinaryOperator::Or}}, true); }

  ExprPtr parseAnd() { return binaryLevel(&Parser::parseEquality, {{TokenKind::AmpAmp, BinaryOperator::And}}, true); }
  ExprPtr parseEquality();
  ExprPtr parseComparison();
  ExprPtr parseTypeTest();
  ExprPtr parseElvis();
  ExprPtr parseRange();
  ExprPtr parseAdditive();
  ExprPtr parseMultiplicative();
  ExprPtr parseSafeCast();
  enum class Prefix : std::uint8_t { Negate, Not, AddressOf, Dereference, Copy, CopyNullSafe };
  ExprPtr parsePrefix();
  bool atCopyOperator() const noexcept;
  static bool continuesPostfix(const Token& next) noexcept;
  ExprPtr applyPrefix(Prefix prefix, Span span, ExprPtr operand);
  ExprPtr numberLiteral(const Token& token, bool negative, std::int32_t from);
  bool callableShape(const Expression& callee) const noexcept;
  ExprPtr parsePostfix();
  TypePtr typeOfExpression(ExprPtr expression);
  ExprPtr parsePrimary();
  ExprPtr parseString();
  std::optional<ArgumentList> parseArguments();
  ExprPtr parseList();
  ElementPtr parseElement();
  std::optional<std::size_t> scanLambdaParameters(std::size_t i) const;
  ExprPtr parseLambda();
  ExprPtr parseIf();
  ExprPtr parseWhen();

  // --- patterns (parse_expressions.cpp) --------------------------------------
  PatternPtr parsePattern(bool top);

  SourceTextPtr source_;
  // Not const, because parseTypeArguments rewrites a `>=` token in place.
  std::vector<Token> tokens_;
  DiagnosticSink& sink_;
  std::size_t pos_ = 0;
  // Kept apart from the tokens because it can lie inside one: after a split `>=` it is the end of
  // the `>` half.
  std::int32_t lastEnd_ = 0;  // end of the last token taken
  // Takes effect through lineBreak(); parseType and expectStatementEnd read newlineBefore directly
  // and ignore it.
  bool newlineSignificant_ = true;
  bool panic_ = false;
  // parseSourceFile clears this before each top-level item, so a later declaration can report its
  // own nesting.
  bool nestingReported_ = false;
  int depth_ = 0;
};

}  // namespace vesk::compiler::parsing
