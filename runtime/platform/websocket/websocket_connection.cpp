/*
 * Turns the callback-driven socket into blocking connect, receive and send calls, each bounded by
 * its OperationControl. Listener calls settle one pending event future, which receive() awaits and
 * then replaces before it requests the next delivery, so at most one finished event waits at a
 * time. The first failure recorded is kept and ends later receives. monitor_ guards the state
 * shared by listener and callers, while sendLock_ admits one send at a time.
 */
#include "runtime/platform/websocket/websocket_connection.hpp"

#include <algorithm>
#include <chrono>

#include "runtime/core/base/interruption.hpp"
#include "runtime/platform/websocket/websocket_failures.hpp"

namespace vesk::platform {

namespace {

constexpr std::string_view kTooLarge = "WebSocket message exceeds maximumMessageBytes";
constexpr std::string_view kClosed = "WebSocket is closed";
constexpr std::string_view kInterrupted = "WebSocket operation interrupted";

}  // namespace

// ---- SendLock.

bool JdkWebSocketConnection::SendLock::tryLockFor(std::chrono::nanoseconds timeout) {
  // The flag, not the mutex, is the lock: the mutex is held only briefly, so a waiter can time out
  // or be interrupted while another thread's send is under way.
  std::unique_lock lock(mutex_);
  if (!held_) {
    held_ = true;
    return true;
  }
  if (timeout <= std::chrono::nanoseconds::zero()) return false;
  if (!core::interruption::waitFor(released_, lock, timeout, [this] { return !held_; })) return false;
  held_ = true;
  return true;
}

void JdkWebSocketConnection::SendLock::unlock() {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  // One waiter is enough, since only one can take the lock. A newcomer may still get there first;
  // the waiter then finds held_ set and goes on waiting.
  released_.notify_one();
}

// ---- Construction.

JdkWebSocketConnection::JdkWebSocketConnection(std::string uri, std::int32_t maximumMessageBytes)
    : uri_(std::move(uri)),
      maximumMessageBytes_(maximumMessageBytes),
      pendingEvent_(EventFuture::create()),
      closeSignal_(EventFuture::create()) {}

JdkWebSocketConnection::~JdkWebSocketConnection() {
  // Before onOpen only handshake_ refers to the socket; afterwards both normally hold the same
  // one, which the comparison keeps from being aborted twice.
  if (socket_) socket_->abort();
  if (handshake_ && handshake_ != socket_) handshake_->abort();
}

// ---- Failures.

PlatformWebSocketException JdkWebSocketConnection::exception(WebSocketOperation operation, WebSocketFailure failure,
                                                             std::string message) const {
  return PlatformWebSocketException(operation, failure, uri_, std::move(message));
}

PlatformWebSocketException JdkWebSocketConnection::failure(WebSocketOperation operation,
                                                           const core::FailurePtr& error) const {
  return websocket::classifyWebSocketFailure(operation, uri_, error);
}

void JdkWebSocketConnection::fail(const PlatformWebSocketException& failure) {
  // Listener calls reach this with monitor_ already held (onText through failTooLarge), so the
  // mutex has to allow the same thread to lock it again.
  std::lock_guard monitor(monitor_);
  // The first reason stays: a close() after an oversized message still leaves MESSAGE_TOO_LARGE as
  // what receive() reports.
  if (!failure_) failure_ = std::make_shared<const PlatformWebSocketException>(failure);
  pendingEvent_->fail(failure_);
  closeSignal_->fail(failure_);
  if (socket_) socket_->abort();
}

void JdkWebSocketConnection::failTooLarge() {
  fail(exception(WebSocketOperation::RECEIVE, WebSocketFailure::MESSAGE_TOO_LARGE, std::string(kTooLarge)));
}

// ---- Checks and waits.

void JdkWebSocketConnection::check(const OperationControl& control, WebSocketOperation operation) const {
  const PlatformDuration& timeout = control.timeout();
  // The order decides what is reported: a non-positive timeout comes first, then cancellation, so
  // a control both cancelled and expired gives CANCELLED.
  if (timeout.seconds() < 0 || (timeout.seconds() == 0 && timeout.nanoseconds() == 0)) {
    throw exception(operation, WebSocketFailure::INVALID_REQUEST, "timeout must be positive");
  }
  if (control.cancelled()) throw exception(operation, WebSocketFailure::CANCELLED, "WebSocket operation cancelled");
  if (control.remainingNanos() < 1) {
    throw exception(operation, WebSocketFailure::TIMEOUT, "WebSocket operation timed out");
  }
}

template <class T>
core::FutureValue<T> JdkWebSocketConnection::await(const core::CompletionStage<T>& completion,
                                                   websocket::ClientSocket* socket, const OperationControl& control,
                                                   WebSocketOperation operation) const {
  for (;;) {
    // Waiting goes in slices so that cancellation and the deadline are looked at again between
    // them.
    check(control, operation);
    std::optional<core::Outcome<T>> outcome;
    try {
      const std::chrono::nanoseconds slice(control.waitSliceNanos());
      // False from drive means another caller is running the I/O, so this thread only waits for
      // the completion. True may also mean the slice ran out, in which case the outcome is still
      // empty and the loop goes round.
      if (socket && socket->drive([&completion] { return completion.isDone(); }, slice)) {
        outcome = completion.outcomeNow();
      } else {
        outcome = completion.awaitFor(slice);
      }
    } catch (const core::InterruptionFailure& interruption) {
      // The wait cleared the interrupt flag when it threw; it is set again so that the caller's
      // own code can still see it.
      core::interruption::set();
      throw PlatformWebSocketException(operation, WebSocketFailure::CANCELLED, uri_, std::string(kInterrupted),
                                       interruption.clone());
    }
    if (!outcome) continue;
    if (outcome->succeeded()) return outcome->value();
    throw failure(operation, outcome->failure());
  }
}

void JdkWebSocketConnection::awaitOpening(const std::shared_ptr<websocket::ClientSocket>& handshake,
                                          const OperationControl& control) {
  {
    // Stored before the wait, so that the destructor can drop a handshake that never reached
    // onOpen. The monitor is released first because onOpen takes it on whichever thread runs the
    // I/O.
    std::lock_guard monitor(monitor_);
    handshake_ = handshake;
  }
  await(*handshake->opened(), handshake.get(), control, WebSocketOperation::CONNECT);
}

// ---- Listener.

void JdkWebSocketConnection::onOpen(const std::shared_ptr<websocket::ClientSocket>& socket) {
  std::lock_guard monitor(monitor_);
  socket_ = socket;
  // close() sets closed_ before it takes the monitor. So either it finds socket_ here and aborts
  // it, or this test sees the flag; no order of the two leaves the socket open.
  if (closed_.load()) {
    // The connect gave up while the handshake was completing.
    socket->abort();
  } else {
    socket->request(1);
  }
}

void JdkWebSocketConnection::onText(websocket::ClientSocket& socket, std::string_view part, bool last) {
  std::lock_guard monitor(monitor_);
  if (failure_) return;
  // The limit counts UTF-8 bytes, which is what arrives: testing before
  // appending keeps the buffer within the limit, and a message of exactly
  // the limit is accepted.
  if (textBuffer_.size() + part.size() > static_cast<std::size_t>(maximumMessageBytes_)) {
    // With a limit of 10 and 6 bytes buffered, a part of 4 is accepted and a part of 5 ends the
    // connection.
    failTooLarge();
    return;
  }
  textBuffer_.append(part);
  if (!last) {
    // A part that is not the last makes no event, so the next one is requested here. After the
    // last part receive() does it, once the event has been taken.
    socket.request(1);
    return;
  }
  std::string text = std::move(textBuffer_);
  textBuffer_ = std::string();
  pendingEvent_->complete(std::make_shared<const WebSocketEvent::Text>(std::move(text)));
}

void JdkWebSocketConnection::onBinary(websocket::ClientSocket& socket, std::span<const std::uint8_t> part, bool last) {
  std::lock_guard monitor(monitor_);
  if (failure_) return;
  if (static_cast<std::uint64_t>(binaryBuffer_.size()) + part.size() >
      static_cast<std::uint64_t>(maximumMessageBytes_)) {
    failTooLarge();
    return;
  }
  binaryBuffer_.insert(binaryBuffer_.end(), part.begin(), part.end());
  if (!last) {
    socket.request(1);
    return;
  }
  ByteArray data = std::move(binaryBuffer_);
  binaryBuffer_ = ByteArray();
  pendingEvent_->complete(std::make_shared<const WebSocketEvent::Binary>(std::move(data)));
}

void JdkWebSocketConnection::onPong(websocket::ClientSocket&, std::span<const std::uint8_t> payload) {
  std::lock_guard monitor(monitor_);
  if (failure_) return;
  // The payload is copied because the event outlives this call. A Pong between two parts of a
  // message is an event of its own; the parts already buffered stay until the rest arrives.
  pendingEvent_->complete(std::make_shared<const WebSocketEvent::Pong>(ByteArray(payload.begin(), payload.end())));
}

void JdkWebSocketConnection::onClose(websocket::ClientSocket&, std::int32_t code, std::string reason) {
  std::lock_guard monitor(monitor_);
  if (failure_) return;
  // Kept as well as delivered, so that each later receive() gets the same Close instead of waiting
  // for a delivery that cannot come.
  peerClose_ = std::make_shared<const WebSocketEvent::Closed>(code, std::move(reason));
  pendingEvent_->complete(peerClose_);
  closeSignal_->complete(peerClose_);
}

void JdkWebSocketConnection::onError(websocket::ClientSocket&, core::FailurePtr error) {
  fail(failure(WebSocketOperation::RECEIVE, error));
}

// ---- Operations.

void JdkWebSocketConnection::close() noexcept {
  if (closed_.exchange(true)) return;
  try {
    fail(exception(WebSocketOperation::RECEIVE, WebSocketFailure::CLOSED, std::string(kClosed)));
  } catch (...) {
    // Out of memory while recording the failure: still drop the connection.
    std::lock_guard monitor(monitor_);
    if (socket_) socket_->abort();
  }
}

std::shared_ptr<const WebSocketEvent> JdkWebSocketConnection::receive(const OperationControl& control) {
  if (receiving_.exchange(true)) {
    throw exception(WebSocketOperation::RECEIVE, WebSocketFailure::BUSY, "Only one receive operation may be active");
  }
  // Declared only after the BUSY test, so a refused call does not clear the flag of the receive
  // that is still active.
  struct Release {
    std::atomic<bool>& flag;
    ~Release() { flag.store(false); }
  } release{receiving_};
  std::shared_ptr<EventFuture> current;
  std::shared_ptr<websocket::ClientSocket> socket;
  {
    std::lock_guard monitor(monitor_);
    // A recorded failure goes ahead of an event already waiting, but the peer's Close does not: a
    // finished event is handed out first.
    if (failure_) failure_->raise();
    if (peerClose_ && !pendingEvent_->isDone()) return peerClose_;
    current = pendingEvent_;
    socket = socket_;
  }
  // If this wait times out or is cancelled, the pending future stays in place and nothing more is
  // requested, so the next receive() picks up the same event.
  std::shared_ptr<const WebSocketEvent> event = await(*current, socket.get(), control, WebSocketOperation::RECEIVE);
  {
    std::lock_guard monitor(monitor_);
    // The new future must be in place before request(1), as the next delivery completes whatever
    // pendingEvent_ then holds. After a failure or Close no delivery follows, so it is settled at
    // once.
    pendingEvent_ = EventFuture::create();
    if (failure_) {
      pendingEvent_->fail(failure_);
    } else if (peerClose_) {
      pendingEvent_->complete(peerClose_);
    } else if (socket_) {
      socket_->request(1);
    }
  }
  return event;
}

void JdkWebSocketConnection::send(
    const std::function<std::shared_ptr<const core::CompletionStage<void>>(websocket::ClientSocket&)>& start,
    const OperationControl& control) {
  check(control, WebSocketOperation::SEND);
  try {
    while (!sendLock_.tryLockFor(std::chrono::nanoseconds(control.waitSliceNanos()))) {
      check(control, WebSocketOperation::SEND);
    }
  } catch (const core::InterruptionFailure& interruption) {
    core::interruption::set();
    throw PlatformWebSocketException(WebSocketOperation::SEND, WebSocketFailure::CANCELLED, uri_,
                                     std::string(kInterrupted), interruption.clone());
  }
  struct Release {
    SendLock& lock;
    ~Release() { lock.unlock(); }
  } release{sendLock_};

  // Waiting for the lock may have used up the time, and the send before this one may have closed
  // the connection.
  check(control, WebSocketOperation::SEND);
  if (closed_.load()) throw exception(WebSocketOperation::SEND, WebSocketFailure::CLOSED, std::string(kClosed));
  std::shared_ptr<websocket::ClientSocket> socket;
  {
    std::lock_guard monitor(monitor_);
    // The copy keeps the socket alive through the wait below, which runs without the monitor so
    // that listener calls can proceed.
    socket = socket_;
  }
  if (!socket) throw exception(WebSocketOperation::SEND, WebSocketFailure::CLOSED, std::string(kClosed));

  std::shared_ptr<const core::CompletionStage<void>> sent;
  try {
    sent = start(*socket);
  } catch (const core::ErrorFailure&) {
    throw;
  } catch (...) {
    // Refused before it started: the connection stays as it was.
    throw failure(WebSocketOperation::SEND, core::currentFailure());
  }
  try {
    await(*sent, socket.get(), control, WebSocketOperation::SEND);
  } catch (const PlatformWebSocketException& inFlight) {
    // A send that timed out, was cancelled or failed once under way leaves
    // the connection in an unknown framing state: release it.
    if (inFlight.failure() != WebSocketFailure::INVALID_REQUEST) close();
    throw;
  }
}

void JdkWebSocketConnection::sendText(const std::string& text, const OperationControl& control) {
  // UTF-16 code units never outnumber UTF-8 bytes, so the byte count decides
  // both limits.
  if (text.size() > static_cast<std::size_t>(std::max(maximumMessageBytes_, 0))) {
    throw exception(WebSocketOperation::SEND, WebSocketFailure::MESSAGE_TOO_LARGE, std::string(kTooLarge));
  }
  send([&text](websocket::ClientSocket& socket) { return socket.sendText(text); }, control);
}

void JdkWebSocketConnection::sendBinary(const ByteArray& data, const OperationControl& control) {
  if (data.size() > static_cast<std::size_t>(std::max(maximumMessageBytes_, 0))) {
    throw exception(WebSocketOperation::SEND, WebSocketFailure::MESSAGE_TOO_LARGE, std::string(kTooLarge));
  }
  send([&data](websocket::ClientSocket& socket) { return socket.sendBinary(data); }, control);
}

void JdkWebSocketConnection::ping(const ByteArray& data, const OperationControl& control) {
  // maximumMessageBytes_ plays no part here; the socket applies its own limit of 125 bytes to a
  // Ping.
  send([&data](websocket::ClientSocket& socket) { return socket.sendPing(data); }, control);
}

}  // namespace vesk::platform
