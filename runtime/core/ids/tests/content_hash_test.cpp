/*
 * Tests content hashes as values, the naming of identity versions, and the hasher that digests a
 * domain, a version and a payload. A counting byte pattern and its hexadecimal text serve as a
 * matching pair, so construction, parsing and printing can be checked against each other. Failures
 * are caught as objects, which lets the tests compare exact messages, host type names and causes.
 * The hasher is held to fixed digests, so a change in its input layout shows up here.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/ids/content_hash.hpp"
#include "runtime/core/ids/identity_version.hpp"

namespace vesk::core::ids {
namespace {

// The text of counting(): bytes 0 to 31 as two digits each. It must contain letters, or the test
// of upper and lower case would prove nothing.
const std::string kDigits = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

ContentHash::Bytes counting() {
  ContentHash::Bytes bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// Runs the body and returns the message of its failure. The marker text for a body that succeeds
// keeps that case apart from a failure with an empty message.
template <class Body>
std::string messageOf(Body&& body) {
  FailurePtr failure = failureOf(body);
  return failure ? failure->messageText() : "<no failure>";
}

TEST(ContentHash, OfCopiesExactlyThirtyTwoBytes) {
  const ContentHash::Bytes source = counting();
  std::vector<std::uint8_t> input(source.begin(), source.end());
  ContentHash hash = ContentHash::of(input);
  input[0] = 0xff;  // a later change to the caller's array does not reach the hash
  EXPECT_EQ(hash.bytes(), counting());
  EXPECT_EQ(hash.toString(), kDigits);

  // Empty input and the two sizes on either side of 32, so neither truncation nor padding can pass
  // unnoticed.
  for (std::size_t size : {0u, 31u, 33u}) {
    std::vector<std::uint8_t> wrong(size, 1);
    FailurePtr failure = failureOf([&] { ContentHash::of(wrong); });
    ASSERT_TRUE(failure) << size;
    EXPECT_EQ(failure->toString(), "java.lang.IllegalArgumentException: content hash must contain exactly 32 bytes");
  }
}

TEST(ContentHash, ParseAcceptsEitherCaseAndPrintsLowerCase) {
  std::string upper = kDigits;
  // The cast to unsigned char matters because std::toupper is undefined for negative values other
  // than EOF, which a signed char could give.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Guards the test itself: if upper-casing changed nothing, the parse below would only repeat the
  // lower-case one.
  ASSERT_NE(upper, kDigits);
  EXPECT_EQ(ContentHash::parse(upper).toString(), kDigits);
  EXPECT_EQ(ContentHash::parse(kDigits), ContentHash(counting()));
}

TEST(ContentHash, ParseFailures) {
  const std::string length = "content hash must contain exactly 64 hexadecimal characters";
  const std::string nonHex = "content hash contains a non-hexadecimal character";
  // The last two rows pin down that length is counted in characters. Counting bytes would swap
  // their results: 63 digits plus the two-byte character make 65 bytes, and 62 digits plus it make
  // 64.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"", length},
      {kDigits.substr(0, 63), length},
      {kDigits + "0", length},
      {"g" + kDigits.substr(1), nonHex},
      {kDigits.substr(0, 63) + "g", nonHex},
      {kDigits.substr(0, 31) + " " + kDigits.substr(32), nonHex},
      // 64 characters, one of them two bytes long in UTF-8.
      {kDigits.substr(0, 63) + "\xC3\xA9", nonHex},
      // 63 characters whose UTF-8 form has 64 bytes.
      {kDigits.substr(0, 62) + "\xC3\xA9", length},
  };
  for (const auto& c : cases) EXPECT_EQ(messageOf([&] { ContentHash::parse(c.text); }), c.message) << c.text;
}

TEST(ContentHash, NonHexadecimalFailureCarriesTheDigitConversionAsCause) {
  FailurePtr failure = failureOf([] { ContentHash::parse("g" + kDigits.substr(1)); });
  ASSERT_TRUE(failure);
  ASSERT_TRUE(failure->cause());
  EXPECT_EQ(failure->cause()->hostTypeName(), "java.lang.NumberFormatException");
  // The quoted text is the offending digit alone, not the whole input.
  EXPECT_NE(failure->cause()->messageText().find("\"g\""), std::string::npos) << failure->cause()->messageText();
}

// Bytes 0x7f and 0x80 are 127 and 128 unsigned, but 127 and -128 signed, so a signed comparison
// would reverse the first two results.
TEST(ContentHash, OrderIsUnsignedBytewise) {
  ContentHash::Bytes low{}, high{};
  low[5] = 0x7f;
  high[5] = 0x80;
  EXPECT_LT(ContentHash(low).compareTo(ContentHash(high)), 0);
  EXPECT_GT(ContentHash(high).compareTo(ContentHash(low)), 0);
  EXPECT_EQ(ContentHash(low).compareTo(ContentHash(low)), 0);
  // The first differing byte decides, whatever follows.
  ContentHash::Bytes early{}, late{};
  // At index 0 the bytes are 1 and 0, which settles the order before the 0xff at index 31 is
  // reached.
  early[0] = 1;
  late[31] = 0xff;
  EXPECT_GT(ContentHash(early).compareTo(ContentHash(late)), 0);
  // Same order as the lower-case texts.
  EXPECT_LT(ContentHash(low).toString(), ContentHash(high).toString());
}

// The code starts at 1 and for each byte multiplies by 31 and adds the byte, wrapping at 32 bits.
// For 32 zero bytes that leaves 31 to the power 32, which wraps to 2111290369. In the last case
// each 0xff adds -1, not 255.
TEST(ContentHash, HashCodeIsThePolynomialOverSignedBytes) {
  ContentHash::Bytes zeros{}, ones{};
  ones.fill(0xff);
  EXPECT_EQ(ContentHash(zeros).hashCode(), 2111290369);
  EXPECT_EQ(ContentHash(counting()).hashCode(), -2052482031);
  EXPECT_EQ(ContentHash(ones).hashCode(), -1824556543);

  std::unordered_set<ContentHash> set{ContentHash(zeros), ContentHash::parse(kDigits)};
  // A hash parsed from text must be found through one built from bytes, which takes both equal
  // values and equal hash codes.
  EXPECT_EQ(set.count(ContentHash(counting())), 1u);
  EXPECT_EQ(set.count(ContentHash(ones)), 0u);
}

TEST(IdentityVersion, NumbersNamesAndText) {
  CoreIdentityVersion version(CoreSchemaVersion::V22, LanguageSemanticsVersion::V15);
  // The number is the ordinal plus one: V22 has ordinal 21.
  EXPECT_EQ(number(version.schema()), 22);
  EXPECT_EQ(number(version.semantics()), 15);
  EXPECT_EQ(number(CoreSchemaVersion::V1), 1);
  EXPECT_EQ(enumName(CoreSchemaVersion::V10), "V10");
  EXPECT_EQ(version.toString(), "CoreIdentityVersion[schema=V22, semantics=V15]");
  EXPECT_NE(version, CoreIdentityVersion(CoreSchemaVersion::V21, LanguageSemanticsVersion::V15));
}

// Expected digests computed with an independent SHA-256 over the documented
// input: domain bytes, then schema, semantics and payload length big-endian.
TEST(ContentHasher, HashesDomainVersionLengthAndPayload) {
  const CoreIdentityVersion current(CoreSchemaVersion::V22, LanguageSemanticsVersion::V15);
  // The explicit length keeps the closing NUL in the string: 22 visible characters plus one.
  // Construction from the literal alone would stop before it.
  const std::string member("vesk:runtime:member:v1\0", 23);
  const std::string constructor("vesk:runtime:constructor:v1\0", 28);
  // The payload "abc" puts 00 00 00 03 in the length field. In the last row domain and payload are
  // empty, so only twelve bytes are hashed: 00 00 00 01 twice, then 00 00 00 00.
  const struct {
    std::string domain;
    CoreIdentityVersion version;
    std::string payload;
    const char* expected;
  } cases[] = {
      // domain, 00 00 00 16 00 00 00 0F 00 00 00 00
      {member, current, "", "d22cf3837227b76dd3f851c34ee204cb75e8178886a4a12c47550b91ff0b34c7"},
      {constructor, current, "abc", "3f1470fbcbefc80dabbd57d2b0c55b496ca8bd9d2acd1c51d4bb8ae378d2df03"},
      {"", CoreIdentityVersion(CoreSchemaVersion::V1, LanguageSemanticsVersion::V1), "",
       "82f794f57c8a954448672b791dddf7d8189e0dff6322336c713716678d06c0a9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ContentHasher::hash(c.domain, c.version, bytesOf(c.payload)).toString(), c.expected) << c.payload;
  }
  // The final NUL of a domain is hashed: without it the hash differs.
  EXPECT_NE(ContentHasher::hash("vesk:runtime:member:v1", current, {}).toString(), cases[0].expected);
}

TEST(ContentHasher, DomainMustBeAscii) {
  const CoreIdentityVersion current(CoreSchemaVersion::V22, LanguageSemanticsVersion::V15);
  EXPECT_EQ(messageOf([&] { ContentHasher::hash("caf\xC3\xA9", current, {}); }), "content hash domain must be ASCII");
  // A question mark is itself ASCII and must pass, so it cannot be taken as the sign of a
  // character that failed to convert.
  EXPECT_EQ(messageOf([&] { ContentHasher::hash("what?", current, {}); }), "<no failure>");
}

}  // namespace
}  // namespace vesk::core::ids
