#pragma once
// Strict JSON read one token at a time: no comments, single quotes, unquoted
// names, NaN or Infinity, leading zeros or plus signs, raw control characters
// in strings, or trailing commas. Numbers keep their text as written and are
// INT or FLOAT by the grammar (a fraction or an exponent makes a FLOAT).
// Escapes of lone surrogates are kept (in generalised form), and a
// high-surrogate escape followed by a low one makes one character.
//
// Offsets are UTF-8 byte offsets; lines and columns count from 1, columns in
// bytes. The input must be UTF-8; a lone surrogate in generalised form is
// not valid input (the caller replaces it first).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/formats/format_token.hpp"

namespace vesk::formats {

class JsonLexer final : public TokenReader {
 public:
  // Throws FormatFailure "LIMIT" when the input is over kMaxDocumentBytes;
  // nothing is read then. The input must outlive the lexer.
  explicit JsonLexer(std::string_view input);

  bool next() override;
  TokenKind kind() const noexcept override { return kind_; }
  std::string_view text() const noexcept override { return text_; }
  std::size_t textUtf16Length() const noexcept override { return textUnits_; }
  Location location() const noexcept override { return tokenLocation_; }

 private:
  enum class State : std::uint8_t { Root, Value, FirstElement, FirstMember, Member, AfterName, AfterValue, Done, End };

  void skipWhitespace() noexcept;
  Location here() const noexcept;
  [[noreturn]] void syntax(const std::string& message) const;
  [[noreturn]] void unexpected(std::string_view where) const;
  void readValue();
  void readString(bool isName);
  void readNumber();
  void readLiteral(std::string_view word, TokenKind kind);
  void open(TokenKind kind, bool object);
  void close(TokenKind kind);
  void afterValue() noexcept;

  std::string_view input_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t lineStart_ = 0;
  State state_ = State::Root;
  std::vector<std::uint8_t> objects_;  // open containers, innermost last: 1 for an object
  TokenKind kind_ = TokenKind::NotAvailable;
  std::string_view text_;
  std::size_t textUnits_ = 0;
  std::string buffer_;  // the text of a string that had escapes
  Location tokenLocation_;
};

}  // namespace vesk::formats
