#include "qorvex/runtime/httpserver/http_server.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qorvex/runtime/testing/signin_test_support.hpp"
#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime {
namespace {

using namespace std::chrono_literals;

// A client that sends part of a request and then says nothing more.
class StalledClient {
 public:
  StalledClient() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
  StalledClient(std::uint16_t port, const std::string& part) : StalledClient() { send(port, part); }
  ~StalledClient() { ::close(fd_); }

  // Connects (the socket exists already) and sends `part`.
  void send(std::uint16_t port, const std::string& part) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 ::send(fd_, part.data(), part.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(part.size());
    start_ = std::chrono::steady_clock::now();
  }
  // Sends nothing more: the server reads the end of the request.
  void finish() { ::shutdown(fd_, SHUT_WR); }

  bool connected() const { return connected_; }
  bool closedByServer() {
    pollfd ready{fd_, POLLIN, 0};
    return ::poll(&ready, 1, 0) == 1;
  }
  // Waits, at most `bound`, for the server to end the connection; gives what
  // it sent before that and how long after the request it came.
  std::pair<std::string, std::chrono::milliseconds> awaitEnd(std::chrono::milliseconds bound) {
    std::string got;
    auto until = start_ + bound;
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      pollfd ready{fd_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) != 1) break;
      char bytes[512];
      ssize_t n = ::recv(fd_, bytes, sizeof bytes, 0);
      if (n <= 0) break;
      got.append(bytes, static_cast<std::size_t>(n));
    }
    return {got, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_)};
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::chrono::steady_clock::time_point start_;
};

HttpServer::Options callbackOptions(std::chrono::milliseconds ioLimit = HttpServer::kIoLimit,
                                    std::chrono::milliseconds idleLimit = HttpServer::kIdleLimit) {
  HttpServer::Options options;
  options.path = "/cb";
  options.ioLimit = ioLimit;
  options.idleLimit = idleLimit;
  options.threadName = "test-http-request";
  return options;
}

TEST(HttpServerTest, AClientThatStallsIsCutOffAtTheTimeLimitWithoutHoldingUpOthers) {
  constexpr auto limit = 1000ms;
  std::atomic<int> bodyFailures{0};
  HttpServer server(callbackOptions(limit), [&](HttpExchange& exchange) {
    try {
      exchange.readBody(64);
    } catch (const vesk::core::IoFailure&) {
      ++bodyFailures;
      throw;
    }
    exchange.reply(200, {}, "read");
  });
  server.start();
  std::uint16_t port = server.port();

  struct Case {
    std::string name;
    std::string part;
    int bodyFailures;
  };
  const std::vector<Case> cases = {
      {"head", "POST /cb HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 10\r\n", 0},
      {"body", "POST /cb HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 10\r\n\r\n{\"a\"", 1},
  };
  for (const Case& c : cases) {
    bodyFailures = 0;
    StalledClient stalled(port, c.part);
    ASSERT_TRUE(stalled.connected()) << c.name;
    // Another exchange is served while this client stalls.
    EXPECT_EQ(testing::rawExchange(port, testing::pageGet(port, "/other")).status, 404) << c.name;
    EXPECT_FALSE(stalled.closedByServer()) << c.name;

    auto [answer, after] = stalled.awaitEnd(20s);
    EXPECT_EQ(answer, "") << c.name;
    EXPECT_GE(after, limit - 50ms) << c.name;
    EXPECT_LT(after, 10s) << c.name;  // well before the default limit
    EXPECT_EQ(bodyFailures, c.bodyFailures) << c.name;
  }
}

// The request threads of the process: their kernel name is the start of theirs.
int requestThreads() {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == "test-http-reque") ++count;
  }
  return count;
}

// Waits, at most `bound`, until there are `wanted` request threads; gives the last count.
int awaitRequestThreads(int wanted, std::chrono::milliseconds bound) {
  auto until = std::chrono::steady_clock::now() + bound;
  int count = requestThreads();
  while (count != wanted && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(5ms);
    count = requestThreads();
  }
  return count;
}

TEST(HttpServerTest, RequestThreadsGrowWithOverlappingClientsRetireWhenIdleAndEndWithTheServer) {
  constexpr auto idleLimit = 2000ms;
  ASSERT_EQ(awaitRequestThreads(0, 10s), 0) << "request threads of an earlier server are still running";
  HttpServer server(callbackOptions(10s, idleLimit), [](HttpExchange& exchange) { exchange.reply(200, {}, "ok"); });
  server.start();
  EXPECT_EQ(awaitRequestThreads(1, 5s), 1);  // one thread waits in accept

  // Each client that holds an exchange open has a thread of its own, and one
  // more waits for the next; the exchange that comes meanwhile finds no idle
  // thread to take over the accept, so a fifth is started.
  auto overlap = [&] {
    std::vector<std::unique_ptr<StalledClient>> clients;
    for (int i = 0; i < 3; ++i) {
      clients.push_back(std::make_unique<StalledClient>(server.port(), "GET /cb HTTP/1.1\r\n"));
      ASSERT_TRUE(clients.back()->connected());
      EXPECT_EQ(awaitRequestThreads(i + 2, 5s), i + 2);
    }
    EXPECT_EQ(testing::rawExchange(server.port(), testing::pageGet(server.port(), "/cb")).status, 200);
    EXPECT_EQ(requestThreads(), 5);
    for (auto& client : clients) {
      client->finish();
      EXPECT_EQ(client->awaitEnd(5s).first, "");
    }
  };
  overlap();
  // The threads left without work end after the idle limit; the one in accept stays.
  EXPECT_EQ(awaitRequestThreads(1, idleLimit + 10s), 1);

  // Stopping ends every thread at once, idle ones included.
  overlap();
  auto stopping = std::chrono::steady_clock::now();
  server.stop();
  EXPECT_EQ(awaitRequestThreads(0, 5s), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, idleLimit / 2);
}

TEST(HttpServerTest, AcceptingGoesOnOnceDescriptorsAreToBeHadAgain) {
  HttpServer server(callbackOptions(), [](HttpExchange& exchange) { exchange.reply(200, {}, "ok"); });
  // While the process may open no descriptor, a connection waits unaccepted.
  // The server starts under the limit: an accept already blocked before it
  // would hold a descriptor reserved and take the connection at once.
  StalledClient client;
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit none = saved;
  none.rlim_cur = 0;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
  server.start();
  client.send(server.port(), "GET /elsewhere HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  std::this_thread::sleep_for(200ms);
  bool answeredMeanwhile = client.closedByServer();
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  ASSERT_TRUE(client.connected());
  EXPECT_FALSE(answeredMeanwhile);

  EXPECT_EQ(client.awaitEnd(10s).first.substr(0, 12), "HTTP/1.1 404");
}

TEST(HttpServerTest, ADeclaredLengthIsJudgedByTheHandlersLimit) {
  // The head's parser does not refuse a large declared length on its own:
  // the handler hears of it as a body over its limit.
  std::atomic<bool> overLimit{false};
  HttpServer server(callbackOptions(), [&](HttpExchange& exchange) {
    overLimit = !exchange.readBody(64).has_value();
    exchange.reply(413, {}, "large");
  });
  server.start();
  for (std::string length : {"65", "5000000", "18446744073709551615"}) {
    overLimit = false;
    auto answer = testing::rawExchange(
        server.port(), "POST /cb HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + length + "\r\n\r\n{}");
    EXPECT_EQ(answer.status, 413) << length;
    EXPECT_TRUE(overLimit) << length;
  }
}

// One client connection over which requests go one after another.
class KeptClient {
 public:
  explicit KeptClient(std::uint16_t port, const std::string& host = "127.0.0.1") : socket_(context_) {
    socket_.connect({boost::asio::ip::make_address_v4(host), port});
  }
  // Sends `request` and reads one answer; a status of 0 when the connection
  // ended instead.
  boost::beast::http::response<boost::beast::http::string_body> exchange(const std::string& request) {
    boost::system::error_code error;
    boost::asio::write(socket_, boost::asio::buffer(request), error);
    boost::beast::http::response<boost::beast::http::string_body> answer;
    if (!error) boost::beast::http::read(socket_, buffer_, answer, error);
    if (error) answer.result(0u);
    return answer;
  }
  // Whether the server ends the connection within `bound`.
  bool endedWithin(std::chrono::milliseconds bound) {
    pollfd ready{socket_.native_handle(), POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(bound.count())) != 1) return false;
    char byte;
    return ::recv(socket_.native_handle(), &byte, 1, MSG_PEEK) == 0;
  }

 private:
  boost::asio::io_context context_;
  boost::asio::ip::tcp::socket socket_;
  boost::beast::flat_buffer buffer_;
};

std::string get(const std::string& target, const std::string& extra = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

HttpServer::Options keptOptions(std::chrono::milliseconds keepAlive) {
  HttpServer::Options options;
  options.keepAlive = keepAlive;
  options.threadName = "test-http-request";
  return options;
}

TEST(HttpServerTest, AKeptConnectionCarriesExchangesUntilTheClientOrTheIdleLimitEndsIt) {
  std::atomic<int> served{0};
  HttpServer server(keptOptions(500ms), [&](HttpExchange& exchange) {
    ++served;
    exchange.reply(200, {{"Content-Type", "text/plain"}}, exchange.target());
  });
  server.start();

  KeptClient client(server.port());
  for (const std::string target : {"/a", "/b?x=1", "/c"}) {
    auto answer = client.exchange(get(target));
    EXPECT_EQ(answer.result_int(), 200) << target;
    EXPECT_EQ(answer.body(), target);
    EXPECT_TRUE(answer.keep_alive()) << target;
  }
  EXPECT_EQ(served, 3);
  // Silent past the limit: the server ends the connection.
  EXPECT_TRUE(client.endedWithin(5s));

  struct Case {
    std::string name;
    std::string request;
  };
  // The connection ends after an answer when the client asks for it, or when
  // the request's body was left unread.
  for (const Case& c : std::vector<Case>{
           {"close", get("/a", "Connection: close\r\n")},
           {"unread body", "POST /a HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n\r\n{}"},
       }) {
    KeptClient once(server.port());
    auto answer = once.exchange(c.request);
    EXPECT_EQ(answer.result_int(), 200) << c.name;
    EXPECT_FALSE(answer.keep_alive()) << c.name;
    EXPECT_TRUE(once.endedWithin(2s)) << c.name;
  }
}

TEST(HttpServerTest, WithoutKeepAliveEveryConnectionCarriesOneExchange) {
  HttpServer server(keptOptions(0ms), [](HttpExchange& exchange) { exchange.reply(204, {}, ""); });
  server.start();
  KeptClient client(server.port());
  auto answer = client.exchange(get("/"));
  EXPECT_EQ(answer.result_int(), 204);
  EXPECT_FALSE(answer.keep_alive());
  EXPECT_TRUE(client.endedWithin(2s));
}

TEST(HttpServerTest, StoppingEndsAKeptConnectionThatWaitsAndClosesThePort) {
  HttpServer server(keptOptions(30s), [](HttpExchange& exchange) { exchange.reply(200, {}, "ok"); });
  server.start();
  KeptClient client(server.port());
  ASSERT_EQ(client.exchange(get("/")).result_int(), 200);
  std::uint16_t port = server.port();
  auto stopping = std::chrono::steady_clock::now();
  server.stop();
  EXPECT_TRUE(client.endedWithin(5s));
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, 5s);
  EXPECT_THROW(KeptClient refused(port), boost::system::system_error);
}

TEST(HttpServerTest, BindsTheGivenAddressAndPortAndFailsWithTheSystemsMessageWhenTaken) {
  HttpServer first(keptOptions(0ms), [](HttpExchange& exchange) { exchange.reply(200, {}, "first"); });
  first.start();
  HttpServer::Options same = keptOptions(0ms);
  same.port = first.port();
  try {
    HttpServer second(same, [](HttpExchange&) {});
    ADD_FAILURE() << "a taken port was bound";
  } catch (const vesk::core::IoFailure& failure) {
    EXPECT_STREQ(failure.what(), "Address already in use");
  }
  // Only the address bound is served.
  EXPECT_THROW(KeptClient other(first.port(), "127.0.0.2"), boost::system::system_error);

  HttpServer::Options invalid = keptOptions(0ms);
  invalid.host = "localhost:1";
  EXPECT_THROW(HttpServer(invalid, [](HttpExchange&) {}), vesk::core::IoFailure);
}

}  // namespace
}  // namespace qorvex::runtime
