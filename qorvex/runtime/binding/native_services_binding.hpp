#pragma once
// The host class qorvex.runtime.NativeServices as the generated host-call
// stubs see it (native_services.bindings): its seventeen static entry points,
// each handing the call to the process's one NativeServices facade, and the
// class's one-time initialisation, which fixes the facade's local state
// folder.
//
// Guest texts arrive as host texts or the host null; the JSON results go back
// as texts. The two callbacks of `attach` run their guest functions through
// the binding runtime's proxies; the response of `mcpCall` is a host object
// that implements the facade's MutableHttpResponse.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "qorvex/runtime/facade/native_services.hpp"
#include "runtime/binding/callback_proxies.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"

namespace qorvex::runtime::binding {

class NativeServicesClass final : public vesk::core::execution::HostObject {
 public:
  using Runnable = std::shared_ptr<vesk::binding::HostRunnable>;
  using Value = vesk::core::execution::HostValue;

  // "qorvex.runtime.NativeServices".
  static const vesk::core::execution::HostClassPtr& javaClass();
  vesk::core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // The process's facade, made with the system's services on first use.
  static NativeServices& services();

  // Fixes the local state folder; fails as the facade does when it cannot be
  // found (and so does every later entry point).
  static void initialise();

  static void copyLink(const std::string* link);
  static void copyMcpPrompt(const std::string* remoteUrl);
  static void copyText(const std::string* text);
  static std::int32_t controlPort();
  // A response that is not a MutableHttpResponse fails with a class-cast
  // failure before anything is relayed; the host null reaches the facade.
  static void mcpCall(const std::string* body, const std::string* timeoutMillis, const Value& response);
  static std::optional<std::string> loadProxies(const std::string* server);
  static std::optional<std::string> proxyCreate(const std::string* port);
  static std::optional<std::string> settings(const std::string* action);
  static std::optional<std::string> tools(const std::string* action);
  static void saveProxies(const std::string* server, const std::string* json);
  static std::optional<std::string> auth(const std::string* action, const std::string* server);
  static std::optional<std::string> remoteOperation(const std::string* operation, const std::string* body);
  static void attach(const Runnable& show, const Runnable& exit);
  static void close();
  static bool open(bool automatic);
  static std::optional<std::string> metrics();
  static std::optional<std::string> remoteRegister();
};

}  // namespace qorvex::runtime::binding
