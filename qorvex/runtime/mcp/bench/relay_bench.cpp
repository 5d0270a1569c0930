// 1,000 tool calls relayed to the tool server's stand-in through
// McpService::exchange, next to the same call made directly with libcurl on a
// kept-alive connection. The two take turns, call by call, so that whatever
// else the machine does weighs on both alike. Reports both medians and their
// gap; a gap above 2 ms is reported as an error of the run.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "qorvex/runtime/desktop/browser_and_clipboard.hpp"
#include "qorvex/runtime/mcp/mcp_service.hpp"
#include "qorvex/runtime/mcp/process_control.hpp"
#include "qorvex/runtime/protect/data_protection.hpp"
#include "qorvex/runtime/store/kv_store.hpp"
#include "qorvex/runtime/testing/native_test_support.hpp"

extern char** environ;

namespace {

using namespace qorvex::runtime;

constexpr const char* kCall =
    R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"State-Tool","arguments":{}}})";

double millisSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// A loopback port that was free a moment ago.
std::uint16_t unusedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// The peer: one libcurl handle, kept alive across calls, sending what the relay sends.
class DirectCall {
 public:
  DirectCall(const std::string& endpoint, const std::string& key) : easy_(curl_easy_init()) {
    headers_ = curl_slist_append(headers_, ("Authorization: Bearer " + key).c_str());
    headers_ = curl_slist_append(headers_, "Content-Type: application/json");
    headers_ = curl_slist_append(headers_, "Accept: application/json, text/event-stream");
    headers_ = curl_slist_append(headers_, "Expect:");
    curl_easy_setopt(easy_, CURLOPT_URL, endpoint.c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, kCall);
    curl_easy_setopt(easy_, CURLOPT_PROXY, "");
    curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &body_);
  }
  ~DirectCall() {
    curl_slist_free_all(headers_);
    curl_easy_cleanup(easy_);
  }
  long call() {
    body_.clear();
    if (curl_easy_perform(easy_) != CURLE_OK) return 0;
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    return status;
  }

 private:
  CURL* easy_;
  curl_slist* headers_ = nullptr;
  std::string body_;
};

void BM_RelayedToolCalls(benchmark::State& state) {
  testing::TempFolder folder;
  auto store = std::make_shared<KvStore>(folder.path());
  auto protection = std::make_shared<FileKeyDataProtection>(folder.path() / "protection.key");
  auto platform = std::make_shared<WindowsPlatform>(nullptr, std::make_shared<testing::RecordingClipboard>());
  McpService::Options options;
  options.port = unusedPort();
  McpService service(store, platform, protection, folder.path(), nullptr, options);
  std::string key = service.key();

  LinuxProcessControl processes;
  ProcessControl::Launch launch;
  launch.program = QORVEX_MCP_STAND_IN;
  launch.arguments = {QORVEX_MCP_STAND_IN, "--port", std::to_string(options.port)};
  launch.workingDirectory = folder.path();
  launch.environment = {"WINDOWS_MCP_AUTH_KEY=" + key};
  launch.output = folder.path() / "stand-in.log";
  ProcessId pid = processes.launch(launch);
  for (int i = 0; i < 500 && !service.ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));

  DirectCall direct(service.endpoint(), key);
  for (auto _ : state) {
    std::vector<double> relayed;
    std::vector<double> peer;
    for (int i = 0; i < 1000; ++i) {
      auto start = std::chrono::steady_clock::now();
      auto response = service.exchange(kCall, std::chrono::seconds(45));
      relayed.push_back(millisSince(start));
      start = std::chrono::steady_clock::now();
      long peerStatus = direct.call();
      peer.push_back(millisSince(start));
      if (response.status != 200 || peerStatus != 200) {
        state.SkipWithError("a call got no answer");
        break;
      }
    }
    double gap = median(relayed) - median(peer);
    state.counters["median_ms"] = median(relayed);
    state.counters["peer_median_ms"] = median(peer);
    state.counters["median_gap_ms"] = gap;
    if (gap > 2.0) state.SkipWithError("the relay's median is more than 2 ms above the direct call's");
  }
  processes.terminate(pid);
  while (processes.alive(pid)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
BENCHMARK(BM_RelayedToolCalls)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
