/*
 * Turns style sheet text into a flat token list in one forward walk, then links the brackets in a
 * second walk over the tokens. The loop in run calls next, which picks a token kind from the first
 * characters and hands strings and numbers to their own readers. They all share one position and
 * one token list, and each leaves the position just past what it consumed. Malformed text raises
 * no error: an unknown character becomes a Delim token.
 */
#include "ui/toolkit/css/css_tokenizer.hpp"

#include <charconv>
#include <system_error>

namespace vesk::ui::toolkit::css {
namespace {

bool isLetter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }
// The cast matters where char is signed: there a byte of 0x80 or more is negative and the
// comparison would fail. Every byte of a multi-byte UTF-8 character passes, so such characters
// stay whole inside names.
bool isNonAscii(char c) noexcept { return static_cast<unsigned char>(c) >= 0x80; }
bool isNameStart(char c) noexcept { return isLetter(c) || c == '_' || isNonAscii(c); }
bool isNameChar(char c) noexcept { return isNameStart(c) || isDigit(c) || c == '-'; }
bool isSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text) : text_(text) {}

  // Good for one call, as the tokens are moved out.
  std::vector<Token> run() {
    while (pos_ < text_.size()) next();
    // Matching comes last because an unclosed opener is given the final token count.
    matchBrackets();
    return std::move(tokens_);
  }

 private:
  // Past the end this gives a NUL, which none of the character tests accept, so lookahead needs no
  // bounds checks.
  char at(std::size_t offset) const noexcept { return pos_ + offset < text_.size() ? text_[pos_ + offset] : '\0'; }

  bool identStartsAt(std::size_t offset) const noexcept {
    const char c = at(offset);
    if (isNameStart(c)) return true;
    return c == '-' && (isNameStart(at(offset + 1)) || at(offset + 1) == '-');
  }

  // A sign or a point counts only with a digit behind it: "-5" and "+.5" start a number, "-fx" and
  // ".title" do not.
  bool numberStartsAt(std::size_t offset) const noexcept {
    char c = at(offset);
    if (c == '+' || c == '-') c = at(++offset);
    return isDigit(c) || (c == '.' && isDigit(at(offset + 1)));
  }

  void push(TokenKind kind, std::string text = {}, double value = 0.0) {
    tokens_.push_back(Token{kind, std::move(text), value, 0});
  }

  std::string name() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && isNameChar(text_[pos_])) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }

  void next() {
    const char c = text_[pos_];
    if (c == '/' && at(1) == '*') {
      const std::size_t end = text_.find("*/", pos_ + 2);
      pos_ = end == std::string_view::npos ? text_.size() : end + 2;
      return;
    }
    if (isSpace(c)) {
      while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
      push(TokenKind::Whitespace);
      return;
    }
    if (c == '"' || c == '\'') return quoted(c);
    if (numberStartsAt(0)) return number();
    if (identStartsAt(0)) {
      std::string text = name();
      if (at(0) == '(') {
        ++pos_;
        push(TokenKind::Function, std::move(text));
      } else {
        push(TokenKind::Ident, std::move(text));
      }
      return;
    }
    if (c == '@' && identStartsAt(1)) {
      ++pos_;
      push(TokenKind::AtKeyword, name());
      return;
    }
    // Any name character may follow, not just a name start, so "#1e90ff" is one token.
    if (c == '#' && isNameChar(at(1))) {
      ++pos_;
      push(TokenKind::Hash, name());
      return;
    }
    ++pos_;
    switch (c) {
      case ':': push(TokenKind::Colon); return;
      case ';': push(TokenKind::Semicolon); return;
      case ',': push(TokenKind::Comma); return;
      case '{': push(TokenKind::LeftBrace); return;
      case '}': push(TokenKind::RightBrace); return;
      case '(': push(TokenKind::LeftParen); return;
      case ')': push(TokenKind::RightParen); return;
      case '[': push(TokenKind::LeftBracket); return;
      case ']': push(TokenKind::RightBracket); return;
      default: push(TokenKind::Delim, std::string(1, c)); return;
    }
  }

  void quoted(char quote) {
    ++pos_;
    std::string text;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == quote) {
        ++pos_;
        push(TokenKind::String, std::move(text));
        return;
      }
      if (c == '\n' || c == '\r' || c == '\f') {
        // The line break stays unread and becomes the Whitespace token after this one; the
        // characters collected so far are dropped.
        push(TokenKind::BadString);
        return;
      }
      if (c == '\\') {
        ++pos_;
        if (pos_ >= text_.size()) break;
        const char escaped = text_[pos_++];
        // A backslash before a line break continues the string on the next line.
        if (escaped == '\n') continue;
        if (escaped == '\r') {
          if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
          continue;
        }
        text.push_back(escaped);
        continue;
      }
      text.push_back(c);
      ++pos_;
    }
    // Text that ends inside a string still yields what was read.
    push(TokenKind::String, std::move(text));
  }

  void number() {
    const std::size_t start = pos_;
    if (text_[pos_] == '+' || text_[pos_] == '-') ++pos_;
    while (isDigit(at(0))) ++pos_;
    if (at(0) == '.' && isDigit(at(1))) {
      ++pos_;
      while (isDigit(at(0))) ++pos_;
    }
    // An "e" is an exponent only with digits behind it: "1e3" is 1000, while "2em" stops after the
    // 2 and takes "em" as its unit.
    if ((at(0) == 'e' || at(0) == 'E') && (isDigit(at(1)) || ((at(1) == '+' || at(1) == '-') && isDigit(at(2))))) {
      pos_ += 2;
      while (isDigit(at(0))) ++pos_;
    }
    std::string_view digits = text_.substr(start, pos_ - start);
    // from_chars accepts a leading minus but not a plus.
    if (digits.front() == '+') digits.remove_prefix(1);
    double value = 0.0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
      // Too large or too small for a double: nothing the sheets mean.
      push(TokenKind::Delim, std::string(digits));
      return;
    }
    if (at(0) == '%') {
      ++pos_;
      push(TokenKind::Percentage, {}, value);
    } else if (identStartsAt(0)) {
      push(TokenKind::Dimension, name(), value);
    } else {
      push(TokenKind::Number, {}, value);
    }
  }

  // A stack of open indices pairs a closer with the innermost opener only, and each token is
  // pushed and popped at most once. A closer of another kind is passed over: in "(})" the
  // parenthesis closes at index 2, while in "{(}" neither opener closes and both get 3.
  void matchBrackets() {
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
      Token& token = tokens_[i];
      token.close = tokens_.size();
      if (opensBlock(token.kind)) {
        open.push_back(i);
        continue;
      }
      if (open.empty()) continue;
      const TokenKind opener = tokens_[open.back()].kind;
      const bool closes =
          (token.kind == TokenKind::RightBrace && opener == TokenKind::LeftBrace) ||
          (token.kind == TokenKind::RightBracket && opener == TokenKind::LeftBracket) ||
          (token.kind == TokenKind::RightParen && (opener == TokenKind::LeftParen || opener == TokenKind::Function));
      if (closes) {
        tokens_[open.back()].close = i;
        open.pop_back();
      }
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::vector<Token> tokens_;
};

}  // namespace

bool opensBlock(TokenKind kind) noexcept {
  return kind == TokenKind::LeftBrace || kind == TokenKind::LeftParen || kind == TokenKind::LeftBracket ||
         kind == TokenKind::Function;
}

std::vector<Token> tokenize(std::string_view text) { return Tokenizer(text).run(); }

}  // namespace vesk::ui::toolkit::css
