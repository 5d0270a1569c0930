#pragma once
// The two kinds of connection a WebSocket client opens, ws over TCP and wss
// over TLS. Each kind is compiled in a file of its own
// (websocket_plain_socket.cpp, websocket_tls_socket.cpp): the framing layer's
// templates, instantiated for one stream type, make each of them one of the
// heaviest files of the tree, and apart they build side by side.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "runtime/platform/websocket/websocket_client.hpp"
#include "runtime/platform/websocket/websocket_handshake.hpp"
#include "runtime/platform/websocket/websocket_tls_trust.hpp"

namespace vesk::platform::websocket {

// Each makes a socket of its kind for `endpoint` on the client's I/O context
// and starts its opening handshake there.
std::shared_ptr<ClientSocket> startPlainSocket(std::shared_ptr<WebSocketClient> client, boost::asio::io_context& io,
                                               TlsTrust& tls, Endpoint endpoint,
                                               std::vector<PlatformHttpHeader> headers,
                                               std::vector<std::string> subprotocols,
                                               std::chrono::nanoseconds connectTimeout,
                                               std::weak_ptr<SocketListener> listener);
std::shared_ptr<ClientSocket> startTlsSocket(std::shared_ptr<WebSocketClient> client, boost::asio::io_context& io,
                                             TlsTrust& tls, Endpoint endpoint, std::vector<PlatformHttpHeader> headers,
                                             std::vector<std::string> subprotocols,
                                             std::chrono::nanoseconds connectTimeout,
                                             std::weak_ptr<SocketListener> listener);

}  // namespace vesk::platform::websocket
