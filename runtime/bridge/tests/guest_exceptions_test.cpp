// Guest exceptions made from host failures: the wrapped host failure, the
// typed platform exceptions and the data-format exceptions, and the check of
// the standard library's declarations that comes before them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/bridge/tests/program_fixture.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_failure.hpp"
#include "runtime/core/ids/content_hash.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/records.hpp"

namespace vesk::bridge::testing {
namespace {

using core::execution::PlatformHttpException;

// The fields of a guest object as text, in layout order: strings as they
// are, other values by their text form.
std::vector<std::string> fieldsOf(const Value& object) {
  // The argument must hold an object value: the pointer is used at once, without a check. An enum
  // or a list has to reach this helper as a field of an object, not as the object itself.
  const auto* value = object.as<values::ObjectValue>();
  std::vector<std::string> out;
  // Inherited fields come before a class's own. For SystemException the result is message, then
  // code, although its constructor takes code first, so the expected lists below follow the fields
  // and not the constructor parameters.
  for (const auto& plan : value->info()->fields()) {
    const Value field = value->rawField(plan.key());
    if (field.isString()) {
      out.push_back(field.asString().toUtf8());
    } else if (field.isInteger()) {
      out.push_back(std::to_string(field.asInteger()));
    } else if (const auto* nested = field.as<values::ObjectValue>()) {
      out.push_back(nested->info()->name() + "(" + fieldsOf(field).at(0) + ")");
    } else {
      // Enum values end up here and print as "HttpOperation.Read". A value that is no string,
      // integer or heap value prints as "?", so an unset field shows in the comparison instead of
      // crashing it.
      out.push_back(field.heap() ? field.heap()->toString() : "?");
    }
  }
  return out;
}

// The standard library's exception types, with HttpException's operation
// and reason fields in the given order.
void addStandardExceptions(ProgramFixture& fixture, bool reasonFirst = false) {
  // The declarations run from base to derived, because each derived class is given the id its base
  // got from addClass. Uri and the enums likewise have to exist before typeOf can name them as
  // field types.
  const CoreTypePtr text = textType();
  const auto exception = fixture.addClass({"std.core", "Exception", {{"message", text}}, {{{"message"}}}});
  const auto system =
      fixture.addClass({"std.system", "SystemException", {{"code", text}}, {{{"code", "message"}}}, exception});
  const auto io = fixture.addClass({"std.io", "IOException", {}, {{{"code", "message"}}}, system});
  const auto uri = fixture.addClass(
      {"std.http", "Uri", {{"value", text}}, {{{"value"}}}, std::nullopt, 0, ir::CoreValueCategory::VALUE});
  const auto httpOperation = fixture.addEnum("std.http", "HttpOperation", {"Send", "Read", "Close"});
  const auto httpFailure =
      fixture.addEnum("std.http", "HttpFailure",
                      {"InvalidRequest", "Connect", "Timeout", "Cancelled", "Tls", "Protocol", "Closed", "Io"});
  // The fields sit in a named vector rather than in the braces of addClass so that the first two
  // can change places before the class is declared.
  std::vector<std::pair<std::string, CoreTypePtr>> httpFields{{"operation", fixture.typeOf(httpOperation)},
                                                              {"reason", fixture.typeOf(httpFailure)},
                                                              {"uri", fixture.typeOf(uri)}};
  // After message (0) and code (1), operation is normally field 2 and reason field 3; the swap
  // makes them 3 and 2. The constructor's parameter list stays the same, so just the field layout
  // differs from the usual one.
  if (reasonFirst) std::swap(httpFields[0], httpFields[1]);
  fixture.addClass(
      {"std.http", "HttpException", httpFields, {{{"code", "message", "operation", "reason", "uri"}}}, io});
  const auto wsOperation =
      fixture.addEnum("std.websocket", "WebSocketOperation", {"Connect", "Send", "Receive", "Close"});
  const auto wsFailure = fixture.addEnum("std.websocket", "WebSocketFailure",
                                         {"InvalidRequest", "Connect", "Tls", "Handshake", "Protocol", "Timeout",
                                          "Cancelled", "Closed", "Busy", "MessageTooLarge", "Io"});
  fixture.addClass({"std.websocket",
                    "WebSocketException",
                    {{"operation", fixture.typeOf(wsOperation)},
                     {"reason", fixture.typeOf(wsFailure)},
                     {"uri", fixture.typeOf(uri)}},
                    {{{"code", "message", "operation", "reason", "uri"}}},
                    io});
  const auto timeOperation = fixture.addEnum("std.time", "TimeOperation", {"Now", "CreateDuration", "CreateInstant"});
  const auto timeFailure =
      fixture.addEnum("std.time", "TimeFailure", {"ClockUnavailable", "InvalidDuration", "InvalidInstant"});
  fixture.addClass({"std.time",
                    "TimeException",
                    {{"operation", fixture.typeOf(timeOperation)}, {"reason", fixture.typeOf(timeFailure)}},
                    {{{"code", "message", "operation", "reason"}}},
                    system});
  fixture.addClass(
      {"std.json",
       "JsonException",
       {{"code", text}, {"path", text}, {"offset", integerType()}, {"line", integerType()}, {"column", integerType()}},
       {{{"code", "message", "path", "offset", "line", "column"}}},
       exception});
}

// The platform failure has a cause of its own, an IoFailure saying "read", while the guest message
// is expected to be "request timed out". A conversion that took its text from the cause would
// therefore fail the field comparison.
PlatformHttpException httpTimeout() {
  return PlatformHttpException(core::execution::HttpOperation::READ, core::execution::HttpFailure::TIMEOUT,
                               "https://example.test/v1", "request timed out",
                               std::make_shared<core::IoFailure>(std::string("read")));
}

TEST(GuestExceptions, HostFailureBecomesTheStandardExceptionWithItsMessageOrTypeName) {
  ProgramFixture fixture;
  addStandardExceptions(fixture);
  fixture.prepare();
  const auto& values = fixture.values();
  EXPECT_EQ(fieldsOf(values.javaExceptionValue(fixture.state(), core::IllegalStateFailure("broken"))),
            std::vector<std::string>{"broken"});
  // This failure is made without a message, so the guest field falls back on the host type's name.
  // A guest reading message thus gets some text in both cases.
  EXPECT_EQ(fieldsOf(values.javaExceptionValue(fixture.state(), core::NullPointerFailure())),
            std::vector<std::string>{"java.lang.NullPointerException"});
  try {
    values.throwAsGuest(fixture.state(), core::IllegalStateFailure("thrown"), nullptr);
  } catch (const interpreter::VeskThrownException& thrown) {
    EXPECT_EQ(thrown.messageText(), "thrown");
    const auto* object = thrown.value().as<values::ObjectValue>();
    EXPECT_EQ(object->info()->name(), "Exception");
    // The object carries the host failure, which is the cause, so a guest
    // rethrow of the object keeps the cause too; its host instance stays
    // free for a shell.
    ASSERT_NE(thrown.cause(), nullptr);
    // The cause keeps its host type and its message, whereas the guest object's message field
    // holds only "thrown". Without the cause the type would be lost to whoever reports the
    // failure.
    EXPECT_EQ(thrown.cause()->toString(), "java.lang.IllegalStateException: thrown");
    EXPECT_EQ(object->host(), nullptr);
    const auto* held = dynamic_cast<const core::execution::HostFailure*>(object->carriedFailure().get());
    ASSERT_NE(held, nullptr);
    // Pointer equality, not equal text: the failure held by the object and the cause given by the
    // exception are one instance.
    EXPECT_EQ(held->failure(), thrown.cause());
    // This second exception is built from the guest value without naming a cause, so the one it
    // reports can only have come out of the object.
    EXPECT_EQ(interpreter::VeskThrownException(thrown.value(), nullptr).cause(), thrown.cause());
    // Through host code and back, it is the same guest object, not a new wrapper.
    EXPECT_TRUE(values.javaExceptionValue(fixture.state(), thrown).sameInstance(thrown.value()));
  }
}

// The program declares no types at all, so there is no std.core Exception to wrap the failure in.
// The original failure must come out with its own type and message instead of being replaced by a
// complaint about the absent type.
TEST(GuestExceptions, WithoutTheStandardExceptionAHostFailureStaysWhatItIs) {
  ProgramFixture fixture;
  fixture.prepare();
  EXPECT_EQ(failureOf([&] { fixture.values().throwAsGuest(fixture.state(), core::IllegalStateFailure("x"), nullptr); }),
            "java.lang.IllegalStateException: x");
}

// One host constant shows in two spellings: MESSAGE_TOO_LARGE gives the code
// "VESK-WS-MESSAGE-TOO-LARGE" and the variant "WebSocketFailure.MessageTooLarge". Guests can match
// on either, so renaming a variant or changing a code breaks them, and these comparisons with it.
TEST(GuestExceptions, PlatformFailuresBecomeTypedExceptionsWithStableCodes) {
  ProgramFixture fixture;
  addStandardExceptions(fixture);
  fixture.prepare();
  const auto& values = fixture.values();
  EXPECT_EQ(fieldsOf(values.httpException(fixture.state(), httpTimeout(), nullptr).value()),
            (std::vector<std::string>{"request timed out", "VESK-HTTP-TIMEOUT", "HttpOperation.Read",
                                      "HttpFailure.Timeout", "Uri(https://example.test/v1)"}));
  const core::execution::PlatformWebSocketException tooLarge(core::execution::WebSocketOperation::RECEIVE,
                                                             core::execution::WebSocketFailure::MESSAGE_TOO_LARGE,
                                                             "wss://example.test/ws", "message too large");
  EXPECT_EQ(fieldsOf(values.webSocketException(fixture.state(), tooLarge, nullptr).value()),
            (std::vector<std::string>{"message too large", "VESK-WS-MESSAGE-TOO-LARGE", "WebSocketOperation.Receive",
                                      "WebSocketFailure.MessageTooLarge", "Uri(wss://example.test/ws)"}));
  const core::execution::PlatformTimeException clock(core::execution::TimeOperation::NOW,
                                                     core::execution::TimeFailure::CLOCK_UNAVAILABLE, "no clock");
  EXPECT_EQ(fieldsOf(values.timeException(fixture.state(), clock, nullptr).value()),
            (std::vector<std::string>{"no clock", "VESK-TIME-CLOCK-UNAVAILABLE", "TimeOperation.Now",
                                      "TimeFailure.ClockUnavailable"}));
  // The initialiser gives code, message, path, offset, line and column, while the object lists
  // message first because it is inherited from Exception. JsonException derives from Exception
  // directly and so declares its own code field.
  const auto json =
      values.jsonException(fixture.state(), {"VESK-JSON-SYNTAX", "unexpected end", "$", 0, 1, 1}, nullptr);
  EXPECT_EQ(fieldsOf(json.value()),
            (std::vector<std::string>{"unexpected end", "VESK-JSON-SYNTAX", "$", "0", "1", "1"}));
  EXPECT_EQ(json.messageText(), "unexpected end");
}

// Preparing the program succeeds even with the swapped fields. The layout is checked when an HTTP
// failure is converted, which lets a program that never meets one run on.
TEST(GuestExceptions, AStandardLibraryThatDeclaresTheFieldsOtherwiseIsRefusedEveryTime) {
  ProgramFixture fixture;
  addStandardExceptions(fixture, /*reasonFirst=*/true);
  fixture.prepare();
  const auto& values = fixture.values();
  // The plan is fetched only for the text of its nominal id, so that the expected message need not
  // spell out how such an id prints. The lookup itself succeeds, since the type exists and only
  // its field order is off.
  const AggregatePlan& plan = values.requireAggregate(Key{"std", 1, "std.http", "HttpException"});
  const std::string refused =
      "java.lang.IllegalStateException: runtime aggregate field ABI is inconsistent: " + plan.nominal.toString() +
      ".operation";
  EXPECT_EQ(failureOf([&] { values.httpException(fixture.state(), httpTimeout(), nullptr); }), refused);
  // The same call again guards against a half-finished first attempt being kept: a lookup
  // remembered before its check failed would let this one through.
  EXPECT_EQ(failureOf([&] { values.httpException(fixture.state(), httpTimeout(), nullptr); }), refused);
  // Types whose module is absent are refused only when asked for.
  EXPECT_EQ(failureOf([&] {
              values.xmlException(fixture.state(), {"c", "m", "$", 0, 1, 1}, nullptr);
            }),
            "java.lang.IllegalStateException: runtime nominal type is absent: std.xml.XmlException");
  // The refusals above concern HttpException and the absent XmlException. Plain host failures need
  // only Exception, and their conversion must go on working after the others have failed.
  EXPECT_EQ(fieldsOf(values.javaExceptionValue(fixture.state(), core::IllegalStateFailure("still fine"))),
            std::vector<std::string>{"still fine"});
}

}  // namespace
}  // namespace vesk::bridge::testing
