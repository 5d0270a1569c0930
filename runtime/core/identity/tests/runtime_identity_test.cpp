// Run-time identities over a small program: an interface with a method
// signature and its default body, a class with a constructor and a method, a
// function, a lambda and a builtin conformance.

#include "runtime/core/identity/runtime_identity.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "runtime/core/encoding/core_codec.hpp"
#include "runtime/core/identity/declaration_keys.hpp"
#include "runtime/core/identity/tests/identity_fixtures.hpp"

namespace vesk::core::identity::testing {
namespace {

using ir::CoreDefinition;
using ir::CoreDefinitionRole;
using ir::CoreExpression;
using ir::CoreStatement;

// Builds a small program in memory, derives its run-time identities and checks them against pinned
// hashes, exact failure messages and the program itself. world() turns a Revision into a World: it
// first adds definition groups, whose ids come back from the builder, then attaches occurrences
// with roles, names and declaration keys to those ids, and finally builds the artifact. The
// fixture derives one identity table from that artifact, and tests compare it with tables of
// changed revisions or with tables constructed by hand. Types are looked up by definition id,
// members by occurrence.
const std::string kDocument = DeclarationKeys::document("app", 3, "app/model/box.vesk");
const std::string kShapeKey = DeclarationKeys::type(kDocument, "app.model", DeclarationKind::INTERFACE, "Shape");
const std::string kAreaKey = DeclarationKeys::member(kShapeKey, MemberKind::INTERFACE_METHOD, "area", "area()");
const std::string kBoxKey = DeclarationKeys::type(kDocument, "app.model", DeclarationKind::AGGREGATE, "Box");
// Parts are length-prefixed and the document key is nested as one part: 29 characters made of
// 3:std (5), 1:1 (3) and 18:std/json/json.vesk (21). The whole key has 90 characters, which the
// pinned hashes below depend on, so editing it means recomputing them.
const std::string kFromJsonKey =
    "authored/29:3:std1:118:std/json/json.vesk8:std.json8:function8:fromJson16:fromJson(String)";

// The member index is fixed at 0 because run-time identities must carry that index;
// PrebuiltTablesAreChecked shows the refusal of any other.
ids::DefinitionId hashId(std::string_view hex) {
  return DefinitionId(DefinitionGroupId(ids::ContentHash::parse(hex)), 0);
}

// What may differ between two revisions of the program.
struct Revision {
  // Reaches only the literal in grow's body, so it changes the group's content but not the
  // signature.
  std::int32_t growIncrement = 1;
  std::string growParameter = "by";
  // Changes the callable's parameter type only. The declaration key in world() stays at
  // grow(Integer), so a differing slot comes from the definition and not from the key.
  CoreTypePtr growParameterType = integer();
  // Goes only to the occurrence, so the definition ids stay the same when it changes.
  std::string growName = "grow";
};

// Local 0 is the receiver in callables that have one, and parameters follow from 1.
ir::CoreExpressionPtr readLocal(std::int32_t node, std::int32_t local, CoreTypePtr type) {
  return std::make_shared<const CoreExpression::LocalRead>(node, local, std::move(type));
}

ir::CoreExpressionPtr number(std::int32_t node, std::int32_t value) {
  return std::make_shared<const CoreExpression::Literal>(node, ir::CoreLiteralValue::ofInteger(value), integer());
}

// Takes node 1 for the block and 2 for the return, so callers number their expressions from 3.
ir::CoreBlockPtr returning(ir::CoreExpressionPtr value) {
  return block(1, {std::make_shared<const CoreStatement::ReturnStatement>(2, std::move(value))});
}

struct World {
  std::shared_ptr<const ir::CoreArtifact> artifact;
  // Filled in by world(); the placeholders are never used.
  DefinitionId shape = idOf(0), area = idOf(0), defaultArea = idOf(0), box = idOf(0), constructor = idOf(0),
               grow = idOf(0), fromJson = idOf(0), lambda = idOf(0), constructorLike = idOf(0), conformance = idOf(0);
  // Each occurrence pairs the definition of the same name above with an ordinal. slot(), key() and
  // name() take these, while id() and source() take the plain definition ids.
  DefinitionOccurrenceId shapeAt{idOf(0), 0}, areaAt{idOf(0), 0}, defaultAt{idOf(0), 0}, boxAt{idOf(0), 0},
      constructorAt{idOf(0), 0}, growAt{idOf(0), 0}, fromJsonAt{idOf(0), 0}, lambdaAt{idOf(0), 0},
      constructorLikeAt{idOf(0), 0}, conformanceAt{idOf(0), 0};
  std::string lambdaKey;
};

// Groups are added in dependency order: an external reference needs the finished id of its target,
// so Shape comes before the default body, both before Box, and Box before fromJson.
World world(const Revision& revision = {}) {
  ArtifactBuilder builder;
  World w;
  const CoreTypePtr doubleType = ir::WellKnownTypes::doubleType();

  // The interface and its signature refer to each other, so they share one group and use
  // recursive(n), the position within that group. The order of this list therefore fixes both the
  // references and the ids taken below.
  const DefinitionGroupId shapeGroup = builder.group({
      std::make_shared<const CoreDefinition::Interface>(
          nominal("app", "app.model", "Shape", 3), std::vector<ir::CoreTypeParameter>{}, std::vector<CoreTypePtr>{},
          std::vector<DefinitionReferencePtr>{recursive(1)}),
      std::make_shared<const CoreDefinition::MethodSignature>(
          "area", user(recursive(0), {}, CoreValueCategory::POLYMORPHIC), std::vector<ir::CoreTypeParameter>{},
          std::vector<CoreTypePtr>{}, doubleType),
  });
  w.shape = DefinitionId(shapeGroup, 0);
  w.area = DefinitionId(shapeGroup, 1);
  const CoreTypePtr shapeType = interfaceType(w.shape);

  // The default body is a callable in a group of its own, with Shape as its receiver. Its link to
  // the signature is made by the witness in Box and by the declaration key of its occurrence.
  w.defaultArea = DefinitionId(builder.group({callable(shapeType, {}, doubleType,
                                                       returning(std::make_shared<const CoreExpression::Literal>(
                                                           3, ir::CoreLiteralValue::ofDouble(0.0), doubleType)))}),
                               0);

  // Means member 0 of the enclosing group, which is Box only inside boxGroup. Later groups must
  // use external(w.box) instead.
  const CoreTypePtr self = user(recursive(0));
  const ir::CoreFieldReference size(recursive(0), 0);
  // Returns size plus the increment and never reads the parameter, so a revision can rename or
  // retype the parameter without touching this body.
  const auto growBody = returning(std::make_shared<const CoreExpression::Binary>(
      3, std::make_shared<const CoreExpression::FieldRead>(4, readLocal(5, 0, self), size, false, integer()),
      ir::CoreBinaryOperator::ADD, number(6, revision.growIncrement), integer()));
  // Stores local 1, the constructor's parameter, into field 0 of local 0, the receiver.
  const auto constructorBody = block(1, {std::make_shared<const CoreStatement::FieldAssignment>(
                                            2, readLocal(3, 0, self), size, readLocal(4, 1, integer()))});
  // Box has no area of its own: the requirement from Shape is met by the default body. Both
  // references are external because their groups are already finished.
  ir::CoreWitness witness(external(w.area),
                          std::make_shared<const ir::CoreWitnessTarget::Callable>(external(w.defaultArea)));
  // The positions must agree with the references: 0 is the aggregate (self), 1 the constructor
  // listed by it, 2 the grow method named in the dispatch entry. Reordering the list would also
  // break the ids taken below.
  const DefinitionGroupId boxGroup = builder.group({
      std::make_shared<const CoreDefinition::Aggregate>(
          nominal("app", "app.model", "Box", 3), ir::CoreAggregateKind::CLASS, CoreValueCategory::IDENTITY,
          std::vector<ir::CoreTypeParameter>{}, std::nullopt, 1,
          std::vector<ir::CoreField>{field("size", 0, integer())},
          std::vector<ir::CoreMethodDispatch>{ir::CoreMethodDispatch(recursive(2), recursive(2), self)},
          std::vector<DefinitionReferencePtr>{recursive(1)},
          std::vector<ir::CoreConformance>{ir::CoreConformance(shapeType, {witness})}),
      callable(self, {{"size", integer()}}, voidType(), constructorBody),
      callable(self, {{revision.growParameter, revision.growParameterType}}, integer(), growBody),
  });
  w.box = DefinitionId(boxGroup, 0);
  w.constructor = DefinitionId(boxGroup, 1);
  w.grow = DefinitionId(boxGroup, 2);

  const ids::DefinitionReferencePtr boxReference = external(w.box);
  w.fromJson = DefinitionId(
      builder.group(
          {callable(std::nullopt, {{"text", text()}}, user(boxReference),
                    returning(std::make_shared<const CoreExpression::Construct>(
                        3, boxReference, external(w.constructor), ir::CoreRuntimeType(user(boxReference), {}),
                        std::vector<ir::CoreArgument>{ir::CoreArgument(number(4, 0), 0)}, user(boxReference))))}),
      0);
  // The literals 7 here and 8 in the next definition are all that tells the two callables apart.
  w.lambda = DefinitionId(builder.group({callable(std::nullopt, {}, integer(), returning(number(3, 7)))}), 0);
  w.constructorLike = DefinitionId(builder.group({callable(std::nullopt, {}, integer(), returning(number(3, 8)))}), 0);
  w.conformance = DefinitionId(
      builder.group({std::make_shared<const CoreDefinition::BuiltinConformance>(
          typeParameters(0, 1), builtin("std.core.List", {param(0)}), shapeType, std::vector<ir::CoreWitness>{})}),
      0);

  // Spelled out rather than built from the revision, so each revision gives grow the same key
  // whatever its name or parameter type.
  const std::string growKey = DeclarationKeys::member(kBoxKey, MemberKind::METHOD, "grow", "grow(Integer)");
  // The key hangs below the enclosing method's key, with a path from the aggregate through its
  // method to the lambda in the body.
  w.lambdaKey = DeclarationKeys::lambda(
      growKey, {LambdaPathSegment::aggregate("Box"), LambdaPathSegment::unique("methods", "function:grow(Integer)"),
                LambdaPathSegment::unique("body", "Lambda")});
  w.shapeAt = builder.occurrence(w.shape, CoreDefinitionRole::INTERFACE, "Shape", kShapeKey);
  w.areaAt = builder.occurrence(w.area, CoreDefinitionRole::METHOD_SIGNATURE, "area", kAreaKey);
  // The key is derived from the signature's key. The two occurrences end up with one slot although
  // they name different definitions.
  w.defaultAt =
      builder.occurrence(w.defaultArea, CoreDefinitionRole::METHOD, "area", DeclarationKeys::defaultBody(kAreaKey));
  w.boxAt = builder.occurrence(w.box, CoreDefinitionRole::AGGREGATE, "Box", kBoxKey);
  w.constructorAt =
      builder.occurrence(w.constructor, CoreDefinitionRole::CONSTRUCTOR, "Box",
                         DeclarationKeys::member(kBoxKey, MemberKind::CONSTRUCTOR, "Box", "Box(Integer)"));
  w.growAt = builder.occurrence(w.grow, CoreDefinitionRole::METHOD, revision.growName, growKey);
  w.fromJsonAt = builder.occurrence(w.fromJson, CoreDefinitionRole::EXTENSION, "fromJson", kFromJsonKey);
  // The key doubles as the name, which KeysAndNames relies on.
  w.lambdaAt = builder.occurrence(w.lambda, CoreDefinitionRole::LAMBDA, w.lambdaKey, w.lambdaKey);
  // A callable without receiver in the constructor role, with the same key as
  // fromJson: the same payload under the constructor domain.
  w.constructorLikeAt =
      builder.occurrence(w.constructorLike, CoreDefinitionRole::CONSTRUCTOR, "fromJson", kFromJsonKey);
  // Carries a name but no declaration key, so its key must fall back to the artifact form built
  // from the occurrence id.
  w.conformanceAt = builder.occurrence(w.conformance, CoreDefinitionRole::BUILTIN_CONFORMANCE,
                                       "std.core.List : app.model.Shape", std::nullopt);
  w.artifact = builder.build();
  return w;
}

// Compares bytes with chars as integers, which suits the ASCII tags searched for here. A non-ASCII
// char can be negative and would then match no byte.
bool contains(const std::vector<std::uint8_t>& bytes, std::string_view text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

class RuntimeIdentityTest : public ::testing::Test {
 protected:
  // Must stay declared before identity: members are initialised in declaration order, and derive
  // reads w.artifact.
  World w = world();
  std::shared_ptr<const CoreRuntimeIdentity> identity = CoreRuntimeIdentity::derive(w.artifact);
};

// The hashes are written out so that a change to the hashed layout fails here even if derivation
// stays self-consistent. The payload length adds up as 1 byte for the tag, 4 for the key length
// and 90 for the key, giving 95.
TEST_F(RuntimeIdentityTest, KeyedMembersHashTheirDeclarationKey) {
  // SHA-256 over "vesk:runtime:member:v1\0", 00000016 0000000F, the payload
  // length 95, then 05, the key length 90 and the 90 bytes of the key.
  EXPECT_EQ(identity->slot(w.fromJsonAt), hashId("716e0f73a14c688cc2fd6e58cddbbf51b07cee3a8165b64e1e2ea31c3752e013"));
  // The same payload in the constructor role, under "vesk:runtime:constructor:v1\0".
  EXPECT_EQ(identity->slot(w.constructorLikeAt),
            hashId("ddf1a087b41dc305fb206ce16cc9557aff2976dbc33204dec55092efcdef51a0"));
  // The same over "vesk:runtime:type:v1\0" for a type key.
  EXPECT_EQ(CoreRuntimeIdentity::typeIdentity(
                "authored/29:3:std1:118:std/yaml/yaml.vesk8:std.yaml9:aggregate10:YamlReader10:YamlReader"),
            hashId("25a7a55ff6411f97b48d015743872de83c5fd83cab0b1b9e7b69b07750485cfd"));
}

TEST_F(RuntimeIdentityTest, TypeTablesAreInverse) {
  // Only Box and Shape count as types; the builtin conformance gets no entry, as the pass-through
  // checks below confirm.
  EXPECT_EQ(identity->typeIdentities().size(), 2u);
  EXPECT_EQ(identity->id(w.box), CoreRuntimeIdentity::typeIdentity(kBoxKey));
  EXPECT_EQ(identity->id(w.shape), CoreRuntimeIdentity::typeIdentity(kShapeKey));
  for (const DefinitionId& type : {w.box, w.shape}) EXPECT_EQ(identity->source(identity->id(type)), type);
  // Anything else passes through the lookups unchanged.
  for (const DefinitionId& other : {w.grow, w.area, w.conformance, idOf(0x99)}) {
    EXPECT_EQ(identity->id(other), other);
    EXPECT_EQ(identity->source(other), other);
    EXPECT_EQ(identity->sourceMember(other), other);
  }
}

TEST_F(RuntimeIdentityTest, AnEarlierRevisionsIdsAreLinkedToTheirIdentities) {
  const DefinitionId earlierBox = idOf(0x71);
  const DefinitionId boxIdentity = identity->id(w.box);
  // Returns a new table and leaves the receiver as it was. The Shape pair repeats an entry the
  // program already has, which is accepted because the identity agrees.
  auto linked = identity->linked({{earlierBox, boxIdentity}, {w.shape, identity->id(w.shape)}});
  EXPECT_EQ(linked->id(earlierBox), boxIdentity);
  // Two ids now map to this identity, so the inverse has to choose one.
  EXPECT_EQ(linked->source(boxIdentity), w.box) << "the inverse keeps the program's own id";
  EXPECT_EQ(linked->linkedIdentities().size(), 1u) << "an id both revisions hold keeps its own entry";
  EXPECT_EQ(identity->id(earlierBox), earlierBox) << "the original is unchanged";

  // Shape already has its own identity, so giving it Box's is a conflict.
  const CoreRuntimeIdentity::IdTable retyped{{w.shape, boxIdentity}};
  // grow belongs to the program but is not one of its types, so it has no entry that a link could
  // agree with.
  const CoreRuntimeIdentity::IdTable member{{w.grow, boxIdentity}};
  expectFailure<InvalidArgumentFailure>([&] { identity->linked(retyped); },
                                        "linked definition changes its runtime identity: " + w.shape.toString());
  expectFailure<InvalidArgumentFailure>([&] { identity->linked(member); },
                                        "linked definition falls in the program: " + w.grow.toString());
}

TEST_F(RuntimeIdentityTest, MemberSourcesNameTheRepresentatives) {
  const std::vector<std::pair<DefinitionOccurrenceId, DefinitionId>> members = {
      {w.constructorAt, w.constructor},
      {w.growAt, w.grow},
      {w.fromJsonAt, w.fromJson},
      {w.lambdaAt, w.lambda},
      {w.constructorLikeAt, w.constructorLike}};
  // Goes from occurrence to identity with slot() and back to the program's definition with
  // sourceMember().
  for (const auto& [occurrence, representative] : members) {
    EXPECT_EQ(identity->sourceMember(identity->slot(occurrence)), representative) << occurrence.toString();
  }
  // A signature and its default body share the identity, which names the body.
  EXPECT_EQ(identity->slot(w.areaAt), identity->slot(w.defaultAt));
  EXPECT_EQ(identity->sourceMember(identity->slot(w.areaAt)), w.defaultArea);
  // The five members listed above plus the one identity that area and its default body share.
  EXPECT_EQ(identity->memberSources().size(), 6u);
  for (const auto& [member, representative] : identity->memberSources()) EXPECT_EQ(member.member(), 0);
}

TEST_F(RuntimeIdentityTest, MethodIdentityDependsOnTheSignatureOnly) {
  // Changes the literal and the parameter's name together; neither may reach the method's slot.
  Revision changedBody;
  changedBody.growIncrement = 2;
  changedBody.growParameter = "amount";
  const World other = world(changedBody);
  // Without this the equality below would prove nothing, since both worlds could hold the same
  // definition.
  ASSERT_NE(other.grow, w.grow);  // the group changed
  EXPECT_EQ(CoreRuntimeIdentity::derive(other.artifact)->slot(other.growAt), identity->slot(w.growAt));

  Revision changedType;
  changedType.growParameterType = ir::WellKnownTypes::longType();
  const World retyped = world(changedType);
  EXPECT_NE(CoreRuntimeIdentity::derive(retyped.artifact)->slot(retyped.growAt), identity->slot(w.growAt));

  // Key and definition are the same as in w; only the occurrence's name differs, so the name takes
  // part in the hash.
  Revision renamed;
  renamed.growName = "enlarge";
  const World moved = world(renamed);
  EXPECT_NE(CoreRuntimeIdentity::derive(moved.artifact)->slot(moved.growAt), identity->slot(w.growAt));

  // A constructor and a method of one signature hash under different domains.
  EXPECT_NE(identity->slot(w.constructorAt), identity->slot(w.growAt));
}

TEST_F(RuntimeIdentityTest, DefinitionsBecomeAbsoluteInRuntimeForm) {
  const auto& program = *w.artifact->program();
  // The id is passed along because the definition refers to its group by position: recursive(0) in
  // area can only be resolved to Shape through the group of w.area.
  const ir::CoreDefinitionPtr signature = identity->definition(w.area, program.definition(w.area));
  const auto& absolute = static_cast<const CoreDefinition::MethodSignature&>(*signature);
  EXPECT_EQ(*absolute.receiverType(), *interfaceType(identity->id(w.shape)));
  // Encoding the whole definition lets the tag search catch a relative reference anywhere in it,
  // not just in the receiver type.
  const std::vector<std::uint8_t> bytes = encoding::CoreCodec::encodeDefinition(signature);
  EXPECT_TRUE(contains(bytes, "external-definition"));
  EXPECT_FALSE(contains(bytes, "recursive-member"));

  // A callable loses its body; the rest is kept, made absolute.
  const ir::CoreDefinitionPtr grow = identity->definition(w.grow, program.definition(w.grow));
  const auto& emptied = static_cast<const CoreDefinition::Callable&>(*grow);
  // The program's body has node 1 and one return statement, so node 0 with no statements shows it
  // was replaced.
  EXPECT_EQ(emptied.body()->nodeIndex(), 0);
  EXPECT_TRUE(emptied.body()->statements().empty());
  // Local 0 is the receiver, written as recursive(0) in the program and now pointing at Box's
  // run-time identity.
  EXPECT_EQ(*emptied.locals()[0].type(), *user(external(identity->id(w.box))));
  // Parameter names survive here even though the slot ignores them.
  EXPECT_EQ(emptied.parameters()[0].name(), "by");

  // Non-type references keep their program ids.
  const ir::CoreDefinitionPtr box = identity->definition(w.box, program.definition(w.box));
  const auto& aggregate = static_cast<const CoreDefinition::Aggregate&>(*box);
  // recursive(1) has become absolute, yet it names the program's constructor and not its slot.
  EXPECT_EQ(*aggregate.constructors()[0], *external(w.constructor));
  EXPECT_EQ(*aggregate.conformances()[0].witnesses()[0].requirement(), *external(w.area));
}

TEST_F(RuntimeIdentityTest, AbsoluteTypes) {
  // Rewriting reaches type arguments: Box is replaced by its identity, while grow, which is no
  // type, keeps its id.
  EXPECT_EQ(*identity->absoluteType(builtin("std.core.List", {user(external(w.box)), user(external(w.grow))})),
            *builtin("std.core.List", {user(external(identity->id(w.box))), user(external(w.grow))}));
  // No group is given here, so a position within a group cannot be resolved.
  expectFailure<InvalidArgumentFailure>([&] { identity->absoluteType(user(recursive(0))); },
                                        "runtime type requires an absolute reference");
}

TEST_F(RuntimeIdentityTest, KeysAndNames) {
  EXPECT_EQ(identity->key(w.boxAt), kBoxKey);
  EXPECT_EQ(identity->key(w.conformanceAt),
            "artifact:DefinitionOccurrenceId[representative=" + w.conformance.toString() + ", ordinal=0]");
  EXPECT_EQ(identity->name(w.conformanceAt), "std.core.List : app.model.Shape");
  EXPECT_EQ(identity->name(w.lambdaAt), identity->key(w.lambdaAt));
  // grow has a single occurrence, at ordinal 0. For an ordinal the map does not hold, key() still
  // answers with the artifact form, while name() fails.
  const DefinitionOccurrenceId unknown(w.grow, 4);
  EXPECT_EQ(identity->key(unknown), "artifact:" + unknown.toString());
  expectFailure<NullPointerFailure>([&] { identity->name(unknown); }, "runtime member name");
}

TEST_F(RuntimeIdentityTest, DerivedSlotsEqualSlotsComputedFromTheKeys) {
  // `derive` keeps the slots it computed; tables built from the same keys
  // compute them on each lookup. Both must answer alike for every member.
  CoreRuntimeIdentity::OccurrenceTexts keys;
  CoreRuntimeIdentity::OccurrenceTexts names;
  for (const auto& occurrence : w.artifact->authoringMap()->occurrences()) {
    keys.emplace(occurrence->id(), identity->key(occurrence->id()));
    try {
      names.emplace(occurrence->id(), identity->name(occurrence->id()));
    } catch (const NullPointerFailure&) {
      // an occurrence without a run-time member name
    }
  }
  // The member table is left empty, so these slots have to come from the keys and names just
  // collected.
  const CoreRuntimeIdentity computed(w.artifact, identity->typeIdentities(), keys, names, {});
  std::size_t compared = 0;
  for (const auto& occurrence : w.artifact->authoringMap()->occurrences()) {
    // Types are identified through id() by their key alone, so the slot comparison covers the
    // other roles.
    if (occurrence->role() == CoreDefinitionRole::AGGREGATE || occurrence->role() == CoreDefinitionRole::ENUM ||
        occurrence->role() == CoreDefinitionRole::INTERFACE) {
      continue;
    }
    EXPECT_EQ(identity->slot(occurrence->id()), computed.slot(occurrence->id())) << occurrence->id().toString();
    ++compared;
  }
  // Guards against a loop that skipped every occurrence and so passed without comparing anything.
  EXPECT_GT(compared, 0u);
}

// slot() is strict where id() and source() pass unknown ids through unchanged: it needs both the
// definition and its occurrence.
TEST_F(RuntimeIdentityTest, SlotFailures) {
  // The representative is not in the program.
  EXPECT_THROW(identity->slot(DefinitionOccurrenceId(idOf(0x99), 0)), NoSuchElementFailure);
  // The authoring map does not know the occurrence.
  EXPECT_THROW(identity->slot(DefinitionOccurrenceId(w.grow, 3)), NoSuchElementFailure);
}

TEST(RuntimeIdentityTables, EqualKeysGiveEqualIdentities) {
  ArtifactBuilder builder;
  // Returns 1 where the second returns 2, giving two definitions that share role, name and key.
  const DefinitionId first(builder.group({callable(std::nullopt, {}, integer(), returning(number(3, 1)))}), 0);
  const DefinitionId second(builder.group({callable(std::nullopt, {}, integer(), returning(number(3, 2)))}), 0);
  const DefinitionOccurrenceId firstAt = builder.occurrence(first, CoreDefinitionRole::FUNCTION, "f", kFromJsonKey);
  const DefinitionOccurrenceId secondAt = builder.occurrence(second, CoreDefinitionRole::FUNCTION, "f", kFromJsonKey);
  const auto artifact = builder.build();

  CoreRuntimeIdentity::OccurrenceTexts keys{{firstAt, kFromJsonKey}, {secondAt, kFromJsonKey}};
  // The constructor takes the tables as given and accepts the shared key; with an empty member
  // table there is no collision for it to see.
  const CoreRuntimeIdentity tables(artifact, {}, keys, {}, {});
  EXPECT_EQ(tables.slot(firstAt), tables.slot(secondAt));
  // Deriving the tables refuses two members under one identity.
  try {
    // Builds the member table, where one identity would have to name both first and second.
    CoreRuntimeIdentity::derive(artifact);
    ADD_FAILURE() << "expected a failure";
  } catch (const InvalidArgumentFailure& failure) {
    EXPECT_EQ(failure.messageText(), "runtime member identity is not unique: " + tables.slot(firstAt).toString());
  }
}

TEST(RuntimeIdentityTables, PrebuiltTablesAreChecked) {
  const World w = world();
  const DefinitionId typeId = CoreRuntimeIdentity::typeIdentity(kBoxKey);
  // The object is discarded at once; only the checks made during construction matter.
  const auto build = [&](CoreRuntimeIdentity::IdTable id, CoreRuntimeIdentity::IdTable members) {
    CoreRuntimeIdentity(w.artifact, std::move(id), {}, {}, std::move(members));
  };
  expectFailure<InvalidArgumentFailure>(
      [&] {
        // Reuses the valid group of Box's identity, so the index 1 is the only thing wrong.
        build({{w.box, DefinitionId(typeId.group(), 1)}}, {});
      },
      "runtime identities must have member index 0");
  expectFailure<InvalidArgumentFailure>(
      [&] {
        build({{w.box, typeId}, {w.shape, typeId}}, {});
      },
      "runtime type identities must be unique");
  expectFailure<InvalidArgumentFailure>(
      [&] {
        // fromJson has index 0 and appears once, so it passes the other two checks and fails only
        // for lying in a program group.
        build({{w.box, w.fromJson}}, {});
      },
      "runtime identity falls in a program group");
  expectFailure<InvalidArgumentFailure>(
      [&] {
        // Uniqueness spans both tables: the same identity may not stand for a type and a member.
        build({{w.box, typeId}}, {{typeId, w.grow}});
      },
      "runtime type identities must be unique");
  expectFailure<NullPointerFailure>([] { CoreRuntimeIdentity(nullptr, {}, {}, {}, {}); }, "artifact");
}

TEST(RuntimeIdentityTables, TypesNeedDeclarationKeys) {
  ArtifactBuilder builder;
  // Added as a definition only, so the first derive finds no occurrence to take a key from.
  const DefinitionId type(builder.group({aggregate(nominal("app", "app", "Bare"), ir::CoreAggregateKind::CLASS)}), 0);
  expectFailure<InvalidArgumentFailure>([&] { CoreRuntimeIdentity::derive(builder.build()); },
                                        "type definition has no authored occurrence: " + type.toString());
  // The builder is used again after build(). With the occurrence present but keyless, derivation
  // gets one step further and reports the occurrence, ordinal 0, instead of the definition.
  builder.occurrence(type, CoreDefinitionRole::AGGREGATE, "Bare", std::nullopt);
  expectFailure<InvalidArgumentFailure>(
      [&] { CoreRuntimeIdentity::derive(builder.build()); },
      "type occurrence has no declaration identity: " + DefinitionOccurrenceId(type, 0).toString());
}

}  // namespace
}  // namespace vesk::core::identity::testing
