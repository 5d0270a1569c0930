/*
 * Fixes the names, order, text forms and equality that the platform's enumerations, values, events
 * and failures present. One test takes the platform without capabilities and checks that its parts
 * can be fetched but fail once used. The failure test builds exceptions directly, then copies and
 * rethrows one through its base type to see that its kind survives. Expected texts are written out
 * literally, so a change of wording or order shows up here.
 */
#include <gtest/gtest.h>

#include "runtime/core/execution/platform.hpp"

namespace vesk::core::execution {
namespace {

// Keeps the order of the given array, so comparing the result checks names and order together.
template <class Values>
std::vector<std::string> namesOf(const Values& values) {
  std::vector<std::string> names;
  for (auto value : values) names.emplace_back(enumName(value));
  return names;
}

TEST(PlatformEnumerations, NamesInOrdinalOrder) {
  using Names = std::vector<std::string>;
  // The lists are complete, so adding, renaming or moving a value breaks the comparison.
  EXPECT_EQ(namesOf(kHttpFailures),
            (Names{"INVALID_REQUEST", "CONNECT", "TIMEOUT", "CANCELLED", "TLS", "PROTOCOL", "CLOSED", "IO"}));
  EXPECT_EQ(namesOf(kHttpOperations), (Names{"SEND", "READ", "CLOSE"}));
  EXPECT_EQ(namesOf(kWebSocketFailures), (Names{"INVALID_REQUEST", "CONNECT", "TLS", "HANDSHAKE", "PROTOCOL", "TIMEOUT",
                                                "CANCELLED", "CLOSED", "BUSY", "MESSAGE_TOO_LARGE", "IO"}));
  EXPECT_EQ(namesOf(kWebSocketOperations), (Names{"CONNECT", "SEND", "RECEIVE", "CLOSE"}));
  EXPECT_EQ(namesOf(kTimeFailures), (Names{"CLOCK_UNAVAILABLE"}));
  EXPECT_EQ(namesOf(kTimeOperations), (Names{"NOW"}));
  EXPECT_EQ(namesOf(kHttpMethods), (Names{"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"}));
  for (std::size_t i = 0; i < kWebSocketFailures.size(); ++i) {
    // The array position must equal the enumerator's number, and the name must parse back to the
    // same value.
    EXPECT_EQ(static_cast<std::size_t>(kWebSocketFailures[i]), i);
    EXPECT_EQ(parseWebSocketFailure(enumName(kWebSocketFailures[i])), kWebSocketFailures[i]);
  }
  EXPECT_EQ(parseHttpFailure("TIMEOUT"), HttpFailure::TIMEOUT);
  // Parsing is case-sensitive, and an unknown name gives an empty result, not a failure.
  EXPECT_EQ(parseHttpFailure("timeout"), std::nullopt);
  EXPECT_EQ(parseHttpMethod("PATCH"), HttpMethod::PATCH);
}

TEST(PlatformWithoutCapabilities, EveryUseFailsAsIllegalState) {
  const auto& platform = SystemPlatform::unavailable();
  OperationControl control([] { return false; }, PlatformDuration(1, 0));
  // Catches the illegal-state failure alone: another kind escapes and fails the test. A body that
  // does not throw returns a marker text that matches none of the expected messages.
  auto messageOf = [](auto&& body) -> std::string {
    try {
      body();
    } catch (const IllegalStateFailure& failure) {
      return failure.messageText();
    }
    return "<no failure>";
  };
  // Fetching the clock succeeds; it is the call on it that fails. Callers can therefore hold a
  // part of this platform without checking first, and the transports below behave the same way.
  EXPECT_EQ(messageOf([&] { platform->clock()->now(); }), "clock capability is unavailable");
  EXPECT_EQ(messageOf([&] {
              platform->httpTransport()->send(PlatformHttpRequest(HttpMethod::GET, "http://x/", {}), control);
            }),
            "http capability is unavailable");
  EXPECT_EQ(messageOf([&] { platform->webSocketTransport()->connect("ws://x/", {}, {}, 1, control); }),
            "WebSocket capability is unavailable");
  // Repeated calls give the same object, not a new one each time.
  EXPECT_EQ(platform->clock(), platform->clock());
  EXPECT_EQ(platform->httpTransport(), platform->httpTransport());
}

TEST(PlatformFailures, ComponentsAndRequiredCause) {
  auto cause = std::make_shared<IoFailure>(std::string("reset"));
  PlatformHttpException http(HttpOperation::READ, HttpFailure::IO, "http://h/", "reset", cause);
  EXPECT_EQ(http.operation(), HttpOperation::READ);
  EXPECT_EQ(http.failure(), HttpFailure::IO);
  EXPECT_EQ(http.uri(), "http://h/");
  EXPECT_EQ(http.cause(), cause);
  // The text starts with the host's class name, not the C++ one.
  EXPECT_EQ(http.toString(), "dev.vesk.runtime.platform.PlatformHttpException: reset");
  try {
    // With a null cause the constructor itself throws, and the failure's message is the name of
    // the missing argument. The web socket exception below can be made without a cause.
    PlatformHttpException(HttpOperation::SEND, HttpFailure::IO, "u", "m", nullptr);
    FAIL() << "an HTTP failure without cause was made";
  } catch (const NullPointerFailure& failure) {
    EXPECT_EQ(failure.messageText(), "cause");
  }

  PlatformWebSocketException ws(WebSocketOperation::RECEIVE, WebSocketFailure::BUSY, "ws://h/", "busy");
  EXPECT_EQ(ws.cause(), nullptr);
  EXPECT_EQ(ws.failure(), WebSocketFailure::BUSY);
  PlatformTimeException time(TimeOperation::NOW, TimeFailure::CLOCK_UNAVAILABLE, "CLOCK_UNAVAILABLE");
  EXPECT_EQ(time.messageText(), "CLOCK_UNAVAILABLE");

  // A copy keeps its kind and components when kept as a cause or rethrown.
  FailurePtr copy = http.clone();
  // The copy is held through the base type, so the cast succeeds only if clone kept the full
  // exception and did not slice it.
  auto kept = dynamic_cast<const PlatformHttpException*>(copy.get());
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->uri(), "http://h/");
  // raise must throw the object's own type; a throw through a base reference would copy just the
  // base part, and a handler for the derived type would miss it.
  EXPECT_THROW(copy->raise(), PlatformHttpException);
}

TEST(PlatformHttpValues, TextForms) {
  EXPECT_EQ(PlatformHttpHeader("Accept", "a/b").toString(), "PlatformHttpHeader[name=Accept, value=a/b]");
  PlatformHttpRequest request(HttpMethod::PUT, "http://h/", {{"A", "1"}});
  // The request was made without a body, which appears as an empty optional.
  EXPECT_EQ(request.toString(),
            "PlatformHttpRequest[method=PUT, uri=http://h/, headers=[PlatformHttpHeader[name=A, value=1]], "
            "body=Optional.empty]");
}

TEST(WebSocketEvents, EqualityAndTextForms) {
  using E = WebSocketEvent;
  EXPECT_TRUE(E::Text("hi") == E::Text("hi"));
  EXPECT_FALSE(E::Text("hi") == E::Text("ho"));
  EXPECT_TRUE(E::Binary({1, 2}) == E::Binary({1, 2}));
  // The cast selects the comparison on the base type. Both events hold the same bytes, so it must
  // be their kinds that make them unequal.
  EXPECT_FALSE(static_cast<const E&>(E::Binary({1, 2})) == E::Pong({1, 2}));
  EXPECT_TRUE(E::Closed(1000, "bye") == E::Closed(1000, "bye"));
  EXPECT_FALSE(E::Closed(1000, "bye") == E::Closed(1001, "bye"));
  EXPECT_EQ(E::Text("hi").toString(), "Text[text=hi]");
  EXPECT_EQ(E::Closed(1000, "bye").toString(), "Closed[code=1000, reason=bye]");
  // Just the opening is compared; how the bytes themselves are written is left open.
  EXPECT_TRUE(E::Binary({}).toString().starts_with("Binary[data="));
  EXPECT_TRUE(E::Pong({}).toString().starts_with("Pong[data="));
  // Equal events must have equal hashes, or lookups in hashed containers would miss them.
  EXPECT_EQ(E::Text("hi").hash(), E::Text("hi").hash());
}

}  // namespace
}  // namespace vesk::core::execution
