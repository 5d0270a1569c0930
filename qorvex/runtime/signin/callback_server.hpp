#pragma once
// A small HTTP server on the loopback interface for the browser's hand-over.
//
// It binds 127.0.0.1 with a port the system picks when it is made, and keeps
// that socket until it stops: the port is never given up and taken again.
// Requests whose path starts with the handler's path reach the handler; every
// other path is answered 404 by the server itself. Each connection carries one
// exchange and runs on a pooled thread of its own: exchanges that overlap each
// have one, and a thread left idle for a while ends. The exchange is closed
// when the handler returns. Reading the request's head, reading its body and writing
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

class CallbackExchange {
 public:
  virtual ~CallbackExchange() = default;
  virtual const std::string& method() const = 0;
  // The request target as sent: path and query.
  virtual const std::string& target() const = 0;
  // The first value of a header (names without letter case), or none.
  virtual std::optional<std::string> header(std::string_view name) const = 0;
  // The body, or none when it holds more than `limit` bytes. Fails with an
  // input/output failure when it cannot be read whole: a broken connection, or
  // a client that stalls past the time limit.
  virtual std::optional<std::string> readBody(std::size_t limit) = 0;
  // Writes the answer with these headers and the body's exact length.
  virtual void reply(int status, const std::vector<std::pair<std::string, std::string>>& headers,
                     const std::string& body) = 0;
};

class CallbackServer {
 public:
  using Handler = std::function<void(CallbackExchange&)>;

  // How long each of those steps may take unless the server is given another limit.
  static constexpr std::chrono::milliseconds kIoLimit{30'000};
  // How long a request thread stays without work before it ends.
  static constexpr std::chrono::milliseconds kIdleLimit{30'000};

  // Binds at once; fails with an input/output failure when it cannot.
  CallbackServer(std::string path, Handler handler, std::chrono::milliseconds ioLimit = kIoLimit,
                 std::chrono::milliseconds idleLimit = kIdleLimit);
  ~CallbackServer();
  CallbackServer(const CallbackServer&) = delete;
  CallbackServer& operator=(const CallbackServer&) = delete;

  std::uint16_t port() const;
  // Starts accepting connections.
  void start();
  // Stops accepting at once, ends and joins every request thread that is not
  // serving, and closes the socket; exchanges under way finish on their own
  // threads, which then end. Idempotent.
  void stop();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace qorvex::runtime
