// 1,000 posts to the sign-in callback, most of them refused in one way or
// another, and the last one accepted; reports the resident memory after the
// first 100 and after the last, so that a leak per exchange shows.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "qorvex/runtime/desktop/windows_platform.hpp"
#include "qorvex/runtime/protect/data_protection.hpp"
#include "qorvex/runtime/signin/auth_service.hpp"
#include "qorvex/runtime/store/kv_store.hpp"
#include "qorvex/runtime/tests/native/native_test_support.hpp"
#include "qorvex/runtime/tests/native/signin_test_support.hpp"
#include "qorvex/runtime/tests/support/management_stand_in.hpp"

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
        testing::pagePost(port, "{\"accessToken\":\"bad.token.here\"}"),      // refused by the service
        testing::pagePost(port, "{\"accessToken\":\"no-dots\"}"),             // malformed
        testing::pagePost(port, "{\"accessToken\":\"a.b.c\"}", "text/plain"),  // wrong content type
        testing::pagePost(port, std::string(AuthService::kMaximumBody + 1, ' ')),  // too large
    };
    double after100 = 0;
    std::vector<double> ours;
    for (int i = 0; i < 999; ++i) {
      auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(testing::rawExchange(port, refused[i % refused.size()]).status);
      ours.push_back(millisSince(start));
      if (i == 99) after100 = residentKiB();
    }
    // The same exchanges against a bare Beast server, in the same run.
    std::vector<double> peer;
    {
      BareBeastServer bare;
      for (int i = 0; i < 999; ++i) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(testing::rawExchange(bare.port(), refused[i % refused.size()]).status);
        peer.push_back(millisSince(start));
      }
    }
    state.counters["median_ms"] = median(ours);
    state.counters["peer_median_ms"] = median(peer);
    state.counters["median_ratio"] = median(ours) / std::max(median(peer), 1e-9);
    testing::rawExchange(port, testing::pagePost(port, "{\"accessToken\":\"good.token.here\"}"));
    login.get();
    double afterLast = residentKiB();
    state.counters["rss_kib_after_100"] = after100;
    state.counters["rss_kib_after_1000"] = afterLast;
    state.counters["rss_growth_kib"] = afterLast - after100;
  }
}
BENCHMARK(BM_CallbackPosts)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
