#pragma once
// The operations behind std.http: sending one request over the run's HTTP
// transport and reading the streaming response it answers, which the guest
// holds as an owned resource of the run (std.http HttpResponseValue, named
// "HttpResponse(<uri>)").
//
// Served ids: HTTP_SEND, HTTP_RESPONSE_STATUS, HTTP_RESPONSE_HEADERS,
// HTTP_RESPONSE_READ, HTTP_RESPONSE_CLOSE.
//
// Send and read run as host calls, so the execution lock is free while they
// wait; the send's timeout is one deadline that covers the send and every
// later read of its response. Status, headers and close run under the lock.
// A platform HTTP failure, or a failed close whose cause is one, becomes a
// thrown std.http HttpException with the failure's operation, reason, code
// and uri; every other failure passes unchanged. A read of fewer than one
// byte is the run-time error INVALID_ARGUMENT at the call site.
//
// Internal errors, which the standard library's declarations never cause:
// "HTTP response runtime type is unavailable", "HTTP header representation is
// invalid", "HTTP request body representation is invalid", "HTTP header
// runtime type is unavailable", "HTTP response host value is unavailable",
// and "closed resource is unavailable" for an operation on a closed response.

#include <array>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/program/prepared_program.hpp"

namespace vesk::interpreter {

class HttpIntrinsicDispatcher {
 public:
  HttpIntrinsicDispatcher() = delete;

  static constexpr std::array kServed{
      core::abi::IntrinsicId::HTTP_SEND,
      core::abi::IntrinsicId::HTTP_RESPONSE_STATUS,
      core::abi::IntrinsicId::HTTP_RESPONSE_HEADERS,
      core::abi::IntrinsicId::HTTP_RESPONSE_READ,
      core::abi::IntrinsicId::HTTP_RESPONSE_CLOSE,
  };

  // The operation of `intrinsic`, or nullptr when this dispatcher does not serve it.
  static IntrinsicCallPtr resolve(core::abi::IntrinsicId intrinsic);
  // Adds the operation of every served id.
  static void registerAll(IntrinsicTable& table);
};

}  // namespace vesk::interpreter
