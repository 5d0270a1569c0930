// 1,000 posts to the sign-in callback, most of them refused in one way or
// another, and the last one accepted; reports the resident memory after the
// first 100 and after the last, so that a leak per exchange shows, and the
// median exchange latency next to that of a bare Beast server on loopback.
// The two servers take turns, exchange by exchange, so that whatever else the
// machine does weighs on both alike.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "qorvex/runtime/desktop/browser_and_clipboard.hpp"
#include "qorvex/runtime/protect/data_protection.hpp"
#include "qorvex/runtime/signin/auth_service.hpp"
#include "qorvex/runtime/store/kv_store.hpp"
#include "qorvex/runtime/testing/management_stand_in.hpp"
#include "qorvex/runtime/testing/native_test_support.hpp"
#include "qorvex/runtime/testing/signin_test_support.hpp"

namespace {

using namespace qorvex::runtime;

double residentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

double millisSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void noDelay(int fd) {
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// One exchange as a browser makes it, with as little client work as can be:
// connect, send the request, read the answer to the end of the connection.
// Gives the answer's status, 0 when none came.
int answerStatus(std::uint16_t port, const std::string& request) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  noDelay(fd);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    std::size_t sent = 0;
    while (sent < request.size()) {
      ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    char bytes[4096];
    for (;;) {
      ssize_t n = ::recv(fd, bytes, sizeof bytes, 0);
      if (n <= 0) break;
      answer.append(bytes, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  if (answer.size() < 12 || answer.compare(0, 9, "HTTP/1.1 ") != 0) return 0;
  return std::stoi(answer.substr(9, 3));
}

// The peer: a bare Beast server on loopback that reads each request and
// answers 200 with a short body, closing the connection as the callback does.
class BareBeastServer {
 public:
  BareBeastServer() : acceptor_(context_, {boost::asio::ip::make_address_v4("127.0.0.1"), 0}) {
    thread_ = std::thread([this] { serve(); });
  }
  ~BareBeastServer() {
    stopping_ = true;
    boost::system::error_code ignored;
    boost::asio::ip::tcp::socket poke(context_);
    poke.connect(acceptor_.local_endpoint(), ignored);
    thread_.join();
  }
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

 private:
  void serve() {
    namespace http = boost::beast::http;
    while (!stopping_) {
      boost::asio::ip::tcp::socket socket(context_);
      boost::system::error_code error;
      acceptor_.accept(socket, error);
      if (error || stopping_) continue;
      noDelay(socket.native_handle());
      boost::beast::flat_buffer buffer;
      http::request<http::string_body> request;
      http::read(socket, buffer, request, error);
      if (error) continue;
      http::response<http::string_body> response(http::status::ok, request.version());
      response.set(http::field::content_type, "application/json");
      response.keep_alive(false);
      response.body() = "{\"ok\":true}";
      response.prepare_payload();
      http::write(socket, response, error);
      socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, error);
    }
  }

  boost::asio::io_context context_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

void BM_CallbackPosts(benchmark::State& state) {
  testing::TempFolder folder;
  testing::ManagementStandIn service;
  service.acceptOnly({"good.token.here"});
  auto opener = std::make_shared<testing::RecordingOpener>();
  for (auto _ : state) {
    AuthService auth(std::make_shared<KvStore>(folder.path()), std::make_shared<WindowsPlatform>(opener),
                     std::make_shared<FileKeyDataProtection>(folder.path() / "protection.key"));
    auto login = std::async(std::launch::async, [&] { return auth.login(service.origin()); });
    while (!auth.pendingPage()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::string page = *auth.pendingPage();
    auto port = static_cast<std::uint16_t>(std::stoi(page.substr(page.find("127.0.0.1%3A") + 12)));
    const std::vector<std::string> refused = {
        testing::pagePost(port, "{\"accessToken\":\"bad.token.here\"}"),           // refused by the service
        testing::pagePost(port, "{\"accessToken\":\"no-dots\"}"),                  // malformed
        testing::pagePost(port, "{\"accessToken\":\"a.b.c\"}", "text/plain"),      // wrong content type
        testing::pagePost(port, std::string(AuthService::kMaximumBody + 1, ' ')),  // too large
    };
    BareBeastServer bare;
    double after100 = 0;
    std::vector<double> ours;
    std::vector<double> peer;
    for (int i = 0; i < 999; ++i) {
      const std::string& request = refused[i % refused.size()];
      auto start = std::chrono::steady_clock::now();
      int status = answerStatus(port, request);
      ours.push_back(millisSince(start));
      start = std::chrono::steady_clock::now();
      int peerStatus = answerStatus(bare.port(), request);
      peer.push_back(millisSince(start));
      // The stand-in keeps every request it answers; that is test machinery, not the server's memory.
      service.clearRequests();
      if (status == 0 || peerStatus != 200) {
        state.SkipWithError("an exchange got no answer");
        auth.close();
        return;
      }
      if (i == 99) after100 = residentKiB();
    }
    state.counters["median_ms"] = median(ours);
    state.counters["peer_median_ms"] = median(peer);
    state.counters["median_ratio"] = median(ours) / std::max(median(peer), 1e-9);
    if (answerStatus(port, testing::pagePost(port, "{\"accessToken\":\"good.token.here\"}")) != 200) {
      state.SkipWithError("the good token was refused");
      auth.close();
      return;
    }
    login.get();
    double afterLast = residentKiB();
    state.counters["rss_kib_after_100"] = after100;
    state.counters["rss_kib_after_1000"] = afterLast;
    state.counters["rss_growth_kib"] = afterLast - after100;
  }
}
BENCHMARK(BM_CallbackPosts)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
