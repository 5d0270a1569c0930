/*
 * Checks the bytes CanonicalWriter produces by running small lambdas against fresh writers and
 * comparing the whole buffer with a literal byte list. Text that is not valid UTF-8 must throw and
 * leave earlier output as it was, and a writer whose bytes were taken must be usable again from an
 * empty state. The last test ties definitionGroupId to a fixed digest, so a change in the hashed
 * prefix fails even if the token format stays the same.
 */
#include "runtime/core/encoding/canonical_writer.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>

#include "runtime/core/encoding/group_id.hpp"
#include "runtime/core/encoding/tests/encoding_fixtures.hpp"
#include "runtime/core/ids/content_hash.hpp"

namespace vesk::core::encoding {
namespace {

using testing::Bytes;

// The writer passed to write starts empty, so expected is the complete output and a stray extra
// byte fails the row.
struct TokenCase {
  const char* name;
  std::function<void(CanonicalWriter&)> write;
  Bytes expected;
};

TEST(CanonicalWriterTest, TokensAreTagPlusBigEndianPayload) {
  // Length fields count UTF-8 bytes, not characters: the euro sign is one character but writes
  // length 3. Negative numbers use two's complement, so -1 becomes four 0xFF bytes. A double
  // travels as the bit pattern of a long: 1.0 is 0x3FF0000000000000.
  const std::vector<TokenCase> cases = {
      {"empty symbol", [](CanonicalWriter& w) { w.writeTag(""); }, {0x01, 0, 0, 0, 0}},
      {"empty string", [](CanonicalWriter& w) { w.writeString(""); }, {0x05, 0, 0, 0, 0}},
      {"symbol callable",
       [](CanonicalWriter& w) { w.writeTag("callable"); },
       {0x01, 0, 0, 0, 8, 'c', 'a', 'l', 'l', 'a', 'b', 'l', 'e'}},
      {"true", [](CanonicalWriter& w) { w.writeBoolean(true); }, {0x02, 0x01}},
      {"false", [](CanonicalWriter& w) { w.writeBoolean(false); }, {0x02, 0x00}},
      {"int -1", [](CanonicalWriter& w) { w.writeInt(-1); }, {0x03, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"int 1", [](CanonicalWriter& w) { w.writeInt(1); }, {0x03, 0, 0, 0, 1}},
      {"int min", [](CanonicalWriter& w) { w.writeInt(INT32_MIN); }, {0x03, 0x80, 0, 0, 0}},
      {"long 1", [](CanonicalWriter& w) { w.writeLong(1); }, {0x04, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"double 1.0",
       [](CanonicalWriter& w) { w.writeLong(std::bit_cast<std::int64_t>(1.0)); },
       {0x04, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
      {"euro sign counts bytes",
       [](CanonicalWriter& w) { w.writeString("\u20AC"); },
       {0x05, 0, 0, 0, 3, 0xE2, 0x82, 0xAC}},
      {"supplementary character",
       [](CanonicalWriter& w) { w.writeString("\U0001F600"); },
       {0x05, 0, 0, 0, 4, 0xF0, 0x9F, 0x98, 0x80}},
      {"bytes",
       [](CanonicalWriter& w) {
         w.writeBytes(Bytes{0x00, 0xFF});
       },
       {0x06, 0, 0, 0, 2, 0x00, 0xFF}},
      {"payload without tag", [](CanonicalWriter& w) { w.writeIntPayload(0x01020304); }, {1, 2, 3, 4}},
      {"chained",
       [](CanonicalWriter& w) { w.writeBoolean(true).writeInt(2).writeTag("a"); },
       {0x02, 1, 0x03, 0, 0, 0, 2, 0x01, 0, 0, 0, 1, 'a'}},
  };
  for (const auto& c : cases) {
    CanonicalWriter writer;
    c.write(writer);
    EXPECT_EQ(writer.bytes(), c.expected) << c.name;
  }
}

TEST(CanonicalWriterTest, InvalidUnicodeFailsAndWritesNothing) {
  // The byte sequences break UTF-8 in different ways: ED A0 80 would be the surrogate U+D800, C0
  // AF spells a slash in two bytes instead of one, and F4 90 80 80 would be U+110000, one past the
  // last code point.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"unpaired high surrogate at the end", std::string("ab\xED\xA0\x80", 5)},
      {"unpaired low surrogate", std::string("\xED\xB0\x80", 3)},
      {"surrogate pair in three-byte halves", std::string("\xED\xA0\xBD\xED\xB8\x80", 6)},
      {"overlong slash", std::string("\xC0\xAF", 2)},
      {"overlong three bytes", std::string("\xE0\x80\xAF", 3)},
      {"above U+10FFFF", std::string("\xF4\x90\x80\x80", 4)},
      {"stray continuation byte", std::string("abcdefgh\x80", 9)},
      {"truncated sequence", std::string("\xE2\x82", 2)},
      {"invalid lead byte", std::string("\xFF", 1)},
  };
  for (const auto& [name, text] : cases) {
    CanonicalWriter writer;
    writer.writeInt(7);
    // This is a copy, taken after five bytes are already in the buffer, so a writer that cleared
    // everything on failure would also be caught.
    const Bytes before = writer.bytes();
    for (int kind = 0; kind < 2; ++kind) {
      try {
        kind == 0 ? writer.writeString(text) : writer.writeTag(text);
        ADD_FAILURE() << name << ": accepted";
      } catch (const InvalidArgumentFailure& failure) {
        EXPECT_EQ(failure.messageText(), "value is not valid Unicode") << name;
        // ASSERT leaves the test here on a null cause, before the next line dereferences it.
        ASSERT_NE(failure.cause(), nullptr) << name;
        EXPECT_NE(dynamic_cast<const MalformedInputFailure*>(failure.cause().get()), nullptr) << name;
      }
      // A tag or length written ahead of the Unicode check would show up here. The second pass,
      // with writeTag, starts from the same buffer.
      EXPECT_EQ(writer.bytes(), before) << name;
    }
  }
}

TEST(CanonicalWriterTest, TakeBytesLeavesTheWriterEmpty) {
  CanonicalWriter writer;
  writer.writeInt(1);
  // Five bytes are one tag byte plus the four payload bytes of an int.
  EXPECT_EQ(writer.takeBytes().size(), 5u);
  EXPECT_EQ(writer.size(), 0u);
  writer.writeBoolean(false);
  EXPECT_EQ(writer.bytes(), (Bytes{0x02, 0x00}));
}

// The expected digests are SHA-256 over the concatenated input, computed apart
// from this code base.
TEST(GroupIdTest, GroupIdsHashTheDomainWithItsNulTheVersionAndThePayload) {
  // The visible text has 18 characters; the trailing NUL is the 19th and belongs to the hashed
  // input, so the constant must be built with a length that keeps it.
  EXPECT_EQ(kDefinitionGroupDomain.size(), 19u);
  EXPECT_EQ(kDefinitionGroupDomain.back(), '\0');
  // Empty payload: SHA-256("vesk:core:group:v1\0" 00000016 0000000F 00000000).
  EXPECT_EQ(definitionGroupId({}).toString(), "7445b35a713fbbee8f5739b8f6809580ad18c25c4dbe686365e943807a8a6cc3");
}

}  // namespace
}  // namespace vesk::core::encoding
