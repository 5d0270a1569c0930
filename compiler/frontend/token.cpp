/*
 * Maps words to token kinds and token kinds to readable text. One table holds the spelling of the
 * hard keywords and of the lone underscore, and both directions read it: from a word to its kind,
 * and from a kind back to its spelling. Text for the remaining kinds comes from a switch that is
 * reached when the table has no match. The range test for keywords uses neither; it rests on the
 * order of the enumerators in TokenKind. All the data is constant, so the functions can be called
 * in any order.
 */
#include "compiler/frontend/token.hpp"

#include <array>
#include <utility>

namespace vesk::compiler {

namespace {

// The size is written out and must follow the list. With an entry too few, the last pair would be
// value-initialized to an empty spelling and EndOfFile, and tokenSpelling would find that pair
// before its switch.
constexpr std::array<std::pair<std::string_view, TokenKind>, 29> kKeywords{{
    {"as", TokenKind::KwAs},
    {"break", TokenKind::KwBreak},
    {"catch", TokenKind::KwCatch},
    {"class", TokenKind::KwClass},
    {"continue", TokenKind::KwContinue},
    {"else", TokenKind::KwElse},
    {"enum", TokenKind::KwEnum},
    {"false", TokenKind::KwFalse},
    {"finally", TokenKind::KwFinally},
    {"for", TokenKind::KwFor},
    {"fun", TokenKind::KwFun},
    {"if", TokenKind::KwIf},
    {"import", TokenKind::KwImport},
    {"in", TokenKind::KwIn},
    {"interface", TokenKind::KwInterface},
    {"is", TokenKind::KwIs},
    {"null", TokenKind::KwNull},
    {"package", TokenKind::KwPackage},
    {"return", TokenKind::KwReturn},
    {"super", TokenKind::KwSuper},
    {"this", TokenKind::KwThis},
    {"throw", TokenKind::KwThrow},
    {"true", TokenKind::KwTrue},
    {"try", TokenKind::KwTry},
    {"val", TokenKind::KwVal},
    {"var", TokenKind::KwVar},
    {"when", TokenKind::KwWhen},
    {"while", TokenKind::KwWhile},
    {"_", TokenKind::Underscore},
}};

}  // namespace

// Compares whole words, case included: "fun" gives KwFun, while "Fun" and "_x" give Identifier.
// Soft keywords come back as Identifier too, since the table has no entry for them.
TokenKind keywordKind(std::string_view word) noexcept {
  for (const auto& [spelling, kind] : kKeywords) {
    if (spelling == word) return kind;
  }
  return TokenKind::Identifier;
}

// Holds because the keyword enumerators stand together from KwAs to Underscore. A new hard keyword
// must go between those two, and any other kind outside them.
bool isKeyword(TokenKind kind) noexcept { return kind >= TokenKind::KwAs && kind <= TokenKind::Underscore; }

// The returned view points at a string literal, so it stays valid for the whole run.
std::string_view tokenSpelling(TokenKind kind) noexcept {
  for (const auto& [spelling, keyword] : kKeywords) {
    if (keyword == kind) return spelling;
  }
  switch (kind) {
    case TokenKind::EndOfFile: return "end of file";
    case TokenKind::Error: return "invalid text";
    case TokenKind::Identifier: return "identifier";
    case TokenKind::IntegerLiteral: return "integer literal";
    case TokenKind::LongLiteral: return "Long literal";
    case TokenKind::DoubleLiteral: return "Double literal";
    case TokenKind::CharLiteral: return "character literal";
    case TokenKind::StringStart: return "string literal";
    case TokenKind::StringText: return "string text";
    case TokenKind::TemplateName: return "string template";
    case TokenKind::TemplateOpen: return "${";
    case TokenKind::TemplateClose: return "}";
    case TokenKind::StringEnd: return "end of string";
    case TokenKind::LeftParen: return "(";
    case TokenKind::RightParen: return ")";
    case TokenKind::LeftBracket: return "[";
    case TokenKind::RightBracket: return "]";
    case TokenKind::LeftBrace: return "{";
    case TokenKind::RightBrace: return "}";
    case TokenKind::Comma: return ",";
    case TokenKind::Semicolon: return ";";
    case TokenKind::Colon: return ":";
    case TokenKind::ColonColon: return "::";
    case TokenKind::Dot: return ".";
    case TokenKind::QuestionDot: return "?.";
    case TokenKind::Question: return "?";
    case TokenKind::Elvis: return "?:";
    case TokenKind::Bang: return "!";
    case TokenKind::BangBang: return "!!";
    case TokenKind::BangEqual: return "!=";
    case TokenKind::EqualEqual: return "==";
    case TokenKind::Equal: return "=";
    case TokenKind::PlusEqual: return "+=";
    case TokenKind::MinusEqual: return "-=";
    case TokenKind::StarEqual: return "*=";
    case TokenKind::SlashEqual: return "/=";
    case TokenKind::PercentEqual: return "%=";
    case TokenKind::Plus: return "+";
    case TokenKind::Minus: return "-";
    case TokenKind::Star: return "*";
    case TokenKind::Slash: return "/";
    case TokenKind::Percent: return "%";
    case TokenKind::Less: return "<";
    case TokenKind::LessEqual: return "<=";
    case TokenKind::Greater: return ">";
    case TokenKind::GreaterEqual: return ">=";
    case TokenKind::AmpAmp: return "&&";
    case TokenKind::PipePipe: return "||";
    case TokenKind::Amp: return "&";
    case TokenKind::Arrow: return "->";
    case TokenKind::At: return "@";
    case TokenKind::RangeUntil: return "..<";
    // Also catches an enumerator added without a case here; because of this default the compiler
    // need not warn about it.
    default: return "token";
  }
}

}  // namespace vesk::compiler
