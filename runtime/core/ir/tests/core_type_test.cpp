/*
 * Pins down the behaviour of core type values: their printed form, constructor checks,
 * nullability, substitution, and equality with hashing. The later tests cover the shared
 * well-known types and the records built on top of types, namely type parameters, run-time types
 * with captures, and nominal type keys. Most tests walk a table of cases whose types come from the
 * shared fixtures. Two kinds of comparison are used on purpose: comparing pointers asks whether
 * the very same object came back, while comparing dereferenced values asks for structural
 * equality. Substitution is the thread through much of it, since evaluating a run-time type fails
 * with the same message when a parameter has no replacement.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/ir/core_type.hpp"
#include "runtime/core/ir/tests/types_fixtures.hpp"
#include "runtime/core/source/module_coordinate.hpp"

namespace vesk::core::ir {
namespace {

using namespace vesk::core::ir::testing;
using Kind = CoreType::SpecialKind;
constexpr auto NON_NULL = CoreNullability::NON_NULL;
constexpr auto NULLABLE = CoreNullability::NULLABLE;

// Nested types print their arguments in full, so this text is spliced into the expected strings of
// the types that contain an Integer.
const std::string kInteger =
    "Declared[constructor=Builtin[id=BuiltinTypeId[value=std.core.Integer]], arguments=[], category=VALUE, "
    "nullability=NON_NULL]";

// The printed form is compared character by character, so a change in component names, order or
// spacing breaks these cases. Empty lists still print as [].
TEST(CoreTypeText, EveryCaseFollowsTheRecordForm) {
  struct Case {
    CoreTypePtr type;
    std::string text;
  };
  const Case cases[] = {
      {builtin("std.core.Integer"), kInteger},
      {builtin("std.core.List", {builtin("std.core.Integer")}, CoreValueCategory::VALUE, NULLABLE),
       "Declared[constructor=Builtin[id=BuiltinTypeId[value=std.core.List]], arguments=[" + kInteger +
           "], category=VALUE, nullability=NULLABLE]"},
      {userInterface(external(3), {parameter(0)}),
       std::string("Declared[constructor=User[definition=External[definition=") + kHashA +
           ":3]], arguments=[Parameter[index=0, nullability=NON_NULL]], category=POLYMORPHIC, nullability=NON_NULL]"},
      {std::make_shared<const CoreType::Declared>(std::make_shared<const CoreTypeConstructor::User>(recursive(2)),
                                                  std::vector<CoreTypePtr>{}, CoreValueCategory::IDENTITY, NON_NULL),
       "Declared[constructor=User[definition=RecursiveMember[memberIndex=2]], arguments=[], category=IDENTITY, "
       "nullability=NON_NULL]"},
      {function(special(Kind::VOID), {builtin("std.core.Integer"), parameter(1, NULLABLE)}, NULLABLE),
       "Function[returnType=Special[kind=VOID], parameterTypes=[" + kInteger +
           ", Parameter[index=1, nullability=NULLABLE]], nullability=NULLABLE]"},
      {function(special(Kind::EXISTENTIAL), {}),
       "Function[returnType=Special[kind=EXISTENTIAL], parameterTypes=[], "
       "nullability=NON_NULL]"},
      {parameter(7), "Parameter[index=7, nullability=NON_NULL]"},
      {reference(builtin("std.core.Integer")), "Reference[target=" + kInteger + "]"},
      {special(Kind::VOID), "Special[kind=VOID]"},
      {special(Kind::NULL_), "Special[kind=NULL]"},
      {special(Kind::DYNAMIC), "Special[kind=DYNAMIC]"},
      {special(Kind::EXISTENTIAL), "Special[kind=EXISTENTIAL]"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.type->toString(), c.text);
}

TEST(CoreTypeText, EnumerationNamesRoundTrip) {
  // Walking the list of kinds means a kind added there is checked without touching this test.
  for (auto kind : CoreType::kSpecialKinds) EXPECT_EQ(parseSpecialKind(enumName(kind)), kind);
  // The enumerator needs its trailing underscore because NULL is a macro in C++; the text form
  // drops it.
  EXPECT_EQ(enumName(Kind::NULL_), "NULL");
  // Parsing accepts the printed name and not the C++ spelling, and an unknown name gives an empty
  // optional and no exception.
  EXPECT_EQ(parseSpecialKind("NULL_"), std::nullopt);
  for (auto category : kCoreValueCategories) EXPECT_EQ(parseCoreValueCategory(enumName(category)), category);
  EXPECT_EQ(parseCoreNullability("NULLABLE"), NULLABLE);
  EXPECT_EQ(parseCoreVisibility("PRIVATE"), CoreVisibility::PRIVATE);
  // Names are matched case-sensitively.
  EXPECT_EQ(parseCoreVisibility("private"), std::nullopt);
}

// Several cases are wrong in more than one way, so the message shows which check runs first.
TEST(CoreTypeConstruction, ChecksRunInOrderWithTheirMessages) {
  struct Case {
    const char* what;
    std::function<void()> build;
    // With both optionals empty, a case expects a null-pointer failure that carries no message.
    std::optional<std::string> npe;  // null-pointer message, or
    std::optional<std::string> iae;  // invalid-argument message
  };
  const auto integer = builtin("std.core.Integer");
  // The absent argument case also has a VOID category, so the argument list must be checked before
  // the category. Likewise the function without a return type has a null parameter as well, and
  // still has to report returnType.
  const Case cases[] = {
      // A missing constructor is reported before the category is looked at.
      {"declared without constructor, VOID category",
       [] { CoreType::Declared(nullptr, {}, CoreValueCategory::VOID, NON_NULL); }, "constructor", std::nullopt},
      {"declared with an absent argument",
       [] { CoreType::Declared(builtinHead("std.core.List"), {nullptr}, CoreValueCategory::VOID, NON_NULL); },
       std::nullopt, std::nullopt},
      {"declared VOID",
       [] { CoreType::Declared(builtinHead("std.core.Integer"), {}, CoreValueCategory::VOID, NON_NULL); }, std::nullopt,
       "declared core types require a concrete value category"},
      {"declared DYNAMIC",
       [] { CoreType::Declared(builtinHead("std.core.Integer"), {}, CoreValueCategory::DYNAMIC, NULLABLE); },
       std::nullopt, "declared core types require a concrete value category"},
      {"function without return type", [&] { CoreType::Function(nullptr, {nullptr}, NON_NULL); }, "returnType",
       std::nullopt},
      {"function with an absent parameter",
       [&] {
         // The null sits in second place, so looking at the first parameter alone would not find
         // it.
         CoreType::Function(integer, {integer, nullptr}, NON_NULL);
       },
       std::nullopt, std::nullopt},
      {"negative parameter", [] { CoreType::Parameter(-1, NON_NULL); }, std::nullopt,
       "type parameter index must not be negative"},
      {"negative type parameter declaration", [] { CoreTypeParameter(-1, std::nullopt, std::nullopt); }, std::nullopt,
       "type parameter index must not be negative"},
      {"reference without target", [] { CoreType::Reference(nullptr); }, "target", std::nullopt},
      {"reference to a reference", [&] { CoreType::Reference(reference(integer)); }, std::nullopt,
       "reference target must be non-reference and non-nullable"},
      {"reference to a nullable parameter", [] { CoreType::Reference(parameter(0, NULLABLE)); }, std::nullopt,
       "reference target must be non-reference and non-nullable"},
      {"reference to a nullable declared type", [] { CoreType::Reference(nullableBuiltin("std.core.String")); },
       std::nullopt, "reference target must be non-reference and non-nullable"},
      {"reference to a nullable function", [&] { CoreType::Reference(function(integer, {}, NULLABLE)); }, std::nullopt,
       "reference target must be non-reference and non-nullable"},
      {"user head without definition", [] { CoreTypeConstructor::User(nullptr); }, "definition", std::nullopt},
      {"runtime type without template",
       [] {
         // The two captures also clash on parameter 0, yet the missing template has to be reported
         // first.
         CoreRuntimeType(nullptr, {{0, 1}, {0, 2}});
       },
       "template", std::nullopt},
      {"runtime type with two captures of one parameter",
       [&] {
         // Both captures name type parameter 0, with locals 2 and 3. Uniqueness goes by the type
         // parameter, not by the local.
         CoreRuntimeType(integer, {{0, 2}, {0, 3}});
       },
       std::nullopt, "runtime type captures must be unique"},
      {"type parameter with an empty bound", [] { CoreTypeParameter(0, CoreTypePtr{}, std::nullopt); }, "upperBound",
       std::nullopt},
  };
  for (const auto& c : cases) {
    // The expected failure class is chosen by whether an invalid-argument message is given, so
    // such a message must be left out for null-pointer cases.
    if (c.iae) {
      EXPECT_EQ(failureMessage<InvalidArgumentFailure>(c.build, c.what), c.iae) << c.what;
    } else {
      // A null-pointer failure; a list copy's own carries no message.
      EXPECT_EQ(failureMessage<NullPointerFailure>(c.build, c.what), c.npe) << c.what;
    }
  }
}

// The null and dynamic special types pass because the constructor's rule goes by isNullable, which
// is false for every special type.
TEST(CoreTypeConstruction, AcceptedReferenceTargets) {
  for (const auto& target : {special(Kind::DYNAMIC), special(Kind::NULL_), function(special(Kind::VOID), {}),
                             parameter(0), builtin("std.core.String")}) {
    // This compares pointers: the reference keeps the target it was given and does not clone it.
    EXPECT_EQ(reference(target)->as<CoreType::Reference>()->target(), target);
  }
}

// A type must not change after construction, or equality and hashes would shift while it serves as
// a map key.
TEST(CoreTypeConstruction, ArgumentListIsACopy) {
  std::vector<CoreTypePtr> arguments{builtin("std.core.Integer")};
  auto list = builtin("std.core.List", arguments);
  arguments.push_back(builtin("std.core.String"));
  // The caller's vector has grown to two elements by now, while the type still has one.
  EXPECT_EQ(list->as<CoreType::Declared>()->arguments().size(), 1u);
}

// Only declared, function and parameter types carry a nullability flag. References and special
// types answer false, and that includes the null type itself.
TEST(CoreTypeNullability, IsNullableByCase) {
  struct Case {
    CoreTypePtr type;
    bool nullable;
  };
  const Case cases[] = {
      {builtin("std.core.Integer"), false},
      {nullableBuiltin("std.core.Integer"), true},
      {function(special(Kind::VOID), {}), false},
      {function(special(Kind::VOID), {}, NULLABLE), true},
      {parameter(0), false},
      {parameter(0, NULLABLE), true},
      {reference(builtin("std.core.Integer")), false},
      {special(Kind::NULL_), false},
      {special(Kind::DYNAMIC), false},
      {special(Kind::VOID), false},
      {special(Kind::EXISTENTIAL), false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.type->isNullable(), c.nullable) << c.type->toString();
}

// Covers the three outcomes: the same object when nothing needs to change, a new
// equal-but-nullable value, or a failure for references.
TEST(CoreTypeNullability, AsNullable) {
  // Already nullable and special types come back as the very value.
  for (const auto& type :
       {nullableBuiltin("std.core.String"), function(parameter(0), {}, NULLABLE), parameter(3, NULLABLE),
        special(Kind::NULL_), special(Kind::VOID), special(Kind::DYNAMIC), special(Kind::EXISTENTIAL)}) {
    // Both sides are shared pointers, so this demands the identical object and not merely an equal
    // one.
    EXPECT_EQ(type->asNullable(), type) << type->toString();
  }
  // Non-null ones: equal in all but nullability.
  struct Case {
    CoreTypePtr nonNull;
    CoreTypePtr nullable;
  };
  const Case cases[] = {
      {builtin("std.core.List", {parameter(0)}), nullableBuiltin("std.core.List", {parameter(0)})},
      {function(parameter(1), {parameter(0)}), function(parameter(1), {parameter(0)}, NULLABLE)},
      {parameter(2), parameter(2, NULLABLE)},
  };
  for (const auto& c : cases) {
    auto result = c.nonNull->asNullable();
    EXPECT_EQ(*result, *c.nullable) << c.nonNull->toString();
    // The original must stay non-null; asNullable returns another value and does not alter the one
    // it is called on.
    EXPECT_FALSE(*result == *c.nonNull);
  }
  // A reference has no nullable form, so the call fails instead of returning the type unchanged.
  EXPECT_EQ(failureMessage<IllegalStateFailure>([] { reference(parameter(0))->asNullable(); }),
            "reference types cannot be nullable");
  // A value that no shared pointer owns still answers an equal value.
  CoreType::Parameter onStack(4, NULLABLE);
  // There is no owning pointer to hand back, so the result can only be compared by value.
  EXPECT_EQ(*onStack.asNullable(), onStack);
}

// The result is nullable when either the parameter's use or its replacement is nullable. A
// nullable parameter 0 replaced by Integer gives nullable Integer, and a plain parameter 0
// replaced by nullable String stays nullable String.
TEST(CoreTypeSubstitution, ParametersAndNullability) {
  const auto integer = builtin("std.core.Integer");
  const auto nullableString = nullableBuiltin("std.core.String");
  struct Case {
    const char* what;
    CoreTypePtr type;
    // The position in this list is the type parameter index, so the first entry replaces parameter
    // 0.
    std::vector<CoreTypePtr> arguments;
    CoreTypePtr expected;
  };
  // In the nested case parameter 1 occurs twice, as a Map argument and as a function parameter,
  // and both become nullable String. The function's return type, nullable parameter 0, becomes
  // nullable Integer.
  const Case cases[] = {
      {"non-null parameter by nullable type", parameter(0), {nullableString}, nullableString},
      {"nullable parameter by non-null type", parameter(0, NULLABLE), {integer}, nullableBuiltin("std.core.Integer")},
      {"nullable parameter by nullable type", parameter(0, NULLABLE), {nullableString}, nullableString},
      {"nested in declared and function types",
       builtin("std.core.Map", {parameter(1), function(parameter(0, NULLABLE), {parameter(1)})}),
       {integer, nullableString},
       builtin("std.core.Map", {nullableString, function(nullableBuiltin("std.core.Integer"), {nullableString})})},
      {"reference target", reference(parameter(0)), {integer}, reference(integer)},
      {"no parameters", builtin("std.core.List", {integer}), {}, builtin("std.core.List", {integer})},
  };
  for (const auto& c : cases) {
    auto result = c.type->substitute(listSubstitutions(c.arguments));
    EXPECT_EQ(*result, *c.expected) << c.what << ": " << result->toString();
  }
}

// Substitution builds a new declared node even when there is nothing to replace, so callers must
// compare results by value and not by pointer.
TEST(CoreTypeSubstitution, RebuildsNodesButKeepsSpecialValues) {
  const auto list = builtin("std.core.List", {special(Kind::EXISTENTIAL)});
  auto result = list->substitute(listSubstitutions({}));
  EXPECT_EQ(*result, *list);
  // The pointers differ although the values are equal.
  EXPECT_NE(result, list);
  // The nested special value is passed through, not rebuilt.
  EXPECT_EQ(result->as<CoreType::Declared>()->arguments()[0], list->as<CoreType::Declared>()->arguments()[0]);
  const auto voidType = special(Kind::VOID);
  // A special type has no parts to substitute, so it returns itself even at the top level.
  EXPECT_EQ(voidType->substitute(listSubstitutions({})), voidType);
}

// Failures come from three places: the check on the lookup, the lookup itself, and the types
// rebuilt from its answers.
TEST(CoreTypeSubstitution, Failures) {
  const auto integer = builtin("std.core.Integer");
  // Missing substitutions are refused before the case is examined.
  EXPECT_EQ(failureMessage<NullPointerFailure>([] { special(Kind::VOID)->substitute(nullptr); }), "substitutions");
  // An empty function object counts as missing, just like nullptr, and gives the same message.
  EXPECT_EQ(failureMessage<NullPointerFailure>([] { parameter(0)->substitute(CoreTypeSubstitutions{}); }),
            "substitutions");
  // A list lookup's own index failure passes through.
  EXPECT_EQ(failureMessage<IndexOutOfRangeFailure>(
                [&] { builtin("std.core.List", {parameter(2)})->substitute(listSubstitutions({integer})); }),
            "Index 2 out of bounds for length 1");
  // A map without the index fails in substitute with a message of its own, unlike the list lookup
  // above, which raises an index failure.
  EXPECT_EQ(failureMessage<NullPointerFailure>([] { parameter(1)->substitute(mapSubstitutions({})); }),
            "type parameter substitution");
  // The index is in range but the entry is null, so it is treated as a missing replacement.
  EXPECT_EQ(failureMessage<NullPointerFailure>([] { parameter(0)->substitute(listSubstitutions({nullptr})); }),
            "type parameter substitution");
  // The parameter's nullability is applied to its replacement, and a reference refuses to become
  // nullable. A non-null parameter would not hit this failure.
  EXPECT_EQ(failureMessage<IllegalStateFailure>(
                [&] { parameter(0, NULLABLE)->substitute(listSubstitutions({reference(integer)})); }),
            "reference types cannot be nullable");
  // A reference whose target becomes nullable fails in its constructor.
  EXPECT_EQ(failureMessage<InvalidArgumentFailure>(
                [&] { reference(parameter(0))->substitute(listSubstitutions({nullableBuiltin("std.core.String")})); }),
            "reference target must be non-reference and non-nullable");
}

// The lookups differ in how they treat an index they do not hold. The open list leaves the
// parameter in place, where the plain list and the map fail.
TEST(CoreTypeSubstitution, OpenListAndMapLookups) {
  const auto integer = builtin("std.core.Integer");
  const auto pair = builtin("std.core.Pair", {parameter(0), parameter(1, NULLABLE)});
  // With one entry, parameter 0 becomes Integer, while parameter 1 lies past the end and stays as
  // it was, including its nullability.
  EXPECT_EQ(*pair->substitute(openListSubstitutions({integer})),
            *builtin("std.core.Pair", {integer, parameter(1, NULLABLE)}));
  // Entries are found by index, so their order in the map does not matter. Parameter 1 is nullable
  // in the template, hence nullable Integer in the result.
  EXPECT_EQ(*pair->substitute(mapSubstitutions({{1, integer}, {0, integer}})),
            *builtin("std.core.Pair", {integer, nullableBuiltin("std.core.Integer")}));
}

// The order of lookups is observable when a lookup has side effects or fails, so it is fixed:
// return type first, then parameters left to right, going into nested types on the way.
TEST(CoreTypeSubstitution, ReturnTypeBeforeParameterTypes) {
  std::vector<std::int32_t> asked;
  // Records each index it is asked for and answers Integer every time, so no lookup fails and cuts
  // the walk short.
  auto recording = [&](std::int32_t index) -> CoreTypePtr {
    asked.push_back(index);
    return builtin("std.core.Integer");
  };
  // The result is dropped because the recorded indexes are what matters here.
  function(parameter(2), {parameter(0), builtin("std.core.Map", {parameter(1), parameter(3)})})->substitute(recording);
  // Return type 2 comes first, then parameter 0, then 1 and 3 from inside the Map.
  EXPECT_EQ(asked, (std::vector<std::int32_t>{2, 0, 1, 3}));
}

TEST(CoreTypeEquality, ByValueWithCachedHash) {
  auto a = builtin("std.core.Map", {builtin("std.core.String"), function(parameter(0), {}, NULLABLE)});
  auto b = builtin("std.core.Map", {builtin("std.core.String"), function(parameter(0), {}, NULLABLE)});
  // Two separate builds give two objects, so the equality checks below cannot pass through shared
  // identity.
  EXPECT_NE(a, b);
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(a->hash(), b->hash());
  struct Pair {
    CoreTypePtr left, right;
  };
  // Each pair differs in one respect, such as nullability, category, parameter index, kind,
  // position or the wrapper around it.
  const Pair different[] = {
      {builtin("std.core.Integer"), nullableBuiltin("std.core.Integer")},
      {builtin("std.core.Integer"), builtin("std.core.Integer", {}, CoreValueCategory::IDENTITY)},
      {builtin("std.core.List", {parameter(0)}), builtin("std.core.List", {parameter(1)})},
      {parameter(0), parameter(0, NULLABLE)},
      {special(Kind::NULL_), special(Kind::VOID)},
      {function(parameter(0), {parameter(1)}), function(parameter(1), {parameter(0)})},
      // An external and a recursive reference to the same definition differ.
      {userInterface(external(0)), userInterface(recursive(0))},
      {reference(parameter(0)), parameter(0)},
  };
  for (const auto& p : different) EXPECT_FALSE(*p.left == *p.right) << p.left->toString();

  // The map is keyed by shared pointers but has to hash and compare the types behind them, or a
  // lookup with a separately built key would miss.
  CoreTypeMap<int> map;
  map.emplace(a, 1);
  map.emplace(special(Kind::DYNAMIC), 2);
  // The entry was stored under a and is found through b, a different object of equal value.
  EXPECT_EQ(map.at(b), 1);
  EXPECT_EQ(map.at(WellKnownTypes::dynamicType()), 2);
  // Nullability is part of the key, so the nullable variant of a stored type is absent.
  EXPECT_EQ(
      map.count(nullableBuiltin("std.core.Map", {builtin("std.core.String"), function(parameter(0), {}, NULLABLE)})),
      0u);
}

// Equality does not require distinct hashes; this guards the quality of the mixing, since
// clustered hashes would slow maps keyed by types.
TEST(CoreTypeEquality, HashesSeparateTypesThatDifferInSmallIndexes) {
  // Member and parameter indexes are small integers that hash almost
  // linearly; combined without a final mix, pairs of them collide.
  std::set<std::size_t> hashes;
  int count = 0;
  for (int member = 0; member < 256; ++member) {
    // The count advances together with the inner index, reaching 256 times 4, or 1024.
    for (int index = 0; index < 4; ++index, ++count) {
      hashes.insert(builtin("std.core.List", {userInterface(external(member), {parameter(index, NULLABLE)})})->hash());
    }
  }
  // The set drops duplicates, so a single collision among the 1024 types makes its size fall
  // short.
  EXPECT_EQ(hashes.size(), static_cast<std::size_t>(count));
}

// Types built elsewhere must be interchangeable with the shared ones, as keys and in comparisons,
// so both the value and the hash are checked.
TEST(CoreTypeWellKnown, EqualToIndependentlyBuiltValues) {
  struct Case {
    const CoreTypePtr& shared;
    CoreTypePtr built;
  };
  // Any and Number are built as POLYMORPHIC explicitly; the numeric types below them use the
  // fixture's default category, which is VALUE.
  const Case cases[] = {
      {WellKnownTypes::voidType(), special(Kind::VOID)},
      {WellKnownTypes::nullType(), special(Kind::NULL_)},
      {WellKnownTypes::dynamicType(), special(Kind::DYNAMIC)},
      {WellKnownTypes::existentialType(), special(Kind::EXISTENTIAL)},
      {WellKnownTypes::anyType(), builtin("std.core.Any", {}, CoreValueCategory::POLYMORPHIC)},
      {WellKnownTypes::numberType(), builtin("std.core.Number", {}, CoreValueCategory::POLYMORPHIC)},
      {WellKnownTypes::integerType(), builtin("std.core.Integer")},
      {WellKnownTypes::longType(), builtin("std.core.Long")},
      {WellKnownTypes::floatType(), builtin("std.core.Float")},
      {WellKnownTypes::doubleType(), builtin("std.core.Double")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(*c.shared, *c.built) << c.built->toString();
    EXPECT_EQ(c.shared->hash(), c.built->hash());
  }
  EXPECT_EQ(WellKnownTypes::integerType()->toString(), kInteger);
}

// Several threads may make the first request at once, and each of them must get the same object.
TEST(CoreTypeWellKnown, SharedAcrossThreads) {
  // Sized up front so that each thread writes its own element; no lock is needed and the vector
  // never reallocates while they run.
  std::vector<const CoreType*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // The index is captured by value because the loop changes it while threads are still starting.
    threads.emplace_back([&seen, i] { seen[i] = WellKnownTypes::anyType().get(); });
  }
  // Joining makes the writes visible to the reads below, and a std::thread destroyed while still
  // joinable would terminate the program.
  for (auto& thread : threads) thread.join();
  // Raw pointers are compared, so an equal copy made for one thread would fail the test.
  for (const auto* pointer : seen) EXPECT_EQ(pointer, WellKnownTypes::anyType().get());
}

TEST(CoreTypeParameterRecord, TextAndEquality) {
  // The bound mentions parameter 1, the very parameter being declared, so a bound may refer to its
  // own index.
  CoreTypeParameter bounded(1, userInterface(external(4), {parameter(1)}), std::nullopt);
  EXPECT_EQ(bounded.toString(),
            std::string("CoreTypeParameter[index=1, upperBound=Optional[Declared[constructor=User[definition=External["
                        "definition=") +
                kHashA +
                ":4]], arguments=[Parameter[index=1, nullability=NON_NULL]], category=POLYMORPHIC, "
                "nullability=NON_NULL]], defaultType=Optional.empty]");
  EXPECT_EQ(bounded, CoreTypeParameter(1, userInterface(external(4), {parameter(1)}), std::nullopt));
  // The index is equal on both sides; the presence of a bound alone makes the records differ.
  EXPECT_FALSE(bounded == CoreTypeParameter(1, std::nullopt, std::nullopt));
  EXPECT_EQ(CoreTypeParameter(0, std::nullopt, std::nullopt).hash(),
            CoreTypeParameter(0, std::nullopt, std::nullopt).hash());
}

// Captures pair a type parameter with the local that holds its run-time type. The constructor puts
// them in order, so the order in which a caller lists them has no effect on equality, hash or
// text.
TEST(CoreRuntimeTypeRecord, CapturesAreSortedAndUnique) {
  const auto pair = builtin("std.core.Pair", {parameter(0), parameter(1)});
  CoreRuntimeType sorted(pair, {{1, 5}, {0, 2}});
  // Given {1, 5} and {0, 2}, the record lists {0, 2} first because sorting goes by type parameter
  // index.
  EXPECT_EQ(sorted.captures(), (std::vector<CoreTypeCapture>{{0, 2}, {1, 5}}));
  EXPECT_EQ(sorted, CoreRuntimeType(pair, {{0, 2}, {1, 5}}));
  EXPECT_EQ(sorted.hash(), CoreRuntimeType(pair, {{0, 2}, {1, 5}}).hash());
  // Two type parameters may share a local.
  EXPECT_EQ(CoreRuntimeType(pair, {{0, 2}, {1, 2}}).captures().size(), 2u);
  EXPECT_EQ(sorted.toString(), "CoreRuntimeType[template=" + pair->toString() +
                                   ", captures=[CoreTypeCapture[typeParameterIndex=0, localIndex=2], "
                                   "CoreTypeCapture[typeParameterIndex=1, localIndex=5]]]");
}

// Evaluation reads each captured local and substitutes the type found there for the matching
// template parameter.
TEST(CoreRuntimeTypeRecord, Evaluate) {
  const auto integer = builtin("std.core.Integer");
  const auto string = builtin("std.core.String");
  std::map<std::int32_t, CoreTypePtr> locals{{2, integer}, {5, string}};
  // Reading a local that is not in the map throws from at, so a wrong local index would surface as
  // an exception and not as a null type.
  auto readLocal = [&](std::int32_t local) { return locals.at(local); };

  // Without captures the template is the run-time type, unchanged.
  const auto open = builtin("std.core.List", {parameter(0)});
  // This compares pointers: parameter 0 stays open and no substitution runs, although substituting
  // would have failed for lack of a replacement.
  EXPECT_EQ(CoreRuntimeType(open, {}).evaluate(readLocal), open);

  const auto pair = builtin("std.core.Pair", {parameter(1), parameter(0, NULLABLE)});
  // Capture {1, 2} gives parameter 1 the Integer in local 2, and {0, 5} gives parameter 0 the
  // String in local 5. The template uses parameter 0 as nullable, so the second argument ends as
  // nullable String.
  EXPECT_EQ(*CoreRuntimeType(pair, {{1, 2}, {0, 5}}).evaluate(readLocal),
            *builtin("std.core.Pair", {integer, nullableBuiltin("std.core.String")}));
  // A template parameter without a capture.
  EXPECT_EQ(failureMessage<NullPointerFailure>([&] {
              // Parameter 1 is captured but the template also uses parameter 0. One capture is
              // enough to start substitution, which then finds no replacement.
              CoreRuntimeType(pair, {{1, 2}}).evaluate(readLocal);
            }),
            "type parameter substitution");
}

// The qualified name joins package and name and leaves out the module, the visibility and the
// source path, so two distinct keys can share one qualified name.
TEST(CoreNominalTypeKeyRecord, TextFormAndQualifiedName) {
  CoreNominalTypeKey timeline(source::ModuleCoordinate("ui.desktop.kit", 16), "ui.desktop.kit", "Timeline",
                              CoreVisibility::PUBLIC, std::nullopt);
  EXPECT_EQ(timeline.toString(),
            "CoreNominalTypeKey[module=ModuleCoordinate[name=ui.desktop.kit, version=16], packageName=ui.desktop.kit, "
            "name=Timeline, visibility=PUBLIC, privateSourcePath=Optional.empty]");
  // A private type also records the source path it belongs to, which the text prints inside
  // Optional[...], where a public one shows Optional.empty.
  CoreNominalTypeKey hidden(source::ModuleCoordinate("ui.desktop.kit", 16), "ui.desktop.kit", "Tab",
                            CoreVisibility::PRIVATE, std::string("ui/desktop/kit/navigation.vesk"));
  EXPECT_EQ(hidden.toString(),
            "CoreNominalTypeKey[module=ModuleCoordinate[name=ui.desktop.kit, version=16], packageName=ui.desktop.kit, "
            "name=Tab, visibility=PRIVATE, privateSourcePath=Optional[ui/desktop/kit/navigation.vesk]]");

  struct Case {
    CoreNominalTypeKey key;
    std::string qualified;
  };
  // With an empty package the qualified name is just the name, without a leading dot.
  const Case cases[] = {
      {timeline, "ui.desktop.kit.Timeline"},
      {hidden, "ui.desktop.kit.Tab"},
      {CoreNominalTypeKey(source::ModuleCoordinate("app", 1), "", "Main", CoreVisibility::PUBLIC, std::nullopt),
       "Main"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.key.qualifiedName(), c.qualified);

  // All five components take part in equality.
  EXPECT_EQ(timeline, CoreNominalTypeKey(source::ModuleCoordinate("ui.desktop.kit", 16), "ui.desktop.kit", "Timeline",
                                         CoreVisibility::PUBLIC, std::nullopt));
  // Only the module version differs, 15 against 16, so the same type from two versions of a module
  // counts as two types.
  EXPECT_FALSE(timeline == CoreNominalTypeKey(source::ModuleCoordinate("ui.desktop.kit", 15), "ui.desktop.kit",
                                              "Timeline", CoreVisibility::PUBLIC, std::nullopt));
  // Only the source path differs, so private types of the same name in two source files of one
  // package stay apart.
  EXPECT_FALSE(hidden == CoreNominalTypeKey(source::ModuleCoordinate("ui.desktop.kit", 16), "ui.desktop.kit", "Tab",
                                            CoreVisibility::PRIVATE, std::string("ui/desktop/kit/other.vesk")));
}

}  // namespace
}  // namespace vesk::core::ir
