/*
 * Feeds short texts to the lexer and compares the tokens, their spans and the formatted
 * diagnostics with expected values. lexText does the lexing with a fresh source and sink per call,
 * so no state passes from one case to the next. spellings builds on it and flattens the tokens
 * into one readable line, but drops the diagnostics, so tests of faulty text check those through
 * lexText. Spans are half-open ranges of UTF-16 units, while the positions in diagnostics are line
 * and column, both counted from 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/frontend/lexer.hpp"

namespace vesk::compiler {
namespace {

struct Lexed {
  std::vector<Token> tokens;
  std::string diagnostics;
};

// The source is always named t.vesk, which is why the expected diagnostics start with that name.
// Tokens and diagnostics come from the same run, so a test can check that lexing went on after an
// error.
Lexed lexText(const std::string& text) {
  auto source = std::make_shared<const SourceText>("t.vesk", text);
  DiagnosticSink sink;
  Lexed out;
  out.tokens = lex(source, sink);
  out.diagnostics = sink.formatAll();
  return out;
}

// The tokens as their spellings, joined by spaces (without the end of file).
std::string spellings(const std::string& text) {
  std::string out;
  for (const Token& token : lexText(text).tokens) {
    if (token.kind == TokenKind::EndOfFile) break;
    if (!out.empty()) out += ' ';
    // Kinds that carry a value get a prefix, so the identifier a (id:a) and the string text a
    // (text:a) cannot be confused. Doubles and errors print no value; a test that cares must look
    // at the token itself.
    switch (token.kind) {
      case TokenKind::Identifier: out += "id:" + token.text; break;
      case TokenKind::StringText: out += "text:" + token.text; break;
      case TokenKind::TemplateName: out += "$" + token.text; break;
      // Both ends of a string are a plain quote in the source. The distinct marks <" and "> show
      // which one the lexer took it for, as }$ sets the end of a template apart from an ordinary
      // brace.
      case TokenKind::StringStart: out += "<\""; break;
      case TokenKind::StringEnd: out += "\">"; break;
      case TokenKind::TemplateClose: out += "}$"; break;
      case TokenKind::IntegerLiteral: out += "int:" + std::to_string(token.integer); break;
      case TokenKind::LongLiteral: out += "long:" + std::to_string(token.integer); break;
      case TokenKind::DoubleLiteral: out += "double"; break;
      case TokenKind::CharLiteral: out += "char:" + std::to_string(token.integer); break;
      case TokenKind::Error: out += "ERROR"; break;
      default: out += tokenSpelling(token.kind); break;
    }
  }
  return out;
}

// Each row sets neighbouring operators against each other: a!!=b must split as !! and =, not as !
// and !=. A dot with no digit after it leaves 1 an integer, a lone underscore is a token of its
// own, and words such as value or override stay identifiers while fun and val do not.
TEST(VeskLexer, OperatorsTakeTheLongestMatch) {
  const struct {
    std::string text;
    std::string tokens;
  } cases[] = {
      {"a?.b ?: c ? d", "id:a ?. id:b ?: id:c ? id:d"},
      {"x!!.y !! != ! =", "id:x !! . id:y !! != ! ="},
      {"a!!=b", "id:a !! = id:b"},
      {"== = += -= *= /= %=", "== = += -= *= /= %="},
      {"-> - > >= <= < ..<", "-> - > >= <= < ..<"},
      {"a::b :: : ;", "id:a :: id:b :: : ;"},
      {"&& & || @", "&& & || @"},
      {"0..<n", "int:0 ..< id:n"},
      {"1.toString()", "int:1 . id:toString ( )"},
      {"_ _x x_ __jar", "_ id:_x id:x_ id:__jar"},
      {"value annotation extension constructor public private override at copy",
       "id:value id:annotation id:extension id:constructor id:public id:private id:override id:at id:copy"},
      {"fun val var is as in when", "fun val var is as in when"},
  };
  for (const auto& c : cases) EXPECT_EQ(spellings(c.text), c.tokens) << c.text;
}

TEST(VeskLexer, NumericLiterals) {
  const struct {
    std::string text;
    TokenKind kind;
    std::uint64_t integer;
    double real;
    bool hex;
  } valid[] = {
      {"0", TokenKind::IntegerLiteral, 0, 0, false},
      {"2147483648", TokenKind::IntegerLiteral, 2147483648u, 0, false},  // range is the parser's
      {"1_000_000", TokenKind::IntegerLiteral, 1000000, 0, false},
      {"0xFF_FF", TokenKind::IntegerLiteral, 0xFFFF, 0, true},
      {"0XabL", TokenKind::LongLiteral, 0xAB, 0, true},
      {"42L", TokenKind::LongLiteral, 42, 0, false},
      {"1.5", TokenKind::DoubleLiteral, 0, 1.5, false},
      {"1e3", TokenKind::DoubleLiteral, 0, 1000, false},
      {"2.5E-3", TokenKind::DoubleLiteral, 0, 0.0025, false},
      {"4.9e-324", TokenKind::DoubleLiteral, 0, 4.9e-324, false},  // the smallest subnormal reads
      {"0.0", TokenKind::DoubleLiteral, 0, 0, false},
  };
  // Two tokens means the literal and the end of file, so no part of the literal was split off. The
  // span check adds that underscores, the hex prefix and the L suffix belong to the token.
  for (const auto& c : valid) {
    Lexed lexed = lexText(c.text);
    ASSERT_EQ(lexed.tokens.size(), 2u) << c.text;
    EXPECT_EQ(lexed.diagnostics, "") << c.text;
    const Token& token = lexed.tokens[0];
    EXPECT_EQ(token.kind, c.kind) << c.text;
    EXPECT_EQ(token.integer, c.integer) << c.text;
    // Exact comparison is intended: the lexer must give the same double as the C++ literal, down
    // to the last bit.
    EXPECT_EQ(token.real, c.real) << c.text;
    EXPECT_EQ(token.hex, c.hex) << c.text;
    EXPECT_EQ(token.span, (Span{0, static_cast<std::int32_t>(c.text.size())})) << c.text;
  }
  // The first value is 2 to the power 64, one more than 64 bits can hold; the second is the
  // largest that fits. The overflow is a flag on the token.
  EXPECT_TRUE(lexText("18446744073709551616").tokens[0].overflow);
  EXPECT_FALSE(lexText("18446744073709551615").tokens[0].overflow);

  const struct {
    std::string text;
    std::string message;
  } invalid[] = {
      {"1.5f", "32-bit floating-point literals are not supported; write a Double literal"},
      {"2F", "32-bit floating-point literals are not supported; write a Double literal"},
      {"1.5L", "a Long literal cannot have a fraction or an exponent"},
      {"1e999", "Double literal is out of range"},
      {"1e-999", "Double literal is out of range"},
      {"007", "a number cannot start with the digit 0 followed by more digits"},
      {"1_", "invalid numeric literal"},
      {"0x", "invalid numeric literal"},
      {"0x_1", "invalid numeric literal"},
      {"12ab", "invalid numeric literal"},
  };
  for (const auto& c : invalid) {
    Lexed lexed = lexText(c.text);
    // The report points at the start of the literal even when the fault is further in, as in 12ab.
    EXPECT_EQ(lexed.diagnostics, "t.vesk:1:1: error: " + c.message + "\n") << c.text;
    EXPECT_EQ(lexed.tokens[0].kind, TokenKind::Error) << c.text;
    EXPECT_EQ(lexed.tokens.size(), 2u) << c.text;  // one token for the whole literal
  }
  // A fraction needs a digit after the dot; an exponent needs one after its sign.
  EXPECT_EQ(spellings("1.e3"), "int:1 . id:e3");
  EXPECT_EQ(spellings("1e+x"), "ERROR + id:x");  // "1e" is no number
}

TEST(VeskLexer, StringsAndTemplates) {
  // An empty string has no text token between its two ends.
  EXPECT_EQ(spellings("\"\""), "<\" \">");
  // The doubled spaces are one from the text and one from the joining: the text is "a " with its
  // blank, then comes the separator before $b.
  EXPECT_EQ(spellings("\"a $b ${c + 1}d\""), "<\" text:a  $b text:  ${ id:c + int:1 }$ text:d \">");
  // A string inside a template, and braces inside the template's code.
  EXPECT_EQ(spellings("\"${f { \"in${x}\" }}\""), "<\" ${ id:f { <\" text:in ${ id:x }$ \"> } }$ \">");
  EXPECT_EQ(spellings("\"$ 5$\""), "<\" text:$ 5$ \">");  // a lone dollar is text
  // An escaped dollar starts no template, so $x stays text.
  EXPECT_EQ(spellings("\"\\$x\""), "<\" text:$x \">");

  Lexed keyword = lexText("\"a $if b\"");
  // Column 4 is the dollar: the quote, a and the blank take columns 1 to 3.
  EXPECT_EQ(keyword.diagnostics, "t.vesk:1:4: error: '$if' is not a template: write ${...} for an expression\n");
}

// Raw strings keep the backslashes for the lexer under test to decode; the expected values are the
// decoded UTF-8 bytes. For the pair D83D DE00 the code point is 0x10000 + (0x3D << 10) + 0x200 =
// 0x1F600, four bytes in UTF-8.
TEST(VeskLexer, EscapesDecode) {
  const struct {
    std::string text;
    std::string value;
  } cases[] = {
      {R"("\t\b\n\r\'\"\\\$")", "\t\b\n\r'\"\\$"},
      {R"("\u00e9")", "\xC3\xA9"},
      {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},  // an escaped pair is one code point
  };
  for (const auto& c : cases) {
    Lexed lexed = lexText(c.text);
    EXPECT_EQ(lexed.diagnostics, "") << c.text;
    // Token 0 is the opening quote, so the decoded text is token 1.
    ASSERT_EQ(lexed.tokens[1].kind, TokenKind::StringText) << c.text;
    EXPECT_EQ(lexed.tokens[1].text, c.value) << c.text;
  }
  EXPECT_EQ(lexText(R"("a\qb")").diagnostics, "t.vesk:1:3: error: unknown escape sequence '\\q'\n");
  EXPECT_EQ(lexText(R"("\u12g")").diagnostics,
            "t.vesk:1:2: error: invalid unicode escape: write \\u and four hexadecimal digits\n");
}

// The lone unit is reported and left out of the text, and the rest of the string is still read.
// The token is there even when nothing remains, as in the low-then-high row, whose second report
// is at column 8 because the first escape takes columns 2 to 7.
TEST(VeskLexer, ALoneSurrogateEscapeInAStringIsRefusedAtTheEscape) {
  const struct {
    std::string text;
    std::string diagnostics;
    std::string value;  // what the text token keeps
  } cases[] = {
      {R"("\uD83Dx")", "t.vesk:1:2: error: a string cannot hold a lone surrogate\n", "x"},
      {R"("a\uDE00")", "t.vesk:1:3: error: a string cannot hold a lone surrogate\n", "a"},
      // Low then high is no pair: two lone units, two reports.
      {R"("\uDE00\uD83D")",
       "t.vesk:1:2: error: a string cannot hold a lone surrogate\n"
       "t.vesk:1:8: error: a string cannot hold a lone surrogate\n",
       ""},
      // A high surrogate before an escape that is not a low one.
      {R"("\uD83D\u0041")", "t.vesk:1:2: error: a string cannot hold a lone surrogate\n", "A"},
  };
  for (const auto& c : cases) {
    Lexed lexed = lexText(c.text);
    EXPECT_EQ(lexed.diagnostics, c.diagnostics) << c.text;
    ASSERT_EQ(lexed.tokens[1].kind, TokenKind::StringText) << c.text;
    EXPECT_EQ(lexed.tokens[1].text, c.value) << c.text;
  }
}

// The token's integer holds a whole code point, not a UTF-16 unit, so U+1F600 counts as one
// character whether it is written as UTF-8 or as two escapes.
TEST(VeskLexer, CharacterLiterals) {
  const struct {
    std::string text;
    std::uint64_t codePoint;
  } valid[] = {
      {"'a'", 'a'},
      {"'\\n'", '\n'},
      {"'\\''", '\''},
      {"'\xF0\x9F\x98\x80'", 0x1F600},
      {"'\\uD83D\\uDE00'", 0x1F600},
      {"'\\u00E9'", 0xE9},
  };
  for (const auto& c : valid) {
    Lexed lexed = lexText(c.text);
    EXPECT_EQ(lexed.diagnostics, "") << c.text;
    EXPECT_EQ(lexed.tokens[0].kind, TokenKind::CharLiteral) << c.text;
    EXPECT_EQ(lexed.tokens[0].integer, c.codePoint) << c.text;
  }
  // The literal covers units 0 to 4 (quote, two units, quote) and the blank is unit 4, so x starts
  // at 5.
  EXPECT_EQ(lexText("'\xF0\x9F\x98\x80' x").tokens[1].span, (Span{5, 6}));

  const struct {
    std::string text;
    std::string message;
  } invalid[] = {
      {"''", "empty character literal"},
      {"'ab'", "a character literal holds exactly one character"},
      {"'\\uD800'", "a character literal cannot hold a lone surrogate"},
      {"'a", "unterminated character literal"},
      {"'", "unterminated character literal"},
  };
  for (const auto& c : invalid) {
    EXPECT_EQ(lexText(c.text).diagnostics, "t.vesk:1:1: error: " + c.message + "\n") << c.text;
  }
  // After a faulty literal the line goes on.
  EXPECT_EQ(spellings("'ab' x"), "ERROR id:x");
}

// A line end closes every string and template still open, innermost first, so the tokens stay
// balanced. The third line has two open strings, at columns 3 and 7, and gets a report for each.
TEST(VeskLexer, UnterminatedStringsCloseAtTheLineEnd) {
  Lexed lexed = lexText("\"open\nx \"${a\ny \"${ \"in\nz");
  EXPECT_EQ(lexed.diagnostics,
            "t.vesk:1:1: error: unterminated string literal\n"
            "t.vesk:2:3: error: unterminated string literal\n"
            "t.vesk:3:3: error: unterminated string literal\n"
            "t.vesk:3:7: error: unterminated string literal\n");
  EXPECT_EQ(spellings("\"open\nx \"${a\ny \"${ \"in\nz"),
            "<\" text:open \"> id:x <\" ${ id:a }$ \"> id:y <\" ${ <\" text:in \"> }$ \"> id:z");
  // The tokens after the line end are ordinary code, on a new line.
  const Token& x = lexed.tokens[3];
  // Index 3, because the first line yields the string start, its text and the end supplied at the
  // line break.
  EXPECT_EQ(x.text, "x");
  EXPECT_TRUE(x.newlineBefore);
  EXPECT_EQ(lexText("\"abc").diagnostics, "t.vesk:1:1: error: unterminated string literal\n");
}

TEST(VeskLexer, CommentsNestAndCountAsLineBreaks) {
  EXPECT_EQ(spellings("a /* x /* y */ z */ b // c\nd"), "id:a id:b id:d");
  Lexed lexed = lexText("a /* one\ntwo */ b c");
  EXPECT_TRUE(lexed.tokens[1].newlineBefore);   // b: the comment spans a line end
  EXPECT_FALSE(lexed.tokens[2].newlineBefore);  // c
  // The only closing mark ends the inner comment, so the outer one stays open and is reported
  // where it begins.
  EXPECT_EQ(lexText("a /* /* */").diagnostics, "t.vesk:1:3: error: unterminated block comment\n");
  // The shortest comment: the closing mark follows the opening one directly.
  EXPECT_EQ(spellings("/**/x"), "id:x");
}

// The emoji takes units 1 and 2 and the accented letter unit 3, so the closing quote is at 4. The
// comment runs from 6 to 14 with its own emoji counted as two, which puts x at 15. Counting bytes
// or code points would give other numbers.
TEST(VeskLexer, SpansCountUtf16Units) {
  // U+1F600 is two units, U+00E9 one; comments and strings count the same way.
  Lexed lexed = lexText("\"\xF0\x9F\x98\x80\xC3\xA9\" /* \xF0\x9F\x98\x80 */ x\n\xE4\xB8\xAD");
  EXPECT_EQ(lexed.tokens[0].span, (Span{0, 1}));    // "
  EXPECT_EQ(lexed.tokens[1].span, (Span{1, 4}));    // the text: three units
  EXPECT_EQ(lexed.tokens[2].span, (Span{4, 5}));    // "
  EXPECT_EQ(lexed.tokens[3].span, (Span{15, 16}));  // x
  EXPECT_EQ(lexed.diagnostics, "t.vesk:2:1: error: unexpected character U+4E2D\n");
}

TEST(VeskLexer, RunsOfAsciiInCommentsAndStringsCountAroundMultibyteCharacters) {
  // Comments and string texts skip runs of ASCII in blocks of 8 and 16
  // bytes: a multibyte character at each place across them keeps the units
  // counted and the text whole.
  const std::string characters[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
  // Growing the run from 0 to 34 letters moves the multibyte character over the block ends and
  // past two full blocks of 16, where a fast path and its remainder loop meet.
  for (int pad = 0; pad <= 34; ++pad) {
    for (const std::string& character : characters) {
      // Four UTF-8 bytes encode a code point above U+FFFF, which needs a surrogate pair; two or
      // three bytes make one unit.
      const std::int32_t units = character.size() == 4 ? 2 : 1;
      const std::string run(static_cast<std::size_t>(pad), 'a');
      const std::string tail = "$b\\t *\t";  // stops of the string and comment runs
      // Units up to the end of the tail, with 3 for the comment mark and its blank. With no
      // padding and a two-byte character that is 3 + 0 + 1 + 7 = 11: the line break is unit 11 and
      // x is unit 12. In the block form the blank and closing mark add 3, so x is at 14.
      const std::int32_t before = 3 + pad + units + static_cast<std::int32_t>(tail.size());
      SCOPED_TRACE("pad " + std::to_string(pad) + ", " + character);
      Lexed line = lexText("// " + run + character + tail + "\nx");
      EXPECT_EQ(line.diagnostics, "");
      EXPECT_EQ(line.tokens[0].span, (Span{before + 1, before + 2}));
      EXPECT_TRUE(line.tokens[0].newlineBefore);
      Lexed block = lexText("/* " + run + character + tail + " */x");
      EXPECT_EQ(block.diagnostics, "");
      EXPECT_EQ(block.tokens[0].span, (Span{before + 3, before + 4}));
      // The same run stands on both sides of the character, so the scan must also resume correctly
      // after it. The text covers 2 * pad + units from offset 1; the closing quote and a blank
      // then put x at 3 + 2 * pad + units.
      Lexed text = lexText("\"" + run + character + run + "\" x");
      EXPECT_EQ(text.diagnostics, "");
      EXPECT_EQ(text.tokens[1].text, run + character + run);
      EXPECT_EQ(text.tokens[1].span, (Span{1, 1 + 2 * pad + units}));
      EXPECT_EQ(text.tokens[3].span, (Span{3 + 2 * pad + units, 4 + 2 * pad + units}));
    }
  }
}

// Three bad characters in a row give one report and one ERROR token. Inside a string the bad bytes
// are dropped and the text token stays, here empty; inside a comment there is only the report. C0
// AF is an overlong form and ED A0 80 an encoded surrogate, both invalid in UTF-8.
TEST(VeskLexer, UnreadableTextIsReportedOncePerRun) {
  const struct {
    std::string text;
    std::string diagnostics;
    std::string tokens;
  } cases[] = {
      {"a #$^ b", "t.vesk:1:3: error: unexpected character '#'\n", "id:a ERROR id:b"},
      {"a \xFF\xFE b", "t.vesk:1:3: error: invalid UTF-8 byte sequence\n", "id:a ERROR id:b"},
      {"\"\xFF\"", "t.vesk:1:2: error: invalid UTF-8 byte sequence\n", "<\" text: \">"},
      {"// \xC0\xAF\n", "t.vesk:1:4: error: invalid UTF-8 byte sequence\n", ""},
      {"\"\xED\xA0\x80\"", "t.vesk:1:2: error: invalid UTF-8 byte sequence\n", "<\" text: \">"},
      {"a | b", "t.vesk:1:3: error: unexpected character '|'\n", "id:a ERROR id:b"},
      {"a .. b", "t.vesk:1:3: error: unexpected '..': a range is written 'from..<until'\n", "id:a ERROR id:b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lexText(c.text).diagnostics, c.diagnostics) << c.text;
    EXPECT_EQ(spellings(c.text), c.tokens) << c.text;
  }
  // A byte-order mark at the start is skipped; the offsets still count it.
  Lexed bom = lexText("\xEF\xBB\xBFx");
  EXPECT_EQ(bom.diagnostics, "");
  // The mark is one UTF-16 unit, so x starts at 1.
  EXPECT_EQ(bom.tokens[0].span, (Span{1, 2}));
}

// The texts stop inside strings, templates, a character literal, a comment or open braces; the
// lexer must still finish, and with a single end token.
TEST(VeskLexer, EveryTokenListEndsInOneEndOfFile) {
  for (const std::string text : {"", "\"", "\"${", "\"${\"${", "'", "/*", "a\n", "\"${ {"}) {
    Lexed lexed = lexText(text);
    // Fatal on failure, since back() on an empty vector is undefined.
    ASSERT_FALSE(lexed.tokens.empty()) << text;
    EXPECT_EQ(lexed.tokens.back().kind, TokenKind::EndOfFile) << text;
    int ends = 0;
    for (const Token& token : lexed.tokens) ends += token.kind == TokenKind::EndOfFile;
    EXPECT_EQ(ends, 1) << text;
  }
}

}  // namespace
}  // namespace vesk::compiler
