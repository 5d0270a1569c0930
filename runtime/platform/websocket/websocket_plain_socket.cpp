// ws connections: the socket over a plain TCP stream.

#include "runtime/platform/websocket/beast_socket.hpp"
#include "runtime/platform/websocket/websocket_socket_kinds.hpp"

namespace vesk::platform::websocket {

// The client is handed on as a shared owner but the listener only weakly, so this call gives the
// socket no share in keeping its listener alive. The I/O context and TLS settings are references
// and stay the caller's.
std::shared_ptr<ClientSocket> startPlainSocket(std::shared_ptr<WebSocketClient> client, boost::asio::io_context& io,
                                               TlsTrust& tls, Endpoint endpoint,
                                               std::vector<PlatformHttpHeader> headers,
                                               std::vector<std::string> subprotocols,
                                               std::chrono::nanoseconds connectTimeout,
                                               std::weak_ptr<SocketListener> listener) {
  auto socket = std::make_shared<beast_socket::BeastSocket<beast_socket::PlainStream>>(
      std::move(client), io, tls, std::move(endpoint), std::move(headers), std::move(subprotocols), connectTimeout,
      std::move(listener));
  // Started as a separate step because a constructor would run before any shared_ptr owned the
  // socket.
  socket->start();
  return socket;
}

}  // namespace vesk::platform::websocket
