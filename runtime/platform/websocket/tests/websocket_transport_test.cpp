// The WebSocket transport against loopback servers started by each test.

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "runtime/core/base/interruption.hpp"
#include "runtime/platform/testing/loopback_server.hpp"
#include "runtime/platform/websocket/tests/test_certificate.hpp"
#include "runtime/platform/websocket/websocket_transport.hpp"

namespace vesk::platform {
namespace {

using core::execution::PlatformWebSocketException;
using core::execution::WebSocketEvent;
using core::execution::WebSocketFailure;
using core::execution::WebSocketOperation;
using testing::drain;
using testing::LoopbackServer;
using testing::ServerStream;
using testing::webSocketSession;
using Request = testing::http::request<testing::http::string_body>;
namespace net = testing::net;
namespace ws = testing::ws;
namespace http = testing::http;
namespace beast = testing::beast;
using namespace std::chrono_literals;

// Splits the limit into the whole seconds and nanoseconds that PlatformDuration takes: 1500ms
// becomes 1 second and 500 * 1'000'000 = 500'000'000 nanoseconds. Without a second argument the
// signal answers false each time, so only the deadline can end the operation.
OperationControl within(
    std::chrono::milliseconds timeout, CancellationSignal signal = [] { return false; }) {
  return OperationControl(
      std::move(signal),
      PlatformDuration(timeout.count() / 1000, static_cast<std::int32_t>(timeout.count() % 1000) * 1'000'000));
}

// Turns a thrown transport failure into a value, so that a test can check it with expectFailure
// and then go on using the same socket. An empty result means `body` finished normally. Exceptions
// of other types pass through and fail the test.
template <class Body>
std::optional<PlatformWebSocketException> failureFrom(Body&& body) {
  try {
    body();
  } catch (const PlatformWebSocketException& failure) {
    return failure;
  }
  return std::nullopt;
}

// The fatal assertion must come before the dereferences below, but it leaves only this helper, not
// the calling test. Tests that go on to read the failure themselves therefore check it again.
// Without `message` the text is not compared.
void expectFailure(const std::optional<PlatformWebSocketException>& failure, WebSocketOperation operation,
                   WebSocketFailure kind, std::optional<std::string> message = std::nullopt) {
  ASSERT_TRUE(failure.has_value()) << "no failure";
  EXPECT_EQ(failure->operation(), operation) << failure->toString();
  EXPECT_EQ(failure->failure(), kind) << failure->toString();
  if (message) {
    EXPECT_EQ(failure->messageText(), *message);
  }
}

ByteArray bytes(std::string_view text) { return ByteArray(text.begin(), text.end()); }

// A null or non-text event is recorded as a failure here and yields an empty string. The test
// still fails when "" was the expected text, as with the empty message in the echo test.
std::string textOf(const std::shared_ptr<const WebSocketEvent>& event) {
  if (!event || event->kind() != WebSocketEvent::Kind::Text) {
    ADD_FAILURE() << "not a text event: " << (event ? event->toString() : "null");
    return {};
  }
  // Valid only because the kind was checked above; the cast itself checks nothing.
  return static_cast<const WebSocketEvent::Text&>(*event).text();
}

// Sends raw bytes (server frames are not masked) on the stream's socket.
void writeRaw(ServerStream& stream, std::string_view frames) { net::write(stream.next_layer(), net::buffer(frames)); }

// Computes the Sec-WebSocket-Accept value as RFC 6455 defines it: the client's key with a fixed
// GUID appended, hashed with SHA-1, in Base64. The key goes in as the header text, not decoded
// first.
std::string acceptKeyFor(std::string_view key) {
  std::string input = std::string(key) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(input.data(), input.size(), digest, &length, EVP_sha1(), nullptr);
  // A SHA-1 digest of 20 bytes becomes 28 Base64 characters, and EVP_EncodeBlock adds a
  // terminating NUL, so 29 bytes are written. Its return value leaves the NUL out, which makes it
  // the right length for the string.
  unsigned char encoded[64];
  int size = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
  return std::string(reinterpret_cast<char*>(encoded), static_cast<std::size_t>(size));
}

// A server that answers the opening request with text of the test's making.
LoopbackServer::Session rawAnswer(std::function<std::string(const Request&)> answer) {
  // Reads the whole request before asking for the answer, since an answer may depend on it, as
  // switchingAnswer does with the key. After the write the session stays in drain, so the client
  // judges the answer itself and not a connection closed right behind it.
  return [answer = std::move(answer)](testing::Tcp::socket& socket) {
    beast::flat_buffer buffer;
    Request request;
    http::read(socket, buffer, request);
    std::string text = answer(request);
    // An empty answer is the signal to hang up; an empty response could not be told apart from
    // silence anyway.
    if (text.empty()) {
      // Hangs up without an answer.
      socket.shutdown(testing::Tcp::socket::shutdown_both);
      return;
    }
    net::write(socket, net::buffer(text));
    drain(socket);
  };
}

// The blank line that ends the header is added directly after `extraFields`, so each extra field
// must bring its own line ending, as in "Sec-WebSocket-Protocol: other\r\n". Without it the header
// block would never be terminated.
std::string switchingAnswer(const Request& request, std::string_view extraFields = "") {
  return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
         acceptKeyFor(std::string(request[http::field::sec_websocket_key])) + "\r\n" + std::string(extraFields) +
         "\r\n";
}

// Runs `body` on a thread of its own and returns once it has had time to
// reach the wait it is meant to block in. Only for waits on which nothing is
// due meanwhile, so that the pause cannot change their outcome.
template <class Body>
auto whileWaiting(Body body) {
  // The promise shows only that the thread is running. It cannot show that `body` has reached its
  // wait, which is what the pause below is for.
  std::promise<void> started;
  auto ready = started.get_future();
  // The future of an async launch blocks in its destructor until the thread is done. A test that
  // returns early therefore still waits for `body`, and locals declared before the future stay
  // valid for the references `body` holds. An exception from `body` comes out of get().
  auto result = std::async(std::launch::async, [body = std::move(body), started = std::move(started)]() mutable {
    started.set_value();
    return body();
  });
  ready.wait();
  std::this_thread::sleep_for(100ms);
  return result;
}

// GoogleTest builds a new fixture for each test, so no test sees a transport that another one has
// used.
class WebSocketTransportTest : public ::testing::Test {
 protected:
  std::shared_ptr<PlatformWebSocket> connect(const std::string& uri, std::int32_t maximumMessageBytes = 1 << 20,
                                             std::vector<PlatformHttpHeader> headers = {},
                                             std::vector<std::string> subprotocols = {}) {
    // Five seconds bound the handshake only; each later send or receive brings its own control.
    return transport_.connect(uri, headers, subprotocols, maximumMessageBytes, within(5s));
  }

  JdkWebSocketTransport transport_;
};

// ---- Connecting.

TEST_F(WebSocketTransportTest, ConnectRefusesBadRequestsBeforeAnythingReachesTheServer) {
  // This server is here to be counted: each case below must fail before a connection is accepted.
  LoopbackServer server(webSocketSession(testing::echo));
  const std::string uri = server.uri();
  struct Case {
    std::string name;
    std::string uri;
    std::vector<PlatformHttpHeader> headers;
    std::vector<std::string> subprotocols;
    std::int32_t maximumMessageBytes;
    OperationControl control;
    WebSocketFailure kind;
    std::string message;
  };
  const OperationControl fine = within(5s);
  // Zero is already outside the accepted range, so this control is refused as a bad request and
  // not reported as a timeout.
  const OperationControl zero([] { return false; }, PlatformDuration(0, 0));
  // The timeout is valid, so the only thing that can stop this connect is the signal.
  const OperationControl cancelled([] { return true; }, PlatformDuration(5, 0));
  // Each case breaks one rule, except "zero timeout first", which breaks two: both its timeout and
  // its limit are zero. The expected message names the timeout, which pins the order of the two
  // checks. Header names come back in the caller's spelling, so "host" is reported in lower case.
  const Case cases[] = {
      {"zero limit", uri, {}, {}, 0, fine, WebSocketFailure::INVALID_REQUEST, "maximumMessageBytes must be positive"},
      {"negative limit",
       uri,
       {},
       {},
       -1,
       fine,
       WebSocketFailure::INVALID_REQUEST,
       "maximumMessageBytes must be positive"},
      {"zero timeout first", uri, {}, {}, 0, zero, WebSocketFailure::INVALID_REQUEST, "timeout must be positive"},
      {"cancelled", uri, {}, {}, 10, cancelled, WebSocketFailure::CANCELLED, "WebSocket operation cancelled"},
      {"protocol header",
       uri,
       {{"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}},
       {},
       10,
       fine,
       WebSocketFailure::INVALID_REQUEST,
       "restricted header name: \"Sec-WebSocket-Key\""},
      {"host header",
       uri,
       {{"host", "elsewhere"}},
       {},
       10,
       fine,
       WebSocketFailure::INVALID_REQUEST,
       "restricted header name: \"host\""},
      {"split value",
       uri,
       {{"X-Token", "a\r\nX-Injected: 1"}},
       {},
       10,
       fine,
       WebSocketFailure::INVALID_REQUEST,
       "illegal value for header \"X-Token\""},
      {"scheme",
       server.uri("/", "http"),
       {},
       {},
       10,
       fine,
       WebSocketFailure::INVALID_REQUEST,
       "invalid URI scheme: http"},
      {"fragment", uri + "#f", {}, {}, 10, fine, WebSocketFailure::INVALID_REQUEST, "URI must not contain a fragment"},
      {"repeated subprotocol",
       uri,
       {},
       {"a", "a"},
       10,
       fine,
       WebSocketFailure::INVALID_REQUEST,
       "duplicate subprotocol: a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto failure =
        failureFrom([&] { transport_.connect(c.uri, c.headers, c.subprotocols, c.maximumMessageBytes, c.control); });
    expectFailure(failure, WebSocketOperation::CONNECT, c.kind, c.message);
    if (failure) {
      // The failure carries the URI exactly as passed, even when the URI is what was refused, such
      // as the one ending in "#f".
      EXPECT_EQ(failure->uri(), c.uri);
    }
  }
  // Checked once after the loop, so a connection made by any of the cases shows up here.
  EXPECT_EQ(server.accepted(), 0);
}

TEST_F(WebSocketTransportTest, ConnectFailuresAreClassifiedByKind) {
  // Bound but not listening: connection attempts are refused.
  net::io_context io;
  // This socket has to stay open until the cases have run. While it holds the port, no other
  // program can start listening there and turn the refusal into a connection.
  testing::Tcp::socket idle(io);
  idle.open(testing::Tcp::v4());
  idle.bind(testing::Tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), 0));
  // Binding to port 0 lets the system choose a port, so the real number has to be read back from
  // the socket.
  const std::string refused = "ws://127.0.0.1:" + std::to_string(idle.local_endpoint().port()) + "/";

  LoopbackServer declined(
      rawAnswer([](const Request&) { return std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"); }));
  // The accept value is a constant, where switchingAnswer derives it from the request's key. All
  // else in the answer is a proper switch, so the value alone must make the handshake fail.
  LoopbackServer badAccept(rawAnswer([](const Request&) {
    return std::string(
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
  }));
  // The client offers no extensions, so any extension in the answer is one it never asked for.
  // This server names a registered extension and the next one an unknown name; both must be
  // refused.
  LoopbackServer extension(webSocketSession(testing::echo, {{"Sec-WebSocket-Extensions", "permessage-deflate"}}));
  LoopbackServer extensionRaw(rawAnswer(
      [](const Request& request) { return switchingAnswer(request, "Sec-WebSocket-Extensions: x-custom\r\n"); }));
  // The matching case offers "chat", so a subprotocol is negotiated, but the server picks one that
  // is not on the list.
  LoopbackServer unofferedProtocol(
      rawAnswer([](const Request& request) { return switchingAnswer(request, "Sec-WebSocket-Protocol: other\r\n"); }));
  LoopbackServer garbage(rawAnswer([](const Request&) { return std::string("NOT HTTP AT ALL\r\n\r\n"); }));
  // The empty string makes rawAnswer shut the socket down after reading the request.
  LoopbackServer hangsUp(rawAnswer([](const Request&) { return std::string(); }));

  struct Case {
    std::string name;
    std::string uri;
    std::vector<std::string> subprotocols;
    WebSocketFailure kind;
  };
  // The kinds follow how far the attempt got. CONNECT means the TCP connection was refused,
  // HANDSHAKE means that something was answered but was not an acceptable switch, and IO covers a
  // name that does not resolve and a peer that leaves without answering. The .invalid domain is
  // reserved, so it has no address.
  const Case cases[] = {
      {"refused", refused, {}, WebSocketFailure::CONNECT},
      {"unresolvable host", "ws://nonexistent.invalid/", {}, WebSocketFailure::IO},
      {"status 404", declined.uri(), {}, WebSocketFailure::HANDSHAKE},
      {"wrong accept key", badAccept.uri(), {}, WebSocketFailure::HANDSHAKE},
      {"extension answered", extension.uri(), {}, WebSocketFailure::HANDSHAKE},
      {"unknown extension answered", extensionRaw.uri(), {}, WebSocketFailure::HANDSHAKE},
      {"subprotocol not offered", unofferedProtocol.uri(), {"chat"}, WebSocketFailure::HANDSHAKE},
      {"not an HTTP answer", garbage.uri(), {}, WebSocketFailure::HANDSHAKE},
      {"hangs up", hangsUp.uri(), {}, WebSocketFailure::IO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No control or header varies between the cases; the default headers are passed only to reach
    // the subprotocol argument.
    auto failure = failureFrom([&] { connect(c.uri, 1024, {}, c.subprotocols); });
    expectFailure(failure, WebSocketOperation::CONNECT, c.kind);
    if (failure) {
      // Every one of these failures wraps an underlying error, unlike the refusals of the previous
      // test, for which no cause is asked.
      EXPECT_NE(failure->cause(), nullptr);
    }
  }
  // The failure names the status the server gave.
  auto failure = failureFrom([&] { connect(declined.uri()); });
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->messageText().find("404"), std::string::npos) << failure->messageText();
}

TEST_F(WebSocketTransportTest, AHandshakeThatOutlastsTheDeadlineTimesOut) {
  // TCP connects at once and the request is read, but no answer is ever written, so only the
  // deadline can end the connect.
  LoopbackServer silent([](testing::Tcp::socket& socket) { drain(socket); });
  auto started = std::chrono::steady_clock::now();
  auto failure = failureFrom([&] { transport_.connect(silent.uri(), {}, {}, 1024, within(200ms)); });
  expectFailure(failure, WebSocketOperation::CONNECT, WebSocketFailure::TIMEOUT, "WebSocket operation timed out");
  // The bound is far above the 200ms limit to allow for a slow machine, yet low enough to show
  // that connect did not go on waiting for the server.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

TEST_F(WebSocketTransportTest, TheHandshakeCarriesTheCallersHeadersAndSubprotocolsInOrder) {
  // Declared before the server, and so destroyed after it, because the session holds a reference
  // to it. It can be set once only, so this server may take just one connection.
  std::promise<Request> seen;
  LoopbackServer server(webSocketSession(
      [&](ServerStream& stream, const Request& request) {
        seen.set_value(request);
        testing::echo(stream, request);
      },
      {{"Sec-WebSocket-Protocol", "relay.v2"}}));
  auto socket =
      connect(server.uri("/relay?device=7"), 1024,
              {{"Authorization", "Bearer t"}, {"X-Repeated", "1"}, {"X-Repeated", "2"}}, {"relay.v1", "relay.v2"});
  // Waits until the session has handed over the request; it runs on the server's side and may lag
  // behind connect's return.
  Request request = seen.get_future().get();
  EXPECT_EQ(request.target(), "/relay?device=7");
  EXPECT_EQ(request[http::field::host], "127.0.0.1:" + std::to_string(server.port()));
  EXPECT_EQ(request[http::field::authorization], "Bearer t");
  std::vector<std::string> repeated;
  // Indexing the request by name gives only the first matching field. Walking through the fields
  // shows that both values were sent as separate headers and in the caller's order.
  for (const auto& field : request) {
    if (field.name_string() == "X-Repeated") repeated.emplace_back(field.value());
  }
  EXPECT_EQ(repeated, (std::vector<std::string>{"1", "2"}));
  // The offers travel in one header in the caller's order, which is the order of preference in the
  // protocol, although the server picks the second.
  EXPECT_EQ(request[http::field::sec_websocket_protocol], "relay.v1, relay.v2");
  // Counting tells an absent field from an empty one, which indexing would not: neither extensions
  // nor a User-Agent may be sent unasked.
  EXPECT_EQ(request.count(http::field::sec_websocket_extensions), 0u);
  EXPECT_EQ(request.count(http::field::user_agent), 0u);

  socket->sendText("hello", within(2s));
  EXPECT_EQ(textOf(socket->receive(within(2s))), "hello");
  socket->close();
}

TEST_F(WebSocketTransportTest, WithoutExtrasTheHandshakeOffersNoSubprotocol) {
  std::promise<Request> seen;
  LoopbackServer server(webSocketSession([&](ServerStream& stream, const Request& request) {
    seen.set_value(request);
    testing::echo(stream, request);
  }));
  auto socket = connect(server.uri());
  Request request = seen.get_future().get();
  // With no subprotocols the field has to be absent; an empty list is not a valid value for it.
  EXPECT_EQ(request.count(http::field::sec_websocket_protocol), 0u);
  EXPECT_EQ(request.target(), "/");
}

// ---- Messages.

TEST_F(WebSocketTransportTest, EchoesTextBinaryAndEmptyMessages) {
  LoopbackServer server(webSocketSession(testing::echo));
  auto socket = connect(server.uri(), 1 << 20);

  socket->sendText("caf\xC3\xA9", within(2s));
  EXPECT_EQ(textOf(socket->receive(within(2s))), "caf\xC3\xA9");

  socket->sendText("", within(2s));
  EXPECT_EQ(textOf(socket->receive(within(2s))), "");

  // Larger than one read of the client, so it arrives in several parts.
  ByteArray large(200'000);
  // The bytes run through all 256 values before they repeat, because 7 is odd: index 37 gives 259,
  // stored as 3. A lost, doubled or swapped part thus shifts the pattern and fails the comparison,
  // unless the shift is a multiple of 256.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7);
  socket->sendBinary(large, within(5s));
  auto event = socket->receive(within(5s));
  // Fatal, because the cast on the following line is valid only for a Binary event.
  ASSERT_EQ(event->kind(), WebSocketEvent::Kind::Binary);
  EXPECT_EQ(static_cast<const WebSocketEvent::Binary&>(*event).data(), large);

  // An empty binary message must still arrive as an event of its own kind, neither dropped nor
  // turned into text.
  socket->sendBinary({}, within(2s));
  event = socket->receive(within(2s));
  ASSERT_EQ(event->kind(), WebSocketEvent::Kind::Binary);
  EXPECT_TRUE(static_cast<const WebSocketEvent::Binary&>(*event).data().empty());
}

TEST_F(WebSocketTransportTest, FragmentsAreAssembledEvenWhenTheySplitACharacter) {
  // A frame starts with a byte holding the final bit (0x80) and the opcode, then the payload
  // length. 0x01 opens a text message without ending it, and 0x80 is the continuation that ends
  // it. Neither half of the character is valid UTF-8 alone, so validation has to span the frames.
  LoopbackServer server(webSocketSession([](ServerStream& stream, const Request&) {
    // "é" split between a first text frame and its continuation, then a
    // binary message in three fragments.
    writeRaw(stream, std::string("\x01\x01\xC3", 3) + std::string("\x80\x01\xA9", 3));
    // The explicit length is needed because the middle header contains a zero byte, at which a
    // plain literal would end. The literal is cut up because a hex escape takes in all hex digits
    // that follow: "\x01a" would be read as one escape.
    writeRaw(stream, std::string("\x02\x01"
                                 "a"
                                 "\x00\x01"
                                 "b"
                                 "\x80\x01"
                                 "c",
                                 9));
    drain(stream.next_layer());
  }));
  auto socket = connect(server.uri(), 16);
  EXPECT_EQ(textOf(socket->receive(within(2s))), "\xC3\xA9");
  auto event = socket->receive(within(2s));
  ASSERT_EQ(event->kind(), WebSocketEvent::Kind::Binary);
  EXPECT_EQ(static_cast<const WebSocketEvent::Binary&>(*event).data(), bytes("abc"));
}

TEST_F(WebSocketTransportTest, AnIncomingMessageOfExactlyTheLimitIsDeliveredAndOneByteMoreFailsTheConnection) {
  // Ten UTF-8 bytes in five UTF-16 units, then eleven bytes.
  const std::string exactly = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
  const std::string over = exactly + "x";
  // Holds how many bytes the client sent after the handshake, up to the end of the connection. A
  // promise can be set once only, so a new one is put in place before each connect.
  std::promise<std::size_t> afterFailure;
  LoopbackServer server(webSocketSession([&](ServerStream& stream, const Request& request) {
    // Beast then writes each message as a single frame, so these two paths test the limit on whole
    // frames and "/fragments" tests it on the sum.
    stream.auto_fragment(false);
    std::string target(request.target());
    stream.text(target != "/binary");
    // The pieces hold 4, 4 and 3 bytes. After the second the total is 8 and still allowed; the
    // third takes it to 11, over the limit of 10. With three headers of two bytes each that makes
    // the 17 bytes given as length.
    if (target == "/fragments") {
      // Within the limit piece by piece, over it in all.
      writeRaw(stream, std::string("\x01\x04"
                                   "abcd"
                                   "\x00\x04"
                                   "efgh"
                                   "\x80\x03"
                                   "ijk",
                                   17));
    } else {
      stream.write(net::buffer(exactly));
      stream.write(net::buffer(over));
    }
    // The client aborts: no Close frame arrives.
    afterFailure.set_value(drain(stream.next_layer()));
  }));

  for (std::string path : {"/text", "/binary"}) {
    SCOPED_TRACE(path);
    afterFailure = {};
    // A limit of 10 tells bytes from characters: the second text is only six characters long but
    // eleven bytes, and must be refused.
    auto socket = connect(server.uri(path), 10);
    auto first = socket->receive(within(2s));
    if (path == "/text") {
      EXPECT_EQ(textOf(first), exactly);
    } else {
      ASSERT_EQ(first->kind(), WebSocketEvent::Kind::Binary);
      EXPECT_EQ(static_cast<const WebSocketEvent::Binary&>(*first).data(), bytes(exactly));
    }
    // The failure sticks: each later receive reports the same kind and text, not a plain CLOSED.
    for (int i = 0; i < 3; ++i) {
      expectFailure(failureFrom([&] { socket->receive(within(2s)); }), WebSocketOperation::RECEIVE,
                    WebSocketFailure::MESSAGE_TOO_LARGE, "WebSocket message exceeds maximumMessageBytes");
    }
    // Zero bytes means that the client ended the connection without a Close frame. The wait also
    // keeps the next round from replacing the promise before this session has set it.
    EXPECT_EQ(afterFailure.get_future().get(), 0u);
  }

  afterFailure = {};
  auto socket = connect(server.uri("/fragments"), 10);
  expectFailure(failureFrom([&] { socket->receive(within(2s)); }), WebSocketOperation::RECEIVE,
                WebSocketFailure::MESSAGE_TOO_LARGE);
  EXPECT_EQ(afterFailure.get_future().get(), 0u);
}

TEST_F(WebSocketTransportTest, AnOutgoingMessageOverTheLimitIsRefusedAndNothingIsSent) {
  LoopbackServer server(webSocketSession(testing::echo));
  // The text below passes a limit of 4 when counted in units (3) but not in bytes (6), so its
  // refusal shows that bytes are counted.
  auto socket = connect(server.uri(), 4);
  // Three UTF-16 units but six UTF-8 bytes.
  expectFailure(failureFrom([&] { socket->sendText("\xC3\xA9\xC3\xA9\xC3\xA9", within(2s)); }),
                WebSocketOperation::SEND, WebSocketFailure::MESSAGE_TOO_LARGE,
                "WebSocket message exceeds maximumMessageBytes");
  expectFailure(failureFrom([&] { socket->sendBinary(bytes("12345"), within(2s)); }), WebSocketOperation::SEND,
                WebSocketFailure::MESSAGE_TOO_LARGE);
  // The limit is checked before the control: even a spent control reports the size.
  expectFailure(failureFrom([&] {
                  // This control is both expired and cancelled. Were it looked at first, the
                  // failure would be of another kind.
                  socket->sendBinary(bytes("12345"), OperationControl([] { return true; }, PlatformDuration(0, 0)));
                }),
                WebSocketOperation::SEND, WebSocketFailure::MESSAGE_TOO_LARGE);

  // Still open, and the first message the server echoes is the next one sent.
  socket->sendText("\xC3\xA9\xC3\xA9", within(2s));
  // Four bytes, exactly the limit, so this also shows that the limit itself is allowed when
  // sending.
  EXPECT_EQ(textOf(socket->receive(within(2s))), "\xC3\xA9\xC3\xA9");
}

TEST_F(WebSocketTransportTest, MalformedTextIsRefusedWithoutClosingTheConnection) {
  LoopbackServer server(webSocketSession(testing::echo));
  auto socket = connect(server.uri());
  // These bytes encode a surrogate, U+D800, which UTF-8 does not allow. The refusal is the
  // caller's error and happens before sending, so the connection stays usable for the next
  // message.
  expectFailure(failureFrom([&] { socket->sendText("\xED\xA0\x80", within(2s)); }), WebSocketOperation::SEND,
                WebSocketFailure::INVALID_REQUEST);
  socket->sendText("ok", within(2s));
  EXPECT_EQ(textOf(socket->receive(within(2s))), "ok");
}

TEST_F(WebSocketTransportTest, PeerProtocolViolationsFailTheConnection) {
  // In the first frame 0xC3 calls for a continuation byte from 0x80 to 0xBF, and 0x28 is not one.
  // In the second, 0xC1 is the final bit, the text opcode and the reserved bit 0x40.
  LoopbackServer server(webSocketSession([](ServerStream& stream, const Request& request) {
    if (request.target() == "/utf8") {
      writeRaw(stream, std::string("\x81\x02\xC3\x28", 4));
    } else {
      // A reserved bit without a negotiated extension.
      writeRaw(stream, std::string("\xC1\x01x", 3));
    }
    drain(stream.next_layer());
  }));
  for (std::string path : {"/utf8", "/reserved"}) {
    SCOPED_TRACE(path);
    auto socket = connect(server.uri(path));
    expectFailure(failureFrom([&] { socket->receive(within(2s)); }), WebSocketOperation::RECEIVE,
                  WebSocketFailure::PROTOCOL);
    // Asked again, the connection still gives the violation as the reason and not just that it is
    // closed.
    expectFailure(failureFrom([&] { socket->receive(within(2s)); }), WebSocketOperation::RECEIVE,
                  WebSocketFailure::PROTOCOL);
  }
}

TEST_F(WebSocketTransportTest, APeerThatDropsTheConnectionFailsTheReceiveWithIo) {
  // Both directions end with no Close frame first. That is a broken connection, so no Closed event
  // is delivered.
  LoopbackServer server(webSocketSession(
      [](ServerStream& stream, const Request&) { stream.next_layer().shutdown(testing::Tcp::socket::shutdown_both); }));
  auto socket = connect(server.uri());
  expectFailure(failureFrom([&] { socket->receive(within(2s)); }), WebSocketOperation::RECEIVE, WebSocketFailure::IO);
}

// ---- Receiving.

TEST_F(WebSocketTransportTest, AReceiveThatTimesOutLeavesTheNextMessageForTheNextReceive) {
  // The server writes only after it has read "go". Nothing can therefore arrive during the first
  // receive, and its timeout does not depend on speed.
  LoopbackServer server(webSocketSession([](ServerStream& stream, const Request&) {
    beast::flat_buffer go;
    stream.read(go);
    stream.text(true);
    stream.write(net::buffer(std::string("late")));
    drain(stream.next_layer());
  }));
  auto socket = connect(server.uri());
  // Giving up on a receive must end only the wait. If it also ended the reading beneath it, the
  // message sent afterwards would be lost.
  expectFailure(failureFrom([&] { socket->receive(within(20ms)); }), WebSocketOperation::RECEIVE,
                WebSocketFailure::TIMEOUT, "WebSocket operation timed out");
  socket->sendText("go", within(2s));
  // Let the message arrive while nobody receives.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(textOf(socket->receive(within(2s))), "late");
}

TEST_F(WebSocketTransportTest, ASecondConcurrentReceiveIsBusyAndTheFirstGoesOnWaiting) {
  LoopbackServer server(webSocketSession(testing::echo));
  auto socket = connect(server.uri());
  // Has to be waiting before the second receive starts, or the two could swap roles and the wrong
  // one would be refused.
  auto first = whileWaiting([&] { return socket->receive(within(10s)); });
  expectFailure(failureFrom([&] { socket->receive(within(2s)); }), WebSocketOperation::RECEIVE, WebSocketFailure::BUSY,
                "Only one receive operation may be active");
  // The refused call must not have taken the first one's place: the echo of this message has to
  // reach the receive that was already waiting.
  socket->sendText("for the first", within(2s));
  EXPECT_EQ(textOf(first.get()), "for the first");
}

TEST_F(WebSocketTransportTest, ThePeersCloseIsDeliveredAndRepeated) {
  // The bare frame is the Close opcode with the final bit (0x88) and a length of zero.
  LoopbackServer server(webSocketSession([](ServerStream& stream, const Request& request) {
    if (request.target() == "/bare") {
      // A Close frame without a status code.
      writeRaw(stream, std::string("\x88\x00", 2));
    } else {
      stream.close(ws::close_reason(ws::close_code::normal, "bye"));
    }
    drain(stream.next_layer());
  }));
  struct Case {
    std::string path;
    std::int32_t code;
    std::string reason;
  };
  // 1005 is the code RFC 6455 sets aside for a Close that carried no status. It never travels in a
  // frame, so the client has to supply it.
  for (const Case& c : {Case{"/normal", 1000, "bye"}, Case{"/bare", 1005, ""}}) {
    SCOPED_TRACE(c.path);
    auto socket = connect(server.uri(c.path));
    // The Close is a lasting state and not a one-time event: each further receive returns it again
    // with the same code and reason.
    for (int i = 0; i < 3; ++i) {
      auto event = socket->receive(within(2s));
      ASSERT_EQ(event->kind(), WebSocketEvent::Kind::Closed);
      EXPECT_EQ(static_cast<const WebSocketEvent::Closed&>(*event).code(), c.code);
      EXPECT_EQ(static_cast<const WebSocketEvent::Closed&>(*event).reason(), c.reason);
    }
    // The client has answered the Close; a send is refused as output on a closed connection.
    expectFailure(failureFrom([&] { socket->sendText("late", within(2s)); }), WebSocketOperation::SEND,
                  WebSocketFailure::IO);
    // The order of the two sends matters. The first finds the output already closed and fails with
    // IO; from then on the socket itself counts as closed, and later sends say so.
    expectFailure(failureFrom([&] { socket->sendText("later", within(2s)); }), WebSocketOperation::SEND,
                  WebSocketFailure::CLOSED, "WebSocket is closed");
  }
}

TEST_F(WebSocketTransportTest, CloseWakesAWaitingReceiveAndSendsNoCloseFrame) {
  // Takes the number of bytes that arrive after the handshake, once the client's side has ended.
  // Declared before the server because the session refers to it.
  std::promise<std::size_t> received;
  LoopbackServer server(
      webSocketSession([&](ServerStream& stream, const Request&) { received.set_value(drain(stream.next_layer())); }));
  auto socket = connect(server.uri());
  // The receive could wait ten seconds, so it is close() that ends it and not its own deadline.
  auto waiting = whileWaiting([&] { return failureFrom([&] { socket->receive(within(10s)); }); });
  socket->close();
  expectFailure(waiting.get(), WebSocketOperation::RECEIVE, WebSocketFailure::CLOSED, "WebSocket is closed");
  // Closing twice is allowed and changes nothing.
  socket->close();
  expectFailure(failureFrom([&] { socket->sendText("x", within(2s)); }), WebSocketOperation::SEND,
                WebSocketFailure::CLOSED, "WebSocket is closed");
  expectFailure(failureFrom([&] { socket->receive(within(2s)); }), WebSocketOperation::RECEIVE,
                WebSocketFailure::CLOSED, "WebSocket is closed");
  // Not a byte after the handshake: in particular no Close frame.
  EXPECT_EQ(received.get_future().get(), 0u);
}

TEST_F(WebSocketTransportTest, DroppingAConnectionWithoutClosingItReleasesTheSocket) {
  std::promise<std::size_t> received;
  LoopbackServer server(
      webSocketSession([&](ServerStream& stream, const Request&) { received.set_value(drain(stream.next_layer())); }));
  auto socket = connect(server.uri());
  // This is the only reference the test holds, so dropping it must destroy the connection and end
  // the TCP stream, which lets the session's drain return.
  socket.reset();
  auto drained = received.get_future();
  // A bounded wait, so that a socket kept open is reported as a failed assertion at this point.
  ASSERT_EQ(drained.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(drained.get(), 0u);
}

TEST_F(WebSocketTransportTest, InterruptionAndCancellationEndAWaitingReceive) {
  LoopbackServer server(webSocketSession(testing::echo));
  auto socket = connect(server.uri());

  // The handle names the thread that asks for it, so the waiting thread has to fetch its own and
  // pass it over before it starts to receive.
  std::promise<core::InterruptHandle> handle;
  auto thread = handle.get_future();
  auto interrupted = whileWaiting([&] {
    handle.set_value(core::currentInterruptHandle());
    auto failure = failureFrom([&] { socket->receive(within(10s)); });
    // Read on the interrupted thread, because the flag belongs to the thread that asks. It must
    // still be set, so that code further up that thread can see the interruption too.
    return std::pair{failure, core::interruption::isSet()};
  });
  thread.get().interrupt();
  auto [failure, flagStillSet] = interrupted.get();
  expectFailure(failure, WebSocketOperation::RECEIVE, WebSocketFailure::CANCELLED, "WebSocket operation interrupted");
  ASSERT_TRUE(failure);
  // The cast gives null for a missing cause as well as for one of another type, so both fail here.
  EXPECT_NE(dynamic_cast<const core::InterruptionFailure*>(failure->cause().get()), nullptr);
  EXPECT_TRUE(flagStillSet);

  std::atomic<bool> stop{false};
  // Nothing wakes the receive when `stop` changes. It ends only because the signal is asked again
  // during the wait.
  auto cancelled =
      whileWaiting([&] { return failureFrom([&] { socket->receive(within(10s, [&] { return stop.load(); })); }); });
  stop = true;
  expectFailure(cancelled.get(), WebSocketOperation::RECEIVE, WebSocketFailure::CANCELLED,
                "WebSocket operation cancelled");

  // An interrupted thread fails before waiting and keeps its flag.
  auto early = std::async(std::launch::async, [&] {
                 // Set on a thread of its own, which ends with its flag, so the test's thread is
                 // not left interrupted for the calls below. The expected text also differs:
                 // "cancelled" here, "interrupted" for a receive that was already waiting.
                 core::interruption::set();
                 auto received = failureFrom([&] { socket->receive(within(10s)); });
                 return std::pair{received, core::interruption::isSet()};
               }).get();
  expectFailure(early.first, WebSocketOperation::RECEIVE, WebSocketFailure::CANCELLED, "WebSocket operation cancelled");
  EXPECT_TRUE(early.second);

  // None of these touched the connection.
  socket->sendText("still open", within(2s));
  // Three receives were given up on this socket, and the next message must still arrive whole and
  // first.
  EXPECT_EQ(textOf(socket->receive(within(2s))), "still open");
}

// ---- Pings.

TEST_F(WebSocketTransportTest, APeersPingIsAnsweredWithoutAnEvent) {
  LoopbackServer server(webSocketSession([](ServerStream& stream, const Request&) {
    std::string pongs;
    // Beast calls this from inside read, for the control frames it meets on the way to a message.
    // The payload is a view that is valid only during the call, so it is copied.
    stream.control_callback([&](ws::frame_type kind, beast::string_view payload) {
      // The brackets make the number of answers visible: two would read "[hb][hb]", none would
      // leave the list empty.
      if (kind == ws::frame_type::pong) pongs += "[" + std::string(payload) + "]";
    });
    stream.ping(ws::ping_data("hb"));
    stream.text(true);
    stream.write(net::buffer(std::string("after the ping")));
    beast::flat_buffer done;
    stream.read(done);  // the Pong arrives during this read
    stream.write(net::buffer("pongs " + pongs));
    drain(stream.next_layer());
  }));
  auto socket = connect(server.uri());
  // The Ping was sent before this text, so getting the text first shows that the Ping produced no
  // event.
  EXPECT_EQ(textOf(socket->receive(within(2s))), "after the ping");
  socket->sendText("done", within(2s));
  EXPECT_EQ(textOf(socket->receive(within(2s))), "pongs [hb]");
}

// The caller that waited last runs the I/O only while it waits: a Ping that
// arrives while nobody waits is answered by the client's own thread, before
// the caller's next message goes out.
TEST_F(WebSocketTransportTest, APingWhileNobodyWaitsIsAnsweredBeforeTheNextCall) {
  LoopbackServer server(webSocketSession([](ServerStream& stream, const Request&) {
    // Waiting for "start" makes the Ping follow a completed call of the client, not the handshake.
    beast::flat_buffer start;
    stream.read(start);
    bool answered = false;
    // Frames are handled in the order they arrive, so `answered` is true after the second read
    // only if the Pong came ahead of "done".
    stream.control_callback([&](ws::frame_type kind, beast::string_view) {
      if (kind == ws::frame_type::pong) answered = true;
    });
    stream.ping(ws::ping_data("idle"));
    beast::flat_buffer next;
    stream.read(next);  // sent after a pause in which the client made no call
    stream.text(true);
    stream.write(net::buffer(std::string(answered ? "answered while idle" : "answered late")));
    drain(stream.next_layer());
  }));
  auto socket = connect(server.uri());
  socket->sendText("start", within(2s));
  // The idle time in which the Ping must arrive and be answered without any call from this thread.
  std::this_thread::sleep_for(300ms);
  socket->sendText("done", within(2s));
  EXPECT_EQ(textOf(socket->receive(within(2s))), "answered while idle");
}

TEST_F(WebSocketTransportTest, OurPingsYieldPongEventsAndAnOversizedPingLeavesTheConnectionOpen) {
  LoopbackServer server(webSocketSession(testing::echo));
  auto socket = connect(server.uri());
  // Covers the range a control frame may carry: from nothing up to 125 bytes, the most the
  // protocol allows.
  for (std::size_t size : {0u, 3u, 125u}) {
    SCOPED_TRACE(size);
    ByteArray payload(size, static_cast<std::uint8_t>('p'));
    // Beast answers a Ping while the echo session reads, returning the same payload, so the Pong
    // can be compared with what was sent.
    socket->ping(payload, within(2s));
    auto event = socket->receive(within(2s));
    ASSERT_EQ(event->kind(), WebSocketEvent::Kind::Pong);
    EXPECT_EQ(static_cast<const WebSocketEvent::Pong&>(*event).data(), payload);
  }
  // One byte over the largest payload. It is refused as a bad request under SEND, and the
  // connection goes on working.
  expectFailure(failureFrom([&] { socket->ping(ByteArray(126, 1), within(2s)); }), WebSocketOperation::SEND,
                WebSocketFailure::INVALID_REQUEST);
  socket->sendText("open", within(2s));
  EXPECT_EQ(textOf(socket->receive(within(2s))), "open");
}

TEST_F(WebSocketTransportTest, APongAndAMessageInOneReadArriveInOrder) {
  LoopbackServer server(webSocketSession([](ServerStream& stream, const Request&) {
    // Three frames in one write, 3 + 4 + 3 = 10 bytes: a Pong "p" (0x8A), a complete text "hi"
    // (0x81) and a Pong "q". Nobody sent a Ping, so these Pongs are unsolicited and still become
    // events. Each receive must take exactly one of them and leave the rest.
    writeRaw(stream, std::string("\x8A\x01p\x81\x02hi\x8A\x01q", 10));
    drain(stream.next_layer());
  }));
  auto socket = connect(server.uri());
  auto pong = socket->receive(within(2s));
  ASSERT_EQ(pong->kind(), WebSocketEvent::Kind::Pong);
  EXPECT_EQ(static_cast<const WebSocketEvent::Pong&>(*pong).data(), bytes("p"));
  EXPECT_EQ(textOf(socket->receive(within(2s))), "hi");
  auto last = socket->receive(within(2s));
  ASSERT_EQ(last->kind(), WebSocketEvent::Kind::Pong);
  EXPECT_EQ(static_cast<const WebSocketEvent::Pong&>(*last).data(), bytes("q"));
}

// ---- Sending.

TEST_F(WebSocketTransportTest, SendDeadlinesBeforeAndAfterTheSendStarted) {
  // Tells the test that the large send is under way, and `release` later lets the session go.
  std::promise<void> dataArriving;
  std::promise<void> release;
  auto released = release.get_future().share();
  LoopbackServer server(webSocketSession([&](ServerStream& stream, const Request&) {
    char first[1];
    // One byte is proof enough that the client has begun to write its frame.
    net::read(stream.next_layer(), net::buffer(first));
    dataArriving.set_value();
    // Read nothing more, so the client's send stalls in flight.
    released.wait();
  }));
  // The session must end before the server stops, whatever the outcome.
  struct Release {
    // Declared after the server, so its destructor runs first and the session is released before
    // the server is destroyed, also when a fatal assertion leaves the test early.
    std::promise<void>& promise;
    ~Release() { promise.set_value(); }
  } releaseAtEnd{release};
  // 32 MiB, far more than socket buffers usually hold, so the send cannot finish while the server
  // reads nothing. It is also the connection's limit, which a message of exactly this size is
  // allowed to reach.
  constexpr std::int32_t kLarge = 32 << 20;
  auto socket = connect(server.uri(), kLarge);

  auto stalled = std::async(std::launch::async, [&] {
    // The 1500ms have to outlast the two short calls below, 100ms and 20ms, which need this send
    // still in flight.
    return failureFrom([&] { socket->sendBinary(ByteArray(kLarge, 7), within(1500ms)); });
  });
  // Without this wait the small send could get the lock first and succeed.
  ASSERT_EQ(dataArriving.get_future().wait_for(5s), std::future_status::ready);

  // The send lock is held by the stalled send: this one never starts.
  expectFailure(failureFrom([&] { socket->sendText("small", within(100ms)); }), WebSocketOperation::SEND,
                WebSocketFailure::TIMEOUT, "WebSocket operation timed out");
  // ...and leaves the connection open.
  expectFailure(failureFrom([&] { socket->receive(within(20ms)); }), WebSocketOperation::RECEIVE,
                WebSocketFailure::TIMEOUT);

  // The send that timed out in flight closes the connection.
  expectFailure(stalled.get(), WebSocketOperation::SEND, WebSocketFailure::TIMEOUT, "WebSocket operation timed out");
  // Compare the small send, whose timeout left the connection open because nothing had been
  // written. Here part of a frame is already out, and any further message would be read by the
  // peer as the rest of it.
  expectFailure(failureFrom([&] { socket->receive(within(2s)); }), WebSocketOperation::RECEIVE,
                WebSocketFailure::CLOSED, "WebSocket is closed");
  expectFailure(failureFrom([&] { socket->sendText("x", within(2s)); }), WebSocketOperation::SEND,
                WebSocketFailure::CLOSED);
}

TEST_F(WebSocketTransportTest, OneReceiveAndOneSendRunAtTheSameTime) {
  LoopbackServer server(webSocketSession(testing::echo));
  auto socket = connect(server.uri());
  // Already waiting when the send starts. If the two excluded each other, the send would time out,
  // since only its own echo can end this receive.
  auto receiving = whileWaiting([&] { return socket->receive(within(5s)); });
  socket->sendText("crossing", within(2s));
  EXPECT_EQ(textOf(receiving.get()), "crossing");
}

// ---- The transport.

TEST(WebSocketTransportFactory, TheClientIsMadeOnceFromTheFactory) {
  // An empty function is refused by the constructor itself, before any connect.
  EXPECT_THROW({ JdkWebSocketTransport refused{JdkWebSocketTransport::ClientFactory{}}; }, core::NullPointerFailure);

  LoopbackServer server(webSocketSession(testing::echo));
  int made = 0;
  // Counts how often a client is made. The counter is held by reference and must outlive the
  // transport.
  JdkWebSocketTransport transport([&] {
    ++made;
    return websocket::WebSocketClient::create();
  });
  for (int i = 0; i < 3; ++i) {
    auto socket = transport.connect(server.uri(), {}, {}, 64, within(2s));
    socket->sendText("x", within(2s));
    EXPECT_EQ(textOf(socket->receive(within(2s))), "x");
  }
  // Three connections shared one client.
  EXPECT_EQ(made, 1);

  // Building the transport succeeds even though the factory yields a null client, as the factory
  // is first run by connect. That is why the failure below is a CONNECT failure of kind IO.
  JdkWebSocketTransport empty([] { return std::shared_ptr<websocket::WebSocketClient>(); });
  expectFailure(failureFrom([&] { empty.connect(server.uri(), {}, {}, 64, within(2s)); }), WebSocketOperation::CONNECT,
                WebSocketFailure::IO, "client");
}

TEST(WebSocketTransportLifetime, AConnectionOutlivesItsTransport) {
  LoopbackServer server(webSocketSession(testing::echo));
  // Declared outside the block so that it survives the transport; the connection must itself keep
  // alive whatever it needs for its I/O.
  std::shared_ptr<PlatformWebSocket> socket;
  {
    JdkWebSocketTransport transport;
    socket = transport.connect(server.uri(), {}, {}, 64, within(2s));
  }
  socket->sendText("alive", within(2s));
  EXPECT_EQ(textOf(socket->receive(within(2s))), "alive");
}

// ---- TLS.

class WebSocketTlsTest : public ::testing::Test {
 protected:
  // A TLS server whose certificate is `certificate`; it records the host
  // name the client sent, echoes on "/", breaks the framing rules on
  // "/violate" and closes on "/close", then waits for the client to go.
  std::unique_ptr<LoopbackServer> startServer(const testing::TestCertificate& certificate) {
    // Kept in the fixture because sessions use it for as long as the server runs. A second call
    // would replace it, so each test starts one server.
    tls_ = std::make_unique<net::ssl::context>(net::ssl::context::tls_server);
    tls_->use_certificate_chain(net::buffer(certificate.certificatePem));
    tls_->use_private_key(net::buffer(certificate.privateKeyPem), net::ssl::context::pem);
    return std::make_unique<LoopbackServer>([this](testing::Tcp::socket& socket) {
      // Refers to the server's socket without owning it. The `false` leaves permessage-deflate out
      // of the stream.
      ws::stream<net::ssl::stream<testing::Tcp::socket&>, false> stream(socket, *tls_);
      // Comes before the name is read, because the client sends the host name in its first
      // handshake message.
      stream.next_layer().handshake(net::ssl::stream_base::server);
      const char* name = SSL_get_servername(stream.next_layer().native_handle(), TLSEXT_NAMETYPE_host_name);
      {
        // Sessions write the list while the test's thread may be reading it through serverNames().
        std::lock_guard lock(mutex_);
        // No name sent gives a null pointer, recorded as an empty entry so that each handshake
        // leaves one.
        serverNames_.emplace_back(name ? name : "");
      }
      beast::flat_buffer buffer;
      Request request;
      http::read(stream.next_layer(), buffer, request);
      stream.accept(request);
      if (request.target() == "/violate") {
        net::write(stream.next_layer(), net::buffer(std::string("\xC1\x01x", 3)));
      } else if (request.target() == "/close") {
        // A Close frame with five payload bytes: the code 0x03E9, which is 1001, high byte first,
        // then "bye". The literal is split so that the b is not taken as part of the hex escape.
        net::write(stream.next_layer(), net::buffer(std::string("\x88\x05\x03\xE9"
                                                                "bye",
                                                                7)));
      }
      // Has no exit of its own: read throws once the client closes or drops the connection. After
      // "/violate" and "/close" the session waits here too, so it is not the server that ends the
      // TCP connection.
      for (;;) {
        beast::flat_buffer message;
        stream.read(message);
        // Answers in the kind that came in, text for text and binary for binary.
        stream.text(stream.got_text());
        stream.write(message.data());
      }
    });
  }

  std::vector<std::string> serverNames() {
    // The copy is made under the lock, so the caller can compare it while sessions go on adding
    // names.
    std::lock_guard lock(mutex_);
    return serverNames_;
  }

  std::unique_ptr<net::ssl::context> tls_;
  std::mutex mutex_;
  std::vector<std::string> serverNames_;
};

TEST_F(WebSocketTlsTest, ATrustedCertificateForTheHostConnectsAndNamesTheHost) {
  // The certificate lists both forms of the host, so the address and the name each match an entry.
  auto certificate = testing::makeSelfSignedCertificate("DNS:localhost,IP:127.0.0.1");
  auto server = startServer(certificate);
  JdkWebSocketTransport transport([&] {
    // A self-signed certificate is its own issuer, so passing it as an authority is what makes the
    // client accept it.
    return websocket::WebSocketClient::create(websocket::TrustedAuthorities::pem(certificate.certificatePem));
  });

  for (std::string host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    auto socket =
        transport.connect("wss://" + host + ":" + std::to_string(server->port()) + "/", {}, {}, 1024, within(5s));
    socket->sendText("secure " + host, within(2s));
    EXPECT_EQ(textOf(socket->receive(within(2s))), "secure " + host);
    socket->close();
  }
  // No host name for an address; the name itself otherwise.
  EXPECT_EQ(serverNames(), (std::vector<std::string>{"", "localhost"}));

  // A peer that never ends the TCP connection holds back neither its Close
  // nor a failure.
  auto closing = transport.connect(server->uri("/close", "wss"), {}, {}, 1024, within(5s));
  // The server has sent its Close but keeps the TCP connection open. The event must come within
  // the two seconds and not wait for the stream to end.
  auto event = closing->receive(within(2s));
  ASSERT_EQ(event->kind(), WebSocketEvent::Kind::Closed);
  EXPECT_EQ(static_cast<const WebSocketEvent::Closed&>(*event).code(), 1001);
  EXPECT_EQ(static_cast<const WebSocketEvent::Closed&>(*event).reason(), "bye");
  auto violating = transport.connect(server->uri("/violate", "wss"), {}, {}, 1024, within(5s));
  expectFailure(failureFrom([&] { violating->receive(within(2s)); }), WebSocketOperation::RECEIVE,
                WebSocketFailure::PROTOCOL);
}

TEST_F(WebSocketTlsTest, AnUntrustedOrMismatchedCertificateFailsWithTls) {
  // The URI below uses the loopback address, which this certificate does not list.
  auto forOtherHost = testing::makeSelfSignedCertificate("DNS:other.test");
  auto server = startServer(forOtherHost);
  const std::string uri = server->uri("/", "wss");

  // Uses the default client, for which a certificate made by the test has no known issuer.
  JdkWebSocketTransport systemTrust;
  expectFailure(failureFrom([&] { systemTrust.connect(uri, {}, {}, 1024, within(5s)); }), WebSocketOperation::CONNECT,
                WebSocketFailure::TLS);

  // The issuer is accepted this time, so only the host mismatch is left to fail the connect. Both
  // checks report the same kind, TLS.
  JdkWebSocketTransport trustsIt([&] {
    return websocket::WebSocketClient::create(websocket::TrustedAuthorities::pem(forOtherHost.certificatePem));
  });
  expectFailure(failureFrom([&] { trustsIt.connect(uri, {}, {}, 1024, within(5s)); }), WebSocketOperation::CONNECT,
                WebSocketFailure::TLS);
}

}  // namespace
}  // namespace vesk::platform
