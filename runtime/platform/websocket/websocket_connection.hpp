#pragma once
// One client connection of the WebSocket transport: the listener of its
// platform socket and the PlatformWebSocket the intrinsics use.
//
// Incoming messages are assembled here under the connection's monitor and
// handed to the one waiting receive; the socket is asked for one message at
// a time, so at most one complete event is ever held. Every wait runs on the
// caller's thread, in slices of at most 20 ms, without holding the monitor,
// and runs the socket's I/O itself while it waits when nobody else does.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "runtime/core/base/completable_future.hpp"
#include "runtime/core/execution/platform.hpp"
#include "runtime/platform/platform_values.hpp"
#include "runtime/platform/websocket/websocket_client.hpp"

namespace vesk::platform {

using core::execution::PlatformWebSocket;
using core::execution::PlatformWebSocketException;
using core::execution::WebSocketEvent;
using core::execution::WebSocketFailure;
using core::execution::WebSocketOperation;

class JdkWebSocketConnection final : public PlatformWebSocket,
                                     public websocket::SocketListener,
                                     public std::enable_shared_from_this<JdkWebSocketConnection> {
 public:
  using EventFuture = core::CompletableFuture<std::shared_ptr<const WebSocketEvent>>;

  JdkWebSocketConnection(std::string uri, std::int32_t maximumMessageBytes);
  // Aborts the socket, or the handshake still under way.
  ~JdkWebSocketConnection() override;

  const std::string& uri() const noexcept { return uri_; }
  std::int32_t maximumMessageBytes() const noexcept { return maximumMessageBytes_; }

  // PlatformWebSocket.
  std::shared_ptr<const WebSocketEvent> receive(const OperationControl& control) override;
  void sendText(const std::string& text, const OperationControl& control) override;
  void sendBinary(const ByteArray& data, const OperationControl& control) override;
  void ping(const ByteArray& data, const OperationControl& control) override;
  void close() noexcept override;

  // The transport's part of connecting: checks the control, then waits for
  // the opening handshake of `handshake`, which is aborted with the
  // connection. Fails as PlatformWebSocketException.
  void check(const OperationControl& control, WebSocketOperation operation) const;
  void awaitOpening(const std::shared_ptr<websocket::ClientSocket>& handshake, const OperationControl& control);

  // SocketListener, on the client's I/O thread.
  void onOpen(const std::shared_ptr<websocket::ClientSocket>& socket) override;
  void onText(websocket::ClientSocket& socket, std::string_view part, bool last) override;
  void onBinary(websocket::ClientSocket& socket, std::span<const std::uint8_t> part, bool last) override;
  void onPong(websocket::ClientSocket& socket, std::span<const std::uint8_t> payload) override;
  void onClose(websocket::ClientSocket& socket, std::int32_t code, std::string reason) override;
  void onError(websocket::ClientSocket& socket, core::FailurePtr error) override;

 private:
  // A lock taken by one holder at a time, whose timed acquisition an
  // interrupt of the waiting thread ends with an InterruptionFailure.
  class SendLock {
   public:
    bool tryLockFor(std::chrono::nanoseconds timeout);
    void unlock();

   private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
  };

  // Waits for `completion` in slices, running the I/O of `socket`'s client
  // meanwhile when no other caller does (see ClientSocket::drive).
  template <class T>
  core::FutureValue<T> await(const core::CompletionStage<T>& completion, websocket::ClientSocket* socket,
                             const OperationControl& control, WebSocketOperation operation) const;
  void send(const std::function<std::shared_ptr<const core::CompletionStage<void>>(websocket::ClientSocket&)>& start,
            const OperationControl& control);
  PlatformWebSocketException failure(WebSocketOperation operation, const core::FailurePtr& error) const;
  PlatformWebSocketException exception(WebSocketOperation operation, WebSocketFailure failure,
                                       std::string message) const;
  void fail(const PlatformWebSocketException& failure);
  void failTooLarge();

  const std::string uri_;
  const std::int32_t maximumMessageBytes_;
  SendLock sendLock_;
  // Only ever tried, never waited for: held by the one active receive.
  std::atomic<bool> receiving_{false};

  // Guarded by the monitor.
  mutable std::recursive_mutex monitor_;
  std::shared_ptr<EventFuture> pendingEvent_;
  // Completed with the peer's Closed, or failed with the connection's failure.
  std::shared_ptr<EventFuture> closeSignal_;
  std::string textBuffer_;
  ByteArray binaryBuffer_;
  std::shared_ptr<websocket::ClientSocket> socket_;
  std::shared_ptr<websocket::ClientSocket> handshake_;
  std::shared_ptr<const WebSocketEvent> peerClose_;
  std::shared_ptr<const PlatformWebSocketException> failure_;

  std::atomic<bool> closed_{false};
};

}  // namespace vesk::platform
