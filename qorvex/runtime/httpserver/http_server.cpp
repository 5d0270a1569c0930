#include "qorvex/runtime/httpserver/http_server.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <set>

#include "runtime/core/base/ascii.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/threads.hpp"

namespace qorvex::runtime {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

// An exchange runs no guest code, so its thread needs no room for deep guest
// recursion; a small stack (one that fits the C library's cache of thread stacks) keeps starting one cheap.
const vesk::core::ThreadOptions kConnectionThread{2 * 1024 * 1024};

// What every exchange shares: the options and the handler.
struct Route {
  HttpServer::Options options;
  HttpServer::Handler handler;
};

// The kept connections that wait for their next request, which stop() ends.
struct Waiting {
  std::mutex mutex;
  std::set<int> sockets;
  bool stopped = false;
};

// A connected socket for Beast's synchronous reads and writes, each step
// bounded by a deadline. The socket is blocking, but every transfer is tried
// without waiting first and then waits in poll() for what remains of the
// deadline: a blocking recv() could wait for ever, and Asio's synchronous
// operations do not honour the socket's own time-outs.
class DeadlineSocket {
 public:
  explicit DeadlineSocket(int fd) : fd_(fd) {}
  ~DeadlineSocket() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
  }
  DeadlineSocket(const DeadlineSocket&) = delete;
  DeadlineSocket& operator=(const DeadlineSocket&) = delete;

  int fd() const noexcept { return fd_; }

  // Starts the time limit of the next read or write.
  void limitStep(std::chrono::milliseconds limit) { deadline_ = std::chrono::steady_clock::now() + limit; }

  template <class Buffers>
  std::size_t read_some(const Buffers& buffers, beast::error_code& error) {
    return transfer<true>(buffers, error);
  }
  template <class Buffers>
  std::size_t read_some(const Buffers& buffers) {
    beast::error_code error;
    std::size_t done = read_some(buffers, error);
    if (error) throw beast::system_error(error);
    return done;
  }
  template <class Buffers>
  std::size_t write_some(const Buffers& buffers, beast::error_code& error) {
    return transfer<false>(buffers, error);
  }
  template <class Buffers>
  std::size_t write_some(const Buffers& buffers) {
    beast::error_code error;
    std::size_t done = write_some(buffers, error);
    if (error) throw beast::system_error(error);
    return done;
  }

 private:
  template <bool reading, class Buffers>
  std::size_t transfer(const Buffers& buffers, beast::error_code& error) {
    error = {};
    std::array<iovec, 32> parts{};
    std::size_t count = 0;
    std::size_t wanted = 0;
    for (auto it = net::buffer_sequence_begin(buffers); it != net::buffer_sequence_end(buffers) && count < parts.size();
         ++it) {
      auto buffer = *it;
      if (buffer.size() == 0) continue;
      parts[count].iov_base = const_cast<void*>(static_cast<const void*>(buffer.data()));
      parts[count].iov_len = buffer.size();
      wanted += buffer.size();
      ++count;
    }
    if (wanted == 0) return 0;
    msghdr message{};
    message.msg_iov = parts.data();
    message.msg_iovlen = count;
    for (;;) {
      ssize_t done =
          reading ? ::recvmsg(fd_, &message, MSG_DONTWAIT) : ::sendmsg(fd_, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (done > 0) return static_cast<std::size_t>(done);
      if (done == 0 && reading) {
        error = net::error::eof;
        return 0;
      }
      if (done < 0 && errno == EINTR) continue;
      if (done < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        error.assign(errno, beast::system_category());
        return 0;
      }
      if (!await(reading ? POLLIN : POLLOUT, error)) return 0;
    }
  }

  // Waits until the socket is ready or the deadline has passed.
  bool await(short events, beast::error_code& error) {
    for (;;) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        error = beast::error::timeout;
        return false;
      }
      pollfd wait{fd_, events, 0};
      int ready = ::poll(&wait, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60'000)));
      if (ready > 0) return true;  // ready, or an error the next transfer reports
      if (ready < 0 && errno != EINTR) {
        error.assign(errno, beast::system_category());
        return false;
      }
    }
  }

  int fd_;
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::now();
};

class Connection final : public HttpExchange {
 public:
  Connection(int fd, std::chrono::milliseconds ioLimit) : socket_(fd), ioLimit_(ioLimit) {}

  int fd() const noexcept { return socket_.fd(); }

  // Whether bytes of a next request are already read or arrive within
  // `limit`; false when the client closes or says nothing for that long.
  bool awaitRequest(std::chrono::milliseconds limit) {
    if (buffer_.size() > 0) return true;
    pollfd wait{socket_.fd(), POLLIN, 0};
    for (;;) {
      int ready = ::poll(&wait, 1, static_cast<int>(std::min<std::int64_t>(limit.count(), 24 * 3600 * 1000)));
      if (ready < 0 && errno == EINTR) continue;
      return ready > 0 && (wait.revents & POLLIN);
    }
  }

  // Reads the head of the next request; false when there is no well-formed one.
  bool readHead() {
    parser_.emplace();
    body_.reset();
    bodyRead_ = false;
    replied_ = false;
    keep_ = false;
    parser_->header_limit(16 * 1024);
    // A declared body length is judged by readBody against the handler's
    // limit, not by the parser while it reads the head. (An empty limit would
    // refuse every declared length in this parser, so the widest one stands for none.)
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    beast::error_code error;
    socket_.limitStep(ioLimit_);
    http::read_header(socket_, buffer_, *parser_, error);
    if (error) return false;
    const auto& request = parser_->get();
    method_ = std::string(request.method_string());
    target_ = std::string(request.target());
    return true;
  }

  const std::string& method() const override { return method_; }
  const std::string& target() const override { return target_; }

  std::optional<std::string> header(std::string_view name) const override {
    for (const auto& field : parser_->get()) {
      auto key = field.name_string();
      if (vesk::core::asciiEqualsIgnoreCase({key.data(), key.size()}, name)) return std::string(field.value());
    }
    return std::nullopt;
  }

  std::optional<std::string> readBody(std::size_t limit) override {
    if (bodyRead_) return body_;
    bodyRead_ = true;
    // A declared length is held against the limit here, and chunks by the parser below.
    if (auto declared = parser_->content_length(); declared && *declared > limit) return std::nullopt;
    parser_->body_limit(limit);
    beast::error_code error;
    socket_.limitStep(ioLimit_);
    http::read(socket_, buffer_, *parser_, error);
    if (error == http::error::body_limit) return std::nullopt;
    if (error) throw vesk::core::IoFailure(error.message());
    if (parser_->get().body().size() > limit) return std::nullopt;
    body_ = std::move(parser_->get().body());
    return body_;
  }

  // Whether the next reply leaves the connection open for another request:
  // the client asks for it and the request has been read to its end (a body
  // the handler left unread, or refused as too large, ends the connection).
  void offerKeepAlive(bool offered) { keepOffered_ = offered; }

  void reply(int status, const std::vector<std::pair<std::string, std::string>>& headers,
             const std::string& body) override {
    if (replied_) return;
    replied_ = true;
    const auto& request = parser_->get();
    keep_ = keepOffered_ && request.keep_alive() && parser_->is_done();
    http::response<http::string_body> response(static_cast<http::status>(status), request.version() == 10 ? 10 : 11);
    for (const auto& [name, value] : headers) response.set(name, value);
    response.keep_alive(keep_);
    response.body() = body;
    response.prepare_payload();
    beast::error_code error;
    socket_.limitStep(ioLimit_);
    http::write(socket_, response, error);
    if (error) {
      keep_ = false;
      throw vesk::core::IoFailure(error.message());
    }
  }

  // Whether the exchange just served was answered and leaves the connection open.
  bool kept() const noexcept { return replied_ && keep_; }

 private:
  DeadlineSocket socket_;
  std::chrono::milliseconds ioLimit_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::string method_;
  std::string target_;
  std::optional<std::string> body_;
  bool bodyRead_ = false;
  bool replied_ = false;
  bool keepOffered_ = false;
  bool keep_ = false;
};

// Lets stop() end the connection while it waits for its next request; false
// when the server has stopped already.
bool markWaiting(Waiting& waiting, int fd, bool on) {
  std::lock_guard lock(waiting.mutex);
  if (!on) {
    waiting.sockets.erase(fd);
    return !waiting.stopped;
  }
  if (waiting.stopped) return false;
  waiting.sockets.insert(fd);
  return true;
}

void serveConnection(const Route& route, Waiting& waiting, int fd) {
  // Answers are small and written whole: nothing is gained by holding them back.
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  const HttpServer::Options& options = route.options;
  Connection connection(fd, options.ioLimit);
  connection.offerKeepAlive(options.keepAlive.count() > 0);
  try {
    for (bool first = true;; first = false) {
      if (!first) {
        if (!markWaiting(waiting, fd, true)) return;
        bool next = connection.awaitRequest(options.keepAlive);
        if (!markWaiting(waiting, fd, false) || !next) return;
      }
      if (!connection.readHead()) return;
      std::string_view target = connection.target();
      std::string_view pathPart = target.substr(0, target.find('?'));
      if (pathPart.substr(0, options.path.size()) == options.path) {
        route.handler(connection);
      } else {
        connection.reply(404, {{"Content-Type", "text/html; charset=utf-8"}}, "<h1>404 Not Found</h1>");
      }
      if (!connection.kept()) return;
    }
  } catch (...) {
    // The exchange is closed when the connection goes; its failure has nobody else to go to.
  }
}

}  // namespace

// The request threads form a cached pool run by the leader/follower rule: one
// thread at a time (the leader) waits in accept; when a connection comes it
// hands leadership on first (waking an idle follower, or starting a new thread
// when none is idle) and then serves the exchange itself. An exchange thus
// costs one wake-up, that of the thread already waiting in accept, and a slow
// client holds up only its own thread: the pool grows while requests overlap,
// and threads that stay idle for a while retire.
struct HttpServer::State : std::enable_shared_from_this<HttpServer::State> {
  std::shared_ptr<const Route> route;
  Waiting waiting;
  std::chrono::milliseconds idleLimit;
  net::io_context context;
  tcp::acceptor acceptor{context};
  std::uint16_t port = 0;

  std::mutex mutex;
  // Followers wait here for leadership.
  std::condition_variable promote;
  // stop() waits here for the threads that are not serving; a leader pausing
  // after a passing accept failure waits here too, so that stop() cuts the pause short.
  std::condition_variable changed;
  bool started = false;
  bool stopped = false;
  bool leaderTaken = false;
  int idle = 0;
  // Every pool thread by number, with its handle once its starter has it;
  // threads that have ended are joined by a thread that has just served, or by stop().
  struct Member {
    vesk::core::HostThread thread;
    bool handed = false;
    bool serving = false;
    bool ended = false;
  };
  std::map<std::uint64_t, Member> members;
  std::uint64_t nextMember = 0;

  // Lock held. Takes the handles of the threads that have ended, for joining without the lock.
  std::vector<vesk::core::HostThread> takeEnded() {
    std::vector<vesk::core::HostThread> ended;
    for (auto it = members.begin(); it != members.end();) {
      if (it->second.ended && it->second.handed) {
        ended.push_back(std::move(it->second.thread));
        it = members.erase(it);
      } else {
        ++it;
      }
    }
    return ended;
  }

  static void joinAll(std::vector<vesk::core::HostThread>& threads) {
    for (auto& thread : threads) {
      if (!thread.joinable()) continue;
      try {
        thread.join();
      } catch (const vesk::core::InterruptionFailure&) {
        // The thread has already left the pool; it ends on its own.
        vesk::core::interruption::set();
        thread.detach();
      }
    }
  }

  // Starts one more pool thread. Fails as thread starts do, leaving no trace.
  static void startMember(const std::shared_ptr<State>& state) {
    std::uint64_t number;
    {
      std::lock_guard lock(state->mutex);
      // A leader that accepted just before the stop needs no successor.
      if (state->stopped) return;
      number = state->nextMember++;
      state->members.emplace(number, Member{});
    }
    vesk::core::HostThread thread;
    try {
      thread = vesk::core::HostThread::start(
          state->route->options.threadName, [state, number] { state->run(number); }, kConnectionThread);
    } catch (...) {
      std::lock_guard lock(state->mutex);
      state->members.erase(number);
      state->changed.notify_all();
      throw;
    }
    std::lock_guard lock(state->mutex);
    Member& member = state->members.at(number);
    member.thread = std::move(thread);
    member.handed = true;
    state->changed.notify_all();
  }

  // An accept failure that passes: the system is short of descriptors or
  // memory for a moment, or the client gave up before it was accepted, or the
  // connection brought a network error of its own.
  static bool passing(int error) {
    switch (error) {
      case EINTR:
      case ECONNABORTED:
      case EMFILE:
      case ENFILE:
      case ENOBUFS:
      case ENOMEM:
      case EAGAIN:
      case EPROTO:
      case ENOPROTOOPT:
      case EHOSTDOWN:
      case ENONET:
      case EHOSTUNREACH:
      case EOPNOTSUPP:
      case ENETDOWN:
      case ENETUNREACH:
      case EPERM: return true;
      default: return false;
    }
  }

  // Shortages take a moment to clear; retrying at once would only spin.
  static bool pauseFirst(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
  }

  // Lock held. The calling pool thread leaves the pool.
  void leave(std::uint64_t number) {
    members.at(number).ended = true;
    changed.notify_all();
  }

  void run(std::uint64_t number) {
    std::unique_lock lock(mutex);
    for (;;) {
      while (!stopped && leaderTaken) {
        ++idle;
        bool promoted = promote.wait_for(lock, idleLimit, [this] { return stopped || !leaderTaken; });
        --idle;
        if (!promoted) {
          leave(number);
          return;
        }
      }
      if (stopped) {
        leave(number);
        return;
      }
      leaderTaken = true;
      int fd = -1;
      for (;;) {
        lock.unlock();
        fd = ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
        int error = errno;
        lock.lock();
        if (fd >= 0 || stopped) break;
        if (!passing(error)) {
          // The listening socket itself is broken: nothing more can be accepted.
          // Leadership stays taken, so no other thread tries again.
          leave(number);
          return;
        }
        if (pauseFirst(error)) changed.wait_for(lock, std::chrono::milliseconds(20), [this] { return stopped; });
        if (stopped) break;
      }
      if (stopped) {
        if (fd >= 0) ::close(fd);
        leave(number);
        return;
      }
      // Hand leadership on before serving.
      leaderTaken = false;
      bool follower = idle > 0;
      members.at(number).serving = true;
      lock.unlock();
      if (follower) {
        promote.notify_one();
      } else {
        try {
          startMember(shared_from_this());
        } catch (...) {
          // No new thread for now: this one takes the lead again once it has served.
        }
      }
      serveConnection(*route, waiting, fd);
      lock.lock();
      members.at(number).serving = false;
      if (std::vector<vesk::core::HostThread> ended = takeEnded(); !ended.empty()) {
        lock.unlock();
        joinAll(ended);
        lock.lock();
      }
    }
  }
};

HttpServer::HttpServer(Options options, Handler handler) : state_(std::make_shared<State>()) {
  state_->idleLimit = options.idleLimit;
  beast::error_code error;
  net::ip::address_v4 address = net::ip::make_address_v4(options.host, error);
  tcp::endpoint endpoint(address, options.port);
  if (!error) state_->acceptor.open(endpoint.protocol(), error);
  // A port whose last connections linger in TIME_WAIT may be bound again; one
  // that another socket listens on stays refused.
  if (!error) state_->acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) state_->acceptor.bind(endpoint, error);
  if (!error) state_->acceptor.listen(net::socket_base::max_listen_connections, error);
  if (error) throw vesk::core::IoFailure(error.message());
  state_->port = state_->acceptor.local_endpoint().port();
  state_->route = std::make_shared<const Route>(Route{std::move(options), std::move(handler)});
}

HttpServer::~HttpServer() { stop(); }

std::uint16_t HttpServer::port() const { return state_->port; }

void HttpServer::start() {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopped || state_->started) return;
    state_->started = true;
  }
  try {
    State::startMember(state_);
  } catch (...) {
    std::lock_guard lock(state_->mutex);
    state_->started = false;
    throw;
  }
}

void HttpServer::stop() {
  std::vector<vesk::core::HostThread> ended;
  {
    std::unique_lock lock(state_->mutex);
    if (state_->stopped) return;
    state_->stopped = true;
    // Shutting a listening socket down wakes a blocked accept.
    ::shutdown(state_->acceptor.native_handle(), SHUT_RDWR);
    state_->promote.notify_all();
    state_->changed.notify_all();
    // Every thread that is not serving leaves at once; those serving finish
    // their exchange (each step bounded by the time limit) and then leave.
    state_->changed.wait(lock, [this] {
      for (const auto& [number, member] : state_->members) {
        if (!member.handed || !(member.ended || member.serving)) return false;
      }
      return true;
    });
    ended = state_->takeEnded();
  }
  {
    // Kept connections waiting for a next request end now; a shut socket wakes their wait.
    std::lock_guard lock(state_->waiting.mutex);
    state_->waiting.stopped = true;
    for (int fd : state_->waiting.sockets) ::shutdown(fd, SHUT_RDWR);
  }
  State::joinAll(ended);
  // No thread waits in accept any more, so the descriptor can go.
  beast::error_code ignored;
  state_->acceptor.close(ignored);
}

}  // namespace qorvex::runtime
