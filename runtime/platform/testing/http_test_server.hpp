#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the transport's tests. It parses
// each request with Beast, records it as received, and lets the test's
// handler write whatever bytes it wants back (so tests can stall, cut a body
// short, or send headers in a chosen order). Keep-alive connections are
// served until the peer closes or the handler asks to close.

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vesk::platform::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

struct RecordedRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // in wire order, as spelled
  std::string body;

  bool has(std::string_view name) const {
    for (auto& [n, v] : headers) {
      if (beast::iequals(n, beast::string_view(name.data(), name.size()))) return true;
    }
    return false;
  }
  std::vector<std::string> values(std::string_view name) const {
    std::vector<std::string> out;
    for (auto& [n, v] : headers) {
      if (beast::iequals(n, beast::string_view(name.data(), name.size()))) out.push_back(v);
    }
    return out;
  }
};

class TestHttpServer {
 public:
  // Answers one request by writing to the connection. Returning false closes it.
  using Handler = std::function<bool(const RecordedRequest&, tcp::socket&, TestHttpServer&)>;

  explicit TestHttpServer(Handler handler) : handler_(std::move(handler)), acceptor_(io_) {
    tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(tcp::acceptor::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
    acceptThread_ = std::thread([this] { acceptLoop(); });
  }

  ~TestHttpServer() { stop(); }

  void stop() {
    {
      std::lock_guard guard(mutex_);
      if (stopping_) return;
      stopping_ = true;
      for (int fd : openSockets_) ::shutdown(fd, SHUT_RDWR);
    }
    stopped_.notify_all();
    // Shutting the listening socket down wakes the accept with an error; the
    // acceptor is closed only once its thread is done with it.
    ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
    if (acceptThread_.joinable()) acceptThread_.join();
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    std::vector<std::thread> threads;
    {
      std::lock_guard guard(mutex_);
      threads.swap(connectionThreads_);
    }
    for (auto& thread : threads) thread.join();
  }

  // Blocks a handler until the server stops or `limit` passes (a stall).
  void stallUntilStopped(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    stopped_.wait_for(lock, limit, [this] { return stopping_; });
  }

  std::uint16_t port() const { return port_; }
  std::string url(std::string_view path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }

  std::vector<RecordedRequest> requests() const {
    std::lock_guard guard(mutex_);
    return requests_;
  }
  int connectionCount() const { return connections_.load(); }

  // Writes a whole response: status line, the headers in the given order, a
  // Content-Length unless one is given, and the body.
  static void writeResponse(tcp::socket& socket, int status, std::string_view reason,
                            const std::vector<std::pair<std::string, std::string>>& headers, std::string_view body = {},
                            bool addLength = true) {
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
    for (auto& [name, value] : headers) text += name + ": " + value + "\r\n";
    if (addLength) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    text += "\r\n";
    text += body;
    writeRaw(socket, text);
  }

  static void writeRaw(tcp::socket& socket, std::string_view bytes) {
    boost::system::error_code ignored;
    asio::write(socket, asio::buffer(bytes.data(), bytes.size()), ignored);
  }

 private:
  void acceptLoop() {
    while (true) {
      tcp::socket socket(io_);
      boost::system::error_code error;
      acceptor_.accept(socket, error);
      if (error) return;
      std::lock_guard guard(mutex_);
      if (stopping_) return;
      connections_.fetch_add(1);
      openSockets_.push_back(socket.native_handle());
      connectionThreads_.emplace_back([this, s = std::move(socket)]() mutable { serve(std::move(s)); });
    }
  }

  void serve(tcp::socket socket) {
    beast::flat_buffer buffer;
    while (true) {
      beast::http::request_parser<beast::http::string_body> parser;
      parser.body_limit(64 * 1024 * 1024);
      boost::system::error_code error;
      beast::http::read(socket, buffer, parser, error);
      if (error) break;
      const auto& request = parser.get();
      RecordedRequest recorded;
      recorded.method = std::string(request.method_string());
      recorded.target = std::string(request.target());
      for (auto& field : request) {
        recorded.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
      }
      recorded.body = request.body();
      {
        std::lock_guard guard(mutex_);
        requests_.push_back(recorded);
      }
      if (!handler_(recorded, socket, *this)) break;
    }
    boost::system::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    std::lock_guard guard(mutex_);
    std::erase(openSockets_, socket.native_handle());
  }

  Handler handler_;
  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::uint16_t port_ = 0;
  std::thread acceptThread_;
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::vector<int> openSockets_;
  std::vector<std::thread> connectionThreads_;
  std::vector<RecordedRequest> requests_;
  std::atomic<int> connections_{0};
};

}  // namespace vesk::platform::testing
