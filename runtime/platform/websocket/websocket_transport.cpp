/*
 * Opens connections through one lazily made client that later calls share. Each connect builds its
 * own connection object, registers it as the listener of a new handshake and blocks until that has
 * opened. Failures close the connection and abort the handshake before an exception leaves.
 */
#include "runtime/platform/websocket/websocket_transport.hpp"

#include <algorithm>
#include <chrono>

#include "runtime/core/base/failure.hpp"
#include "runtime/platform/websocket/websocket_failures.hpp"

namespace vesk::platform {

JdkWebSocketTransport::ClientFactory JdkWebSocketTransport::standardClientFactory() {
  return [] { return websocket::WebSocketClient::create(websocket::TrustedAuthorities::system()); };
}

JdkWebSocketTransport::JdkWebSocketTransport(ClientFactory clientFactory) : clientFactory_(std::move(clientFactory)) {
  if (!clientFactory_) throw core::NullPointerFailure("clientFactory");
}

// The monitor stays held while the factory runs, so concurrent first callers get the same client.
// If the factory throws or returns null, client_ stays empty and the next call tries again.
std::shared_ptr<websocket::WebSocketClient> JdkWebSocketTransport::client() const {
  std::lock_guard monitor(monitor_);
  if (!client_) {
    auto made = clientFactory_();
    if (!made) throw core::NullPointerFailure("client");
    client_ = std::move(made);
  }
  return client_;
}

std::shared_ptr<PlatformWebSocket> JdkWebSocketTransport::connect(const std::string& uri,
                                                                  const std::vector<PlatformHttpHeader>& headers,
                                                                  const std::vector<std::string>& subprotocols,
                                                                  std::int32_t maximumMessageBytes,
                                                                  const OperationControl& control) const {
  // Both are declared outside the try block so that the handlers can reach them; handshake is
  // still null if the failure came before open returned.
  auto connection = std::make_shared<JdkWebSocketConnection>(uri, maximumMessageBytes);
  std::shared_ptr<websocket::ClientSocket> handshake;
  try {
    connection->check(control, WebSocketOperation::CONNECT);
    if (maximumMessageBytes < 1) throw core::InvalidArgumentFailure("maximumMessageBytes must be positive");
    auto platformClient = client();
    // Time may run out after the check above, so a negative remainder is raised to zero.
    auto connectTimeout = std::chrono::nanoseconds(std::max<std::int64_t>(control.remainingNanos(), 0));
    handshake = platformClient->open(uri, headers, subprotocols, connectTimeout, connection);
    connection->awaitOpening(handshake, control);
    return connection;
  } catch (const core::ErrorFailure&) {
    connection->close();
    if (handshake) handshake->abort();
    throw;
  } catch (...) {
    // Captured before the cleanup, then classified: a maximumMessageBytes of 0 surfaces as
    // INVALID_REQUEST.
    core::FailurePtr error = core::currentFailure();
    connection->close();
    if (handshake) handshake->abort();
    throw websocket::classifyWebSocketFailure(WebSocketOperation::CONNECT, uri, error);
  }
}

}  // namespace vesk::platform
