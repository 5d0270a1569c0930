#pragma once
// The tokens of style sheet text, for the parser of this folder. One pass
// over the text; every opening bracket (and every function name, which opens
// a parenthesis) knows the index of its closing token, so the parser skips a
// block in one step and stays linear in the input. Comments are dropped.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::ui::toolkit::css {

enum class TokenKind {
  Ident,       // text: the name
  Function,    // text: the name before "("
  AtKeyword,   // text: the name after "@"
  Hash,        // text: the name after "#"
  String,      // text: the characters with escapes removed
  BadString,   // a string cut by a line break
  Number,      // number
  Percentage,  // number
  Dimension,   // number and text: the unit
  Whitespace,
  Colon,
  Semicolon,
  Comma,
  LeftBrace,
  RightBrace,
  LeftParen,
  RightParen,
  LeftBracket,
  RightBracket,
  Delim,  // text: the one character
};

struct Token {
  TokenKind kind;
  std::string text;
  double number = 0.0;
  // For an opening token: the index of its closing token, or the token count
  // when the text ends first. Unused otherwise.
  std::size_t close = 0;
};

std::vector<Token> tokenize(std::string_view text);

// True for tokens that open a block: "{", "(", "[" and function names.
bool opensBlock(TokenKind kind) noexcept;

}  // namespace vesk::ui::toolkit::css
