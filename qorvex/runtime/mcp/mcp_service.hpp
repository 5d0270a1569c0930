#pragma once
// The local desktop-automation tool server, run as a child process of the
// client on 127.0.0.1 at its port (18768) under "/mcp", protected by a bearer
// access key that only the client and the child know.
//
//   action(op)        the state document as JSON text, after carrying out `op`:
//                     "overview", "mcp-start", "mcp-stop", "mcp-copy-key",
//                     "mcp-copy-url", "mcp-copy-base"
//   exchange(...)     relays one JSON-RPC body to the tool server (see below)
//   copyPrompt(url)   puts the instruction text for a remote agent on the clipboard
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
// monotonic clock; the probe (3 s) and the relay's limit run on the real one.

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
  // The longest relayed body, in UTF-16 code units.
  static constexpr std::size_t kMaximumCallBody = 1048576;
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
    // The relay gateway's public code repository, which the prompt tells the
    // agent to clone and run. Deliberately without a default: it is the
    // deployment's to give, and the prompt is refused while it is not set.
    std::string gatewayRepository;
  };

  struct CallResponse {
    std::int32_t status = 0;
    std::string body;
    bool operator==(const CallResponse&) const = default;
    // "CallResponse[status=200, body=...]"
    std::string toString() const;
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

  // Relays `body` (absent: refused) to the tool server once, within `timeout`,
  // and answers its status and body; an event-stream answer is reduced to its
  // first "data:" line ("{}" without one). When the tool server cannot be
  // reached, does not answer in time, or the exchange breaks, answers an error
  // document {success, code, message, possiblyExecuted} with 503, 504 or 502
  // (503 "CANCELLED" when the calling thread was interrupted; its flag is set
  // again). Fails with "Invalid MCP request" for an absent body or one longer
  // than kMaximumCallBody. The body only ever goes to the fixed endpoint.
  CallResponse exchange(std::optional<std::string_view> body, std::chrono::nanoseconds timeout);

  // Puts the connection prompt for the relay channel at `remoteUrl` on the
  // clipboard (see connection_prompt.hpp). Fails with "请先创建 Windows MCP 的远程代理"
  // when the address is not a channel's server address, and with
  // "未配置 Gateway 代码仓库地址" while Options::gatewayRepository is empty.
  void copyPrompt(const std::string& remoteUrl);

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
