#pragma once
// What the tool-server tests share: a state folder with its store, protection
// and clipboard; a port nobody listens on; a runtime folder whose "python.exe"
// is the stand-in; a clock the tests move; and the service built on them.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "qorvex/runtime/desktop/browser_and_clipboard.hpp"
#include "qorvex/runtime/mcp/mcp_service.hpp"
#include "qorvex/runtime/protect/data_protection.hpp"
#include "qorvex/runtime/service/json.hpp"
#include "qorvex/runtime/store/kv_store.hpp"
#include "qorvex/runtime/testing/native_test_support.hpp"
#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime::testing {

// A loopback port that was free a moment ago.
inline std::uint16_t unusedPort() {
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

// steady_clock moved on by what the test adds.
class MovableClock {
 public:
  McpService::Clock clock() {
    return [this] { return std::chrono::steady_clock::now() + std::chrono::nanoseconds(offset_.load()); };
  }
  void advance(std::chrono::nanoseconds by) { offset_ += by.count(); }

 private:
  std::atomic<std::int64_t> offset_{0};
};

struct McpState {
  std::string mcp;
  std::string endpoint;
  std::string error;
  bool pending = false;
};

inline McpState stateOf(const std::string& document) {
  JsonValue value = Json::read(document);
  return {value["mcp"].text(), value["endpoint"].text(), value["error"].text(), value["pending"].text() == "true"};
}

inline std::string failureMessage(const std::function<void()>& body) {
  try {
    body();
  } catch (const vesk::core::Failure& failure) {
    return failure.messageText();
  }
  return "<no failure>";
}

class McpFixture {
 public:
  TempFolder folder;
  std::filesystem::path base = folder.path() / "state";
  std::filesystem::path runtime = folder.path() / "runtime";
  std::shared_ptr<KvStore> store = std::make_shared<KvStore>(base);
  std::shared_ptr<const DataProtection> protection = std::make_shared<FileKeyDataProtection>(base / "protection.key");
  std::shared_ptr<RecordingClipboard> clipboard = std::make_shared<RecordingClipboard>();
  std::shared_ptr<WindowsPlatform> platform = std::make_shared<WindowsPlatform>(nullptr, clipboard);
  std::uint16_t port = unusedPort();
  MovableClock clock;

  McpFixture() {
    std::filesystem::create_directories(runtime);
    std::filesystem::create_symlink(QORVEX_MCP_STAND_IN, interpreter());
  }

  std::filesystem::path interpreter() const { return runtime / "python.exe"; }

  // The stand-in's settings for its next start.
  void configure(const std::string& lines) { writeFile((runtime / "stand-in.conf").string(), lines); }
  void go() { writeFile((runtime / "go").string(), ""); }

  // A preparation that answers the stand-in at once.
  McpService::Prepare instantPrepare() {
    return [path = interpreter()](const auto&, const auto&) { return path; };
  }

  McpService::Options options() {
    McpService::Options options;
    options.port = port;
    options.clock = clock.clock();
    options.probeLimit = std::chrono::milliseconds(1000);
    options.gatewayRepository = "https://example.com/team/relay-gateway.git";
    return options;
  }

  std::unique_ptr<McpService> make(McpService::Prepare prepare, McpService::Options options) {
    return std::make_unique<McpService>(store, platform, protection, base, std::move(prepare), std::move(options));
  }
  std::unique_ptr<McpService> make(McpService::Prepare prepare) { return make(std::move(prepare), options()); }
  std::unique_ptr<McpService> make() { return make(instantPrepare()); }

  std::string logPath() const { return (base / "logs" / "windows-mcp.log").string(); }
};

inline McpState overview(McpService& service) { return stateOf(service.action("overview")); }

// Asks for the overview until its state text is `mcp` (at most 20 seconds).
inline McpState awaitState(McpService& service, const std::string& mcp) {
  McpState state;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  do {
    state = overview(service);
    if (state.mcp == mcp) return state;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return state;
}

}  // namespace qorvex::runtime::testing
