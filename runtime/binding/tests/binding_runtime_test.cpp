/*
 * Drives a binding runtime from end to end: a string key and a list of host values go in, adapters
 * convert the values for a linked stub, and the stub's answer comes back as a classified result.
 * The tests check that path in order, from conversion and argument checks through wrapped host
 * failures and result kinds to the building of the table and the shutdown. Most cases share a
 * fixture that supplies the runtime, a counter object and a calling helper, so effects on the
 * counter show whether a stub ran. Closing is part of the contract: it may be repeated, it may
 * race with calls, and later use is refused with a message.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "runtime/binding/adapters.hpp"
#include "runtime/binding/jvm_jar_binding_runtime.hpp"
#include "runtime/binding/tests/test_facades.hpp"
#include "runtime/core/execution/host_call_failures.hpp"
#include "runtime/core/execution/host_objects.hpp"

namespace vesk::binding {
namespace {

using core::execution::HostClass;
using core::execution::HostObjectPtr;
using core::execution::HostValue;
using core::execution::JarBindingInvocationException;
using core::execution::JarBindingResult;
using core::execution::JarBindingResultPtr;
using core::execution::JarBindingRuntimeException;
using core::execution::RuntimeErrorCode;
using testing::classes;
using testing::Counter;
using testing::object;
using testing::refusal;
namespace keys = testing::keys;

class BindingRuntimeTest : public testing::RuntimeFixture {};

TEST_F(BindingRuntimeTest, LinkedCallsRunTheirStubsWithAdaptedArguments) {
  // The long 2 becomes an int and 3.9 is cut to 3, so the total read back below is 5; rounding to
  // nearest would have left 6. The receiver counts as the first argument.
  EXPECT_EQ(call(keys::add, {object(counter), std::int64_t{2}, 3.9})->kind(), JarBindingResult::Kind::Void);
  auto total = call(keys::total, {object(counter)});
  ASSERT_EQ(total->kind(), JarBindingResult::Kind::Scalar);
  EXPECT_EQ(static_cast<const JarBindingResult::Scalar&>(*total).value(), HostValue(5));
  EXPECT_EQ(static_cast<const JarBindingResult::Scalar&>(*call(keys::sum, {1, 2})).value(), HostValue(3));
  EXPECT_TRUE(runtime->linked());
  EXPECT_EQ(runtime->applicationClassLoader(), classes().registry);
  EXPECT_EQ(runtime->applicationTypes(), (std::set<std::string>{"test.App"}));
  EXPECT_TRUE(runtime->bindsEnum(testing::colorView()));
  // An enum the runtime does not bind is answered with false, not refused, so callers can ask
  // about a view before they know it.
  EXPECT_FALSE(runtime->bindsEnum(*linked::nominal("test", 1, "test", "Shade")));
}

// Long and float members take their own boxes, narrowed as the host narrows
// (floating values toward zero and saturated, then rounded to single
// precision), and answer them as they are.
TEST_F(BindingRuntimeTest, LongAndFloatMembersTakeAndAnswerTheirOwnBoxes) {
  struct Case {
    const char* key;
    HostValue argument;
    HostValue expected;
  };
  // 2^40 + 3 needs more than 32 bits: a detour through an int would keep just the 3, so an
  // unchanged answer proves that the long path has its full width.
  const std::int64_t wide = (std::int64_t{1} << 40) + 3;
  // 2^24 + 1 is 16777217, the first whole number a float cannot hold. It lies halfway between
  // 16777216 and 16777218 and rounds to the even neighbour, 16777216.
  const std::int64_t beyondFloat = (std::int64_t{1} << 24) + 1;
  const std::vector<Case> cases = {
      {keys::echoLong, 7, std::int64_t{7}},
      {keys::echoLong, wide, wide},
      {keys::echoLong, -2.7, std::int64_t{-2}},
      {keys::echoLong, 1e30, std::numeric_limits<std::int64_t>::max()},
      {keys::echoLong, -1e30, std::numeric_limits<std::int64_t>::min()},
      {keys::echoLong, std::nan(""), std::int64_t{0}},
      {keys::echoLong, 2.5f, std::int64_t{2}},
      {keys::echoFloat, 0.1, 0.1f},
      {keys::echoFloat, 3, 3.0f},
      {keys::echoFloat, beyondFloat, 16777216.0f},
      {keys::echoFloat, 1e40, std::numeric_limits<float>::infinity()},
  };
  // Each result is cast without a runtime check, which is undefined for another kind, so the kind
  // is asserted first and a mismatch ends the test there.
  for (const auto& c : cases) {
    auto result = call(c.key, {c.argument});
    ASSERT_EQ(result->kind(), JarBindingResult::Kind::Scalar) << c.key;
    EXPECT_EQ(static_cast<const JarBindingResult::Scalar&>(*result).value(), c.expected)
        << c.key << " of " << c.argument.toString();
  }
}

// Arguments of the declared box reach the stub as given, the others
// converted; a call mixing both in either order must hand the stub all of
// them at their places.
TEST_F(BindingRuntimeTest, MixesArgumentsGivenAsTheyAreWithConvertedOnes) {
  struct Case {
    std::vector<HostValue> arguments;
    std::int32_t sum;
  };
  // The rows cover both ints as given, a converted value on the right, one on the left, and two
  // converted ones. In the third, 2.9 is cut to 2 and 2 + 100 gives 102; in the last, a byte 4 and
  // a short 5 widen to 9.
  const std::vector<Case> cases = {
      {{1, 2}, 3},
      {{1, std::int64_t{20}}, 21},
      {{2.9, 100}, 102},
      {{std::int8_t{4}, std::int16_t{5}}, 9},
  };
  for (const auto& c : cases) {
    auto result = call(keys::sum, c.arguments);
    ASSERT_EQ(result->kind(), JarBindingResult::Kind::Scalar);
    EXPECT_EQ(static_cast<const JarBindingResult::Scalar&>(*result).value(), HostValue(c.sum))
        << c.arguments[0].toString() << ", " << c.arguments[1].toString();
  }
  // The receiver as given, then an int as given and a converted long.
  call(keys::add, {object(counter), 1, std::int64_t{2}});
  // Reading the counter back shows that the receiver was handed over at its own place and that 1
  // and the converted 2 were both added to it.
  EXPECT_EQ(static_cast<const JarBindingResult::Scalar&>(*call(keys::total, {object(counter)})).value(), HostValue(3));
}

TEST_F(BindingRuntimeTest, RefusesUnknownKeysAndWrongArgumentCounts) {
  struct Case {
    const char* key;
    std::vector<HostValue> arguments;
    std::string message;
  };
  // The argument count includes the receiver, so add expects three. Its row passes a plain 1 where
  // the counter belongs and still gets the count message, which shows that the count is checked
  // before the target's class. The last row is one past the byte range of -128 to 127: a byte
  // argument is refused there, where the long and float members saturate.
  const std::vector<Case> cases = {
      {"java-v19:a:b:static_method:test.Counter:sum:(II)J",
       {1, 2},
       "unknown JAR binding call java-v19:a:b:static_method:test.Counter:sum:(II)J"},
      {keys::sum, {1}, "JAR binding call expected 2 arguments but received 1"},
      {keys::add, {1, 2}, "JAR binding call expected 3 arguments but received 2"},
      // A range refusal of an adapter reaches the caller as it is.
      {keys::shrink, {128}, "JAR byte argument is out of range"},
  };
  for (const auto& c : cases) {
    auto failure = refusal([&] { runtime->invoke(c.key, c.arguments); });
    EXPECT_EQ(failure.messageText(), c.message);
    EXPECT_EQ(failure.code(), RuntimeErrorCode::JAR_BINDING);
  }
  // Asking about an unknown key is refused as well, with a wording of its own, so a false answer
  // from this query does not stand for a missing entry.
  EXPECT_EQ(refusal([&] { runtime->closesResource("nope"); }).messageText(), "Unknown JAR binding call: nope");
}

TEST_F(BindingRuntimeTest, ChecksTheTargetAgainstTheOwnerClass) {
  // A string has a class of another name, so this is an ordinary type mismatch that names both the
  // expected and the received class.
  auto unrelated = refusal([&] { call(keys::total, {HostValue("text")}); });
  EXPECT_EQ(unrelated.messageText(), "Java argument expected test.Counter but received java.lang.String");
  EXPECT_EQ(unrelated.code(), RuntimeErrorCode::JAR_BINDING);

  // The same class of another linkage component: same name, another class.
  class OtherCounter final : public core::execution::HostObject {
   public:
    // Each object answers with a class it declared itself. Its name equals that of the fixture's
    // counter class, but it is another class object, and that identity is what decides.
    core::execution::HostClassPtr hostClass() const override { return type; }
    core::execution::HostClassPtr type =
        HostClass::declare("test.Counter", HostClass::Kind::Class, core::execution::host_classes::object());
  };
  // When the names agree but the classes differ, "expected test.Counter but received test.Counter"
  // would tell the user nothing. The refusal therefore has its own message and its own code, which
  // separates a value of another linkage from a value of the wrong type.
  auto migrated = refusal([&] { call(keys::total, {object(std::make_shared<OtherCounter>())}); });
  EXPECT_EQ(migrated.messageText(),
            "MIGRATION_REQUIRED: Java value test.Counter belongs to a different linkage component than the current "
            "test.Counter");
  EXPECT_EQ(migrated.code(), RuntimeErrorCode::JAVA_MIGRATION_REQUIRED);
  // Pins the printed form of the code, so renumbering the enum or changing its text mapping shows
  // up here.
  EXPECT_EQ(core::execution::code(migrated.code()), "VESK-RUNTIME-0009");
}

TEST_F(BindingRuntimeTest, HostFailuresBecomeInvocationFailuresWithTheDescription) {
  struct Case {
    const char* key;
    std::vector<HostValue> arguments;
    std::string message;
    std::string cause;
  };
  // The message names the callable by owner, name and descriptor, while the host's own failure
  // stays in the cause in Java's notation. A null receiver and a null int both end as a
  // NullPointerException, and a string given for a double as a ClassCastException: these are
  // failures of the host call and not binding refusals. An array length of -1 fails in the same
  // way.
  const std::vector<Case> cases = {
      {keys::fail, {HostValue()}, "JAR binding call failed: test.Counter.fail()V", "java.lang.NullPointerException"},
      {keys::half,
       {HostValue("2")},
       "JAR binding call failed: test.Counter.half(D)D",
       "java.lang.ClassCastException: class java.lang.String cannot be cast to class java.lang.Number"},
      {keys::sum, {HostValue(), 1}, "JAR binding call failed: test.Counter.sum(II)I", "java.lang.NullPointerException"},
      {keys::textsNew,
       {-1},
       "JAR binding call failed: [Ljava/lang/String;.<array>(I)[Ljava/lang/String;",
       "java.lang.NegativeArraySizeException: -1"},
  };
  // Catches just the invocation failure, so a plain binding refusal would escape and fail the
  // test. The ASSERT inside returns from this lambda and not from the test, so the remaining cases
  // still run.
  auto check = [](const std::function<void()>& body, const std::string& message, const std::string& cause) {
    try {
      body();
      ADD_FAILURE() << "no failure for " << message;
    } catch (const JarBindingInvocationException& failure) {
      EXPECT_EQ(failure.messageText(), message);
      ASSERT_TRUE(failure.cause());
      EXPECT_EQ(failure.cause()->toString(), cause);
    }
  };
  for (const auto& c : cases) check([&] { runtime->invoke(c.key, c.arguments); }, c.message, c.cause);
  // Here the target is valid and the called member itself fails; its exception is wrapped in the
  // same way as one raised during conversion.
  check([&] { call(keys::fail, {object(counter)}); }, "JAR binding call failed: test.Counter.fail()V",
        "java.lang.IllegalStateException: counter is broken");
  // An array of length 1 has index 0 as its last, so reading index 1 is the nearest failing
  // access.
  auto texts = call(keys::textsNew, {1});
  HostValue array = static_cast<const core::execution::JarBindingObjectResult&>(*texts).value();
  check(
      [&] {
        call(keys::textGet, {array, 1});
      },
      "JAR binding call failed: [Ljava/lang/String;.get(I)Ljava/lang/String;",
      "java.lang.IndexOutOfBoundsException: Index 1 out of bounds for length 1");
}

TEST_F(BindingRuntimeTest, ClassifiesBorrowedAliasedAndClosedResults) {
  // An object answer carries the Vesk views it may be seen as, next to the host class name used
  // for display. The counter has exactly one such view.
  auto borrowed = call(keys::child, {object(counter)});
  ASSERT_EQ(borrowed->kind(), JarBindingResult::Kind::BorrowedReference);
  const auto& child = static_cast<const core::execution::JarBindingObjectResult&>(*borrowed);
  EXPECT_EQ(child.displayName(), "test.Counter");
  ASSERT_EQ(child.candidates().size(), 1u);
  EXPECT_EQ(*child.candidates()[0], *testing::counterView());

  // Reading an element of an object array yields an alias that wraps a second, ordinary reference
  // result. The element itself has to be taken from that inner result, and it is the very counter
  // put in above.
  auto counters = std::make_shared<testing::CounterArray>();
  counters->elements.push_back(counter);
  auto element = call(keys::counterGet, {object(counters), 0});
  ASSERT_EQ(element->kind(), JarBindingResult::Kind::ReceiverAlias);
  const auto& aliased = *static_cast<const JarBindingResult::ReceiverAlias&>(*element).value();
  EXPECT_EQ(aliased.kind(), JarBindingResult::Kind::Reference);
  EXPECT_EQ(static_cast<const core::execution::JarBindingObjectResult&>(aliased).value(), object(counter));

  // Also an element read, but a text is answered as a scalar by value and gets no alias wrapper.
  auto texts = std::make_shared<core::execution::HostStringArray>(std::vector<std::optional<std::string>>{"x"});
  EXPECT_EQ(*call(keys::textGet, {object(texts), 0}), JarBindingResult::Scalar(HostValue("x")));

  // A closable object comes back as a resource, with two candidate views instead of one. The
  // handle is copied out so that it can be passed to close afterwards.
  auto opened = call(keys::open, {});
  ASSERT_EQ(opened->kind(), JarBindingResult::Kind::ResourceReference);
  HostValue handle = static_cast<const core::execution::JarBindingObjectResult&>(*opened).value();
  EXPECT_EQ(static_cast<const core::execution::JarBindingObjectResult&>(*opened).candidates().size(), 2u);
  // The runtime can tell from the key alone that a call closes its target. Running that call then
  // answers ResourceClosed where another void member answers Void.
  EXPECT_TRUE(runtime->closesResource(keys::close));
  EXPECT_EQ(call(keys::close, {handle})->kind(), JarBindingResult::Kind::ResourceClosed);
  EXPECT_TRUE(std::static_pointer_cast<testing::Handle>(handle.object())->closed);
  // "close" on a target that is not closable is an ordinary call.
  EXPECT_EQ(call(keys::closeCounter, {object(counter)})->kind(), JarBindingResult::Kind::Void);
  // Calling close on the counter leaves -1 in its total, so the stub did run although the result
  // is a plain Void.
  EXPECT_EQ(counter->total, -1);
}

TEST_F(BindingRuntimeTest, EnumValuesCrossBothWays) {
  // Green goes in and Red comes out, so the answer must have been mapped from the host constant
  // and cannot be the argument handed back.
  HostValue green(std::make_shared<const core::execution::JarBindingEnumValue>(testing::colorView(), "Green"));
  auto painted = call(keys::paint, {green});
  ASSERT_EQ(painted->kind(), JarBindingResult::Kind::EnumReference);
  EXPECT_EQ(static_cast<const JarBindingResult::EnumReference&>(*painted).value(),
            core::execution::JarBindingEnumValue(testing::colorView(), "Red"));
  // The view is bound but this variant has no Java constant, so the refusal names the variant and
  // not just its enum.
  HostValue blue(std::make_shared<const core::execution::JarBindingEnumValue>(testing::colorView(), "Blue"));
  EXPECT_EQ(refusal([&] { call(keys::paint, {blue}); }).messageText(),
            "Vesk enum variant has no Java mapping: " + testing::colorView().toString() + ".Blue");
}

TEST(TableBuildTest, RefusesWhatItCannotLink) {
  // Builds one entry to add to a table that links. The descriptor is fixed at ()V, which is why
  // the messages end in ()V even for entries with parameters: the adapters are chosen from the
  // parameter and result types. The target is borrowed from the first linked call because the
  // entry needs one; these entries are refused while the table is built, before a call could reach
  // it.
  auto extra = [](std::string name, std::vector<JavaTypePtr> parameters, JavaTypePtr result) {
    return LinkedCallEntry{"k:" + name,
                           {.owner = "test.Counter",
                            .name = name,
                            .descriptor = "()V",
                            .kind = JavaCallableKind::StaticMethod,
                            .parameters = std::move(parameters),
                            .returnType = std::move(result)},
                           testing::linkedCalls().front().target};
  };
  const auto voidType = java_types::primitive(JavaPrimitive::Void);
  struct Case {
    LinkedCallEntry entry;
    std::string message;
  };
  // One row for each reason to refuse: a result type, a parameter type or a callback interface
  // without support, and a key that is already taken. The last row repeats the first entry of the
  // table, whose key is that of add.
  const std::vector<Case> cases = {
      {extra("small", {}, java_types::primitive(JavaPrimitive::Byte)),
       "JAR binding has no result adapter for BYTE of test.Counter.small()V"},
      {extra("count", {java_types::reference("java.lang.Number", JavaReferenceKind::Number)}, voidType),
       "JAR binding has no argument adapter for JavaReferenceType[binaryName=java.lang.Number, kind=NUMBER, "
       "arguments=[]] of test.Counter.count()V"},
      {extra("supply", {java_types::callback("java.util.function.Supplier", "get", {}, voidType)}, voidType),
       "JAR binding has no callback proxy for java.util.function.Supplier.get of test.Counter.supply()V"},
      {testing::linkedCalls().front(), std::string("duplicate JAR binding call ") + keys::add},
  };
  for (const auto& c : cases) {
    // Each case works on a fresh copy of the complete table, so the added entry is the one thing
    // that can make linking fail.
    auto calls = testing::linkedCalls();
    calls.push_back(c.entry);
    auto failure = refusal([&] {
      JvmJarBindingRuntime::closedWorld(calls, testing::linkedClasses(),
                                        core::execution::JavaApplicationLinkage::empty(), classes().registry);
    });
    EXPECT_EQ(failure.messageText(), c.message);
  }
}

TEST_F(BindingRuntimeTest, CloseEmptiesTheRuntimeOnce) {
  // The second close must return quietly, since more than one owner may end the run.
  runtime->close();
  runtime->close();
  // After closing, a call finds no entry and reports an unknown key, whereas the queries below
  // report that the runtime is closed. Both are refusals, but their texts differ.
  EXPECT_EQ(refusal([&] {
              call(keys::sum, {1, 2});
            }).messageText(),
            std::string("unknown JAR binding call ") + keys::sum);
  for (const auto& body : std::vector<std::function<void()>>{
           [&] { runtime->applicationClassLoader(); }, [&] { runtime->closesResource(keys::close); },
           [&] { runtime->referenceResult(HostValue(1)); }, [&] { runtime->applicationCalls(); },
           [&] { runtime->bindsEnum(testing::colorView()); }}) {
    EXPECT_EQ(refusal(body).messageText(), "JAR binding runtime is closed");
  }
}

// A callback thread may still make host calls while the run ends: each call
// either runs or is refused, and none reads a table that close took apart.
TEST_F(BindingRuntimeTest, HostCallsDuringCloseRunOrAreRefused) {
  // Set after a call has succeeded, so the main thread closes the runtime while the caller is
  // known to be looping.
  std::atomic<bool> started{false};
  std::string refusedWith;
  std::thread caller([&] {
    // A refusal is the one way out of this loop; a failure of another type would leave the thread
    // function and end the process. The message is a plain string, which is sound because it is
    // read after the join.
    for (;;) {
      try {
        runtime->invoke(keys::sum, std::vector<HostValue>{1, 2});
      } catch (const JarBindingRuntimeException& failure) {
        refusedWith = failure.messageText();
        return;
      }
      started = true;
    }
  });
  while (!started) std::this_thread::yield();
  runtime->close();
  caller.join();
  // Which text arrives depends on how far closing had got when the last call came in, so both are
  // accepted.
  EXPECT_TRUE(refusedWith == std::string("unknown JAR binding call ") + keys::sum ||
              refusedWith == "JAR binding runtime is closed")
      << refusedWith;
}

TEST(ApplicationResourcesTest, CloseLastFirstAndReportEveryFailure) {
  struct Resource final : JavaApplicationResource {
    Resource(std::string label, std::vector<std::string>& closed, bool failing)
        : name(std::move(label)), log(closed), fails(failing) {}
    void close() override {
      // Logged before the failure is thrown, so the log also shows the resources whose close
      // failed.
      log.push_back(name);
      if (fails) throw core::IoFailure(name + " failed");
    }
    std::string name;
    std::vector<std::string>& log;
    bool fails;
  };
  // Declared before the runtime, and therefore destroyed after it, because the resources hold a
  // reference to this log.
  std::vector<std::string> log;
  // The runtime gets its tables, linkage and resources from functions. The resource function
  // receives the class registry and lists the resources in opening order.
  JvmJarBindingRuntime runtime([] { return LinkedCalls{}; }, classes().registry, [] { return LinkedJavaClasses{}; },
                               [] { return core::execution::JavaApplicationLinkage::empty(); },
                               [&](const core::execution::ClassRegistryPtr&) {
                                 return std::vector<JavaApplicationResourcePtr>{
                                     std::make_shared<Resource>("first", log, true),
                                     std::make_shared<Resource>("quiet", log, false),
                                     std::make_shared<Resource>("last", log, true)};
                               });
  // One failing close must not keep the others open. The first failure met while closing, that of
  // "last", becomes the cause, and "first failed" is attached to it as suppressed, so neither is
  // lost.
  auto failure = refusal([&] { runtime.close(); });
  EXPECT_EQ(failure.messageText(), "cannot close application resources");
  EXPECT_EQ(log, (std::vector<std::string>{"last", "quiet", "first"}));
  ASSERT_TRUE(failure.cause());
  EXPECT_EQ(failure.cause()->messageText(), "last failed");
  ASSERT_EQ(failure.cause()->suppressed().size(), 1u);
  EXPECT_EQ(failure.cause()->suppressed()[0]->messageText(), "first failed");
  // Closing again neither throws nor closes a resource twice: the log keeps its three entries.
  runtime.close();
  EXPECT_EQ(log.size(), 3u);
}

TEST(DynamicResultTest, ClassifiesByTheValuesOwnClass) {
  auto runtime = testing::makeRuntime();
  auto scalar = [](const JarBindingResultPtr& result) {
    return static_cast<const JarBindingResult::Scalar&>(*result).value();
  };
  // With no declared type to go by, the value's own class decides: a byte box widens to an int,
  // while a char stays a char.
  EXPECT_EQ(scalar(runtime->referenceResult(std::int8_t{7})), HostValue(7));
  EXPECT_EQ(scalar(runtime->referenceResult(char16_t{'a'})), HostValue(char16_t{'a'}));
  EXPECT_EQ(runtime->referenceResult(classes().color->enumConstant("RED"))->kind(),
            JarBindingResult::Kind::EnumReference);
  // This enum has no Vesk mapping, so its constant falls back to a plain reference shown by its
  // Java class name instead of being refused.
  auto shade = runtime->referenceResult(classes().shade->enumConstant("DARK"));
  ASSERT_EQ(shade->kind(), JarBindingResult::Kind::Reference);
  EXPECT_EQ(static_cast<const core::execution::JarBindingObjectResult&>(*shade).displayName(), "test.Shade");
  // An object that stands for a class is answered as a class reference, and its candidates are the
  // views of the class it represents, here the counter.
  auto type = runtime->referenceResult(object(std::make_shared<core::execution::HostClassObject>(classes().counter)));
  ASSERT_EQ(type->kind(), JarBindingResult::Kind::ClassReference);
  EXPECT_EQ(*static_cast<const JarBindingResult::ClassReference&>(*type).candidates()[0], *testing::counterView());
  // Null has no class to classify by, so it is refused with a null failure and yields no result.
  EXPECT_THROW(runtime->referenceResult(HostValue()), core::NullPointerFailure);
}

}  // namespace
}  // namespace vesk::binding
