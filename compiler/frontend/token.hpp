#pragma once
// The tokens of the language. Soft keywords (`value`, `annotation`,
// `extension`, `constructor`, `public`, `private`, `override`, `at`, `copy`)
// are identifiers: the parser gives them their meaning where they stand, so
// they stay usable as names everywhere else.

#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/frontend/source.hpp"

namespace vesk::compiler {

enum class TokenKind : std::uint8_t {
  EndOfFile,
  Error,  // text the lexer could not read; it has reported it already

  Identifier,
  IntegerLiteral,  // 32-bit: decimal, or hexadecimal 0x...
  LongLiteral,     // 64-bit: a literal with the suffix L
  DoubleLiteral,   // with a fraction or an exponent
  CharLiteral,     // 'a': one code point

  // A string literal is a run of tokens: StringStart, then text parts and
  // templates, then StringEnd.
  StringStart,    // "
  StringText,     // literal text, escapes decoded
  TemplateName,   // $name
  TemplateOpen,   // ${
  TemplateClose,  // the } that ends a ${ template
  StringEnd,      // "

  // Hard keywords.
  KwAs,
  KwBreak,
  KwCatch,
  KwClass,
  KwContinue,
  KwElse,
  KwEnum,
  KwFalse,
  KwFinally,
  KwFor,
  KwFun,
  KwIf,
  KwImport,
  KwIn,
  KwInterface,
  KwIs,
  KwNull,
  KwPackage,
  KwReturn,
  KwSuper,
  KwThis,
  KwThrow,
  KwTrue,
  KwTry,
  KwVal,
  KwVar,
  KwWhen,
  KwWhile,
  Underscore,  // _ on its own

  // Punctuation and operators.
  LeftParen,
  RightParen,
  LeftBracket,
  RightBracket,
  LeftBrace,
  RightBrace,
  Comma,
  Semicolon,
  Colon,
  ColonColon,
  Dot,
  QuestionDot,
  Question,
  Elvis,  // ?:
  Bang,
  BangBang,
  BangEqual,
  EqualEqual,
  Equal,
  PlusEqual,
  MinusEqual,
  StarEqual,
  SlashEqual,
  PercentEqual,
  Plus,
  Minus,
  Star,
  Slash,
  Percent,
  Less,
  LessEqual,
  Greater,
  GreaterEqual,
  AmpAmp,
  PipePipe,
  Amp,
  Arrow,  // ->
  At,
  RangeUntil,  // ..<
};

struct Token {
  TokenKind kind = TokenKind::EndOfFile;
  Span span;                   // UTF-16 offsets
  bool newlineBefore = false;  // a line feed lies between this token and the one before
  std::string text;            // identifier name, decoded text part, template name
  std::uint64_t integer = 0;   // integer magnitude, or a character's code point
  double real = 0;             // value of a Double literal
  bool hex = false;            // integer written in hexadecimal
  bool overflow = false;       // the digits exceed 64 bits
  bool synthetic = false;      // a closer the lexer added for an unterminated string
};

// The spelling of a keyword or punctuation token ("fun", "?."), else a short
// description ("identifier", "end of file").
std::string_view tokenSpelling(TokenKind kind) noexcept;

// The hard keyword spelt `word`, or TokenKind::Identifier.
TokenKind keywordKind(std::string_view word) noexcept;

bool isKeyword(TokenKind kind) noexcept;

}  // namespace vesk::compiler
