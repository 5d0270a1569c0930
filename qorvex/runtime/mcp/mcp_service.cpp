#include "qorvex/runtime/mcp/mcp_service.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "qorvex/runtime/desktop/browser_and_clipboard.hpp"
#include "qorvex/runtime/mcp/connection_prompt.hpp"
#include "qorvex/runtime/mcp/tool_server_call.hpp"
#include "qorvex/runtime/protect/data_protection.hpp"
#include "qorvex/runtime/service/json.hpp"
#include "qorvex/runtime/store/kv_store.hpp"
#include "runtime/core/base/ascii.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/interruption.hpp"
#include "runtime/core/base/utf16.hpp"

extern char** environ;

namespace qorvex::runtime {

using vesk::core::Failure;
using vesk::core::FailurePtr;
using vesk::core::IllegalStateFailure;

namespace {

constexpr auto kReadinessLimit = std::chrono::seconds(91);
constexpr auto kStopWait = std::chrono::seconds(5);
constexpr auto kExitPoll = std::chrono::milliseconds(20);

constexpr const char* kStatePreparing = "准备运行环境";
constexpr const char* kStateStarting = "启动中";
constexpr const char* kStateReady = "已就绪";
constexpr const char* kStateFailed = "启动失败";
constexpr const char* kStateStopped = "已停止";

constexpr std::string_view kProbeBody =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26",)"
    R"("capabilities":{},"clientInfo":{"name":"qorvex-cli","version":"1"}}})";

// The server's own entry point, found through its distribution's metadata.
constexpr const char* kEntryPoint =
    "from importlib.metadata import distribution; next(e for e in distribution('windows-mcp').entry_points if e.name "
    "== 'windows-mcp').load()()";

std::string messageOf(const FailurePtr& failure) { return failure ? failure->messageText() : std::string(); }

// Characters up to the space, as a host trim sees them.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  return text;
}

// The lines of a text, split at "\r\n", "\r" and "\n".
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// An event-stream answer becomes the text of its first "data:" line ("{}"
// without one); any other answer stays as it is.
std::string reduceEventStream(std::string text) {
  if (!startsWith(text, "event:") && !startsWith(text, "data:")) return text;
  for (auto line : linesOf(text)) {
    if (startsWith(line, "data:")) return std::string(trimmed(line.substr(5)));
  }
  return "{}";
}

McpService::CallResponse errorDocument(std::int32_t status, const char* code, const char* message,
                                       bool possiblyExecuted) {
  JsonValue document = JsonValue::object({{"success", JsonValue::boolean(false)},
                                          {"code", JsonValue::string(code)},
                                          {"message", JsonValue::string(message)},
                                          {"possiblyExecuted", JsonValue::boolean(possiblyExecuted)}});
  return {status, Json::write(document)};
}

// Binds 127.0.0.1 at `port` as a listener and lets it go at once; fails with
// the socket layer's message when the port is taken.
void checkPortFree(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw vesk::core::IoFailure(std::string(std::strerror(errno)));
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int error = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 50) != 0) error = errno;
  ::close(fd);
  if (error != 0) throw vesk::core::IoFailure(std::string(std::strerror(error)) + " (bind failed)");
}

bool nameIs(std::string_view entry, std::initializer_list<std::string_view> names) {
  auto equals = entry.find('=');
  std::string_view name = entry.substr(0, equals);
  return std::any_of(names.begin(), names.end(),
                     [&](std::string_view candidate) { return vesk::core::asciiEqualsIgnoreCase(name, candidate); });
}

// The client's environment for the child: proxies and Python's own search
// settings removed, the server's settings and its key set.
std::vector<std::string> childEnvironment(const std::string& key) {
  std::vector<std::string> environment;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text = *entry;
    if (nameIs(text, {"HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "PYTHONHOME", "PYTHONPATH", "WINDOWS_MCP_AUTH_KEY",
                      "WINDOWS_MCP_STATELESS_HTTP", "PYTHONIOENCODING", "NO_PROXY"})) {
      continue;
    }
    environment.emplace_back(text);
  }
  environment.push_back("WINDOWS_MCP_AUTH_KEY=" + key);
  environment.emplace_back("WINDOWS_MCP_STATELESS_HTTP=true");
  environment.emplace_back("PYTHONIOENCODING=utf-8");
  environment.emplace_back("NO_PROXY=*");
  return environment;
}

}  // namespace

std::string McpService::CallResponse::toString() const {
  return "CallResponse[status=" + std::to_string(status) + ", body=" + body + "]";
}

McpService::McpService(std::shared_ptr<KvStore> store, std::shared_ptr<const WindowsPlatform> platform,
                       std::shared_ptr<const DataProtection> protection, std::filesystem::path base, Prepare prepare,
                       Options options)
    : store_(std::move(store)),
      platform_(std::move(platform)),
      protection_(std::move(protection)),
      base_(std::move(base)),
      prepare_(std::move(prepare)),
      options_(std::move(options)),
      processes_(options_.processes ? options_.processes : std::make_shared<LinuxProcessControl>()),
      endpoint_("http://127.0.0.1:" + std::to_string(options_.port) + "/mcp") {}

McpService::McpService(std::shared_ptr<KvStore> store, std::shared_ptr<const WindowsPlatform> platform,
                       std::shared_ptr<const DataProtection> protection, std::filesystem::path base, Prepare prepare)
    : McpService(std::move(store), std::move(platform), std::move(protection), std::move(base), std::move(prepare),
                 Options{}) {}

McpService::~McpService() {
  std::vector<Starter> threads;
  {
    std::lock_guard guard(lock_);
    ++generation_;
    if (starter_) threads.push_back(std::move(*starter_));
    starter_.reset();
    for (auto& starter : retired_) threads.push_back(std::move(starter));
    for (auto& starter : finished_) threads.push_back(std::move(starter));
    retired_.clear();
    finished_.clear();
  }
  // The tasks use this object to their end, so the waits are seen through
  // even when this thread is interrupted meanwhile; its flag is set again.
  bool interrupted = false;
  for (auto& starter : threads) {
    if (!starter.thread.joinable()) continue;
    starter.thread.interrupt();
    for (;;) {
      try {
        starter.thread.join();
        break;
      } catch (const vesk::core::InterruptionFailure&) {
        interrupted = true;
      }
    }
  }
  if (interrupted) vesk::core::interruption::set();
}

std::chrono::steady_clock::time_point McpService::now() const {
  return options_.clock ? options_.clock() : std::chrono::steady_clock::now();
}

std::filesystem::path McpService::logFile() const {
  std::filesystem::path file = base_ / "logs" / "windows-mcp.log";
  if (!file.is_absolute()) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(file, error);
    if (!error) file = absolute;
  }
  return file.lexically_normal();
}

// ---- Actions.

std::string McpService::action(std::string_view op) {
  std::lock_guard guard(lock_);
  try {
    auto process = ownedLocked();
    if (op == "overview") {
    } else if (op == "mcp-start") {
      if (!starter_ && !process) startLocked();
    } else if (op == "mcp-stop") {
      stopLocked(process);
    } else if (op == "mcp-copy-key") {
      std::string text = key();
      try {
        platform_->copy(text);
      } catch (...) {
        wipe(text);
        throw;
      }
      wipe(text);
    } else if (op == "mcp-copy-url") {
      platform_->copy(endpoint_);
    } else if (op == "mcp-copy-base") {
      platform_->copy("http://127.0.0.1:" + std::to_string(options_.port));
    } else {
      throw IllegalStateFailure(std::string("未知工具操作"));
    }
    return overviewLocked();
  } catch (...) {
    FailurePtr cause = vesk::core::currentFailure();
    if (dynamic_cast<const vesk::core::InterruptionFailure*>(cause.get())) vesk::core::interruption::set();
    throw IllegalStateFailure("Windows MCP 操作失败：" + messageOf(cause), cause);
  }
}

void McpService::startLocked() {
  for (auto& starter : finished_) starter.thread.join();
  finished_.clear();
  error_.clear();
  phase_ = kStatePreparing;
  std::uint64_t ticket = ++generation_;
  try {
    starter_ = Starter{vesk::core::HostThread::start("mcp-start", [this, ticket] { runStart(ticket); }), ticket};
  } catch (...) {
    phase_.clear();
    throw;
  }
}

void McpService::stopLocked(std::optional<ProcessId> process) {
  ++generation_;
  if (starter_) {
    starter_->thread.interrupt();
    retired_.push_back(std::move(*starter_));
    starter_.reset();
  }
  phase_.clear();
  error_.clear();
  startedAt_.reset();
  if (process) {
    endTree(*process);
    auto begin = now();
    while (processes_->alive(*process)) {
      if (now() - begin >= kStopWait) throw IllegalStateFailure(std::string("Windows MCP 进程未能在 5 秒内退出"));
      vesk::core::interruption::sleepFor(kExitPoll);
    }
  }
  store_->remove(kProcessKey);
}

void McpService::endTree(ProcessId pid) {
  auto descendants = processes_->descendants(pid);
  for (auto it = descendants.rbegin(); it != descendants.rend(); ++it) processes_->terminate(*it);
  processes_->terminate(pid);
}

std::string McpService::overviewLocked() {
  auto process = ownedLocked();
  if (process && !startedAt_) startedAt_ = now();
  std::string state;
  if (starter_) {
    state = phase_;
  } else if (process) {
    if (ready()) {
      startedAt_.reset();
      state = kStateReady;
    } else if (startedAt_ && now() - *startedAt_ >= kReadinessLimit) {
      endTree(*process);
      store_->remove(kProcessKey);
      error_ = "Windows MCP 启动超时，请查看 " + logFile().string();
      state = kStateFailed;
    } else {
      state = kStateStarting;
    }
  } else if (!store_->get(kProcessKey)) {
    state = error_.empty() ? kStateStopped : kStateFailed;
  } else {
    store_->remove(kProcessKey);
    error_ = "Windows MCP 进程已退出，请查看 " + logFile().string();
    state = kStateFailed;
  }
  bool pending = starter_.has_value() || state == kStateStarting;
  return Json::write(JsonValue::object({{"mcp", JsonValue::string(state)},
                                        {"endpoint", JsonValue::string(endpoint_)},
                                        {"error", JsonValue::string(error_)},
                                        {"pending", JsonValue::boolean(pending)}}));
}

// ---- The start task.

void McpService::runStart(std::uint64_t ticket) {
  FailurePtr failure;
  // The launch and the task's end happen under one hold of the lock, so an
  // overview sees either the task with its phase or the process it started,
  // never the finished task still standing in for the process.
  std::unique_lock guard(lock_, std::defer_lock);
  try {
    auto progress = [this, ticket](const std::string& text) {
      std::lock_guard progressGuard(lock_);
      if (generation_.load() == ticket) phase_ = text;
    };
    auto cancelled = [this, ticket] { return generation_.load() != ticket || vesk::core::interruption::isSet(); };
    std::filesystem::path interpreter = prepare_(progress, cancelled);
    guard.lock();
    if (generation_.load() == ticket) launchLocked(ticket, interpreter);
  } catch (...) {
    failure = vesk::core::currentFailure();
  }
  if (!guard.owns_lock()) guard.lock();
  if (failure && generation_.load() == ticket) {
    std::string message = messageOf(failure);
    error_ = message.empty() ? std::string("运行环境准备失败") : message;
    phase_.clear();
  }
  // The thread's handle goes where it can be joined.
  if (starter_ && starter_->ticket == ticket) {
    finished_.push_back(std::move(*starter_));
    starter_.reset();
  } else {
    auto it = std::find_if(retired_.begin(), retired_.end(),
                           [ticket](const Starter& starter) { return starter.ticket == ticket; });
    if (it != retired_.end()) {
      finished_.push_back(std::move(*it));
      retired_.erase(it);
    }
  }
}

void McpService::launchLocked(std::uint64_t ticket, const std::filesystem::path& interpreter) {
  checkPortFree(options_.port);
  std::filesystem::create_directories(base_ / "logs");

  ProcessControl::Launch launch;
  launch.program = interpreter;
  launch.arguments = {interpreter.string(),
                      "-B",
                      "-u",
                      "-c",
                      kEntryPoint,
                      "serve",
                      "--transport",
                      "streamable-http",
                      "--host",
                      "127.0.0.1",
                      "--port",
                      std::to_string(options_.port),
                      "--control-idle-timeout",
                      "2"};
  launch.workingDirectory = interpreter.parent_path();
  launch.output = logFile();
  std::string secret = key();
  launch.environment = childEnvironment(secret);
  wipe(secret);
  ProcessId pid = 0;
  try {
    pid = processes_->launch(launch);
  } catch (...) {
    for (auto& entry : launch.environment) wipe(entry);
    throw;
  }
  for (auto& entry : launch.environment) wipe(entry);

  try {
    auto start = processes_->startTime(pid);
    if (!start) throw vesk::core::IoFailure("process " + std::to_string(pid) + " reports no start time");
    auto command = processes_->executable(pid);
    if (!command) throw vesk::core::IoFailure("process " + std::to_string(pid) + " reports no executable");
    store_->put(kProcessKey, Json::write(JsonValue::object({{"pid", JsonValue::integer(pid)},
                                                            {"start", JsonValue::string(*start)},
                                                            {"command", JsonValue::string(*command)}})));
  } catch (...) {
    processes_->terminate(pid);
    throw;
  }
  startedAt_ = now();
  phase_ = kStateStarting;
}

// ---- The process, the key and the probe.

std::optional<ProcessId> McpService::owned() {
  std::lock_guard guard(lock_);
  return ownedLocked();
}

std::optional<ProcessId> McpService::ownedLocked() {
  auto text = store_->get(kProcessKey);
  if (!text) return std::nullopt;
  JsonValue record;
  try {
    record = Json::read(*text);
  } catch (const Failure&) {
    return std::nullopt;  // a damaged record names no process of ours
  }
  double number = record["pid"].number();
  if (!(number >= 1 && number <= 2147483647.0) || std::floor(number) != number) return std::nullopt;
  auto pid = static_cast<ProcessId>(number);
  if (!processes_->alive(pid)) return std::nullopt;
  std::string recordedStart = record["start"].textOrEmpty();
  std::string recordedCommand = record["command"].textOrEmpty();
  if (recordedStart.empty() || recordedCommand.empty()) return std::nullopt;
  if (processes_->startTime(pid).value_or("") != recordedStart) return std::nullopt;
  if (processes_->executable(pid).value_or("") != recordedCommand) return std::nullopt;
  return pid;
}

std::string McpService::key() {
  std::lock_guard guard(keyLock_);
  if (auto stored = store_->get(kKeyKey)) {
    try {
      Bytes plain = protection_->unprotect(base64Decode(*stored));
      std::string text(plain.begin(), plain.end());
      wipe(plain);
      return text;
    } catch (const ProtectionUnavailableFailure&) {
      throw;
    } catch (const UnreadableProtectedDataFailure&) {
      // Sealed under a key this user no longer has: it can never be read again.
    } catch (const vesk::core::InvalidArgumentFailure&) {
      // Not Base64: damaged.
    }
  }
  std::uint8_t raw[32];
  if (!fillRandom(raw)) throw IllegalStateFailure(std::string("the random source failed"));
  std::string text = base64Encode(raw);
  wipe(std::span<std::uint8_t>(raw));
  Bytes plain(text.begin(), text.end());
  Bytes sealed;
  try {
    sealed = protection_->protect(plain);
  } catch (...) {
    wipe(plain);
    wipe(text);
    throw;
  }
  wipe(plain);
  try {
    store_->put(kKeyKey, base64Encode(sealed));
  } catch (...) {
    wipe(text);
    throw;
  }
  return text;
}

bool McpService::ready() {
  try {
    std::string secret = key();
    ToolServerCall call = ToolServerCall::post(endpoint_, kProbeBody, secret, options_.probeLimit, kMaximumProbeAnswer);
    wipe(secret);
    if (call.failure != ToolServerCall::Failure::None || call.status != 200) return false;
    for (auto line : linesOf(call.body)) {
      std::string_view candidate = startsWith(line, "data:") ? trimmed(line.substr(5)) : line;
      if (!startsWith(candidate, "{")) continue;
      JsonValue message = Json::read(candidate);
      if (!message["result"]["serverInfo"].isAbsent()) return true;
    }
    return false;
  } catch (...) {
    return false;
  }
}

// ---- Relayed calls and the prompt.

McpService::CallResponse McpService::exchange(std::optional<std::string_view> body, std::chrono::nanoseconds timeout) {
  if (!body || vesk::core::utf16Length(*body) > kMaximumCallBody) {
    throw vesk::core::InvalidArgumentFailure(std::string("Invalid MCP request"));
  }
  std::string secret = key();
  ToolServerCall call;
  try {
    call = ToolServerCall::post(endpoint_, *body, secret, timeout, std::nullopt);
  } catch (...) {
    wipe(secret);
    throw;
  }
  wipe(secret);
  switch (call.failure) {
    case ToolServerCall::Failure::None: return {call.status, reduceEventStream(std::move(call.body))};
    case ToolServerCall::Failure::Unavailable:
      return errorDocument(503, "LOCAL_SERVICE_UNAVAILABLE", "Windows MCP 无法连接，请检查服务状态", false);
    case ToolServerCall::Failure::TimedOut:
      return errorDocument(504, "REQUEST_TIMEOUT", "Windows MCP 请求超时，请检查实际执行结果后再操作", true);
    case ToolServerCall::Failure::Cancelled:
      return errorDocument(503, "CANCELLED", "请求已取消，请检查实际执行结果", true);
    case ToolServerCall::Failure::ConnectionLost:
    case ToolServerCall::Failure::TooLarge:
      return errorDocument(502, "MCP_CONNECTION_LOST", "Windows MCP 连接中断，请检查实际执行结果", true);
  }
  throw vesk::core::NoMatchingCaseFailure(std::string("tool server call outcome"));
}

void McpService::copyPrompt(const std::string& remoteUrl) {
  auto address = parseChannelAddress(remoteUrl);
  if (!address) throw IllegalStateFailure(std::string("请先创建 Windows MCP 的远程代理"));
  if (options_.gatewayRepository.empty()) throw IllegalStateFailure(std::string("未配置 Gateway 代码仓库地址"));
  std::string secret = key();
  std::string text = connectionPrompt(address->address, endpoint_, secret, options_.gatewayRepository);
  wipe(secret);
  try {
    platform_->copy(text);
  } catch (...) {
    wipe(text);
    throw;
  }
  wipe(text);
}

}  // namespace qorvex::runtime
