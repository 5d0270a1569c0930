#pragma once
// The tool-server service as this client builds it: the local tool server
// (McpService) on the facade's context, preparing its runtime with the
// client's own preparation (McpRuntime::forClient). One PreparationLock
// serves every runtime state the factory builds, so the process prepares one
// runtime at a time.

#include <string>

#include "qorvex/runtime/facade/facade_interfaces.hpp"

namespace qorvex::runtime {

// `gatewayRepository` is the relay gateway's public code repository that the
// connection prompt names; empty, the prompt is refused (the build setting
// QORVEX_GATEWAY_REPOSITORY gives the shipped value).
McpToolServerFactory clientToolServers(std::string gatewayRepository);

// The repository this build was configured with (empty when none).
std::string configuredGatewayRepository();

}  // namespace qorvex::runtime
