/*
 * Runs a guest's WebSocket calls against the platform transport. connect opens a connection and
 * stores it in a ConnectionHost behind a guest resource; the send, ping and receive operations get
 * it back through connectionOf, build their deadline with controlOf and block inside the
 * scheduler's hostCall. Guest data is copied into host strings and byte arrays before that wait,
 * and results become guest values after it. closeConnection instead works on the managed resource
 * directly, with no deadline or host call. Each operation is reached through converted, which maps
 * transport failures to guest exceptions, and resolve hands out the matching instantiation.
 */
#include "runtime/interpreter/intrinsics/websocket_intrinsic_dispatcher.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_class.hpp"
#include "runtime/core/execution/platform.hpp"
#include "runtime/interpreter/callback_scheduler.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "runtime/interpreter/intrinsics/intrinsic_operations.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/values/model/byte_sequence.hpp"
#include "runtime/values/model/records.hpp"

namespace vesk::interpreter {

namespace {

using core::abi::IntrinsicId;
using core::execution::OperationControl;
using core::execution::PlatformWebSocket;
using core::execution::PlatformWebSocketException;
using core::execution::WebSocketEvent;
using core::execution::WebSocketFailure;
using core::execution::WebSocketOperation;
namespace take = intrinsic_values;

// The host object of a guest WebSocket: one transport connection and the
// endpoint it was opened for. Closing it aborts the connection.
class ConnectionHost final : public HostResource {
 public:
  ConnectionHost(std::shared_ptr<PlatformWebSocket> connection, std::string uri)
      : connection_(std::move(connection)), uri_(std::move(uri)) {}
  core::execution::HostClassPtr hostClass() const override {
    static const core::execution::HostClassPtr type = core::execution::HostClass::declare(
        "dev.vesk.runtime.platform.PlatformWebSocket", core::execution::HostClass::Kind::Interface);
    return type;
  }
  void close() override { connection_->close(); }
  const std::shared_ptr<PlatformWebSocket>& connection() const noexcept { return connection_; }
  const std::string& uri() const noexcept { return uri_; }

 private:
  std::shared_ptr<PlatformWebSocket> connection_;
  // Kept for the operations that follow connect, which have only the resource at hand and still
  // must name the endpoint when a timeout is refused.
  std::string uri_;
};

// The connection of a guest resource value; a closed one fails with
// "closed resource is unavailable".
std::shared_ptr<ConnectionHost> connectionOf(const Value& socket) {
  const auto* value = socket.as<values::OpaqueResource>();
  if (!value || !value->resource()) throw core::IllegalStateFailure("WebSocket host value is unavailable");
  // The cast gives null for a resource that wraps some other host object. The returned shared
  // pointer keeps the ConnectionHost alive through a blocking call, even if the guest resource
  // lets go of it meanwhile.
  auto host = std::dynamic_pointer_cast<ConnectionHost>(value->resource()->hostValue());
  if (!host) throw core::IllegalStateFailure("WebSocket host value is unavailable");
  return host;
}

// The control of one operation from the timeout pair at `index`; the
// deadline counts from now.
OperationControl controlOf(const IntrinsicInvocation& call, std::size_t index, WebSocketOperation operation,
                           const std::string& uri) {
  const std::int64_t seconds = take::longInteger(call.argument(index), "timeoutSeconds");
  const std::int32_t nanoseconds = take::integer(call.argument(index + 1), "timeoutNanoseconds");
  // Negative seconds and the pair 0, 0 are refused before the transport is asked, and as a
  // PlatformWebSocketException, so converted gives the guest the same kind of failure a transport
  // error would. Zero seconds with 500000000 nanoseconds passes as half a second.
  if (seconds < 0 || (seconds == 0 && nanoseconds == 0)) {
    throw PlatformWebSocketException(operation, WebSocketFailure::INVALID_REQUEST, uri, "timeout must be positive");
  }
  return OperationControl(call.context().cancellation(), core::execution::PlatformDuration(seconds, nanoseconds));
}

GuestCallbackScheduler& socketSchedulerOf(const IntrinsicInvocation& call) {
  GuestCallbackScheduler* scheduler = call.run().callbacks().get();
  if (!scheduler) internalError("the run has no callback scheduler");
  return *scheduler;
}

// Copies the elements out as UTF-8. The copy matters because hostCall frees the execution lock,
// and other guest code may then run and reach the array; bytesOf copies for the same reason.
std::vector<std::string> textsOf(const Value& array, const char* what) {
  const auto& elements = take::heap<values::ArrayValue>(array, what).view();
  std::vector<std::string> texts;
  texts.reserve(elements.size());
  for (const Value& element : elements) texts.push_back(take::text(element, what).toUtf8());
  return texts;
}

core::execution::ByteArray bytesOf(const Value& value) {
  const values::ByteSequence* sequence = values::ByteSequence::in(value);
  if (!sequence) throw core::IllegalStateFailure("bytes host value is unavailable");
  const auto bytes = sequence->bytes();
  return core::execution::ByteArray(bytes.begin(), bytes.end());
}

Value connect(const IntrinsicInvocation& call) {
  const CoreTypePtr& type = call.typeArgument();
  // Checked before connecting: without the type there could be no guest resource to own the opened
  // connection and close it later.
  if (!type) throw core::IllegalStateFailure("WebSocket runtime type is unavailable");
  std::string uri = take::text(call.argument(0), "uri").toUtf8();
  const std::vector<std::string> flat = textsOf(call.argument(1), "header");
  // Names and values alternate in one flat array: the four texts A, 1, B, 2 make the headers A: 1
  // and B: 2, while a count of three would leave a name without its value. An empty array gives no
  // headers.
  if (flat.size() % 2 != 0) internalError("WebSocket headers must come in name and value pairs");
  std::vector<core::execution::PlatformHttpHeader> headers;
  headers.reserve(flat.size() / 2);
  for (std::size_t index = 0; index < flat.size(); index += 2) headers.emplace_back(flat[index], flat[index + 1]);
  const std::vector<std::string> subprotocols = textsOf(call.argument(2), "subprotocol");
  const std::int32_t maximumMessageBytes = take::integer(call.argument(3), "maximumMessageBytes");
  // Made after the arguments are decoded, so that decoding does not use up part of the deadline.
  const OperationControl control = controlOf(call, 4, WebSocketOperation::CONNECT, uri);
  const core::execution::ExecutionContext& context = call.context();
  std::shared_ptr<PlatformWebSocket> connection = socketSchedulerOf(call).hostCall([&] {
    return context.platform()->webSocketTransport()->connect(uri, headers, subprotocols, maximumMessageBytes, control);
  });
  const ExecutionState& run = call.run();
  // The factory closes the connection itself when registration fails.
  return run.values()->resource(run, type, std::make_shared<ConnectionHost>(std::move(connection), std::move(uri)),
                                "WebSocket");
}

Value sendText(const IntrinsicInvocation& call) {
  // A closed resource fails here, before the timeout is looked at, so that failure wins when both
  // are wrong.
  const std::shared_ptr<ConnectionHost> host = connectionOf(call.argument(0));
  const std::string text = take::text(call.argument(1), "text").toUtf8();
  const OperationControl control = controlOf(call, 2, WebSocketOperation::SEND, host->uri());
  socketSchedulerOf(call).hostCall([&] { host->connection()->sendText(text, control); });
  return Value();
}

Value sendBinary(const IntrinsicInvocation& call) {
  const std::shared_ptr<ConnectionHost> host = connectionOf(call.argument(0));
  const core::execution::ByteArray data = bytesOf(call.argument(1));
  const OperationControl control = controlOf(call, 2, WebSocketOperation::SEND, host->uri());
  socketSchedulerOf(call).hostCall([&] { host->connection()->sendBinary(data, control); });
  return Value();
}

Value ping(const IntrinsicInvocation& call) {
  const std::shared_ptr<ConnectionHost> host = connectionOf(call.argument(0));
  const core::execution::ByteArray data = bytesOf(call.argument(1));
  // A ping counts as a SEND, so a refused timeout is reported to the guest under the send
  // operation.
  const OperationControl control = controlOf(call, 2, WebSocketOperation::SEND, host->uri());
  socketSchedulerOf(call).hostCall([&] { host->connection()->ping(data, control); });
  return Value();
}

Value bytesValue(const ExecutionState& run, const core::execution::ByteArray& data) {
  return run.values()->bytes(run, values::ByteSequence::of(values::ByteSequence::Storage(data.begin(), data.end())));
}

Value receive(const IntrinsicInvocation& call) {
  const CoreTypePtr& type = call.typeArgument();
  // Looked up before waiting, so a missing type cannot cost the guest an event already taken from
  // the connection.
  if (!type) throw core::IllegalStateFailure("WebSocket event runtime type is unavailable");
  const std::shared_ptr<ConnectionHost> host = connectionOf(call.argument(0));
  const OperationControl control = controlOf(call, 1, WebSocketOperation::RECEIVE, host->uri());
  const std::shared_ptr<const WebSocketEvent> event =
      socketSchedulerOf(call).hostCall([&] { return host->connection()->receive(control); });
  if (!event) internalError("WebSocket receive answered no event");
  const ExecutionState& run = call.run();
  // kind() decides which subclass the static_cast assumes, so each case must cast to its own event
  // type. The case names and the order of the payload values have to match the guest enum. With no
  // default label, a new kind ends in the internal error below.
  switch (event->kind()) {
    case WebSocketEvent::Kind::Text: {
      const Value payload[1] = {Value::string(static_cast<const WebSocketEvent::Text&>(*event).text())};
      return run.values()->enumValue(type, "Text", payload);
    }
    case WebSocketEvent::Kind::Binary: {
      const Value payload[1] = {bytesValue(run, static_cast<const WebSocketEvent::Binary&>(*event).data())};
      return run.values()->enumValue(type, "Binary", payload);
    }
    case WebSocketEvent::Kind::Pong: {
      const Value payload[1] = {bytesValue(run, static_cast<const WebSocketEvent::Pong&>(*event).data())};
      return run.values()->enumValue(type, "Pong", payload);
    }
    // The end of the connection arrives as an ordinary event and not as an exception: code 1000
    // with the reason "bye" gives the payload 1000, "bye".
    case WebSocketEvent::Kind::Closed: {
      const auto& closed = static_cast<const WebSocketEvent::Closed&>(*event);
      const Value payload[2] = {Value::integer(closed.code()), Value::string(closed.reason())};
      return run.values()->enumValue(type, "Closed", payload);
    }
  }
  internalError("unknown WebSocket event kind");
}

Value closeConnection(const IntrinsicInvocation& call) {
  const auto* value = call.argument(0).as<values::OpaqueResource>();
  // Closing goes through the managed resource and not just its connection, so connectionOf is not
  // used. dynamic_cast answers null for a null pointer, so the one test below covers a wrong
  // value, an empty one and an unmanaged resource.
  auto* managed = value ? dynamic_cast<ManagedResource*>(value->resource().get()) : nullptr;
  if (!managed) throw core::IllegalStateFailure("WebSocket close receiver is unavailable");
  // A resource that has an owner value or is currently borrowed is still held elsewhere; closing
  // it here would take the connection away from that holder.
  if (!value->owner().isAbsent() || managed->borrowed()) {
    throw core::IllegalStateFailure("borrowed resource must be closed by its owner");
  }
  managed->close();
  return Value();
}

// Runs one operation and turns a transport failure into the guest's
// WebSocketException; every other failure passes unchanged.
template <Value (*Operation)(const IntrinsicInvocation&)>
Value converted(const IntrinsicInvocation& call) {
  try {
    return Operation(call);
  } catch (const PlatformWebSocketException& failure) {
    const ExecutionState& run = call.run();
    // raise does not come back, which is why no return follows the handler. The node places the
    // guest exception at the calling site.
    run.values()->webSocketException(run, failure, call.node()).raise();
  }
}

// An id has to be named both in kServed and in this switch; WS_FINISH and WS_SUBPROTOCOL fall to
// the default. A new entry must go through converted, or its transport failures would leave here
// without becoming a WebSocketException.
DirectIntrinsic::Implementation websocketImplementationOf(IntrinsicId intrinsic) {
  switch (intrinsic) {
    case IntrinsicId::WS_CONNECT: return &converted<&connect>;
    case IntrinsicId::WS_SEND_TEXT: return &converted<&sendText>;
    case IntrinsicId::WS_SEND_BINARY: return &converted<&sendBinary>;
    case IntrinsicId::WS_PING: return &converted<&ping>;
    case IntrinsicId::WS_RECEIVE: return &converted<&receive>;
    case IntrinsicId::WS_CLOSE: return &converted<&closeConnection>;
    default: return nullptr;
  }
}

}  // namespace

IntrinsicCallPtr WebSocketIntrinsicDispatcher::resolve(IntrinsicId intrinsic) {
  DirectIntrinsic::Implementation implementation = websocketImplementationOf(intrinsic);
  if (!implementation) return nullptr;
  return std::make_shared<const DirectIntrinsic>(intrinsic, implementation);
}

void WebSocketIntrinsicDispatcher::registerAll(IntrinsicTable& table) {
  registerServed(table, kServed, &resolve, "WebSocket");
}

}  // namespace vesk::interpreter
