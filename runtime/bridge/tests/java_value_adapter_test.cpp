// The value conversion of host calls: host scalars narrowed for the declared
// builtin, guest values as host values and back, the object results of a
// call (owned, borrowed, aliasing the receiver, closing it), and guest
// functions called back by host code.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/bridge/guest_function_callback.hpp"
#include "runtime/bridge/java_value_adapter.hpp"
#include "runtime/bridge/tests/program_fixture.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_call_failures.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/semantics.hpp"
#include "runtime/values/text/guest_failure.hpp"

namespace vesk::bridge::testing {
namespace {

using core::execution::HostValue;
using core::execution::JarBindingResult;
using core::execution::JarBindingResultPtr;

// A host object with no close() of its own, reported as the root object class, so the conversion
// has to treat it as an opaque value and not as a resource.
class Handle final : public core::execution::HostObject {
 public:
  core::execution::HostClassPtr hostClass() const override { return core::execution::host_classes::object(); }
};

// Counts the calls of close(), which lets a test tell a resource that was only marked closed
// (closes stays 0) from one whose host object was really closed.
class CountingResource final : public interpreter::HostResource {
 public:
  void close() override { ++closes; }
  int closes = 0;
};

// A guest function implemented here.
class HostBody final : public values::CallTarget {
 public:
  explicit HostBody(std::function<Value(std::vector<Value>)> body) : body_(std::move(body)) {}
  Value call(std::span<const values::FrameArgument> arguments) const override {
    std::vector<Value> values;
    // A frame argument may hold something other than a guest value, such as the run's services.
    // Those are skipped, so the positions the body sees count guest values only.
    for (const values::FrameArgument& argument : arguments) {
      if (const auto* value = std::get_if<Value>(&argument)) values.push_back(*value);
    }
    return body_(std::move(values));
  }

 private:
  std::function<Value(std::vector<Value>)> body_;
};

// An empty list of candidate classes, for results whose host class plays no part in what is
// tested.
std::vector<core::execution::JarBindingClassReferencePtr> noCandidates() { return {}; }

class ValueAdapter : public ::testing::Test {
 protected:
  // The interface is added before prepare(), so that the prepared program already knows the type
  // which handleType refers to.
  void SetUp() override {
    handleType = fixture.typeOf(fixture.addInterface("std.io", "Handle"));
    fixture.prepare();
  }
  const interpreter::ExecutionState& state() { return fixture.state(); }
  // Points into the program held by the fixture: not owned by the caller, and valid only as long
  // as the fixture is.
  const interpreter::ProgramAnnotationRuntime* annotations() { return &fixture.values().program().annotations(); }

  // Wraps a C++ body as a guest function value. Without a type it takes that many Integers and
  // returns an Integer, so function(2, body) is (Integer, Integer) -> Integer. A given type is
  // used as it stands and the parameter count is then ignored; it need not even be a function
  // type, which one test relies on.
  Value function(std::size_t parameters, std::function<Value(std::vector<Value>)> body, CoreTypePtr type = nullptr) {
    if (!type) type = functionType(std::vector<CoreTypePtr>(parameters, integerType()), integerType());
    return Value(values::Closure::make(&state(), std::make_shared<HostBody>(std::move(body)), std::nullopt,
                                       std::nullopt, false, Value(), {}, {}, {}, type, nullptr));
  }
  // Converts under the declared type Handle. The default receiver is the absent value, so a result
  // kind that needs a receiver fails unless the test passes one.
  Value convert(const JarBindingResultPtr& result, const Value& receiver = Value()) {
    return jarBindingValue(handleType, result, annotations(), &state(), receiver);
  }

  // GoogleTest makes a new object for each test, so open resource counts and a closed callback
  // scheduler do not carry over from one test to the next.
  ProgramFixture fixture;
  CoreTypePtr handleType;
};

// Numbers narrow as Java casts do: 4294967297 is 2^32 + 1 and keeps its low 32 bits, giving 1;
// -3.9 is cut toward zero to -3; 1e20 stops at the largest Integer, -1e30 at the smallest Long;
// NaN becomes 0.
TEST(ScalarValues, HostScalarsAreNarrowedForTheDeclaredBuiltin) {
  // Under Any there is no builtin to narrow to, so the host type decides: a char becomes a code
  // point, a 16-bit 7 an Integer, a 64-bit 7 a Long.
  const struct {
    const char* type;
    HostValue host;
    Value expected;
  } cases[] = {
      {"std.core.Integer", HostValue(std::int64_t{4294967297}), Value::integer(1)},
      {"std.core.Integer", HostValue(-3.9), Value::integer(-3)},
      {"std.core.Integer", HostValue(1e20), Value::integer(std::numeric_limits<std::int32_t>::max())},
      {"std.core.Integer", HostValue(std::nan("")), Value::integer(0)},
      {"std.core.Long", HostValue(-1e30f), Value::longValue(std::numeric_limits<std::int64_t>::min())},
      {"std.core.Long", HostValue(std::int8_t{-5}), Value::longValue(-5)},
      {"std.core.Float", HostValue(std::int32_t{3}), Value::floatValue(3.0f)},
      {"std.core.Double", HostValue(2.5f), Value::doubleValue(2.5)},
      {"std.core.CodePoint", HostValue(u'x'), Value::codePoint('x')},
      {"std.core.CodePoint", HostValue(std::int32_t{0x1F600}), Value::codePoint(0x1F600)},
      {"std.core.Any", HostValue(u'x'), Value::codePoint('x')},
      {"std.core.Any", HostValue(std::int16_t{7}), Value::integer(7)},
      {"std.core.Any", HostValue(std::int64_t{7}), Value::longValue(7)},
      {"std.core.Boolean", HostValue(true), Value::boolean(true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " of " + c.host.toString());
    // The declared type is wrapped as nullable, so each row also checks that the builtin is found
    // beneath the nullability. The tag is printed on failure because an Integer 7 and a Long 7
    // look alike as numbers.
    const Value converted = scalarValue(nullable(builtin(c.type)), c.host);
    EXPECT_TRUE(converted.sameInstance(c.expected)) << static_cast<int>(converted.tag());
  }
  // Host null gives guest null even though the type passed here is the plain Integer, without the
  // nullable wrapper used above.
  EXPECT_TRUE(scalarValue(integerType(), HostValue()).isNull());
  EXPECT_TRUE(scalarValue(nullptr, HostValue("text")).isString()) << "no type: the scalar as it is";

  // 0xD800 is a surrogate and not a character by itself, so it is refused, while 0x1F600 in the
  // table passes although it lies beyond 16 bits.
  EXPECT_EQ(failureOf([] { scalarValue(builtin("std.core.CodePoint"), HostValue(std::int32_t{0xD800})); }),
            "java.lang.IllegalArgumentException: invalid Unicode code point");
  // Booleans and chars do not count as numbers: u'1' becomes neither 1 nor its character code 49
  // but fails with a type mismatch.
  for (const char* type : {"std.core.Integer", "std.core.Long", "std.core.Float", "std.core.Double"}) {
    SCOPED_TRACE(type);
    EXPECT_THROW(scalarValue(builtin(type), HostValue(true)), core::TypeMismatchFailure);
    EXPECT_THROW(scalarValue(builtin(type), HostValue(u'1')), core::TypeMismatchFailure);
  }
  // Text is not unpacked, not even when it holds exactly one character.
  EXPECT_THROW(scalarValue(builtin("std.core.CodePoint"), HostValue("A")), core::TypeMismatchFailure);
}

TEST_F(ValueAdapter, GuestValuesBecomeHostValuesAndComeBackAsThemselves) {
  auto handle = std::make_shared<Handle>();
  // Absent and guest null both leave as host null, so host code cannot tell them apart. A code
  // point leaves as a 32-bit int ('A' is 65) and not as a host char, and an opaque value is
  // unwrapped to the handle inside it.
  const struct {
    const char* label;
    Value guest;
    HostValue host;
  } cases[] = {
      {"absent", Value(), HostValue()},
      {"guest null", Value::null(), HostValue()},
      {"code point", Value::codePoint('A'), HostValue(std::int32_t{65})},
      {"long", Value::longValue(1), HostValue(std::int64_t{1})},
      {"text", Value::string(values::GuestString::fromUtf8("é")), HostValue("é")},
      {"opaque", fixture.values().opaque(handleType, handle, "Handle"),
       HostValue(core::execution::HostObjectPtr(handle))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(jarArgument(c.guest, &state(), annotations()), c.host);
  }

  // A guest value without a host form of its own travels through host code
  // and comes back as the same guest value.
  const Value list(values::newList(listOf(integerType()), {Value::integer(1)}));
  const HostValue carried = jarArgument(list, &state(), annotations());
  // The list has no host form, so it has to be found inside a carrier object; the two conversions
  // below unwrap that carrier again.
  ASSERT_NE(GuestValueHost::in(carried), nullptr);
  // The declared type here is Handle and not a list, yet the list comes back: a carried guest
  // value is unwrapped instead of being wrapped as an opaque Handle.
  EXPECT_TRUE(
      convert(std::make_shared<const JarBindingResult::Reference>(carried, "List", noCandidates())).sameInstance(list));
  // The same holds when the carrier arrives as a scalar result under the list's own type.
  EXPECT_TRUE(jarBindingValue(listOf(integerType()), std::make_shared<const JarBindingResult::Scalar>(carried),
                              annotations(), &state(), Value())
                  .sameInstance(list));
}

// The steps share one run and depend on their order: the file opened first is the receiver of the
// borrowed part and the owner of the borrowed row, and only then is it marked closed, which takes
// the open count from 1 back to 0.
TEST_F(ValueAdapter, ObjectResultsAreOwnedBorrowedOrClosedAsTheirKindSays) {
  // A void call yields the absent value and a null result yields guest null; the two are kept
  // apart here, unlike on the way out to host code.
  EXPECT_TRUE(convert(JarBindingResult::Void::instance()).isAbsent());
  EXPECT_TRUE(convert(JarBindingResult::Null::instance()).isNull());

  // A closeable host object becomes a resource of the run.
  auto file = std::make_shared<CountingResource>();
  // The result is a plain Reference. That the object is a HostResource is enough to make the value
  // an OpaqueResource and to register it with the run.
  const Value owned = convert(std::make_shared<const JarBindingResult::Reference>(
      HostValue(core::execution::HostObjectPtr(file)), "File", noCandidates()));
  ASSERT_NE(owned.as<values::OpaqueResource>(), nullptr);
  // No owner means that the value stands on its own; a borrowed value names the value it depends
  // on.
  EXPECT_FALSE(present(owned.as<values::OpaqueResource>()->owner()));
  EXPECT_EQ(state().resources()->openCount(), 1u);

  // Borrowed from the receiver: a closeable object stays the receiver's, an
  // other one is an opaque value that depends on it.
  auto part = std::make_shared<CountingResource>();
  const Value borrowed = convert(std::make_shared<const JarBindingResult::BorrowedReference>(
                                     HostValue(core::execution::HostObjectPtr(part)), "Part", noCandidates()),
                                 owned);
  ASSERT_NE(borrowed.as<values::OpaqueResource>(), nullptr);
  EXPECT_TRUE(borrowed.as<values::OpaqueResource>()->owner().sameInstance(owned));
  // With no receiver passed there is nothing to borrow from, and the conversion fails instead of
  // handing out a value without an owner.
  EXPECT_EQ(failureOf([&] {
              convert(std::make_shared<const JarBindingResult::BorrowedReference>(
                  HostValue(core::execution::HostObjectPtr(part)), "Part", noCandidates()));
            }),
            "java.lang.IllegalStateException: borrowed JAR result requires its owning receiver");

  // A result aliasing its receiver is borrowed exactly when the receiver is.
  auto element = std::make_shared<Handle>();
  // The alias wraps a Reference that supplies the object, while the receiver decides the
  // ownership. The same alias is therefore converted twice below, once with each kind of receiver.
  auto alias =
      std::make_shared<const JarBindingResult::ReceiverAlias>(std::make_shared<const JarBindingResult::Reference>(
          HostValue(core::execution::HostObjectPtr(element)), "Element", noCandidates()));
  const Value ownedReceiver = fixture.values().opaque(handleType, std::make_shared<Handle>(), "Array");
  const Value borrowedReceiver = fixture.values().borrowedOpaque(handleType, std::make_shared<Handle>(), "Row", owned);
  EXPECT_FALSE(present(convert(alias, ownedReceiver).as<values::OpaqueValue>()->owner()));
  // The owner is the receiver itself and not the owner at the end of the chain: the element
  // depends on the row, and the row on the file.
  EXPECT_TRUE(convert(alias, borrowedReceiver).as<values::OpaqueValue>()->owner().sameInstance(borrowedReceiver));

  // The call closed its receiver: marked closed, not closed again.
  EXPECT_TRUE(convert(JarBindingResult::ResourceClosed::instance(), owned).isAbsent());
  // The host object has already been closed by the call, so its close() must not run again; only
  // the run's record of it is dropped.
  EXPECT_EQ(file->closes, 0);
  EXPECT_EQ(state().resources()->openCount(), 0u);
  // This receiver is an opaque value over a Handle and not a resource, so there is nothing that
  // could be marked closed.
  EXPECT_EQ(failureOf([&] { convert(JarBindingResult::ResourceClosed::instance(), ownedReceiver); }),
            "java.lang.IllegalStateException: JAR resource close receiver is unavailable");

  const struct {
    JarBindingResultPtr result;
    const char* message;
  } refusals[] = {
      {std::make_shared<const JarBindingResult::Reference>(HostValue(core::execution::HostObjectPtr(element)), "E",
                                                           noCandidates()),
       "JAR reference result type is unavailable"},
      {std::make_shared<const JarBindingResult::ResourceReference>(HostValue(core::execution::HostObjectPtr(file)), "F",
                                                                   noCandidates()),
       "JAR resource result type is unavailable"},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.message);
    // The state is null here, and both kinds refuse, each with its own message. The first row
    // holds a plain Handle, so even an object that needs no closing cannot be converted without a
    // run.
    EXPECT_EQ(failureOf([&] { jarBindingValue(handleType, c.result, annotations(), nullptr, Value()); }),
              std::string("java.lang.IllegalStateException: ") + c.message);
  }
}

TEST_F(ValueAdapter, AGuestFunctionBecomesACallbackThatHostThreadsMayCall) {
  EXPECT_EQ(failureOf([&] { jarArgument(function(0, [](std::vector<Value>) { return Value(); }), nullptr, nullptr); }),
            "java.lang.IllegalStateException: JAR callback execution is unavailable");
  // The closure is given Integer as its type, so there are no parameter types to convert host
  // arguments by, and it is refused before any call is made.
  EXPECT_EQ(failureOf([&] {
              jarArgument(function(
                              0, [](std::vector<Value>) { return Value(); }, integerType()),
                          &state(), annotations());
            }),
            "java.lang.IllegalStateException: JAR callback value has no function type");

  const Value add = function(2, [](std::vector<Value> arguments) {
    return Value::integer(arguments.at(0).asInteger() + arguments.at(1).asInteger());
  });
  // getIf points into the temporary host value, so the callback pointer is copied out at once and
  // stays valid after the temporary is gone.
  auto callback = *jarArgument(add, &state(), annotations()).getIf<HostValue::Callback>();
  auto again = *jarArgument(add, &state(), annotations()).getIf<HostValue::Callback>();
  // Each conversion makes a new callback object, so host code that must recognise a function it
  // has seen before has to compare identities and not pointers.
  EXPECT_NE(callback, again);
  EXPECT_EQ(callback->identity(), again->identity()) << "one guest function, one identity";

  // From another thread, while this one has the lock given up.
  HostValue sum;
  // Filled on the host thread and checked after the join. The failure has to be caught over there,
  // since an exception leaving a std::thread's function ends the process.
  core::FailurePtr countFailure;
  // hostCall gives up the lock while its body runs. If this thread kept it, the callback would
  // wait for the lock and join() would wait for the callback, for ever.
  state().callbacks()->hostCall([&] {
    std::thread host([&] {
      // A 64-bit 40 and a 16-bit 2 are both narrowed to the declared Integer, and the sum 42 goes
      // back as a 32-bit int.
      const HostValue arguments[2] = {HostValue(std::int64_t{40}), HostValue(std::int16_t{2})};
      sum = callback->invoke(arguments);
      // A span of length 1 leaves out the second argument. The count is checked before the body
      // runs, otherwise arguments.at(1) would throw a different failure.
      countFailure = core::failureOf([&] { callback->invoke(std::span<const HostValue>(arguments, 1)); });
    });
    host.join();
  });
  EXPECT_EQ(sum, HostValue(std::int32_t{42}));
  ASSERT_NE(dynamic_cast<const core::execution::JarBindingCallbackException*>(countFailure.get()), nullptr);
  EXPECT_EQ(countFailure->cause()->toString(),
            "java.lang.IllegalStateException: JAR callback expected 2 arguments but received 1");

  // A guest failure leaves wrapped, for the binding runtime to raise at the
  // host call; host code that only logs it sees its code in the text.
  const Value throwing = function(0, [](std::vector<Value>) -> Value {
    throw values::VeskGuestException(core::execution::RuntimeErrorCode::INVALID_ARGUMENT, "refused", nullptr);
  });
  auto failing = *jarArgument(throwing, &state(), annotations()).getIf<HostValue::Callback>();
  const core::FailurePtr wrapped = core::failureOf([&] { failing->invoke({}); });
  ASSERT_NE(dynamic_cast<const core::execution::JarBindingCallbackException*>(wrapped.get()), nullptr);
  // The cause keeps its own type, message and code, so the guest failure can be raised again as it
  // was; the wrapper only adds the code and class name to its text.
  const auto* guest = dynamic_cast<const values::VeskGuestException*>(wrapped->cause().get());
  ASSERT_NE(guest, nullptr);
  EXPECT_EQ(guest->messageText(), "refused");
  EXPECT_EQ(guest->code(), core::execution::RuntimeErrorCode::INVALID_ARGUMENT);
  EXPECT_EQ(wrapped->messageText(), "VESK-RUNTIME-0006 dev.vesk.runtime.VeskGuestException: refused");

  // After the run, the scheduler refuses, unwrapped.
  state().callbacks()->close();
  // The call also passes no arguments to a function of two, yet it is the closed run that is
  // reported: that check comes before the argument count.
  EXPECT_EQ(failureOf([&] { callback->invoke({}); }), "java.lang.IllegalStateException: Vesk execution is closed");
}

// What a proxy's result adapters made of the host arguments reaches the guest
// function as a host call's result would: an owned resource under its
// display name, registered with the run; a plain object as an opaque value.
TEST_F(ValueAdapter, ClassifiedCallbackArgumentsKeepTheirKind) {
  // Declared before the function because the lambda keeps a reference to it; it gathers one value
  // per call, in the order of the calls.
  std::vector<Value> seen;
  const Value keep = function(
      1,
      [&](std::vector<Value> arguments) {
        seen.push_back(arguments.at(0));
        return Value::integer(0);
      },
      functionType({handleType}, integerType()));
  auto callback = *jarArgument(keep, &state(), annotations()).getIf<HostValue::Callback>();
  auto file = std::make_shared<CountingResource>();
  const JarBindingResultPtr arguments[] = {
      std::make_shared<const JarBindingResult::ResourceReference>(HostValue(core::execution::HostObjectPtr(file)), "T",
                                                                  noCandidates()),
      std::make_shared<const JarBindingResult::Reference>(
          HostValue(core::execution::HostObjectPtr(std::make_shared<Handle>())), "test.Node", noCandidates()),
      JarBindingResult::Null::instance(),
  };
  // Three calls with one argument each, not one call with three: the span covers a single element.
  // The Integer 0 returned by the body comes back as a 32-bit int.
  for (const JarBindingResultPtr& argument : arguments) {
    EXPECT_EQ(callback->invokeClassified(std::span(&argument, 1)), HostValue(std::int32_t{0}));
  }
  ASSERT_EQ(seen.size(), 3u);
  ASSERT_NE(seen[0].as<values::OpaqueResource>(), nullptr);
  EXPECT_EQ(seen[0].as<values::OpaqueResource>()->displayName(), "T");
  // Only the file is registered with the run; the plain Handle passed in the second call adds
  // nothing to the count.
  EXPECT_EQ(state().resources()->openCount(), 1u);
  ASSERT_NE(seen[1].as<values::OpaqueValue>(), nullptr);
  EXPECT_EQ(seen[1].as<values::OpaqueValue>()->displayName(), "test.Node");
  EXPECT_TRUE(seen[2].isNull());

  // The classified form checks the argument count too, and wraps the failure in the same way as
  // invoke() does.
  const core::FailurePtr count = core::failureOf([&] { callback->invokeClassified({}); });
  ASSERT_NE(dynamic_cast<const core::execution::JarBindingCallbackException*>(count.get()), nullptr);
  EXPECT_EQ(count->cause()->toString(),
            "java.lang.IllegalStateException: JAR callback expected 1 arguments but received 0");
}

// Scalars reach each parameter as its declared builtin makes them, by
// position: a host int only becomes an Integer where one is declared, other
// numbers narrow into an Integer, and null stays null; both call forms agree.
TEST_F(ValueAdapter, CallbackScalarsFollowEachParameterType) {
  // Overwritten by each call, so it holds the arguments of the latest one.
  std::vector<Value> seen;
  const Value keep = function(
      3,
      [&](std::vector<Value> arguments) {
        seen = arguments;
        // Returning the middle argument lets the result show the narrowed value as well: 2.9 goes
        // in and 2 comes out.
        return arguments.at(1);
      },
      functionType({builtin("std.core.Long"), integerType(), nullable(integerType())}, integerType()));
  auto callback = *jarArgument(keep, &state(), annotations()).getIf<HostValue::Callback>();
  struct Case {
    HostValue first, second, third;
    Value long0, integer1;
  };
  // Position decides the result: 2^40 stays whole in the Long parameter, while 2^32 + 5 in the
  // Integer one keeps its low 32 bits and gives 5. The same host type, a 32-bit int, becomes a
  // Long in first place and an Integer in second.
  const Case cases[] = {
      {HostValue(std::int32_t{7}), HostValue(std::int32_t{-3}), HostValue(), Value::longValue(7), Value::integer(-3)},
      {HostValue(std::int64_t{1} << 40), HostValue((std::int64_t{1} << 32) + 5), HostValue(std::int32_t{9}),
       Value::longValue(std::int64_t{1} << 40), Value::integer(5)},
      {HostValue(std::int16_t{2}), HostValue(2.9), HostValue(std::int32_t{1}), Value::longValue(2), Value::integer(2)},
  };
  for (const Case& c : cases) {
    const HostValue plain[] = {c.first, c.second, c.third};
    // The same arguments as classified results. Null has a kind of its own and is not a scalar
    // holding null, and the explicit pointer type gives both branches of the choice one common
    // type.
    const JarBindingResultPtr classified[] = {
        std::make_shared<const JarBindingResult::Scalar>(c.first),
        std::make_shared<const JarBindingResult::Scalar>(c.second),
        c.third.isNull() ? JarBindingResultPtr(JarBindingResult::Null::instance())
                         : std::make_shared<const JarBindingResult::Scalar>(c.third),
    };
    for (bool classifiedForm : {false, true}) {
      const HostValue result = classifiedForm ? callback->invokeClassified(classified) : callback->invoke(plain);
      ASSERT_EQ(seen.size(), 3u);
      EXPECT_TRUE(seen[0].sameInstance(c.long0)) << static_cast<int>(seen[0].tag());
      EXPECT_TRUE(seen[1].sameInstance(c.integer1)) << static_cast<int>(seen[1].tag());
      // For the third parameter only the kind is checked: null stays null, and a number arrives as
      // an Integer.
      EXPECT_TRUE(c.third.isNull() ? seen[2].isNull() : seen[2].tag() == Value::Tag::INTEGER);
      EXPECT_EQ(result, HostValue(c.integer1.asInteger()));
    }
  }
}

}  // namespace
}  // namespace vesk::bridge::testing
