/*
 * Checks that a program artifact survives encoding and loading unchanged, and that inconsistent,
 * reordered or damaged artifacts are refused with the expected failure. Fixture holds the parts as
 * plain lists; a test alters them, build joins them into an artifact and bytes encodes it. Some
 * damage is done in the lists, and some is patched into the finished bytes, where a single token
 * or an exact offset matters. The remaining tests cover the canonical order of lists and group
 * members, and the match between annotation targets and declarations.
 */
#include "runtime/core/encoding/program_artifact.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "runtime/core/encoding/canonical_order.hpp"
#include "runtime/core/encoding/canonical_reader.hpp"
#include "runtime/core/encoding/core_codec.hpp"
#include "runtime/core/encoding/group_id.hpp"
#include "runtime/core/encoding/testing/corpus.hpp"
#include "runtime/core/encoding/tests/encoding_fixtures.hpp"

namespace vesk::core::encoding {
namespace {

using namespace testing;
using ir::CoreAnnotationValue;
using ir::CoreValueCategory;

source::SourceFilePtr document(const std::string& uri, std::optional<std::filesystem::path> path, std::string text) {
  // The path is optional; the fixture has one document with a path and one without, so both forms
  // are written and read.
  return std::make_shared<const source::SourceFile>(source::DocumentId(source::Uri(uri)), std::move(path),
                                                    std::move(text));
}

ids::DefinitionOccurrenceId occurrenceOf(const ir::CoreDefinitionGroupPtr& group, std::int32_t member) {
  // Ordinal 0 is the first occurrence of the definition, and the only one the fixture creates for
  // it.
  return ids::DefinitionOccurrenceId(ids::DefinitionId(group->id(), member), 0);
}

ir::CoreAnnotationReferenceSite metadataSite(std::int32_t ordinal,
                                             std::vector<ir::CoreAnnotationPath::Step> steps = {}) {
  // The module and source path are fixed, so the ordinal and the path steps are what tell two
  // sites apart. The fixture uses ordinals 0 to 4 and 9.
  return ir::CoreAnnotationReferenceSite(
      std::make_shared<const ir::CoreAnnotationReferenceSite::Owner::Metadata>(ir::CoreAnnotationApplicationId(
          source::ModuleSourceCoordinate(source::ModuleCoordinate("std", 1), "std/doc.vesk"), ordinal)),
      ir::CoreAnnotationPath(std::move(steps)));
}

// The pieces of a small artifact that every test varies a little.
struct Fixture {
  // The lists are public and built into an artifact only on demand, so a test can change one and
  // still encode the result. They refer to one another by id: removing a group leaves entries in
  // other lists that name it, unless the test clears those too.
  std::vector<source::SourceFilePtr> documents;
  std::vector<ir::CoreDefinitionGroupPtr> groups;
  std::vector<ir::CoreDefinitionOccurrence> occurrences;
  std::vector<ir::CoreAuthoringMap::Reference> references;
  std::vector<AnnotationApplication> applications;
  std::vector<AnnotationPolicyEntry> policies;
  std::vector<ConstructorLayout> layouts;
  std::vector<TypeIdentityEntry> identities;
  std::vector<ProviderEntry> providers;

  Fixture() {
    // The first text is 40 characters long, a number the test of spans outside their document
    // relies on. The second holds characters of three and four UTF-8 bytes, so its byte length
    // differs from its character count.
    documents = {document("stdlib:/std/core.vesk", std::nullopt, "interface Shape { fun area(): Integer }\n"),
                 document("file:///work/app/main.vesk", std::filesystem::path("/work/app/main.vesk"),
                          "class Box : Shape {\n  // \u7bb1\u5b50 \U0001F4E6\n}\n")};
    // A library group: an interface and its method signature.
    auto shape = std::make_shared<const ir::CoreDefinition::Interface>(
        nominal("Shape"), std::vector<ir::CoreTypeParameter>{}, std::vector<ir::CoreTypePtr>{},
        std::vector<ids::DefinitionReferencePtr>{member(1)});
    // The two definitions name each other, the interface as member 0 and this signature as member
    // 1, so they have to stay in this order within one group.
    auto area = std::make_shared<const ir::CoreDefinition::MethodSignature>(
        "area", user(member(0), CoreValueCategory::POLYMORPHIC), std::vector<ir::CoreTypeParameter>{},
        std::vector<ir::CoreTypePtr>{}, builtin("std.core.Integer"));
    // This group must come first, because the generated groups below need its id.
    groups.push_back(makeDefinitionGroup({shape, area}));
    // Generated groups that refer to the library group.
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
      // The generator gets the id of the library group together with its size of 2, so it can
      // refer to members 0 and 1. The seed fixes the content, which makes the groups the same in
      // every run.
      CorpusGenerator generator(seed, {{groups[0]->id(), 2}});
      groups.push_back(makeDefinitionGroup(generator.group(3)));
    }

    // One occurrence is made for each definition, in group order. So occurrences[0] belongs to the
    // interface of the library group, which later tests count on.
    for (const auto& group : groups) {
      for (std::int32_t k = 0; k < static_cast<std::int32_t>(group->definitions().size()); ++k) {
        // Library definitions point into the first document and generated ones into the second, so
        // spans with both document indexes are written.
        const auto& file = documents[group == groups[0] ? 0 : 1];
        source::SourceSpan root(file, 0, 9, 0);
        // Node indexes 0 and 1 get a span. In the bytes an entry is its key, the document index,
        // the start, the end and one more number; a later test searches for that sequence.
        std::map<std::int32_t, source::SourceSpan> spans{{0, root}, {1, source::SourceSpan(file, 2, 5, 1)}};
        std::map<std::int32_t, ids::DefinitionOccurrenceId> nodeReferences;
        // Only generated groups get a node reference, so the library group covers the empty map.
        // Node 3 refers to the method signature of the interface.
        if (group != groups[0]) nodeReferences.emplace(3, occurrenceOf(groups[0], 1));
        // The role follows from the position alone, not from the kind of the definition. Member 1
        // has no key while the others do, which covers both states of the optional, and the string
        // map has keys 0 and 2 with a gap between them.
        occurrences.emplace_back(
            occurrenceOf(group, k), std::set<ids::DefinitionId>{ids::DefinitionId(group->id(), k)},
            k == 0 ? ir::CoreDefinitionRole::INTERFACE : ir::CoreDefinitionRole::METHOD,
            ir::CoreDefinitionOrigin(
                "name" + std::to_string(k), root, spans,
                k == 1 ? std::nullopt : std::optional<std::string>("authored/3:std" + std::to_string(k)),
                std::map<std::int32_t, std::string>{{0, "self"}, {2, "$resultBuilder"}}),
            std::move(nodeReferences));
      }
    }
    // Three shapes of site: metadata with an empty path, metadata with a path of two steps, and a
    // definition as the owner.
    references = {
        {metadataSite(0), occurrenceOf(groups[0], 0)},
        {metadataSite(9, {ir::CoreAnnotationPath::Step(ir::CoreAnnotationPath::Kind::VALUE, 0),
                          ir::CoreAnnotationPath::Step(ir::CoreAnnotationPath::Kind::LIST_ITEM, 1)}),
         occurrenceOf(groups[1], 0)},
        {ir::CoreAnnotationReferenceSite(
             std::make_shared<const ir::CoreAnnotationReferenceSite::Owner::Definition>(occurrenceOf(groups[2], 0)),
             ir::CoreAnnotationPath()),
         occurrenceOf(groups[0], 1)}};

    // These ids are made up and belong to no group of the program. The fixture is still expected
    // to load, so the annotation and type identity tables may name definitions from elsewhere,
    // unlike the provider table.
    const ids::DefinitionId annotation(groupOf(0xA0), 0);
    const ids::DefinitionId typeIdentity(groupOf(0xA1), 0);
    auto text = textType();
    // The declared type is text whatever the scalar is, so a literal's type and its scalar need
    // not agree for a round trip.
    auto literal = [&](CoreAnnotationValue::Literal::Scalar scalar) {
      return CoreAnnotationValue(text, std::make_shared<const CoreAnnotationValue::Literal>(std::move(scalar)));
    };
    // The scalars include cases that a careless conversion would change: 2 to the power of 40 does
    // not fit in 32 bits, 0x7FC00001 is a NaN with an extra payload bit, and -0.0 equals 0.0 in a
    // plain comparison. The list value nests a class reference, and the last three entries are the
    // callable, field and enum references.
    std::vector<CoreAnnotationValue> values = {
        literal(std::string("A box \u7bb1")),
        CoreAnnotationValue(builtin("std.core.List", {text}, ir::CoreNullability::NULLABLE),
                            CoreAnnotationValue::Null::instance()),
        literal(true),
        literal(std::int32_t{-7}),
        literal(std::int64_t{1} << 40),
        literal(std::bit_cast<float>(0x7FC00001u)),
        literal(-0.0),
        CoreAnnotationValue(
            builtin("std.core.List", {text}),
            std::make_shared<const CoreAnnotationValue::ListValue>(std::vector<CoreAnnotationValue>{
                literal(std::string("x")),
                CoreAnnotationValue(text, std::make_shared<const ir::CoreAnnotationReference::ClassReference>(
                                              user(external(0x33, 0), CoreValueCategory::IDENTITY)))})),
        CoreAnnotationValue(text,
                            std::make_shared<const ir::CoreAnnotationReference::CallableReference>(
                                external(0x34, 2), std::vector<ir::CoreRuntimeType>{ir::CoreRuntimeType(text, {})},
                                std::vector<ir::CoreRuntimeType>{}, true)),
        CoreAnnotationValue(text, std::make_shared<const ir::CoreAnnotationReference::FieldReference>(
                                      3, user(external(0x35, 0), CoreValueCategory::VALUE), text)),
        CoreAnnotationValue(text, std::make_shared<const ir::CoreAnnotationReference::EnumReference>(
                                      user(external(0x36, 0), CoreValueCategory::VALUE), "Some")),
    };
    // One application for each form of declaration: type, field, callable, parameter and package.
    // The first carries the whole value list and two carry none. The ordinals 0 to 4 keep their
    // sites distinct.
    applications = {
        AnnotationApplication(annotation, ir::AnnotationTarget::TYPE, AnnotatedDeclaration::type(typeIdentity), values,
                              metadataSite(0)),
        AnnotationApplication(annotation, ir::AnnotationTarget::FIELD, AnnotatedDeclaration::field(typeIdentity, "key"),
                              {}, metadataSite(1)),
        AnnotationApplication(annotation, ir::AnnotationTarget::CONSTRUCTOR,
                              AnnotatedDeclaration::callable("authored/3:app/constructor"), {}, metadataSite(2)),
        AnnotationApplication(annotation, ir::AnnotationTarget::PARAMETER,
                              AnnotatedDeclaration::parameter("authored/3:app", 2), {literal(std::string("p"))},
                              metadataSite(3)),
        AnnotationApplication(annotation, ir::AnnotationTarget::PACKAGE,
                              AnnotatedDeclaration::package(source::ModuleCoordinate("app.core", 4), "app.core.data"),
                              {literal(std::string("The data."))}, metadataSite(4)),
    };
    // The two entries differ in every part: two targets against none, RUNTIME against BINARY, and
    // opposite flags.
    policies = {AnnotationPolicyEntry(
                    annotation, ir::CoreAnnotationPolicy({ir::AnnotationTarget::TYPE, ir::AnnotationTarget::FIELD},
                                                         ir::AnnotationRetention::RUNTIME, true, false)),
                AnnotationPolicyEntry(ids::DefinitionId(groupOf(0xA2), 0),
                                      ir::CoreAnnotationPolicy({}, ir::AnnotationRetention::BINARY, false, true))};
    // Both entries name occurrences of generated groups, so a test that drops those groups has to
    // clear this list as well.
    layouts = {ConstructorLayout(occurrenceOf(groups[1], 0), ir::CoreConstructorParameters(3, {1, 2})),
               ConstructorLayout(occurrenceOf(groups[2], 0), ir::CoreConstructorParameters(0, {}))};
    identities = {TypeIdentityEntry(ids::DefinitionId(groups[0]->id(), 0), typeIdentity)};
    // The interface of group 0 as a service with two classes, the second
    // one listed with none.
    std::vector<ids::DefinitionId> services = {ids::DefinitionId(groups[0]->id(), 0),
                                               ids::DefinitionId(groups[1]->id(), 0)};
    // Group ids depend on the content of the groups, so their order is not known beforehand, while
    // the loader requires ascending services. After sorting, services[0] is whichever id is lower,
    // and that one gets the two classes.
    std::sort(services.begin(), services.end());
    // The class names are in ascending order, app.Console before app.File; the loader refuses the
    // swapped list. The second service has no classes, which is legal.
    providers = {ProviderEntry(services[0], {ProviderEntry::Implementation("app.Console", {groups[2]->id(), 0}),
                                             ProviderEntry::Implementation("app.File", {groups[3]->id(), 1})}),
                 ProviderEntry(services[1], {})};
  }

  std::shared_ptr<const ProgramArtifact> build() const {
    // Groups become the program, occurrences and references the authoring map, and the two
    // together the core artifact; the other lists are passed beside it. Several tests depend on
    // this accepting inconsistent lists, so that the refusal comes from the loader.
    auto program = std::make_shared<const ir::CoreProgram>(groups);
    auto authoring = std::make_shared<const ir::CoreAuthoringMap>(occurrences, references);
    return std::make_shared<const ProgramArtifact>(kProgramIdentityVersion, documents,
                                                   std::make_shared<const ir::CoreArtifact>(program, authoring),
                                                   applications, policies, layouts, identities, providers);
  }

  Bytes bytes() const { return build()->encode(); }
};

// The offset of the first occurrence of `needle` in `haystack`.
std::size_t find(const Bytes& haystack, const Bytes& needle) {
  // Only the first match is returned, so the needle has to be distinctive. Callers use a complete
  // hash token or a run of several integers.
  auto at = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end());
  // An ASSERT cannot be used in a function that returns a value. A miss therefore records a
  // failure and the function goes on to return the size of the haystack.
  EXPECT_NE(at, haystack.end());
  return static_cast<std::size_t>(at - haystack.begin());
}

// With true the loader checks stored group ids against the content of the groups; with false it
// takes them as they are.
const ArtifactLoadOptions kVerify{true};
const ArtifactLoadOptions kTrust{false};

void expectSameArtifact(const ProgramArtifact& loaded, const Fixture& fixture) {
  EXPECT_EQ(loaded.version(), kProgramIdentityVersion);
  // Sizes are asserted before the loops index both lists. A failed ASSERT leaves only this
  // function, and the calling test goes on.
  ASSERT_EQ(loaded.documents().size(), fixture.documents.size());
  for (std::size_t k = 0; k < fixture.documents.size(); ++k) {
    // Loading creates new objects, so the values behind the pointers are compared and not the
    // pointers.
    EXPECT_TRUE(*loaded.documents()[k] == *fixture.documents[k]) << k;
  }
  const auto& groups = loaded.program().groups();
  ASSERT_EQ(groups.size(), fixture.groups.size());
  for (std::size_t k = 0; k < groups.size(); ++k) {
    EXPECT_TRUE(*groups[k] == *fixture.groups[k]) << k;
    ASSERT_EQ(groups[k]->definitions().size(), fixture.groups[k]->definitions().size());
    for (std::size_t m = 0; m < groups[k]->definitions().size(); ++m) {
      // Definitions are also compared one by one, so the check does not depend on what group
      // equality covers, and a mismatch is labelled, for example, 2:1 for member 1 of group 2.
      EXPECT_TRUE(*groups[k]->definitions()[m] == *fixture.groups[k]->definitions()[m]) << k << ":" << m;
    }
  }
  const auto& occurrences = loaded.authoringMap().occurrences();
  ASSERT_EQ(occurrences.size(), fixture.occurrences.size());
  for (std::size_t k = 0; k < occurrences.size(); ++k) EXPECT_TRUE(*occurrences[k] == fixture.occurrences[k]) << k;
  EXPECT_EQ(loaded.authoringMap().references(), fixture.references);
  // The values include a NaN, which a plain floating-point comparison would find unequal to
  // itself, so this holds only if such literals are compared in another way.
  EXPECT_EQ(loaded.applications(), fixture.applications);
  EXPECT_EQ(loaded.policies(), fixture.policies);
  EXPECT_EQ(loaded.constructorLayouts(), fixture.layouts);
  EXPECT_EQ(loaded.typeIdentities(), fixture.identities);
  EXPECT_EQ(loaded.providers(), fixture.providers);
  // Spans of the loaded map point into the loaded documents.
  EXPECT_EQ(occurrences[0]->origin().rootSpan().source(), loaded.documents()[0]);
}

TEST(ProgramArtifactTest, LoadRebuildsEveryRecordAndWritesTheSameBytes) {
  const Fixture fixture;
  const Bytes bytes = fixture.bytes();
  const auto loaded = ProgramArtifact::load(bytes, kVerify);
  expectSameArtifact(*loaded, fixture);
  // Comparing the bytes as well catches differences that record equality might overlook, such as a
  // lost sign of zero.
  EXPECT_EQ(loaded->encode(), bytes);
  // Looking up by id shows that the loaded program and map can be searched, not only listed in
  // order.
  EXPECT_TRUE(loaded->program().definition(ids::DefinitionId(fixture.groups[0]->id(), 1)));
  EXPECT_TRUE(loaded->authoringMap().occurrence(occurrenceOf(fixture.groups[3], 0)));
}

TEST(ProgramArtifactTest, FilesLoadLikeBytes) {
  const Fixture fixture;
  const Bytes bytes = fixture.bytes();
  // The process id keeps test processes that run at the same time from writing to the same file.
  const auto path = std::filesystem::temp_directory_path() / ("vesk-artifact-" + std::to_string(::getpid()) + ".bin");
  {
    // The stream lives in its own block, so it is flushed and closed before the file is loaded.
    // Binary mode keeps bytes that look like line ends unchanged.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const auto loaded = ProgramArtifact::loadFile(path, kVerify);
  // Removing the file before the comparison means the loaded artifact must stay usable without it,
  // and it gives the last check a path that cannot be opened.
  std::filesystem::remove(path);
  expectSameArtifact(*loaded, fixture);
  expectFailureContaining<IoFailure>([&] { ProgramArtifact::loadFile(path); }, "cannot open program artifact");
}

TEST(ProgramArtifactTest, GroupIdsAreVerifiedOnRequest) {
  const Fixture fixture;
  Bytes bytes = fixture.bytes();
  const auto& id = fixture.groups[2]->id().hash().bytes();
  // The first copy of this id in the stream is the one stored with the group itself, since the
  // expected failure names exactly this offset. References to the group come later.
  const std::size_t idAt = find(bytes, Tokens().raw(id).bytes());
  // Skips the tag and the four length bytes, then goes to the last of the 32 hash bytes. Changing
  // one bit is enough for the stored id to differ from the computed one.
  bytes[idAt + 5 + 31] ^= 0x01;
  expectFailureContaining<CanonicalDecodingFailure>([&] { ProgramArtifact::load(bytes, kVerify); },
                                                    "at byte " + std::to_string(idAt) + ": definition group id ");
  // Unverified, the stored id is taken as given (the references naming the
  // group's old id now name nothing, so the group is one nobody names).
  Fixture lone;
  // Keeps the library group alone and clears the lists that name it or a removed group and would
  // be refused. The type identity entry still names the old id, and the load without verification
  // is expected to accept that.
  lone.groups.resize(1);
  lone.occurrences.clear();
  lone.references.clear();
  lone.layouts.clear();
  lone.providers.clear();
  Bytes loneBytes = lone.bytes();
  // Here the first byte of the hash is changed, while the case above changes the last one, so the
  // check must cover both ends.
  loneBytes[find(loneBytes, Tokens().raw(lone.groups[0]->id().hash().bytes()).bytes()) + 5] ^= 0x80;
  EXPECT_NO_THROW(ProgramArtifact::load(loneBytes, kTrust));
  // The same bytes are refused once the ids are checked, so the option alone decides.
  EXPECT_THROW(ProgramArtifact::load(loneBytes, kVerify), CanonicalDecodingFailure);
}

TEST(ProgramArtifactTest, InconsistentArtifactsAreRefused) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> change;
    std::string message;
  };
  // A change is made in the lists before encoding, so the writer has to let these states through
  // and the loader has to find them. The messages are parts of the full text, without offsets.
  const std::vector<Case> cases = {
      {"external reference to a missing group", [](Fixture& f) { f.groups.erase(f.groups.begin()); },
       "names no definition of the program"},
      {"span outside its document",
       [](Fixture& f) {
         // An occurrence cannot be edited in place, so a new one is built from its id, represented
         // definitions and role and then assigned. The end of the span is 41 in a document of 40
         // characters, one past its length.
         auto& o = f.occurrences[0];
         const auto& file = f.documents[0];
         o = ir::CoreDefinitionOccurrence(
             o.id(), o.representedDefinitions(), o.role(),
             ir::CoreDefinitionOrigin(o.origin().definitionName(), source::SourceSpan(file, 3, file->length() + 1, 0),
                                      {}, std::nullopt, {}),
             {});
       },
       "lies outside its document of length 40"},
      {"provider naming no definition",
       [](Fixture& f) {
         // The group exists and only the member index 99 is wrong, so the loader must check the
         // index as well as the group id.
         f.providers[0] = ProviderEntry(f.providers[0].service(),
                                        {ProviderEntry::Implementation("app.Gone", {f.groups[2]->id(), 99})});
       },
       "the provider table names no definition of the program"},
      {"provider classes out of order",
       [](Fixture& f) {
         // Works on a copy, since the entry only hands out its list for reading; the swapped copy
         // then replaces the entry.
         auto implementations = f.providers[0].implementations();
         std::swap(implementations[0], implementations[1]);
         f.providers[0] = ProviderEntry(f.providers[0].service(), implementations);
       },
       "provider implementations are not in ascending order"},
      {"provider services out of order", [](Fixture& f) { std::swap(f.providers[0], f.providers[1]); },
       "provider services are not in ascending order"},
  };
  for (const auto& c : cases) {
    // A fresh fixture for each case keeps one change from reaching the next.
    Fixture fixture;
    c.change(fixture);
    // Encoding happens outside the failure check, so a failure raised while writing is not
    // mistaken for one raised by the loader.
    const Bytes bytes = fixture.bytes();
    expectFailureContaining<CanonicalDecodingFailure>([&] { ProgramArtifact::load(bytes, kVerify); }, c.message);
  }

  // A repeated occurrence id, which the authoring map refuses: a second
  // occurrence of ordinal 7, then patched to ordinal 0.
  Fixture repeated;
  const auto& first = repeated.occurrences[0];
  repeated.occurrences.emplace_back(ids::DefinitionOccurrenceId(first.id().representative(), 7),
                                    first.representedDefinitions(), first.role(), first.origin(), first.references());
  Bytes repeatedBytes = repeated.bytes();
  const Bytes ordinal7 = Tokens().raw(first.id().representative().group().hash().bytes()).i32(0).i32(7).bytes();
  repeatedBytes[find(repeatedBytes, ordinal7) + ordinal7.size() - 1] = 0;
  expectFailureContaining<CanonicalDecodingFailure>(
      [&] { ProgramArtifact::load(repeatedBytes, kVerify); },
      "invalid authoring map: java.lang.IllegalArgumentException: definition occurrence ids must be unique");

  // A span naming a document the artifact does not carry cannot be written.
  Fixture foreign;
  auto& o = foreign.occurrences[0];
  // A span is written with the index of its document, and this document has none in the artifact.
  // The failure therefore comes from encoding and is an invalid argument, not a decoding failure.
  o = ir::CoreDefinitionOccurrence(
      o.id(), o.representedDefinitions(), o.role(),
      ir::CoreDefinitionOrigin("x",
                               source::SourceSpan(document("stdlib:/elsewhere.vesk", std::nullopt, "abc"), 0, 1, 0), {},
                               std::nullopt, {}),
      {});
  expectFailureContaining<InvalidArgumentFailure>([&] { foreign.bytes(); },
                                                  "source span names a document outside the artifact");
}

TEST(ProgramArtifactTest, CachedTypesStillRespectTheirGroupsSize) {
  // Two groups hold the same type bytes naming member 1: valid in the group of
  // two, outside the group of one.
  auto signature = [](std::int32_t receiverMember) {
    // The return type names member 1 whatever the receiver is, so its bytes are the same in both
    // groups. The receiver is member 0 or 1, and member 0 exists in either group, which leaves the
    // return type as the cause of the failure.
    return std::make_shared<const ir::CoreDefinition::MethodSignature>(
        "m", user(member(receiverMember), CoreValueCategory::POLYMORPHIC), std::vector<ir::CoreTypeParameter>{},
        std::vector<ir::CoreTypePtr>{}, user(member(1), CoreValueCategory::VALUE));
  };
  Fixture fixture;
  // The group of two has to come first, so that the type has already been read successfully when
  // the group of one presents the same bytes.
  fixture.groups = {makeDefinitionGroup({signature(0), signature(1)}), makeDefinitionGroup({signature(0)})};
  // The remaining lists still name groups that are gone, such as those of the provider table. The
  // expected message shows that the groups are checked before that.
  fixture.occurrences.clear();
  fixture.references.clear();
  fixture.layouts.clear();
  const Bytes bytes = fixture.bytes();
  expectFailureContaining<CanonicalDecodingFailure>([&] { ProgramArtifact::load(bytes, kVerify); },
                                                    "recursive member 1 is outside its group of 1 definitions");
}

TEST(ProgramArtifactTest, HeaderAndOrderAreChecked) {
  const Fixture fixture;
  const Bytes good = fixture.bytes();
  // The opening symbol takes 26 bytes: a tag, four length bytes and 21 characters. The format
  // version is the i32 that follows at byte 26, with its lowest byte at 30.
  const std::size_t formatAt = Tokens().sym("vesk-program-artifact").size();

  Bytes badFormat = good;
  // Format 1 came before the provider table; it is not read.
  badFormat[formatAt + 4] = 1;
  expectFailureContaining<CanonicalDecodingFailure>(
      [&] { ProgramArtifact::load(badFormat); },
      "at byte " + std::to_string(formatAt) + ": unknown artifact format version 1");
  Bytes badVersion = good;
  // Five bytes further on is the first number of the identity version; its lowest byte is set to
  // 23. The second number, 15 in the message, is left as written.
  badVersion[formatAt + 5 + 4] = 23;
  expectFailureContaining<CanonicalDecodingFailure>([&] { ProgramArtifact::load(badVersion); },
                                                    "unknown identity version 23/15");

  // Node spans 0 and 1 of the first occurrence, with the key 1 turned into 0.
  const Bytes spans = Tokens().i32(1).i32(0).i32(2).i32(5).i32(1).bytes();
  Bytes repeatedKey = good;
  const std::size_t spanAt = find(repeatedKey, spans);
  // Offset 4 is the lowest byte of the key token, so the keys read 0, 0 where they were 0, 1. The
  // order must be strictly ascending: a repeated key is refused, and the failure names the second
  // of the two.
  repeatedKey[spanAt + 4] = 0;
  expectFailureContaining<CanonicalDecodingFailure>(
      [&] { ProgramArtifact::load(repeatedKey); },
      "at byte " + std::to_string(spanAt) + ": node span keys are not in ascending order");

  Bytes trailing = good;
  // The artifact before it is complete, so the extra byte is reported as trailing and not as a bad
  // token.
  trailing.push_back(0);
  expectFailureContaining<CanonicalDecodingFailure>([&] { ProgramArtifact::load(trailing); },
                                                    "1 trailing bytes after the program artifact");
}

TEST(ProgramArtifactTest, DamagedArtifactsFailCleanly) {
  const Fixture fixture;
  const Bytes bytes = fixture.bytes();
  // Loading may succeed when the changed byte still gives a consistent artifact, for example
  // inside a document's text. A failure of another kind is recorded with its text.
  auto attempt = [](const Bytes& input) {
    try {
      ProgramArtifact::load(input, kVerify);
    } catch (const CanonicalDecodingFailure&) {
    } catch (const Failure& failure) {
      ADD_FAILURE() << "escaped: " << failure.toString();
    }
  };
  // Lengths up to 32 are tried one by one, then the step grows with the length. The full length is
  // left out, as that is the valid artifact.
  for (std::size_t length = 0; length < bytes.size(); length += 1 + length / 32) {
    attempt(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)));
  }
  for (std::size_t at = 0; at < bytes.size(); at += 29) {
    Bytes damaged = bytes;
    // Adding 1 always changes the byte, with 255 wrapping to 0. The step of 29 is not a multiple
    // of 5, so in a run of five-byte tokens it reaches the tag and each value byte in turn.
    damaged[at] = static_cast<std::uint8_t>(damaged[at] + 1);
    attempt(damaged);
  }
}

TEST(CanonicalOrderTest, SortedListsAreMadeCanonicalOnce) {
  auto self = user(member(0), CoreValueCategory::IDENTITY);
  auto sorted = aggregateWithDispatch(
      {ir::CoreMethodDispatch(member(1), member(1), self), ir::CoreMethodDispatch(member(2), member(2), self)});
  // Compares pointers: a definition whose lists are already in order is returned as it is, without
  // a copy.
  EXPECT_EQ(withCanonicalLists(sorted), sorted);
  // Three lists are out of order: the dispatch has an external slot before a member, the
  // conformances have 0x09 before 0x02, and the witnesses of the second conformance have 4 before
  // 3. The last one is nested, so sorting only the outer lists would not do.
  auto unsorted = aggregateWithDispatch(
      {ir::CoreMethodDispatch(external(0x01, 0), member(1), self), ir::CoreMethodDispatch(member(2), member(2), self)},
      {ir::CoreConformance(user(external(0x09, 0), CoreValueCategory::POLYMORPHIC), {}),
       ir::CoreConformance(
           user(external(0x02, 0), CoreValueCategory::POLYMORPHIC),
           {ir::CoreWitness(member(4), std::make_shared<const ir::CoreWitnessTarget::Callable>(member(4))),
            ir::CoreWitness(member(3), std::make_shared<const ir::CoreWitnessTarget::Callable>(member(3)))})});
  auto canonical = withCanonicalLists(unsorted);
  // A new object must come back, as the definition passed in is not changed.
  ASSERT_NE(canonical, unsorted);
  const auto& aggregate = *canonical->as<ir::CoreDefinition::Aggregate>();
  // References to members sort before external ones, so slot 2 moves to the front. The two lines
  // below check the conformances and then the witnesses inside the one that moved.
  EXPECT_EQ(*aggregate.dispatch()[0].slot(), *member(2));
  EXPECT_EQ(*aggregate.conformances()[0].interfaceType(), *user(external(0x02, 0), CoreValueCategory::POLYMORPHIC));
  EXPECT_EQ(*aggregate.conformances()[0].witnesses()[0].requirement(), *member(3));
  // The encoder gives the same bytes for both, so it writes lists in canonical order whatever
  // order the model has.
  EXPECT_EQ(CoreCodec::encodeDefinition(canonical), CoreCodec::encodeDefinition(unsorted));
  // A second pass finds nothing left to sort and returns the same object.
  EXPECT_EQ(withCanonicalLists(canonical), canonical);
  expectFailureContaining<NullPointerFailure>([] { withCanonicalLists(nullptr); }, "definition");
}

TEST(CanonicalOrderTest, GroupMembersOrderByTheKeyOfTheirFirstOccurrence) {
  // Two documents of equal text, so positions in them can be compared with only the document
  // differing.
  auto file = document("stdlib:/std/a.vesk", std::nullopt, "0123456789");
  auto other = document("stdlib:/std/b.vesk", std::nullopt, "0123456789");
  auto origin = [](const source::SourceFilePtr& f, std::int32_t start, std::string name,
                   std::optional<std::string> key) {
    return ir::CoreDefinitionOrigin(std::move(name), source::SourceSpan(f, start, start + 1, 0), {}, std::move(key),
                                    {});
  };
  const auto late = origin(file, 5, "late", "authored/late");
  const auto early = origin(file, 2, "early", "authored/early");
  const auto elsewhere = origin(other, 0, "elsewhere", "authored/elsewhere");
  // The array is not in source order, so the result cannot come from simply taking the first or
  // the last entry.
  const ir::CoreDefinitionOrigin* origins[] = {&late, &elsewhere, &early};
  // The document counts before the offset: elsewhere starts at 0 but in the second document, so it
  // loses to early at 2, which in turn comes before late at 5 in the same document.
  EXPECT_EQ(groupMemberKey(origins), "authored/early");
  // Without an authored key, the name of the definition serves as the key.
  const auto conformance = origin(file, 0, "std.core.List : std.core.Iterable", std::nullopt);
  const ir::CoreDefinitionOrigin* builtinOrigins[] = {&conformance};
  EXPECT_EQ(groupMemberKey(builtinOrigins), "std.core.List : std.core.Iterable");
  // An empty list has no first occurrence, so it is refused and no empty key is made up.
  expectFailureContaining<InvalidArgumentFailure>([] { groupMemberKey({}); },
                                                  "group member has no authored occurrence");

  // Bytes, not UTF-16 units: U+FF21 (EF BC A1) sorts before U+10000 (F0 90 80 80).
  const std::vector<std::string> keys = {"authored/b", "authored/\U00010000", "authored/a", "authored/\uFF21",
                                         "authored/"};
  // The result lists input positions in sorted order: the bare prefix at 4 comes first, then a at
  // 2, b at 0, U+FF21 at 3 and U+10000 at 1. In UTF-16, U+10000 begins with the unit D800 and the
  // last two would change places.
  EXPECT_EQ(canonicalMemberOrder(keys), (std::vector<std::size_t>{4, 2, 0, 3, 1}));
  const std::vector<std::string> repeated = {"authored/a", "authored/b", "authored/a"};
  // Two equal keys would leave the order of their members undecided, so they are refused.
  expectFailureContaining<InvalidArgumentFailure>([&] { canonicalMemberOrder(repeated); },
                                                  "definition group member keys must be unique");
}

TEST(AnnotationRecordsTest, TargetsMustFitTheirDeclarations) {
  const ids::DefinitionId annotation(groupOf(1), 0);
  // A callable fits both FUNCTION and CONSTRUCTOR but not PARAMETER, which needs a declaration
  // with an index. PACKAGE and package declarations go only with each other, which is tried in
  // both directions.
  const struct {
    ir::AnnotationTarget target;
    AnnotatedDeclaration declaration;
    bool fits;
  } cases[] = {
      {ir::AnnotationTarget::TYPE, AnnotatedDeclaration::type(annotation), true},
      {ir::AnnotationTarget::FIELD, AnnotatedDeclaration::type(annotation), false},
      {ir::AnnotationTarget::FUNCTION, AnnotatedDeclaration::callable("k"), true},
      {ir::AnnotationTarget::CONSTRUCTOR, AnnotatedDeclaration::callable("k"), true},
      {ir::AnnotationTarget::PARAMETER, AnnotatedDeclaration::callable("k"), false},
      {ir::AnnotationTarget::PARAMETER, AnnotatedDeclaration::parameter("k", 0), true},
      {ir::AnnotationTarget::LOCAL, AnnotatedDeclaration::callable("k"), false},
      {ir::AnnotationTarget::PACKAGE, AnnotatedDeclaration::type(annotation), false},
      {ir::AnnotationTarget::PACKAGE, AnnotatedDeclaration::package(source::ModuleCoordinate("m", 1), "a.b"), true},
      {ir::AnnotationTarget::TYPE, AnnotatedDeclaration::package(source::ModuleCoordinate("m", 1), "a.b"), false},
  };
  for (const auto& c : cases) {
    // The check runs in the constructor, so building a temporary is enough and the object is
    // dropped at once.
    auto make = [&] { AnnotationApplication(annotation, c.target, c.declaration, {}, metadataSite(0)); };
    if (c.fits) {
      EXPECT_NO_THROW(make()) << enumName(c.target);
    } else {
      expectFailureContaining<InvalidArgumentFailure>(make, "annotation target does not match its declaration");
    }
  }
  // Index 0 is accepted in the table above, so -1 is the nearest value that must fail. The failure
  // comes from the declaration itself, before any annotation is attached.
  expectFailureContaining<InvalidArgumentFailure>([] { AnnotatedDeclaration::parameter("k", -1); },
                                                  "parameter index must not be negative");
  expectFailureContaining<InvalidArgumentFailure>(
      [] { AnnotatedDeclaration::package(source::ModuleCoordinate("m", 1), ""); }, "package name must not be empty");
  // One package name in two modules is two packages.
  EXPECT_NE(AnnotatedDeclaration::package(source::ModuleCoordinate("m", 1), "a.b"),
            AnnotatedDeclaration::package(source::ModuleCoordinate("n", 1), "a.b"));
}

}  // namespace
}  // namespace vesk::core::encoding
