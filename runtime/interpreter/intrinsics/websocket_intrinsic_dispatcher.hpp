#pragma once
// The operations of std/websocket/client over the run platform's WebSocket
// transport.
//
// Served ids: WS_CONNECT, WS_SEND_TEXT, WS_SEND_BINARY, WS_PING, WS_RECEIVE,
// WS_CLOSE. WS_FINISH and WS_SUBPROTOCOL have no operation: the transport
// offers neither a closing handshake nor the negotiated subprotocol.
//
// A connection is an owned guest resource of the site's type ("WebSocket");
// closing it aborts the connection without a Close frame. Connect, send,
// ping and receive wait as host calls, so the execution lock is free while
// they block. Every timeout pair must be positive ("timeout must be
// positive", INVALID_REQUEST). A transport failure reaches the guest as the
// standard WebSocketException of its operation and reason; an operation on
// a closed resource fails with "closed resource is unavailable", which is
// no WebSocketException.

#include <array>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/program/prepared_program.hpp"

namespace vesk::interpreter {

class WebSocketIntrinsicDispatcher {
 public:
  WebSocketIntrinsicDispatcher() = delete;

  static constexpr std::array kServed{
      core::abi::IntrinsicId::WS_CONNECT, core::abi::IntrinsicId::WS_SEND_TEXT, core::abi::IntrinsicId::WS_SEND_BINARY,
      core::abi::IntrinsicId::WS_PING,    core::abi::IntrinsicId::WS_RECEIVE,   core::abi::IntrinsicId::WS_CLOSE,
  };

  // The operation of `intrinsic`, or nullptr when this dispatcher does not serve it.
  static IntrinsicCallPtr resolve(core::abi::IntrinsicId intrinsic);
  // Adds the operation of every served id.
  static void registerAll(IntrinsicTable& table);
};

}  // namespace vesk::interpreter
