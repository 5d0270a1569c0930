#pragma once
// The one door through which the guest application reaches the host services.
//
// The process owns one NativeServices. It holds the process-wide host state:
// the local state folder ("qorvex-cli" in the local application-data folder,
// fixed on first use; when it cannot be found, that first failure is kept and
// every entry point fails with it), the single-instance guard, the
// notification-area icon and the runtime state, made on first need:
//
//   1. the local state folder
//   2. the key/value store on that folder
//   3. the platform services (browser and clipboard) and data protection
//   4. the browser sign-in service
//   5. the MCP tool-server service, relaying to kMcpEndpoint
//
// A runtime state that fails to build is not kept; the next entry point that
// needs one starts again from the store. `close` closes, each step guarded,
// the runtime state (sign-in, then the tool server by "mcp-stop", then in any
// case the store), the icon, and last the single-instance guard.
//
// The class lock serialises `open`, `close` and the lookup of the runtime
// state only; entry points do their work without it, so several run at once.
// `close` holds it throughout, so an entry point that needs the runtime state
// waits for a running close. `attach` takes no class lock.
//
// Entry points answer JSON documents as compact text. Nullable guest texts
// arrive as optional texts; a missing one fails without message text.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "qorvex/runtime/facade/facade_interfaces.hpp"
#include "qorvex/runtime/native/platform_interfaces.hpp"
#include "qorvex/runtime/operations/service_operations.hpp"
#include "qorvex/runtime/signin/auth_service.hpp"
#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime {

class DesktopSession;

class NativeServices {
 public:
  using Text = std::optional<std::string>;

  // The local tool server's endpoint; the only address MCP calls go to.
  static constexpr const char* kMcpEndpoint = "http://127.0.0.1:18768/mcp";
  // The saved-proxies document when nothing is saved.
  static constexpr const char* kNoProxies = "{\"proxies\":[]}";
  static constexpr std::chrono::milliseconds kDefaultCallLimit{45000};
  static constexpr std::chrono::milliseconds kLongestCallLimit{300000};

  // The services behind the entry points. Unset members take the system's.
  struct Options {
    // Builds the tool-server service of each runtime state; the client's own
    // (client_tool_server.hpp) when unset.
    McpToolServerFactory mcp;
    // Where `attach` puts the icon (required there).
    std::shared_ptr<NotificationArea> notificationArea;
    std::shared_ptr<ShellOpener> opener;
    // Without one, copying fails with the platform's refusal.
    std::shared_ptr<ClipboardAccess> clipboard;
    std::shared_ptr<TerminalServices> terminal;
    std::shared_ptr<LogonTaskHost> logonTasks;
    std::shared_ptr<UserAccount> account;
    // Default: the key file "protection.key" in the local state folder.
    std::shared_ptr<const DataProtection> protection;
    // Default: the system's machine identity, computer and operating system.
    std::optional<ServiceOperations::Host> host;
    AuthService::Options signIn;
    // Where MCP_CALL lines and remote-desktop progress go (standard error by default).
    std::ostream* errors = nullptr;
  };

  NativeServices();
  explicit NativeServices(Options options);
  ~NativeServices();
  NativeServices(const NativeServices&) = delete;
  NativeServices& operator=(const NativeServices&) = delete;

  // True when this process now owns the single instance; false when another
  // one does (which was asked to show its window unless `automatic`).
  bool open(bool automatic);
  void attach(std::function<void()> show, std::function<void()> exit);
  void close();

  std::string auth(const Text& action, const Text& server);
  std::string settings(const Text& action);
  std::string tools(const Text& action);
  void copyMcpPrompt(const Text& remoteUrl);
  void copyText(const Text& text);
  void copyLink(const Text& link);
  std::int32_t controlPort();
  std::string remoteRegister();
  std::string metrics();
  std::string proxyCreate(const Text& port);
  std::string loadProxies(const Text& server);
  void saveProxies(const Text& server, const Text& json);
  std::string remoteOperation(const Text& operation, const Text& body);
  void mcpCall(const Text& body, const Text& timeoutMillis, MutableHttpResponse* response);

  // The local state folder (fixed on first use).
  std::filesystem::path folder();
  // The store key of a server's saved proxies: "proxy/server/" and the
  // lower-case SHA-256 of the server's origin.
  static std::string proxyKey(const std::string& server);
  // The limit of an MCP call from its text: 45 s when missing or blank,
  // otherwise decimal milliseconds above 0 and at most 300 s.
  static std::chrono::milliseconds callLimit(const Text& timeoutMillis);

 private:
  struct RuntimeState;

  std::shared_ptr<RuntimeState> runtime();
  std::shared_ptr<RuntimeState> buildRuntime();
  void closeRuntime(RuntimeState& state);
  std::shared_ptr<DesktopSession> guard() const;

  Options options_;
  std::ostream* errors_;

  std::mutex folderLock_;
  std::optional<std::filesystem::path> folder_;
  vesk::core::FailurePtr folderFailure_;

  // Open, close and the runtime lookup.
  std::mutex classLock_;
  // Guards only reading and replacing the slots below, never work on them.
  mutable std::mutex slotLock_;
  std::shared_ptr<RuntimeState> runtime_;
  std::shared_ptr<DesktopSession> guard_;
  std::shared_ptr<NotificationArea::Icon> tray_;

  std::mutex errorsLock_;
};

}  // namespace qorvex::runtime
