/*
 * Checks YamlReader through the token lines it gives and YamlEmitter through its text. read() and
 * last() turn a document into lines, with a failure as the closing one, so tokens and errors are
 * compared in the same way. The emitter is first held to an exact block layout, then its long
 * strings are read back through YamlReader, which ties the two together. Depth, code point and
 * byte limits are tested at or just past their edges.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/formats/tests/token_lines.hpp"
#include "runtime/formats/yaml_emitter.hpp"
#include "runtime/formats/yaml_reader.hpp"

namespace vesk::formats {
namespace {

std::vector<std::string> read(std::string_view input) { return testing::tokenLines<YamlReader>(input); }

// Unlike an XML read, a token read has no closing line for success, so the list can be empty and
// back() must be guarded.
std::string last(std::string_view input) {
  auto tokens = read(input);
  return tokens.empty() ? "" : tokens.back();
}

TEST(YamlReader, ResolvesPlainScalars) {
  struct Case {
    TokenKind kind;
    std::vector<const char*> texts;
  };
  // Words count in lower case, capitalised or upper case only, so yES is a string. A leading 0
  // means octal: 017 is an integer, but 09 has a digit octal lacks and stays a string. Infinity
  // and NaN need their leading dot, and 12:30 is not read as a base-60 number.
  const Case cases[] = {
      {TokenKind::ValueNull, {"", "~", "null", "Null", "NULL"}},
      {TokenKind::ValueTrue, {"y", "Y", "yes", "Yes", "YES", "on", "On", "ON", "true", "True", "TRUE"}},
      {TokenKind::ValueFalse, {"n", "N", "no", "No", "NO", "off", "Off", "OFF", "false", "False", "FALSE"}},
      {TokenKind::ValueNumberInt, {"0", "-0", "+12", "30", "1_000", "0x1F", "0b101", "017", "0o17"}},
      {TokenKind::ValueNumberFloat, {"1.0", "-.5", "1.", "1e5", "1.0E7", "-1.5e-3", ".inf", "-.Inf", ".NaN"}},
      {TokenKind::ValueString,
       {"yES", "nULL", "tRUE", "abc", "1.2.3", "09", "0x", "_1", ".", "-", "1e", "nan", "inf", "12:30"}},
  };
  for (const Case& c : cases) {
    for (const char* text : c.texts) {
      EXPECT_EQ(tokenKindName(resolvePlainScalar(text)), tokenKindName(c.kind)) << text;
    }
  }
}

// Quoting turns off the resolving of plain values: yes is a boolean, 'yes' a string. The block
// scalar keeps its final line feed, and the key n with nothing after it gets a null.
TEST(YamlReader, ReadsMappingsAndSequencesAsJsonTokens) {
  EXPECT_EQ(read("name: x\nlist:\n  - 1\n  - yes\n  - 'yes'\n  - \"null\"\n  - |\n    block\nempty: {}\nn:\n"),
            (std::vector<std::string>{"start_object", "field_name name", "value_string x", "field_name list",
                                      "start_array", "value_number_int 1", "value_true yes", "value_string yes",
                                      "value_string null", "value_string block\n", "end_array", "field_name empty",
                                      "start_object", "end_object", "field_name n", "value_null", "end_object"}));
  // Keys are member names as written, whatever a plain value of that text would be.
  EXPECT_EQ(read("{true: 1, 2: [], ~: b}"),
            (std::vector<std::string>{"start_object", "field_name true", "value_number_int 1", "field_name 2",
                                      "start_array", "end_array", "field_name ~", "value_string b", "end_object"}));
  EXPECT_EQ(read("--- 30\n..."), std::vector<std::string>{"value_number_int 30"});
}

// An alias is not replaced by what it refers to: b gives the marked string x, not 1. The space in
// "*x :" keeps the colon out of the alias name. Inside quotes the same signs are mere text and set
// no mark.
TEST(YamlReader, MarksAnchorsTagsAndAliases) {
  EXPECT_EQ(read("a: &x 1\nb: *x\nc: !!str 2\n&k d: 3\n*x : 4\ne: !t [1]\nf: \"&x *x !!str\"\n"),
            (std::vector<std::string>{"start_object", "field_name a", "value_number_int! 1", "field_name b",
                                      "value_string! x", "field_name c", "value_string! 2", "field_name! d",
                                      "value_number_int 3", "field_name! x", "value_number_int 4", "field_name e",
                                      "start_array!", "value_number_int 1", "end_array", "field_name f",
                                      "value_string &x *x !!str", "end_object"}));
}

TEST(YamlReader, FramesOneDocument) {
  EXPECT_EQ(last(""), "SYNTAX expected a YAML value @0:1:1");
  EXPECT_EQ(last("# only a comment\n"), "SYNTAX expected a YAML value @0:1:1");
  EXPECT_EQ(last("a: 1\n---\nb: 2\n"), "SYNTAX multiple YAML documents are not allowed @0:1:1");
  EXPECT_EQ(last("a: [1\n"), "SYNTAX while parsing a flow sequence, did not find expected ',' or ']' @6:2:1");
  EXPECT_EQ(last("[[1]: 2]").rfind("SYNTAX YAML mapping keys must be scalars", 0), 0u) << last("[[1]: 2]");
}

TEST(YamlReader, Limits) {
  // Each of the 128 levels gives a start and an end, so 256 tokens.
  EXPECT_EQ(read(std::string(128, '[') + std::string(128, ']')).size(), 256u);
  EXPECT_EQ(last(std::string(129, '[') + std::string(129, ']')),
            "LIMIT YAML nesting depth exceeds the maximum of 128 @128:1:129");
  std::string many = "\"" + std::string(kMaxYamlCodePoints - 2, 'a') + "\"";
  // The two quotes bring the string to the limit exactly. The comment added next holds no value
  // but still counts, and the failure points at the first code point past the limit.
  EXPECT_EQ(read(many).size(), 1u);
  many += "\n#";
  EXPECT_EQ(last(many), "SYNTAX YAML document exceeds the limit of 3145728 code points @3145728:1:3145729");
  // This input is over the code point limit as well; the byte limit must be the one reported.
  EXPECT_EQ(last(std::string(kMaxDocumentBytes + 1, ' ')), "LIMIT YAML input exceeds the byte limit @0:1:1");
}

std::string emitSample(const std::string& longText) {
  YamlEmitter e;
  e.beginObject();
  e.name("kind");
  e.string("a");
  e.name("needs quotes: yes");
  e.number(std::int32_t{1});
  e.name("list");
  e.beginArray();
  e.number(1.0e7);
  e.boolean(false);
  e.null();
  e.beginArray();
  e.endArray();
  e.beginObject();
  e.name("x");
  e.beginObject();
  e.endObject();
  e.name("y");
  e.beginArray();
  e.string("z");
  e.endArray();
  e.endObject();
  e.beginArray();
  e.number(std::int64_t{-2});
  e.endArray();
  e.endArray();
  e.name("text");
  e.string(longText);
  e.endObject();
  return e.take();
}

TEST(YamlEmitter, WritesBlockStyle) {
  // Empty containers stay on the line of their dash or name. The first member of an object in a
  // list shares the line of the dash and later members align with it; a list in a list gives two
  // dashes. No line feed follows the last line.
  EXPECT_EQ(emitSample("t"),
            "kind: \"a\"\n"
            "\"needs quotes: yes\": 1\n"
            "list:\n"
            "  - 1.0E7\n"
            "  - false\n"
            "  - null\n"
            "  - []\n"
            "  - x: {}\n"
            "    y:\n"
            "      - \"z\"\n"
            "  - - -2\n"
            "text: \"t\"");
  YamlEmitter root;
  root.beginArray();
  root.endArray();
  EXPECT_EQ(root.take(), "[]");
  // take() leaves the emitter ready for a new document, so the same one is used again.
  root.string("x");
  EXPECT_EQ(root.take(), "\"x\"");
}

TEST(YamlEmitter, LongAndMultiLineStringsReadBackExactly) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "word " + std::to_string(i) + "  \t\"\\\n\x01\xC3\xA9\xF0\x9F\x98\x80\xC2\x85";
  text += std::string(200, ' ') + std::string(200, 'x') + "\n";
  // YAML allows a key without an explicit "?" mark at most 1024 characters. The first key is over
  // that as it stands, the second once its control characters are escaped at four columns each
  // (1600); the other two are under it.
  const std::string keys[] = {std::string(2000, ' '), std::string(400, '\x01'), std::string(999, 'k'), "k"};
  const std::string samples[] = {text, " leading and trailing ", ""};
  for (std::size_t i = 0; i < std::size(samples); ++i) {
    const std::string& sample = samples[i];
    const std::string& key = keys[i % std::size(keys)];
    YamlEmitter e;
    e.beginArray();
    e.beginObject();
    e.name(key);
    e.string(sample);
    // The next key in the list is used, so the two names of the object differ and the three rounds
    // reach all four keys.
    e.name(keys[(i + 1) % std::size(keys)]);
    e.string(sample);
    e.endObject();
    e.endArray();
    const std::string yaml = e.take();
    // A continued line holds at most 80 columns and the escaped break.
    bool continued = false;
    for (std::size_t start = 0, end; start < yaml.size(); start = end + 1) {
      end = std::min(yaml.find('\n', start), yaml.size());
      if (continued) {
        // 81 is 80 columns plus the backslash that escapes the line break.
        EXPECT_LE(end - start, 81u) << yaml.substr(start, end - start);
      }
      // A backslash at the end of a line means that the string goes on in the next one, which is
      // then the line to measure.
      continued = end > start && yaml[end - 1] == '\\';
    }
    YamlReader reader(yaml);
    std::vector<std::string> texts;
    while (reader.next()) texts.emplace_back(reader.text());
    // The empty texts are the starts and ends of the array and the object, which carry none.
    EXPECT_EQ(texts, (std::vector<std::string>{"", "", key, sample, keys[(i + 1) % std::size(keys)], sample, "", ""}))
        << yaml;
  }
}

TEST(YamlEmitter, RefusesWhatYamlCannotHold) {
  YamlEmitter e;
  // A lone surrogate has no place in YAML here, though JsonWriter writes it as an escape.
  EXPECT_THROW(e.string("\xED\xA0\xBD"), FormatFailure);
  YamlEmitter deep;
  for (int i = 0; i < kMaxNestingDepth; ++i) deep.beginArray();
  EXPECT_THROW(deep.beginObject(), FormatFailure);
}

}  // namespace
}  // namespace vesk::formats
