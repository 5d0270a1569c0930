#pragma once
// The platform WebSocket client beneath the transport: client-side WebSocket
// over TCP or TLS, driven by one I/O thread per client.
//
// A socket delivers what it receives to its listener on the I/O thread, and
// only as much as the listener asked for: each request(1) lets one message
// part, one Pong or the peer's Close through. A peer's Ping is answered with a
// Pong of the same payload without reaching the listener, and a peer's Close
// is answered before the listener hears of it. No extension is ever offered.
// TLS verifies the peer's certificate chain and host name, and sends the host
// name (SNI) unless the host is an IP address.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/base/completable_future.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/platform.hpp"

namespace vesk::platform::websocket {

using core::execution::ByteArray;
using core::execution::PlatformHttpHeader;

class ClientSocket;

// What a socket calls, always on the client's I/O thread.
class SocketListener {
 public:
  virtual ~SocketListener() = default;
  // The opening handshake succeeded; called before the socket's opened() completes.
  virtual void onOpen(const std::shared_ptr<ClientSocket>& socket) = 0;
  virtual void onText(ClientSocket& socket, std::string_view part, bool last) = 0;
  virtual void onBinary(ClientSocket& socket, std::span<const std::uint8_t> part, bool last) = 0;
  virtual void onPong(ClientSocket& socket, std::span<const std::uint8_t> payload) = 0;
  // The peer's Close (1005 when it carried no status code); no further call follows.
  virtual void onClose(ClientSocket& socket, std::int32_t code, std::string reason) = 0;
  // The connection failed after it had opened; no further call follows.
  virtual void onError(ClientSocket& socket, core::FailurePtr error) = 0;
};

// One connection of the client. Every operation may be called from any thread.
class ClientSocket {
 public:
  virtual ~ClientSocket() = default;

  // Completes once the opening handshake has succeeded (after onOpen), or
  // fails with the reason it did not.
  virtual std::shared_ptr<const core::CompletionStage<void>> opened() const = 0;

  // Lets `count` more deliveries through to the listener.
  virtual void request(std::int64_t count) = 0;

  // Each sends one complete, final message and completes when it is written.
  // Text that is not well-formed UTF-8 and a Ping payload over 125 bytes are
  // refused at once with an InvalidArgumentFailure. A send while another of
  // the same kind is pending completes with an IllegalStateFailure; a send on
  // a connection that can no longer write completes with an IoFailure.
  virtual std::shared_ptr<const core::CompletionStage<void>> sendText(std::string_view text) = 0;
  virtual std::shared_ptr<const core::CompletionStage<void>> sendBinary(std::span<const std::uint8_t> data) = 0;
  virtual std::shared_ptr<const core::CompletionStage<void>> sendPing(std::span<const std::uint8_t> data) = 0;

  // Drops the connection at once, without a closing handshake: a handshake
  // under way fails, pending sends fail, and the listener hears nothing more.
  virtual void abort() noexcept = 0;
};

// Which certificate authorities a client trusts for wss.
struct TrustedAuthorities {
  // The system's default trust store.
  static TrustedAuthorities system() { return TrustedAuthorities{}; }
  // Only the certificates of this PEM bundle.
  static TrustedAuthorities pem(std::string bundle) {
    TrustedAuthorities trust;
    trust.pemBundle = std::move(bundle);
    return trust;
  }
  std::optional<std::string> pemBundle;
};

class WebSocketClient : public std::enable_shared_from_this<WebSocketClient> {
 public:
  // Starts the client's I/O thread; fails when it cannot be started.
  static std::shared_ptr<WebSocketClient> create(TrustedAuthorities trust = TrustedAuthorities::system());

  ~WebSocketClient();
  WebSocketClient(const WebSocketClient&) = delete;
  WebSocketClient& operator=(const WebSocketClient&) = delete;

  // Starts the opening handshake to `uri` with the extra `headers` (in order)
  // and the offered `subprotocols` (in order, none when empty), to complete
  // within `connectTimeout`. The endpoint, headers and subprotocols are
  // checked first: a refusal is an InvalidArgumentFailure and nothing is
  // sent. The listener is held weakly: a socket whose listener is gone aborts.
  std::shared_ptr<ClientSocket> open(std::string_view uri, const std::vector<PlatformHttpHeader>& headers,
                                     const std::vector<std::string>& subprotocols,
                                     std::chrono::nanoseconds connectTimeout, std::weak_ptr<SocketListener> listener);

 private:
  struct Engine;
  explicit WebSocketClient(TrustedAuthorities trust);

  std::shared_ptr<Engine> engine_;
};

}  // namespace vesk::platform::websocket
