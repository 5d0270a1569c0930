#pragma once
// Shared pieces of the collection operations (private to them): the
// operation shapes, receiver and argument unpacking, and guest failures.

#include <memory>
#include <span>
#include <string>

#include "runtime/core/execution/error_codes.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/program/prepared_program.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/semantics.hpp"
#include "runtime/values/state/observations.hpp"
#include "runtime/values/text/guest_failure.hpp"

namespace vesk::interpreter::collection_ops {

using core::execution::RuntimeErrorCode;

// The body of one operation. Operations of this family never need the run's
// state, so it is not passed on.
using Body = Value (*)(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr& type,
                       const RuntimeLocation* node);

// A direct operation: one body per intrinsic, called without indirection.
template <Body F>
class Direct final : public IntrinsicCall {
 public:
  Value execute(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr& type,
                const RuntimeLocation* node, const values::RunServices*) const override {
    return F(receiver, arguments, type, node);
  }
};

// An operation that changes its receiver container in place, inside the
// observation protocol: the container's observers are called before the
// change and their completions run after the state commit. A container that
// was never observed has nothing to notify, so it takes the direct path and
// the common case costs one test.
template <Body F>
class Mutating final : public IntrinsicCall {
 public:
  Value execute(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr& type,
                const RuntimeLocation* node, const values::RunServices*) const override {
    const values::ContainerValue* container = values::ContainerValue::of(receiver);
    if (!container) internalError("observed mutation receiver is not a container");
    if (!container->observations()) return F(receiver, arguments, type, node);
    return values::ValueObservations::mutation(receiver, [&] { return F(receiver, arguments, type, node); });
  }
};

template <Body F>
void direct(IntrinsicTable& table, core::abi::IntrinsicId id) {
  table.add(id, std::make_shared<const Direct<F>>());
}

template <Body F>
void mutating(IntrinsicTable& table, core::abi::IntrinsicId id) {
  table.add(id, std::make_shared<const Mutating<F>>());
}

[[noreturn]] inline void guestFailure(RuntimeErrorCode code, std::string message, const RuntimeLocation* node) {
  throw values::VeskGuestException(code, std::move(message), node);
}

[[noreturn]] void wrongReceiver(const char* typeName);
[[noreturn]] void missingArgument(std::size_t index);
[[noreturn]] void notAnInteger(std::size_t index);

// The receiver as the value kind `V`; any other receiver is an internal error
// naming the guest type expected.
template <class V>
inline V& receiverAs(const Value& receiver, const char* typeName) {
  V* value = receiver.as<V>();
  if (!value) [[unlikely]]
    wrongReceiver(typeName);
  return *value;
}

// Argument `index`; a missing slot is an internal error (the prepared
// program always fills the parameters these operations read).
inline const Value& argumentAt(std::span<const Value> arguments, std::size_t index) {
  if (index >= arguments.size()) [[unlikely]]
    missingArgument(index);
  return arguments[index];
}

inline std::int32_t integerAt(std::span<const Value> arguments, std::size_t index) {
  const Value& value = argumentAt(arguments, index);
  if (!value.isInteger()) [[unlikely]]
    notAnInteger(index);
  return value.asInteger();
}

// The value-semantics copy of a value leaving or entering a collection;
// scalars and strings are their own copy, so they skip the call.
inline Value copyOf(const Value& value) { return value.isHeap() ? values::copy(value) : value; }

// The iterator operations (collection_iterators.cpp).
void registerIterators(IntrinsicTable& table);

}  // namespace vesk::interpreter::collection_ops
