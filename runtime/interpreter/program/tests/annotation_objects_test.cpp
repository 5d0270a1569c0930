// Annotation applications and their lookups, and the annotation objects a
// run makes of them.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "runtime/core/base/failure.hpp"
#include "runtime/interpreter/program/testing/annotation_program.hpp"
#include "runtime/values/model/object_value.hpp"

namespace vesk::interpreter::testing {
namespace {

using core::encoding::AnnotatedDeclaration;

// Checks how annotations written on types and fields are looked up, and how a run turns an
// application on a type into an object by running the annotation's constructor. Lookups are asked
// of the annotation runtime directly, with definitions first translated to identities. Objects
// need the execution state of a run, so those tests pass a lambda to the program's run and keep
// the results for later checks. Annotation constructors leave entries in the program's journal,
// which shows how many objects were really built.
struct Prepared {
  AnnotationProgram program;
  std::shared_ptr<const PreparedProgram> prepared = program.prepare();
  // Refers into the prepared program held by the member above. Members are initialized in
  // declaration order, so program, prepared and runtime must stay in this order.
  const ProgramAnnotationRuntime& runtime = prepared->annotations();
  // Translates a current id to the identity that application keys and the type lookups work with.
  DefinitionId id(const DefinitionId& definition) const { return prepared->identity().id(definition); }
  // The type that a lookup of `annotation` on `type` found it on, or "absent".
  std::string foundOn(const DefinitionId& annotation, const DefinitionId& type) const {
    // The key of the application found names the declaration it was written on, so a hit reached
    // through a parent gives the parent's name: Marker asked on Deep gives "Sub".
    auto found = runtime.typeAnnotation(id(annotation), id(type));
    if (!found) return "absent";
    return runtime.nominal(*found->key().definition().definition());
  }
};

TEST(AnnotationApplications, TypeLookupsWalkTheParentsOfInheritedAnnotationsOnly) {
  Prepared p;
  const auto& program = p.program;
  struct Case {
    DefinitionId annotation, type;
    const char* found;
  };
  // Box and Sub both carry Marker, so Deep shows that the walk stops at the first hit: going on to
  // the top would give "Box".
  const Case cases[] = {
      {program.marker, program.box, "Box"},
      {program.marker, program.sub, "Sub"},   // its own application wins over the parent's
      {program.marker, program.deep, "Sub"},  // the nearest ancestor's
      {program.plain, program.box, "Box"},
      {program.plain, program.sub, "absent"},  // not inherited
      {program.document, program.box, "Box"},  // stored, whatever its retention
      {program.marker, program.point, "absent"},
      {program.marker, AnnotationProgram::none(), "absent"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(p.foundOn(c.annotation, c.type), c.found) << c.annotation.toString() << " on " << c.type.toString();
  }
  // Finding the right type is not enough: the values must be those written on Sub, one for each of
  // the three arguments.
  auto onSub = p.runtime.typeAnnotation(p.id(program.marker), p.id(program.sub));
  ASSERT_TRUE(onSub);
  EXPECT_EQ(onSub->values(), (AnnotationValues{AnnotationProgram::literal("sub"), AnnotationProgram::tags({}),
                                               AnnotationProgram::literal("n")}));
  EXPECT_EQ(onSub->key(), ApplicationKey(p.id(program.marker), ir::AnnotationTarget::TYPE,
                                         AnnotatedDeclaration::type(p.id(program.sub))));
  // Box is a class and not an annotation. That is a failure, so a wrong question is not mistaken
  // for an absent annotation.
  EXPECT_EQ(failureOf([&] { p.runtime.typeAnnotation(p.id(program.box), p.id(program.sub)); }),
            "annotation policy requires an annotation aggregate");
}

TEST(AnnotationApplications, AParentChainThatComesBackEndsAbsent) {
  // Two classes that are each other's parent: no program builds them, but
  // the lookup must not loop over such tables.
  IrProgram ir;
  // The parents are given by position within the group, 0 naming 1 and 1 naming 0, because the
  // group's id is known only once group() has returned. Following parents blindly would go A, B, A
  // without end.
  auto group = ir.group(
      {aggregate("app", "A", {}, {}, {}, userType(member(1))), aggregate("app", "B", {}, {}, {}, userType(member(0)))});
  ir.type(DefinitionId(group, 0), "app", "A");
  ir.type(DefinitionId(group, 1), "app", "B");
  auto identity = core::identity::CoreRuntimeIdentity::derive(ir.build());
  // The policy is supplied by hand under this id, so the program needs no definition of the
  // annotation.
  const DefinitionId annotation = AnnotationProgram::none();
  RuntimeProgram::Policies policies;
  policies.emplace(annotation, ir::CoreAnnotationPolicy({ir::AnnotationTarget::TYPE}, ir::AnnotationRetention::RUNTIME,
                                                        false, true));
  ProgramAnnotationRuntime runtime(identity, RuntimeProgram::build(identity, policies), {}, {});
  EXPECT_FALSE(runtime.typeAnnotation(annotation, identity->id(DefinitionId(group, 0))));
}

TEST(AnnotationApplications, FieldLookupsUseTheDeclaringOccurrenceAndRuntimeRetention) {
  Prepared p;
  const auto& program = p.program;
  auto box = p.runtime.aggregateInfo(program.box);
  auto sub = p.runtime.aggregateInfo(program.sub);
  const auto& item = box->fields()[0];
  // Sub's plan starts with the inherited item, so its own label is at index 1.
  const auto& label = sub->fields()[1];

  EXPECT_EQ(p.runtime.fieldKey(item.owner(), 0), values::FieldKey(p.id(program.box), "item"));
  // This lookup ignores retention: Document is BINARY and its values are still found, while
  // hasFieldAnnotation below answers false for the same field. A null pointer means that the field
  // lacks the annotation; an index past the fields is a failure instead.
  const AnnotationValues* documented = p.runtime.fieldAnnotationValues(p.id(program.document), item.owner(), 0);
  ASSERT_NE(documented, nullptr);
  EXPECT_EQ(*documented, AnnotationValues{AnnotationProgram::literal("The item.")});
  EXPECT_EQ(p.runtime.fieldAnnotationValues(p.id(program.marker), item.owner(), 0), nullptr);
  EXPECT_EQ(failureOf([&] { p.runtime.fieldAnnotationValues(p.id(program.document), item.owner(), 5); }),
            "No value present");

  // Builds the reflected field as guest code would hold it. The reflected type comes from owner
  // and the declaring occurrence from the plan; for an inherited field the two differ.
  auto field = [&](const values::FieldPlan& plan, const DefinitionId& owner) {
    return values::FieldValue(textType(), p.program.userOf(owner), plan.owner(), plan.name(), plan.index(), plan.type(),
                              values::ReflectionBinding(&p.runtime, false));
  };
  auto markerType = p.program.userOf(p.id(program.marker));
  auto documentType = p.program.userOf(p.id(program.document));
  EXPECT_TRUE(p.runtime.hasFieldAnnotation(field(label, program.sub), markerType));
  EXPECT_FALSE(p.runtime.hasFieldAnnotation(field(item, program.box), documentType)) << "Document is BINARY";
  EXPECT_FALSE(p.runtime.hasFieldAnnotation(field(item, program.box), markerType));
  // A builtin type or a type parameter can't be an annotation on the field, and the answer is
  // false rather than a failure.
  EXPECT_FALSE(p.runtime.hasFieldAnnotation(field(label, program.sub), textType()));
  EXPECT_FALSE(p.runtime.hasFieldAnnotation(field(label, program.sub), typeParameter(0)));
}

// Box<String> and Box<Integer> share one application, since its key holds the definition without
// type arguments. Deep takes over Sub's application. Three requests therefore build two objects,
// and the journal has two entries.
TEST(AnnotationObjects, OneObjectPerApplicationAndRunBuiltByTheAnnotationsConstructor) {
  Prepared p;
  auto& program = p.program;
  auto markerType = program.userOf(program.marker);
  Value first, second, onDeep;
  program.run(p.prepared, [&](const ExecutionState& state) {
    first = p.runtime.annotation(program.boxType(textType()), markerType, state);
    second = p.runtime.annotation(program.boxType(integerType()), markerType, state);
    onDeep = p.runtime.annotation(program.userOf(program.deep), markerType, state);
    // The run keeps the configuration the object was built with.
    ApplicationKey onBox(p.id(program.marker), ir::AnnotationTarget::TYPE,
                         AnnotatedDeclaration::type(p.id(program.box)));
    const AnnotationState* kept = state.annotationExecution().state(onBox);
    // An ASSERT macro returns without a value, which does not compile in a lambda that returns a
    // Value. The checks are therefore EXPECTs, with an if guarding each pointer before it is used.
    EXPECT_NE(kept, nullptr);
    if (kept) {
      const auto* configuration = kept->configuration(first.as<values::ObjectValue>()->info());
      EXPECT_NE(configuration, nullptr);
      if (configuration) {
        // Computing the configuration again from the stored values must give what the run kept.
        EXPECT_EQ(*configuration, p.runtime.configuration(onBox, p.runtime.applications().at(onBox).values));
      }
    }
    return Value();
  });
  ASSERT_NE(first.as<values::ObjectValue>(), nullptr);
  EXPECT_EQ(first.as<values::ObjectValue>(), second.as<values::ObjectValue>()) << "the same object within a run";
  EXPECT_EQ(program.journal, (std::vector<std::string>{"Marker box", "Marker sub"}));

  auto& object = *first.as<values::ObjectValue>();
  auto info = object.info();
  EXPECT_EQ(object.rawField(info->fields()[0].key(), info).asString().toUtf8(), "box");
  const Value tags = object.rawField(info->fields()[1].key(), info);
  ASSERT_NE(tags.as<values::ListValue>(), nullptr);
  EXPECT_EQ(*values::runtimeType(tags), *AnnotationProgram::stringList()) << "the field's declared list type";
  EXPECT_EQ(values::size(tags), 2);
  EXPECT_TRUE(object.rawField(info->fields()[2].key(), info).isNull()) << "an unset nullable argument";

  ApplicationKey onBox(p.id(program.marker), ir::AnnotationTarget::TYPE, AnnotatedDeclaration::type(p.id(program.box)));
  // Asked by key and without a state, the runtime still answers once the run is over. After the
  // second run the same question gives that run's object.
  EXPECT_EQ(p.runtime.annotationObject(onBox).as<values::ObjectValue>(), &object);

  Value later;
  program.run(p.prepared, [&](const ExecutionState& state) {
    later = p.runtime.annotation(program.boxType(textType()), markerType, state);
    return Value();
  });
  // The first object is still held by first, so its address can't have been reused and unequal
  // pointers do mean two objects.
  EXPECT_NE(later.as<values::ObjectValue>(), &object) << "a new run builds its own";
  EXPECT_EQ(p.runtime.annotationObject(onBox).as<values::ObjectValue>(), later.as<values::ObjectValue>());
}

TEST(AnnotationObjects, AbsentOrUnretainedAnnotationsAnswerNull) {
  Prepared p;
  auto& program = p.program;
  program.run(p.prepared, [&](const ExecutionState& state) {
    auto box = program.boxType(textType());
    // typeAnnotation does find this application on Box; it is the retention that keeps it from
    // becoming an object.
    EXPECT_TRUE(p.runtime.annotation(box, program.userOf(program.document), state).isNull()) << "BINARY retention";
    EXPECT_TRUE(p.runtime.annotation(program.userOf(program.sub), program.userOf(program.plain), state).isNull());
    EXPECT_TRUE(p.runtime.annotation(textType(), program.userOf(program.marker), state).isNull()) << "builtin type";
    EXPECT_TRUE(p.runtime.annotation(box, textType(), state).isNull()) << "builtin annotation type";
    // Unlike a builtin type, which answers null, a type parameter names no declared type at all
    // and fails.
    EXPECT_EQ(failureOf([&] { p.runtime.annotation(typeParameter(0), program.userOf(program.marker), state); }),
              "reflected type must be declared");
    return Value();
  });
  // The null answers came without running an annotation constructor.
  EXPECT_TRUE(program.journal.empty());
}

TEST(AnnotationObjects, ConfigurationsNameTheDefinitionsAuthoredBelowEachArgument) {
  Prepared p;
  auto& program = p.program;
  ApplicationKey onBox(p.id(program.marker), ir::AnnotationTarget::TYPE, AnnotatedDeclaration::type(p.id(program.box)));
  const auto& stored = p.runtime.applications().at(onBox);
  // Needs no run: the configuration follows from the key and the stored values alone.
  AnnotationConfiguration configuration = p.runtime.configuration(onBox, stored.values);
  // The third argument is left unset on Box and still has its entry, so positions match the
  // annotation's fields.
  ASSERT_EQ(configuration.size(), 3u);
  EXPECT_EQ(configuration[1].first, values::FieldKey(p.id(program.marker), "tags"));
  const auto& references = configuration[1].second.references();
  // The tags list has two items, but only the first refers to a definition. Its path is the single
  // step "list item 0", counted from the argument and not from the whole annotation.
  ASSERT_EQ(references.size(), 1u);
  EXPECT_EQ(references[0].first,
            ir::CoreAnnotationPath({ir::CoreAnnotationPath::Step(ir::CoreAnnotationPath::Kind::LIST_ITEM, 0)}));
  EXPECT_EQ(references[0].second, p.prepared->identity().key(program.boxConstructorOccurrence));
  EXPECT_TRUE(configuration[0].second.references().empty());
  EXPECT_TRUE(configuration[2].second.references().empty());
}

}  // namespace
}  // namespace vesk::interpreter::testing
