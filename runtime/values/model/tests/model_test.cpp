/*
 * Exercises the runtime value model through its public surface, from constructor checks and
 * parameter equality to the argument frames that closures hand to their targets and the layouts
 * that objects answer from. Failures are compared as text through modelFailureText, so a test pins
 * the host type name and the message together and, where two arguments are bad, which check comes
 * first. Closure tests invoke closures on a recording target and compare a rendering of the frame
 * it received. Object tests go from an aggregate info through a schema to an ObjectValue, then
 * change the info that a run answers or publish another layout and look at what the object does
 * next.
 */
#include <gtest/gtest.h>

#include <typeindex>

#include "runtime/core/execution/host_failure.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/semantics.hpp"
#include "runtime/values/model/tests/test_support.hpp"

namespace vesk::values {
namespace {

using core::ir::CoreValueCategory;
using core::ir::WellKnownTypes;

// Runs the body and renders a core::Failure as its host type name, a colon and its message, so
// that one string comparison pins both. Other exceptions are not caught and end the calling test
// as a failure. A body that returns normally gives "no failure", which differs from the expected
// texts, so a check that has gone missing shows up as a mismatch.
template <class F>
std::string modelFailureText(F&& body) {
  try {
    body();
  } catch (const core::Failure& failure) {
    return std::string(failure.hostTypeName()) + ": " + failure.messageText();
  }
  return "no failure";
}

// The values sit on both sides of each edge. 0 and 0x10FFFF are the ends of the Unicode range, and
// 0xD800 to 0xDFFF is the surrogate range, which is refused although it lies inside. So 0xD7FF and
// 0xE000 pass while their neighbours 0xD800 and 0xDFFF fail.
TEST(GuestRecordsTest, CodePointBounds) {
  for (std::int32_t ok : {0, 0xD7FF, 0xE000, 0x10FFFF}) EXPECT_NO_THROW(Value::codePoint(ok)) << ok;
  for (std::int32_t bad : {-1, 0xD800, 0xDFFF, 0x110000}) {
    EXPECT_EQ(modelFailureText([&] { Value::codePoint(bad); }),
              "java.lang.IllegalArgumentException: invalid Unicode code point")
        << bad;
  }
}

TEST(GuestRecordsTest, ConstructorChecks) {
  auto type = WellKnownTypes::integerType();
  core::ids::DefinitionOccurrenceId owner(testing::definition(1), 0);
  // The variant key is two spaces rather than an empty string: the check is for blank text, so
  // whitespace alone is refused.
  EXPECT_EQ(modelFailureText([&] { EnumValue(testing::definition(1), type, "E", "  ", {}, nullptr); }),
            "java.lang.IllegalArgumentException: variant key must not be blank");
  EXPECT_EQ(modelFailureText([&] { EnumValue(testing::definition(1), nullptr, "E", "A", {}, nullptr); }),
            "java.lang.NullPointerException: type");
  EXPECT_EQ(modelFailureText([&] { FieldValue(type, type, owner, "f", -1, type, std::nullopt); }),
            "java.lang.IllegalArgumentException: field index must not be negative");
  // Owner type and index are both bad here. The expected text pins the order of the checks: null
  // owner type first, index range second.
  EXPECT_EQ(modelFailureText([&] { FieldValue(type, nullptr, owner, "f", -1, type, std::nullopt); }),
            "java.lang.NullPointerException: ownerType");
  EXPECT_EQ(modelFailureText([&] { BuilderValue(nullptr, u""); }), "java.lang.NullPointerException: type");
  EXPECT_EQ(modelFailureText([&] { ClassValue::over(type, type, nullptr); }),
            "java.lang.NullPointerException: annotations");
  EXPECT_EQ(modelFailureText([&] { ClassValue(type, nullptr, std::nullopt); }),
            "java.lang.NullPointerException: reflectedType");
  // An empty text is a valid builder value; only the null type was refused above.
  EXPECT_EQ(makeRef<BuilderValue>(type, u"")->value().toUtf8(), "");
  auto field = makeRef<FieldValue>(type, type, owner, "f", 0, type, std::nullopt);
  // The key is made of the owner's definition and the field name. The ordinal of the owner
  // occurrence has no part in it.
  EXPECT_EQ(field->key(), FieldKey(testing::definition(1), "f"));
  // This field was constructed without complaint, so the missing binding is reported only when
  // snapshot() needs it.
  EXPECT_EQ(modelFailureText([&] { field->snapshot(); }), "java.lang.NullPointerException: binding");
}

// A parameter is the same parameter whoever made the value: equality and
// hash read its fields, never the maker's record.
TEST(GuestRecordsTest, ParametersAreEqualByTheirFields) {
  auto type = WellKnownTypes::integerType();
  auto text = builtinDeclared("std.core.String", {}, CoreValueCategory::VALUE);
  auto parameterType = builtinDeclared("std.core.Parameter", {type}, CoreValueCategory::VALUE);
  auto contextType = builtinDeclared("std.core.ParameterContext", {}, CoreValueCategory::IDENTITY);
  core::ids::DefinitionOccurrenceId callable(testing::definition(1), 0);
  core::ids::DefinitionOccurrenceId other(testing::definition(2), 0);
  // The record is empty and a new one is made for each parameter, so two parameters with equal
  // fields still hold different records. An equality or hash that looked at the record would fail
  // the first two checks below.
  struct Record final : ParameterRecord {};
  auto parameter = [&](core::ids::DefinitionOccurrenceId owner, std::int32_t index, std::string name,
                       core::ir::CoreTypePtr declared) {
    return Value(makeRef<ParameterValue>(parameterType, owner, index, std::move(name), std::move(declared),
                                         std::make_shared<const Record>()));
  };
  const Value count = parameter(callable, 0, "count", type);
  EXPECT_TRUE(equal(count, parameter(callable, 0, "count", type)));
  EXPECT_EQ(hash(count), hash(parameter(callable, 0, "count", type)));
  // Each of these changes exactly one of owner, index, name and declared type against count, so
  // leaving any one of the four out of the equality fails on its own element.
  for (const Value& differing : {parameter(other, 0, "count", type), parameter(callable, 1, "count", type),
                                 parameter(callable, 0, "size", type), parameter(callable, 0, "count", text)}) {
    EXPECT_FALSE(equal(count, differing)) << differing.heap()->toString();
  }
  // Each call makes a new context. In the equal pair below neither the contexts nor their
  // parameters are the same instance, so a context must compare by the fields of the parameter it
  // holds.
  auto context = [&](const Value& of) {
    return Value(makeRef<ParameterContextValue>(contextType, Ref<ParameterValue>(of.as<ParameterValue>())));
  };
  EXPECT_TRUE(equal(context(count), context(parameter(callable, 0, "count", type))));
  EXPECT_FALSE(equal(context(count), context(parameter(callable, 1, "count", type))));
  EXPECT_EQ(runtimeType(count), parameterType);
  EXPECT_EQ(modelFailureText([&] { ParameterValue(parameterType, callable, -1, "count", type); }),
            "java.lang.IllegalArgumentException: parameter index must not be negative");
  EXPECT_EQ(modelFailureText([&] { ParameterContextValue(contextType, nullptr); }),
            "java.lang.NullPointerException: parameter");
}

// A call target that copies the arguments of its latest call, replacing those of the call before.
// The copy is needed because a span does not own its elements, and the field is mutable because
// call() is const. Tests must read seen before they invoke again.
class RecordingTarget final : public CallTarget {
 public:
  mutable std::vector<FrameArgument> seen;
  Value call(std::span<const FrameArgument> arguments) const override {
    seen.assign(arguments.begin(), arguments.end());
    return Value::longValue(0);
  }
};

// An annotation table that knows constructor parameters for occurrence ordinal 1, whatever the
// definition, and has no aggregate info or type relations. Tests choose between a constructor and
// an ordinary function by the ordinal they put into the occurrence id.
class ConstructorTable final : public AnnotationRuntime {
 public:
  AggregateInfoPtr aggregateInfo(const core::ids::DefinitionId&) const override { return nullptr; }
  std::optional<core::ir::CoreConstructorParameters> constructorParameters(
      const core::ids::DefinitionOccurrenceId& occurrence) const override {
    // Three parameters in all. With this answer the constructor case of FrameLayouts ends with
    // positions 0 and 1 provided and position 2 not.
    if (occurrence.ordinal() == 1) return core::ir::CoreConstructorParameters(3, {2});
    return std::nullopt;
  }
  std::string displayName(const core::ir::CoreTypePtr&) const override { return "T"; }
  TypeFingerprintPtr typeFingerprint(const core::ir::CoreTypePtr& type) const override {
    return std::make_shared<BareTypeFingerprint>(type);
  }
  const core::identity::CoreTypeRelations* typeRelations() const noexcept override { return nullptr; }
};

// Renders a frame as words in frame order, separated by spaces: "state" for the run services, the
// text form of a value, T for the long type and U for another type, "construction" for a
// construction record. A null services pointer still prints "state", because the variant is asked
// which alternative it holds and not whether the pointer is set. The tests rely on this, as they
// invoke with nullptr.
std::string layout(const std::vector<FrameArgument>& arguments) {
  std::string out;
  for (const auto& argument : arguments) {
    if (!out.empty()) out += ' ';
    if (std::holds_alternative<const RunServices*>(argument)) out += "state";
    if (auto* value = std::get_if<Value>(&argument)) out += textForm(*value);
    if (auto* type = std::get_if<core::ir::CoreTypePtr>(&argument))
      out += (*type)->toString() == WellKnownTypes::longType()->toString() ? "T" : "U";
    if (std::holds_alternative<ConstructionArgumentsPtr>(argument)) out += "construction";
  }
  return out;
}

// Iterators made in turn over more element types than a thread remembers
// each get the NativeIterator type of their own element type.
TEST(GuestRecordsTest, NativeIteratorsAreTypedByTheirElementType) {
  // The iterator has no elements because only its type is looked at.
  struct Empty final : HostIterator {
    bool hasNext() override { return false; }
    Value next() override { return Value(); }
  };
  std::vector<core::ir::CoreTypePtr> elements{WellKnownTypes::integerType(), WellKnownTypes::longType()};
  for (const char* name : {"std.core.String", "std.core.Boolean", "std.core.Double", "std.core.Char"}) {
    elements.push_back(builtinDeclared(name, {}, CoreValueCategory::VALUE));
  }
  // Six element types take turns for three rounds, so from the second round on each type returns
  // after the five others have been used. A type remembered under the wrong element, or kept after
  // its place was reused, would give a mismatch here.
  for (int round = 0; round < 3; ++round) {
    for (const auto& element : elements) {
      auto iterator = makeRef<NativeIteratorValue>(element, std::make_unique<Empty>());
      EXPECT_EQ(*iterator->type(), *builtinDeclared("std.core.NativeIterator", {element}, CoreValueCategory::IDENTITY))
          << element->toString();
    }
  }
  // The same element type twice in a row is covered as well. The comparison is between the types
  // themselves, not their pointers, so it does not demand one shared type object.
  auto first = makeRef<NativeIteratorValue>(elements[0], std::make_unique<Empty>());
  auto again = makeRef<NativeIteratorValue>(elements[0], std::make_unique<Empty>());
  EXPECT_EQ(*first->type(), *again->type());
}

// Pins the order of a frame: run services, then what the closure has bound, then the call
// arguments, then the two type lists in the order they were given. Later parts of the test cover
// unbound receivers, missing metadata, equality and adapters, and reuse the closures in cases.
TEST(ClosureTest, FrameLayouts) {
  auto target = std::make_shared<RecordingTarget>();
  auto fnType = std::make_shared<const core::ir::CoreType::Function>(
      WellKnownTypes::voidType(), std::vector<core::ir::CoreTypePtr>{}, core::ir::CoreNullability::NON_NULL);
  ConstructorTable annotations;
  struct Case {
    const char* name;
    Ref<Closure> closure;
    std::vector<Value> arguments;
    const char* layout;
  };
  std::vector<Value> captures{Value::string("c1"), Value::string("c2")};
  // A receiver given as Value() takes no place in an ordinary frame, so "nothing bound" leaves
  // "state" alone. In the first case the long type comes from the first list and the integer type
  // from the second, which gives "T U". In the constructor case neither the captures nor the call
  // arguments appear as values of their own: after the receiver there is one construction record.
  std::vector<Case> cases = {
      {"lambda with captures and types",
       makeRef<Closure>(target, std::nullopt, false, Value(), captures,
                        std::vector<core::ir::CoreTypePtr>{WellKnownTypes::longType()},
                        std::vector<core::ir::CoreTypePtr>{WellKnownTypes::integerType()}, fnType, nullptr),
       {Value::string("a")},
       "state c1 c2 a T U"},
      {"bound method",
       makeRef<Closure>(target, std::nullopt, false, Value::string("r"), std::vector<Value>{},
                        std::vector<core::ir::CoreTypePtr>{}, std::vector<core::ir::CoreTypePtr>{}, fnType, nullptr),
       {},
       "state r"},
      {"nothing bound",
       makeRef<Closure>(target, std::nullopt, false, Value(), std::vector<Value>{},
                        std::vector<core::ir::CoreTypePtr>{}, std::vector<core::ir::CoreTypePtr>{}, fnType, nullptr),
       {},
       "state"},
      {"constructor",
       makeRef<Closure>(target, core::ids::DefinitionOccurrenceId(testing::definition(2), 1), false, Value::string("r"),
                        captures, std::vector<core::ir::CoreTypePtr>{}, std::vector<core::ir::CoreTypePtr>{}, fnType,
                        &annotations),
       {Value::integer(1), Value::integer(2)},
       "state r construction"},
  };
  for (const auto& c : cases) {
    RuntimeInvocation::invoke(nullptr, c.closure.get(), c.arguments);
    EXPECT_EQ(layout(target->seen), c.layout) << c.name;
  }
  // Reads the frame of the last case, so the constructor case has to stay at the end of the list.
  // Its frame is services at 0, receiver at 1 and the construction record at 2; std::get throws if
  // another kind of argument stands there.
  auto record = std::get<ConstructionArgumentsPtr>(target->seen[2]);
  EXPECT_TRUE(record->isProvided(0));
  EXPECT_TRUE(record->isProvided(1));
  EXPECT_FALSE(record->isProvided(2));

  // The third argument is true here and false in the closures above. It makes the method unbound,
  // so the receiver comes from the call arguments, and a null value does not count as an object
  // receiver.
  auto unbound =
      makeRef<Closure>(target, std::nullopt, true, Value(), std::vector<Value>{}, std::vector<core::ir::CoreTypePtr>{},
                       std::vector<core::ir::CoreTypePtr>{}, fnType, nullptr);
  EXPECT_EQ(modelFailureText([&] { RuntimeInvocation::invoke(nullptr, unbound.get(), {Value::null()}); }),
            "java.lang.IllegalArgumentException: unbound method requires an object receiver");
  // This closure has neither a source declaration nor a table. It can be invoked, but asking for
  // its annotations fails.
  EXPECT_EQ(modelFailureText([&] { cases[0].closure->annotations(); }),
            "java.lang.IllegalArgumentException: host function has no Vesk metadata");
  // A null table is accepted above only together with std::nullopt for the declaration. Once a
  // declaration is given the table is required, and its absence is reported when the closure is
  // made, not when it is called.
  EXPECT_EQ(modelFailureText([&] {
              makeRef<Closure>(target, core::ids::DefinitionOccurrenceId(testing::definition(2), 0), false, Value(),
                               std::vector<Value>{}, std::vector<core::ir::CoreTypePtr>{},
                               std::vector<core::ir::CoreTypePtr>{}, fnType, nullptr);
            }),
            "java.lang.NullPointerException: annotations");
  // Both closures have the same target, the same empty parts and the same function type, and still
  // they are not equal: equal parts do not make two closures equal.
  EXPECT_FALSE(
      equal(Value(cases[2].closure), Value(makeRef<Closure>(target, std::nullopt, false, Value(), std::vector<Value>{},
                                                            std::vector<core::ir::CoreTypePtr>{},
                                                            std::vector<core::ir::CoreTypePtr>{}, fnType, nullptr))));
  // The closure keeps its own captures.
  captures[0] = Value::string("changed");
  RuntimeInvocation::invoke(nullptr, cases[0].closure.get(), {Value::string("a")});
  EXPECT_EQ(layout(target->seen), "state c1 c2 a T U");

  // The factory runs only when nothing is stored under the type yet. The second get uses the same
  // key, so it returns the first adapter and its own factory is not called, which leaves made at
  // 1.
  int made = 0;
  auto first = cases[0].closure->adapters().get(typeid(int), [&] {
    ++made;
    return std::make_shared<int>(1);
  });
  auto second = cases[0].closure->adapters().get(typeid(int), [&] {
    ++made;
    return std::make_shared<int>(2);
  });
  EXPECT_EQ(first, second);
  EXPECT_EQ(made, 1);
}

// A target that also takes a plain function value's frame as values, and
// says which way it was called.
class DirectTarget final : public ValueCallTarget {
 public:
  mutable std::string seen;
  Value call(std::span<const FrameArgument> arguments) const override {
    // The "frame" prefix tells this way in apart from callWithValues. The span is copied into a
    // vector because layout() takes one.
    seen = "frame " + layout(std::vector<FrameArgument>(arguments.begin(), arguments.end()));
    return Value::longValue(0);
  }
  Value callWithValues(const CallValues& frame) const override {
    // Only the number of values is recorded, so an empty frame reads "values 0".
    seen = "values " + std::to_string(frame.size());
    return Value::longValue(0);
  }
};

// A site's closure without receiver, captures or type arguments is made as
// the general site form makes it: the same parts, the same way in, the same
// failures.
TEST(ClosureTest, PlainSiteClosuresAreTheGeneralSiteForm) {
  auto target = std::make_shared<DirectTarget>();
  // One pointer of the interface type is kept for both forms, so that target() can be compared
  // with it afterwards. The raw pointer passed beside it in the lambdas refers to the same object,
  // which this test keeps alive longer than the closures.
  const CallTargetPtr held = target;
  const core::ir::CoreTypePtr fnType = std::make_shared<const core::ir::CoreType::Function>(
      WellKnownTypes::voidType(), std::vector<core::ir::CoreTypePtr>{}, core::ir::CoreNullability::NON_NULL);
  ConstructorTable annotations;
  // The flag layout is used twice: as the ordinal of the occurrence, where false is 0 and true is
  // 1, and as the last argument. ConstructorTable knows parameters for ordinal 1 only, so the two
  // uses have to agree. Within the lambda the flag hides the layout() function above.
  const auto general = [&](const CallTargetPtr& to, const core::ir::CoreTypePtr& type, const AnnotationRuntime* table,
                           bool layout) {
    // The copy is what gets moved, so the caller's pointer is still set when the same type is
    // passed to the plain form.
    core::ir::CoreTypePtr functionType = type;
    return Closure::atSite(to, target.get(), core::ids::DefinitionOccurrenceId(testing::definition(2), layout), Value(),
                           {}, {}, {}, std::move(functionType), table, layout);
  };
  const auto plain = [&](const CallTargetPtr& to, const core::ir::CoreTypePtr& type, const AnnotationRuntime* table,
                         bool layout) {
    return Closure::plainAtSite(to, target.get(), core::ids::DefinitionOccurrenceId(testing::definition(2), layout),
                                type, table, layout);
  };
  for (bool layout : {false, true}) {
    Ref<Closure> made[2] = {general(held, fnType, &annotations, layout), plain(held, fnType, &annotations, layout)};
    std::string seen[2];
    for (int i = 0; i < 2; ++i) {
      RuntimeInvocation::invoke(nullptr, made[i].get(), {});
      // Both closures call the same target and each call overwrites seen, so the text has to be
      // saved before the next round of the loop.
      seen[i] = target->seen;
      EXPECT_EQ(made[i]->target(), held);
      EXPECT_EQ(made[i]->functionType(), fnType);
      EXPECT_FALSE(made[i]->mayHoldChildren());
    }
    EXPECT_EQ(seen[0], seen[1]) << layout;
    // Together with the comparison before it, this pins both forms. Without a constructor layout
    // the target is entered through callWithValues with no values. With one it is entered through
    // call(), and there the missing receiver keeps its place: "Void" is the text form of the value
    // standing between the services and the record.
    EXPECT_EQ(seen[1], layout ? "frame state Void construction" : "values 0");
    EXPECT_EQ(made[0]->sourceDeclaration(), made[1]->sourceDeclaration());
    EXPECT_EQ(made[0]->constructs(), made[1]->constructs());
    EXPECT_EQ(made[0]->toString(), made[1]->toString());
  }
  // First a missing target, then a missing function type. The expected text is not spelled out,
  // because what counts is that both forms answer the same broken parts alike.
  const std::vector<std::pair<CallTargetPtr, core::ir::CoreTypePtr>> broken = {{nullptr, fnType}, {held, nullptr}};
  for (const auto& [to, type] : broken) {
    EXPECT_EQ(modelFailureText([&] { plain(to, type, &annotations, false); }),
              modelFailureText([&] { general(to, type, &annotations, false); }));
  }
  EXPECT_EQ(modelFailureText([&] { plain(held, fnType, nullptr, false); }),
            "java.lang.NullPointerException: annotations");
  EXPECT_EQ(modelFailureText([&] { general(held, fnType, nullptr, false); }),
            "java.lang.NullPointerException: annotations");
}

TEST(ClosureTest, ConstructionArgumentLayoutChecks) {
  EXPECT_EQ(modelFailureText([] { ConstructionArguments::supplied(-1, {}, {}, {}); }),
            "java.lang.IllegalArgumentException: invalid constructor argument layout");
  // Both indices are within the count of 2 and there is a value for each, so what is refused is
  // position 0 being supplied twice.
  EXPECT_EQ(modelFailureText([] {
              ConstructionArguments::supplied(2, {0, 0}, {Value(), Value()}, {});
            }),
            "java.lang.IllegalArgumentException: invalid provided constructor parameter");
  // With a count of 1 the only position is 0. Asking for 1 is one past the end and fails, rather
  // than answering that the parameter was not provided.
  EXPECT_EQ(modelFailureText([] { ConstructionArguments::supplied(1, {}, {}, {})->isProvided(1); }),
            "java.lang.IllegalArgumentException: constructor parameter is outside its binding");
}

TEST(ClosureTest, SuppliedConstructionArgumentsLandAtTheirPositions) {
  // indices[i] is the parameter position that argument i goes to. Argument i is the integer i, so
  // a held value tells which argument it came from. With count 3 and indices {2, 0, 1}, position 0
  // holds 1, position 1 holds 2 and position 2 holds 0. With {1}, position 1 holds 0 and the other
  // two are absent.
  struct Case {
    std::int32_t count;
    std::vector<std::int32_t> indices;
  };
  for (const Case& c : {Case{3, {0, 1, 2}}, Case{3, {2, 0, 1}}, Case{3, {1}}, Case{2, {0}}, Case{0, {}}}) {
    std::vector<Value> values;
    for (std::size_t i = 0; i < c.indices.size(); ++i) values.push_back(Value::integer(static_cast<std::int32_t>(i)));
    auto record = ConstructionArguments::supplied(c.count, c.indices, values, {});
    // This is an assertion that stops the test, because the loop below indexes the values up to
    // the count.
    ASSERT_EQ(record->count(), c.count);
    for (std::int32_t position = 0; position < c.count; ++position) {
      auto at = std::find(c.indices.begin(), c.indices.end(), position);
      EXPECT_EQ(record->isProvided(position), at != c.indices.end()) << position;
      const Value& held = record->values()[static_cast<std::size_t>(position)];
      if (at == c.indices.end()) {
        EXPECT_TRUE(held.isAbsent());
      } else {
        EXPECT_EQ(held.asInteger(), at - c.indices.begin());
      }
    }
  }
}

// leading() needs no indices: value i belongs to position i. Two values for three parameters fill
// positions 0 and 1 and leave position 2 absent and not provided.
TEST(ClosureTest, LeadingConstructionArgumentsAreTheSuppliedPrefix) {
  auto record = ConstructionArguments::leading(3, {Value::integer(7), Value::integer(8)}, {});
  ASSERT_EQ(record->count(), 3);
  EXPECT_TRUE(record->isProvided(0));
  EXPECT_TRUE(record->isProvided(1));
  EXPECT_FALSE(record->isProvided(2));
  EXPECT_EQ(record->values()[1].asInteger(), 8);
  EXPECT_TRUE(record->values()[2].isAbsent());
  EXPECT_EQ(modelFailureText([] { ConstructionArguments::leading(-1, {}, {}); }),
            "java.lang.IllegalArgumentException: invalid constructor argument layout");
  // Two values do not fit one parameter. The surplus is refused with the message that supplied()
  // uses for a bad position.
  EXPECT_EQ(modelFailureText([] {
              ConstructionArguments::leading(1, {Value(), Value()}, {});
            }),
            "java.lang.IllegalArgumentException: invalid provided constructor parameter");
}

// Run services with no annotation table. The nesting test looks only at which instance is current,
// so the answers do not matter there.
class FakeState final : public RunServices {
 public:
  const AnnotationRuntime* annotations() const noexcept override { return nullptr; }
  const void* callbackScheduler() const noexcept override { return this; }
};

TEST(ClosureTest, CurrentExecutionStateNests) {
  FakeState a, b;
  // Starting from no current services lets the final check show that leaving the outer scope
  // restores the state before it.
  ASSERT_EQ(RuntimeValueExecution::current(), nullptr);
  {
    // The returned scope must be kept in a variable, since its end is what puts the earlier
    // services back. The braces end the inner scope first, so &a is current again before the outer
    // one ends.
    auto outer = RuntimeValueExecution::enter(&a);
    {
      auto inner = RuntimeValueExecution::enter(&b);
      EXPECT_EQ(RuntimeValueExecution::current(), &b);
    }
    EXPECT_EQ(RuntimeValueExecution::current(), &a);
  }
  EXPECT_EQ(RuntimeValueExecution::current(), nullptr);
}

TEST(ObjectValueTest, FieldsPresenceAndMessages) {
  auto id = testing::definition(5);
  auto info =
      testing::aggregate(id, "Point", {{"x", WellKnownTypes::integerType()}, {"y", WellKnownTypes::integerType()}});
  auto type = testing::userType(id, CoreValueCategory::VALUE);
  auto point = ObjectValue::create(info, type);
  FieldKey x = info->fields()[0].key();
  FieldKey missing(id, "z");
  // A declared field that was not written yet reads as absent. That differs from the next check,
  // where the key has the right owner but a name the schema does not know, and the read fails.
  EXPECT_TRUE(point->readField(x, nullptr).isAbsent());
  EXPECT_EQ(
      modelFailureText([&] { point->readField(missing, nullptr); }),
      "java.lang.IllegalArgumentException: object field is absent: FieldKey[owner=" + id.toString() + ", name=z]");
  // Writes are checked against the field's declared type, and null does not fit this Integer
  // field.
  EXPECT_EQ(modelFailureText([&] { point->writeRawField(x, Value::null()); }),
            "java.lang.RuntimeException: runtime state field value does not match its schema: " + x.toString());
  point->writeRawField(x, Value::integer(3));
  EXPECT_EQ(point->rawField().asInteger(), 3);

  // Value objects compare by fields; a copy has its own cells.
  Value copied = copy(Value(point));
  EXPECT_FALSE(copied.sameInstance(Value(point)));
  EXPECT_TRUE(equal(copied, Value(point)));
  EXPECT_EQ(hash(copied), hash(Value(point)));
  // The write goes to the copy only: the source still holds 3 while the copy holds 4, and so the
  // two stop being equal.
  copied.as<ObjectValue>()->writeRawField(x, Value::integer(4));
  EXPECT_EQ(point->rawField(x).asInteger(), 3);
  EXPECT_FALSE(equal(copied, Value(point)));

  // Class objects are equal only to themselves.
  auto classType = testing::userType(id, CoreValueCategory::IDENTITY);
  EXPECT_FALSE(equal(Value(ObjectValue::create(info, classType)), Value(ObjectValue::create(info, classType))));

  // One schema per aggregate and type.
  EXPECT_EQ(StateSchema::of(info, type), ObjectValue::create(info, type)->cells()->schema());
  EXPECT_NE(StateSchema::of(info, type), StateSchema::of(info, classType));

  auto host = std::make_shared<core::execution::HostFailure>(std::make_shared<core::IllegalStateFailure>("first"));
  // Attaching the same host again is accepted. Another host is refused, and the first one stays
  // attached.
  point->attachHost(host);
  point->attachHost(host);
  EXPECT_EQ(modelFailureText([&] {
              point->attachHost(std::make_shared<core::execution::HostFailure>(
                  std::make_shared<core::IllegalStateFailure>("second")));
            }),
            "java.lang.IllegalStateException: runtime object already has a host value");
  EXPECT_EQ(point->host(), host);
  // The object already has a host at this point, yet the failure is about the null value, so the
  // null check comes before the check for an existing host.
  EXPECT_EQ(modelFailureText([&] { point->attachHost(nullptr); }), "java.lang.NullPointerException: value");
}

// A program's table that answers one info for every definition, and may
// keep that answer so that callers read it without taking a count.
class SwappedInfoTable final : public AnnotationRuntime {
 public:
  AggregateInfoPtr answer;
  bool keeps = false;
  // Counts the calls of aggregateInfo, which shows whether a caller asked for a computed answer or
  // read the kept one.
  mutable int computed = 0;
  AggregateInfoPtr aggregateInfo(const core::ids::DefinitionId&) const override {
    ++computed;
    return answer;
  }
  // There are three outcomes. A null result means that nothing is kept and the caller has to ask
  // aggregateInfo. A pointer to an empty answer means the table has no info for the object.
  // Otherwise it points at the info itself. The pointer refers to a member, so it is valid only
  // while the table lives.
  const AggregateInfoPtr* keptAggregateInfo(const AggregateInfo&) const noexcept override {
    return keeps ? &answer : nullptr;
  }
  std::optional<core::ir::CoreConstructorParameters> constructorParameters(
      const core::ids::DefinitionOccurrenceId&) const override {
    return std::nullopt;
  }
  std::string displayName(const core::ir::CoreTypePtr&) const override { return "T"; }
  TypeFingerprintPtr typeFingerprint(const core::ir::CoreTypePtr& type) const override {
    return std::make_shared<BareTypeFingerprint>(type);
  }
  const core::identity::CoreTypeRelations* typeRelations() const noexcept override { return nullptr; }
};

// Run services around a borrowed table, which must outlive them. A null table gives a run that has
// no program to ask.
class SwappedInfoState final : public RunServices {
 public:
  explicit SwappedInfoState(const AnnotationRuntime* annotations) : annotations_(annotations) {}
  const AnnotationRuntime* annotations() const noexcept override { return annotations_; }
  const void* callbackScheduler() const noexcept override { return this; }

 private:
  const AnnotationRuntime* annotations_;
};

TEST(ObjectValueTest, SchemasKeepTheProgramsFieldTypesWhereSubstitutionChangesNothing) {
  using core::ir::CoreType;
  auto id = testing::definition(41);
  auto parameter = std::make_shared<const CoreType::Parameter>(0, core::ir::CoreNullability::NON_NULL);
  auto closed = builtinDeclared("std.core.List", {WellKnownTypes::integerType()}, CoreValueCategory::VALUE);
  auto open = builtinDeclared("std.core.List", {parameter}, CoreValueCategory::VALUE);
  auto info = testing::aggregate(id, "Box", {{"closed", closed}, {"open", open}, {"item", parameter}});
  struct Case {
    const char* name;
    std::vector<core::ir::CoreTypePtr> arguments;
    // Whether the schema is expected to hold the very type object that the info declares for the
    // field "open".
    bool openKept;
  };
  const std::vector<Case> cases = {
      {"bound to a type", {WellKnownTypes::longType()}, false},
      {"left open", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto schema = StateSchema::create(info, testing::userType(id, CoreValueCategory::VALUE, c.arguments));
    const auto& fields = schema->fieldTypes();
    // This compares pointers. List<Integer> contains no type parameter, so there is nothing to
    // substitute and the declared type object is kept, whatever the arguments are.
    EXPECT_EQ(fields[0].second, closed);
    // Binding the parameter to Long turns the open list into List<Long>, a different type object.
    // Without arguments the parameter stays, and so does the pointer. The next check compares the
    // types by value, since a substituted type is not the object built here for comparison.
    EXPECT_EQ(fields[1].second == open, c.openKept);
    EXPECT_TRUE(c.openKept ? *fields[1].second == *open
                           : *fields[1].second == *builtinDeclared("std.core.List", {WellKnownTypes::longType()},
                                                                   CoreValueCategory::VALUE));
  }
}

TEST(ObjectValueTest, RunInfoKeptOrComputed) {
  auto id = testing::definition(6);
  // Both infos have the same definition and the same field, so only their addresses tell which one
  // the object answered with.
  auto own = testing::aggregate(id, "Point", {{"x", WellKnownTypes::integerType()}});
  auto updated = testing::aggregate(id, "Point", {{"x", WellKnownTypes::integerType()}});
  auto point = ObjectValue::create(own, testing::userType(id, CoreValueCategory::IDENTITY));

  // The run's info is the table's answer, else the object's own; a kept
  // answer is read in place, a computed one is held by the caller.
  struct Case {
    bool keeps;
    bool answers;
    const AggregateInfo* expected;
    bool heldByCaller;
  };
  // Taken in order: computed and found, so the caller holds it; kept and found, so the caller
  // holds nothing; computed but empty, so the object falls back to its own info; kept but empty,
  // with the same fallback. When the object's own info is returned, held stays empty.
  for (const Case& c : {Case{false, true, updated.get(), true}, Case{true, true, updated.get(), false},
                        Case{false, false, own.get(), false}, Case{true, false, own.get(), false}}) {
    SCOPED_TRACE(::testing::Message() << "keeps " << c.keeps << ", answers " << c.answers);
    SwappedInfoTable table;
    table.keeps = c.keeps;
    if (c.answers) table.answer = updated;
    SwappedInfoState state(&table);
    AggregateInfoPtr held;
    EXPECT_EQ(point->info(&state, held), c.expected);
    EXPECT_EQ(held.get(), c.heldByCaller ? c.expected : nullptr);
    // This has to come before the next call of info(), which may ask the table again and raise the
    // count.
    EXPECT_EQ(table.computed, c.keeps ? 0 : 1);
    EXPECT_EQ(point->info(&state).get(), c.expected);
  }
  AggregateInfoPtr held;
  // Neither missing run services nor a run without a table is a failure: the object answers with
  // its own info and leaves held empty.
  EXPECT_EQ(point->info(nullptr, held), own.get());
  SwappedInfoState withoutProgram(nullptr);
  EXPECT_EQ(point->info(&withoutProgram, held), own.get());
  EXPECT_EQ(held, nullptr);
}

TEST(ObjectValueTest, APublishedValueLayoutMakesAClassObjectCopyAsAValue) {
  auto id = testing::definition(7);
  auto info = testing::aggregate(id, "Point", {{"x", WellKnownTypes::integerType()}});
  auto object = ObjectValue::create(info, testing::userType(id, CoreValueCategory::IDENTITY));
  FieldKey x = info->fields()[0].key();
  object->writeRawField(x, Value::integer(1));
  Value shared(object);
  // While the object has an identity type, copying gives back the same instance.
  EXPECT_TRUE(copy(shared).sameInstance(shared));

  // A layout at the value type (a program update that made the class a
  // value type) becomes the one the object answers its type from.
  object->state().publish(object->state().stageView(info, testing::userType(id, CoreValueCategory::VALUE)));
  // The object was created at an identity type, so this answer can come only from the layout just
  // published.
  EXPECT_TRUE(isValueObject(*object));
  // The handle is the one copied above without effect. After the publish the same call makes a new
  // object, and the value written before the change is carried into it.
  Value copied = copy(shared);
  EXPECT_FALSE(copied.sameInstance(shared));
  EXPECT_EQ(copied.as<ObjectValue>()->rawField(x).asInteger(), 1);
}

}  // namespace
}  // namespace vesk::values
