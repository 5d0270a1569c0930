/*
 * Pins down how the annotation records behave as values: what their constructors refuse, how they
 * compare, hash and sort, and the exact text they print. A path is a list of steps and a reference
 * site joins an owner to a path, so the early tests grow both with child() and then ask how the
 * results relate. Later tests put literals, lists and references into values, and values into
 * interceptors. Small builders hide the nested constructors, while sample types and definitions
 * come from the fixtures. Expected texts are mostly whole strings, so renaming or reordering a
 * printed component fails here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/core/base/hashing.hpp"
#include "runtime/core/ir/annotation.hpp"
#include "runtime/core/ir/tests/types_fixtures.hpp"

namespace vesk::core::ir {
namespace {

using namespace vesk::core::ir::testing;
using PathKind = CoreAnnotationPath::Kind;
using Step = CoreAnnotationPath::Step;
using Owner = CoreAnnotationReferenceSite::Owner;

CoreAnnotationPath path(std::vector<Step> steps) { return CoreAnnotationPath(std::move(steps)); }

// The parameters stand in the order in which ids compare: module name, version, file, then
// ordinal.
CoreAnnotationApplicationId application(const std::string& module, int version, const std::string& file, int ordinal) {
  return CoreAnnotationApplicationId(source::ModuleSourceCoordinate(source::ModuleCoordinate(module, version), file),
                                     ordinal);
}

// Each call allocates a new owner, so two sites built from the same id hold different pointers.
// Tests that expect such sites to be equal therefore show that owners compare by content.
std::shared_ptr<const Owner> metadata(const CoreAnnotationApplicationId& id) {
  return std::make_shared<const Owner::Metadata>(id);
}

// The occurrence's second argument is fixed at 0, so owners made here differ by member alone.
// Member 2 prints as ":2" after the hash.
std::shared_ptr<const Owner> definitionOwner(int member) {
  return std::make_shared<const Owner::Definition>(ids::DefinitionOccurrenceId(definitionId(member), 0));
}

TEST(AnnotationPath, ChildLeavesTheParentUnchanged) {
  const CoreAnnotationPath root;
  auto one = root.child(PathKind::VALUE, 0);
  EXPECT_TRUE(root.isRoot());
  EXPECT_EQ(one.steps(), (std::vector<Step>{Step(PathKind::VALUE, 0)}));
  // Growing `one` a second time must copy its steps. If child() appended in place, `one` would
  // hold two steps and the size check below would fail.
  auto two = one.child(PathKind::LIST_ITEM, 3);
  EXPECT_EQ(one.steps().size(), 1u);
  EXPECT_EQ(two, path({Step(PathKind::VALUE, 0), Step(PathKind::LIST_ITEM, 3)}));
  EXPECT_EQ(two.toString(), "CoreAnnotationPath[steps=[Step[kind=VALUE, index=0], Step[kind=LIST_ITEM, index=3]]]");
}

TEST(AnnotationPath, NegativeIndexIsRefused) {
  // One message covers three ways in: child() on a path, the Step constructor itself, and child()
  // on a reference site.
  const std::string message = "annotation path index must not be negative";
  EXPECT_EQ(failureMessage<InvalidArgumentFailure>([] { CoreAnnotationPath().child(PathKind::VALUE, -1); }), message);
  EXPECT_EQ(failureMessage<InvalidArgumentFailure>([] { Step(PathKind::FIELD, -5); }), message);
  // Built outside the lambda, so that child() is the one call there that can raise the expected
  // failure. The last check shows that a refused child leaves the site's path at the root.
  const CoreAnnotationReferenceSite site(metadata(application("std", 1, "std/a.vesk", 0)), CoreAnnotationPath());
  EXPECT_EQ(failureMessage<InvalidArgumentFailure>([&] { site.child(PathKind::LIST_ITEM, -1); }), message);
  EXPECT_TRUE(site.path().isRoot());
}

TEST(AnnotationPath, Order) {
  // Each path sorts strictly before the next.
  const std::vector<CoreAnnotationPath> ascending{
      CoreAnnotationPath(),
      path({Step(PathKind::FIELD, 9)}),
      path({Step(PathKind::VALUE, 0)}),
      path({Step(PathKind::VALUE, 0), Step(PathKind::LIST_ITEM, 3)}),
      path({Step(PathKind::VALUE, 1)}),
      path({Step(PathKind::LIST_ITEM, 0)}),
  };
  // Compares each path with each path, 36 pairs in both directions, so a comparison that is right
  // one way but not antisymmetric fails too. Two entries carry most of the weight: [VALUE 0] sorts
  // before its own extension [VALUE 0, LIST_ITEM 3], and that longer path still sorts before
  // [VALUE 1], because the first differing step decides.
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      const int sign = ascending[i].compareTo(ascending[j]);
      EXPECT_EQ(sign < 0, i < j) << i << " vs " << j;
      EXPECT_EQ(sign == 0, i == j) << i << " vs " << j;
    }
  }
  // Kinds order by ordinal before indexes count.
  for (std::size_t k = 1; k < CoreAnnotationPath::kKinds.size(); ++k) {
    // The earlier kind gets index 100 and the later one 0, so comparing indexes first would turn
    // the sign around.
    EXPECT_LT(Step(CoreAnnotationPath::kKinds[k - 1], 100).compareTo(Step(CoreAnnotationPath::kKinds[k], 0)), 0);
  }
  // Indexes compare as numbers; as text, "10" would come before "2".
  EXPECT_LT(Step(PathKind::VALUE, 2).compareTo(Step(PathKind::VALUE, 10)), 0);
}

TEST(AnnotationPath, KeysHashMapsByStepList) {
  std::unordered_map<CoreAnnotationPath, int, RecordHash> byPath;
  byPath.emplace(path({Step(PathKind::VALUE, 0), Step(PathKind::LIST_ITEM, 1)}), 1);
  byPath.emplace(CoreAnnotationPath(), 2);
  // The key went in through a step vector and is looked up through a chain of child() calls. It is
  // found only if hash and equality depend on the steps and not on how the path was built.
  EXPECT_EQ(byPath.at(CoreAnnotationPath().child(PathKind::VALUE, 0).child(PathKind::LIST_ITEM, 1)), 1);
  EXPECT_EQ(byPath.at(path({})), 2);
  // The same two steps in reverse order are a different key.
  EXPECT_EQ(byPath.count(path({Step(PathKind::LIST_ITEM, 1), Step(PathKind::VALUE, 0)})), 0u);
}

TEST(AnnotationApplicationIdRecord, Order) {
  // Same file: by ordinal. Different files: by coordinate, whatever the ordinals.
  struct Case {
    CoreAnnotationApplicationId smaller, larger;
  };
  // The later fields are set against the expected result so that a wrong field order shows. In the
  // third case ordinal 38 sorts before 0 because "bytes" precedes "console"; in the fourth,
  // version 1 with file z precedes version 2 with file a. Versions 9 and 10 must compare as
  // numbers, and "ui" precedes "ui.desktop" although its version is 11 against 1.
  const Case cases[] = {
      {application("std", 1, "std/json/json.vesk", 0), application("std", 1, "std/json/json.vesk", 9)},
      {application("std", 1, "std/json/json.vesk", 2), application("std", 1, "std/json/json.vesk", 10)},
      {application("std", 1, "std/io/bytes.vesk", 38), application("std", 1, "std/io/console.vesk", 0)},
      {application("std", 1, "std/z.vesk", 5), application("std", 2, "std/a.vesk", 0)},
      {application("std", 9, "a.vesk", 5), application("std", 10, "a.vesk", 0)},
      {application("ui", 11, "ui/z.vesk", 7), application("ui.desktop", 1, "a.vesk", 0)},
  };
  for (const auto& c : cases) {
    EXPECT_LT(c.smaller.compareTo(c.larger), 0) << c.smaller.toString();
    // The swapped call must give the opposite sign, which sorted containers depend on.
    EXPECT_GT(c.larger.compareTo(c.smaller), 0) << c.larger.toString();
  }
  EXPECT_EQ(application("std", 1, "a.vesk", 3).compareTo(application("std", 1, "a.vesk", 3)), 0);
  EXPECT_EQ(application("std", 1, "std/io/system.vesk", 12).toString(),
            "CoreAnnotationApplicationId[source=ModuleSourceCoordinate[module=ModuleCoordinate[name=std, version=1], "
            "relativePath=std/io/system.vesk], ordinal=12]");
}

TEST(AnnotationReferenceSiteRecord, LiesBelowAndRelativePath) {
  const auto app = application("std", 1, "std/io/system.vesk", 12);
  // The three sites form one chain under the same owner: root has no steps, argument has [VALUE
  // 0], and item has [VALUE 0, LIST_ITEM 1].
  const CoreAnnotationReferenceSite root(metadata(app), CoreAnnotationPath());
  const auto argument = root.child(PathKind::VALUE, 0);
  const auto item = argument.child(PathKind::LIST_ITEM, 1);

  // A site lies below itself; its relative path is the root.
  EXPECT_TRUE(argument.liesBelow(argument));
  EXPECT_EQ(argument.relativeTo(argument), CoreAnnotationPath());
  EXPECT_TRUE(item.liesBelow(root));
  // The relative path is what remains of item's steps once the other site's steps are removed from
  // the front: both steps against root, the last one against argument.
  EXPECT_EQ(item.relativeTo(root), path({Step(PathKind::VALUE, 0), Step(PathKind::LIST_ITEM, 1)}));
  EXPECT_EQ(item.relativeTo(argument), path({Step(PathKind::LIST_ITEM, 1)}));
  EXPECT_FALSE(argument.liesBelow(item));
  // Asking for a path in the wrong direction is not a failure; it yields an empty optional.
  EXPECT_EQ(argument.relativeTo(item), std::nullopt);
  // A sibling has as many steps as argument but differs in the index, so equal length and kind are
  // not enough.
  EXPECT_FALSE(root.child(PathKind::VALUE, 1).liesBelow(argument));

  // Equal paths but another owner: not below.
  const CoreAnnotationReferenceSite elsewhere(metadata(application("std", 1, "std/io/system.vesk", 13)),
                                              argument.path());
  EXPECT_FALSE(elsewhere.liesBelow(argument));
  // Here the owner is of another kind altogether, yet the path is the same as argument's.
  const CoreAnnotationReferenceSite onDefinition(definitionOwner(0), argument.path());
  EXPECT_FALSE(onDefinition.liesBelow(argument));

  // Equal owners built apart are equal.
  const CoreAnnotationReferenceSite again(metadata(app), path({Step(PathKind::VALUE, 0)}));
  EXPECT_EQ(again, argument);
  EXPECT_EQ(again.hash(), argument.hash());
  EXPECT_TRUE(again.liesBelow(root));
}

TEST(AnnotationReferenceSiteRecord, ChecksAndText) {
  // The failure's message is the bare name of the missing component, the convention the null
  // checks in the later tests follow as well.
  EXPECT_EQ(failureMessage<NullPointerFailure>([] { CoreAnnotationReferenceSite(nullptr, CoreAnnotationPath()); }),
            "owner");
  const CoreAnnotationReferenceSite site(definitionOwner(2), path({Step(PathKind::PARAMETER, 1)}));
  EXPECT_EQ(site.toString(), std::string("CoreAnnotationReferenceSite[owner=Definition[occurrence="
                                         "DefinitionOccurrenceId[representative=") +
                                 kHashA +
                                 ":2, ordinal=0]], path=CoreAnnotationPath[steps=[Step[kind=PARAMETER, index=1]]]]");
}

TEST(AnnotationValueRecord, ChecksRunTypeFirst) {
  const auto text = builtin("std.core.String");
  const auto literal = std::make_shared<const CoreAnnotationValue::Literal>(std::string("x"));
  struct Case {
    // Construction is deferred into a function so that the exception is raised inside
    // failureMessage and not while the table is being set up.
    std::function<void()> build;
    std::optional<std::string> message;
  };
  // The first case leaves both components null and expects "type", which proves the order of the
  // checks; the second supplies the type, so "value" is reported next.
  const Case cases[] = {
      {[] { CoreAnnotationValue(nullptr, nullptr); }, "type"},
      {[&] { CoreAnnotationValue(text, nullptr); }, "value"},
      {[] { CoreAnnotationReference::ClassReference(nullptr); }, "reflectedType"},
      {[&] { CoreAnnotationReference::FieldReference(0, nullptr, text); }, "ownerType"},
      {[&] { CoreAnnotationReference::FieldReference(0, text, nullptr); }, "valueType"},
      {[] { CoreAnnotationReference::CallableReference(nullptr, {}, {}, false); }, "callable"},
      {[] { CoreAnnotationReference::EnumReference(nullptr, "A"); }, "enumType"},
      {[] { CoreInterceptor(nullptr, {}); }, "annotation"},
  };
  for (const auto& c : cases) EXPECT_EQ(failureMessage<NullPointerFailure>(c.build), c.message);
}

TEST(AnnotationValueRecord, NullContentOfAnOptionalList) {
  const auto optionalList = nullableBuiltin("std.core.List", {builtin("std.core.String")});
  const CoreAnnotationValue value(optionalList, CoreAnnotationValue::Null::instance());
  EXPECT_EQ(value.value()->kind(), CoreAnnotationValue::Content::Kind::NULL_VALUE);
  // A separately allocated Null equals the shared instance, so null content must not be recognized
  // by its address.
  EXPECT_EQ(value, CoreAnnotationValue(optionalList, std::make_shared<const CoreAnnotationValue::Null>()));
  EXPECT_EQ(value.toString(), "CoreAnnotationValue[type=" + optionalList->toString() + ", value=INSTANCE]");
}

TEST(AnnotationValueRecord, LiteralsCompareByKindAndBits) {
  using Literal = CoreAnnotationValue::Literal;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // With the built-in ==, NaN differs from itself and 0.0 equals -0.0. Comparing bits reverses
  // both, which keeps a NaN literal usable as a hash key and keeps the two zeros apart.
  EXPECT_EQ(Literal(nan), Literal(nan));
  EXPECT_EQ(Literal(nan).hash(), Literal(nan).hash());
  EXPECT_FALSE(Literal(0.0) == Literal(-0.0));
  // Both sides hold the number one, but a 32-bit and a 64-bit integer are different kinds; the
  // same goes for float and double below.
  EXPECT_FALSE(Literal(std::int32_t{1}) == Literal(std::int64_t{1}));
  EXPECT_FALSE(Literal(1.0f) == Literal(1.0));
  EXPECT_EQ(Literal(std::string("a")), Literal(std::string("a")));

  struct Case {
    Literal::Scalar value;
    std::string text;
  };
  // The text carries the value without its kind, so 2.5f prints without a suffix. 9000000000 does
  // not fit in 32 bits and would be cut short by a narrower conversion.
  const Case cases[] = {
      {std::string("hello"), "Literal[value=hello]"},
      {true, "Literal[value=true]"},
      {std::int32_t{-7}, "Literal[value=-7]"},
      {std::int64_t{9000000000}, "Literal[value=9000000000]"},
      {1.0e7, "Literal[value=1.0E7]"},
      {2.5f, "Literal[value=2.5]"},
  };
  for (const auto& c : cases) EXPECT_EQ(Literal(c.value).toString(), c.text);
}

TEST(AnnotationValueRecord, ListsAndReferences) {
  using Ref = CoreAnnotationReference;
  const auto text = builtin("std.core.String");
  const auto classOfAny = builtin("std.core.Class", {special(CoreType::SpecialKind::EXISTENTIAL)});
  auto item = [&](const char* s) {
    return CoreAnnotationValue(text, std::make_shared<const CoreAnnotationValue::Literal>(std::string(s)));
  };
  const auto list = std::make_shared<const CoreAnnotationValue::ListValue>(std::vector{item("a"), item("b")});
  EXPECT_EQ(list->toString(), "ListValue[values=[CoreAnnotationValue[type=" + text->toString() +
                                  ", value=Literal[value=a]], CoreAnnotationValue[type=" + text->toString() +
                                  ", value=Literal[value=b]]]]");
  // The same two items in another order make a different list.
  EXPECT_FALSE(*list == CoreAnnotationValue::ListValue({item("b"), item("a")}));

  const Ref::ClassReference builder(userInterface(recursive(4)));
  EXPECT_TRUE(builder.isReference());
  EXPECT_FALSE(list->isReference());
  EXPECT_EQ(builder.toString(), "ClassReference[reflectedType=" + userInterface(recursive(4))->toString() + "]");
  // Contents of different kinds never compare equal.
  const CoreAnnotationValue::Content& asContent = builder;
  EXPECT_FALSE(asContent == *CoreAnnotationValue::Null::instance());
  // The annotated types are equal here and just the reflected types differ, so equality of values
  // has to look into the content behind the pointer.
  EXPECT_FALSE(CoreAnnotationValue(classOfAny, std::make_shared<const Ref::ClassReference>(text)) ==
               CoreAnnotationValue(classOfAny, std::make_shared<const Ref::ClassReference>(builtin("std.core.Long"))));

  // The pair {0, 3} says that type parameter 0 is captured from local 3, as the expected text
  // spells out.
  const Ref::CallableReference callable(external(1), {}, {CoreRuntimeType(parameter(0), {{0, 3}})}, true);
  EXPECT_EQ(callable.toString(), std::string("CallableReference[callable=External[definition=") + kHashA +
                                     ":1], receiverTypeArguments=[], reifiedArguments=[CoreRuntimeType[template="
                                     "Parameter[index=0, nullability=NON_NULL], captures=[CoreTypeCapture["
                                     "typeParameterIndex=0, localIndex=3]]]], virtual=true]");
  // Everything but the virtual flag is the same, so the flag must take part in equality.
  EXPECT_FALSE(callable == Ref::CallableReference(external(1), {}, {CoreRuntimeType(parameter(0), {{0, 3}})}, false));
  EXPECT_EQ(Ref::FieldReference(2, text, text).toString(),
            "FieldReference[ordinal=2, ownerType=" + text->toString() + ", valueType=" + text->toString() + "]");
  EXPECT_EQ(Ref::EnumReference(text, "RED").toString(),
            "EnumReference[enumType=" + text->toString() + ", variantKey=RED]");
}

TEST(AnnotationPolicyRecord, TextInOrdinalOrder) {
  // The targets are passed with PARAMETER first and print with FIELD first: the set sorts them by
  // enum order, so the caller's order affects neither text nor equality.
  const CoreAnnotationPolicy constraint({AnnotationTarget::PARAMETER, AnnotationTarget::FIELD},
                                        AnnotationRetention::SOURCE, false, false);
  EXPECT_EQ(constraint.toString(),
            "CoreAnnotationPolicy[targets=[FIELD, PARAMETER], retention=SOURCE, repeatable=false, inherited=false]");
  const std::set<AnnotationTarget> all(kAnnotationTargets.begin(), kAnnotationTargets.end());
  const CoreAnnotationPolicy document(all, AnnotationRetention::BINARY, false, false);
  EXPECT_EQ(document.toString(),
            "CoreAnnotationPolicy[targets=[PACKAGE, TYPE, FIELD, CONSTRUCTOR, FUNCTION, PARAMETER, LOCAL], "
            "retention=BINARY, repeatable=false, inherited=false]");
  EXPECT_EQ(constraint, CoreAnnotationPolicy({AnnotationTarget::FIELD, AnnotationTarget::PARAMETER},
                                             AnnotationRetention::SOURCE, false, false));
  EXPECT_FALSE(constraint ==
               CoreAnnotationPolicy({AnnotationTarget::FIELD}, AnnotationRetention::SOURCE, false, false));
  // Differs in the repeatable flag alone, which shows that the flag feeds the hash.
  EXPECT_FALSE(constraint.hash() == CoreAnnotationPolicy({AnnotationTarget::FIELD, AnnotationTarget::PARAMETER},
                                                         AnnotationRetention::SOURCE, true, false)
                                        .hash());
  // Turning a constant into its name and parsing it back must return the same constant, for the
  // whole list of targets and of retentions.
  for (auto target : kAnnotationTargets) EXPECT_EQ(parseAnnotationTarget(enumName(target)), target);
  for (auto retention : kAnnotationRetentions) EXPECT_EQ(parseAnnotationRetention(enumName(retention)), retention);
}

TEST(InterceptorRecord, TextAndEquality) {
  const auto text = builtin("std.core.String");
  const CoreInterceptor interceptor(external(6), {CoreAnnotationValue(text, CoreAnnotationValue::Null::instance())});
  EXPECT_EQ(interceptor.toString(), std::string("CoreInterceptor[annotation=External[definition=") + kHashA +
                                        ":6], values=[CoreAnnotationValue[type=" + text->toString() +
                                        ", value=INSTANCE]]]");
  EXPECT_EQ(interceptor,
            CoreInterceptor(external(6), {CoreAnnotationValue(text, CoreAnnotationValue::Null::instance())}));
  // Member number and values are the same, but the annotation is a recursive reference instead of
  // an external one, and that alone makes the interceptors differ.
  EXPECT_FALSE(interceptor == CoreInterceptor(recursive(6), interceptor.values()));
}

}  // namespace
}  // namespace vesk::core::ir
