#pragma once
// The platform WebSocket client beneath the transport: client-side WebSocket
// over TCP or TLS, driven by one I/O thread per client.
//
// A thread that waits for one of the client's operations may run the
// client's I/O itself meanwhile (ClientSocket::drive), when no other thread
// is: the I/O thread then stands aside, and takes the I/O back once no caller
// has driven it for a short while (kDriverGrace), so that a peer's Ping or
// Close is still answered while nobody waits. One thread at a time runs the
// I/O, so the order of everything it does stays as on a single thread; a
// caller that drives saves the two thread switches per operation that
// handing each completion over from the I/O thread would cost.
//
// A socket delivers what it receives to its listener on the thread running
// the I/O, and only as much as the listener asked for: each request(1) lets one message
// part, one Pong or the peer's Close through. A peer's Ping is answered with a
// Pong of the same payload without reaching the listener, and a peer's Close
// is answered before the listener hears of it. No extension is ever offered.
// TLS verifies the peer's certificate chain and host name, and sends the host
// name (SNI) unless the host is an IP address.

#include <chrono>
#include <cstdint>
#include <functional>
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

// What a socket calls, always on the thread running the client's I/O (its
// I/O thread, or a caller driving it), one call at a time.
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

  // Runs the client's I/O on the calling thread until `done()` holds or
  // `slice` has passed, unless another caller is running it. Answers false
  // at once, without waiting, when another caller is; true otherwise, done
  // or not. An interrupt of the calling thread ends the wait with an
  // InterruptionFailure (flag cleared). `done` is asked on the calling
  // thread, between the I/O's handlers.
  virtual bool drive(const std::function<bool()>& done, std::chrono::nanoseconds slice) = 0;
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

  // ClientSocket::drive, for every socket of this client.
  bool drive(const std::function<bool()>& done, std::chrono::nanoseconds slice);

  // How long the I/O stays with the caller that drove it last before the
  // I/O thread takes it back.
  static constexpr std::chrono::milliseconds kDriverGrace{2};

 private:
  struct Engine;
  explicit WebSocketClient(TrustedAuthorities trust);

  std::shared_ptr<Engine> engine_;
};

}  // namespace vesk::platform::websocket
