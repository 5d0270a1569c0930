#pragma once
// The checks of an opening handshake, on both sides of the wire: what a caller
// may put into the request (endpoint, extra headers, offered subprotocols) and
// what a server's answer must hold beyond the protocol fields the framing
// library verifies itself (status 101, Upgrade, Connection, the accept key).
//
// Every refusal of the caller's input is an InvalidArgumentFailure, raised
// before anything reaches the network; a refused answer is a
// HandshakeFailure.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/execution/platform.hpp"

namespace vesk::platform::websocket {

using core::execution::PlatformHttpHeader;

// A ws or wss endpoint, ready for the resolver and the request line.
struct Endpoint {
  bool secure = false;
  std::string host;  // as resolved: an IPv6 literal without its brackets
  bool hostIsAddress = false;
  std::uint16_t port = 0;  // the given port, else 80 or 443
  std::string hostHeader;  // the Host field: host (bracketed when IPv6), and a port other than the default
  std::string target;      // path ("/" when empty) and query, percent-encoded where needed
};

// Parses an absolute ws or wss URI. Refuses text that is not a URI (characters
// outside the URI syntax, a bad percent escape, a bad port or IP literal),
// then a scheme other than ws or wss, a URI without host, and a URI with a
// fragment. Bytes outside ASCII in the path and query are sent percent-encoded.
Endpoint parseEndpoint(std::string_view uri);

// Whether `text` is a non-empty HTTP token.
bool isToken(std::string_view text) noexcept;

// Refuses headers the protocol manages (Sec-WebSocket-Accept, -Extensions,
// -Key, -Protocol, -Version), those an HTTP request never takes from a caller
// (Connection, Content-Length, Expect, Host, Upgrade), names that are not
// tokens and values holding control characters other than tab.
void checkHandshakeHeaders(const std::vector<PlatformHttpHeader>& headers);

// Refuses an offered subprotocol that is not a token, or offered twice.
void checkSubprotocols(const std::vector<std::string>& subprotocols);

// The answer's Sec-WebSocket-Extensions and Sec-WebSocket-Protocol fields, as
// received (one entry per field line).
struct HandshakeAnswer {
  std::vector<std::string> extensions;
  std::vector<std::string> protocols;
};

// Fails with a HandshakeFailure when the answer accepts an extension (none is
// ever offered) or names a subprotocol that was not offered, or more than one.
void checkHandshakeAnswer(const HandshakeAnswer& answer, const std::vector<std::string>& offered);

}  // namespace vesk::platform::websocket
