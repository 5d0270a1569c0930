#include "qorvex/runtime/signin/callback_server.hpp"

#include <sys/socket.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <mutex>

#include "runtime/core/base/ascii.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/threads.hpp"

namespace qorvex::runtime {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

// How long one read or write of an exchange may take.
constexpr std::chrono::seconds kIoLimit{30};

// An exchange runs no guest code, so its thread needs no room for deep guest
// recursion; a small stack (one that fits the C library's cache of thread stacks) keeps starting one cheap.
const vesk::core::ThreadOptions kConnectionThread{2 * 1024 * 1024};

class Connection final : public CallbackExchange {
 public:
  Connection(net::io_context& context, tcp::socket socket) : context_(context), stream_(std::move(socket)) {}

  // Reads the request head; false when there is no well-formed one.
  bool readHead() {
    head_.emplace();
    head_->header_limit(16 * 1024);
    beast::error_code error = run([&](auto done) { http::async_read_header(stream_, buffer_, *head_, done); });
    if (error) return false;
    auto& request = head_->get();
    method_ = std::string(request.method_string());
    target_ = std::string(request.target());
    for (const auto& field : request) headers_.emplace_back(std::string(field.name_string()), std::string(field.value()));
    return true;
  }

  const std::string& method() const override { return method_; }
  const std::string& target() const override { return target_; }

  std::optional<std::string> header(std::string_view name) const override {
    for (const auto& [key, value] : headers_) {
      if (vesk::core::asciiEqualsIgnoreCase(key, name)) return value;
    }
    return std::nullopt;
  }

  std::optional<std::string> readBody(std::size_t limit) override {
    if (bodyRead_) return body_;
    bodyRead_ = true;
    // The head's parser has checked its own limit already; a declared length
    // is held against this one here, and chunks by the body's parser below.
    if (auto declared = head_->content_length(); declared && *declared > limit) return std::nullopt;
    http::request_parser<http::string_body> parser(std::move(*head_));
    parser.body_limit(limit);
    beast::error_code error = run([&](auto done) { http::async_read(stream_, buffer_, parser, done); });
    if (error == http::error::body_limit) return std::nullopt;
    if (error) throw vesk::core::IoFailure(error.message());
    if (parser.get().body().size() > limit) return std::nullopt;
    body_ = parser.get().body();
    return body_;
  }

  void reply(int status, const std::vector<std::pair<std::string, std::string>>& headers,
             const std::string& body) override {
    if (replied_) return;
    replied_ = true;
    http::response<http::string_body> response(static_cast<http::status>(status), 11);
    for (const auto& [name, value] : headers) response.set(name, value);
    response.set(http::field::connection, "close");
    response.body() = body;
    response.prepare_payload();
    beast::error_code error = run([&](auto done) { http::async_write(stream_, response, done); });
    if (error) throw vesk::core::IoFailure(error.message());
  }

  void close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
  }

 private:
  // Runs one asynchronous step on this connection's own context, within the time limit.
  template <class Start>
  beast::error_code run(Start start) {
    beast::error_code result = net::error::would_block;
    stream_.expires_after(kIoLimit);
    start([&result](beast::error_code error, std::size_t) { result = error; });
    context().restart();
    context().run();
    return result;
  }

  net::io_context& context() { return context_; }

  net::io_context& context_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> head_;
  std::string method_;
  std::string target_;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::optional<std::string> body_;
  bool bodyRead_ = false;
  bool replied_ = false;
};

// `context` is the one the socket was accepted on; it outlives the connection.
void serveConnection(const std::string& path, const CallbackServer::Handler& handler,
                     const std::shared_ptr<net::io_context>& context, tcp::socket socket) {
  Connection connection(*context, std::move(socket));
  try {
    if (connection.readHead()) {
      std::string_view target = connection.target();
      std::string_view pathPart = target.substr(0, target.find('?'));
      if (pathPart.substr(0, path.size()) == path) {
        handler(connection);
      } else {
        connection.reply(404, {{"Content-Type", "text/html; charset=utf-8"}}, "<h1>404 Not Found</h1>");
      }
    }
  } catch (...) {
    // The exchange is closed below; its failure has nobody else to go to.
  }
  connection.close();
  (void)context;
}

}  // namespace

struct CallbackServer::State {
  std::string path;
  Handler handler;
  net::io_context context;
  tcp::acceptor acceptor{context};
  std::uint16_t port = 0;
  std::mutex mutex;
  vesk::core::HostThread acceptThread;
  bool stopped = false;

  void acceptLoop() {
    for (;;) {
      auto connectionContext = std::make_unique<net::io_context>(1);
      beast::error_code error;
      tcp::socket socket(*connectionContext);
      acceptor.accept(socket, error);
      if (error) {
        if (error == net::error::interrupted || error == net::error::connection_aborted) continue;
        return;  // stopped (the socket was shut down) or broken
      }
      {
        std::lock_guard lock(mutex);
        if (stopped) return;
      }
      try {
        vesk::core::startDetachedThread(
            "cli-signin-callback",
            [path = path, handler = handler, ctx = std::shared_ptr<net::io_context>(std::move(connectionContext)),
             peer = std::make_shared<tcp::socket>(std::move(socket))] {
              serveConnection(path, handler, ctx, std::move(*peer));
            },
            kConnectionThread);
      } catch (...) {
        // No thread for this connection: drop it and keep serving.
      }
    }
  }
};

CallbackServer::CallbackServer(std::string path, Handler handler) : state_(std::make_shared<State>()) {
  state_->path = std::move(path);
  state_->handler = std::move(handler);
  beast::error_code error;
  tcp::endpoint endpoint(net::ip::make_address_v4("127.0.0.1"), 0);
  state_->acceptor.open(endpoint.protocol(), error);
  if (!error) state_->acceptor.bind(endpoint, error);
  if (!error) state_->acceptor.listen(net::socket_base::max_listen_connections, error);
  if (error) throw vesk::core::IoFailure(error.message());
  state_->port = state_->acceptor.local_endpoint().port();
}

CallbackServer::~CallbackServer() { stop(); }

std::uint16_t CallbackServer::port() const { return state_->port; }

void CallbackServer::start() {
  std::lock_guard lock(state_->mutex);
  if (state_->stopped || state_->acceptThread.joinable()) return;
  auto state = state_;
  state_->acceptThread = vesk::core::HostThread::start("cli-signin-server", [state] { state->acceptLoop(); });
}

void CallbackServer::stop() {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopped) return;
    state_->stopped = true;
  }
  // Shutting a listening socket down wakes a blocked accept.
  ::shutdown(state_->acceptor.native_handle(), SHUT_RDWR);
  if (state_->acceptThread.joinable()) {
    for (;;) {
      try {
        state_->acceptThread.join();
        break;
      } catch (const vesk::core::InterruptionFailure&) {
        vesk::core::interruption::set();
        state_->acceptThread.detach();
        break;
      }
    }
  }
  beast::error_code ignored;
  state_->acceptor.close(ignored);
}

}  // namespace qorvex::runtime
