// A loopback peer for timing the transports against other clients.
//
//   vesk_platform_bench_loopback serve [--seconds N]
//       Serves HTTP and WebSocket on 127.0.0.1, prints "http-port P" and
//       "ws-port Q", and stops when its standard input reaches end of file or
//       after N seconds (default 600), whichever comes first. HTTP answers
//       /large with an 8 MiB body and every other path with 64 bytes over
//       kept-alive connections; WebSocket echoes every message.
//
//   vesk_platform_bench_loopback http-body URL
//       One GET of URL on a new transport, body read to the end; prints
//       "<seconds> <bytes>" (the time includes making the client and
//       connecting, not the library's one-time set-up).
//
//   vesk_platform_bench_loopback http-gets URL COUNT
//       COUNT GETs of URL, one after another, on one new transport; prints
//       "<seconds>" for all of them (making the client and the first connect
//       included, the library's one-time set-up not).
//
//   vesk_platform_bench_loopback ws-round-trips URI COUNT BYTES
//       Connects, then sends COUNT text messages of BYTES characters, each
//       echo received before the next is sent; prints "<seconds>" for the
//       round trips alone.
//
// Failures print a line on standard error and exit with 1; bad arguments exit
// with 2.

#include <poll.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/process.hpp"
#include "runtime/platform/http/http_transport.hpp"
#include "runtime/platform/testing/http_test_server.hpp"
#include "runtime/platform/testing/loopback_server.hpp"
#include "runtime/platform/websocket/websocket_transport.hpp"

namespace {

using vesk::core::execution::OperationControl;
using vesk::core::execution::PlatformDuration;
using vesk::core::execution::PlatformRead;
using vesk::core::execution::WebSocketEvent;
using vesk::platform::HttpMethod;
using vesk::platform::JdkHttpTransport;
using vesk::platform::JdkWebSocketTransport;
using vesk::platform::PlatformHttpRequest;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kLargeBody = 8 * 1024 * 1024;
constexpr std::size_t kSmallBody = 64;
constexpr long kMaximumSeconds = 3600;

struct UsageError {
  std::string message;
};

long parseCount(std::string_view text, const char* what, long minimum, long maximum) {
  long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < minimum || value > maximum) {
    throw UsageError{std::string("bad ") + what + ": " + std::string(text)};
  }
  return value;
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

OperationControl control() {
  return OperationControl([] { return false; }, PlatformDuration(60, 0));
}

std::string responseText(std::size_t size) {
  std::string text =
      "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(size) +
      "\r\n\r\n";
  text.append(size, 'b');
  return text;
}

// Waits until standard input ends (the driver went away) or the time is up.
void awaitEndOfInput(long seconds) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  char buffer[256];
  while (Clock::now() < deadline) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready = ::poll(&input, 1, 200);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (ready == 0) continue;
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0 && !(n < 0 && errno == EINTR)) return;
  }
}

int serve(const std::vector<std::string_view>& args) {
  long seconds = 600;
  if (args.size() == 2 && args[0] == "--seconds") {
    seconds = parseCount(args[1], "seconds", 1, kMaximumSeconds);
  } else if (!args.empty()) {
    throw UsageError{"serve takes only --seconds N"};
  }
  const std::string large = responseText(kLargeBody);
  const std::string small = responseText(kSmallBody);
  using vesk::platform::testing::RecordedRequest;
  using vesk::platform::testing::TestHttpServer;
  TestHttpServer http(
      [&](const RecordedRequest& request, vesk::platform::testing::tcp::socket& socket, TestHttpServer&) {
        TestHttpServer::writeRaw(socket, request.target == "/large" ? large : small);
        return true;
      });
  vesk::platform::testing::LoopbackServer webSocket(
      vesk::platform::testing::webSocketSession(vesk::platform::testing::echo));
  std::cout << "http-port " << http.port() << "\nws-port " << webSocket.port() << std::endl;
  awaitEndOfInput(seconds);
  webSocket.stop();
  http.stop();
  return 0;
}

std::size_t getAll(const JdkHttpTransport& transport, const std::string& url) {
  auto response = transport.send(PlatformHttpRequest(HttpMethod::GET, url, {}), control());
  if (response->status() != 200) {
    response->close();
    throw vesk::core::IllegalStateFailure("status " + std::to_string(response->status()) + " for " + url);
  }
  std::size_t total = 0;
  while (true) {
    auto read = response->read(JdkHttpTransport::JdkHttpResponse::kMaximumReadBytes);
    if (read->kind() == PlatformRead::Kind::Eof) break;
    total += static_cast<const PlatformRead::Data&>(*read).bytes().size();
  }
  response->close();
  return total;
}

// Makes and drops one client, so that the library's process-wide set-up
// (done once per process, before the curl command starts its own clock) is
// not counted in a timed transfer.
void initialiseHttpLibrary() {
  auto client = JdkHttpTransport::defaultClientFactory()();
  if (!client) throw vesk::core::IllegalStateFailure("no HTTP client");
}

int httpBody(const std::vector<std::string_view>& args) {
  if (args.size() != 1) throw UsageError{"http-body takes URL"};
  const std::string url(args[0]);
  initialiseHttpLibrary();
  const auto start = Clock::now();
  std::size_t bytes = 0;
  {
    JdkHttpTransport transport(JdkHttpTransport::defaultClientFactory());
    bytes = getAll(transport, url);
  }
  const double elapsed = secondsSince(start);
  std::printf("%.9f %zu\n", elapsed, bytes);
  return 0;
}

int httpGets(const std::vector<std::string_view>& args) {
  if (args.size() != 2) throw UsageError{"http-gets takes URL COUNT"};
  const std::string url(args[0]);
  const long count = parseCount(args[1], "count", 1, 10'000'000);
  initialiseHttpLibrary();
  const auto start = Clock::now();
  {
    JdkHttpTransport transport(JdkHttpTransport::defaultClientFactory());
    for (long i = 0; i < count; ++i) {
      if (getAll(transport, url) != kSmallBody) throw vesk::core::IllegalStateFailure("short body from " + url);
    }
  }
  const double elapsed = secondsSince(start);
  std::printf("%.9f\n", elapsed);
  return 0;
}

int webSocketRoundTrips(const std::vector<std::string_view>& args) {
  if (args.size() != 3) throw UsageError{"ws-round-trips takes URI COUNT BYTES"};
  const std::string uri(args[0]);
  const long count = parseCount(args[1], "count", 1, 10'000'000);
  const long bytes = parseCount(args[2], "bytes", 1, 1 << 20);
  JdkWebSocketTransport transport;
  auto socket = transport.connect(uri, {}, {}, 1 << 20, control());
  const std::string message(static_cast<std::size_t>(bytes), 'm');
  const auto start = Clock::now();
  for (long i = 0; i < count; ++i) {
    socket->sendText(message, control());
    auto event = socket->receive(control());
    if (event->kind() != WebSocketEvent::Kind::Text ||
        static_cast<const WebSocketEvent::Text&>(*event).text() != message) {
      socket->close();
      throw vesk::core::IllegalStateFailure("the echo differs from the message");
    }
  }
  const double elapsed = secondsSince(start);
  socket->close();
  std::printf("%.9f\n", elapsed);
  return 0;
}

int run(int argc, char** argv) {
  if (argc < 2) throw UsageError{"a mode is required: serve, http-body, http-gets or ws-round-trips"};
  const std::string_view mode = argv[1];
  const std::vector<std::string_view> args(argv + 2, argv + argc);
  if (mode == "serve") return serve(args);
  if (mode == "http-body") return httpBody(args);
  if (mode == "http-gets") return httpGets(args);
  if (mode == "ws-round-trips") return webSocketRoundTrips(args);
  throw UsageError{"unknown mode: " + std::string(mode)};
}

}  // namespace

int main(int argc, char** argv) {
  vesk::core::ignoreBrokenPipe();
  try {
    return run(argc, argv);
  } catch (const UsageError& error) {
    std::cerr << "usage: " << error.message << '\n';
    return 2;
  } catch (const vesk::core::Failure& failure) {
    std::cerr << failure.toString() << '\n';
    return 1;
  } catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 1;
  }
}
