#include "qorvex/runtime/facade/client_tool_server.hpp"

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "qorvex/runtime/mcp/mcp_service.hpp"
#include "qorvex/runtime/mcpruntime/mcp_runtime.hpp"

#ifndef QORVEX_GATEWAY_REPOSITORY
#define QORVEX_GATEWAY_REPOSITORY ""
#endif

namespace qorvex::runtime {

namespace {

class ClientToolServer final : public McpToolServer {
 public:
  ClientToolServer(const McpToolServerContext& context, std::shared_ptr<PreparationLock> lock,
                   const std::string& gatewayRepository)
      : service_(context.store, context.platform, context.protection, context.folder,
                 preparation(context, std::move(lock)), options(gatewayRepository)) {}

  std::string action(const std::string& action) override { return service_.action(action); }
  void copyPrompt(const std::string& remoteUrl) override { service_.copyPrompt(remoteUrl); }
  Answer exchange(const std::string& body, std::chrono::milliseconds limit) override {
    McpService::CallResponse response = service_.exchange(std::string_view(body), limit);
    return Answer{response.status, std::move(response.body)};
  }

 private:
  static McpService::Prepare preparation(const McpToolServerContext& context, std::shared_ptr<PreparationLock> lock) {
    return [lock = std::move(lock), folder = context.folder, session = context.session](
               const std::function<void(const std::string&)>& progress, const std::function<bool()>& cancelled) {
      return McpRuntime::forClient(*lock, folder, session).prepare(progress, cancelled);
    };
  }

  static McpService::Options options(const std::string& gatewayRepository) {
    McpService::Options options;
    options.gatewayRepository = gatewayRepository;
    return options;
  }

  McpService service_;
};

}  // namespace

McpToolServerFactory clientToolServers(std::string gatewayRepository) {
  auto lock = std::make_shared<PreparationLock>();
  return [lock, gatewayRepository = std::move(gatewayRepository)](const McpToolServerContext& context) {
    return std::make_unique<ClientToolServer>(context, lock, gatewayRepository);
  };
}

std::string configuredGatewayRepository() { return QORVEX_GATEWAY_REPOSITORY; }

}  // namespace qorvex::runtime
