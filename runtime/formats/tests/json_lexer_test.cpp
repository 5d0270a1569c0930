/*
 * Checks the lexer by turning its tokens into lines of text and comparing those with the expected
 * lines. A failure is a line too, the last one, made of its code, its message and
 * "@offset:line:column", so one comparison covers what went wrong and where. Where the decoded
 * text or its UTF-16 length matters, the tests drive a JsonLexer directly. The last two tests
 * cover documentBytes(), which prepares a document's bytes for the lexer.
 */
#include "runtime/formats/json_lexer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/base/utf16.hpp"
#include "runtime/formats/tests/token_lines.hpp"

namespace vesk::formats {
namespace {

std::vector<std::string> lex(std::string_view input) { return testing::tokenLines<JsonLexer>(input); }

// For input that reads to its end this is the last token's line, not an empty string, so callers
// compare the code as well.
std::string failureOf(std::string_view input) {
  auto tokens = lex(input);
  return tokens.empty() ? "" : tokens.back();
}

TEST(JsonLexer, ReadsEveryTokenKindWithNumbersAsWritten) {
  // "-0" stays an integer and "2.50" keeps its zero, while "1e2" is a float because of its
  // exponent alone.
  EXPECT_EQ(lex(R"({"a":[1,-0,2.50,1e2,-1.0E-7,true,false,null,"x"],"b":{}})"),
            (std::vector<std::string>{"start_object", "field_name a", "start_array", "value_number_int 1",
                                      "value_number_int -0", "value_number_float 2.50", "value_number_float 1e2",
                                      "value_number_float -1.0E-7", "value_true true", "value_false false",
                                      "value_null null", "value_string x", "end_array", "field_name b", "start_object",
                                      "end_object", "end_object"}));
  EXPECT_EQ(lex(" \t\r\n 30 \n"), std::vector<std::string>{"value_number_int 30"});
}

TEST(JsonLexer, DecodesEscapesAndKeepsLoneSurrogates) {
  struct Case {
    const char* input;
    std::string text;
    // UTF-16 units, not bytes: the last case is U+1F600 and U+00E9, six bytes but 2 + 1 = 3 units.
    std::size_t units;
  };
  const Case cases[] = {
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t", 8},
      {R"("\u00e9\u00C9")", "\xC3\xA9\xC3\x89", 2},
      {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80", 2},          // a pair makes one character
      {R"("\uD83Dx")", "\xED\xA0\xBDx", 2},                  // a lone high surrogate
      {R"("\uDE00\uD83D")", "\xED\xB8\x80\xED\xA0\xBD", 2},  // low then high: two lone units
      {"\"\xF0\x9F\x98\x80\xC3\xA9\"", "\xF0\x9F\x98\x80\xC3\xA9", 3},
  };
  for (const Case& c : cases) {
    JsonLexer lexer(c.input);
    ASSERT_TRUE(lexer.next()) << c.input;
    EXPECT_EQ(lexer.text(), c.text) << c.input;
    EXPECT_EQ(lexer.textUtf16Length(), c.units) << c.input;
  }
}

TEST(JsonLexer, LongStringsStopAtEverySpecialByteWhereverItSits) {
  // Runs of plain bytes are scanned many at a time: each special byte is
  // found at every offset of a long string.
  struct Special {
    std::string written;
    std::string read;  // empty: the string is refused
  };
  // An escape, a two-byte character, DEL, which may stand raw in a string, and a control
  // character, which may not.
  const Special specials[] = {{"\\n", "\n"}, {"\xC3\xA9", "\xC3\xA9"}, {"\x7F", "\x7F"}, {"\x01", ""}};
  for (const Special& special : specials) {
    for (std::size_t at = 0; at <= 40; ++at) {
      const std::string before(at, 'a');
      // The plain bytes come to 40 at every position, so with the special character each string
      // has 41 units.
      const std::string after(40 - at, 'b');
      const std::string input = "\"" + before + special.written + after + "\"";
      if (special.read.empty()) {
        // rfind() with position 0 asks whether the line starts with this text.
        EXPECT_EQ(failureOf(input).rfind("SYNTAX unexpected byte 0x01 in a string", 0), 0u) << at;
        // The opening quotation mark is byte 0, so the special byte sits at offset at + 1.
        EXPECT_NE(failureOf(input).find("@" + std::to_string(at + 1) + ":1:"), std::string::npos) << at;
        continue;
      }
      JsonLexer lexer(input);
      ASSERT_TRUE(lexer.next()) << at;
      EXPECT_EQ(lexer.text(), before + special.read + after) << at;
      EXPECT_EQ(lexer.textUtf16Length(), 41u) << at;
    }
  }
}

TEST(JsonLexer, RefusesWhatStrictJsonRefuses) {
  const char* cases[] = {
      "// c\n1",  "/* c */ 1",   "'a'",        "{a:1}", "{'a':1}",   "NaN",      "Infinity", "-Infinity",
      "01",       "-01",         "+1",         ".5",    "1.",        "1e",       "1e+",      "\"a\nb\"",
      "\"a\tb\"", "[1,]",        "{\"a\":1,}", "[,1]",  "{\"a\" 1}", "[1 2]",    "tru",      "nul",
      "\"\\x\"",  "\"\\u12G4\"", "\"abc",      "[1",    "{\"a\":",   "\"\xC3\"", "]",
  };
  for (const char* input : cases) {
    // Only the code is compared; the messages and places are checked in the next test.
    EXPECT_EQ(failureOf(input).rfind("SYNTAX ", 0), 0u) << input << " gave " << failureOf(input);
  }
}

TEST(JsonLexer, ReportsWhereSyntaxFails) {
  // Offsets count from 0, lines and columns from 1. With CR LF the offset grows by one but the
  // line and column stay; a lone CR starts a new line as well.
  EXPECT_EQ(failureOf("[1,\n  x]"), "SYNTAX unexpected character 'x' where a JSON value was expected @6:2:3");
  EXPECT_EQ(failureOf("[1,\r\n  x]"), "SYNTAX unexpected character 'x' where a JSON value was expected @7:2:3");
  EXPECT_EQ(failureOf("[1,\r x]"), "SYNTAX unexpected character 'x' where a JSON value was expected @5:2:2");
  // The place is that of the digit after the zero, not of the number's start.
  EXPECT_EQ(failureOf("{\"a\":01}"), "SYNTAX leading zeros are not allowed in a number @6:1:7");
  EXPECT_EQ(failureOf("1 x"), "SYNTAX unexpected character 'x' after the JSON value @2:1:3");
  EXPECT_EQ(failureOf("\xC3\xA9"), "SYNTAX unexpected byte 0xC3 where a JSON value was expected @0:1:1");
}

TEST(JsonLexer, FramesOneDocument) {
  // Failures about the document as a whole are thrown without a location, which shows as 0:1:1
  // even when the second value starts further on.
  EXPECT_EQ(failureOf(""), "SYNTAX expected a JSON value @0:1:1");
  EXPECT_EQ(failureOf(" \n\t "), "SYNTAX expected a JSON value @0:1:1");
  EXPECT_EQ(failureOf("1 2"), "SYNTAX multiple JSON documents are not allowed @0:1:1");
  EXPECT_EQ(failureOf("{} []"), "SYNTAX multiple JSON documents are not allowed @0:1:1");
  // A malformed second value is its own syntax error.
  EXPECT_EQ(failureOf("1 tru"), "SYNTAX unexpected end of input in the literal 'true' @5:1:6");
}

TEST(JsonLexer, NestingLimitIsOneHundredTwentyEight) {
  const std::string deepest = std::string(128, '[') + std::string(128, ']');
  EXPECT_EQ(lex(deepest).size(), 256u);
  // The first 128 brackets take offsets 0 to 127, so the refused one is at 128.
  EXPECT_EQ(failureOf(std::string(129, '[') + std::string(129, ']')),
            "LIMIT JSON nesting depth exceeds the maximum of 128 @128:1:129");
  std::string mixed;
  // Each round adds two levels and six bytes: 64 rounds make 128 levels and 384 bytes, so the next
  // '{' is refused at offset 384. Objects and arrays share one limit.
  for (int i = 0; i < 64; ++i) mixed += "{\"a\":[";
  EXPECT_EQ(failureOf(mixed + "{}"), "LIMIT JSON nesting depth exceeds the maximum of 128 @384:1:385");
}

TEST(JsonLexer, LengthLimitsAtTheirEdges) {
  EXPECT_EQ(lex(std::string(1000, '1')).size(), 1u);
  // The location is the number's first digit, after the '[', although the length is known only at
  // its end.
  EXPECT_EQ(failureOf("[" + std::string(1001, '1') + "]"),
            "LIMIT JSON number text exceeds the maximum length of 1000 @1:1:2");
  // "-0." adds three characters to the 998 digits, which makes 1001.
  EXPECT_EQ(failureOf("-0." + std::string(998, '5')),
            "LIMIT JSON number text exceeds the maximum length of 1000 @0:1:1");

  // The quotation marks are not part of the length, so this string has exactly the 1048576 units
  // allowed.
  const std::string longest = "\"" + std::string(1048576, 'a') + "\"";
  EXPECT_EQ(lex(longest).size(), 1u);
  EXPECT_EQ(failureOf("\"" + std::string(1048577, 'a') + "\""),
            "LIMIT JSON string exceeds the maximum length of 1048576 @0:1:1");
  // Counted in UTF-16 units: 524289 emoji are 1048578 units in fewer bytes than the limit.
  std::string emoji = "[\"";
  for (int i = 0; i < 524289; ++i) emoji += "\xF0\x9F\x98\x80";
  EXPECT_EQ(failureOf(emoji + "\"]"), "LIMIT JSON string exceeds the maximum length of 1048576 @1:1:2");
  // A name has the same limit as a string value but its own message.
  EXPECT_EQ(failureOf("{\"" + std::string(1048577, 'k') + "\":1}"),
            "LIMIT JSON member name exceeds the maximum length of 1048576 @1:1:2");
}

TEST(JsonLexer, DocumentByteLimitIsCheckedFirst) {
  // The two quotation marks make up the difference, so the input has exactly kMaxDocumentBytes
  // bytes.
  std::string exact = "\"" + std::string(kMaxDocumentBytes - 2, ' ') + "\"";
  EXPECT_EQ(lex(exact).size(), 1u);
  // White space after the value counts as well: this one space takes the input over the limit.
  exact += ' ';
  EXPECT_EQ(failureOf(exact), "LIMIT JSON input exceeds the byte limit @0:1:1");
  // Bytes, not characters: a malformed document over the limit is not read.
  EXPECT_EQ(failureOf(std::string(kMaxDocumentBytes + 1, '[')), "LIMIT JSON input exceeds the byte limit @0:1:1");
}

TEST(DocumentBytes, LoneSurrogatesBecomeQuestionMarks) {
  // The literal is split because "\x80b" would be read as one longer hexadecimal escape. The high
  // and low surrogates are encoded separately, three bytes each, and become two question marks,
  // not one joined character.
  EXPECT_EQ(documentBytes("\"a\xED\xA0\xBD\xED\xB8\x80"
                          "b\""),
            "\"a??b\"");
  // U+D7FF and U+E000 are the neighbours of the surrogate range, and U+D7FF shares the lead byte
  // 0xED with the surrogates, so a test of that byte alone would replace it wrongly.
  const std::string kept = "\"\xED\x9F\xBF\xF0\x9F\x98\x80\xEE\x80\x80\"";  // U+D7FF, U+1F600, U+E000
  EXPECT_EQ(documentBytes(kept), kept);
  const std::string document = documentBytes("\"\xED\xA0\xBD\"");  // the lexer reads it in place
  JsonLexer lexer(document);
  ASSERT_TRUE(lexer.next());
  EXPECT_EQ(lexer.text(), "?");
}

TEST(DocumentBytes, UnitsGiveTheBytesOfTheirUtf8) {
  // Runs of ASCII long enough for the word-wide path, broken by every width
  // of character and by lone surrogates at the start, inside and at the end.
  const std::u16string texts[] = {
      u"",
      u"plain ascii text that is long",
      u"caf\u00e9 au lait, na\u00efve r\u00e9sum\u00e9",
      u"\u20ac\uffff\ud7ff\ue000 and more ascii",
      u"emoji \U0001F600 inside, \U0001F600",
      u"\xD800lone high first",
      u"lone low \xDC00 inside",
      u"reversed \xDC00\xD800 pair",
      u"ends with a high \xD83D",
      u"abc\x0001\x001F\x007F\x0080",
      // Sixteen-unit blocks: ASCII throughout, then a unit above 0x7F at
      // the block's last place, one whose low byte alone looks ASCII, and
      // a pair across two blocks.
      u"0123456789abcdef0123456789abcdef",
      u"0123456789abcde\x0080 and the rest",
      u"0123456789abcde\x0100f then ascii",
      u"0123456789abcdefghijklmnopqrstu\U0001F600 after thirty-one",
  };
  for (const std::u16string& text : texts) {
    // Names the text in a failure message, as the comparison is the same line for all of them.
    SCOPED_TRACE(core::toUtf8(text));
    // The expected bytes are not written out: the UTF-16 overload must agree with the UTF-8 one on
    // the same text, lone surrogates included.
    EXPECT_EQ(documentBytes(std::u16string_view(text)), documentBytes(core::toUtf8(text)));
  }
}

}  // namespace
}  // namespace vesk::formats
