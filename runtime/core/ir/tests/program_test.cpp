/*
 * Checks the definition lookup, reference resolution, ordering, equality and text forms of the
 * core program and its authoring map. The first half builds programs from groups of small enums
 * and looks definitions up by group id and member position. The second half builds source origins
 * and occurrences over in-memory files, then tests how they sort and how the map finds them.
 * Failing constructions run inside lambdas handed to expectFailure, which names the failure kind
 * and message. The helpers between the tests fix every value that a test does not vary.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/ir/authoring.hpp"
#include "runtime/core/ir/program.hpp"
#include "runtime/core/ir/tests/definitions_fixtures.hpp"
#include "runtime/core/source/document.hpp"
#include "runtime/core/source/span.hpp"

namespace vesk::core::ir {
namespace {

using namespace fixtures;
using ids::DefinitionOccurrenceId;

// Every call makes a new object, so two enums of the same name are different pointers. The lookup
// tests rely on this to tell which definition came back, and the record test to show comparison by
// value.
CoreDefinitionPtr enumNamed(const std::string& name) {
  return std::make_shared<const CoreDefinition::Enum>(nominal(name), std::vector<CoreTypeParameter>{},
                                                      std::vector<CoreEnumVariant>{CoreEnumVariant("A", {})});
}

// The bytes are whatever the caller passes and are not derived from the definitions, so a test can
// vary either one alone.
CoreDefinitionGroupPtr group(const DefinitionGroupId& id, std::vector<CoreDefinitionPtr> definitions,
                             std::vector<std::uint8_t> bytes = {1, 2, 3}) {
  return std::make_shared<const CoreDefinitionGroup>(id, std::move(definitions), std::move(bytes));
}

// Groups whose ids differ only in their last byte, and one differing in its
// first: the lookup must tell all of them apart.
class ProgramTest : public ::testing::Test {
 protected:
  DefinitionGroupId first = groupId(0x11, 0x00);
  DefinitionGroupId second = groupId(0x11, 0x01);
  DefinitionGroupId unknown = groupId(0x11, 0x02);
  CoreDefinitionPtr a = enumNamed("A");
  CoreDefinitionPtr b = enumNamed("B");
  CoreDefinitionPtr c = enumNamed("C");
  // Must stay below the ids and definitions, since members are initialised in declaration order.
  // The enum b sits at position 1 of the first group and position 0 of the second, so a correct
  // lookup needs both the group and the member.
  CoreProgram program{{group(first, {a, b, c}), group(second, {b})}};
};

TEST_F(ProgramTest, DefinitionLookup) {
  EXPECT_EQ(program.definition(DefinitionId(first, 0)), a);
  EXPECT_EQ(program.definition(DefinitionId(first, 2)), c);
  EXPECT_EQ(program.definition(DefinitionId(second, 0)), b);
  EXPECT_EQ(program.definition(DefinitionId(first, 3)), nullptr);  // member equal to the group's size
  EXPECT_EQ(program.definition(DefinitionId(second, 1)), nullptr);
  // The largest 32-bit signed value has to be turned away by the bounds check just as 3 is,
  // without wrapping round to a valid position.
  EXPECT_EQ(program.definition(DefinitionId(first, 2147483647)), nullptr);
  EXPECT_EQ(program.definition(DefinitionId(unknown, 0)), nullptr);
  EXPECT_EQ(program.group(second)->definitions().size(), 1u);
  EXPECT_EQ(program.group(unknown), nullptr);
}

TEST_F(ProgramTest, ResolvesReferences) {
  // A RecursiveMember names a position in the owner's group, whatever the owner's own position.
  EXPECT_EQ(program.resolve(member(2), DefinitionId(first, 0)), DefinitionId(first, 2));
  EXPECT_EQ(program.resolve(member(0), DefinitionId(first, 2)), DefinitionId(first, 0));
  // The first group has positions 0 to 2, so 3 is one past its end. The failure is raised here,
  // whereas definition() answers null for the same position.
  expectFailure<InvalidArgumentFailure>([&] { program.resolve(member(3), DefinitionId(first, 0)); },
                                        "recursive definition reference is outside its group");
  // Position 1 exists in the first group but not in the second, which holds one definition. The
  // owner's group sets the bound.
  expectFailure<InvalidArgumentFailure>([&] { program.resolve(member(1), DefinitionId(second, 0)); },
                                        "recursive definition reference is outside its group");
  // An External comes back unchanged even when the program lacks it.
  const DefinitionId missing(unknown, 9);
  EXPECT_EQ(program.resolve(DefinitionReference::External::of(missing), DefinitionId(first, 0)), missing);
  expectFailure<NullPointerFailure>([&] { program.resolve(nullptr, DefinitionId(first, 0)); }, "reference");
  // Through the resolver interface.
  const DefinitionResolver& resolver = program;
  // The call through the base class must give the same answer as the direct one.
  EXPECT_EQ(resolver.resolve(member(1), DefinitionId(first, 0)), DefinitionId(first, 1));
}

TEST(ProgramConstructionTest, KeepsInsertionOrderAndRefusesDuplicates) {
  std::vector<CoreDefinitionGroupPtr> groups;
  for (int i = 0; i < 200; ++i) {
    // The first id argument falls while the second rises: the ids run from (199, 0) to (0, 199).
    // Insertion order is thus the reverse of order by first byte, and a program that sorted its
    // groups would fail at index 0.
    groups.push_back(
        group(groupId(static_cast<std::uint8_t>(199 - i), static_cast<std::uint8_t>(i)), {enumNamed("E")}));
  }
  const CoreProgram program(groups);
  ASSERT_EQ(program.groups().size(), groups.size());
  for (std::size_t i = 0; i < groups.size(); ++i) {
    // Compares shared pointers, so the program must hold the very groups it was given, not equal
    // copies.
    EXPECT_EQ(program.groups()[i], groups[i]);
    EXPECT_EQ(program.definition(DefinitionId(groups[i]->id(), 0)), groups[i]->definitions()[0]);
  }

  expectFailure<InvalidArgumentFailure>(
      [] {
        // The two groups differ in definitions and in bytes, yet the shared id alone makes them
        // duplicates.
        CoreProgram({group(groupId(1, 1), {enumNamed("E")}), group(groupId(1, 1), {enumNamed("F")}, {9})});
      },
      "definition group ids must be unique");
  // Nulls are refused at construction, both a null group in a program and a null definition in a
  // group.
  expectFailure<NullPointerFailure>([] { CoreProgram({nullptr}); }, std::nullopt);
  expectFailure<NullPointerFailure>([] { CoreDefinitionGroup(groupId(1, 1), {nullptr}, {}); }, std::nullopt);
}

TEST(DefinitionGroupTest, EqualByIdAndEncoding) {
  const CoreDefinitionGroup one(groupId(3, 4), {enumNamed("E")}, {7, 8});
  // Distinct definition lists do not matter: the encoding describes them.
  EXPECT_EQ(one, CoreDefinitionGroup(groupId(3, 4), {enumNamed("Other"), enumNamed("More")}, {7, 8}));
  // Equal groups must hash alike, so the hash may not draw on the definition list, which is empty
  // here.
  EXPECT_EQ(one.hash(), CoreDefinitionGroup(groupId(3, 4), {}, {7, 8}).hash());
  EXPECT_NE(one, CoreDefinitionGroup(groupId(3, 4), {enumNamed("E")}, {7, 9}));
  EXPECT_NE(one, CoreDefinitionGroup(groupId(3, 5), {enumNamed("E")}, {7, 8}));
}

TEST(DefinitionRecordTest, RecordConvention) {
  const DefinitionId id(groupId(0, 0xab), 3);
  const CoreDefinitionRecord record(id, enumNamed("E"));
  // The two enums are separate objects, so this holds only if the record compares what its pointer
  // refers to.
  EXPECT_EQ(record, CoreDefinitionRecord(id, enumNamed("E")));
  EXPECT_NE(record, CoreDefinitionRecord(id, enumNamed("F")));
  // Searching backwards from position 0 can match only at position 0, so this tests that the text
  // starts with the prefix.
  EXPECT_EQ(record.toString().rfind("CoreDefinitionRecord[id=" + id.toString() + ", definition=Enum[", 0), 0u)
      << record.toString();
  expectFailure<NullPointerFailure>([&] { CoreDefinitionRecord(id, nullptr); }, "definition");
}

// ---------------------------------------------------------------------------
// Authoring map

source::SourceFilePtr file(const std::string& uri, const std::string& text = std::string(64, 'x')) {
  return std::make_shared<const source::SourceFile>(source::DocumentId(source::Uri(uri)), std::nullopt, text);
}

// One span serves both as the root and as the entry under 0, with expansion 0. Tests that need
// these to differ build the origin directly.
CoreDefinitionOrigin origin(const source::SourceFilePtr& in, std::int32_t start, std::int32_t end,
                            const std::string& name) {
  const source::SourceSpan root(in, start, end, 0);
  return CoreDefinitionOrigin(name, root, {{0, root}}, "authored/" + name, {});
}

// A pair whose order is known; the name labels the row in failure output.
struct OrderCase {
  std::string name;
  CoreDefinitionOrigin smaller;
  CoreDefinitionOrigin larger;
};

// In each row the keys after the deciding one are equal or point the other way. In ThenStart, 1
// comes before 2 although the end 30 is above 3 and the name z is above a. Taking the keys in the
// wrong order therefore fails a row.
TEST(DefinitionOriginTest, Order) {
  const auto bytes = file("stdlib:/std/io/bytes.vesk");
  const auto console = file("stdlib:/std/io/console.vesk");
  // U+10000 is D800 DC00 in UTF-16, below U+FFFF; its UTF-8 bytes sort above.
  const auto astral = file("stdlib:/std/\xF0\x90\x80\x80.vesk");
  const auto bmp = file("stdlib:/std/\xEF\xBF\xBF.vesk");
  const std::vector<OrderCase> rows{
      {"DocumentDecidesWhateverTheOffsets", origin(bytes, 50, 60, "z"), origin(console, 0, 1, "a")},
      {"DocumentByUtf16CodeUnit", origin(astral, 9, 9, "z"), origin(bmp, 0, 0, "a")},
      {"ThenStart", origin(bytes, 1, 30, "z"), origin(bytes, 2, 3, "a")},
      {"ThenEndShorterFirst", origin(bytes, 2, 3, "z"), origin(bytes, 2, 4, "a")},
      {"ThenName", origin(bytes, 2, 3, "a"), origin(bytes, 2, 3, "b")},
      {"NameByUtf16CodeUnit", origin(bytes, 2, 3, "\xF0\x90\x80\x80"), origin(bytes, 2, 3, "\xEF\xBF\xBF")},
  };
  for (const OrderCase& row : rows) {
    // Both directions are checked, so a comparison that answers negative whichever side it is
    // called on does not pass.
    EXPECT_LT(row.smaller.compareTo(row.larger), 0) << row.name;
    EXPECT_GT(row.larger.compareTo(row.smaller), 0) << row.name;
    EXPECT_TRUE(row.smaller < row.larger) << row.name;
  }
  // Only the URI, the root span's offsets and the name take part.
  const CoreDefinitionOrigin plain = origin(bytes, 2, 3, "f");
  const CoreDefinitionOrigin richer("f", source::SourceSpan(bytes, 2, 3, 1), {{0, source::SourceSpan(bytes, 2, 3, 0)}},
                                    std::nullopt, {{1, "x"}});
  // The order is coarser than equality: these two compare as 0 but are not equal. A container
  // keyed on this order alone would treat them as one entry.
  EXPECT_EQ(plain.compareTo(richer), 0);
  EXPECT_NE(plain, richer);
  EXPECT_EQ(plain, origin(bytes, 2, 3, "f"));
  EXPECT_EQ(plain.hash(), origin(bytes, 2, 3, "f").hash());
}

// All occurrences share one static file, and each represents just the definition in its own id.
// They differ only by id, name and references.
CoreDefinitionOccurrence occurrence(const DefinitionOccurrenceId& id, const std::string& name,
                                    std::map<std::int32_t, DefinitionOccurrenceId> references = {}) {
  static const auto in = file("stdlib:/std/core/list.vesk");
  return CoreDefinitionOccurrence(id, {id.representative()}, CoreDefinitionRole::METHOD, origin(in, 0, 10, name),
                                  std::move(references));
}

// Module and path are fixed, so two sites are the same exactly when ordinal and annotation path
// agree.
CoreAnnotationReferenceSite site(std::int32_t ordinal, CoreAnnotationPath path = {}) {
  return CoreAnnotationReferenceSite(
      std::make_shared<const CoreAnnotationReferenceSite::Owner::Metadata>(CoreAnnotationApplicationId(
          source::ModuleSourceCoordinate(source::ModuleCoordinate("std", 1), "std/io/system.vesk"), ordinal)),
      std::move(path));
}

TEST(AuthoringMapTest, LooksUpOccurrencesAndReferenceSites) {
  const DefinitionId definition(groupId(5, 5), 1);
  const DefinitionOccurrenceId firstPlace(definition, 0);
  const DefinitionOccurrenceId secondPlace(definition, 1);
  const DefinitionOccurrenceId callee(DefinitionId(groupId(6, 6), 0), 0);
  // The callee is used as a target by a reference and by a site but has no occurrence of its own.
  // The map accepts that, and looking it up below answers null.
  const CoreAuthoringMap map({occurrence(firstPlace, "first", {{3, callee}}), occurrence(secondPlace, "second")},
                             {{site(12), firstPlace}, {site(12).child(CoreAnnotationPath::Kind::VALUE, 0), callee}});

  ASSERT_NE(map.occurrence(secondPlace), nullptr);
  EXPECT_EQ(map.occurrence(secondPlace)->origin().definitionName(), "second");
  EXPECT_EQ(map.occurrence(firstPlace)->references().at(3), callee);
  EXPECT_EQ(map.occurrence(DefinitionOccurrenceId(definition, 2)), nullptr);
  EXPECT_EQ(map.occurrence(callee), nullptr);
  ASSERT_EQ(map.occurrences().size(), 2u);
  EXPECT_EQ(map.occurrences()[0]->id(), firstPlace);

  EXPECT_EQ(map.reference(site(12)), firstPlace);
  // Builds the path first and the site from it, while the map's key came from calling child on a
  // site. Both routes must give equal keys.
  EXPECT_EQ(map.reference(site(12, CoreAnnotationPath().child(CoreAnnotationPath::Kind::VALUE, 0))), callee);
  EXPECT_EQ(map.reference(site(13)), std::nullopt);

  expectFailure<InvalidArgumentFailure>(
      [&] {
        // Different names do not excuse a repeated id.
        CoreAuthoringMap({occurrence(firstPlace, "a"), occurrence(firstPlace, "b")}, {});
      },
      "definition occurrence ids must be unique");
  expectFailure<InvalidArgumentFailure>(
      [&] {
        // The targets differ, so uniqueness goes by the site alone.
        CoreAuthoringMap({}, {{site(1), firstPlace}, {site(1), callee}});
      },
      "annotation reference sites must be unique");
}

// The ids are handed over out of order. Group byte 0x80 must follow 0x7f, which fails if bytes are
// compared as signed, where 0x80 is -128. Member 10 must follow 2, which fails if members are
// compared as text.
TEST(DefinitionOccurrenceTest, RepresentedDefinitionsIterateInIdOrder) {
  const DefinitionGroupId low = groupId(0x7f, 0);
  const DefinitionGroupId high = groupId(0x80, 0);
  const auto in = file("stdlib:/std/core/list.vesk");
  const CoreDefinitionOccurrence occurrence(DefinitionOccurrenceId(DefinitionId(low, 2), 0),
                                            {DefinitionId(high, 0), DefinitionId(low, 10), DefinitionId(low, 2)},
                                            CoreDefinitionRole::FUNCTION, origin(in, 0, 1, "f"), {});
  const std::vector<DefinitionId> order(occurrence.representedDefinitions().begin(),
                                        occurrence.representedDefinitions().end());
  EXPECT_EQ(order, (std::vector<DefinitionId>{DefinitionId(low, 2), DefinitionId(low, 10), DefinitionId(high, 0)}));
  // The text form lists the definitions in the same order as iteration.
  EXPECT_NE(occurrence.toString().find("representedDefinitions=[" + DefinitionId(low, 2).toString() + ", " +
                                       DefinitionId(low, 10).toString() + ", "),
            std::string::npos)
      << occurrence.toString();
  EXPECT_NE(occurrence.toString().find("role=FUNCTION"), std::string::npos);
}

TEST(DefinitionRoleTest, ConstantsInOrder) {
  EXPECT_EQ(kCoreDefinitionRoles.size(), 11u);
  // Pins the numeric values, so a constant that moves to another number is noticed here.
  EXPECT_EQ(static_cast<int>(CoreDefinitionRole::BUILTIN_CONFORMANCE), 4);
  EXPECT_EQ(static_cast<int>(CoreDefinitionRole::DEFAULT_VALUE), 10);
  for (CoreDefinitionRole role : kCoreDefinitionRoles) EXPECT_EQ(parseCoreDefinitionRole(enumName(role)), role);
  // Parsing is case-sensitive: METHOD is a role, but its lower-case spelling gives no value.
  EXPECT_EQ(parseCoreDefinitionRole("method"), std::nullopt);
}

TEST(ArtifactTest, RequiresBothParts) {
  auto program = std::make_shared<const CoreProgram>(std::vector<CoreDefinitionGroupPtr>{});
  auto map = std::make_shared<const CoreAuthoringMap>(std::vector<CoreDefinitionOccurrence>{},
                                                      std::vector<CoreAuthoringMap::Reference>{});
  const CoreArtifact artifact(program, map);
  EXPECT_EQ(artifact.program(), program);
  EXPECT_EQ(artifact.authoringMap(), map);
  // With both parts null the failure names the program, so that part is checked first.
  expectFailure<NullPointerFailure>([&] { CoreArtifact(nullptr, nullptr); }, "program");
  expectFailure<NullPointerFailure>([&] { CoreArtifact(program, nullptr); }, "authoringMap");
}

}  // namespace
}  // namespace vesk::core::ir
