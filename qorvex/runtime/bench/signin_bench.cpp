// 1,000 posts to the sign-in callback, most of them refused in one way or
// another, and the last one accepted; reports the resident memory after the
// first 100 and after the last, so that a leak per exchange shows.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <thread>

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
    for (int i = 0; i < 999; ++i) {
      benchmark::DoNotOptimize(testing::rawExchange(port, refused[i % refused.size()]).status);
      if (i == 99) after100 = residentKiB();
    }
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
