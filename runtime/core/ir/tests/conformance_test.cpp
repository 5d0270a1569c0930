/*
 * Exercises the records that tie a type to an interface it implements, and the matching step that
 * turns such a record into a concrete interface type. The record tests build witnesses through two
 * small helpers and compare failure messages, equality and printed text. The matching tests pass a
 * template, its interface and a built-in type to instantiateBuiltinConformance. They read a null
 * result as "no match", whereas an interface parameter the template leaves unbound must raise a
 * failure. Every test builds its own values, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/ir/conformance.hpp"
#include "runtime/core/ir/tests/types_fixtures.hpp"

namespace vesk::core::ir {
namespace {

using namespace vesk::core::ir::testing;
using abi::IntrinsicId;

// Stand-ins for the interface definitions of the standard library.
const auto kIterable = [] { return external(10); };
// Like its neighbours this is a function, so external is called at each use and not during static
// initialisation.
const auto kComparable = [] { return external(11); };
const auto kSerializable = [] { return external(12); };

// The requirement number is wrapped by external, so 20 later appears in the printed text as a
// definition ending in ":20".
CoreWitness intrinsicWitness(int requirement, IntrinsicId intrinsic) {
  return CoreWitness(external(requirement), std::make_shared<const CoreWitnessTarget::Intrinsic>(intrinsic));
}

// The caller picks the kind of body reference, recursive(n) or external(n), and ownership moves
// into the target.
CoreWitness callableWitness(int requirement, ids::DefinitionReferencePtr body) {
  return CoreWitness(external(requirement), std::make_shared<const CoreWitnessTarget::Callable>(std::move(body)));
}

TEST(ConformanceRecord, ChecksAndEmptyWitnessList) {
  EXPECT_EQ(failureMessage<NullPointerFailure>([] { CoreConformance(nullptr, {}); }), "interfaceType");
  // The target is valid here, so only the check on the requirement can produce the message.
  EXPECT_EQ(failureMessage<NullPointerFailure>(
                [] { CoreWitness(nullptr, std::make_shared<const CoreWitnessTarget::Callable>(recursive(0))); }),
            "requirement");
  EXPECT_EQ(failureMessage<NullPointerFailure>([] { CoreWitness(external(1), nullptr); }), "implementation");
  // The target rejects a missing definition itself, before any witness is built around it.
  EXPECT_EQ(failureMessage<NullPointerFailure>([] { CoreWitnessTarget::Callable(nullptr); }), "definition");

  // An interface without methods has no witnesses.
  const CoreConformance serializable(userInterface(kSerializable()), {});
  EXPECT_TRUE(serializable.witnesses().empty());
  EXPECT_EQ(serializable.toString(),
            "CoreConformance[interfaceType=" + userInterface(kSerializable())->toString() + ", witnesses=[]]");
}

// Two conformances are equal only when the interface types are equal and the witnesses match
// position by position.
TEST(ConformanceRecord, WitnessOrderTakesPartInEquality) {
  const auto iterable = userInterface(kIterable(), {parameter(0)});
  const auto iterator = intrinsicWitness(20, IntrinsicId::LIST_ITERATOR);
  const auto map = callableWitness(21, external(22));
  const CoreConformance ordered(iterable, {iterator, map});
  // The interface type is built a second time, so the comparison goes by value and does not lean
  // on one shared object.
  EXPECT_EQ(ordered, CoreConformance(userInterface(kIterable(), {parameter(0)}), {iterator, map}));
  EXPECT_EQ(ordered.hash(), CoreConformance(iterable, {iterator, map}).hash());
  // The same two witnesses swapped give an unequal record, so code that builds witness lists must
  // keep a stable order.
  EXPECT_FALSE(ordered == CoreConformance(iterable, {map, iterator}));
  // A member of the aggregate's own group and an external body are different witnesses.
  EXPECT_FALSE(callableWitness(21, recursive(3)) == callableWitness(21, external(3)));
  // The requirement is the same on both sides; the intrinsic alone tells them apart.
  EXPECT_FALSE(intrinsicWitness(20, IntrinsicId::LIST_ITERATOR) == intrinsicWitness(20, IntrinsicId::SET_ITERATOR));
}

TEST(ConformanceRecord, TextForms) {
  EXPECT_EQ(intrinsicWitness(20, IntrinsicId::RANGE_ITERATOR).toString(),
            std::string("CoreWitness[requirement=External[definition=") + kHashA +
                ":20], implementation=Intrinsic[intrinsic=RANGE_ITERATOR]]");
  EXPECT_EQ(callableWitness(21, recursive(5)).toString(),
            std::string("CoreWitness[requirement=External[definition=") + kHashA +
                ":21], implementation=Callable[definition=RecursiveMember[memberIndex=5]]]");
}

// Matching binds template parameters to the built-in type's arguments and then substitutes them
// into the interface. For Map[0, 1] against Map[String, nullable Long], 0 becomes String and 1
// nullable Long, so Iterable[Pair[0, 1]] yields Iterable[Pair[String, nullable Long]]. The
// argument keeps its own nullability.
TEST(BuiltinConformanceInstantiation, MatchingTemplates) {
  const auto integer = builtin("std.core.Integer");
  const auto string = builtin("std.core.String");
  const auto nullableLong = nullableBuiltin("std.core.Long");
  struct Case {
    const char* what;
    CoreTypePtr concrete;  // the conformance's template
    CoreTypePtr interface;
    CoreTypePtr builtinType;
    CoreTypePtr expected;  // nullptr: no match
  };
  const Case cases[] = {
      {"range has no type parameters", builtin("std.core.Range"), userInterface(kIterable(), {integer}),
       builtin("std.core.Range"), userInterface(kIterable(), {integer})},
      {"map of K, V gives iterable of pairs", builtin("std.core.Map", {parameter(0), parameter(1)}),
       userInterface(kIterable(), {builtin("std.core.Pair", {parameter(0), parameter(1)})}),
       builtin("std.core.Map", {string, nullableLong}),
       userInterface(kIterable(), {builtin("std.core.Pair", {string, nullableLong})})},
      {"a nullable builtin type matches by its non-null form", builtin("std.core.List", {parameter(0)}),
       userInterface(kIterable(), {parameter(0)}), nullableBuiltin("std.core.List", {string}),
       userInterface(kIterable(), {string})},
      {"a concrete template argument must be equal", builtin("std.core.List", {integer}),
       userInterface(kIterable(), {integer}), builtin("std.core.List", {string}), nullptr},
      {"another builtin head", builtin("std.core.List", {parameter(0)}), userInterface(kIterable(), {parameter(0)}),
       builtin("std.core.Set", {string}), nullptr},
      {"another argument count", builtin("std.core.Map", {parameter(0), parameter(1)}),
       userInterface(kIterable(), {parameter(0)}), builtin("std.core.Map", {string}), nullptr},
      {"one parameter bound to two types", builtin("std.core.Pair", {parameter(0), parameter(0)}),
       userInterface(kIterable(), {parameter(0)}), builtin("std.core.Pair", {string, integer}), nullptr},
      {"one parameter bound twice to one type", builtin("std.core.Pair", {parameter(0), parameter(0)}),
       userInterface(kIterable(), {parameter(0)}), builtin("std.core.Pair", {string, string}),
       userInterface(kIterable(), {string})},
      {"not a declared type", builtin("std.core.List", {parameter(0)}), userInterface(kIterable(), {parameter(0)}),
       parameter(0), nullptr},
  };
  for (const auto& c : cases) {
    // The arguments are the template, its interface and the type being asked about, in that order;
    // swapping the first and last would reverse the match.
    auto result = instantiateBuiltinConformance(*c.concrete, *c.interface, *c.builtinType);
    if (!c.expected) {
      EXPECT_EQ(result, nullptr) << c.what << ": " << (result ? result->toString() : "");
    } else {
      // ASSERT stops the test on null, because the next line dereferences the result.
      ASSERT_NE(result, nullptr) << c.what;
      EXPECT_EQ(*result, *c.expected) << c.what << ": " << result->toString();
    }
  }
}

TEST(BuiltinConformanceInstantiation, EveryMatchingConformanceContributes) {
  // String gains Comparable of String and Serializable; Integer matches neither String template.
  const auto string = builtin("std.core.String");
  struct Conformance {
    CoreTypePtr concrete, interface;
  };
  const std::vector<Conformance> conformances{
      {builtin("std.core.String"), userInterface(kComparable(), {builtin("std.core.String")})},
      {builtin("std.core.String"), userInterface(kSerializable())},
      {builtin("std.core.Integer"), userInterface(kComparable(), {builtin("std.core.Integer")})},
  };
  std::vector<std::string> supertypes;
  for (const auto& conformance : conformances) {
    // A null result is falsy, so templates that do not match add nothing to the list.
    if (auto type = instantiateBuiltinConformance(*conformance.concrete, *conformance.interface, *string)) {
      supertypes.push_back(type->toString());
    }
  }
  // The vectors are compared in order, so the supertypes must follow the order of the conformance
  // list.
  EXPECT_EQ(supertypes, (std::vector<std::string>{userInterface(kComparable(), {string})->toString(),
                                                  userInterface(kSerializable())->toString()}));
}

// The head and argument count match and bind parameter 0 to String, but the interface asks for
// parameter 1. That is a failure and not a null result, so callers cannot mistake a malformed
// conformance for one that does not apply.
TEST(BuiltinConformanceInstantiation, UnboundInterfaceParameterFails) {
  EXPECT_EQ(failureMessage<NullPointerFailure>([] {
              instantiateBuiltinConformance(*builtin("std.core.List", {parameter(0)}),
                                            *userInterface(kIterable(), {parameter(1)}),
                                            *builtin("std.core.List", {builtin("std.core.String")}));
            }),
            "type parameter substitution");
}

}  // namespace
}  // namespace vesk::core::ir
