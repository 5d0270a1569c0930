#pragma once
// A small HTTP/1.1 server on a local address: the browser's hand-over of the
// sign-in and the control interface's embedded server.
//
// It binds the given address and port (0: one the system picks) when it is
// made, and keeps that socket until it stops: the port is never given up and
// taken again. Requests whose path starts with the handler's path reach the
// handler; every other path is answered 404 by the server itself. Each
// connection runs on a pooled thread of its own: connections that overlap
// each have one, and a thread left idle for a while ends. A connection
// carries one exchange, or, with keep-alive on, one exchange after another
// for as long as the client asks for it and sends its next request within the
// keep-alive limit. Reading the request's head, reading its body and writing
// the answer each have a time limit; a client that stalls longer is cut off.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qorvex::runtime {

class HttpExchange {
 public:
  virtual ~HttpExchange() = default;
  virtual const std::string& method() const = 0;
  // The request target as sent: path and query.
  virtual const std::string& target() const = 0;
  // The first value of a header (names without letter case), or none.
  virtual std::optional<std::string> header(std::string_view name) const = 0;
  // The body, or none when it holds more than `limit` bytes. Fails with an
  // input/output failure when it cannot be read whole: a broken connection, or
  // a client that stalls past the time limit.
  virtual std::optional<std::string> readBody(std::size_t limit) = 0;
  // Writes the answer with these headers and the body's exact length. Only
  // the first reply of an exchange is written.
  virtual void reply(int status, const std::vector<std::pair<std::string, std::string>>& headers,
                     const std::string& body) = 0;
};

class HttpServer {
 public:
  using Handler = std::function<void(HttpExchange&)>;

  // How long each of those steps may take unless the server is given another limit.
  static constexpr std::chrono::milliseconds kIoLimit{30'000};
  // How long a request thread stays without work before it ends.
  static constexpr std::chrono::milliseconds kIdleLimit{30'000};

  struct Options {
    // The address bound: an IPv4 address in dotted form.
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;
    // The start of the paths the handler serves; empty: every path.
    std::string path;
    std::chrono::milliseconds ioLimit = kIoLimit;
    std::chrono::milliseconds idleLimit = kIdleLimit;
    // How long a connection waits for its next request; zero closes every
    // connection after its first exchange.
    std::chrono::milliseconds keepAlive{0};
    // The name of the request threads.
    std::string threadName = "cli-http-server";
  };

  // Binds at once; fails with an input/output failure carrying the system's
  // message when it cannot (an address that is no IPv4 address, a port taken).
  HttpServer(Options options, Handler handler);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::uint16_t port() const;
  // Starts accepting connections.
  void start();
  // Stops accepting at once, ends and joins every request thread that is not
  // serving, ends every kept connection that waits for its next request, and
  // closes the socket; exchanges under way finish on their own threads, which
  // then end. Idempotent.
  void stop();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace qorvex::runtime
