/*
 * Tests the ids of definitions, groups, occurrences and builtin types, and the references that
 * resolve to them. Parsing is checked from both ends: accepted texts must print back in canonical
 * form, and refused texts must fail with the message of the first check they break. Ordering tests
 * pick values for which a plausible wrong comparison, by text, signed byte or UTF-8 byte, would
 * give the opposite answer. The reference tests build links through their factories and resolve
 * them against an owner and a stand-alone existence test.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/ids/definition_reference.hpp"

namespace vesk::core::ids {
namespace {

// In lower case, as ids print it, and with letters among its digits, so that upper(H) is a
// different text for the same group.
const std::string H = "3f1470fbcbefc80dabbd57d2b0c55b496ca8bd9d2acd1c51d4bb8ae378d2df03";

// The bytes between the first and the thirty-second stay zero, so groups made from different first
// bytes are distinct and ordered by that byte.
DefinitionGroupId groupOf(std::uint8_t first, std::uint8_t last = 0) {
  ContentHash::Bytes bytes{};
  bytes[0] = first;
  bytes[31] = last;
  return DefinitionGroupId(ContentHash(bytes));
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Covers the ends of the member range, 0 and 2147483647, the largest 32-bit signed value. The
// upper-case row shows that the spelling of the input is not kept: the id prints in lower case.
TEST(DefinitionId, ParseAcceptsCanonicalTextsAndRoundTrips) {
  const struct {
    std::string text;
    std::int32_t member;
    std::string canonical;
  } cases[] = {
      {H + ":0", 0, H + ":0"},        {H + ":7", 7, H + ":7"},
      {H + ":10", 10, H + ":10"},     {H + ":2147483647", 2147483647, H + ":2147483647"},
      {upper(H) + ":5", 5, H + ":5"},
  };
  for (const auto& c : cases) {
    DefinitionId id = DefinitionId::parse(c.text);
    EXPECT_EQ(id.member(), c.member) << c.text;
    EXPECT_EQ(id.group().toString(), H);
    EXPECT_EQ(id.toString(), c.canonical);
    EXPECT_EQ(DefinitionId::parse(id.toString()), id);
  }
}

// The checks run in the order shape, form of the member index, hash digits, range. A text with two
// faults reports the earlier one, which the rows starting with gHash pin down.
TEST(DefinitionId, ParseFailuresInOrderOfTheChecks) {
  // The shape demands a single colon, with exactly 64 characters before it. A group text one digit
  // short or long moves the colon to position 63 or 65, and a second colon is refused even when
  // the first is in place.
  const std::string shape = "definition id must contain a group hash and member index";
  const std::string member = "definition member index must be a canonical non-negative integer";
  const std::string hex = "content hash contains a non-hexadecimal character";
  // 2147483648 is the first value beyond the range. It is canonical in form, so it passes the
  // member check and fails only when converted.
  const std::string range = "definition member index exceeds the supported range";
  const std::string gHash = "g" + H.substr(1);
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {H + ":2147483648", range},
      {H + ":99999999999", range},
      {H + ":00", member},
      {H + ":01", member},
      {H + ":+1", member},
      {H + ":-1", member},
      {H + ": 1", member},
      {H + ":1 ", member},
      {H + ":", member},
      {H.substr(1) + ":1", shape},
      {H + "0:1", shape},
      {H + ":1:2", shape},
      {H, shape},
      {"", shape},
      {":" + H, shape},
      {gHash + ":1", hex},
      // The member form is checked before the hash digits, the range after them.
      {gHash + ":01", member},
      {gHash + ":99999999999", hex},
      // Positions count characters: a two-byte character keeps the colon at 64.
      {"\xC3\xA9" + H.substr(1) + ":1", hex},
  };
  for (const auto& c : cases) {
    FailurePtr failure = failureOf([&] { DefinitionId::parse(c.text); });
    ASSERT_TRUE(failure) << c.text;
    EXPECT_EQ(failure->hostTypeName(), "java.lang.IllegalArgumentException") << c.text;
    EXPECT_EQ(failure->messageText(), c.message) << c.text;
  }
}

// The cause quotes only the member part, not the whole id.
TEST(DefinitionId, RangeFailureCarriesTheNumberConversionAsCause) {
  FailurePtr failure = failureOf([] { DefinitionId::parse(H + ":2147483648"); });
  ASSERT_TRUE(failure && failure->cause());
  EXPECT_EQ(failure->cause()->toString(), "java.lang.NumberFormatException: For input string: \"2147483648\"");
}

// Judges the form alone: twenty nines are canonical although no member index can be that large.
// That leaves the range to parse(), which reports it with a message of its own.
TEST(DefinitionId, CanonicalMemberIndex) {
  const std::pair<std::string, bool> cases[] = {
      {"0", true},   {"1", true},   {"10", true},  {"99999999999999999999", true},
      {"", false},   {"00", false}, {"01", false}, {"-1", false},
      {"+1", false}, {"1a", false}, {" 1", false}, {"\xD9\xA1", false},  // ARABIC-INDIC DIGIT ONE is not an ASCII digit
  };
  for (const auto& [text, canonical] : cases) EXPECT_EQ(DefinitionId::isCanonicalMemberIndex(text), canonical) << text;
}

// Code that builds an id from numbers bypasses the parser, so the constructor has to refuse
// negative members itself.
TEST(DefinitionId, ConstructorRefusesNegativeMembers) {
  FailurePtr failure = failureOf([] { DefinitionId(groupOf(1), -1); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->toString(), "java.lang.IllegalArgumentException: definition member index must not be negative");
}

TEST(DefinitionId, OrdersByUnsignedGroupBytesThenMemberNumerically) {
  // Compared as text, ":10" comes before ":2" because '1' is below '2'; the ids must order the
  // other way round.
  const DefinitionId two(groupOf(1), 2), ten(groupOf(1), 10);
  EXPECT_LT(two.compareTo(ten), 0);
  EXPECT_GT(two.toString(), ten.toString());  // although its text sorts after
  // The group decides first, so member 9 of the lower group still precedes member 0 of the higher
  // one. Signed bytes would put 0x80 below 0x7f.
  const DefinitionId low(groupOf(0x7f), 9), high(groupOf(0x80), 0);
  EXPECT_LT(low.compareTo(high), 0);
  EXPECT_GT(high.compareTo(low), 0);
  EXPECT_EQ(two.compareTo(DefinitionId(groupOf(1), 2)), 0);

  // Filled out of order on purpose. The set sorts with the type's less-than, which therefore has
  // to agree with compareTo().
  std::set<DefinitionId> sorted{high, ten, low, two};
  EXPECT_EQ(std::vector<DefinitionId>(sorted.begin(), sorted.end()), (std::vector<DefinitionId>{two, ten, low, high}));
}

TEST(DefinitionOccurrenceId, TextAndOrder) {
  const DefinitionId representative = DefinitionId::parse(H + ":3");
  const DefinitionOccurrenceId first(representative, 0), second(representative, 1);
  EXPECT_EQ(first.toString(), "DefinitionOccurrenceId[representative=" + H + ":3, ordinal=0]");
  EXPECT_LT(first.compareTo(second), 0);
  // The representative outranks the ordinal: 5 against 0 does not matter once the groups differ.
  EXPECT_LT(DefinitionOccurrenceId(DefinitionId(groupOf(0x7f), 0), 5)
                .compareTo(DefinitionOccurrenceId(DefinitionId(groupOf(0x80), 0), 0)),
            0);
  EXPECT_NE(first, second);
}

// In the last comparison U+1F600 starts with the UTF-16 unit D83D, below FF21, while its first
// UTF-8 byte F0 is above EF. Comparing the stored bytes directly would reverse the result.
TEST(BuiltinTypeId, BlankValuesAreRefusedAndOrderIsUtf16) {
  for (const char* blank : {"", " ", "\t\n", "\xE2\x80\x83"}) {  // EM SPACE is white space to the host
    FailurePtr failure = failureOf([&] { BuiltinTypeId id{std::string(blank)}; });
    ASSERT_TRUE(failure) << blank;
    EXPECT_EQ(failure->messageText(), "builtin type id must not be blank");
  }
  EXPECT_EQ(BuiltinTypeId("std.core.String").toString(), "BuiltinTypeId[value=std.core.String]");
  EXPECT_LT(BuiltinTypeId("std.core.List").compareTo(BuiltinTypeId("std.core.Map")), 0);
  // U+FF21 is one unit above a surrogate pair's first unit in UTF-8 byte order
  // but after it by UTF-16 code unit: the astral character sorts first.
  EXPECT_LT(BuiltinTypeId("std.core.\xF0\x9F\x98\x80").compareTo(BuiltinTypeId("std.core.\xEF\xBC\xA1")), 0);
}

TEST(Ids, RecordTextsAndKeys) {
  const DefinitionId id = DefinitionId::parse(H + ":1");
  EXPECT_EQ(DefinitionReference::External(id).toString(), "External[definition=" + H + ":1]");
  EXPECT_EQ(DefinitionReference::RecursiveMember(4).toString(), "RecursiveMember[memberIndex=4]");
  EXPECT_EQ(id.group().toString(), H);

  std::unordered_map<DefinitionId, int> byId{{id, 1}, {DefinitionId(id.group(), 2), 2}};
  // The key was parsed from lower-case text and is looked up through upper-case text, so both
  // spellings must give equal ids with equal hashes.
  EXPECT_EQ(byId.at(DefinitionId::parse(upper(H) + ":1")), 1);
  // The group's component is called `hash`; the general hashing helpers still find its hash code.
  EXPECT_EQ(RecordHash{}(id.group()), std::hash<DefinitionGroupId>{}(id.group()));
  EXPECT_EQ(hashAll(id.group()), hashAll(DefinitionId::parse(upper(H) + ":0").group()));
  std::unordered_map<DefinitionGroupId, int> byGroup{{id.group(), 7}};
  // Taken from member 9 while the key came from member 1: a group's equality and hash do not
  // depend on the member.
  EXPECT_EQ(byGroup.at(DefinitionId::parse(H + ":9").group()), 7);
}

TEST(DefinitionReference, EqualityComparesCaseThenComponents) {
  const DefinitionId id(groupOf(1), 0);
  const CoreDefinitionLinkPtr external = DefinitionReference::External::of(id);
  const CoreDefinitionLinkPtr sameExternal = DefinitionReference::External::of(id);
  // Position 0 held by a definition of group 1 would denote the same id as the External above,
  // which makes the inequality below meaningful.
  const CoreDefinitionLinkPtr recursive = DefinitionReference::RecursiveMember::of(0);
  const CoreDefinitionLinkPtr pending = PendingDefinitionReference::of("List", "std");
  EXPECT_EQ(*external, *sameExternal);
  EXPECT_EQ(external->hash(), sameExternal->hash());
  EXPECT_NE(*external, *recursive);  // even when they denote the same definition
  EXPECT_NE(*recursive, *DefinitionReference::RecursiveMember::of(1));
  EXPECT_EQ(*pending, *PendingDefinitionReference::of("List", "std"));
  EXPECT_NE(*pending, *PendingDefinitionReference::of("List", "ui"));
  EXPECT_TRUE(external->isReference());
  EXPECT_FALSE(pending->isReference());
}

TEST(DefinitionReference, Resolve) {
  const DefinitionGroupId group = groupOf(0x42);
  const DefinitionId owner(group, 7);
  // Accepts members up to 2 of this group, and so rejects the owner itself, member 7. The
  // resolutions below succeed all the same, because only the candidate is put to the test, not the
  // owner.
  const auto firstThree = [&](const DefinitionId& id) { return id.group() == group && id.member() <= 2; };
  const auto nothing = [](const DefinitionId&) { return false; };

  EXPECT_EQ(DefinitionReference::resolve(DefinitionReference::RecursiveMember::of(2), owner, firstThree),
            DefinitionId(group, 2));
  EXPECT_EQ(DefinitionReference::resolve(DefinitionReference::RecursiveMember::of(0), owner, firstThree),
            DefinitionId(group, 0));

  // Member 3 is the first that firstThree rejects. It would accept -1, since it checks only the
  // upper end, so that row shows the negative index being refused while the id is built, before
  // the test is called.
  const struct {
    DefinitionReferencePtr reference;
    std::string message;
  } failures[] = {
      {DefinitionReference::RecursiveMember::of(3), "recursive definition reference is outside its group"},
      {DefinitionReference::RecursiveMember::of(-1), "definition member index must not be negative"},
      {nullptr, "reference"},
  };
  for (const auto& f : failures) {
    FailurePtr failure = failureOf([&] { DefinitionReference::resolve(f.reference, owner, firstThree); });
    ASSERT_TRUE(failure) << f.message;
    EXPECT_EQ(failure->messageText(), f.message);
  }
  // A bare nullptr converts to the shared pointer and so selects the overload that checks for
  // absence. This also pins the failure's type, where the loop compares only messages.
  EXPECT_THROW(DefinitionReference::resolve(nullptr, owner, firstThree), NullPointerFailure);

  // An External is returned as it is, whatever the test says.
  const DefinitionId elsewhere(groupOf(0x99), 12);
  // The id lies in another group and the test rejects everything, yet neither has any effect on an
  // External.
  EXPECT_EQ(DefinitionReference::resolve(DefinitionReference::External::of(elsewhere), owner, nothing), elsewhere);
}

}  // namespace
}  // namespace vesk::core::ids
