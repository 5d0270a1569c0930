/*
 * Turns one source text into a flat list of tokens, reporting what it cannot read to the sink and
 * carrying on. The loop in run looks at the top of a stack of modes: code and template expressions
 * go through trivia skipping and then one token, while the inside of a string is read piece by
 * piece, with its spaces kept. An opening quote or "${" pushes a mode and its closer pops it,
 * which is how strings and templates nest. A byte offset and a UTF-16 offset advance together; the
 * first reads the text, the second fills the spans.
 */
#include "compiler/frontend/lexer.hpp"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "runtime/core/base/ascii.hpp"
#include "runtime/core/base/utf16.hpp"

namespace vesk::compiler {

namespace {

// These tests accept ASCII only, so a letter such as é neither starts nor continues a word.
bool isAsciiLetter(char32_t c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char32_t c) noexcept { return c >= '0' && c <= '9'; }
bool isHexDigit(char32_t c) noexcept { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isIdentifierStart(char32_t c) noexcept { return isAsciiLetter(c) || c == '_'; }
bool isIdentifierPart(char32_t c) noexcept { return isIdentifierStart(c) || isDigit(c); }
// The caller must have checked isHexDigit first; anything that is not a digit or a to f is taken
// as A to F. 'b' gives 98 - 97 + 10 = 11.
int hexValue(char32_t c) noexcept {
  if (isDigit(c)) return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return static_cast<int>(c - 'A' + 10);
}

// How a character is shown in a message: itself when printable, else U+XXXX.
std::string showCharacter(char32_t c) {
  // The range check also makes the narrowing to char lossless. A tab fails it and is shown as
  // U+0009.
  if (c >= 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return buffer;
}

// It lies above every code point and fails all the character tests, so loops that test peek() stop
// at the end without a bounds check. escape and lexChar also use it to mean that no character was
// read.
constexpr char32_t kEnd = 0xFFFFFFFF;  // past the end of the text

class Lexer {
 public:
  // text_ is only a view, so the text behind source must stay alive and unchanged while the lexer
  // runs.
  Lexer(const SourceTextPtr& source, DiagnosticSink& sink) : source_(source), text_(source->text()), sink_(sink) {}

  // Works once per object, since the tokens are moved out at the end. A leading byte-order mark
  // gives no token but still counts in the offsets: the first character after it is at byte 3,
  // unit 1.
  std::vector<Token> run() {
    // A byte-order mark at the very start is not part of the program.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") advance();
    while (true) {
      // The reference goes stale as soon as a call below pushes or pops a mode, so it is used only
      // for this test and fetched again on each turn.
      Mode& mode = modes_.back();
      // This comes before skipTrivia because spaces and "//" inside a string are text.
      if (mode.kind == ModeKind::String) {
        lexStringPiece();
        continue;
      }
      if (!skipTrivia()) continue;  // a template ended at a line end
      if (pos_ >= text_.size()) {
        // Only templates and the strings around them can be open here, as string mode handles the
        // end of the text itself. Closing them first puts their closers before EndOfFile.
        if (modes_.size() > 1) closeAll();
        Token end = make(TokenKind::EndOfFile, unit_);
        tokens_.push_back(std::move(end));
        break;
      }
      lexToken();
    }
    return std::move(tokens_);
  }

 private:
  // Code is the bottom mode; a Template is pushed only on top of a String, and a String on top of
  // Code or a Template.
  enum class ModeKind : std::uint8_t { Code, String, Template };
  struct Mode {
    ModeKind kind;
    int braces = 0;      // open braces inside a template
    Span stringStart{};  // the opening quote of the string
  };

  // --- characters ---------------------------------------------------------

  // The code point at the current position, without moving.
  char32_t peek(std::size_t ahead = 0) const noexcept {
    // `ahead` counts code points, unlike atAhead, which counts bytes. The walk uses a local offset
    // and pos_ stays put.
    std::size_t p = pos_;
    for (std::size_t i = 0;; ++i) {
      if (p >= text_.size()) return kEnd;
      const auto byte = static_cast<unsigned char>(text_[p]);
      if (i == ahead) {
        if (byte < 0x80) return byte;
        // decodeUtf8 moves the offset it is given, so it gets a copy.
        std::size_t q = p;
        return core::decodeUtf8(text_, q);
      }
      if (byte < 0x80) {
        ++p;
      } else {
        core::decodeUtf8(text_, p);
      }
    }
  }

  // Moves past one code point; answers it. `valid` tells whether its bytes
  // were well-formed UTF-8 (an encoded surrogate is not).
  char32_t advance(bool* valid = nullptr) noexcept {
    // Must not be called at the end of the text, since the byte is read without a check. Apart
    // from skipPlain and the rewind in escape, this is where pos_ and unit_ change, which keeps
    // them in step.
    const auto byte = static_cast<unsigned char>(text_[pos_]);
    if (byte < 0x80) {
      ++pos_;
      ++unit_;
      if (byte == '\n') sawNewline_ = true;
      if (valid) *valid = true;
      return byte;
    }
    // The check has to run before decodeUtf8, which moves pos_ past the bytes in question.
    if (valid) *valid = core::wellFormedUtf8Length(text_, pos_) != 0;
    const char32_t c = core::decodeUtf8(text_, pos_);
    // Code points above U+FFFF take a surrogate pair in UTF-16: U+1F600 moves pos_ by 4 bytes and
    // unit_ by 2.
    unit_ += c > 0xFFFF ? 2 : 1;
    return c;
  }

  // Moves past the run of printable ASCII from here that holds none of
  // `Stops` (no line feed, so no line is crossed); answers its bytes.
  template <char... Stops>
  std::string_view skipPlain() noexcept {
    // In ASCII one byte is one UTF-16 unit, so the length of the run serves for both offsets. The
    // result is empty when the current character is a stop or not printable ASCII; the caller must
    // then move on by other means or it would loop forever.
    const std::size_t end = core::plainAsciiEnd<Stops...>(text_, pos_);
    const std::string_view run = text_.substr(pos_, end - pos_);
    unit_ += static_cast<std::int32_t>(run.size());
    pos_ = end;
    return run;
  }

  // Comparing single bytes is enough for an ASCII `c`, because every byte of a longer UTF-8
  // sequence is 0x80 or above. At the end of the text the answer is false.
  bool at(char c) const noexcept { return pos_ < text_.size() && text_[pos_] == c; }
  bool atAhead(std::size_t ahead, char c) const noexcept {
    return pos_ + ahead < text_.size() && text_[pos_ + ahead] == c;
  }

  void error(Span span, std::string message) { sink_.error(source_, span, std::move(message)); }

  // Call it after the token's text has been consumed, as the span ends at the current offset.
  // Reading the newline flag also clears it, so a line feed counts for the first token made after
  // it.
  Token make(TokenKind kind, std::int32_t start) {
    Token token;
    token.kind = kind;
    token.span = Span{start, unit_};
    token.newlineBefore = sawNewline_;
    sawNewline_ = false;
    return token;
  }

  void push(TokenKind kind, std::int32_t start) { tokens_.push_back(make(kind, start)); }

  // --- trivia -------------------------------------------------------------

  // Skips white space and comments. Answers false when it closed a template
  // left open at the end of a line (the caller then starts over).
  bool skipTrivia() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      // Inside braces opened within the template a line feed is ordinary white space; with none
      // open it ends the template. It is left unread, so an enclosing template with no open braces
      // ends at it too.
      if (c == '\n' && modes_.back().kind == ModeKind::Template && modes_.back().braces == 0) {
        closeTemplateAtLineEnd();
        return false;
      }
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
        advance();
      } else if (c == '/' && atAhead(1, '/')) {
        // The comment stops before the line feed, so the next turn can still close a template
        // there.
        while (pos_ < text_.size() && text_[pos_] != '\n') {
          if (skipPlain<>().empty()) skipCommentCharacter();
        }
      } else if (c == '/' && atAhead(1, '*')) {
        skipBlockComment();
      } else {
        break;
      }
    }
    return true;
  }

  // Takes one code point that skipPlain could not, such as a tab or an é, which guarantees
  // progress in both comment loops.
  void skipCommentCharacter() {
    const std::int32_t start = unit_;
    bool valid = true;
    advance(&valid);
    if (!valid) invalidBytes(start);
  }

  // Malformed UTF-8 inside a comment or a literal: one report for a run of
  // such bytes.
  void invalidBytes(std::int32_t start) {
    // A malformed step that starts where the last one ended belongs to the same run. With steps
    // 5-6 and 6-7, the first is reported and leaves 6 here, so the second stays silent.
    if (start != invalidRunEnd_) error(Span{start, unit_}, "invalid UTF-8 byte sequence");
    invalidRunEnd_ = unit_;
  }

  // Block comments nest, so a commented-out region may hold comments.
  void skipBlockComment() {
    const std::int32_t start = unit_;
    advance();
    advance();
    int depth = 1;
    while (pos_ < text_.size()) {
      if (at('*') && atAhead(1, '/')) {
        advance();
        advance();
        if (--depth == 0) return;
      } else if (at('/') && atAhead(1, '*')) {
        advance();
        advance();
        ++depth;
      } else if (skipPlain<'*', '/'>().empty()) {
        skipCommentCharacter();
      }
    }
    error(Span{start, start + 2}, "unterminated block comment");
  }

  // --- tokens -------------------------------------------------------------

  void lexToken() {
    // Expects a character that is neither trivia nor the end of the text. Operators take the
    // longest match, and the start offset is saved before anything is consumed.
    const std::int32_t start = unit_;
    const char32_t c = peek();
    if (isIdentifierStart(c)) return lexWord();
    if (isDigit(c)) return lexNumber();
    switch (c) {
      case '"': {
        advance();
        push(TokenKind::StringStart, start);
        // The span taken here is the quote alone; closeString reports an unterminated string at
        // it.
        modes_.push_back(Mode{ModeKind::String, 0, Span{start, unit_}});
        return;
      }
      case '\'': return lexChar();
      case '(': advance(); return push(TokenKind::LeftParen, start);
      case ')': advance(); return push(TokenKind::RightParen, start);
      case '[': advance(); return push(TokenKind::LeftBracket, start);
      case ']': advance(); return push(TokenKind::RightBracket, start);
      case ',': advance(); return push(TokenKind::Comma, start);
      case ';': advance(); return push(TokenKind::Semicolon, start);
      case '@': advance(); return push(TokenKind::At, start);
      case '{':
        advance();
        // Braces are counted only inside a template, to tell its own closer from inner ones. In
        // "${ {a} }" the count goes 1, 0, and the second '}' finds 0 and closes the template. The
        // string mode beneath is then on top again, so its text resumes.
        if (modes_.back().kind == ModeKind::Template) ++modes_.back().braces;
        return push(TokenKind::LeftBrace, start);
      case '}':
        advance();
        if (modes_.back().kind == ModeKind::Template) {
          if (modes_.back().braces == 0) {
            modes_.pop_back();
            return push(TokenKind::TemplateClose, start);
          }
          --modes_.back().braces;
        }
        return push(TokenKind::RightBrace, start);
      case ':':
        advance();
        if (at(':')) {
          advance();
          return push(TokenKind::ColonColon, start);
        }
        return push(TokenKind::Colon, start);
      case '.':
        advance();
        if (at('.')) {
          advance();
          if (at('<')) {
            advance();
            return push(TokenKind::RangeUntil, start);
          }
          error(Span{start, unit_}, "unexpected '..': a range is written 'from..<until'");
          return push(TokenKind::Error, start);
        }
        return push(TokenKind::Dot, start);
      case '?':
        advance();
        if (at('.')) {
          advance();
          return push(TokenKind::QuestionDot, start);
        }
        if (at(':')) {
          advance();
          return push(TokenKind::Elvis, start);
        }
        return push(TokenKind::Question, start);
      case '!':
        advance();
        if (at('!')) {
          advance();
          return push(TokenKind::BangBang, start);
        }
        if (at('=')) {
          advance();
          return push(TokenKind::BangEqual, start);
        }
        return push(TokenKind::Bang, start);
      case '=': return pair(start, '=', TokenKind::EqualEqual, TokenKind::Equal);
      case '+': return pair(start, '=', TokenKind::PlusEqual, TokenKind::Plus);
      case '*': return pair(start, '=', TokenKind::StarEqual, TokenKind::Star);
      case '/': return pair(start, '=', TokenKind::SlashEqual, TokenKind::Slash);
      case '%': return pair(start, '=', TokenKind::PercentEqual, TokenKind::Percent);
      case '<': return pair(start, '=', TokenKind::LessEqual, TokenKind::Less);
      case '>': return pair(start, '=', TokenKind::GreaterEqual, TokenKind::Greater);
      case '&': return pair(start, '&', TokenKind::AmpAmp, TokenKind::Amp);
      case '-':
        advance();
        if (at('>')) {
          advance();
          return push(TokenKind::Arrow, start);
        }
        if (at('=')) {
          advance();
          return push(TokenKind::MinusEqual, start);
        }
        return push(TokenKind::Minus, start);
      case '|':
        advance();
        if (at('|')) {
          advance();
          return push(TokenKind::PipePipe, start);
        }
        // A single '|' joins the unreadable characters below. It has already been consumed, hence
        // the test that keeps the next advance from taking a second character.
        break;
      default: break;
    }
    bool valid = true;
    if (c != '|') advance(&valid);
    // Anything else is not part of the language: one report for a whole run
    // of such characters.
    while (pos_ < text_.size() && !startsToken(peek())) advance();
    // The message describes the first character only, while the span covers the run: "##" gives
    // one report about '#' and one Error token.
    std::string message = valid ? "unexpected character " + showCharacter(c) : "invalid UTF-8 byte sequence";
    error(Span{start, unit_}, std::move(message));
    push(TokenKind::Error, start);
  }

  // Whether a code point can begin a token or trivia: where a run of
  // unreadable characters stops.
  static bool startsToken(char32_t c) noexcept {
    // Keep this in step with lexToken: a character handled there but absent here would be
    // swallowed when it follows an unreadable one.
    if (isIdentifierPart(c)) return true;
    switch (c) {
      case ' ':
      case '\t':
      case '\r':
      case '\n':
      case '\f':
      case '"':
      case '\'':
      case '(':
      case ')':
      case '[':
      case ']':
      case '{':
      case '}':
      case ',':
      case ';':
      case ':':
      case '.':
      case '?':
      case '!':
      case '=':
      case '+':
      case '-':
      case '*':
      case '/':
      case '%':
      case '<':
      case '>':
      case '&':
      case '|':
      case '@': return true;
      default: return false;
    }
  }

  // Expects to stand on the first character. "<=" gives LessEqual, while "< =" gives Less and then
  // Equal.
  void pair(std::int32_t start, char second, TokenKind both, TokenKind one) {
    advance();
    if (at(second)) {
      advance();
      return push(both, start);
    }
    push(one, start);
  }

  void lexWord() {
    const std::int32_t start = unit_;
    const std::size_t from = pos_;
    while (pos_ < text_.size() && isIdentifierPart(peek())) advance();
    std::string_view word = text_.substr(from, pos_ - from);
    // keywordKind answers Identifier for a word that is not a keyword; a keyword needs no text, as
    // its kind says it all.
    const TokenKind kind = keywordKind(word);
    Token token = make(kind, start);
    if (kind == TokenKind::Identifier) token.text = std::string(word);
    tokens_.push_back(std::move(token));
  }

  // Digits of one group, underscores allowed between them. Answers the digits
  // without underscores; `bad` is set when the group ends in an underscore.
  std::string digitGroup(bool hex, bool& bad) {
    // The flag is only ever set, so several groups of one literal can share it. The result can be
    // empty, as after "0x".
    std::string digits;
    while (pos_ < text_.size()) {
      const char32_t c = peek();
      if (hex ? isHexDigit(c) : isDigit(c)) {
        digits += static_cast<char>(c);
        advance();
      } else if (c == '_') {
        // Underscores stand between digits only.
        advance();
        // A leading underscore is bad as well. "1__2" passes, because the first underscore is
        // followed by another and the second by a digit.
        if (digits.empty() || (!(hex ? isHexDigit(peek()) : isDigit(peek())) && peek() != '_')) bad = true;
      } else {
        break;
      }
    }
    return digits;
  }

  // The whole run of letters and digits is consumed before it is judged, so "12ab" becomes one
  // Error token and not a number followed by a word.
  void lexNumber() {
    const std::int32_t start = unit_;
    bool bad = false;
    std::string message;
    Token token;
    if (at('0') && (atAhead(1, 'x') || atAhead(1, 'X'))) {
      advance();
      advance();
      const std::string digits = digitGroup(true, bad);
      if (digits.empty()) bad = true;
      std::uint64_t value = 0;
      bool overflow = false;
      for (char d : digits) {
        // Tested before the shift: a value above UINT64_MAX >> 4 would lose its top bits. Sixteen
        // F digits still fit, and leading zeros never overflow. The token carries the flag and
        // nothing is reported here.
        if (value > (UINT64_MAX >> 4)) overflow = true;
        value = (value << 4) | static_cast<std::uint64_t>(hexValue(static_cast<unsigned char>(d)));
      }
      TokenKind kind = TokenKind::IntegerLiteral;
      if (at('L')) {
        advance();
        kind = TokenKind::LongLiteral;
      }
      if (isIdentifierPart(peek())) bad = true;
      while (isIdentifierPart(peek())) advance();
      if (bad) return invalidNumber(start, "invalid numeric literal");
      token = make(kind, start);
      token.integer = value;
      token.hex = true;
      token.overflow = overflow;
      tokens_.push_back(std::move(token));
      return;
    }

    const std::string whole = digitGroup(false, bad);
    std::string text = whole;
    bool real = false;
    // The dot belongs to the number only when a digit follows, so "1..<5" gives 1, the range
    // operator and 5.
    if (at('.') && isDigit(peek(1))) {
      advance();
      text += '.';
      text += digitGroup(false, bad);
      real = true;
    }
    // Without digits after it the 'e' is not an exponent; it falls to the identifier check below
    // and makes the literal invalid.
    if ((at('e') || at('E')) && (isDigit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && isDigit(peek(2))))) {
      advance();
      // `text` is the spelling handed to from_chars, without underscores: "1_0.5E+3" becomes
      // "10.5e+3".
      text += 'e';
      if (at('+') || at('-')) text += static_cast<char>(advance());
      text += digitGroup(false, bad);
      real = true;
    }
    TokenKind kind = real ? TokenKind::DoubleLiteral : TokenKind::IntegerLiteral;
    if (at('L')) {
      advance();
      // The message is kept back until the trailing characters are read, so a malformed literal is
      // reported as such and gets one report only.
      if (real) message = "a Long literal cannot have a fraction or an exponent";
      kind = TokenKind::LongLiteral;
    } else if (at('f') || at('F')) {
      advance();
      message = "32-bit floating-point literals are not supported; write a Double literal";
    }
    if (isIdentifierPart(peek())) bad = true;
    while (isIdentifierPart(peek())) advance();
    if (bad) return invalidNumber(start, "invalid numeric literal");
    if (!message.empty()) return invalidNumber(start, message);
    // `whole` has lost its underscores, so "0_7" is refused like "07", while "0" and "0.5" pass.
    if (whole.size() > 1 && whole[0] == '0') {
      return invalidNumber(start, "a number cannot start with the digit 0 followed by more digits");
    }
    token = make(kind, start);
    if (real) {
      double value = 0;
      const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
      // Both checks are needed: the error code catches values such as 1e999, and the pointer
      // confirms that the full spelling was used.
      if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return invalidNumber(start, "Double literal is out of range");
      }
      token.real = value;
    } else {
      std::uint64_t value = 0;
      for (char d : whole) {
        const auto digit = static_cast<std::uint64_t>(d - '0');
        // Tested before multiplying. With value 1844674407370955161, a next digit 5 gives exactly
        // UINT64_MAX and passes; with 6 the limit drops to 1844674407370955160 and the flag is
        // set. From then on the stored integer has wrapped and means nothing.
        if (value > (UINT64_MAX - digit) / 10) token.overflow = true;
        value = value * 10 + digit;
      }
      token.integer = value;
    }
    tokens_.push_back(std::move(token));
  }

  void invalidNumber(std::int32_t start, const std::string& message) {
    error(Span{start, unit_}, message);
    push(TokenKind::Error, start);
  }

  // One escape after a backslash, appended to `out` as UTF-8; an escaped
  // surrogate pair makes one code point. Answers the code point read (kEnd
  // when the escape was invalid, which has been reported).
  char32_t escape(std::string& out) {
    // Expects to stand on the backslash. On failure nothing is appended to `out`, but the
    // characters read so far stay consumed.
    const std::int32_t start = unit_;
    advance();  // the backslash
    // The line feed is left unread so that the caller can end the literal at it.
    if (pos_ >= text_.size() || at('\n')) {
      error(Span{start, unit_}, "unterminated escape sequence");
      return kEnd;
    }
    const char32_t c = advance();
    char32_t value = kEnd;
    switch (c) {
      case 't': value = '\t'; break;
      case 'b': value = '\b'; break;
      case 'n': value = '\n'; break;
      case 'r': value = '\r'; break;
      case '\'': value = '\''; break;
      case '"': value = '"'; break;
      case '\\': value = '\\'; break;
      case '$': value = '$'; break;
      case 'u': {
        value = 0;
        for (int i = 0; i < 4; ++i) {
          if (!isHexDigit(peek())) {
            error(Span{start, unit_}, "invalid unicode escape: write \\u and four hexadecimal digits");
            return kEnd;
          }
          value = (value << 4) | static_cast<char32_t>(hexValue(advance()));
        }
        // An escaped surrogate pair stands for one code point.
        if (core::isHighSurrogate(value) && at('\\') && atAhead(1, 'u')) {
          const std::size_t savedPos = pos_;
          const std::int32_t savedUnit = unit_;
          advance();
          advance();
          char32_t low = 0;
          bool ok = true;
          for (int i = 0; i < 4 && ok; ++i) {
            if (!isHexDigit(peek()))
              ok = false;
            else
              low = (low << 4) | static_cast<char32_t>(hexValue(advance()));
          }
          if (ok && core::isLowSurrogate(low)) {
            value = core::joinSurrogates(value, low);
          } else {
            pos_ = savedPos;
            unit_ = savedUnit;
          }
        }
        break;
      }
      default:
        // Printable characters are inserted directly because showCharacter would put its own
        // quotes around them.
        error(Span{start, unit_},
              "unknown escape sequence '\\" +
                  (c < 0x80 && c >= 0x20 ? std::string(1, static_cast<char>(c)) : showCharacter(c)) + "'");
        return kEnd;
    }
    core::appendUtf8(out, value);  // a lone surrogate in its generalised form: callers refuse it
    return value;
  }

  void lexChar() {
    // Every path adds exactly one token, either CharLiteral or Error.
    const std::int32_t start = unit_;
    advance();  // the opening quote
    if (at('\'')) {
      advance();
      error(Span{start, unit_}, "empty character literal");
      return push(TokenKind::Error, start);
    }
    if (pos_ >= text_.size() || at('\n')) {
      error(Span{start, unit_}, "unterminated character literal");
      return push(TokenKind::Error, start);
    }
    char32_t value = kEnd;
    bool valid = true;
    if (at('\\')) {
      // Only the code point matters here; the UTF-8 form is dropped.
      std::string ignored;
      value = escape(ignored);
    } else {
      const std::int32_t from = unit_;
      value = advance(&valid);
      if (!valid) {
        invalidBytes(from);
        value = kEnd;
      }
    }
    if (at('\'')) {
      advance();
      // kEnd means the problem has already been reported, so the Error token goes in without a
      // second message.
      if (value == kEnd) return push(TokenKind::Error, start);
      if (core::isSurrogate(value)) {
        error(Span{start, unit_}, "a character literal cannot hold a lone surrogate");
        return push(TokenKind::Error, start);
      }
      Token token = make(TokenKind::CharLiteral, start);
      // The token holds a full code point, so a character above U+FFFF counts as one.
      token.integer = value;
      tokens_.push_back(std::move(token));
      return;
    }
    // More than one character: find the closing quote on this line.
    std::size_t look = pos_;
    while (look < text_.size() && text_[look] != '\'' && text_[look] != '\n') ++look;
    // The scan looked ahead by bytes without moving, to choose between a literal that is too long
    // and one that is never closed. The text is then consumed with advance so that unit_ follows.
    if (look < text_.size() && text_[look] == '\'') {
      while (!at('\'')) advance();
      advance();
      error(Span{start, unit_}, "a character literal holds exactly one character");
    } else {
      while (pos_ < text_.size() && !at('\n')) advance();
      error(Span{start, start + 1}, "unterminated character literal");
    }
    push(TokenKind::Error, start);
  }

  // --- strings ------------------------------------------------------------

  // One piece of a string in string mode: a run of text, a template or the end.
  void lexStringPiece() {
    // "a ${x} b" in quotes gives, after StringStart, the text "a ", TemplateOpen, x,
    // TemplateClose, the text " b" and StringEnd. An empty string has no StringText at all.
    const std::int32_t start = unit_;
    if (pos_ >= text_.size() || at('\n')) {
      closeString();
      return;
    }
    if (at('"')) {
      advance();
      modes_.pop_back();
      push(TokenKind::StringEnd, start);
      return;
    }
    if (at('$') && atAhead(1, '{')) {
      advance();
      advance();
      push(TokenKind::TemplateOpen, start);
      // The string's mode stays beneath, so popping the template returns to the same string.
      modes_.push_back(Mode{ModeKind::Template, 0, modes_.back().stringStart});
      return;
    }
    // Only the name belongs to the template: "$a.b" is the name a followed by the text ".b". A '$'
    // before anything else, as in "$5", is text.
    if (at('$') && isIdentifierStart(peek(1))) {
      advance();
      const std::size_t from = pos_;
      while (pos_ < text_.size() && isIdentifierPart(peek())) advance();
      const std::string_view word = text_.substr(from, pos_ - from);
      if (keywordKind(word) != TokenKind::Identifier) {
        error(Span{start, unit_}, "'$" + std::string(word) + "' is not a template: write ${...} for an expression");
        push(TokenKind::Error, start);
        return;
      }
      Token token = make(TokenKind::TemplateName, start);
      token.text = std::string(word);
      tokens_.push_back(std::move(token));
      return;
    }
    std::string value;
    // This must match the two template tests above. If it stopped at a '$' they do not take, the
    // next call would add an empty piece without moving, forever.
    const auto atTemplate = [&] { return at('$') && (atAhead(1, '{') || isIdentifierStart(peek(1))); };
    while (pos_ < text_.size() && !at('"') && !at('\n') && !atTemplate()) {
      // The run also stops at '$', which may start a template; a '$' that does not is copied as a
      // single character further down.
      const std::string_view plain = skipPlain<'"', '\\', '$'>();
      if (!plain.empty()) {
        value.append(plain);
        continue;
      }
      if (at('\\')) {
        const std::int32_t from = unit_;
        // Remembered because escape has already appended the surrogate's bytes by the time it is
        // refused.
        const std::size_t before = value.size();
        if (core::isSurrogate(escape(value))) {
          // Program text is carried as strict UTF-8, which has no lone
          // surrogate: the escape is refused and its unit left out.
          value.resize(before);
          error(Span{from, unit_}, "a string cannot hold a lone surrogate");
        }
        continue;
      }
      const std::int32_t from = unit_;
      const std::size_t fromByte = pos_;
      bool valid = true;
      advance(&valid);
      if (!valid) {
        invalidBytes(from);
        continue;
      }
      // Well-formed characters are copied byte for byte; malformed bytes were reported and left
      // out of the value.
      value.append(text_.substr(fromByte, pos_ - fromByte));
    }
    Token token = make(TokenKind::StringText, start);
    token.text = std::move(value);
    tokens_.push_back(std::move(token));
  }

  // A closer the lexer adds for a string or template left open; it takes no
  // text and does not consume the line feed that ended it.
  void pushSynthetic(TokenKind kind) {
    // push would use up the newline flag. Clearing it first keeps it off the added closer, and
    // restoring it passes it on to the next real token.
    const bool newline = sawNewline_;
    sawNewline_ = false;
    push(kind, unit_);
    tokens_.back().synthetic = true;
    sawNewline_ = newline;
  }

  // A string left open at a line end or at the end of the text: reported at
  // its opening quote and closed here.
  void closeString() {
    // A copy, since pop_back destroys the entry and its opening quote is needed for the report.
    // The top mode must be a String.
    const Mode mode = modes_.back();
    modes_.pop_back();
    pushSynthetic(TokenKind::StringEnd);
    error(mode.stringStart, "unterminated string literal");
  }

  // A template still open at a line end: its string cannot go on either.
  void closeTemplateAtLineEnd() {
    // With the template gone its string is on top, as closeString requires. One report covers
    // both.
    modes_.pop_back();
    pushSynthetic(TokenKind::TemplateClose);
    closeString();
  }

  void closeAll() {
    // Goes from the innermost outwards and leaves the bottom Code mode, so modes_.back() stays
    // valid. A template's string is closed on the following turn.
    while (modes_.size() > 1) {
      if (modes_.back().kind == ModeKind::Template) {
        modes_.pop_back();
        pushSynthetic(TokenKind::TemplateClose);
      } else {
        closeString();
      }
    }
  }

  SourceTextPtr source_;
  std::string_view text_;
  DiagnosticSink& sink_;
  // After "aé" and U+1F600, pos_ is 1 + 2 + 4 = 7 while unit_ is 1 + 1 + 2 = 4.
  std::size_t pos_ = 0;    // byte offset
  std::int32_t unit_ = 0;  // UTF-16 offset of pos_
  // Set when a line feed is passed, also inside a block comment, and cleared by make.
  bool sawNewline_ = false;
  // Starts at -1, which no offset equals, so the first malformed byte is always reported.
  std::int32_t invalidRunEnd_ = -1;
  std::vector<Mode> modes_{Mode{ModeKind::Code}};
  std::vector<Token> tokens_;
};

}  // namespace

// Each call uses a fresh Lexer, so nothing carries over between texts. The list ends with
// EndOfFile even after errors.
std::vector<Token> lex(const SourceTextPtr& source, DiagnosticSink& sink) { return Lexer(source, sink).run(); }

}  // namespace vesk::compiler
