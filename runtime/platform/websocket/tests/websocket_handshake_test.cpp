// Endpoint parsing, the checks of the caller's handshake input and of the
// server's answer, and the classification of failures.

#include <gtest/gtest.h>

#include "runtime/platform/websocket/websocket_failures.hpp"
#include "runtime/platform/websocket/websocket_handshake.hpp"

namespace vesk::platform::websocket {
namespace {

using core::execution::PlatformWebSocketException;
using core::execution::WebSocketFailure;
using core::execution::WebSocketOperation;

// One URI and the fields parseEndpoint must derive from it; hostIsAddress is checked apart from
// the table.
struct EndpointCase {
  std::string uri;
  bool secure;
  std::string host;
  std::uint16_t port;
  std::string hostHeader;
  std::string target;
};

TEST(WebSocketEndpoint, ParsesWhatTheRequestLineAndResolverNeed) {
  const EndpointCase cases[] = {
      {"ws://example.com", false, "example.com", 80, "example.com", "/"},
      {"WSS://example.com/", true, "example.com", 443, "example.com", "/"},
      {"ws://example.com:80/a", false, "example.com", 80, "example.com", "/a"},
      {"wss://example.com:8443/relay?token=a%20b&x=1", true, "example.com", 8443, "example.com:8443",
       "/relay?token=a%20b&x=1"},
      {"ws://127.0.0.1:9000/x", false, "127.0.0.1", 9000, "127.0.0.1:9000", "/x"},
      {"ws://[::1]:9000/", false, "::1", 9000, "[::1]:9000", "/"},
      {"ws://user:secret@example.com/", false, "example.com", 80, "example.com", "/"},
      {"ws://example.com?q", false, "example.com", 80, "example.com", "/?q"},
      {"ws://example.com/caf\xC3\xA9", false, "example.com", 80, "example.com", "/caf%C3%A9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    Endpoint endpoint = parseEndpoint(c.uri);
    EXPECT_EQ(endpoint.secure, c.secure);
    EXPECT_EQ(endpoint.host, c.host);
    EXPECT_EQ(endpoint.port, c.port);
    EXPECT_EQ(endpoint.hostHeader, c.hostHeader);
    EXPECT_EQ(endpoint.target, c.target);
  }
  // BeastSocket::onConnected branches on this flag: an address is checked against the
  // certificate's IP entries, a name is sent as SNI and checked as a host name. The bracketed IPv6
  // form has to count as an address too.
  EXPECT_TRUE(parseEndpoint("ws://[::1]/").hostIsAddress);
  EXPECT_TRUE(parseEndpoint("ws://10.0.0.1/").hostIsAddress);
  EXPECT_FALSE(parseEndpoint("ws://localhost/").hostIsAddress);
}

TEST(WebSocketEndpoint, RefusesWhatIsNoWebSocketEndpointBeforeAnythingIsSent) {
  const std::pair<std::string, std::string> cases[] = {
      {"http://example.com/", "invalid URI scheme: http"},
      {"ftp://example.com/", "invalid URI scheme: ftp"},
      {"ws://example.com/#top", "URI must not contain a fragment"},
      {"ws:///path", "URI must contain a host"},
      {"ws:example.com", "URI must contain a host"},
      {"ws://exa_mple.com/", "URI must contain a host"},
      {"//example.com/", "URI must be absolute"},
      {"example.com", "URI must be absolute"},
      {"ws://example.com/a b", "malformed URI: illegal character at index 18"},
      {"ws://example.com/a\r\nHost: evil", "malformed URI: illegal character at index 18"},
      {std::string("ws://example.com/a\0b", 20), "malformed URI: illegal character at index 18"},
      {"ws://example.com/%4", "malformed URI: incomplete percent escape at index 17"},
      {"ws://example.com/%zz", "malformed URI: bad percent escape at index 17"},
      {"ws://example.com:99999/", "malformed URI: bad port"},
      {"ws://example.com:0/", "malformed URI: bad port"},
      {"ws://example.com:8x/", "malformed URI: bad port"},
      {"ws://[::g]/", "malformed URI: bad IPv6 address at index 5"},
      {"ws://[::1/", "malformed URI: unterminated IP literal at index 5"},
  };
  for (const auto& [uri, message] : cases) {
    SCOPED_TRACE(uri);
    try {
      // Returning normally reaches ADD_FAILURE; a failure of another type leaves the try block and
      // fails the whole test.
      parseEndpoint(uri);
      ADD_FAILURE() << "accepted";
    } catch (const core::InvalidArgumentFailure& refusal) {
      EXPECT_EQ(refusal.messageText(), message);
    }
  }
}

TEST(WebSocketHandshakeInput, RefusesHeadersThatWouldCorruptOrOverrideTheRequest) {
  // Restricted names match in any letter case, and the message repeats the caller's spelling. Line
  // breaks matter most: upgrade() in BeastSocket inserts these headers into the request as given,
  // so a value such as "a\r\nHost: evil" could otherwise add a header line of its own.
  const std::pair<PlatformHttpHeader, std::string> refused[] = {
      {{"Sec-WebSocket-Key", "x"}, "restricted header name: \"Sec-WebSocket-Key\""},
      {{"sec-websocket-accept", "x"}, "restricted header name: \"sec-websocket-accept\""},
      {{"SEC-WEBSOCKET-EXTENSIONS", "x"}, "restricted header name: \"SEC-WEBSOCKET-EXTENSIONS\""},
      {{"Sec-WebSocket-Protocol", "x"}, "restricted header name: \"Sec-WebSocket-Protocol\""},
      {{"Sec-WebSocket-Version", "13"}, "restricted header name: \"Sec-WebSocket-Version\""},
      {{"Host", "evil"}, "restricted header name: \"Host\""},
      {{"connection", "close"}, "restricted header name: \"connection\""},
      {{"Content-Length", "1"}, "restricted header name: \"Content-Length\""},
      {{"Expect", "100-continue"}, "restricted header name: \"Expect\""},
      {{"Upgrade", "h2c"}, "restricted header name: \"Upgrade\""},
      {{"", "x"}, "illegal header name"},
      {{"Bad Name", "x"}, "illegal header name"},
      {{"X-Split\r\nHost", "x"}, "illegal header name"},
      {{"X-Token", "a\r\nHost: evil"}, "illegal value for header \"X-Token\""},
      {{"X-Token", "a\nb"}, "illegal value for header \"X-Token\""},
      {{"X-Token", std::string("a\0b", 3)}, "illegal value for header \"X-Token\""},
      {{"X-Token", "a\x7F"}, "illegal value for header \"X-Token\""},
  };
  for (const auto& [header, message] : refused) {
    SCOPED_TRACE(header.toString());
    try {
      // The refused header comes second, after a good one, so a check that looked only at the
      // first would be caught.
      checkHandshakeHeaders({PlatformHttpHeader("X-Fine", "ok"), header});
      ADD_FAILURE() << "accepted";
    } catch (const core::InvalidArgumentFailure& refusal) {
      EXPECT_EQ(refusal.messageText(), message);
    }
  }
  // Tabs, empty values and non-ASCII bytes are legal in values. A repeated name is legal as well,
  // and upgrade() adds headers with insert, which keeps both entries where set would replace the
  // first.
  EXPECT_NO_THROW(checkHandshakeHeaders({{"Authorization", "Bearer a.b.c"},
                                         {"X-Tab", "a\tb"},
                                         {"X-Empty", ""},
                                         {"X-Utf8", "caf\xC3\xA9"},
                                         {"X-Repeated", "1"},
                                         {"X-Repeated", "2"}}));
}

TEST(WebSocketHandshakeInput, RefusesMalformedOrRepeatedSubprotocols) {
  // Offering nothing is valid; upgrade() then sends no Sec-WebSocket-Protocol header.
  EXPECT_NO_THROW(checkSubprotocols({}));
  EXPECT_NO_THROW(checkSubprotocols({"relay.v1", "chat"}));
  // The names are joined with ", " into one header, so "a,b" would reach the server as two offers.
  // The duplicate case puts "relay" between the two "chat" entries, so comparing neighbours alone
  // is not enough.
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{""}, "malformed subprotocol"},
      {{"a b"}, "malformed subprotocol"},
      {{"a,b"}, "malformed subprotocol"},
      {{"chat", "x\r\n"}, "malformed subprotocol"},
      {{"chat", "relay", "chat"}, "duplicate subprotocol: chat"},
  };
  for (const auto& [subprotocols, message] : refused) {
    try {
      checkSubprotocols(subprotocols);
      ADD_FAILURE() << "accepted " << subprotocols.size();
    } catch (const core::InvalidArgumentFailure& refusal) {
      EXPECT_EQ(refusal.messageText(), message);
    }
  }
}

TEST(WebSocketHandshakeAnswer, AcceptsOnlyAnOfferedSubprotocolAndNoExtension) {
  const std::vector<std::string> offered = {"a", "b"};
  // The server may choose none of the offered subprotocols.
  EXPECT_NO_THROW(checkHandshakeAnswer({}, offered));
  EXPECT_NO_THROW(checkHandshakeAnswer({{}, {"b"}}, offered));
  // Spaces around the chosen name are ignored when it is compared with the offers.
  EXPECT_NO_THROW(checkHandshakeAnswer({{}, {" a "}}, offered));
  // Each answer lists extension header values first, then subprotocol values. An extension header
  // is refused even when its value is empty, since its presence alone counts. The server must pick
  // a single name: "a, b" in one header and "a" and "b" in two are both refused although each name
  // was offered, and so is "a" when nothing was offered.
  const std::pair<HandshakeAnswer, std::vector<std::string>> refused[] = {
      {{{"permessage-deflate"}, {}}, offered},
      {{{""}, {}}, offered},
      {{{}, {"c"}}, offered},
      {{{}, {"a, b"}}, offered},
      {{{}, {"a", "b"}}, offered},
      {{{}, {"a"}}, {}},
  };
  for (const auto& [answer, choices] : refused) {
    EXPECT_THROW(checkHandshakeAnswer(answer, choices), HandshakeFailure);
  }
}

TEST(WebSocketFailureClassification, TheFirstKnownKindOnTheCauseChainDecides) {
  using core::FailurePtr;
  // Wraps inner as the cause of a new failure of outer's type. The outer argument only supplies
  // that type; its value is not used.
  auto chain = [](FailurePtr inner, auto outer) -> FailurePtr {
    using Outer = decltype(outer);
    return std::make_shared<Outer>(std::string("outer"), std::move(inner));
  };
  struct Case {
    FailurePtr error;
    WebSocketFailure kind;
    std::string message;
  };
  // The kind may come from deep in the chain, but the message is the outermost one, or the kind's
  // name when that is empty. A plain IoFailure does not settle the kind while a cause can still
  // tell more: IoFailure over IoFailure over InvalidArgumentFailure gives INVALID_REQUEST with the
  // message "outer". IO remains when nothing more specific is found.
  const Case cases[] = {
      {std::make_shared<TlsFailure>("bad certificate"), WebSocketFailure::TLS, "bad certificate"},
      {std::make_shared<HandshakeFailure>("status 404"), WebSocketFailure::HANDSHAKE, "status 404"},
      {std::make_shared<HttpConnectTimeoutFailure>("slow"), WebSocketFailure::TIMEOUT, "slow"},
      {std::make_shared<HttpTimeoutFailure>("slow"), WebSocketFailure::TIMEOUT, "slow"},
      {std::make_shared<ConnectFailure>("refused"), WebSocketFailure::CONNECT, "refused"},
      {std::make_shared<ProtocolFailure>("bad frame"), WebSocketFailure::PROTOCOL, "bad frame"},
      {std::make_shared<core::InvalidArgumentFailure>("bad"), WebSocketFailure::INVALID_REQUEST, "bad"},
      {std::make_shared<core::IllegalStateFailure>("pending"), WebSocketFailure::CLOSED, "pending"},
      // An unresolvable host is a plain I/O failure.
      {std::make_shared<UnknownHostFailure>("cannot resolve host x"), WebSocketFailure::IO, "cannot resolve host x"},
      {std::make_shared<core::IoFailure>(), WebSocketFailure::IO, "IO"},
      {std::make_shared<TlsFailure>(), WebSocketFailure::TLS, "TLS"},
      // Outer elements are tested first; the first match wins.
      {chain(std::make_shared<ConnectFailure>("refused"), core::IoFailure()), WebSocketFailure::CONNECT, "outer"},
      {chain(std::make_shared<TlsFailure>("inner"), ProtocolFailure()), WebSocketFailure::PROTOCOL, "outer"},
      {chain(chain(std::make_shared<core::InvalidArgumentFailure>("x"), core::IoFailure()), core::IoFailure()),
       WebSocketFailure::INVALID_REQUEST, "outer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error->toString());
    PlatformWebSocketException result = classifyWebSocketFailure(WebSocketOperation::SEND, "ws://h/", c.error);
    EXPECT_EQ(result.failure(), c.kind);
    EXPECT_EQ(result.operation(), WebSocketOperation::SEND);
    EXPECT_EQ(result.uri(), "ws://h/");
    EXPECT_EQ(result.messageText(), c.message);
    // The cause is the very failure passed in, the outermost of a chain, not the inner one that
    // decided the kind.
    EXPECT_EQ(result.cause(), c.error);
  }

  // An error that is already classified keeps its own operation, kind, URI and message. The call
  // below passes a different operation and URI, so overwriting either would show.
  auto already = std::make_shared<PlatformWebSocketException>(WebSocketOperation::RECEIVE, WebSocketFailure::BUSY,
                                                              "ws://other/", "busy");
  PlatformWebSocketException same = classifyWebSocketFailure(WebSocketOperation::CONNECT, "ws://h/", already);
  EXPECT_EQ(same.operation(), WebSocketOperation::RECEIVE);
  EXPECT_EQ(same.failure(), WebSocketFailure::BUSY);
  EXPECT_EQ(same.uri(), "ws://other/");
  EXPECT_EQ(same.messageText(), "busy");
}

}  // namespace
}  // namespace vesk::platform::websocket
