/*
 * Maps a failure to one of the transport's kinds by testing runtime types, one element of the
 * cause chain at a time. Position in the chain outranks the order of the tests: a timeout whose
 * cause is a TLS failure is reported as TIMEOUT.
 */
#include "runtime/platform/websocket/websocket_failures.hpp"

#include <optional>

namespace vesk::platform::websocket {

using core::execution::PlatformWebSocketException;
using core::execution::WebSocketFailure;

namespace {

// An empty result is no verdict; it sends the caller on to the element's cause.
std::optional<WebSocketFailure> knownKind(const core::Failure& error) {
  if (dynamic_cast<const TlsFailure*>(&error)) return WebSocketFailure::TLS;
  if (dynamic_cast<const HandshakeFailure*>(&error)) return WebSocketFailure::HANDSHAKE;
  if (dynamic_cast<const HttpTimeoutFailure*>(&error)) return WebSocketFailure::TIMEOUT;
  if (dynamic_cast<const ConnectFailure*>(&error)) return WebSocketFailure::CONNECT;
  if (dynamic_cast<const ProtocolFailure*>(&error)) return WebSocketFailure::PROTOCOL;
  if (dynamic_cast<const core::InvalidArgumentFailure*>(&error)) return WebSocketFailure::INVALID_REQUEST;
  // Such as the client's refusal of a send while one of its own is pending.
  if (dynamic_cast<const core::IllegalStateFailure*>(&error)) return WebSocketFailure::CLOSED;
  return std::nullopt;
}

}  // namespace

PlatformWebSocketException classifyWebSocketFailure(core::execution::WebSocketOperation operation,
                                                    const std::string& uri, const core::FailurePtr& error) {
  if (!error) throw core::NullPointerFailure("error");
  // The exception keeps the operation and URI it was made with, even where the arguments differ.
  if (const auto* known = dynamic_cast<const PlatformWebSocketException*>(error.get())) return *known;
  WebSocketFailure kind = WebSocketFailure::IO;
  for (const core::Failure* element = error.get(); element != nullptr; element = element->cause().get()) {
    if (auto found = knownKind(*element)) {
      kind = *found;
      break;
    }
  }
  // The text comes from the outermost error, not from the element that decided the kind: an I/O
  // failure "read failed" caused by a TLS failure yields kind TLS with the message "read failed".
  std::string message = error->message() ? *error->message() : std::string(enumName(kind));
  return PlatformWebSocketException(operation, kind, uri, std::move(message), error);
}

}  // namespace vesk::platform::websocket
