#include "qorvex/runtime/facade/native_services.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <type_traits>
#include <utility>

#include "qorvex/runtime/autostart/windows_startup.hpp"
#include "qorvex/runtime/desktop/browser_and_clipboard.hpp"
#include "qorvex/runtime/desktop/remote_session.hpp"
#include "qorvex/runtime/diagnostics/diagnostic_logs.hpp"
#include "qorvex/runtime/facade/client_tool_server.hpp"
#include "qorvex/runtime/instance/single_instance.hpp"
#include "qorvex/runtime/platform/host_platform.hpp"
#include "qorvex/runtime/protect/data_protection.hpp"
#include "qorvex/runtime/service/http.hpp"
#include "qorvex/runtime/store/kv_store.hpp"
#include "runtime/core/base/utf16.hpp"

namespace qorvex::runtime {

using vesk::core::FailurePtr;
using vesk::core::IllegalStateFailure;
using vesk::core::InvalidArgumentFailure;
using vesk::core::IoFailure;
using vesk::core::NullPointerFailure;
using vesk::core::NumberFormatFailure;

namespace {

constexpr const char* kExecutableVariable = "VESK_APPLICATION_EXECUTABLE";
constexpr const char* kProxyKeyPrefix = "proxy/server/";
constexpr const char* kReadyState = "已就绪";

// A guest text that must be present; a missing one fails without message text,
// as a null reference would.
const std::string& required(const NativeServices::Text& text) {
  if (!text) throw NullPointerFailure();
  return *text;
}

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

[[noreturn]] void malformedUri(const std::string& what, std::size_t index, const std::string& text) {
  throw InvalidArgumentFailure(what + " at index " + std::to_string(index) + ": " + text);
}

// The scheme of `text` read as a URI reference, or none for a relative one.
// A text that is not a URI reference fails with an invalid-argument failure.
std::optional<std::string> uriScheme(const std::string& text) {
  static constexpr std::string_view allowed = "-._~:/?#[]@!$&'()*+,;=";
  bool fragment = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (static_cast<unsigned char>(c) >= 0x80 || isAlpha(c) || isDigit(c)) continue;
    if (c == '%') {
      if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) {
        malformedUri("Malformed escape pair", i, text);
      }
      continue;
    }
    if (c == '#') {
      if (fragment) malformedUri("Illegal character in fragment", i, text);
      fragment = true;
      continue;
    }
    if (allowed.find(c) == std::string_view::npos) malformedUri("Illegal character", i, text);
  }
  std::size_t colon = text.find(':');
  std::size_t delimiter = text.find_first_of("/?#");
  if (colon == std::string::npos || (delimiter != std::string::npos && delimiter < colon)) return std::nullopt;
  if (colon == 0) malformedUri("Expected scheme name", 0, text);
  if (!isAlpha(text[0])) malformedUri("Illegal character in scheme name", 0, text);
  for (std::size_t i = 1; i < colon; ++i) {
    char c = text[i];
    if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') {
      malformedUri("Illegal character in scheme name", i, text);
    }
  }
  if (colon + 1 == text.size()) malformedUri("Expected scheme-specific part", colon + 1, text);
  return text.substr(0, colon);
}

// A decimal 64-bit integer: an optional sign and ASCII digits, nothing else.
std::int64_t parseLong(const std::string& text) {
  auto refuse = [&]() -> std::int64_t { throw NumberFormatFailure("For input string: \"" + text + "\""); };
  std::size_t at = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) negative = text[at++] == '-';
  if (at == text.size()) return refuse();
  std::uint64_t magnitude = 0;
  const std::uint64_t bound = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  for (; at < text.size(); ++at) {
    if (!isDigit(text[at])) return refuse();
    auto digit = static_cast<std::uint64_t>(text[at] - '0');
    if (magnitude > (bound - digit) / 10) return refuse();
    magnitude = magnitude * 10 + digit;
  }
  return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

std::string sha256Hex(const std::string& text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 || length != 32) {
    throw IllegalStateFailure(std::string("SHA-256 is unavailable"));
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 0xF];
  }
  return hex;
}

}  // namespace

struct NativeServices::RuntimeState {
  std::filesystem::path folder;
  std::shared_ptr<KvStore> store;
  std::shared_ptr<const WindowsPlatform> platform;
  std::shared_ptr<const DataProtection> protection;
  std::shared_ptr<AuthService> auth;
  std::unique_ptr<McpToolServer> mcp;
  std::unique_ptr<ServiceOperations> operations;
};

NativeServices::NativeServices() : NativeServices(Options{}) {}

NativeServices::NativeServices(Options options)
    : options_(std::move(options)), errors_(options_.errors ? options_.errors : &std::cerr) {
  if (!options_.mcp) options_.mcp = clientToolServers(configuredGatewayRepository());
}

NativeServices::~NativeServices() = default;

std::filesystem::path NativeServices::folder() {
  std::lock_guard lock(folderLock_);
  if (folder_) return *folder_;
  // The first failure stays: the facade that could not find its folder never works.
  if (folderFailure_) folderFailure_->raise();
  try {
    folder_ = platform::stateFolder();
  } catch (...) {
    folderFailure_ = vesk::core::currentFailure();
    throw;
  }
  return *folder_;
}

std::shared_ptr<NativeServices::RuntimeState> NativeServices::buildRuntime() {
  auto state = std::make_shared<RuntimeState>();
  state->folder = folder();
  state->store = std::make_shared<KvStore>(state->folder);
  state->platform = std::make_shared<WindowsPlatform>(options_.opener, options_.clipboard);
  state->protection = options_.protection ? options_.protection
                                          : std::make_shared<FileKeyDataProtection>(state->folder / "protection.key");
  state->auth = std::make_shared<AuthService>(state->store, state->platform, state->protection, options_.signIn);
  std::shared_ptr<AuthService> auth = state->auth;
  auto session = [auth] { return auth->session(); };
  if (!options_.mcp) throw NullPointerFailure(std::string("mcp"));
  state->mcp = options_.mcp(
      McpToolServerContext{state->folder, state->store, state->platform, state->protection, session, kMcpEndpoint});
  if (!state->mcp) throw NullPointerFailure(std::string("mcp"));
  state->operations = options_.host ? std::make_unique<ServiceOperations>(session, *options_.host)
                                    : std::make_unique<ServiceOperations>(session);
  return state;
}

std::shared_ptr<NativeServices::RuntimeState> NativeServices::runtime() {
  folder();
  std::lock_guard lock(classLock_);
  {
    std::lock_guard slots(slotLock_);
    if (runtime_) return runtime_;
  }
  // A state that fails to build is not kept; the next call starts again.
  auto state = buildRuntime();
  std::lock_guard slots(slotLock_);
  runtime_ = state;
  return state;
}

std::shared_ptr<DesktopSession> NativeServices::guard() const {
  std::lock_guard slots(slotLock_);
  return guard_;
}

void NativeServices::closeRuntime(RuntimeState& state) {
  // A pending browser sign-in ends with "客户端已关闭".
  FailurePtr signIn = vesk::core::failureOf([&] { state.auth->close(); });
  FailurePtr toolServer = vesk::core::failureOf([&] { state.mcp->action("mcp-stop"); });
  state.store->close();
  if (toolServer) toolServer->raise();
  if (signIn) signIn->raise();
}

bool NativeServices::open(bool automatic) {
  std::filesystem::path state = folder();
  std::lock_guard lock(classLock_);
  auto session = std::make_shared<DesktopSession>(state.string());
  std::shared_ptr<DesktopSession> previous;
  {
    std::lock_guard slots(slotLock_);
    previous = std::exchange(guard_, session);
  }
  previous.reset();
  // A guard whose claim fails stays in its slot until close.
  return session->claim(automatic);
}

void NativeServices::attach(std::function<void()> show, std::function<void()> exit) {
  folder();
  if (!std::getenv(kExecutableVariable)) throw NullPointerFailure();
  if (!show || !exit) throw NullPointerFailure();
  if (!options_.notificationArea) throw NullPointerFailure(std::string("notification area"));
  std::shared_ptr<NotificationArea::Icon> icon = options_.notificationArea->attach(show, exit);
  std::shared_ptr<NotificationArea::Icon> previous;
  {
    std::lock_guard slots(slotLock_);
    previous = std::exchange(tray_, icon);
  }
  previous.reset();
  std::shared_ptr<DesktopSession> session = guard();
  if (!session) throw NullPointerFailure();
  session->listen(std::move(show));
}

void NativeServices::close() {
  std::lock_guard lock(classLock_);
  FailurePtr last;
  auto step = [&](auto& slot, auto&& closeIt) {
    std::remove_reference_t<decltype(slot)> held;
    {
      std::lock_guard slots(slotLock_);
      held = slot;
    }
    if (!held) return;
    if (FailurePtr failure = vesk::core::failureOf([&] { closeIt(*held); })) {
      last = failure;  // the slot stays filled
      return;
    }
    std::lock_guard slots(slotLock_);
    if (slot == held) slot.reset();
  };
  step(runtime_, [this](RuntimeState& state) { closeRuntime(state); });
  step(tray_, [](NotificationArea::Icon& icon) { icon.close(); });
  step(guard_, [](DesktopSession& session) { session.close(); });
  if (last) last->raise();
}

std::string NativeServices::auth(const Text& action, const Text& server) {
  std::shared_ptr<RuntimeState> state = runtime();
  const std::string& name = required(action);
  JsonValue identity;
  if (name == "login") {
    identity = state->auth->login(required(server));
  } else if (name == "check") {
    identity = state->auth->check();
  } else if (name == "logout") {
    // De-registration is best effort and never keeps the user signed in.
    [[maybe_unused]] FailurePtr ignored = vesk::core::failureOf([&] { state->operations->remoteOffline(); });
    identity = state->auth->logout();
  } else if (name == "reopen") {
    state->auth->reopen();
    identity = AuthService::signedOut();
  } else {
    throw InvalidArgumentFailure(std::string("未知登录操作"));
  }
  return Json::write(identity);
}

std::string NativeServices::settings(const Text& action) {
  std::filesystem::path state = folder();
  const char* executable = std::getenv(kExecutableVariable);
  if (!executable || vesk::core::isBlank(executable)) {
    throw IllegalStateFailure(std::string("请通过 qorvex-cli.exe 设置自启动"));
  }
  WindowsStartup startup("Qorvex CLI " + DesktopSession::identity(state.string()), executable, options_.logonTasks,
                         options_.account);
  const std::string& name = required(action);
  bool enabled = false;
  if (name == "read") {
    enabled = startup.status().enabled();
  } else if (name == "enable") {
    enabled = startup.setEnabled(true).enabled();
  } else if (name == "disable") {
    enabled = startup.setEnabled(false).enabled();
  } else if (name == "repair") {
    startup.repair();
    enabled = startup.status().enabled();
  } else {
    throw InvalidArgumentFailure(std::string("未知设置操作"));
  }
  return Json::write(JsonValue::object(
      {{"enabled", JsonValue::boolean(enabled)}, {"version", JsonValue::string(std::string(kClientVersion))}}));
}

std::string NativeServices::tools(const Text& action) {
  std::shared_ptr<RuntimeState> state = runtime();
  WindowsRemoteSession remote(options_.terminal, errors_);
  const std::string& name = required(action);
  bool disconnect = name == "mcp-disconnect-rdp";
  JsonValue document = Json::read(state->mcp->action(disconnect ? "overview" : name));
  if (disconnect) {
    if (document["mcp"].text() != kReadyState) {
      throw IllegalStateFailure(std::string("请先启动 Windows MCP 并等待服务就绪"));
    }
    remote.transfer();
  }
  // Read after a transfer, so the document shows the state it left.
  WindowsRemoteSession::Status status = remote.status();
  document = document.with("rdpAvailable", JsonValue::boolean(status.available()))
                 .with("rdpMessage", JsonValue::string(status.message()));
  return Json::write(document);
}

void NativeServices::copyMcpPrompt(const Text& remoteUrl) {
  std::shared_ptr<RuntimeState> state = runtime();
  state->mcp->copyPrompt(required(remoteUrl));
}

void NativeServices::copyText(const Text& text) {
  std::shared_ptr<RuntimeState> state = runtime();
  state->platform->copy(required(text));
}

void NativeServices::copyLink(const Text& link) {
  folder();
  const std::string& text = required(link);
  std::optional<std::string> scheme = uriScheme(text);
  if (!scheme || (*scheme != "ws" && *scheme != "wss")) throw InvalidArgumentFailure(std::string("代理地址无效"));
  std::shared_ptr<RuntimeState> state = runtime();
  state->platform->copy(text);
}

std::int32_t NativeServices::controlPort() {
  folder();
  auto refuse = [](int error) -> std::int32_t {
    throw IllegalStateFailure(std::string("无法分配本地端口"), std::make_shared<IoFailure>(std::strerror(error)));
  };
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return refuse(errno);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    int error = errno;
    ::close(fd);
    return refuse(error);
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

std::string NativeServices::remoteRegister() { return runtime()->operations->remoteRegister(); }

std::string NativeServices::metrics() { return runtime()->operations->metrics(); }

std::string NativeServices::proxyCreate(const Text& port) {
  std::shared_ptr<RuntimeState> state = runtime();
  return state->operations->proxyCreate(required(port));
}

std::string NativeServices::proxyKey(const std::string& server) {
  return kProxyKeyPrefix + sha256Hex(Http::origin(server));
}

std::string NativeServices::loadProxies(const Text& server) {
  std::shared_ptr<RuntimeState> state = runtime();
  return state->store->get(proxyKey(required(server))).value_or(kNoProxies);
}

void NativeServices::saveProxies(const Text& server, const Text& json) {
  folder();
  if (!json) throw IllegalStateFailure(std::string("数据格式无效"), std::make_shared<NullPointerFailure>());
  JsonValue document = Json::read(*json);
  if (!document["proxies"].isArray()) throw InvalidArgumentFailure(std::string("代理配置格式无效"));
  std::shared_ptr<RuntimeState> state = runtime();
  // Stored as the application wrote it, not written anew.
  state->store->put(proxyKey(required(server)), *json);
}

std::string NativeServices::remoteOperation(const Text& operation, const Text& /*body*/) {
  std::filesystem::path state = folder();
  const std::string& name = required(operation);
  if (name == "status") {
    std::string device = options_.host ? options_.host->computerName() : platform::computerName();
    return Json::write(JsonValue::object({{"application", JsonValue::string("Qorvex CLI")},
                                          {"version", JsonValue::string(std::string(kClientVersion))},
                                          {"deviceName", JsonValue::string(device)}}));
  }
  if (name == "logs") return Json::write(DiagnosticLogs(state, DiagnosticLogs::environmentLogDirectory()).read());
  if (name == "metrics") return metrics();
  if (name == "mcp-status") return tools(std::string("overview"));
  if (name == "mcp-start") return tools(std::string("mcp-start"));
  if (name == "mcp-stop") return tools(std::string("mcp-stop"));
  throw InvalidArgumentFailure(std::string("Unknown operation"));
}

std::chrono::milliseconds NativeServices::callLimit(const Text& timeoutMillis) {
  if (!timeoutMillis || vesk::core::isBlank(*timeoutMillis)) return kDefaultCallLimit;
  std::int64_t millis = parseLong(*timeoutMillis);
  if (millis <= 0 || millis > kLongestCallLimit.count()) throw InvalidArgumentFailure(std::string("请求时限无效"));
  return std::chrono::milliseconds(millis);
}

void NativeServices::mcpCall(const Text& body, const Text& timeoutMillis, MutableHttpResponse* response) {
  folder();
  std::chrono::milliseconds limit = callLimit(timeoutMillis);
  auto started = std::chrono::steady_clock::now();
  std::shared_ptr<RuntimeState> state = runtime();
  McpToolServer::Answer answer = state->mcp->exchange(required(body), limit);
  if (answer.status >= 400) {
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    std::string line =
        "MCP_CALL status=" + std::to_string(answer.status) + " durationMs=" + std::to_string(elapsed.count()) + "\n";
    std::lock_guard lock(errorsLock_);
    *errors_ << line << std::flush;
  }
  if (!response) throw NullPointerFailure();
  response->setStatus(answer.status);
  response->setBody(std::move(answer.body));
}

}  // namespace qorvex::runtime
