// The plans of the guest value factory: construction by constructor choice,
// bare allocation, enum values, opaque and resource values, providers.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/bridge/tests/program_fixture.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_failure.hpp"
#include "runtime/core/ids/content_hash.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "runtime/interpreter/nodes/frame.hpp"
#include "runtime/interpreter/nodes/storing_constructor.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/semantics.hpp"
#include "runtime/values/text/guest_string.hpp"

namespace vesk::bridge::testing {
namespace {

// A placeholder that lets the id members below be initialised before SetUp runs. SetUp replaces
// each of them, so no test should see this value; an id added later needs its own assignment
// there.
DefinitionId unset() { return DefinitionId(DefinitionGroupId(core::ids::ContentHash({})), 0); }

Value text(const std::string& value) { return Value::string(values::GuestString::fromUtf8(value)); }

// Field `index` of a guest object, read raw.
Value fieldOf(const Value& object, std::int32_t index) {
  // The index counts inherited fields first, so in SystemException 0 is message and 1 is code. An
  // index outside the layout throws from at(); a negative one does too, because the cast turns it
  // into a huge unsigned number.
  const auto* value = object.as<values::ObjectValue>();
  return value->rawField(value->info()->fields().at(static_cast<std::size_t>(index)).key());
}

// GoogleTest makes a new instance for each test, so each gets its own program and state. The
// values and the state belong to the prepared program, which is why SetUp calls prepare last,
// after the declarations whose ids it hands over.
class GuestValueFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This has to come first: the declarations below use text_ as a field type.
    text_ = textType();
    // The constructor takes a and b, the positions 0 and 1 mark both as having defaults, and it
    // also sets ran to 42. Reading 42 from ran therefore proves that the constructor was run and
    // the object not merely allocated.
    defaults = fixture.addClass({"app",
                                 "Defaults",
                                 {{"a", integerType()}, {"b", integerType()}, {"ran", integerType()}},
                                 {{{"a", "b"}, {0, 1}, {{"ran", 42}}}}});
    // Two constructors with one parameter each, told apart only by the parameter's name, which a
    // caller passing positional values does not give.
    twins = fixture.addClass({"app", "Twins", {{"a", integerType()}, {"b", integerType()}}, {{{"a"}}, {{"b"}}}});
    // No constructor and one type parameter: Box serves to check the count of type arguments and
    // bare allocation.
    box = fixture.addClass({"app", "Box", {{"item", integerType()}}, {}, std::nullopt, 1});
    exception = fixture.addClass({"std.core", "Exception", {{"message", text_}}, {{{"message"}}}});
    system = fixture.addClass({"std.system", "SystemException", {{"code", text_}}, {{{"code", "message"}}}, exception});
    operation = fixture.addEnum("std.http", "HttpOperation", {"Send", "Read", "Close"});
    outputer = fixture.addInterface("std.logging", "LogOutputer");
    defaultsService = fixture.addInterface("std.logging", "LogDefaults");
    console = fixture.addClass({"std.logging", "ConsoleLogOutputer", {}, {{{}}}});
    file = fixture.addClass({"std.logging", "FileLogOutputer", {}, {{{}}}});
    provider = fixture.addClass({"std.application",
                                 "ApplicationProvider",
                                 {{"qualifiedName", text_}, {"implementation", dynamicType()}},
                                 {{{"qualifiedName", "implementation"}}},
                                 std::nullopt,
                                 0,
                                 ir::CoreValueCategory::VALUE});
    // Four parameters stored straight into four fields, without defaults or constants, which is
    // the shape a storing constructor needs. The types cover a plain, a generic and a nullable
    // field, so that an argument can be wrong in several ways.
    record = fixture.addClass(
        {"app",
         "Entry",
         {{"name", text_}, {"count", integerType()}, {"tags", listOf(text_)}, {"nick", nullable(text_)}},
         {{{"name", "count", "tags", "nick"}}},
         std::nullopt,
         0,
         ir::CoreValueCategory::VALUE});
    // The provider table lists the console class before the file class for LogOutputer.
    // LogDefaults is declared but gets no entry, which gives the empty case of the providers test.
    fixture.prepare({{outputer, {console, file}}});
  }

  const GuestValues& values() { return fixture.values(); }
  const interpreter::ExecutionState& state() { return fixture.state(); }

  ProgramFixture fixture;
  CoreTypePtr text_;
  DefinitionId defaults = unset(), twins = unset(), box = unset(), exception = unset(), system = unset(),
               operation = unset(), outputer = unset(), defaultsService = unset(), console = unset(), file = unset(),
               provider = unset(), record = unset();
};

TEST_F(GuestValueFactoryTest, ConstructRunsTheOneConstructorThatTakesTheArguments) {
  // The arguments follow the constructor's parameters, code and then message. The fields come out
  // the other way round, "boom" at 0 and "VESK-X" at 1, so the values are placed by the
  // constructor and not by position.
  const Value made = values().construct(state(), Key{"std", 1, "std.system", "SystemException"},
                                        std::vector<Value>{text("VESK-X"), text("boom")});
  EXPECT_EQ(fieldOf(made, 0).asString().toUtf8(), "boom");
  EXPECT_EQ(fieldOf(made, 1).asString().toUtf8(), "VESK-X");
  EXPECT_EQ(made.as<values::ObjectValue>()->info()->name(), "SystemException");

  // Both parameters have defaults: no argument at all selects the constructor.
  const Value bare = values().construct(state(), fixture.typeOf(defaults), {});
  EXPECT_EQ(fieldOf(bare, 2).asInteger(), 42);
}

// A constructor that only stores its parameters builds its object without
// running where it can: the outcome must be the one running it gives (the
// object's fields, or the failure), here run by hand as the factory did.
TEST_F(GuestValueFactoryTest, StoringConstructorsLeaveWhatRunningThemLeaves) {
  const auto& targets = fixture.prepared()->bridgeTargets();
  const auto& root = targets.at(ProgramFixture::constructorOf(record, 0));
  // Without this check the comparisons below could pass for a poor reason: if the class did not
  // qualify, both sides would simply run the constructor and agree.
  EXPECT_NE(interpreter::StoringConstructor::of(root->root()), nullptr);
  // Defaults and constants are more than stores of the parameters.
  EXPECT_EQ(interpreter::StoringConstructor::of(targets.at(ProgramFixture::constructorOf(defaults, 0))->root()),
            nullptr);

  const CoreTypePtr type = fixture.typeOf(record);
  // The element type is given apart from the items, so even an empty list can have the wrong type.
  // The "tags of Integer" case depends on this: its list has no items that could give it away.
  const auto list = [](const CoreTypePtr& elements, std::vector<Value> items) {
    return Value(values::makeRef<values::ListValue>(listOf(elements), std::move(items)));
  };
  // The values are moved in one by one through pointers, because a brace list of values would copy
  // them. The order is that of Entry's constructor parameters.
  const auto arguments = [&](Value name, Value count, Value tags, Value nick) {
    std::vector<Value> all;
    for (Value* value : {&name, &count, &tags, &nick}) all.push_back(std::move(*value));
    return all;
  };
  // The fields, or the failure.
  const auto outcome = [&](const std::function<Value()>& make) {
    // This stays absent when make throws, which is how a failure is told from a result. So make
    // must not return an absent value itself; the outcome would then be taken for a failure.
    Value made;
    const std::string failure = failureOf([&] { made = make(); });
    if (made.isAbsent()) return failure;
    std::string fields;
    // The 4 is the number of fields in Entry. A field added to the class has to be counted here
    // too, or a difference in it would go unnoticed.
    for (std::int32_t i = 0; i < 4; ++i) fields += values::textForm(fieldOf(made, i)) + ";";
    return fields;
  };
  // Runs the constructor by hand: allocate the bare object, pack the arguments, call the target
  // and hand back the object that the call filled in place. The call's own result is of no
  // interest.
  const auto ran = [&](std::vector<Value> given) {
    return outcome([&] {
      Value object = values().allocate(type);
      // All four parameters count as supplied, so none is left to a default. The values are moved
      // away here, and a vector given to this helper serves for one run only.
      auto supplied = values::ConstructionArguments::leading(4, std::move(given), {});
      // The order of the frame is fixed: the run's services, the object under construction, then
      // the packed arguments.
      const values::FrameArgument frame[3] = {values::FrameArgument(static_cast<const values::RunServices*>(&state())),
                                              values::FrameArgument(object),
                                              values::FrameArgument(std::move(supplied))};
      (void)root->call(frame);
      return object;
    });
  };
  const auto built = [&](std::vector<Value> given) {
    return outcome([&] { return values().constructReleasing(state(), type, given); });
  };
  struct Case {
    const char* what;
    std::function<std::vector<Value>()> given;
  };
  // The first two cases fit the declared types; each of the others gets exactly one argument
  // wrong. The table does not say what the failure should be, only that both ways must agree on
  // it, so a new case needs no expected text.
  const std::vector<Case> cases = {
      {"all fit", [&] { return arguments(text("a"), Value::integer(1), list(text_, {text("x")}), Value::null()); }},
      {"nick set", [&] { return arguments(text("a"), Value::integer(1), list(text_, {}), text("n")); }},
      {"name not a String",
       [&] { return arguments(Value::integer(2), Value::integer(1), list(text_, {}), Value::null()); }},
      {"count null", [&] { return arguments(text("a"), Value::null(), list(text_, {}), Value::null()); }},
      {"count a Long", [&] { return arguments(text("a"), Value::longValue(1), list(text_, {}), Value::null()); }},
      {"tags of Integer",
       [&] { return arguments(text("a"), Value::integer(1), list(integerType(), {}), Value::null()); }},
      {"tags a String", [&] { return arguments(text("a"), Value::integer(1), text("x"), Value::null()); }},
  };
  for (const Case& example : cases) {
    // The arguments are made afresh for each side, since running by hand uses them up. Sharing one
    // vector would compare a full construction with an emptied one.
    EXPECT_EQ(built(example.given()), ran(example.given())) << example.what;
  }
  // The plain construct, which leaves the caller's arguments alone, is held to the same outcome as
  // the releasing form used above.
  EXPECT_EQ(outcome([&] { return values().construct(state(), type, cases[0].given()); }), ran(cases[0].given()));

  // At the call-depth limit the construction is refused as the call is.
  auto& calls = interpreter::detail::callStack;
  // The call stack is shared state outside the fixture, so the old depth is kept and put back
  // before the expectations run. A depth left at the limit would make later guest calls on this
  // stack fail as well.
  const std::int32_t depth = calls.depth;
  calls.depth = interpreter::kMaxCallDepth;
  const std::string refusedBuild = built(cases[0].given());
  const std::string refusedRun = ran(cases[0].given());
  calls.depth = depth;
  EXPECT_EQ(refusedBuild, refusedRun);
  // Equality alone would also hold if both constructions had succeeded. Looking for the limit's
  // text makes sure that both were refused, and for this reason.
  EXPECT_NE(refusedBuild.find("call depth limit"), std::string::npos) << refusedBuild;
}

TEST_F(GuestValueFactoryTest, ConstructorChoiceIsByParameterCountAndMustBeUnique) {
  // One message covers both ways of not finding exactly one constructor: Defaults has none that
  // takes a single argument, Twins has two.
  const std::string ambiguous =
      "java.lang.IllegalStateException: runtime aggregate constructor is not uniquely identified by parameter count";
  // One argument matches no constructor of two parameters, defaulted or not.
  EXPECT_EQ(
      failureOf([&] { values().construct(state(), fixture.typeOf(defaults), std::vector<Value>{Value::integer(1)}); }),
      ambiguous);
  // Two constructors of one parameter each: the argument cannot decide.
  EXPECT_EQ(
      failureOf([&] { values().construct(state(), fixture.typeOf(twins), std::vector<Value>{Value::integer(1)}); }),
      ambiguous);
}

TEST_F(GuestValueFactoryTest, TypeArgumentsMustMatchTheReifiedCount) {
  // Box declares one type parameter and this type names none, so the counts are 1 and 0. The
  // refusal comes from allocate, before there is any object.
  const CoreTypePtr bareBox = userType(external(box));
  EXPECT_EQ(failureOf([&] { values().allocate(bareBox); }),
            "java.lang.IllegalStateException: runtime aggregate type argument count is inconsistent");
  const CoreTypePtr boxOfInteger = std::make_shared<const ir::CoreType::Declared>(
      std::make_shared<const ir::CoreTypeConstructor::User>(external(box)), std::vector<CoreTypePtr>{integerType()},
      ir::CoreValueCategory::IDENTITY, ir::CoreNullability::NON_NULL);
  const Value allocated = values().allocate(boxOfInteger);
  EXPECT_TRUE(fieldOf(allocated, 0).isAbsent());  // no constructor ran
}

TEST_F(GuestValueFactoryTest, LookupsNameWhatIsMissing) {
  EXPECT_EQ(failureOf([&] {
              values().construct(state(), Key{"std", 1, "std.io", "Missing"}, {});
            }),
            "java.lang.IllegalStateException: runtime nominal type is absent: std.io.Missing");
  EXPECT_EQ(failureOf([&] { values().allocate(integerType()); }),
            "java.lang.IllegalStateException: runtime opaque type is not an external nominal type");
  // The group is not one the program declared, so no name is known for this id. The message falls
  // back on the text of the id itself.
  const DefinitionId unknown(DefinitionGroupId(core::ids::ContentHash({})), 3);
  EXPECT_EQ(failureOf([&] { values().opaque(userType(external(unknown)), nullptr, "x"); }),
            "java.lang.IllegalStateException: runtime host type is absent: " + unknown.toString());
  const AggregatePlan& plan = values().requireAggregate(Key{"std", 1, "std.system", "SystemException"});
  // The field must sit at the given index: code is field 1, after the inherited message. Asking
  // for it at 0 fails below although the class does have a field of that name.
  EXPECT_NO_THROW(GuestValues::requireField(plan, 1, "code"));
  EXPECT_EQ(failureOf([&] { GuestValues::requireField(plan, 0, "code"); }),
            "java.lang.IllegalStateException: runtime aggregate field ABI is inconsistent: " + plan.nominal.toString() +
                ".code");
}

TEST_F(GuestValueFactoryTest, EnumValuesOfKnownVariantsOnly) {
  const Value send = values().enumValue(Key{"std", 1, "std.http", "HttpOperation"}, "Send");
  EXPECT_EQ(send.as<values::EnumValue>()->toString(), "HttpOperation.Send");
  EXPECT_EQ(failureOf([&] {
              values().enumValue(Key{"std", 1, "std.http", "HttpOperation"}, "Upload");
            }),
            "java.lang.IllegalStateException: runtime enum variant is absent: HttpOperation.Upload");
  // The nullable form of the enum type is accepted as well and gives the same value as the plain
  // one would.
  EXPECT_EQ(values().enumValue(nullable(fixture.typeOf(operation)), "Close", {}).as<values::EnumValue>()->toString(),
            "HttpOperation.Close");
  EXPECT_EQ(failureOf([&] { values().enumValue(fixture.typeOf(operation), "Upload", {}); }),
            "java.lang.IllegalStateException: enum variant is unavailable: Upload");
  // Exception is a class and not an enum. The lookup by type reports this just as it reports an
  // unknown variant, whereas the lookup by key above names the enum in its message.
  EXPECT_EQ(failureOf([&] { values().enumValue(fixture.typeOf(exception), "Send", {}); }),
            "java.lang.IllegalStateException: enum variant is unavailable: Send");

  // Handed to host code, a value names its enum and variant.
  EXPECT_EQ(values().javaEnumArgument(send).toString(),
            "JarBindingEnumValue[type=Nominal[module=ModuleCoordinate[name=std, version=1], packageName=std.http, "
            "name=HttpOperation], variant=Send]");
  EXPECT_EQ(failureOf([&] { values().javaEnumArgument(Value::integer(1)); }),
            "java.lang.IllegalStateException: JAR enum argument is unavailable");
}

TEST_F(GuestValueFactoryTest, OpaqueValuesTakeTheInfoOfTheirType) {
  // Any host object would do here. A HostFailure is simply one that can be made without further
  // setup.
  const auto host = std::make_shared<core::execution::HostFailure>(std::make_shared<core::IoFailure>("held"));
  const Value any = values().opaque(ir::WellKnownTypes::anyType(), host, "Thing");
  EXPECT_EQ(any.as<values::OpaqueValue>()->info(), nullptr);
  const Value typed = values().opaque(nullable(fixture.typeOf(outputer)), host, "Outputer");
  ASSERT_NE(typed.as<values::OpaqueValue>()->info(), nullptr);
  EXPECT_EQ(typed.as<values::OpaqueValue>()->info()->name(), "LogOutputer");
  // The value was asked for with the nullable type but records the non-null one: a value that
  // exists is not null, and nullability belongs to the place that holds it.
  EXPECT_FALSE(typed.as<values::OpaqueValue>()->type()->isNullable());
  const Value borrowed = values().borrowedOpaque(fixture.typeOf(outputer), host, "Outputer", typed);
  // The borrowed value refers back to the very value it was borrowed from, by identity rather than
  // by an equal copy.
  EXPECT_TRUE(borrowed.as<values::OpaqueValue>()->owner().sameInstance(typed));
}

TEST_F(GuestValueFactoryTest, ProvidersAreListedInTableOrder) {
  const CoreTypePtr listType = listOf(fixture.typeOf(provider));
  const Value service(values::ClassValue::over(dynamicType(), fixture.typeOf(outputer), values().annotations()));
  const Value list = values().providers(state(), service, listType);
  std::vector<std::string> names;
  // Field 0 of each provider is its qualifiedName, the package and the class name joined by a dot.
  for (const Value& entry : list.as<values::ListValue>()->view())
    names.push_back(fieldOf(entry, 0).asString().toUtf8());
  EXPECT_EQ(names, (std::vector<std::string>{"std.logging.ConsoleLogOutputer", "std.logging.FileLogOutputer"}));

  // A service without an entry in the table is no error: the outcome is an empty list, so a guest
  // can loop over it without a special case.
  const Value none(values::ClassValue::over(dynamicType(), fixture.typeOf(defaultsService), values().annotations()));
  EXPECT_TRUE(values().providers(state(), none, listType).as<values::ListValue>()->view().empty());
}

}  // namespace
}  // namespace vesk::bridge::testing
