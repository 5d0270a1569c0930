// Throughput of the HTTP transport on loopback: one 8 MiB body, and 1,000
// GETs over one kept-alive connection. The same exchanges made by the curl
// command (when it is installed) run beside them, as a reference for what the
// library underneath can do; the command's figures include starting a process.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/platform/http/http_transport.hpp"
#include "runtime/platform/testing/http_test_server.hpp"

// Four benchmarks measure the same two workloads, twice through the transport and twice through a
// spawned curl process. They share one in-process server, started by whichever benchmark asks for
// its URL first, and the request path picks the large or the small body. The transport pair drains
// each response in getAll, while the curl pair hands its URLs to runCurl and looks only at the
// exit status.
extern char** environ;

namespace {

using vesk::core::execution::OperationControl;
using vesk::core::execution::PlatformDuration;
using vesk::core::execution::PlatformRead;
using vesk::platform::HttpMethod;
using vesk::platform::JdkHttpTransport;
using vesk::platform::PlatformHttpRequest;
using vesk::platform::testing::RecordedRequest;
using vesk::platform::testing::TestHttpServer;

constexpr std::size_t kLargeBody = 8 * 1024 * 1024;
constexpr int kKeepAliveRequests = 1000;

std::string responseText(std::size_t size) {
  std::string text =
      "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(size) +
      "\r\n\r\n";
  // Content-Length counts just these bytes, so the header text above must not be included in it.
  text.append(size, 'b');
  return text;
}

TestHttpServer& server() {
  // The strings are built before the server and so destroyed after it: the handler uses them
  // without owning them.
  static const std::string large = responseText(kLargeBody);
  static const std::string small = responseText(64);
  static TestHttpServer instance(
      [](const RecordedRequest& request, vesk::platform::testing::tcp::socket& socket, TestHttpServer&) {
        TestHttpServer::writeRaw(socket, request.target == "/large" ? large : small);
        return true;
      });
  return instance;
}

OperationControl control() {
  return OperationControl([] { return false; }, PlatformDuration(60, 0));
}

std::size_t getAll(const JdkHttpTransport& transport, const std::string& url) {
  auto response = transport.send(PlatformHttpRequest(HttpMethod::GET, url, {}), control());
  std::size_t total = 0;
  while (true) {
    // At no more than 64 KiB a read, the 8 MiB body takes at least 128 rounds before Eof.
    auto read = response->read(65536);
    if (read->kind() == PlatformRead::Kind::Eof) break;
    total += static_cast<const PlatformRead::Data&>(*read).bytes().size();
  }
  response->close();
  return total;
}

void TransportLargeBody(benchmark::State& state) {
  JdkHttpTransport transport(JdkHttpTransport::defaultClientFactory());
  // Asking for the URL here starts the server and builds its bodies outside the timed loop.
  auto url = server().url("/large");
  for (auto _ : state) {
    if (getAll(transport, url) != kLargeBody) state.SkipWithError("short body");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLargeBody));
}
BENCHMARK(TransportLargeBody)->Unit(benchmark::kMillisecond);

void TransportKeepAliveGets(benchmark::State& state) {
  JdkHttpTransport transport(JdkHttpTransport::defaultClientFactory());
  auto url = server().url("/small");
  for (auto _ : state) {
    for (int i = 0; i < kKeepAliveRequests; ++i) benchmark::DoNotOptimize(getAll(transport, url));
  }
  // One iteration is a whole batch, so 5 iterations count as 5,000 items; the time shown is per
  // batch, the item rate per GET.
  state.SetItemsProcessed(state.iterations() * kKeepAliveRequests);
}
BENCHMARK(TransportKeepAliveGets)->Unit(benchmark::kMillisecond);

// Runs the curl command with its output discarded; answers whether it succeeded.
bool runCurl(const std::vector<std::string>& urls) {
  // With -f an HTTP error status becomes a failing exit code, and --noproxy with * keeps proxy
  // settings in the environment from diverting the loopback requests.
  std::vector<std::string> args = {"curl", "-s", "-f", "--noproxy", "*"};
  args.insert(args.end(), urls.begin(), urls.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must stay unchanged until the spawn has
  // returned.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, "curl", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  // A child ended by a signal has no exit code and counts as a failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void CurlCommandLargeBody(benchmark::State& state) {
  std::vector<std::string> urls = {server().url("/large")};
  for (auto _ : state) {
    if (!runCurl(urls)) {
      state.SkipWithError("the curl command is not available");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLargeBody));
}
BENCHMARK(CurlCommandLargeBody)->Unit(benchmark::kMillisecond);

void CurlCommandKeepAliveGets(benchmark::State& state) {
  // All 1,000 URLs go to a single process, which lets curl reuse its connection and spreads the
  // start-up cost over the batch.
  std::vector<std::string> urls(kKeepAliveRequests, server().url("/small"));
  for (auto _ : state) {
    if (!runCurl(urls)) {
      state.SkipWithError("the curl command is not available");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kKeepAliveRequests);
}
BENCHMARK(CurlCommandKeepAliveGets)->Unit(benchmark::kMillisecond);

}  // namespace
