// The guest exceptions the factory makes from host failures: the wrapped host
// failure (std.core.Exception), the typed platform failures of HTTP,
// WebSocket and the clock, and the located data-format failures.

#include <string>
#include <utility>
#include <vector>

#include "runtime/bridge/guest_value_factory.hpp"
#include "runtime/core/abi/exception_abi.hpp"
#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_failure.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/text/guest_string.hpp"

namespace vesk::bridge {

namespace {

using interpreter::VeskThrownException;

Value text(const std::string& value) { return Value::string(values::GuestString::fromUtf8(value)); }

const Key kException{"std", 1, "std.core", "Exception"};

// The message of a wrapped host failure: its own, else its host type's name.
std::string wrappedMessage(const core::Failure& failure) {
  if (failure.message()) return *failure.message();
  return std::string(failure.hostTypeName());
}

// Pairs of field ordinal and name that checkContract matches against the guest class, so a field
// moved or renamed there has to be changed here as well. HTTP and WebSocket share this table
// because both carry a uri as the fifth field, ordinal 4.
const std::vector<FieldContract> kPlatformFields{
    {0, "message"}, {1, "code"}, {2, "operation"}, {3, "reason"}, {4, "uri"}};
// The platform fields without the uri: timeException passes none, so its exceptions are built from
// four arguments.
const std::vector<FieldContract> kTimeFields{{0, "message"}, {1, "code"}, {2, "operation"}, {3, "reason"}};
const std::vector<FieldContract> kDataFields{{0, "message"}, {1, "code"}, {2, "path"},
                                             {3, "offset"},  {4, "line"}, {5, "column"}};

}  // namespace

// The static is built once, at the first call, and the same object comes back each time. Its
// address matters: validate compares addresses to recognise the contract and uses the address as
// the key of the stored verdict, so a contract handed out as a copy would be checked anew at each
// use. The same holds for the five accessors below.
const ExceptionContract& ExceptionContract::http() {
  static const ExceptionContract contract{
      Key{"std", 1, "std.http", "HttpException"},
      {"HTTP_SEND", "HTTP_RESPONSE_STATUS", "HTTP_RESPONSE_HEADERS", "HTTP_RESPONSE_READ", "HTTP_RESPONSE_CLOSE"},
      kPlatformFields};
  return contract;
}

const ExceptionContract& ExceptionContract::webSocket() {
  static const ExceptionContract contract{Key{"std", 1, "std.websocket", "WebSocketException"},
                                          {"WS_CONNECT", "WS_SEND_TEXT", "WS_SEND_BINARY", "WS_PING", "WS_RECEIVE",
                                           "WS_CLOSE", "WS_FINISH", "WS_SUBPROTOCOL"},
                                          kPlatformFields};
  return contract;
}

const ExceptionContract& ExceptionContract::time() {
  static const ExceptionContract contract{Key{"std", 1, "std.time", "TimeException"}, {"TIME_CLOCK_NOW"}, kTimeFields};
  return contract;
}

const ExceptionContract& ExceptionContract::json() {
  static const ExceptionContract contract{Key{"std", 1, "std.json", "JsonException"},
                                          {"JSON_PARSE", "JSON_WRITE", "JSON_ENCODE", "JSON_DECODE", "JSON_SCHEMA",
                                           "JSON_FUNCTION_SCHEMA", "JSON_FUNCTION_INVOKE"},
                                          kDataFields};
  return contract;
}

const ExceptionContract& ExceptionContract::xml() {
  static const ExceptionContract contract{
      Key{"std", 1, "std.xml", "XmlException"}, {"XML_ENCODE", "XML_DECODE"}, kDataFields};
  return contract;
}

const ExceptionContract& ExceptionContract::yaml() {
  static const ExceptionContract contract{
      Key{"std", 1, "std.yaml", "YamlException"}, {"YAML_ENCODE", "YAML_DECODE"}, kDataFields};
  return contract;
}

// Throws at the first mismatch. The intrinsic ids are dropped because the lookup is made for its
// failure on an unknown name; then the guest class has to exist and have each field at its
// ordinal. For the time contract that is one intrinsic name and four fields, from message at 0 to
// reason at 3.
void GuestValues::checkContract(const ExceptionContract& contract) const {
  for (const std::string& name : contract.intrinsics) (void)core::abi::intrinsicIdByName(name);
  const AggregatePlan& plan = requireAggregate(contract.type);
  for (const FieldContract& field : contract.fields) requireField(plan, field.ordinal, field.name);
}

void GuestValues::validate(const ExceptionContract& contract) const {
  // Recognised by address, not by content: an equal contract built elsewhere is checked at every
  // call. Its address could be reused once it is gone, which makes it no fit key for verdicts_.
  const bool prebuilt = &contract == &ExceptionContract::http() || &contract == &ExceptionContract::webSocket() ||
                        &contract == &ExceptionContract::time() || &contract == &ExceptionContract::json() ||
                        &contract == &ExceptionContract::xml() || &contract == &ExceptionContract::yaml();
  if (!prebuilt) {
    checkContract(contract);
    return;
  }
  core::FailurePtr verdict;
  {
    // The check reads immutable tables only; no guest code runs under the lock.
    std::lock_guard<std::mutex> hold(verdictsMutex_);
    // A new entry starts with a null failure, and null is also the verdict of a contract that
    // passed. `fresh` is true for the first caller alone; later callers skip the check. With the
    // lock held across the check, a second thread can't read the null before the verdict is
    // settled.
    auto [entry, fresh] = verdicts_.try_emplace(&contract);
    if (fresh) {
      try {
        checkContract(contract);
      } catch (...) {
        // The failure is stored rather than let out: an exception leaving here would leave the
        // null entry behind, and the next call would read it as passed.
        entry->second = core::currentFailure();
      }
    }
    verdict = entry->second;
  }
  // Raised after the lock is released. A failed verdict stays, so each later call raises the
  // stored failure without a new check.
  if (verdict) verdict->raise();
}

void GuestValues::throwAsGuest(const interpreter::ExecutionState& state, const core::Failure& failure,
                               const interpreter::RuntimeLocation* node) const {
  // A program without the standard Exception has no guest code that could
  // catch one: the failure stays the host failure it is.
  if (!findAggregate(kException)) failure.raise();
  // Reached just when the class exists, as raise leaves by throwing; without the test above,
  // javaExceptionValue would try to build an instance of a class the program lacks.
  javaException(state, failure, node).raise();
}

Value GuestValues::javaExceptionValue(const interpreter::ExecutionState& state, const core::Failure& failure) const {
  // A guest exception that went through host code unchanged is itself again.
  if (const auto* thrown = dynamic_cast<const VeskThrownException*>(&failure)) return thrown->value();
  const Value message[1] = {text(wrappedMessage(failure))};
  // The one constructor argument is the message. What is carried afterwards is a clone, since
  // `failure` is the caller's reference and may end before the guest object does.
  Value exception = construct(state, kException, message);
  // The failure travels with the object: it is the cause of every thrown
  // form of it, and what a host call gets back when the object is handed to
  // it. It is not the object's host instance: projected to a host parameter
  // typed as the Exception shell, the object gets its shell like any other.
  exception.as<values::ObjectValue>()->carryFailure(std::make_shared<core::execution::HostFailure>(failure.clone()));
  return exception;
}

VeskThrownException GuestValues::javaException(const interpreter::ExecutionState& state, const core::Failure& failure,
                                               const interpreter::RuntimeLocation* location) const {
  return VeskThrownException(javaExceptionValue(state, failure), location);
}

VeskThrownException GuestValues::platformException(const interpreter::ExecutionState& state,
                                                   const ExceptionContract& contract, const PlatformParts& parts,
                                                   const interpreter::RuntimeLocation* location) const {
  validate(contract);
  const std::string& package = contract.type.packageName;
  // Both enums are looked up in the contract's own package, so HttpOperation and HttpFailure come
  // from std.http. The Uri below is taken from std.http for a WebSocket exception too.
  const Value operation = enumValue(Key{"std", 1, package, parts.operationEnum}, parts.operation);
  const Value reason = enumValue(Key{"std", 1, package, parts.reasonEnum}, parts.reason);
  // The code comes before the message here, while the field tables number message 0 and code 1:
  // argument order and field ordinals are separate orders. The uri goes last, so leaving it out
  // gives a list of four and shifts nothing.
  std::vector<Value> arguments{text(parts.code), text(parts.message), operation, reason};
  if (parts.uri) {
    const Value uri[1] = {text(*parts.uri)};
    arguments.push_back(construct(state, Key{"std", 1, "std.http", "Uri"}, uri));
  }
  return VeskThrownException(construct(state, contract.type, arguments), location);
}

VeskThrownException GuestValues::httpException(const interpreter::ExecutionState& state,
                                               const core::execution::PlatformHttpException& failure,
                                               const interpreter::RuntimeLocation* location) const {
  // The name of the host enum constant is the key into the ABI table, so renaming a constant has
  // to go with a change there. The row supplies the code and the HttpFailure variant, the
  // operation has its own lookup, and the text and uri come from the failure itself. The WebSocket
  // and time versions below work the same way with their own tables.
  const auto& row = core::abi::HttpExceptionAbi::failure(core::execution::enumName(failure.failure()));
  const std::string& operation = core::abi::HttpExceptionAbi::operationVariant(enumName(failure.operation()));
  return platformException(
      state, ExceptionContract::http(),
      {row.code(), failure.messageText(), "HttpOperation", operation, "HttpFailure", row.variant(), failure.uri()},
      location);
}

VeskThrownException GuestValues::webSocketException(const interpreter::ExecutionState& state,
                                                    const core::execution::PlatformWebSocketException& failure,
                                                    const interpreter::RuntimeLocation* location) const {
  const auto& row = core::abi::WebSocketExceptionAbi::failure(core::execution::enumName(failure.failure()));
  const std::string& operation = core::abi::WebSocketExceptionAbi::operationVariant(enumName(failure.operation()));
  return platformException(state, ExceptionContract::webSocket(),
                           {row.code(), failure.messageText(), "WebSocketOperation", operation, "WebSocketFailure",
                            row.variant(), failure.uri()},
                           location);
}

VeskThrownException GuestValues::timeException(const interpreter::ExecutionState& state,
                                               const core::execution::PlatformTimeException& failure,
                                               const interpreter::RuntimeLocation* location) const {
  const auto& row = core::abi::TimeExceptionAbi::failure(core::execution::enumName(failure.failure()));
  const std::string& operation = core::abi::TimeExceptionAbi::operationVariant(enumName(failure.operation()));
  return platformException(
      state, ExceptionContract::time(),
      {row.code(), failure.messageText(), "TimeOperation", operation, "TimeFailure", row.variant(), std::nullopt},
      location);
}

VeskThrownException GuestValues::dataException(const interpreter::ExecutionState& state,
                                               const ExceptionContract& contract, const DataFailure& failure,
                                               const interpreter::RuntimeLocation* location) const {
  validate(contract);
  // Offset, line and column become guest integers as they come, with no shift between zero-based
  // and one-based counting.
  const Value arguments[6] = {text(failure.code),           text(failure.message),
                              text(failure.path),           Value::integer(failure.offset),
                              Value::integer(failure.line), Value::integer(failure.column)};
  return VeskThrownException(construct(state, contract.type, arguments), location);
}

// This function and the two below differ in the contract alone, which selects the guest class and
// the stored verdict that validate reads.
VeskThrownException GuestValues::jsonException(const interpreter::ExecutionState& state, const DataFailure& failure,
                                               const interpreter::RuntimeLocation* location) const {
  return dataException(state, ExceptionContract::json(), failure, location);
}

VeskThrownException GuestValues::xmlException(const interpreter::ExecutionState& state, const DataFailure& failure,
                                              const interpreter::RuntimeLocation* location) const {
  return dataException(state, ExceptionContract::xml(), failure, location);
}

VeskThrownException GuestValues::yamlException(const interpreter::ExecutionState& state, const DataFailure& failure,
                                               const interpreter::RuntimeLocation* location) const {
  return dataException(state, ExceptionContract::yaml(), failure, location);
}

}  // namespace vesk::bridge
