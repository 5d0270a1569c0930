#pragma once
// A loopback server for the transport tests: bound once on 127.0.0.1 with a
// port of the system's choosing, each accepted connection handled by the
// test's own session function on a thread of its own. Sessions use blocking
// calls; stopping the server shuts every socket down so that they return.

#include <sys/socket.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace vesk::platform::testing {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace ws = boost::beast::websocket;
using Tcp = net::ip::tcp;

class LoopbackServer {
 public:
  using Session = std::function<void(Tcp::socket&)>;

  explicit LoopbackServer(Session session) : session_(std::move(session)), acceptor_(io_) {
    acceptor_.open(Tcp::v4());
    acceptor_.set_option(Tcp::acceptor::reuse_address(true));
    acceptor_.bind(Tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), 0));
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
    acceptThread_ = std::thread([this] { acceptLoop(); });
  }

  ~LoopbackServer() { stop(); }

  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  void stop() {
    if (stopped_.exchange(true)) return;
    ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
    if (acceptThread_.joinable()) acceptThread_.join();
    {
      std::lock_guard lock(mutex_);
      for (auto& socket : sockets_) ::shutdown(socket->native_handle(), SHUT_RDWR);
    }
    for (auto& thread : sessions_) thread.join();
  }

  std::uint16_t port() const { return port_; }
  std::string uri(std::string_view path = "/", std::string_view scheme = "ws") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  int accepted() const { return accepted_.load(); }

 private:
  void acceptLoop() {
    for (;;) {
      auto socket = std::make_shared<Tcp::socket>(io_);
      boost::system::error_code ec;
      acceptor_.accept(*socket, ec);
      if (ec || stopped_.load()) return;
      ++accepted_;
      std::lock_guard lock(mutex_);
      sockets_.push_back(socket);
      sessions_.emplace_back([this, socket] {
        try {
          session_(*socket);
        } catch (...) {
          // A session ends when its client goes away; nothing to report.
        }
      });
    }
  }

  Session session_;
  net::io_context io_;
  Tcp::acceptor acceptor_;
  std::uint16_t port_ = 0;
  std::thread acceptThread_;
  std::mutex mutex_;
  std::vector<std::shared_ptr<Tcp::socket>> sockets_;
  std::vector<std::thread> sessions_;
  std::atomic<int> accepted_{0};
  std::atomic<bool> stopped_{false};
};

// A WebSocket stream without compression support: the server never answers
// an extension unless a test adds one to its answer itself.
using ServerStream = ws::stream<Tcp::socket&, false>;

// What a WebSocket session gets: the accepted stream and the client's
// opening request.
using WebSocketSession = std::function<void(ServerStream&, const http::request<http::string_body>&)>;

// Reads the opening request, answers it (with `extraAnswer` fields added),
// then runs `body`.
inline LoopbackServer::Session webSocketSession(WebSocketSession body,
                                                std::vector<std::pair<std::string, std::string>> extraAnswer = {}) {
  return [body = std::move(body), extraAnswer = std::move(extraAnswer)](Tcp::socket& socket) {
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    http::read(socket, buffer, request);
    ServerStream stream(socket);
    stream.set_option(ws::stream_base::decorator([&extraAnswer](ws::response_type& answer) {
      for (const auto& [name, value] : extraAnswer) answer.insert(name, value);
    }));
    stream.accept(request);
    body(stream, request);
  };
}

// Echoes every message back as it came, until the client goes away.
inline void echo(ServerStream& stream, const http::request<http::string_body>&) {
  stream.auto_fragment(false);
  stream.read_message_max(0);
  for (;;) {
    beast::flat_buffer message;
    stream.read(message);
    stream.text(stream.got_text());
    stream.write(message.data());
  }
}

// Reads raw bytes until the peer closes or resets the connection and answers
// how many arrived.
inline std::size_t drain(Tcp::socket& socket) {
  std::size_t total = 0;
  char buffer[4096];
  for (;;) {
    boost::system::error_code ec;
    std::size_t n = socket.read_some(net::buffer(buffer), ec);
    total += n;
    if (ec) return total;
  }
}

}  // namespace vesk::platform::testing
