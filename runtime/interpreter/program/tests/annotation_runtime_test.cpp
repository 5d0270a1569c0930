// The annotation runtime's tables and type lookups.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "runtime/core/base/failure.hpp"
#include "runtime/interpreter/program/testing/annotation_program.hpp"

namespace vesk::interpreter::testing {
namespace {

// Checks what the annotation runtime answers from the tables of a prepared program: display names,
// field layouts, categories, type fingerprints, constructor parameters, and which runtime speaks
// for a reflected type. No guest code runs; each test prepares a fresh AnnotationProgram and
// questions its runtime. Definitions are named either by the current ids in the program's fields
// or by the identities derived from them, and some lookups accept both. Questions that make no
// sense must fail with a fixed message, while a plain "there is none" is a null or empty answer.
TEST(AnnotationRuntime, DisplayNamesWriteDeclaredTypesAsSignaturesDo) {
  AnnotationProgram program;
  auto prepared = program.prepare();
  const auto& runtime = prepared->annotations();
  auto integers = builtinOf("std.core.Integer", {});
  auto map = builtinOf("std.core.Map", {textType(), integers});
  struct Case {
    CoreTypePtr type;
    const char* text;
  };
  // The package is dropped at each level of the type, and a name without a dot stays whole. The
  // question mark belongs to the level that is nullable: after the closing bracket for a nullable
  // list, inside the brackets for a nullable map value.
  const Case cases[] = {
      {builtinOf("std.core.List", {map}, ir::CoreNullability::NULLABLE), "List<Map<String, Integer>>?"},
      {builtinOf("std.core.Map", {textType(), nullable(integers)}), "Map<String, Integer?>"},
      {integers, "Integer"},
      {builtinOf("Plain", {}), "Plain"},
      {nullable(program.boxType(textType())), "Box<String>?"},
      {program.userOf(prepared->identity().id(program.sub)), "Sub"},
  };
  for (const Case& c : cases) EXPECT_EQ(runtime.displayName(c.type), c.text) << c.type->toString();

  // The last type is a declared List around a type parameter, so the check has to reach into type
  // arguments as well.
  const CoreTypePtr undeclared[] = {typeParameter(0), functionType({}, integers),
                                    builtinOf("std.core.List", {typeParameter(0)})};
  for (const auto& type : undeclared) {
    EXPECT_EQ(failureOf([&] { runtime.displayName(type); }), "reflected type must be declared") << type->toString();
  }
}

TEST(AnnotationRuntime, AggregateInfosExistForClassValueAndAnnotationTypesOnly) {
  AnnotationProgram program;
  auto prepared = program.prepare();
  const auto& runtime = prepared->annotations();
  const auto& identity = prepared->identity();
  for (const DefinitionId& id : {program.box, program.point, program.marker}) {
    auto info = runtime.aggregateInfo(id);
    ASSERT_NE(info, nullptr) << id.toString();
    EXPECT_EQ(info->definition(), identity.id(id));
    EXPECT_EQ(runtime.aggregateInfo(identity.id(id)), info) << "by current id and by identity";
  }
  // These ids exist in the program but have no field layout to offer, and the answer is null, not
  // a failure.
  for (const DefinitionId& id : {program.color, program.shape, program.boxConstructor}) {
    EXPECT_EQ(runtime.aggregateInfo(id), nullptr) << id.toString();
  }
  auto sub = runtime.aggregateInfo(program.sub);
  ASSERT_EQ(sub->fields().size(), 2u);
  EXPECT_EQ(sub->fields()[0].name(), "item") << "inherited fields first";
  // An inherited field keeps Box as its owner, which lets annotation lookups go to the declaring
  // type even when the field is reached through Sub.
  EXPECT_EQ(sub->fields()[0].owner().representative(), program.box);
}

TEST(AnnotationRuntime, DeclarationQueriesTellTypesFromOtherDefinitions) {
  AnnotationProgram program;
  auto prepared = program.prepare();
  const auto& runtime = prepared->annotations();
  // Dereferences the lookup unchecked, so pass only ids whose structure the program has.
  auto definition = [&](const DefinitionId& id) { return *prepared->program()->structure(id); };
  EXPECT_EQ(ProgramAnnotationRuntime::valueCategory(*definition(program.color)), ir::CoreValueCategory::VALUE);
  EXPECT_EQ(ProgramAnnotationRuntime::valueCategory(*definition(program.shape)), ir::CoreValueCategory::POLYMORPHIC);
  EXPECT_EQ(ProgramAnnotationRuntime::valueCategory(*definition(program.point)), ir::CoreValueCategory::VALUE);
  EXPECT_EQ(ProgramAnnotationRuntime::typeParameterCount(*definition(program.box)), 1);
  EXPECT_EQ(runtime.nominal(program.shape), "Shape");

  // A constructor is a definition but no type, so the type queries refuse it. An id that is not in
  // the program fails earlier, in the lookup itself, with a different message.
  auto callable = prepared->artifact()->program()->definition(program.boxConstructor);
  EXPECT_EQ(failureOf([&] { ProgramAnnotationRuntime::nominalType(*callable); }), "Vesk declaration is not a type");
  EXPECT_EQ(failureOf([&] { ProgramAnnotationRuntime::valueCategory(*callable); }), "Vesk declaration is not a type");
  EXPECT_EQ(failureOf([&] { runtime.nominal(AnnotationProgram::none()); }), "No value present");
}

TEST(AnnotationRuntime, EqualTypesShareOneFingerprintObject) {
  AnnotationProgram program;
  auto prepared = program.prepare();
  const auto& runtime = prepared->annotations();
  auto first = runtime.typeFingerprint(program.boxType(textType()));
  auto second = runtime.typeFingerprint(program.boxType(textType()));
  // Compares addresses: equal types from separate calls must end at the same object. Box<Integer>
  // below shows that type arguments count.
  EXPECT_EQ(first.get(), second.get());
  EXPECT_NE(runtime.typeFingerprint(program.boxType(integerType())).get(), first.get());
}

TEST(AnnotationRuntime, ConstructorLayoutsByIdentityMustBeUnique) {
  AnnotationProgram program;
  auto unique = program.prepare();
  const auto& identity = unique->identity();
  // By identity the lookup must find exactly one layout or fail; by occurrence it may come back
  // empty, as for the occurrence index 7 below.
  EXPECT_EQ(unique->annotations().constructorParameters(identity.slot(program.boxConstructorOccurrence)).count(), 1);
  EXPECT_EQ(unique->annotations().constructorParameters(program.boxConstructorOccurrence)->count(), 1);
  EXPECT_FALSE(unique->annotations().constructorParameters(DefinitionOccurrenceId(program.box, 7)));
  // The same message covers no layout at all, as here, and more than one, as after the repeat
  // below.
  EXPECT_EQ(failureOf([&] { unique->annotations().constructorParameters(AnnotationProgram::none()); }),
            "Java application constructor declaration is not unique");

  // Adds a second occurrence of the same constructor. Two occurrences then share one identity, so
  // the program is prepared again and the slot is taken from the new identity.
  program.ir.repeat(program.boxConstructorOccurrence);
  auto shared = program.prepare();
  const DefinitionId slot = shared->identity().slot(program.boxConstructorOccurrence);
  EXPECT_EQ(failureOf([&] { shared->annotations().constructorParameters(slot); }),
            "Java application constructor declaration is not unique");
}

TEST(AnnotationRuntime, ReflectedTypesOfUnknownDefinitionsKeepTheirRecordedSource) {
  AnnotationProgram program;
  auto prepared = program.prepare();
  const auto& runtime = prepared->annotations();
  // The AnnotationProgram is a temporary that ends with this statement; other keeps the prepared
  // program, and thus the runtime that recorded points to, alive.
  auto other = AnnotationProgram().prepare();
  const values::AnnotationRuntime* recorded = &other->annotations();
  EXPECT_EQ(runtime.forType(textType(), recorded), &runtime);
  EXPECT_EQ(runtime.forType(program.boxType(textType()), recorded), &runtime);
  // Only a definition this runtime doesn't know falls back to the recorded runtime; builtin and
  // known types ignore it.
  EXPECT_EQ(runtime.forType(program.userOf(AnnotationProgram::none()), recorded), recorded);
}

}  // namespace
}  // namespace vesk::interpreter::testing
