#pragma once
// Host code of the relay checks (hosts/hosts.bindings): it makes the relay
// module's values through their shells and calls their members, as the
// control interface's host code does.

#include <optional>
#include <string>

#include "runtime/bridge/application_bridge.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "vantrolo_proxy_program_shells.hpp"

namespace vesk::vantrolo::proxy::testing {

class RelayShellHosts final : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // "<control URL> <local base URL>" of the configuration of a definition
  // with these addresses, or "failed " and the failure's message.
  static std::optional<std::string> configuration(const std::string* controlUrl, const std::string* localBaseUrl);
  // "valid", or "failed " and the message of Configuration.validate.
  static std::optional<std::string> validate(const std::string* controlUrl, const std::string* localBaseUrl);
};

}  // namespace vesk::vantrolo::proxy::testing
