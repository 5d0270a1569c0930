#include "qorvex/runtime/signin/callback_server.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>

#include "qorvex/runtime/tests/native/signin_test_support.hpp"
#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime {
namespace {

using namespace std::chrono_literals;

// A client that sends part of a request and then says nothing more.
class StalledClient {
 public:
  StalledClient(std::uint16_t port, const std::string& part) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 ::send(fd_, part.data(), part.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(part.size());
    start_ = std::chrono::steady_clock::now();
  }
  ~StalledClient() { ::close(fd_); }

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

TEST(CallbackServerTest, AClientThatStallsIsCutOffAtTheTimeLimitWithoutHoldingUpOthers) {
  constexpr auto limit = 1000ms;
  std::atomic<int> bodyFailures{0};
  CallbackServer server(
      "/cb",
      [&](CallbackExchange& exchange) {
        try {
          exchange.readBody(64);
        } catch (const vesk::core::IoFailure&) {
          ++bodyFailures;
          throw;
        }
        exchange.reply(200, {}, "read");
      },
      limit);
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

TEST(CallbackServerTest, ADeclaredLengthIsJudgedByTheHandlersLimit) {
  // The head's parser does not refuse a large declared length on its own:
  // the handler hears of it as a body over its limit.
  std::atomic<bool> overLimit{false};
  CallbackServer server("/cb", [&](CallbackExchange& exchange) {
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

}  // namespace
}  // namespace qorvex::runtime
