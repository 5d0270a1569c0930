/*
 * Turns the names of HTTP, WebSocket and clock failures into a variant and a code, and the names
 * of their operations into a variant alone. Every public function hands its own table and message
 * prefix to one shared lookup, which scans for an exact key and throws if none matches. The
 * results are references into tables that last until the program ends, so a caller may hold on to
 * them without copying.
 */
#include "runtime/core/abi/exception_abi.hpp"

#include <utility>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"

namespace vesk::core::abi {

namespace detail {

// Covers the same two fields that the defaulted operator== compares, so equal rows give equal
// hashes.
template <class Tag>
std::size_t AbiFailure<Tag>::hash() const noexcept {
  return hashAll(variant_, code_);
}

template <class Tag>
std::string AbiFailure<Tag>::toString() const {
  return RecordText("Failure").field("variant", variant_).field("code", code_).str();
}

// The bodies of hash and toString stand in this file, so other files can link them only for the
// tags instantiated here; a further holder needs its own line. The tags are merely declared, which
// is enough because they serve only to keep the Failure types distinct.
template class AbiFailure<HttpExceptionAbi::Tag>;
template class AbiFailure<WebSocketExceptionAbi::Tag>;
template class AbiFailure<TimeExceptionAbi::Tag>;

}  // namespace detail

namespace {

template <class Value>
struct Row {
  std::string_view key;
  Value value;
};

// Compares case-sensitively and returns the first match, by reference into the table. An unlisted
// name is appended to the prefix, which therefore ends in a blank: "BUSY" among the HTTP failures
// gives "unknown http failure BUSY".
template <class Value, std::size_t N>
const Value& lookup(const Row<Value> (&rows)[N], std::string_view name, std::string_view prefix) {
  for (const auto& row : rows) {
    if (row.key == name) return row.value;
  }
  std::string message(prefix);
  message += name;
  throw InvalidArgumentFailure(std::move(message));
}

using HttpFailureRow = Row<HttpExceptionAbi::Failure>;
using WebSocketFailureRow = Row<WebSocketExceptionAbi::Failure>;
using TimeFailureRow = Row<TimeExceptionAbi::Failure>;
using OperationRow = Row<std::string>;

// Rows own std::string values, so the tables are filled during start-up and not at compile time.
const HttpFailureRow kHttpFailures[] = {
    {"INVALID_REQUEST", {"InvalidRequest", "VESK-HTTP-INVALID-REQUEST"}},
    {"CONNECT", {"Connect", "VESK-HTTP-CONNECT"}},
    {"TIMEOUT", {"Timeout", "VESK-HTTP-TIMEOUT"}},
    {"CANCELLED", {"Cancelled", "VESK-HTTP-CANCELLED"}},
    {"TLS", {"Tls", "VESK-HTTP-TLS"}},
    {"PROTOCOL", {"Protocol", "VESK-HTTP-PROTOCOL"}},
    {"CLOSED", {"Closed", "VESK-HTTP-CLOSED"}},
    {"IO", {"Io", "VESK-HTTP-IO"}},
};

const OperationRow kHttpOperations[] = {
    {"SEND", "Send"},
    {"READ", "Read"},
    {"CLOSE", "Close"},
};

const WebSocketFailureRow kWebSocketFailures[] = {
    {"INVALID_REQUEST", {"InvalidRequest", "VESK-WS-INVALID-REQUEST"}},
    {"CONNECT", {"Connect", "VESK-WS-CONNECT"}},
    {"TLS", {"Tls", "VESK-WS-TLS"}},
    {"HANDSHAKE", {"Handshake", "VESK-WS-HANDSHAKE"}},
    {"PROTOCOL", {"Protocol", "VESK-WS-PROTOCOL"}},
    {"TIMEOUT", {"Timeout", "VESK-WS-TIMEOUT"}},
    {"CANCELLED", {"Cancelled", "VESK-WS-CANCELLED"}},
    {"CLOSED", {"Closed", "VESK-WS-CLOSED"}},
    {"BUSY", {"Busy", "VESK-WS-BUSY"}},
    {"MESSAGE_TOO_LARGE", {"MessageTooLarge", "VESK-WS-MESSAGE-TOO-LARGE"}},
    {"IO", {"Io", "VESK-WS-IO"}},
};

// "CONNECT" is an operation here as well as a failure above; the separate tables keep the two
// meanings apart.
const OperationRow kWebSocketOperations[] = {
    {"CONNECT", "Connect"},
    {"SEND", "Send"},
    {"RECEIVE", "Receive"},
    {"CLOSE", "Close"},
};

const TimeFailureRow kTimeFailures[] = {
    {"CLOCK_UNAVAILABLE", {"ClockUnavailable", "VESK-TIME-CLOCK-UNAVAILABLE"}},
};

const OperationRow kTimeOperations[] = {
    {"NOW", "Now"},
};

}  // namespace

const HttpExceptionAbi::Failure& HttpExceptionAbi::failure(std::string_view name) {
  return lookup(kHttpFailures, name, "unknown http failure ");
}

const std::string& HttpExceptionAbi::operationVariant(std::string_view name) {
  return lookup(kHttpOperations, name, "unknown http operation ");
}

const WebSocketExceptionAbi::Failure& WebSocketExceptionAbi::failure(std::string_view name) {
  return lookup(kWebSocketFailures, name, "unknown webSocket failure ");
}

const std::string& WebSocketExceptionAbi::operationVariant(std::string_view name) {
  return lookup(kWebSocketOperations, name, "unknown webSocket operation ");
}

const TimeExceptionAbi::Failure& TimeExceptionAbi::failure(std::string_view name) {
  return lookup(kTimeFailures, name, "unknown time failure ");
}

const std::string& TimeExceptionAbi::operationVariant(std::string_view name) {
  return lookup(kTimeOperations, name, "unknown time operation ");
}

}  // namespace vesk::core::abi
