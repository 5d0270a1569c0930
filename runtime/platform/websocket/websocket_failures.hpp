#pragma once
// The failure the platform WebSocket client adds to the network clients'
// failures (runtime/platform/platform_failures.hpp), and the classification
// of any failure into the transport's kinds.
//
// The client tells apart exactly the kinds the transport distinguishes. A
// failure to resolve a host name (UnknownHostFailure) is deliberately none of
// the kinds the classification tests for: it is an I/O failure.

#include <string>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/platform.hpp"
#include "runtime/platform/platform_failures.hpp"

namespace vesk::platform::websocket {

using platform::ConnectFailure;
using platform::HttpConnectTimeoutFailure;
using platform::HttpTimeoutFailure;
using platform::ProtocolFailure;
using platform::TlsFailure;
using platform::UnknownHostFailure;

// The server's answer was not a valid switch to WebSocket.
VESK_FAILURE_KIND(HandshakeFailure, core::IoFailure, "java.net.http.WebSocketHandshakeException");

// Classifies `error` for `operation` on the connection to `uri`: a
// PlatformWebSocketException comes back unchanged; otherwise the cause chain
// is walked from `error` inward and the first element of a known kind decides
// (TLS, handshake, timeout, connect, protocol, invalid argument, illegal
// state -> CLOSED), IO when none matches. The result carries the error's own
// message, or the kind's name when it has none, and the error as cause.
core::execution::PlatformWebSocketException classifyWebSocketFailure(core::execution::WebSocketOperation operation,
                                                                     const std::string& uri,
                                                                     const core::FailurePtr& error);

}  // namespace vesk::platform::websocket
