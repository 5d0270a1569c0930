#include "runtime/platform/http/http_transport.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <span>
#include <thread>
#include <utility>

#include "runtime/core/base/interruption.hpp"
#include "runtime/platform/http/http_rules.hpp"
#include "runtime/platform/platform_failures.hpp"
#include "runtime/platform/testing/http_test_server.hpp"

namespace vesk::platform {
namespace {

using core::execution::ByteArray;
using core::execution::OperationControl;
using core::execution::PlatformDuration;
using core::execution::PlatformRead;
using testing::RecordedRequest;
using testing::TestHttpServer;
using namespace std::chrono_literals;

OperationControl controlFor(
    std::chrono::milliseconds timeout, core::execution::CancellationSignal signal = [] { return false; }) {
  auto count = timeout.count();
  return OperationControl(std::move(signal),
                          PlatformDuration(count / 1000, static_cast<std::int32_t>((count % 1000) * 1'000'000)));
}

PlatformHttpRequest get(std::string uri, std::vector<PlatformHttpHeader> headers = {}) {
  return PlatformHttpRequest(HttpMethod::GET, std::move(uri), std::move(headers));
}

std::shared_ptr<JdkHttpTransport> newTransport() {
  return std::make_shared<JdkHttpTransport>(JdkHttpTransport::defaultClientFactory());
}

// Reads the whole body with a fresh read size each time.
std::string readAll(PlatformHttpResponse& response, std::int32_t chunk = 65536) {
  std::string body;
  while (true) {
    auto read = response.read(chunk);
    if (read->kind() == PlatformRead::Kind::Eof) return body;
    auto& data = static_cast<const PlatformRead::Data&>(*read);
    body.append(reinterpret_cast<const char*>(data.bytes().data()), data.bytes().size());
  }
}

template <class Body>
PlatformHttpException platformFailureOf(Body&& body) {
  try {
    body();
  } catch (const PlatformHttpException& failure) {
    return failure;
  }
  ADD_FAILURE() << "no PlatformHttpException";
  throw std::logic_error("no PlatformHttpException");
}

bool okHandler(const RecordedRequest&, testing::tcp::socket& socket, TestHttpServer&) {
  TestHttpServer::writeResponse(socket, 200, "OK", {{"Content-Type", "text/plain"}}, "hello");
  return true;
}

// ---- Responses: status, headers, body.

TEST(HttpTransportResponse, StatusHeadersAndBodyAsReceived) {
  TestHttpServer server([](const RecordedRequest&, testing::tcp::socket& socket, TestHttpServer&) {
    TestHttpServer::writeResponse(socket, 200, "OK",
                                  {{"Server", "test"},
                                   {"Set-Cookie", "a=1"},
                                   {"content-type", "text/plain"},
                                   {"Set-Cookie", "b=2"},
                                   {"X-Multi", "first"},
                                   {"x-multi", "second"}},
                                  "hello world");
    return true;
  });
  auto transport = newTransport();
  auto response = transport->send(get(server.url("/greeting")), controlFor(5s));
  EXPECT_EQ(response->status(), 200);

  // Case-insensitive name order, first spelling kept, values in received order.
  std::vector<PlatformHttpHeader> expected = {
      {"Content-Length", "11"}, {"content-type", "text/plain"}, {"Server", "test"},   {"Set-Cookie", "a=1"},
      {"Set-Cookie", "b=2"},    {"X-Multi", "first"},           {"X-Multi", "second"}};
  EXPECT_EQ(response->headers(), expected);

  EXPECT_EQ(readAll(*response), "hello world");
  // The end stays the end until the response is closed.
  EXPECT_EQ(response->read(10)->kind(), PlatformRead::Kind::Eof);
  EXPECT_EQ(response->read(10)->kind(), PlatformRead::Kind::Eof);
  response->close();
  response->close();  // a second close does nothing
  auto closed = platformFailureOf([&] { response->read(10); });
  EXPECT_EQ(closed.operation(), HttpOperation::READ);
  EXPECT_EQ(closed.failure(), HttpFailure::CLOSED);
  EXPECT_EQ(closed.messageText(), "HTTP response body is closed");
  ASSERT_TRUE(closed.cause());
  EXPECT_EQ(closed.cause()->toString(), "java.io.IOException: stream closed");
}

TEST(HttpTransportResponse, RedirectIsAnsweredAsIsAfterOneRequest) {
  TestHttpServer server([](const RecordedRequest& request, testing::tcp::socket& socket, TestHttpServer&) {
    if (request.target == "/from") {
      TestHttpServer::writeResponse(socket, 302, "Found", {{"Location", "/to"}}, "");
    } else {
      TestHttpServer::writeResponse(socket, 200, "OK", {}, "followed");
    }
    return true;
  });
  auto response = newTransport()->send(get(server.url("/from")), controlFor(5s));
  EXPECT_EQ(response->status(), 302);
  EXPECT_EQ(response->headers().at(1), PlatformHttpHeader("Location", "/to"));
  EXPECT_EQ(readAll(*response), "");
  response->close();
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].target, "/from");
}

TEST(HttpTransportResponse, ReadSizesAreBounded) {
  const std::string body(200'000, 'x');
  TestHttpServer server([&](const RecordedRequest&, testing::tcp::socket& socket, TestHttpServer&) {
    TestHttpServer::writeResponse(socket, 200, "OK", {}, body);
    return true;
  });
  auto response = newTransport()->send(get(server.url()), controlFor(5s));

  auto one = response->read(1);
  ASSERT_EQ(one->kind(), PlatformRead::Kind::Data);
  EXPECT_EQ(static_cast<const PlatformRead::Data&>(*one).length(), 1);
  EXPECT_EQ(static_cast<const PlatformRead::Data&>(*one).storage()->size(), 1u);

  std::size_t total = 1;
  while (true) {
    auto read = response->read(100000);
    if (read->kind() == PlatformRead::Kind::Eof) break;
    auto length = static_cast<const PlatformRead::Data&>(*read).length();
    EXPECT_LE(length, 65536);
    // A chunk's storage is what was read, not the largest read's buffer.
    EXPECT_EQ(static_cast<const PlatformRead::Data&>(*read).storage()->size(), static_cast<std::size_t>(length));
    total += static_cast<std::size_t>(length);
  }
  EXPECT_EQ(total, body.size());

  try {
    response->read(0);
    FAIL() << "read(0) succeeded";
  } catch (const core::InvalidArgumentFailure& failure) {
    EXPECT_EQ(failure.messageText(), "maximumBytes must be positive");
  }
}

// A body of `size` bytes in which no run of a few bytes repeats nearby.
std::string patternedBody(std::size_t size) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 31 + i / 7) & 0xFF);
  return body;
}

TEST(HttpTransportResponse, LargeBodyStreamsIntactThroughTheBoundedBuffer) {
  // Bigger than the client's buffer many times over, read slowly in small pieces.
  const std::string body = patternedBody(3 * 1024 * 1024 + 17);
  TestHttpServer server([&](const RecordedRequest&, testing::tcp::socket& socket, TestHttpServer&) {
    TestHttpServer::writeResponse(socket, 200, "OK", {}, body);
    return true;
  });
  auto response = newTransport()->send(get(server.url()), controlFor(20s));
  EXPECT_EQ(readAll(*response, 4096), body);
}

// A lent area takes the body as it arrives and what does not fit waits in the
// client's buffer, until the area is lent again longer. Reads into the area
// where its unread bytes start, reads elsewhere, and reads into the area
// behind them (after other reads took some) all hand out the body in order;
// a second area is refused while the first still holds unread bytes, and
// once taken starts with the buffered rest.
TEST(HttpTransportResponse, LentAreasHandOutTheBodyInOrderWhereverItIsRead) {
  const std::string body = patternedBody(3 * 1024 * 1024 + 17);
  TestHttpServer server([&](const RecordedRequest&, testing::tcp::socket& socket, TestHttpServer&) {
    TestHttpServer::writeResponse(socket, 200, "OK", {}, body);
    return true;
  });
  auto response = newTransport()->send(get(server.url()), controlFor(20s));
  auto first = std::make_shared<ByteArray>(1024 * 1024);
  auto second = std::make_shared<ByteArray>(1024 * 1024);
  ASSERT_TRUE(response->lend(std::span(*first).first(256 * 1024), first));
  std::string received;
  // Reads `count` bytes at most into `area` at `at`, keeping what they gave.
  auto readAt = [&](ByteArray& area, std::size_t& at, std::size_t count) {
    const std::size_t got = *response->readInto(std::span(area).subspan(at, count), true);
    received.append(reinterpret_cast<const char*>(area.data() + at), got);
    at += got;
  };
  std::size_t at = 0;
  while (at < 128 * 1024) readAt(*first, at, 65536);
  std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(response->lend(*first, first));
  while (at < 512 * 1024) readAt(*first, at, 65536);
  // By now the area is full and more waits in the buffer, so the area holds
  // unread bytes.
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(response->lend(*second, second));
  for (int i = 0; i < 3; ++i) {
    ByteArray elsewhere(1000);
    std::size_t none = 0;
    readAt(elsewhere, none, elsewhere.size());
  }
  while (at < first->size()) readAt(*first, at, std::min<std::size_t>(65536, first->size() - at));
  ASSERT_TRUE(response->lend(*second, second));
  at = 0;
  while (at < second->size()) readAt(*second, at, std::min<std::size_t>(65536, second->size() - at));
  received += readAll(*response);
  EXPECT_EQ(received.size(), body.size());
  EXPECT_TRUE(received == body);
  response->close();
  EXPECT_FALSE(response->lend(*first, first));
}

TEST(HttpTransportResponse, HeadAsksForNoBody) {
  TestHttpServer server([](const RecordedRequest&, testing::tcp::socket& socket, TestHttpServer&) {
    TestHttpServer::writeRaw(socket, "HTTP/1.1 200 OK\r\nContent-Length: 1234\r\n\r\n");
    return true;
  });
  auto response = newTransport()->send(PlatformHttpRequest(HttpMethod::HEAD, server.url(), {}), controlFor(5s));
  EXPECT_EQ(response->status(), 200);
  EXPECT_EQ(response->read(100)->kind(), PlatformRead::Kind::Eof);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].method, "HEAD");
}

TEST(HttpTransportResponse, ConnectionIsReusedAcrossRequests) {
  TestHttpServer server(okHandler);
  auto transport = newTransport();
  for (int i = 0; i < 3; ++i) {
    auto response = transport->send(get(server.url()), controlFor(5s));
    EXPECT_EQ(readAll(*response), "hello");
    response->close();
  }
  EXPECT_EQ(server.requests().size(), 3u);
  EXPECT_EQ(server.connectionCount(), 1);
}

// ---- Requests: what reaches the wire.

TEST(HttpTransportRequest, HeadersAndBodyReachTheWireAsGivenAndNothingIsAdded) {
  TestHttpServer server(okHandler);
  ByteArray body(2 * 1024 * 1024, 0x5A);  // large enough that curl would ask for 100-continue
  PlatformHttpRequest request(HttpMethod::POST, server.url("/upload?x=1"),
                              {{"X-Trace", "one"}, {"X-Empty", ""}, {"X-Trace", "two"}, {"Authorization", "Bearer t"}},
                              body);
  auto response = newTransport()->send(request, controlFor(10s));
  EXPECT_EQ(readAll(*response), "hello");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& received = requests[0];
  EXPECT_EQ(received.method, "POST");
  EXPECT_EQ(received.target, "/upload?x=1");
  EXPECT_EQ(received.values("X-Trace"), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(received.values("X-Empty"), (std::vector<std::string>{""}));
  EXPECT_EQ(received.values("Authorization"), (std::vector<std::string>{"Bearer t"}));
  EXPECT_EQ(received.values("Content-Length"), (std::vector<std::string>{std::to_string(body.size())}));
  EXPECT_EQ(received.body.size(), body.size());
  for (const char* added : {"Expect", "Accept", "Content-Type", "User-Agent", "Proxy-Connection"}) {
    EXPECT_FALSE(received.has(added)) << added;
  }
}

TEST(HttpTransportRequest, EveryMethodIsSentUnderItsName) {
  TestHttpServer server(okHandler);
  auto transport = newTransport();
  for (HttpMethod method : core::execution::kHttpMethods) {
    auto response = transport->send(PlatformHttpRequest(method, server.url(), {}), controlFor(5s));
    response->close();
  }
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), core::execution::kHttpMethods.size());
  for (std::size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].method, enumName(core::execution::kHttpMethods[i]));
  }
}

TEST(HttpTransportRequest, RefusalsAreInvalidRequestsAndNeverReachTheWire) {
  TestHttpServer server(okHandler);
  auto transport = newTransport();
  struct Case {
    std::string uri;
    std::vector<PlatformHttpHeader> headers;
    std::string message;
  };
  const std::string url = server.url();
  const std::vector<Case> cases = {
      {url, {{"Host", "elsewhere"}}, "restricted header name: \"Host\""},
      {url, {{"connection", "close"}}, "restricted header name: \"connection\""},
      {url, {{"Content-Length", "3"}}, "restricted header name: \"Content-Length\""},
      {url, {{"EXPECT", "100-continue"}}, "restricted header name: \"EXPECT\""},
      {url, {{"Upgrade", "h2c"}}, "restricted header name: \"Upgrade\""},
      {url, {{"Bad Name", "x"}}, "invalid header name: \"Bad Name\""},
      {url, {{"", "x"}}, "invalid header name: \"\""},
      {url, {{"X-Split", "a\r\nInjected: yes"}}, "invalid header value for header \"X-Split\""},
      {url, {{"X-Lf", "a\nb"}}, "invalid header value for header \"X-Lf\""},
      {url, {{"X-Nul", std::string("a\0b", 3)}}, "invalid header value for header \"X-Nul\""},
      {"ftp://127.0.0.1/", {}, "invalid URI scheme ftp"},
      {"file:///etc/passwd", {}, "invalid URI scheme file"},
      {"relative/path", {}, "URI is not absolute"},
      {"http:no-authority", {}, "unsupported URI http:no-authority"},
      {url + "a b", {}, "Illegal character in URI at index " + std::to_string(url.size() + 1)},
      {url + "a%zz", {}, "Malformed escape pair in URI at index " + std::to_string(url.size() + 1)},
  };
  for (const auto& c : cases) {
    auto failure = platformFailureOf([&] { transport->send(get(c.uri, c.headers), controlFor(5s)); });
    EXPECT_EQ(failure.operation(), HttpOperation::SEND) << c.message;
    EXPECT_EQ(failure.failure(), HttpFailure::INVALID_REQUEST) << c.message;
    EXPECT_EQ(failure.messageText(), c.message);
    EXPECT_EQ(failure.uri(), c.uri);
    ASSERT_TRUE(failure.cause());
    EXPECT_NE(dynamic_cast<const core::InvalidArgumentFailure*>(failure.cause().get()), nullptr);
  }
  EXPECT_EQ(server.connectionCount(), 0);
}

TEST(HttpTransportRequest, ZeroTimeoutIsRefusedBeforeAnythingElse) {
  auto failure = platformFailureOf([] {
    newTransport()->send(get("http://127.0.0.1:1/", {{"Host", "x"}}), controlFor(0ms));
  });
  EXPECT_EQ(failure.failure(), HttpFailure::INVALID_REQUEST);
  EXPECT_EQ(failure.messageText(), "timeout must be positive");
}

TEST(HttpTransportRequest, UserInformationNeverBecomesCredentials) {
  TestHttpServer server(okHandler);
  std::string uri = "http://user:secret@127.0.0.1:" + std::to_string(server.port()) + "/p#fragment";
  auto response = newTransport()->send(get(uri), controlFor(5s));
  response->close();
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_FALSE(server.requests()[0].has("Authorization"));
  EXPECT_EQ(server.requests()[0].target, "/p");
}

TEST(HttpTransportRequest, ProxyVariablesOfTheEnvironmentAreIgnored) {
  TestHttpServer server(okHandler);
  // A proxy that would refuse every connection.
  // Set before the transport's thread exists and cleared after it has ended.
  ::setenv("http_proxy", "http://127.0.0.1:1", 1);
  ::setenv("HTTP_PROXY", "http://127.0.0.1:1", 1);
  ::setenv("ALL_PROXY", "http://127.0.0.1:1", 1);
  std::string body;
  {
    auto transport = newTransport();
    auto response = transport->send(get(server.url()), controlFor(5s));
    body = readAll(*response);
  }
  ::unsetenv("http_proxy");
  ::unsetenv("HTTP_PROXY");
  ::unsetenv("ALL_PROXY");
  EXPECT_EQ(body, "hello");
}

// ---- Failures of the exchange.

TEST(HttpTransportFailure, UnresolvableHostIsConnect) {
  auto started = std::chrono::steady_clock::now();
  auto failure = platformFailureOf([] { newTransport()->send(get("http://nonexistent.invalid/"), controlFor(10s)); });
  EXPECT_EQ(failure.operation(), HttpOperation::SEND);
  EXPECT_EQ(failure.failure(), HttpFailure::CONNECT);
  ASSERT_TRUE(failure.cause());
  EXPECT_NE(dynamic_cast<const UnknownHostFailure*>(failure.cause().get()), nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST(HttpTransportFailure, RefusedConnectionIsConnect) {
  // A bound socket that never listens: connections to it are refused, and
  // holding it keeps the port from being taken by anyone else.
  testing::asio::io_context io;
  testing::tcp::socket reserved(io);
  reserved.open(testing::tcp::v4());
  reserved.bind(testing::tcp::endpoint(testing::asio::ip::make_address("127.0.0.1"), 0));
  auto port = reserved.local_endpoint().port();
  auto failure = platformFailureOf(
      [&] { newTransport()->send(get("http://127.0.0.1:" + std::to_string(port) + "/"), controlFor(5s)); });
  EXPECT_EQ(failure.failure(), HttpFailure::CONNECT);
  EXPECT_NE(dynamic_cast<const ConnectFailure*>(failure.cause().get()), nullptr);
}

TEST(HttpTransportFailure, SilentServerTimesOutTheSend) {
  TestHttpServer server([](const RecordedRequest&, testing::tcp::socket&, TestHttpServer& self) {
    self.stallUntilStopped();
    return false;
  });
  auto started = std::chrono::steady_clock::now();
  auto failure = platformFailureOf([&] { newTransport()->send(get(server.url()), controlFor(200ms)); });
  auto elapsed = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(failure.operation(), HttpOperation::SEND);
  EXPECT_EQ(failure.failure(), HttpFailure::TIMEOUT);
  EXPECT_EQ(failure.messageText(), "HTTP request timed out");
  EXPECT_EQ(failure.cause()->toString(), "java.util.concurrent.TimeoutException: request timed out");
  EXPECT_GE(elapsed, 200ms);
  EXPECT_LT(elapsed, 3s);
}

TEST(HttpTransportFailure, StalledBodyTimesOutThenReadsAsClosed) {
  TestHttpServer server([](const RecordedRequest&, testing::tcp::socket& socket, TestHttpServer& self) {
    TestHttpServer::writeRaw(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nfirst");
    self.stallUntilStopped();
    return false;
  });
  auto response = newTransport()->send(get(server.url()), controlFor(300ms));
  auto first = response->read(100);
  ASSERT_EQ(first->kind(), PlatformRead::Kind::Data);
  EXPECT_EQ(static_cast<const PlatformRead::Data&>(*first).length(), 5);

  auto timedOut = platformFailureOf([&] { response->read(100); });
  EXPECT_EQ(timedOut.operation(), HttpOperation::READ);
  EXPECT_EQ(timedOut.failure(), HttpFailure::TIMEOUT);
  EXPECT_EQ(timedOut.messageText(), "HTTP response read timed out");
  EXPECT_EQ(timedOut.cause()->toString(), "java.util.concurrent.TimeoutException: response read timed out");

  auto closed = platformFailureOf([&] { response->read(100); });
  EXPECT_EQ(closed.failure(), HttpFailure::CLOSED);
  EXPECT_EQ(closed.messageText(), "HTTP response body is closed");
}

TEST(HttpTransportFailure, BodyCutShortIsAnIoReadFailure) {
  TestHttpServer server([](const RecordedRequest&, testing::tcp::socket& socket, TestHttpServer&) {
    TestHttpServer::writeRaw(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly-part");
    return false;  // closes the connection
  });
  auto response = newTransport()->send(get(server.url()), controlFor(5s));
  std::string received;
  auto failure = platformFailureOf([&] { received = readAll(*response); });
  EXPECT_EQ(failure.operation(), HttpOperation::READ);
  EXPECT_EQ(failure.failure(), HttpFailure::IO);
  EXPECT_FALSE(failure.messageText().empty());
  EXPECT_EQ(platformFailureOf([&] { response->read(10); }).failure(), HttpFailure::CLOSED);
}

TEST(HttpTransportFailure, ConnectionDroppedBeforeTheAnswerIsNeverSentAgain) {
  // Each connection answers its first request and drops on its second after
  // reading it, without a byte of answer: the second request reaches the
  // service on a kept-alive connection, and the client must not send it again.
  for (HttpMethod method : {HttpMethod::GET, HttpMethod::PUT, HttpMethod::POST, HttpMethod::DELETE}) {
    SCOPED_TRACE(std::string(enumName(method)));
    std::atomic<int> answered{0};
    TestHttpServer server([&](const RecordedRequest& received, testing::tcp::socket& socket, TestHttpServer& self) {
      thread_local bool answeredHere = false;  // each connection has a thread of its own
      if (std::exchange(answeredHere, true)) return false;
      ++answered;
      return okHandler(received, socket, self);
    });
    auto transport = newTransport();
    std::optional<ByteArray> body;
    if (method == HttpMethod::PUT || method == HttpMethod::POST) body = ByteArray{'{', '}'};
    PlatformHttpRequest request(method, server.url("/installations/1"), {}, body);

    auto first = transport->send(request, controlFor(5s));
    EXPECT_EQ(readAll(*first), "hello");
    first->close();
    auto dropped = platformFailureOf([&] { transport->send(request, controlFor(5s)); });
    EXPECT_EQ(dropped.operation(), HttpOperation::SEND);
    EXPECT_EQ(dropped.failure(), HttpFailure::IO);
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(answered.load(), 1);

    // The client is still sound: the next request goes out once, on a new connection.
    auto next = transport->send(request, controlFor(5s));
    EXPECT_EQ(readAll(*next), "hello");
    next->close();
    EXPECT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(server.connectionCount(), 2);
  }
}

TEST(HttpTransportFailure, DroppedRequestIsNotSentAgainOnAnotherPooledConnection) {
  // Two first requests held until both connections exist leave two idle
  // connections in the pool; the third request dies on one of them, and the
  // other one must not carry it again.
  TestHttpServer server([](const RecordedRequest& received, testing::tcp::socket& socket, TestHttpServer& self) {
    thread_local bool answeredHere = false;
    if (std::exchange(answeredHere, true)) return false;
    for (int i = 0; i < 500 && self.connectionCount() < 2; ++i) std::this_thread::sleep_for(10ms);
    return okHandler(received, socket, self);
  });
  auto transport = newTransport();
  auto fetch = [&] {
    auto response = transport->send(get(server.url()), controlFor(10s));
    std::string body = readAll(*response);
    response->close();
    return body;
  };
  auto one = std::async(std::launch::async, fetch);
  auto two = std::async(std::launch::async, fetch);
  EXPECT_EQ(one.get(), "hello");
  EXPECT_EQ(two.get(), "hello");
  ASSERT_EQ(server.connectionCount(), 2);

  auto dropped = platformFailureOf([&] { transport->send(get(server.url()), controlFor(5s)); });
  EXPECT_EQ(dropped.failure(), HttpFailure::IO);
  EXPECT_EQ(server.requests().size(), 3u);
}

TEST(HttpTransportFailure, GarbageAnswerIsProtocol) {
  TestHttpServer server([](const RecordedRequest&, testing::tcp::socket& socket, TestHttpServer&) {
    TestHttpServer::writeRaw(socket, "NOT HTTP AT ALL\r\n\r\n");
    return false;
  });
  auto failure = platformFailureOf([&] { newTransport()->send(get(server.url()), controlFor(5s)); });
  EXPECT_EQ(failure.operation(), HttpOperation::SEND);
  EXPECT_EQ(failure.failure(), HttpFailure::PROTOCOL);
}

// ---- Interruption and cancellation.

TEST(HttpTransportInterruption, InterruptedSendIsCancelledAndKeepsTheFlag) {
  TestHttpServer server([](const RecordedRequest&, testing::tcp::socket&, TestHttpServer& self) {
    self.stallUntilStopped();
    return false;
  });
  auto transport = newTransport();
  std::atomic<bool> sending{false};
  std::optional<PlatformHttpException> failure;
  bool flagAfter = false;
  core::InterruptHandle handle;
  std::thread sender([&] {
    handle = core::currentInterruptHandle();
    sending = true;
    try {
      transport->send(get(server.url()), controlFor(30s));
    } catch (const PlatformHttpException& f) {
      failure = f;
    }
    flagAfter = core::interruption::isSet();
  });
  while (!sending) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(50ms);
  auto started = std::chrono::steady_clock::now();
  handle.interrupt();
  sender.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->operation(), HttpOperation::SEND);
  EXPECT_EQ(failure->failure(), HttpFailure::CANCELLED);
  EXPECT_EQ(failure->messageText(), "HTTP request was interrupted");
  EXPECT_TRUE(flagAfter);
}

TEST(HttpTransportInterruption, InterruptedReadIsCancelledAndClosesTheResponse) {
  TestHttpServer server([](const RecordedRequest&, testing::tcp::socket& socket, TestHttpServer& self) {
    TestHttpServer::writeRaw(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n");
    self.stallUntilStopped();
    return false;
  });
  auto response = newTransport()->send(get(server.url()), controlFor(30s));
  std::optional<PlatformHttpException> failure;
  bool flagAfter = false;
  std::atomic<bool> reading{false};
  core::InterruptHandle handle;
  std::thread reader([&] {
    handle = core::currentInterruptHandle();
    reading = true;
    try {
      response->read(10);
    } catch (const PlatformHttpException& f) {
      failure = f;
    }
    flagAfter = core::interruption::isSet();
  });
  while (!reading) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(50ms);
  handle.interrupt();
  reader.join();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->operation(), HttpOperation::READ);
  EXPECT_EQ(failure->failure(), HttpFailure::CANCELLED);
  EXPECT_EQ(failure->messageText(), "HTTP response read was interrupted");
  EXPECT_TRUE(flagAfter);
  EXPECT_EQ(platformFailureOf([&] { response->read(10); }).failure(), HttpFailure::CLOSED);
}

TEST(HttpTransportInterruption, CancellationSignalEndsAWaitingSend) {
  TestHttpServer server([](const RecordedRequest&, testing::tcp::socket&, TestHttpServer& self) {
    self.stallUntilStopped();
    return false;
  });
  std::atomic<bool> cancel{false};
  std::thread canceller([&] {
    std::this_thread::sleep_for(100ms);
    cancel = true;
  });
  auto started = std::chrono::steady_clock::now();
  auto failure = platformFailureOf(
      [&] { newTransport()->send(get(server.url()), controlFor(30s, [&] { return cancel.load(); })); });
  canceller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_EQ(failure.failure(), HttpFailure::CANCELLED);
  EXPECT_EQ(failure.operation(), HttpOperation::SEND);
}

// ---- The transport's client.

TEST(HttpTransportClient, FactoryIsAskedOnceAndMustAnswerAClient) {
  TestHttpServer server(okHandler);
  int made = 0;
  JdkHttpTransport transport([&] {
    ++made;
    return http::HttpClient::create();
  });
  EXPECT_EQ(made, 0);
  transport.send(get(server.url()), controlFor(5s))->close();
  transport.send(get(server.url()), controlFor(5s))->close();
  EXPECT_EQ(made, 1);

  JdkHttpTransport empty([] { return std::shared_ptr<http::HttpClient>(); });
  try {
    empty.send(get(server.url()), controlFor(5s));
    FAIL() << "send without a client succeeded";
  } catch (const core::NullPointerFailure& failure) {
    EXPECT_EQ(failure.messageText(), "client");
  }
  try {
    JdkHttpTransport missing{HttpClientFactory()};
    FAIL() << "transport without a factory was made";
  } catch (const core::NullPointerFailure& failure) {
    EXPECT_EQ(failure.messageText(), "clientFactory");
  }
}

TEST(HttpTransportClient, StartedFactoryHandsItsFirstClientOutOnceAndWorksAsTheDefault) {
  TestHttpServer server(okHandler);
  HttpClientFactory factory = JdkHttpTransport::startedClientFactory();
  std::shared_ptr<http::HttpClient> first = factory();
  std::shared_ptr<http::HttpClient> second = factory();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  // Each serves requests of its own transport.
  for (auto& client : {first, second}) {
    JdkHttpTransport transport([client] { return client; });
    auto response = transport.send(get(server.url()), controlFor(5s));
    EXPECT_EQ(response->status(), 200);
    response->close();
  }
}

// ---- Classification of client failures.

TEST(HttpFailureClassification, FirstKnownElementOfTheChainDecides) {
  using core::FailurePtr;
  auto io = [](std::string m, FailurePtr cause = nullptr) { return std::make_shared<core::IoFailure>(m, cause); };
  struct Case {
    FailurePtr error;
    HttpFailure kind;
    std::string message;
  };
  const std::vector<Case> cases = {
      {std::make_shared<HttpTimeoutFailure>(std::string("t")), HttpFailure::TIMEOUT, "t"},
      {std::make_shared<HttpConnectTimeoutFailure>(std::string("ct")), HttpFailure::TIMEOUT, "ct"},
      {std::make_shared<TlsFailure>(std::string("bad cert")), HttpFailure::TLS, "bad cert"},
      {std::make_shared<UnknownHostFailure>(std::string("h")), HttpFailure::CONNECT, "h"},
      {std::make_shared<ConnectFailure>(std::string("refused")), HttpFailure::CONNECT, "refused"},
      {std::make_shared<ProtocolFailure>(std::string("p")), HttpFailure::PROTOCOL, "p"},
      {io("outer", std::make_shared<TlsFailure>(std::string("inner"))), HttpFailure::TLS, "outer"},
      {std::make_shared<TlsFailure>(std::string("tls"), std::make_shared<HttpTimeoutFailure>(std::string("t"))),
       HttpFailure::TLS, "tls"},
      {std::make_shared<core::IllegalStateFailure>(std::string("wrapped"),
                                                   std::make_shared<ConnectFailure>(std::string("c"))),
       HttpFailure::CONNECT, "wrapped"},
      {std::make_shared<core::IoFailure>(), HttpFailure::IO, "IO"},
      {io("plain"), HttpFailure::IO, "plain"},
  };
  for (const auto& c : cases) {
    auto failure = platformFailureOf([&] { throwHttpFailure(HttpOperation::CLOSE, "http://u/", c.error); });
    EXPECT_EQ(failure.failure(), c.kind) << c.message;
    EXPECT_EQ(failure.operation(), HttpOperation::CLOSE);
    EXPECT_EQ(failure.uri(), "http://u/");
    EXPECT_EQ(failure.messageText(), c.message);
    EXPECT_EQ(failure.cause(), c.error);
  }
}

TEST(HttpFailureClassification, FailuresWithoutInputOutputAreNotConverted) {
  try {
    throwHttpFailure(HttpOperation::SEND, "u", std::make_shared<core::InvalidArgumentFailure>(std::string("bad")));
    FAIL();
  } catch (const core::InvalidArgumentFailure& failure) {
    EXPECT_EQ(failure.messageText(), "bad");
  }
  auto checked = std::make_shared<core::TimeoutFailure>(std::string("checked"));
  try {
    throwHttpFailure(HttpOperation::SEND, "u", checked);
    FAIL();
  } catch (const core::IllegalStateFailure& failure) {
    EXPECT_EQ(failure.messageText(), "unexpected HTTP platform failure");
    EXPECT_EQ(failure.cause(), checked);
  }
}

}  // namespace
}  // namespace vesk::platform
