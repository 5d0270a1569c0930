/*
 * Checks the rules that definitions and their parts enforce on construction, and how they compare,
 * print and derive types. Broken input goes through expectFailure, which pins both the kind of
 * failure and its exact message. Several rows break more than one rule at once, so the message
 * also shows which check runs first. Type parameter numbering links many of the tests: a
 * receiver's arguments fix how many parameters come first, and a method's own parameters have to
 * continue from there.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/ir/definition.hpp"
#include "runtime/core/ir/tests/definitions_fixtures.hpp"

namespace vesk::core::ir {
namespace {

using namespace fixtures;

// ---------------------------------------------------------------------------
// Receiver parameter count and type parameter numbering

struct ReceiverCase {
  std::string name;
  CoreTypePtr receiver;
  std::optional<std::int32_t> count;  // empty: fails
  // Compared only when `count` is empty; the rows that succeed leave it blank.
  std::string message;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case by its name
// instead of dumping the bytes of the struct.
void PrintTo(const ReceiverCase& c, std::ostream* out) { *out << c.name; }

class ReceiverParameterCountTest : public ::testing::TestWithParam<ReceiverCase> {};

// A receiver counts when it is a user-declared type whose argument at position k is the non-null
// type parameter k; the result is the number of arguments. So [T0, T1] gives 2, while [T1, T0]
// fails at its first position.
TEST_P(ReceiverParameterCountTest, CountsOrRefuses) {
  const ReceiverCase& c = GetParam();
  if (c.count) {
    EXPECT_EQ(CoreDefinition::receiverParameterCount(c.receiver), *c.count);
  } else {
    expectFailure<InvalidArgumentFailure>([&] { CoreDefinition::receiverParameterCount(c.receiver); }, c.message);
  }
}

// Used for anything that does not have a user-declared head, an absent receiver included.
const std::string kNotUser = "method receiver must be a user-declared type";
const std::string kNotLeading = "receiver type arguments must map directly to leading type parameters";

// The lambda at the end turns `name` into part of the test name, so the names have to be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Receivers, ReceiverParameterCountTest,
    ::testing::Values(ReceiverCase{"NoArguments", user(0), 0, ""},
                      ReceiverCase{"TwoLeadingParameters", user(0, {param(0), param(1)}), 2, ""},
                      // Only the arguments count; the receiver's own nullability is not looked at.
                      ReceiverCase{"NullableReceiver", user(0, {param(0)}, CoreNullability::NULLABLE), 1, ""},
                      ReceiverCase{"SwappedParameters", user(0, {param(1), param(0)}), std::nullopt, kNotLeading},
                      ReceiverCase{"NullableParameter", user(0, {param(0), param(1, CoreNullability::NULLABLE)}),
                                   std::nullopt, kNotLeading},
                      ReceiverCase{"ConcreteArgument", user(0, {param(0), integer()}), std::nullopt, kNotLeading},
                      ReceiverCase{"StartsAtOne", user(0, {param(1)}), std::nullopt, kNotLeading},
                      ReceiverCase{"BuiltinType", builtin("std.core.List", {param(0)}), std::nullopt, kNotUser},
                      ReceiverCase{"FunctionType",
                                   std::make_shared<const CoreType::Function>(voidType(), std::vector<CoreTypePtr>{},
                                                                              CoreNullability::NON_NULL),
                                   std::nullopt, kNotUser},
                      ReceiverCase{"TypeParameter", param(0), std::nullopt, kNotUser},
                      ReceiverCase{"SpecialType", dynamic(), std::nullopt, kNotUser},
                      ReceiverCase{"Absent", nullptr, std::nullopt, kNotUser}),
    [](const ::testing::TestParamInfo<ReceiverCase>& test) { return test.param.name; });

TEST(TypeParameterNumberingTest, DenseFromTheFirstIndex) {
  // An empty list passes whatever the first index is, since there is nothing to be out of order.
  EXPECT_TRUE(CoreDefinition::requireTypeParameters({}, 7).empty());
  EXPECT_EQ(CoreDefinition::requireTypeParameters(typeParameters(1, 2), 1).size(), 2u);
  // The lists start below the expected index (0, 1 where 1 is first), start above it (2 where 1 is
  // first), or leave a gap (0, 2).
  for (const auto& [list, first] : std::vector<std::pair<std::vector<CoreTypeParameter>, std::int32_t>>{
           {typeParameters(0, 2), 1},
           {typeParameters(2, 1), 1},
           {{CoreTypeParameter(0, std::nullopt, std::nullopt), CoreTypeParameter(2, std::nullopt, std::nullopt)}, 0}}) {
    expectFailure<InvalidArgumentFailure>([&] { CoreDefinition::requireTypeParameters(list, first); },
                                          "core type parameters must be dense and ordered");
  }
}

TEST(SelfTypeTest, UserHeadWithLeadingParameters) {
  const CoreNominalTypeKey key = nominal("Box");
  // Two parameters numbered from 0 and the category VALUE; both should show up in the self type
  // below.
  const CoreDefinition::Aggregate box(key, CoreAggregateKind::VALUE, CoreValueCategory::VALUE, typeParameters(0, 2),
                                      std::nullopt, 0, {}, {}, {member(1)}, {});
  const CoreTypePtr self = box.selfType(member(0));
  // The head is the reference passed in, the arguments are the definition's own parameters in
  // order, and the category is the one the aggregate was built with.
  EXPECT_EQ(*self, *user(0, {param(0), param(1)}, CoreNullability::NON_NULL, CoreValueCategory::VALUE));
  // A self type is what receiverParameterCount accepts.
  EXPECT_EQ(CoreDefinition::receiverParameterCount(self), 2);

  const CoreDefinition::Interface iterable(nominal("Iterable"), typeParameters(0, 1), {}, {member(1)});
  // An interface is given no category of its own; its self type is POLYMORPHIC.
  EXPECT_EQ(*iterable.selfType(member(0)),
            *user(0, {param(0)}, CoreNullability::NON_NULL, CoreValueCategory::POLYMORPHIC));
}

// ---------------------------------------------------------------------------
// Method signatures

CoreDefinition::MethodSignature signature(std::string name, CoreTypePtr receiver, std::vector<CoreTypeParameter> own,
                                          CoreTypePtr returnType) {
  // The single parameter type is fixed to a valid one, so a test that needs a broken parameter
  // list has to call the constructor itself.
  return CoreDefinition::MethodSignature(std::move(name), std::move(receiver), std::move(own), {integer()},
                                         std::move(returnType));
}

TEST(MethodSignatureTest, OwnTypeParametersFollowTheReceivers) {
  const CoreTypePtr receiver = user(0, {param(0)});
  // The receiver uses up T0, so the method's own parameters are T1 and T2.
  const CoreDefinition::MethodSignature map = signature("map", receiver, typeParameters(1, 2), param(1));
  EXPECT_EQ(map.typeParameters().size(), 2u);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(map.toString().rfind("MethodSignature[name=map, receiverType=Declared[", 0), 0u) << map.toString();
  // Here the own parameters are T0 and T1, and T0 would collide with the receiver's. The expected
  // first index is the receiver's parameter count, 1.
  expectFailure<InvalidArgumentFailure>([&] { signature("map", receiver, typeParameters(0, 2), param(1)); },
                                        "core type parameters must be dense and ordered");
}

TEST(MethodSignatureTest, ChecksRunInOrder) {
  const CoreTypePtr receiver = user(0);
  // Each row breaks every later rule too, so only the order picks the message.
  expectFailure<InvalidArgumentFailure>([] { signature(" ", nullptr, typeParameters(5, 1), nullptr); },
                                        "method name must not be blank");
  // The constructor tests the receiver for null before counting its parameters.
  // receiverParameterCount alone would report the same null as an invalid argument with kNotUser.
  expectFailure<NullPointerFailure>([] { signature("m", nullptr, typeParameters(5, 1), nullptr); }, "receiverType");
  expectFailure<InvalidArgumentFailure>([] { signature("m", text(), typeParameters(5, 1), nullptr); }, kNotUser);
  // This receiver has no arguments, so the own parameters have to start at 0 and an index of 5 is
  // refused.
  expectFailure<InvalidArgumentFailure>([&] { signature("m", receiver, typeParameters(5, 1), nullptr); },
                                        "core type parameters must be dense and ordered");
  // A null element in the parameter types fails without a message, and does so before the null
  // return type is reached.
  expectFailure<NullPointerFailure>([&] { CoreDefinition::MethodSignature("m", receiver, {}, {nullptr}, nullptr); },
                                    std::nullopt);
  expectFailure<NullPointerFailure>([&] { signature("m", receiver, {}, nullptr); }, "returnType");
}

// ---------------------------------------------------------------------------
// Fields, variants, initializers, constructor parameters

CoreField field(std::string name, std::int32_t ordinal, CoreTypePtr type = integer(),
                std::optional<CoreFieldInitializerPtr> initializer = std::nullopt) {
  // `initializer` has three states: empty for no initializer, a pointer to a node, or a present
  // but null pointer, which the constructor refuses.
  return CoreField(CoreVisibility::PUBLIC, std::move(name), ordinal, std::move(type), {}, std::move(initializer));
}

TEST(FieldTest, ChecksRunInOrder) {
  // Name, ordinal and type are all wrong here; the following rows repair them one at a time to
  // show the order of the checks.
  expectFailure<InvalidArgumentFailure>([] { field(" ", -1, nullptr); }, "field name must not be blank");
  expectFailure<InvalidArgumentFailure>([] { field("", 0); }, "field name must not be blank");
  expectFailure<InvalidArgumentFailure>([] { field("x", -1, nullptr); }, "field ordinal must not be negative");
  expectFailure<NullPointerFailure>([] { field("x", 0, nullptr); }, "type");
  // The null pointer is wrapped in a present optional, so this is not the same as leaving the
  // initializer out.
  expectFailure<NullPointerFailure>([] { field("x", 0, integer(), CoreFieldInitializerPtr{}); }, "initializer");
}

TEST(FieldTest, InitializerIsANodeOfItsOwnFamily) {
  const auto initializer = std::make_shared<const CoreFieldInitializer>(2, member(4));
  EXPECT_EQ(initializer->family(), CoreNode::Family::FIELD_INITIALIZER);
  EXPECT_EQ(initializer->toString(), "CoreFieldInitializer[nodeIndex=2, target=RecursiveMember[memberIndex=4]]");
  // Equality looks at the index as well as the target, so the same target under another index is a
  // different node. That is why an unnumbered definition differs from its numbered form.
  EXPECT_EQ(*initializer, CoreFieldInitializer(2, member(4)));
  EXPECT_NE(*initializer, CoreFieldInitializer(3, member(4)));
  EXPECT_NE(*initializer, CoreFieldInitializer(2, member(5)));
  // Both arguments are bad and the index is reported, so it is checked before the target.
  expectFailure<InvalidArgumentFailure>([] { CoreFieldInitializer(-1, nullptr); }, "node index must not be negative");
  expectFailure<NullPointerFailure>([] { CoreFieldInitializer(1, nullptr); }, "target");

  const CoreField withDefault = field("count", 0, integer(), initializer);
  EXPECT_EQ(withDefault.toString(),
            "CoreField[visibility=PUBLIC, name=count, ordinal=0, type=" + integer()->toString() +
                ", interceptors=[], initializer=Optional[CoreFieldInitializer[nodeIndex=2, "
                "target=RecursiveMember[memberIndex=4]]]]");
  // The two fields hold separate initializer objects; they are equal because the pointed-to nodes
  // are compared, not the pointers.
  EXPECT_EQ(withDefault, field("count", 0, integer(), std::make_shared<const CoreFieldInitializer>(2, member(4))));
  EXPECT_NE(withDefault, field("count", 0));
}

TEST(EnumVariantTest, FieldsAreDenseFromZero) {
  // A variant without fields is valid.
  EXPECT_NO_THROW(CoreEnumVariant("None", {}));
  EXPECT_NO_THROW(CoreEnumVariant("Some", {field("value", 0), field("extra", 1)}));
  expectFailure<InvalidArgumentFailure>(
      [] {
        // Ordinals 0 and 2 leave a gap; the next case has no gap but starts at 1. Unlike the
        // fields of an aggregate, those of a variant have no inherited slots before them.
        CoreEnumVariant("Some", {field("a", 0), field("b", 2)});
      },
      "enum fields must be dense and ordered");
  expectFailure<InvalidArgumentFailure>([] { CoreEnumVariant("Some", {field("a", 1)}); },
                                        "enum fields must be dense and ordered");
  // The field list is broken too, so this shows that the key is checked first. A tab alone counts
  // as blank.
  expectFailure<InvalidArgumentFailure>([] { CoreEnumVariant("\t", {field("a", 1)}); },
                                        "enum variant key must not be blank");
}

TEST(ConstructorParametersTest, AcceptsProvidedPrefix) {
  // A call giving the first n arguments is accepted when every parameter from n on has a default.
  // With 3 parameters and defaults at 1 and 2, n = 1 leaves out 1 and 2 and passes, n = 0 also
  // leaves out 0 and fails, and n = 3 leaves out nothing. A negative n or one above the count is
  // refused.
  const CoreConstructorParameters twoDefaults(3, {1, 2});
  const std::vector<std::pair<std::int32_t, bool>> rows{{-1, false}, {0, false}, {1, true},
                                                        {2, true},   {3, true},  {4, false}};
  for (const auto& [provided, accepted] : rows) {
    EXPECT_EQ(twoDefaults.acceptsProvidedPrefix(provided), accepted) << provided;
  }
  // With no parameters, giving none is a complete call.
  EXPECT_TRUE(CoreConstructorParameters(0, {}).acceptsProvidedPrefix(0));
  EXPECT_TRUE(CoreConstructorParameters(2, {0, 1}).acceptsProvidedPrefix(0));
  // A default in the middle does not make a shorter call acceptable.
  EXPECT_FALSE(CoreConstructorParameters(3, {1}).acceptsProvidedPrefix(1));
  EXPECT_EQ(twoDefaults.toString(), "CoreConstructorParameters[count=3, defaulted=[1, 2]]");
}

TEST(MethodDispatchTest, RequiresEveryComponent) {
  // Each row fills in one more component, so the failures name them in the order they are checked.
  expectFailure<NullPointerFailure>([] { CoreMethodDispatch(nullptr, nullptr, nullptr); }, "slot");
  expectFailure<NullPointerFailure>([] { CoreMethodDispatch(member(1), nullptr, nullptr); }, "target");
  expectFailure<NullPointerFailure>([] { CoreMethodDispatch(member(1), member(2), nullptr); }, "receiverType");
}

// ---------------------------------------------------------------------------
// Aggregates, enums, interfaces, builtin conformances

CoreDefinition::Aggregate aggregate(std::int32_t fieldCount, std::vector<CoreField> fields,
                                    std::optional<CoreTypePtr> parent = std::nullopt) {
  // Everything but the parent, the count and the fields is fixed and valid, so a failure or a
  // difference in the tests below comes from those three.
  return CoreDefinition::Aggregate(nominal("Point"), CoreAggregateKind::CLASS, CoreValueCategory::IDENTITY, {},
                                   std::move(parent), fieldCount, std::move(fields),
                                   {CoreMethodDispatch(member(2), member(2), user(0))}, {member(1)}, {});
}

TEST(AggregateTest, DeclaredFieldsTakeTheLastSlots) {
  EXPECT_NO_THROW(aggregate(0, {}));
  // The first ordinal has to be the count minus the number of declared fields, here 2 - 2 = 0; in
  // the subclass case it is 3 - 2 = 1.
  EXPECT_NO_THROW(aggregate(2, {field("x", 0), field("y", 1)}));
  // A subclass of a parent with one field appends its own.
  EXPECT_NO_THROW(aggregate(3, {field("x", 1), field("y", 2)}, user(5)));
  // In row order: the fields should start at 1 but start at 0; the start would be 1 - 2 = -1; the
  // start should be 0 but is 1; and a negative count is refused even without fields.
  const std::vector<std::pair<std::int32_t, std::vector<CoreField>>> broken{
      {3, {field("x", 0), field("y", 1)}},  // does not end at the count
      {1, {field("x", 0), field("y", 1)}},  // more fields than slots
      {2, {field("y", 1), field("x", 0)}},  // out of order
      {-1, {}},
  };
  for (const auto& [count, fields] : broken) {
    expectFailure<InvalidArgumentFailure>([&] { aggregate(count, fields); },
                                          "aggregate fields must be dense and ordered");
  }
  // An absent parent is an empty optional. A present optional holding null is an error.
  expectFailure<NullPointerFailure>([] { aggregate(0, {}, CoreTypePtr{}); }, "parentType");
  expectFailure<NullPointerFailure>(
      [] {
        CoreDefinition::Aggregate(nominal("P"), CoreAggregateKind::CLASS, CoreValueCategory::IDENTITY, {}, std::nullopt,
                                  0, {}, {}, {nullptr}, {});
      },
      std::nullopt);
  // An aggregate has no receiver whose parameters come first, so its own have to start at 0 and a
  // list starting at 1 fails.
  expectFailure<InvalidArgumentFailure>(
      [] {
        CoreDefinition::Aggregate(nominal("P"), CoreAggregateKind::CLASS, CoreValueCategory::IDENTITY,
                                  typeParameters(1, 1), std::nullopt, 0, {}, {}, {member(1)}, {});
      },
      "core type parameters must be dense and ordered");
}

TEST(AggregateTest, ComparesByEveryComponent) {
  const auto a = aggregate(1, {field("x", 0)});
  EXPECT_EQ(a, aggregate(1, {field("x", 0)}));
  // Equal definitions need equal hashes, or lookups in hashed containers would miss them. The two
  // objects here are built separately.
  EXPECT_EQ(a.hash(), aggregate(1, {field("x", 0)}).hash());
  EXPECT_NE(a, aggregate(1, {field("y", 0)}));
  // The ordinal has to move to 1 along with the count of 2, or the constructor would refuse the
  // fields before anything could be compared.
  EXPECT_NE(a, aggregate(2, {field("x", 1)}, user(5)));
  EXPECT_EQ(a.aggregateKind(), CoreAggregateKind::CLASS);
  EXPECT_EQ(a.toString().rfind("Aggregate[nominalType=CoreNominalTypeKey[", 0), 0u) << a.toString();
  // Matches only the middle of the text, from the kind to the first field, so the rendering of the
  // nominal key before it is not pinned down.
  EXPECT_NE(a.toString().find(", kind=CLASS, valueCategory=IDENTITY, typeParameters=[], parentType=Optional.empty, "
                              "fieldCount=1, fields=[CoreField[visibility=PUBLIC, name=x"),
            std::string::npos)
      << a.toString();
}

TEST(DefinitionFamilyTest, CasesOfDifferentKindsDiffer) {
  // Both definitions share this key and an empty parameter list, so their different kinds are what
  // sets them apart.
  const CoreNominalTypeKey key = nominal("Thing");
  const CoreDefinitionPtr asEnum = std::make_shared<const CoreDefinition::Enum>(
      key, std::vector<CoreTypeParameter>{}, std::vector<CoreEnumVariant>{CoreEnumVariant("A", {})});
  const CoreDefinitionPtr asInterface = std::make_shared<const CoreDefinition::Interface>(
      key, std::vector<CoreTypeParameter>{}, std::vector<CoreTypePtr>{}, std::vector<DefinitionReferencePtr>{});
  EXPECT_NE(*asEnum, *asInterface);
  EXPECT_EQ(asEnum->kind(), CoreDefinition::Kind::ENUM);
  EXPECT_NE(asEnum->as<CoreDefinition::Enum>(), nullptr);
  // Asking for the wrong kind gives a null pointer, not a failure, so callers have to test the
  // result.
  EXPECT_EQ(asEnum->as<CoreDefinition::Interface>(), nullptr);
  EXPECT_EQ(asEnum->toString(), "Enum[nominalType=" + key.toString() +
                                    ", typeParameters=[], variants=[CoreEnumVariant[key=A, fields=[]]]]");
  EXPECT_EQ(*asEnum, CoreDefinition::Enum(key, {}, {CoreEnumVariant("A", {})}));
  EXPECT_NE(*asEnum, CoreDefinition::Enum(key, {}, {CoreEnumVariant("B", {})}));
  EXPECT_EQ(parseCoreAggregateKind("ANNOTATION"), CoreAggregateKind::ANNOTATION);
  // The match is case-sensitive, and an unknown name gives an empty result instead of a failure.
  EXPECT_EQ(parseCoreAggregateKind("annotation"), std::nullopt);
}

TEST(InterfaceTest, ListElementsAreRequired) {
  // A null in either of the two lists is refused, and as a list element has no name of its own,
  // the failure carries no message.
  expectFailure<NullPointerFailure>([] { CoreDefinition::Interface(nominal("I"), {}, {nullptr}, {}); }, std::nullopt);
  expectFailure<NullPointerFailure>(
      [] {
        CoreDefinition::Interface(nominal("I"), {}, {}, {member(1), nullptr});
      },
      std::nullopt);
}

TEST(BuiltinConformanceTest, InstantiatesForMatchingBuiltins) {
  // List of T0 conforms to Iterable of T0 (Iterable is member 0 of another group here).
  const CoreTypePtr iterable = user(0, {param(0)}, CoreNullability::NON_NULL, CoreValueCategory::POLYMORPHIC);
  const CoreDefinition::BuiltinConformance conformance(typeParameters(0, 1), builtin("std.core.List", {param(0)}),
                                                       iterable, {});
  // The argument is matched against the pattern List of T0, which binds T0 to String; putting that
  // into Iterable of T0 gives Iterable of String.
  const CoreTypePtr instance = conformance.instantiate(*builtin("std.core.List", {text()}));
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(*instance, *user(0, {text()}, CoreNullability::NON_NULL, CoreValueCategory::POLYMORPHIC));
  // A builtin with another head does not match. That is a normal answer, reported as null.
  EXPECT_EQ(conformance.instantiate(*builtin("std.core.Set", {text()})), nullptr);

  expectFailure<NullPointerFailure>([&] { CoreDefinition::BuiltinConformance({}, nullptr, iterable, {}); },
                                    "concreteBuiltinType");
  // text() uses no type parameters, so the empty parameter list fits and the missing interface is
  // the only thing wrong.
  expectFailure<NullPointerFailure>([] { CoreDefinition::BuiltinConformance({}, text(), nullptr, {}); },
                                    "interfaceType");
  expectFailure<InvalidArgumentFailure>(
      [&] { CoreDefinition::BuiltinConformance(typeParameters(1, 1), text(), iterable, {}); },
      "core type parameters must be dense and ordered");
}

}  // namespace
}  // namespace vesk::core::ir
