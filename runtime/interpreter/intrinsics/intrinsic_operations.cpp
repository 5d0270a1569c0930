/*
 * Gives intrinsic operations uniform access to their inputs and wraps those that need work done
 * around them. Operands are read through typed readers, which turn a wrong kind into an internal
 * error, while the run is reached through the invocation's state pointer. The two wrappers forward
 * their inputs untouched to an inner operation: one routes changes to observed containers through
 * the observation protocol, the other offers failures to a mapping function. Registration resolves
 * a dispatcher's ids one by one and insists on an operation for each.
 */
#include "runtime/interpreter/intrinsics/intrinsic_operations.hpp"

#include <string>

#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/interpreter/program/prepared_program.hpp"
#include "runtime/values/state/observations.hpp"

namespace vesk::interpreter {

namespace {

// argument() returns a reference, so the absent value it falls back on needs storage that outlives
// the call.
const Value kAbsent;

[[noreturn]] void wrongKind(const char* what, const char* kind) {
  internalError(std::string(what) + " is not " + kind);
}

}  // namespace

// With two arguments, index 2 yields kAbsent; a typed reader then reports an internal error
// instead of reading past the span.
const Value& IntrinsicInvocation::argument(std::size_t index) const noexcept {
  return index < arguments_.size() ? arguments_[index] : kAbsent;
}

const ExecutionState& IntrinsicInvocation::run() const {
  // A null services pointer and services without a program run end in the same internal error, so
  // callers may use the returned reference unchecked.
  const ExecutionState* run = state_ ? state_->programRun() : nullptr;
  if (!run) internalError("intrinsic operation runs without the run's execution state");
  return *run;
}

// Goes through run(), so without a run the caller gets that internal error and not a guest
// exception.
void IntrinsicInvocation::throwAsGuest(const core::Failure& failure) const { run().throwAsGuest(failure, node_); }

const core::execution::ExecutionContext& IntrinsicInvocation::context() const {
  const InterpreterState* interpreter = state_ ? state_->interpreterState() : nullptr;
  const core::execution::ExecutionContext* context = interpreter ? interpreter->context() : nullptr;
  if (!context) internalError("intrinsic operation runs without the run's context");
  return *context;
}

namespace intrinsic_values {

// The readers test the kind and convert nothing. This one returns a reference, so the value must
// stay alive while the text is in use.
const values::GuestString& text(const Value& value, const char* what) {
  if (!value.isString()) wrongKind(what, "a String");
  return value.asString();
}

bool boolean(const Value& value, const char* what) {
  if (!value.isBoolean()) wrongKind(what, "a Boolean");
  return value.asBoolean();
}

void wrongHeapKind(const char* what, values::HeapKind kind) {
  internalError(std::string(what) + " is not a " + std::string(values::enumName(kind)) + " value");
}

std::int32_t integer(const Value& value, const char* what) {
  if (!value.isInteger()) wrongKind(what, "an Integer");
  return value.asInteger();
}

std::int64_t longInteger(const Value& value, const char* what) {
  if (!value.isLong()) wrongKind(what, "a Long");
  return value.asLong();
}

std::int32_t codePoint(const Value& value, const char* what) {
  if (!value.isCodePoint()) wrongKind(what, "a CodePoint");
  return value.asCodePoint();
}

const values::Closure& function(const Value& value, const char* what) {
  const auto* closure = value.as<values::Closure>();
  if (!closure) wrongKind(what, "a function");
  return *closure;
}

}  // namespace intrinsic_values

MutationIntrinsic::MutationIntrinsic(IntrinsicCallPtr inner) : inner_(std::move(inner)) {
  // The check reads the member because the parameter has already been moved from.
  if (!inner_) throw core::NullPointerFailure("operation");
}

Value MutationIntrinsic::execute(const Value& receiver, std::span<const Value> arguments,
                                 const CoreTypePtr& typeArgument, const RuntimeLocation* node,
                                 const values::RunServices* state) const {
  const values::ContainerValue* container = values::ContainerValue::of(receiver);
  if (!container) internalError("observed mutation receiver is not a container");
  // A container nobody observes has nothing to notify.
  if (!container->observations()) return inner_->execute(receiver, arguments, typeArgument, node, state);
  // One captured pointer keeps the function object within its small buffer:
  // the mutating calls of a hot loop allocate nothing here.
  struct Call {
    // These members refer to execute's own parameters, so the callback must run before this call
    // returns and must not be kept beyond it.
    const IntrinsicCall& operation;
    const Value& receiver;
    std::span<const Value> arguments;
    const CoreTypePtr& typeArgument;
    const RuntimeLocation* node;
    const values::RunServices* state;
  } call{*inner_, receiver, arguments, typeArgument, node, state};
  return values::ValueObservations::mutation(receiver, [pending = &call] {
    return pending->operation.execute(pending->receiver, pending->arguments, pending->typeArgument, pending->node,
                                      pending->state);
  });
}

FailureMappingIntrinsic::FailureMappingIntrinsic(IntrinsicCallPtr inner, Mapping mapping)
    : inner_(std::move(inner)), mapping_(mapping) {
  if (!inner_) throw core::NullPointerFailure("operation");
  if (!mapping_) throw core::NullPointerFailure("mapping");
}

Value FailureMappingIntrinsic::execute(const Value& receiver, std::span<const Value> arguments,
                                       const CoreTypePtr& typeArgument, const RuntimeLocation* node,
                                       const values::RunServices* state) const {
  try {
    return inner_->execute(receiver, arguments, typeArgument, node, state);
  } catch (const core::Failure& failure) {
    // The mapping either throws, which replaces the failure, or returns, and the bare throw below
    // then sends the original on with its dynamic type intact. Exceptions that are not a
    // core::Failure bypass the mapping.
    mapping_(failure, IntrinsicInvocation(receiver, arguments, typeArgument, node, state));
    throw;
  }
}

void registerServed(IntrinsicTable& table, std::span<const core::abi::IntrinsicId> served,
                    IntrinsicCallPtr (*resolve)(core::abi::IntrinsicId), std::string_view family) {
  // Ids are added as they are resolved, so when one has no operation, those before it are already
  // in the table.
  for (core::abi::IntrinsicId intrinsic : served) {
    IntrinsicCallPtr operation = resolve(intrinsic);
    if (!operation) {
      throw core::IllegalStateFailure(std::string(family) +
                                      " intrinsic without an operation: " + std::string(enumName(intrinsic)));
    }
    table.add(intrinsic, std::move(operation));
  }
}

}  // namespace vesk::interpreter
