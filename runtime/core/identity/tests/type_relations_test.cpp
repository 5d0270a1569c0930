// Assignability, supertype views and template matching over a small set of
// definition records in runtime-identity form, and the two link rewrites of
// types.

#include "runtime/core/identity/type_relations.hpp"

#include <gtest/gtest.h>

#include "runtime/core/identity/core_types.hpp"
#include "runtime/core/identity/tests/identity_fixtures.hpp"

namespace vesk::core::identity::testing {
namespace {

using ir::CoreDefinition;
using ir::CoreDefinitionRecord;

// Ids of the records below.
const DefinitionId kIterable = idOf(0x10);
const DefinitionId kI = idOf(0x11);  // interface I<T>
const DefinitionId kJ = idOf(0x12);  // interface J : I<Integer>
const DefinitionId kK = idOf(0x13);  // interface K : I<String>
const DefinitionId kC = idOf(0x20);  // class C : I<String>
const DefinitionId kP = idOf(0x21);  // class P : J
const DefinitionId kD = idOf(0x22);  // class D extends P : I<String>
const DefinitionId kQ = idOf(0x23);  // class Q : I<Integer>
// E reaches I<Integer> through Q and I<String> through K at equal distance, which leaves the tie
// to be settled by the parent.
const DefinitionId kE = idOf(0x24);  // class E extends Q : K
// List and Map have no class record here; these two ids belong to separate records that connect
// them to Iterable.
const DefinitionId kListConformance = idOf(0x30);
const DefinitionId kMapConformance = idOf(0x31);

CoreTypePtr classType(const DefinitionId& id) { return user(external(id)); }

// The parameter count is turned into parameters numbered from 0, so the parents passed in may
// refer to them as param(0) and up. The interface gets no methods, since the relations tested here
// depend on types alone.
CoreDefinitionRecord interfaceRecord(const DefinitionId& id, const std::string& name, std::int32_t parameters,
                                     std::vector<CoreTypePtr> parents) {
  return CoreDefinitionRecord(id, std::make_shared<const CoreDefinition::Interface>(
                                      nominal("app", "app.model", name), typeParameters(0, parameters),
                                      std::move(parents), std::vector<DefinitionReferencePtr>{}));
}

CoreDefinitionRecord classRecord(const DefinitionId& id, const std::string& name, std::optional<CoreTypePtr> parent,
                                 std::vector<CoreTypePtr> interfaces) {
  std::vector<ir::CoreConformance> conformances;
  // The loop variable is a non-const reference so that each type can be moved out of the by-value
  // vector. Witness lists stay empty because no test here looks at method implementations.
  for (auto& type : interfaces) conformances.emplace_back(std::move(type), std::vector<ir::CoreWitness>{});
  return CoreDefinitionRecord(id, aggregate(nominal("app", "app.model", name), ir::CoreAggregateKind::CLASS, {},
                                            CoreValueCategory::IDENTITY, std::move(conformances), std::move(parent)));
}

// Concrete type and interface share one parameter numbering. Matching a source against the
// concrete template binds the parameters, and the bindings are then put into the interface:
// List<Integer> binds 0 to Integer and gives Iterable<Integer>.
CoreDefinitionRecord builtinConformance(const DefinitionId& id, std::int32_t parameters, CoreTypePtr concrete,
                                        CoreTypePtr interface) {
  return CoreDefinitionRecord(id, std::make_shared<const CoreDefinition::BuiltinConformance>(
                                      typeParameters(0, parameters), std::move(concrete), std::move(interface),
                                      std::vector<ir::CoreWitness>{}));
}

// GoogleTest creates a new fixture object for each TEST_F, so the tests share the same records but
// no state.
class TypeRelationsTest : public ::testing::Test {
 protected:
  // The interface parents and conformances name their interfaces by recursive
  // members where the record stands alone in its group, to show that the
  // relations resolve them against the owner.
  CoreTypeRelations relations{std::vector<CoreDefinitionRecord>{
      interfaceRecord(kIterable, "Iterable", 1, {}),
      interfaceRecord(kI, "I", 1, {}),
      interfaceRecord(kJ, "J", 0, {interfaceType(kI, {integer()})}),
      interfaceRecord(kK, "K", 0, {interfaceType(kI, {text()})}),
      classRecord(kC, "C", std::nullopt, {interfaceType(kI, {text()})}),
      classRecord(kP, "P", std::nullopt, {interfaceType(kJ)}),
      classRecord(kD, "D", classType(kP), {interfaceType(kI, {text()})}),
      classRecord(kQ, "Q", std::nullopt, {interfaceType(kI, {integer()})}),
      classRecord(kE, "E", classType(kQ), {interfaceType(kK)}),
      builtinConformance(kListConformance, 1, builtin("std.core.List", {param(0)}),
                         interfaceType(kIterable, {param(0)})),
      builtinConformance(kMapConformance, 2, builtin("std.core.Map", {param(0), param(1)}),
                         interfaceType(kIterable, {builtin("std.core.Pair", {param(0), param(1)})})),
  }};
};

CoreTypePtr special(CoreType::SpecialKind kind) { return std::make_shared<const CoreType::Special>(kind); }

// The target comes first in isAssignable(), the source second, which is the reverse of how the
// case names read: "Integer into Number" has Number as its first type.
TEST_F(TypeRelationsTest, AssignabilityRules) {
  using S = CoreType::SpecialKind;
  const CoreTypePtr dynamic = special(S::DYNAMIC);
  // This is the type of the null value, not a null pointer; null pointers are tested apart, after
  // the table.
  const CoreTypePtr null = special(S::NULL_);
  const CoreTypePtr number = ir::WellKnownTypes::numberType();
  // Any stands for non-null values of any type, including functions, type parameters and void. It
  // still refuses an existential source and a nullable one.
  const CoreTypePtr any = ir::WellKnownTypes::anyType();
  const CoreTypePtr listOf = builtin("std.core.List", {integer()});
  // From List<Integer> the builtin conformance yields exactly this type, so the assignment holds.
  // Against Iterable<Number> the same view is compared argument by argument, and Integer is not
  // equal to Number.
  const CoreTypePtr iterableOf = interfaceType(kIterable, {integer()});

  struct Case {
    const char* what;
    CoreTypePtr target;
    CoreTypePtr source;
    bool expected;
  };
  // A nullable source needs a nullable target even where the types fit otherwise, so Integer? goes
  // into Number? but not into Number. Subtyping applies to the outer type alone: arguments,
  // function parts and reference targets must be equal, except that an existential argument in the
  // target accepts any. A function with an existential result acts as a wildcard only when its
  // parameter list is empty; with one parameter it is an ordinary type again.
  const std::vector<Case> cases = {
      {"dynamic target takes a nullable source", dynamic, nullable(text()), true},
      {"dynamic source goes into a non-null target", integer(), dynamic, true},
      {"existential target refuses a declared type", existential(), integer(), false},
      {"existential target takes existential", existential(), existential(), true},
      {"existential target takes dynamic", existential(), dynamic, true},
      {"existential source goes nowhere else", any, existential(), false},
      {"null into a nullable declared type", nullable(text()), null, true},
      {"null into a non-null declared type", text(), null, false},
      {"null into a reference type", reference(integer()), null, false},
      {"nullable Integer into Number", number, nullable(integer()), false},
      {"nullable Integer into Number?", nullable(number), nullable(integer()), true},
      {"Integer into Number", number, integer(), true},
      {"Integer into Number?", nullable(number), integer(), true},
      {"Double into Number", number, ir::WellKnownTypes::doubleType(), true},
      {"String is no Number", number, text(), false},
      {"Number is no Integer", integer(), number, false},
      {"Any takes a function type", any, function(integer(), {text()}), true},
      {"Any takes a type parameter", any, param(0), true},
      {"Any refuses a nullable type", any, nullable(integer()), false},
      {"a class into the interface it implements", interfaceType(kI, {text()}), classType(kC), true},
      {"a class into its interface with a wildcard", interfaceType(kI, {existential()}), classType(kC), true},
      {"a class into its interface with another argument", interfaceType(kI, {integer()}), classType(kC), false},
      {"a class into a nullable form of its interface", nullable(interfaceType(kI, {text()})), classType(kC), true},
      {"an interface into its indirect parent", interfaceType(kI, {integer()}), classType(kP), true},
      {"List into Iterable through a builtin conformance", iterableOf, listOf, true},
      {"List of a type parameter into Iterable of it", interfaceType(kIterable, {param(0)}),
       builtin("std.core.List", {param(0)}), true},
      {"Map into Iterable of Pair", interfaceType(kIterable, {builtin("std.core.Pair", {text(), integer()})}),
       builtin("std.core.Map", {text(), integer()}), true},
      {"generics are invariant", builtin("std.core.List", {number}), listOf, false},
      {"Iterable arguments are invariant", interfaceType(kIterable, {number}), listOf, false},
      {"any-function template takes any function", function(existential(), {}), function(integer(), {text()}), true},
      {"an existential return with a parameter takes only an equal type", function(existential(), {text()}),
       function(integer(), {text()}), false},
      {"an equal function type", function(integer(), {text()}), function(integer(), {text()}), true},
      {"function results have no variance", function(number, {integer()}), function(integer(), {integer()}), false},
      {"function parameters have no variance", function(integer(), {integer()}), function(integer(), {number}), false},
      {"a nullable function into a non-null one", function(integer(), {}), nullable(function(integer(), {})), false},
      {"a type parameter takes itself", param(0), param(0), true},
      {"a type parameter refuses another", param(0), param(1), false},
      {"a type parameter refuses a concrete type", param(0), integer(), false},
      {"a reference takes an equal reference", reference(integer()), reference(integer()), true},
      {"references relate by equality only", reference(number), reference(integer()), false},
      {"Any takes every non-nullable type, void included", any, voidType(), true},
  };
  for (const Case& c : cases) {
    // The case name is printed on failure because the loop gives every case the same source line.
    EXPECT_EQ(relations.isAssignable(c.target, c.source), c.expected) << c.what;
  }
  // A null pointer on either side throws; it is not taken for the null type or for "not
  // assignable".
  EXPECT_THROW(relations.isAssignable(nullptr, integer()), NullPointerFailure);
  EXPECT_THROW(relations.isAssignable(integer(), nullptr), NullPointerFailure);
}

// D and E are both needed. A rule that always tried the parent first would answer I<Integer> for
// D, and distance alone could not decide E. Results are dereferenced so that types are compared by
// value, not by pointer.
TEST_F(TypeRelationsTest, ViewPrefersTheNearestSupertypeThenTheParent) {
  // D: its conformance reaches I<String> in one step, its parent reaches
  // I<Integer> in three.
  EXPECT_EQ(*relations.view(classType(kD), kI), *interfaceType(kI, {text()}));
  // E: parent Q and conformance K both reach I in two steps; the parent wins.
  EXPECT_EQ(*relations.view(classType(kE), kI), *interfaceType(kI, {integer()}));
  // The source itself, made non-null.
  EXPECT_EQ(*relations.view(nullable(classType(kC)), kC), *classType(kC));
  EXPECT_EQ(relations.view(classType(kC), kJ), nullptr);
  // No conformance record mentions Integer, so it has no view as I.
  EXPECT_EQ(relations.view(integer(), kI), nullptr);
  // Program-form references name no record: no supertypes.
  EXPECT_EQ(relations.view(user(external(idOf(0x77))), kI), nullptr);
}

TEST_F(TypeRelationsTest, ViewSubstitutesTypeArguments) {
  // The template List<param 0> binds 0 to String, and the substitution turns Iterable<param 0>
  // into Iterable<String>.
  EXPECT_EQ(*relations.view(builtin("std.core.List", {text()}), kIterable), *interfaceType(kIterable, {text()}));
  // Two bindings end up in one nested argument: 0 is String and 1 is Integer, and both are put
  // into the Pair inside Iterable. Substitution therefore has to descend into arguments.
  EXPECT_EQ(*relations.view(builtin("std.core.Map", {text(), integer()}), kIterable),
            *interfaceType(kIterable, {builtin("std.core.Pair", {text(), integer()})}));
}

TEST_F(TypeRelationsTest, ViewResolvesRecursiveMembersAgainstTheOwner) {
  // A class whose conformance names member 1 of its own group.
  const DefinitionId owner = idOf(0x40, 0);
  // The second argument of idOf() is the member index, so owner and sibling are members 0 and 1 of
  // one group.
  const DefinitionId sibling = idOf(0x40, 1);
  // recursive(1) carries no group of its own and gets its meaning from the record it appears in,
  // here member 1 of owner's group. The POLYMORPHIC category is given by hand so that the resolved
  // type equals interfaceType(sibling).
  CoreTypeRelations local(
      {classRecord(owner, "Owner", std::nullopt, {user(recursive(1), {}, CoreValueCategory::POLYMORPHIC)}),
       interfaceRecord(sibling, "Sibling", 0, {})});
  EXPECT_EQ(*local.view(classType(owner), sibling), *interfaceType(sibling));

  // A recursive member that names no record fails as resolution reports it.
  CoreTypeRelations broken(
      {classRecord(owner, "Owner", std::nullopt, {user(recursive(5), {}, CoreValueCategory::POLYMORPHIC)})});
  // The relations object is constructed outside this check, so building it with a bad member index
  // succeeds and the failure appears when view() follows the conformance.
  expectFailure<InvalidArgumentFailure>([&] { broken.view(classType(owner), sibling); },
                                        "recursive definition reference is outside its group");
}

TEST(TypeRelationsStatic, MatchTemplateBindsEachParameterOnce) {
  // Output of matchTemplate(), keyed by the index of the type parameter.
  std::map<std::int32_t, CoreTypePtr> bindings;
  const CoreTypePtr pairOfSame = builtin("std.core.Pair", {param(0), param(0)});
  // The first slot binds 0 to Integer; the second meets the same parameter again and has to agree
  // with that binding.
  EXPECT_TRUE(CoreTypeRelations::matchTemplate(pairOfSame, builtin("std.core.Pair", {integer(), integer()}), bindings));
  EXPECT_EQ(*bindings.at(0), *integer());

  // Cleared between matches so that each check sees just what its own call has bound.
  bindings.clear();
  // The first slot has bound 0 to Integer before the second offers String, so the call fails with
  // a partly filled map. The bindings mean something only when the result is true.
  EXPECT_FALSE(CoreTypeRelations::matchTemplate(pairOfSame, builtin("std.core.Pair", {integer(), text()}), bindings));
  // What was bound before the mismatch stays.
  ASSERT_EQ(bindings.size(), 1u);
  EXPECT_EQ(*bindings.at(0), *integer());

  // A nullable parameter binds the non-null form; nullability of declared
  // types must agree.
  bindings.clear();
  EXPECT_TRUE(CoreTypeRelations::matchTemplate(builtin("std.core.List", {param(0, CoreNullability::NULLABLE)}),
                                               builtin("std.core.List", {nullable(text())}), bindings));
  // The nullability belongs to the use of the parameter, not to its value: T? matched against
  // String? gives T = String.
  EXPECT_EQ(*bindings.at(0), *text());
  bindings.clear();
  // The templates agree except for the outer nullability, which is enough to refuse here, while
  // matches() ignores it.
  EXPECT_FALSE(CoreTypeRelations::matchTemplate(builtin("std.core.List", {param(0)}),
                                                nullable(builtin("std.core.List", {text()})), bindings));
  // Anything else by equality.
  EXPECT_TRUE(CoreTypeRelations::matchTemplate(function(integer(), {}), function(integer(), {}), bindings));
  // Function types are not searched for parameters, so param(0) as a result type is compared as it
  // stands and differs from Integer.
  EXPECT_FALSE(CoreTypeRelations::matchTemplate(function(param(0), {}), function(integer(), {}), bindings));
}

TEST(TypeRelationsStatic, MatchesTreatsExistentialArgumentsAsWildcards) {
  const CoreTypePtr listAny = builtin("std.core.List", {existential()});
  // The wildcard accepts a nullable argument as well, unlike a declared argument such as String.
  EXPECT_TRUE(CoreTypeRelations::matches(listAny, builtin("std.core.List", {nullable(text())})));
  // Outer nullability is not compared, argument nullability is.
  EXPECT_TRUE(
      CoreTypeRelations::matches(builtin("std.core.List", {text()}), nullable(builtin("std.core.List", {text()}))));
  EXPECT_FALSE(
      CoreTypeRelations::matches(builtin("std.core.List", {text()}), builtin("std.core.List", {nullable(text())})));
  // The same name and arguments do not match when the value category differs.
  EXPECT_FALSE(CoreTypeRelations::matches(builtin("std.core.List", {text()}, CoreValueCategory::IDENTITY),
                                          builtin("std.core.List", {text()})));
  // A wildcard stands for one argument, not for the rest of the list, so one argument against two
  // is a mismatch.
  EXPECT_FALSE(CoreTypeRelations::matches(listAny, builtin("std.core.List", {text(), text()})));
}

TEST(TypeRelationsStatic, NonNullable) {
  EXPECT_EQ(*CoreTypeRelations::nonNullable(nullable(text())), *text());
  EXPECT_EQ(*CoreTypeRelations::nonNullable(nullable(function(integer(), {}))), *function(integer(), {}));
  // The parameter index survives; just the nullability changes.
  EXPECT_EQ(*CoreTypeRelations::nonNullable(param(2, CoreNullability::NULLABLE)), *param(2));
  const CoreTypePtr ref = reference(integer());
  // Pointers are compared here: a reference type has nothing to strip, so the same object comes
  // back and not an equal copy.
  EXPECT_EQ(CoreTypeRelations::nonNullable(ref), ref);
  EXPECT_THROW(CoreTypeRelations::nonNullable(nullptr), NullPointerFailure);
}

TEST(CoreTypesTest, MapLinksRewritesEveryUserConstructor) {
  const DefinitionId a = idOf(1);
  const DefinitionId b = idOf(2);
  // Ignores the link it is given and always answers b, so a place that mapLinks() skipped would
  // still hold a and break the comparison.
  const LinkMapper toB = [&](const ids::CoreDefinitionLinkPtr&) -> ids::CoreDefinitionLinkPtr { return external(b); };
  // The links sit at different depths: in the function result, inside a List that is itself a type
  // argument, and behind a reference in the parameter list.
  const CoreTypePtr source =
      function(user(external(a), {builtin("std.core.List", {user(external(a))})}), {reference(user(external(a)))});
  const CoreTypePtr expected =
      function(user(external(b), {builtin("std.core.List", {user(external(b))})}), {reference(user(external(b)))});
  EXPECT_EQ(*CoreTypes::mapLinks(source, toB), *expected);

  const CoreTypePtr parameter = param(0);
  const CoreTypePtr special = existential();
  // Types without links are returned as the same object, which is checked by pointer.
  EXPECT_EQ(CoreTypes::mapLinks(parameter, toB), parameter);
  EXPECT_EQ(CoreTypes::mapLinks(special, toB), special);

  // Both arguments are unusable here, and the reported name shows that the type is checked before
  // the mapper.
  expectFailure<NullPointerFailure>([] { CoreTypes::mapLinks(nullptr, LinkMapper{}); }, "type");
  // An empty mapper is refused even for Integer, which has no definition link to pass to it.
  expectFailure<NullPointerFailure>([] { CoreTypes::mapLinks(integer(), LinkMapper{}); }, "mapper");
}

TEST(CoreTypesTest, AbsoluteResolvesAgainstTheOwner) {
  const DefinitionId owner = idOf(3, 0);
  // No record exists for this id. An external reference is already absolute and passes through
  // without needing one.
  const DefinitionId other = idOf(4, 7);
  // The relations object also serves as the resolver for recursive references. It needs the record
  // for member 1 of the owner's group, because recursive(1) with owner (3, 0) has to become (3,
  // 1).
  const CoreTypeRelations resolver(
      {CoreDefinitionRecord(owner, aggregate(nominal("app", "app", "A"), ir::CoreAggregateKind::CLASS)),
       CoreDefinitionRecord(idOf(3, 1), aggregate(nominal("app", "app", "B"), ir::CoreAggregateKind::CLASS))});
  EXPECT_EQ(
      *CoreTypes::absolute(builtin("std.core.Pair", {user(recursive(1)), user(external(other))}), owner, resolver),
      *builtin("std.core.Pair", {user(external(idOf(3, 1))), user(external(other))}));
  // A pending reference has no definition id yet, so it cannot be made absolute and is reported as
  // a failure instead of being passed on.
  expectFailure<InvalidArgumentFailure>(
      [&] { CoreTypes::absolute(user(ids::PendingDefinitionReference::of("X", "app")), owner, resolver); },
      "canonical core type contains a pending reference");
  expectFailure<NullPointerFailure>([&] { CoreTypes::absolute(nullptr, owner, resolver); }, "type");
}

}  // namespace
}  // namespace vesk::core::identity::testing
