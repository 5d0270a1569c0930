#pragma once
// The WebSocket transport of the platform: opens client connections to ws and
// wss endpoints within a deadline. One transport serves a whole run; its
// platform client is made on the first connect and kept.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/core/execution/platform.hpp"
#include "runtime/platform/platform_values.hpp"
#include "runtime/platform/websocket/websocket_client.hpp"
#include "runtime/platform/websocket/websocket_connection.hpp"

namespace vesk::platform {

using core::execution::PlatformHttpHeader;
using core::execution::WebSocketTransport;

class JdkWebSocketTransport final : public WebSocketTransport {
 public:
  using ClientFactory = std::function<std::shared_ptr<websocket::WebSocketClient>()>;

  // A factory whose clients trust the system's certificate authorities.
  static ClientFactory standardClientFactory();

  // A missing factory fails with a null-pointer failure "clientFactory".
  explicit JdkWebSocketTransport(ClientFactory clientFactory = standardClientFactory());

  // Connects to `uri`, offering `subprotocols` and sending `headers` with the
  // opening handshake; every complete data message in both directions is
  // bounded by `maximumMessageBytes`. Fails as PlatformWebSocketException
  // with operation CONNECT.
  std::shared_ptr<PlatformWebSocket> connect(const std::string& uri, const std::vector<PlatformHttpHeader>& headers,
                                             const std::vector<std::string>& subprotocols,
                                             std::int32_t maximumMessageBytes,
                                             const OperationControl& control) const override;

 private:
  // The platform client, made from the factory on first use; a factory that
  // answers nothing fails with a null-pointer failure "client".
  std::shared_ptr<websocket::WebSocketClient> client() const;

  ClientFactory clientFactory_;
  mutable std::mutex monitor_;
  mutable std::shared_ptr<websocket::WebSocketClient> client_;
};

}  // namespace vesk::platform
