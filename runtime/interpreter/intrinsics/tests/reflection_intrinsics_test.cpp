// The reflection intrinsics: classes of values and types, field lists, field
// tests, copies and identities, on the annotation runtime of a small program.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/interpreter/intrinsics/reflection_intrinsic_dispatcher.hpp"
#include "runtime/interpreter/intrinsics/testing/intrinsic_test_support.hpp"
#include "runtime/interpreter/program/testing/annotation_program.hpp"
#include "runtime/values/model/semantics.hpp"

namespace vesk::interpreter::testing {
namespace {

// States the polymorphic category explicitly. This is the static type the class and field helpers
// below use for whatever the run turns up.
CoreTypePtr anyType() {
  return builtinOf("std.core.Any", {}, ir::CoreNullability::NON_NULL, ir::CoreValueCategory::POLYMORPHIC);
}
CoreTypePtr classType(CoreTypePtr reflected) { return builtinOf("std.core.Class", {std::move(reflected)}); }
// The element type names any receiver and any field type, so one list type serves the fields of
// each class in these tests.
CoreTypePtr fieldList() { return listOf(builtinOf("std.core.Field", {anyType(), anyType()})); }

// Builds the intrinsic as an expression inside a guest program, where `call` runs one directly.
// `type` serves both as the runtime type and as the type of the expression. `receiver` may be null
// for operations that take their subject as an argument.
CoreExpressionPtr reflection(IntrinsicId id, CoreExpressionPtr receiver, std::vector<CoreExpressionPtr> values,
                             CoreTypePtr type) {
  return std::make_shared<const CoreExpression::Intrinsic>(0, id, std::move(receiver), arguments(std::move(values)),
                                                           ir::CoreRuntimeType(type, {}), std::vector<CoreTypePtr>{},
                                                           false, type);
}

// Holds the program while it is built and its prepared form afterwards. Functions have to be added
// before `prepare`, and the members that read `prepared` may only be used after it.
struct Reflection {
  AnnotationProgram program;
  std::shared_ptr<const PreparedProgram> prepared;

  // Adds the reflection operations to the program's own table, which guest code in the program
  // uses. The direct calls made through `call` look their operation up in `standardIntrinsics`
  // instead.
  Reflection() { ReflectionIntrinsicDispatcher::registerAll(*program.intrinsics); }
  void prepare() { prepared = program.prepare(); }
  const ProgramAnnotationRuntime& runtime() const { return prepared->annotations(); }
  // Types written in the program are turned into the form the prepared program uses. Reflected
  // types are compared with this form and not with the one the test wrote down.
  CoreTypePtr runtimeForm(const CoreTypePtr& type) const { return prepared->identity().absoluteType(type); }
  // Executes the program with `probe` installed. The probe is handed the run's state, so whatever
  // needs a state happens inside the callback. The probe has to be stored before the execution
  // starts.
  Value run(AnnotationProgram::Probe probe) {
    ExecutableProgram::Setup setup;
    setup.values = std::make_shared<const PlainValues>(PlainValues::Thrown::MARKED);
    // The copy test below expects refusals that go to the guest to be marked in their message,
    // which tells them from failures that pass on unchanged.
    program.probe = std::move(probe);
    return ExecutableProgram(prepared, std::move(setup)).execute(context());
  }
  Value literal(const ExecutionState& state, const CoreTypePtr& type) const {
    return call(IntrinsicId::CLASS_LITERAL, Value(), {}, runtimeForm(type), &state);
  }
  // Returns the elements by value, since the list they come from ends with this function.
  std::vector<Value> fields(const ExecutionState& state, const Value& type) const {
    Value list = call(IntrinsicId::CLASS_FIELDS, type, {}, fieldList(), &state);
    return list.as<values::ListValue>()->view();
  }
};

TEST(ReflectionIntrinsics, GuestClassesOfValuesCompareByRunTimeType) {
  Reflection r;
  auto& program = r.program;
  // `VALUE_CLASS` takes the value as its argument and has no receiver, while `CLASS_IS_VALUE`
  // below takes the class as its receiver.
  auto classOfValue = [](CoreExpressionPtr value) {
    return reflection(IntrinsicId::VALUE_CLASS, nullptr, {std::move(value)}, classType(anyType()));
  };
  auto isValue = [](CoreExpressionPtr type) {
    return reflection(IntrinsicId::CLASS_IS_VALUE, std::move(type), {}, booleanType());
  };
  auto same = [](CoreExpressionPtr a, CoreExpressionPtr b) {
    return binary(std::move(a), ir::CoreBinaryOperator::EQUAL, std::move(b), booleanType());
  };
  // Makes a new construction each time, so sub("a") and sub("b") are separate objects with
  // different contents. Their classes can then only be equal through the run-time type.
  auto sub = [&](const char* label) {
    return construct(program.sub, program.subConstructor, {text(std::string(label)), integer(1)});
  };
  auto deep = construct(program.deep, program.deepConstructor, {text(std::string("c")), integer(1)});
  // The value category is named here because it is what `CLASS_IS_VALUE` has to report for the
  // point.
  auto pointType = program.userOf(program.point, ir::CoreValueCategory::VALUE);
  auto point = std::make_shared<const CoreExpression::Construct>(
      0, external(program.point), external(program.pointConstructor), ir::CoreRuntimeType(pointType, {}),
      arguments({integer(1)}), pointType);
  // A group of one function without parameters, addressed by index 0. Its five list entries are in
  // the order of the expected answers and of the message at the end of the test.
  auto check = DefinitionId(
      program.ir.group({callable(
          std::nullopt, {}, listOf(booleanType()),
          block({ret(listLiteral(
              {same(classOfValue(sub("a")), classOfValue(sub("b"))), same(classOfValue(sub("a")), classOfValue(deep)),
               isValue(classOfValue(point)), isValue(classOfValue(sub("a"))), isValue(classOfValue(nullLiteral()))},
              listOf(booleanType())))}))}),
      0);
  // Has to come before `prepare`, as the probe looks the function up by this name in the prepared
  // program.
  program.ir.function(check, "app", "check", 20);
  r.prepare();

  std::vector<bool> answers;
  r.run([&](const ExecutionState& state) -> Value {
    // The only frame argument is the run's services. The cast picks the base pointer that a frame
    // argument can hold.
    Value list = r.prepared->function("app", "check")
                     ->call(std::vector<values::FrameArgument>{static_cast<const values::RunServices*>(&state)});
    for (const Value& answer : list.as<values::ListValue>()->view()) answers.push_back(answer.asBoolean());
    return Value();
  });
  // The last answer is false and not a failure: null has a class that can be asked, and it is no
  // value type.
  EXPECT_EQ(answers, (std::vector<bool>{true, false, true, false, false}))
      << "same class; a class and its subclass; a value type; a class type; null";
}

TEST(ReflectionIntrinsics, ClassLiteralsReflectTheTypeTheirSiteNames) {
  Reflection r;
  r.prepare();
  r.run([&](const ExecutionState& state) -> Value {
    Value box = r.literal(state, r.program.boxType(textType()));
    // Refers into `box`, which has to stay alive for the checks below.
    const auto& value = *box.as<values::ClassValue>();
    // Both sides are dereferenced, so the types are compared by content and need not be the same
    // object.
    EXPECT_EQ(*value.reflectedType(), *r.runtimeForm(r.program.boxType(textType())));
    EXPECT_EQ(*value.type(), *classType(value.reflectedType()));
    // The binding pairs the annotation runtime with a frozen flag; a class from a literal starts
    // out unfrozen.
    EXPECT_EQ(value.binding(), values::ReflectionBinding(&r.runtime(), false));
    EXPECT_EQ(value.toString(), "Box<String>");
    EXPECT_EQ(failureOf([&] { call(IntrinsicId::CLASS_LITERAL, Value(), {}, nullptr, &state); }),
              "class literal runtime type is unavailable");
    return Value();
  });
  // Here the type is present and the state is missing. The literal needs both and reports either
  // absence with the same message.
  EXPECT_EQ(failureOf([&] { call(IntrinsicId::CLASS_LITERAL, Value(), {}, textType(), nullptr); }),
            "class literal runtime type is unavailable")
      << "outside a run";
}

TEST(ReflectionIntrinsics, FieldsAreListedTestedAndAnnotatedThroughTheirClass) {
  Reflection r;
  r.prepare();
  r.run([&](const ExecutionState& state) -> Value {
    auto fields = r.fields(state, r.literal(state, r.program.userOf(r.program.sub)));
    std::vector<std::string> names;
    // These run parallel to `fields`: index 0 is "item" and index 1 is "label" in each of them.
    std::vector<bool> public_, marked, documented;
    Value marker = r.literal(state, r.program.userOf(r.program.marker));
    Value document = r.literal(state, r.program.userOf(r.program.document));
    for (const Value& field : fields) {
      names.push_back(field.as<values::FieldValue>()->name());
      public_.push_back(call(IntrinsicId::FIELD_IS_PUBLIC, field, {}, booleanType(), &state).asBoolean());
      marked.push_back(call(IntrinsicId::FIELD_HAS_ANNOTATION, field, {marker}, booleanType(), &state).asBoolean());
      documented.push_back(
          call(IntrinsicId::FIELD_HAS_ANNOTATION, field, {document}, booleanType(), &state).asBoolean());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"item", "label"})) << "inherited fields first";
    EXPECT_EQ(public_, (std::vector<bool>{true, false}));
    // Only the subclass's own field carries the marker; the inherited one answers false.
    EXPECT_EQ(marked, (std::vector<bool>{false, true}));
    EXPECT_EQ(documented, (std::vector<bool>{false, false})) << "Document is not kept for run time";

    // The field runtime's refusals pass on unchanged here.
    EXPECT_EQ(failureOf([&] { r.fields(state, r.literal(state, r.program.userOf(r.program.marker))); }),
              "fields require a class or value type");
    return Value();
  });
}

TEST(ReflectionIntrinsics, FrozenClassesHandOutFrozenFields) {
  Reflection r;
  r.prepare();
  r.run([&](const ExecutionState& state) -> Value {
    auto type = r.runtimeForm(r.program.boxType(textType()));
    // Made with `over`, this class hands out fields with a false frozen flag, as the first loop
    // checks.
    Value fresh(values::ClassValue::over(classType(type), type, &r.runtime()));
    // Shares the type object and the runtime with `fresh` and differs only in the flag. The
    // fields' bindings must therefore follow the class value they were asked of and not the type
    // it reflects.
    Value frozen(
        values::makeRef<values::ClassValue>(classType(type), type, values::ReflectionBinding(&r.runtime(), true)));
    for (const Value& field : r.fields(state, fresh)) {
      EXPECT_EQ(field.as<values::FieldValue>()->binding(), values::ReflectionBinding(&r.runtime(), false));
    }
    for (const Value& field : r.fields(state, frozen)) {
      EXPECT_EQ(field.as<values::FieldValue>()->binding(), values::ReflectionBinding(&r.runtime(), true));
    }
    return Value();
  });
}

// The run finds the field lists it made by the address of the reflected
// type. A list without fields holds nothing of that type, so the run's entry
// must: were the type freed, another type made at its address would be
// handed this list.
TEST(ReflectionIntrinsics, ARunKeepsTheTypesItsFieldListsAreFoundBy) {
  Reflection r;
  r.prepare();
  r.run([&](const ExecutionState& state) -> Value {
    // Kept in a local because the list type is passed as a raw pointer to both calls below and has
    // to be the same live object each time.
    CoreTypePtr listType = fieldList();
    CoreTypePtr reflected = r.runtimeForm(r.program.userOf(r.program.sub));
    // Watches the type without keeping it alive, so it shows whether another owner is left.
    std::weak_ptr<const ir::CoreType> watched = reflected;
    // Taken before the reset, because the lookup needs the address after the local pointer is
    // gone.
    const ir::CoreType* address = reflected.get();
    // The remembered list is empty on purpose of the check: no field in it could keep the
    // reflected type alive.
    state.rememberReflectedFields(&r.runtime(), reflected, listType.get(), Value(values::newList(listType, {})));
    // Gives up the test's own hold on the type. From here on the lookup by address is only valid
    // if an owner remains.
    reflected.reset();
    EXPECT_FALSE(watched.expired());
    EXPECT_NE(state.reflectedFields(&r.runtime(), address, listType.get()), nullptr);
    return Value();
  });
}

TEST(ReflectionIntrinsics, CopiesAndIdentitiesThrowTheirRefusalsToTheGuest) {
  Reflection r;
  r.prepare();
  r.run([&](const ExecutionState& state) -> Value {
    // Makes a box in the running program. The type argument decides whether the item may be null,
    // so the nullable case below needs a box type of its own.
    auto box = [&](CoreTypePtr argument, Value item) {
      return AnnotationProgram::make(*r.prepared, state, r.program.box, r.program.boxConstructor,
                                     r.program.boxType(std::move(argument)), {std::move(item)});
    };
    auto identityType = builtinOf("std.core.FieldIdentity", {});
    // The field is taken from the class of Box<String>, so it fits both boxes made next.
    Value item = r.fields(state, r.literal(state, r.program.boxType(textType())))[0];
    Value first = box(textType(), Value::string("first"));
    Value second = box(textType(), Value::string("second"));

    // The field is the receiver and the two objects are the arguments. A finished copy answers the
    // absent value, as its type is void.
    EXPECT_TRUE(call(IntrinsicId::FIELD_COPY, item, {second, first}, voidType(), &state).isAbsent());
    // The items were "first" and "second" before the copy. Equal identities afterwards show that
    // the content was carried over, since the boxes are still two objects.
    EXPECT_TRUE(values::equal(call(IntrinsicId::FIELD_IDENTITY, item, {second}, identityType, &state),
                              call(IntrinsicId::FIELD_IDENTITY, item, {first}, identityType, &state)))
        << "the copy made the contents equal";

    // Taken from the nullable box type, so the field matches its receiver and the null content is
    // the only thing left to refuse.
    Value optional = r.fields(state, r.literal(state, r.program.boxType(nullable(textType()))))[0];
    Value empty = box(nullable(textType()), Value::null());
    EXPECT_EQ(failureOf([&] { call(IntrinsicId::FIELD_IDENTITY, optional, {empty}, identityType, &state); }),
              "thrown to the guest: field identity requires a non-null value");
    Value point =
        AnnotationProgram::make(*r.prepared, state, r.program.point, r.program.pointConstructor,
                                r.program.userOf(r.program.point, ir::CoreValueCategory::VALUE), {Value::integer(1)});
    Value x = r.fields(state, r.literal(state, r.program.userOf(r.program.point, ir::CoreValueCategory::VALUE)))[0];
    // The field does belong to the point, so the receiver matches; the copy is refused because a
    // value type is no mutable class.
    EXPECT_EQ(failureOf([&] {
                call(IntrinsicId::FIELD_COPY, x, {point, point}, voidType(), &state);
              }),
              "thrown to the guest: field writing requires a mutable class target");
    // The field belongs to the box and one of the objects is a point, so this time the mismatch of
    // the declaring type is reported.
    EXPECT_EQ(failureOf([&] {
                call(IntrinsicId::FIELD_COPY, item, {point, first}, voidType(), &state);
              }),
              "thrown to the guest: field receiver does not match its declaring type");
    return Value();
  });
}

}  // namespace
}  // namespace vesk::interpreter::testing
