/*
 * Feeds call sequences to JsonWriter and compares what take() returns, byte for byte, with a
 * literal or with the output of a second writer given the same content as UTF-8. One test also
 * reads the text back through JsonLexer, and one hands the storage of a finished document to a new
 * writer. The nesting test expects a FormatFailure instead of a text.
 */
#include "runtime/formats/json_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "runtime/core/base/utf16.hpp"
#include "runtime/formats/json_lexer.hpp"

namespace vesk::formats {
namespace {

TEST(JsonWriter, WritesCompactDocuments) {
  JsonWriter w;
  w.beginObject();
  w.name("kind");
  w.string("a");
  w.name("list");
  w.beginArray();
  w.number(std::int32_t{-5});
  // This is 2^53 + 1, which a double cannot hold: on a way through double it would come out as
  // 9007199254740992.
  w.number(std::int64_t{9007199254740993});
  w.boolean(true);
  w.null();
  w.beginArray();
  w.endArray();
  w.beginObject();
  w.endObject();
  w.endArray();
  w.name("version");
  w.null();
  w.endObject();
  EXPECT_EQ(w.take(), R"({"kind":"a","list":[-5,9007199254740993,true,null,[],{}],"version":null})");
}

TEST(JsonWriter, NumbersUseTheHouseNumberText) {
  struct Case {
    double value;
    const char* text;
  };
  // The values sit on both sides of the switch to an exponent: 1234567.0 and 0.001 stay plain,
  // 1.0e7 and 1.0e-4 do not.
  const Case cases[] = {
      {1.0e7, "1.0E7"}, {1234567.0, "1234567.0"}, {0.001, "0.001"}, {1.0e-4, "1.0E-4"},
      {0.0, "0.0"},     {-0.0, "-0.0"},           {2.5, "2.5"},     {1.7976931348623157e308, "1.7976931348623157E308"}};
  for (const Case& c : cases) {
    JsonWriter w;
    w.number(c.value);
    EXPECT_EQ(w.take(), c.text);
  }
  JsonWriter w;
  w.beginArray();
  // A float is written from its own shortest digits; widened to double first, 0.1f would print as
  // 0.10000000149011612.
  w.number(0.1f);
  w.number(1.0e10f);
  w.endArray();
  EXPECT_EQ(w.take(), "[0.1,1.0E10]");
}

TEST(JsonWriter, EscapesExactlyTheRequiredCharacters) {
  JsonWriter w;
  w.beginObject();
  w.name("q\"b\\");
  // The last three bytes are U+D7FF, just below the surrogates: it shares their lead byte ED, yet
  // must pass unescaped, as must DEL.
  w.string("\"\\\t\x1F/\xC3\xA9\b\f\n\r\x01\x7F\xF0\x9F\x98\x80\xED\x9F\xBF");
  w.endObject();
  EXPECT_EQ(w.take(),
            "{\"q\\\"b\\\\\":\"\\\"\\\\\\t\\u001F/\xC3\xA9\\b\\f\\n\\r\\u0001\x7F\xF0\x9F\x98\x80\xED\x9F\xBF\"}");
}

TEST(JsonWriter, LoneSurrogatesAreEscapedAndReadBack) {
  // The literal is split because a hex escape takes in every hex digit after it, and the letter b
  // is one.
  const std::string lone =
      "a\xED\xA0\xBD"
      "b\xED\xB8\x80";  // U+D83D and U+DE00, apart
  JsonWriter w;
  w.string(lone);
  const std::string text = w.take();
  EXPECT_EQ(text, "\"a\\uD83Db\\uDE00\"");
  JsonLexer lexer(text);
  ASSERT_TRUE(lexer.next());
  EXPECT_EQ(lexer.text(), lone);
}

// Guest texts (strings and member names) are written from their UTF-16
// units: the bytes must be those of the UTF-8 path, escapes (and the extra
// room a \uXXXX escape takes) included.
TEST(JsonWriter, Utf16StringsWriteTheBytesOfTheirUtf8) {
  const std::u16string texts[] = {
      u"",
      u"plain",
      u"\"\\\t\x1F/\u00e9\b\f\n\r\x01\x7F\U0001F600\ud7ff\ue000\uffff",
      u"\x01\x02\x03\x04\x05\x06\x07\x0B\x0E\x0F",  // every unit escaped at six bytes
      u"a\xD83D"
      u"b\xDE00",
      u"\xDE00\xD83D",
      u"ends high \xD83D",
      u"\u20ac\u0800\u07ff\u0080",
      // Longer than the writer's first storage, escapes far apart and close together.
      std::u16string(300, u'a') + u"\x01" + std::u16string(300, u'\u00e9') + std::u16string(300, u'\x1F'),
  };
  for (const std::u16string& text : texts) {
    SCOPED_TRACE(core::toUtf8(text));
    JsonWriter units;
    units.beginArray();
    // Written twice so that the text stands both first and after a comma; the two names below do
    // the same for members.
    units.utf16String(text);
    units.utf16String(text);
    units.beginObject();
    units.name(text);
    units.utf16String(text);
    units.name(text);
    units.null();
    units.endObject();
    units.endArray();
    JsonWriter bytes;
    bytes.beginArray();
    bytes.string(core::toUtf8(text));
    bytes.string(core::toUtf8(text));
    bytes.beginObject();
    bytes.name(core::toUtf8(text));
    bytes.string(core::toUtf8(text));
    bytes.name(core::toUtf8(text));
    bytes.null();
    bytes.endObject();
    bytes.endArray();
    EXPECT_EQ(units.take(), bytes.take());
  }
}

// A writer handed the storage of an earlier document writes only its own.
TEST(JsonWriter, StorageHandedOnKeepsNoEarlierText) {
  JsonWriter first;
  first.beginArray();
  for (int i = 0; i < 1000; ++i) first.string("earlier");
  first.endArray();
  std::string storage = first.take();
  // The text is 10001 bytes: 1000 strings of 9 bytes with their quotes, 999 commas and two
  // brackets.
  ASSERT_GT(storage.size(), 1000u);
  JsonWriter second(std::move(storage));
  second.beginObject();
  second.name("a");
  second.number(std::int32_t{1});
  second.endObject();
  EXPECT_EQ(second.take(), R"({"a":1})");
}

TEST(JsonWriter, NestingOverTheLimitFails) {
  JsonWriter w;
  // Arrays and objects count towards one depth, so an object is refused after 128 arrays.
  for (int i = 0; i < kMaxNestingDepth; ++i) w.beginArray();
  try {
    w.beginObject();
    FAIL() << "the 129th container was opened";
  } catch (const FormatFailure& failure) {
    EXPECT_EQ(failure.suffix(), "WRITE");
    EXPECT_EQ(failure.path(), "$");
    EXPECT_EQ(failure.location(), Location{});
  }
}

}  // namespace
}  // namespace vesk::formats
