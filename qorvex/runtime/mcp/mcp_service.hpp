#pragma once
// The local desktop-automation tool server, run as a child process of the
// client on 127.0.0.1 at its port (18768) under "/mcp", protected by a bearer
// access key that only the client and the child know.
//
//   action(op)        the state document as JSON text, after carrying out `op`:
//                     "overview", "mcp-start", "mcp-stop", "mcp-copy-key",
//                     "mcp-copy-url", "mcp-copy-base"
//   key()             the access key, made on first use
//   owned()           the tool-server process this client started, if it is alive
//   ready()           whether the tool server answers an "initialize"
//
// A start runs on a thread of its own: the runtime preparation (the injected
// `prepare`, which reports its phase texts), then, under the service lock, the
// port check, the log file "logs/windows-mcp.log" (emptied), the child and its
// process record under "mcp/process" ({pid, start, command}). A process counts
// as owned only while it is alive and reports the recorded start time and
// executable, so a process that reuses the id is never taken for (or ended
// as) the tool server. Every start and every stop moves the generation on; a
// start task changes the state only while its own generation is current.
//
// The state document: {"mcp": state text, "endpoint", "error", "pending"}.
// State texts: "准备运行环境" and the preparation's phases while a start runs;
// "启动中" until the first answered probe, "已就绪" after it; "启动失败" when a
// start failed, the server did not answer within 91 seconds of its launch (it
// and its descendants are then ended) or the process ended; "已停止" otherwise.
//
// The 91-second limit and the 5-second wait of a stop read the injected
// monotonic clock; the probe's 3 seconds run on the real one.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qorvex/runtime/mcp/process_control.hpp"
#include "runtime/core/base/threads.hpp"

namespace qorvex::runtime {

class KvStore;
class DataProtection;
class WindowsPlatform;

class McpService {
 public:
  static constexpr const char* kKeyKey = "mcp/key";
  static constexpr const char* kProcessKey = "mcp/process";
  static constexpr std::uint16_t kDefaultPort = 18768;
  // The readiness probe reads at most this much of an answer.
  static constexpr std::size_t kMaximumProbeAnswer = 1048576;

  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // The runtime preparation: reports its phase texts through `progress`, asks
  // `cancelled` whether the start was given up, and answers the path of the
  // interpreter. Its failures' messages become the start error.
  using Prepare = std::function<std::filesystem::path(const std::function<void(const std::string&)>& progress,
                                                      const std::function<bool()>& cancelled)>;

  struct Options {
    std::uint16_t port = kDefaultPort;
    Clock clock;                                 // steady_clock::now when empty
    std::shared_ptr<ProcessControl> processes;   // the Linux one when empty
    std::chrono::milliseconds probeLimit{3000};  // the readiness probe's time limit
  };

  McpService(std::shared_ptr<KvStore> store, std::shared_ptr<const WindowsPlatform> platform,
             std::shared_ptr<const DataProtection> protection, std::filesystem::path base, Prepare prepare,
             Options options);
  McpService(std::shared_ptr<KvStore> store, std::shared_ptr<const WindowsPlatform> platform,
             std::shared_ptr<const DataProtection> protection, std::filesystem::path base, Prepare prepare);
  // Gives up a running start and waits for its thread; a running tool server
  // and its record stay (the client's close runs "mcp-stop" first).
  ~McpService();
  McpService(const McpService&) = delete;
  McpService& operator=(const McpService&) = delete;

  // Fails with "Windows MCP 操作失败：" and the failing step's message (that
  // failure attached as cause); an unknown `op` with "未知工具操作".
  std::string action(std::string_view op);

  std::string key();
  std::optional<ProcessId> owned();
  bool ready();

  // "http://127.0.0.1:" + port + "/mcp"
  const std::string& endpoint() const noexcept { return endpoint_; }
  // The log file of the tool server, as a full path.
  std::filesystem::path logFile() const;

 private:
  struct Starter {
    vesk::core::HostThread thread;
    std::uint64_t ticket = 0;
  };

  // The service lock is held by all of these.
  std::optional<ProcessId> ownedLocked();
  void startLocked();
  void stopLocked(std::optional<ProcessId> process);
  std::string overviewLocked();
  void endTree(ProcessId pid);

  void runStart(std::uint64_t ticket);
  void launchLocked(std::uint64_t ticket, const std::filesystem::path& interpreter);
  std::chrono::steady_clock::time_point now() const;

  std::shared_ptr<KvStore> store_;
  std::shared_ptr<const WindowsPlatform> platform_;
  std::shared_ptr<const DataProtection> protection_;
  std::filesystem::path base_;
  Prepare prepare_;
  Options options_;
  std::shared_ptr<ProcessControl> processes_;
  std::string endpoint_;

  std::mutex lock_;
  std::optional<Starter> starter_;
  std::vector<Starter> retired_;   // start tasks given up by a stop, perhaps still running
  std::vector<Starter> finished_;  // start tasks that have ended; joined at the next start
  std::string phase_;
  std::string error_;
  std::optional<std::chrono::steady_clock::time_point> startedAt_;
  std::atomic<std::uint64_t> generation_{0};

  std::mutex keyLock_;  // serializes the key's creation
};

}  // namespace qorvex::runtime
