#pragma once
// Failures that the network clients raise beneath the transports. They are
// all input/output failures; the transports classify a failure by walking its
// cause chain and testing for these kinds (see classifyHttpFailure).

#include "runtime/core/base/failure.hpp"

namespace vesk::platform {

// A time limit of the client ran out.
VESK_FAILURE_KIND(HttpTimeoutFailure, core::IoFailure, "java.net.http.HttpTimeoutException");
// The time limit for opening the connection ran out.
VESK_FAILURE_KIND(HttpConnectTimeoutFailure, HttpTimeoutFailure, "java.net.http.HttpConnectTimeoutException");
// Any failure of TLS: handshake, certificate, peer verification.
VESK_FAILURE_KIND(TlsFailure, core::IoFailure, "javax.net.ssl.SSLException");
// The host name could not be resolved.
VESK_FAILURE_KIND(UnknownHostFailure, core::IoFailure, "java.net.UnknownHostException");
// The connection attempt was refused or failed.
VESK_FAILURE_KIND(ConnectFailure, core::IoFailure, "java.net.ConnectException");
// The peer broke the protocol.
VESK_FAILURE_KIND(ProtocolFailure, core::IoFailure, "java.net.ProtocolException");

}  // namespace vesk::platform
