#include "vantrolo/proxy/tests/hosts.hpp"

#include <memory>

#include "runtime/core/base/failure.hpp"

namespace vesk::vantrolo::proxy::testing {

namespace {

using shells::vantrolo_proxy::Configuration;
using shells::vantrolo_proxy::ProxyDefinition;

std::optional<std::string> text(const std::string* value) {
  return value ? std::optional<std::string>(*value) : std::nullopt;
}

}  // namespace

const core::execution::HostClassPtr& RelayShellHosts::javaClass() {
  static const auto made = core::execution::HostClass::declare(
      "relaycheck.RelayShellHosts", core::execution::HostClass::Kind::Class, core::execution::host_classes::object());
  return made;
}

std::optional<std::string> RelayShellHosts::configuration(const std::string* controlUrl,
                                                          const std::string* localBaseUrl) {
  const std::shared_ptr<ProxyDefinition> definition =
      ProxyDefinition::create(7, std::optional<std::string>("relay"), text(controlUrl), text(localBaseUrl), true);
  try {
    const std::shared_ptr<Configuration> made = definition->configuration();
    if (!made) return "no configuration";
    return "<" + made->controlUrl.value_or("none") + "> <" + made->localBaseUrl.value_or("none") + ">";
  } catch (const core::Failure& failure) {
    return "failed " + failure.messageText();
  }
}

std::optional<std::string> RelayShellHosts::validate(const std::string* controlUrl, const std::string* localBaseUrl) {
  const std::shared_ptr<Configuration> configuration = Configuration::create(text(controlUrl), text(localBaseUrl));
  try {
    configuration->validate();
    return "valid";
  } catch (const core::Failure& failure) {
    return "failed " + failure.messageText();
  }
}

}  // namespace vesk::vantrolo::proxy::testing
