// Host class references of guest types, both ways.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/interpreter/program/testing/annotation_program.hpp"

namespace vesk::interpreter::testing {
namespace {

using core::execution::JarBindingClassReference;
using core::execution::JarBindingClassReferencePtr;

// Everything but the name is fixed, so two references built from the same name can be compared by
// value with what the runtime answers. nominalRef puts the same value behind a pointer.
JarBindingClassReference::Nominal nominal(const std::string& name) {
  return JarBindingClassReference::Nominal(core::source::ModuleCoordinate("app", 1), "app", name);
}
JarBindingClassReferencePtr nominalRef(const std::string& name) {
  return std::make_shared<const JarBindingClassReference::Nominal>(nominal(name));
}
JarBindingClassReferencePtr builtinRef(const std::string& id) {
  return std::make_shared<const JarBindingClassReference::Builtin>(id);
}
CoreTypePtr existential() {
  return std::make_shared<const ir::CoreType::Special>(ir::CoreType::SpecialKind::EXISTENTIAL);
}
CoreTypePtr anyType() {
  return builtinOf("std.core.Any", {}, ir::CoreNullability::NON_NULL, ir::CoreValueCategory::POLYMORPHIC);
}
CoreTypePtr classOf(CoreTypePtr type) { return builtinOf("std.core.Class", {std::move(type)}); }

// Members are initialized in declaration order, and each default initializer reads the one above
// it: program, then prepared, then runtime. Reordering them would read an object that is not built
// yet. runtime refers into what prepared owns, so it is valid only while the prepared program
// lives.
struct HostClasses {
  AnnotationProgram program;
  std::shared_ptr<const PreparedProgram> prepared = program.prepare();
  const ProgramAnnotationRuntime& runtime = prepared->annotations();
  // Maps a type built from the test program's ids to the form the runtime answers in; expected
  // user types need this before a comparison.
  CoreTypePtr runtimeForm(const CoreTypePtr& type) const { return prepared->identity().absoluteType(type); }
};

TEST(HostClassReferences, GuestTypesMapToBuiltinOrNominalReferences) {
  HostClasses h;
  EXPECT_EQ(*h.runtime.jarClassReference(nullable(textType())), *builtinRef("std.core.String"));
  EXPECT_EQ(*h.runtime.jarClassReference(h.program.boxType(textType())), *nominalRef("Box"));
  // Type arguments play no part here: Box<Integer> matches the plain Box reference. Sub does not
  // match, although jarReferenceType below accepts it as a subclass for the same type.
  EXPECT_TRUE(h.runtime.matches(h.program.boxType(integerType()), *nominalRef("Box")));
  EXPECT_FALSE(h.runtime.matches(h.program.boxType(integerType()), *nominalRef("Sub")));

  // A function type and a type parameter have no class. Asking for the reference fails with the
  // type in the message, while matches answers false without failing, even against Any.
  for (const CoreTypePtr& type : {functionType({}, integerType()), typeParameter(0)}) {
    EXPECT_EQ(failureOf([&] { h.runtime.jarClassReference(type); }),
              "Vesk type has no Java class mapping: " + type->toString());
    EXPECT_FALSE(h.runtime.matches(type, *builtinRef("std.core.Any")));
  }
}

TEST(HostClassReferences, ReferencesGiveTheGuestTypesTheyName) {
  HostClasses h;
  EXPECT_EQ(*ProgramAnnotationRuntime::builtinType("std.core.Number"),
            *builtinOf("std.core.Number", {}, ir::CoreNullability::NON_NULL, ir::CoreValueCategory::POLYMORPHIC));
  EXPECT_EQ(failureOf([] { ProgramAnnotationRuntime::builtinType("std.core.List"); }),
            "Java class maps to an unavailable Vesk builtin: std.core.List");
  // A reference carries no type arguments, so the one argument of Box comes back as EXISTENTIAL.
  // Color has none and comes back in the VALUE category.
  EXPECT_EQ(*h.runtime.reflectedType(*nominalRef("Box")),
            *h.runtimeForm(declaredType(external(h.program.box), {existential()})));
  EXPECT_EQ(*h.runtime.reflectedType(*nominalRef("Color")),
            *h.runtimeForm(h.program.userOf(h.program.color, ir::CoreValueCategory::VALUE)));
  EXPECT_EQ(failureOf([&] { h.runtime.reflectedType(*nominalRef("Missing")); }),
            "Java class maps to an unavailable Vesk declaration: " + nominal("Missing").toString());
}

TEST(HostClassReferences, ClassValuesKeepTheExpectedTypeWhenACandidateStandsForIt) {
  HostClasses h;
  struct Case {
    const char* what;
    CoreTypePtr expected;
    std::vector<JarBindingClassReferencePtr> candidates;
    CoreTypePtr reflected;
  };
  auto boxOfString = h.runtimeForm(h.program.boxType(textType()));
  // The first row has two candidates, but Any stands for the expected argument and settles it. The
  // second keeps Box<String> where the Box reference alone would give Box<EXISTENTIAL>. The third
  // expects no Class type, so its single candidate decides.
  const Case cases[] = {
      {"Class<Any> among the candidates",
       classOf(anyType()),
       {nominalRef("Box"), builtinRef("std.core.Any")},
       anyType()},
      {"Class<Box<String>> keeps its argument", classOf(boxOfString), {nominalRef("Box")}, boxOfString},
      {"one candidate otherwise",
       textType(),
       {nominalRef("Box")},
       h.runtimeForm(declaredType(external(h.program.box), {existential()}))},
  };
  for (const Case& c : cases) {
    auto value = h.runtime.jarClassValue(c.expected, c.candidates);
    EXPECT_EQ(*value->reflectedType(), *c.reflected) << c.what;
    EXPECT_EQ(*value->type(), *classOf(c.reflected)) << c.what;
    EXPECT_EQ(value->binding(), values::ReflectionBinding(&h.runtime, false)) << c.what;
  }
  // Without an expected Class type, two candidates and an empty list are refused with the same
  // message. rfind from position 0 tests for a prefix, which leaves the bracketed list itself
  // unchecked.
  const std::vector<JarBindingClassReferencePtr> refused[] = {{nominalRef("Box"), nominalRef("Sub")}, {}};
  for (const auto& candidates : refused) {
    EXPECT_EQ(failureOf([&] {
                h.runtime.jarClassValue(textType(), candidates);
              }).rfind("Java class maps to multiple Vesk declarations: [", 0),
              0u);
  }
}

TEST(HostClassReferences, ReturnedObjectsGetTheFirstAssignableConcreteCandidate) {
  HostClasses h;
  auto box = [&](CoreTypePtr argument) { return h.runtimeForm(h.program.boxType(std::move(argument))); };
  auto shape = h.program.userOf(h.program.shape, ir::CoreValueCategory::POLYMORPHIC);
  // Candidates are tried in order. Missing has no declaration and is passed over without an error;
  // Box then takes over the argument of the expected Box<String>.
  EXPECT_EQ(*h.runtime.jarReferenceType(h.program.boxType(textType()), {nominal("Missing"), nominal("Box")}),
            *box(textType()))
      << "the expected arguments, current ids mapped";
  EXPECT_EQ(*h.runtime.jarReferenceType(anyType(), {nominal("Box")}), *box(existential()))
      << "other argument counts give EXISTENTIAL ones";
  EXPECT_EQ(*h.runtime.jarReferenceType(h.program.boxType(integerType()), {nominal("Sub")}),
            *h.runtimeForm(h.program.userOf(h.program.sub)))
      << "a subclass candidate";
  // Box comes first but is not assignable to Shape, so the second candidate is taken. With Box
  // alone, as in the next check, the call fails.
  EXPECT_EQ(*h.runtime.jarReferenceType(shape, {nominal("Box"), nominal("Shape")}), *h.runtimeForm(shape))
      << "the expected interface itself";
  EXPECT_EQ(failureOf([&] { h.runtime.jarReferenceType(shape, {nominal("Box")}); }),
            "Java reference has no concrete Vesk implementation for " + shape->toString());
  EXPECT_EQ(failureOf([&] { h.runtime.jarReferenceType(typeParameter(0), {nominal("Box")}); }),
            "reflected type must be declared");
}

}  // namespace
}  // namespace vesk::interpreter::testing
