/*
 * Implements the out-of-line parts of the node tree: default answers of nodes, the exception a
 * guest throw travels as, and lookups from a frame to its run. Those lookups go from the frame's
 * state to its InterpreterState, then to the context or trace hooks. An absent link is a failure
 * for interpreterState, but means no cancellation or no trace for the others. Broken invariants
 * either throw through internalError or, in the debug checks, end the process.
 */
#include "runtime/interpreter/nodes/node.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "runtime/core/execution/host_failure.hpp"
#include "runtime/interpreter/callback_scheduler.hpp"
#include "runtime/interpreter/nodes/fast_path_check.hpp"

namespace vesk::interpreter {

const DefinitionOccurrenceId& PlacedNode::occurrence() const noexcept {
  // Static because the method returns a reference: one object, built on the first call, serves
  // every node without an occurrence.
  static const DefinitionOccurrenceId unplaced(
      DefinitionId(core::ids::DefinitionGroupId(core::ids::ContentHash(core::ids::ContentHash::Bytes{})), 0), 0);
  return place_.occurrence() ? *place_.occurrence() : unplaced;
}

std::string_view enumName(Completion completion) {
  switch (completion) {
    case Completion::NORMAL: return "NORMAL";
    case Completion::BREAK: return "BREAK";
    case Completion::RETURN: return "RETURN";
    case Completion::YIELD: return "YIELD";
  }
  return "NORMAL";
}

namespace {

const values::ObjectValue& thrownObject(const Value& value) {
  const auto* object = value.as<values::ObjectValue>();
  if (!object) throw core::NullPointerFailure("value");
  return *object;
}

}  // namespace

namespace {
// The host failure a guest exception was made from, which it carries; null
// for every other object.
core::FailurePtr hostFailureOf(const values::ObjectValue& object) {
  // The cast gives null both for an object that carries nothing and for one that carries another
  // kind of failure.
  const auto* held = dynamic_cast<const core::execution::HostFailure*>(object.carriedFailure().get());
  return held ? held->failure() : nullptr;
}
}  // namespace

// The base is initialised before value_, so `value` still holds the object while its message and
// cause are read; the move comes last.
VeskThrownException::VeskThrownException(Value value, const RuntimeLocation* location)
    : FailureKind(core::execution::RuntimeErrorCode::UNCAUGHT_EXCEPTION, message(thrownObject(value)), location,
                  hostFailureOf(thrownObject(value))),
      value_(std::move(value)) {}

std::string VeskThrownException::message(const values::ObjectValue& object) {
  const auto& info = object.selectedInfo();
  // The count is tested before the field is read. An object whose first field holds a number falls
  // through to its type's name, and one without type info gives an empty text.
  if (info && info->fieldCount() > 0) {
    Value first = object.rawField();
    if (first.isString()) return first.asString().toUtf8();
  }
  return info ? info->name() : std::string();
}

bool ExpressionNode::executeBoolean(Frame& frame) const {
  Value value = execute(frame);
  if (!value.isBoolean()) internalError("operand is not a truth value");
  return value.asBoolean();
}

const InterpreterState& interpreterState(const Frame& frame) {
  const InterpreterState* state = frame.state() ? frame.state()->interpreterState() : nullptr;
  if (!state) throw core::IllegalStateFailure("execution state argument is absent");
  return *state;
}

namespace {

const InterpreterState* interpreterOf(const values::RunServices* state) noexcept {
  return state ? state->interpreterState() : nullptr;
}

}  // namespace

const core::execution::CancellationCheck* loopCancellation(const Frame& frame) {
  const InterpreterState* state = interpreterOf(frame.state());
  const core::execution::ExecutionContext* context = state ? state->context() : nullptr;
  // readCancellation tests only for a null pointer before it calls, so an empty check must become
  // nullptr here.
  if (!context || !context->cancellationInstalled() || !context->cancellation()) return nullptr;
  return &context->cancellation();
}

void loopCancelled(const RuntimeLocation* node) { raiseExecutionCancelled(node); }

const IntrinsicCall& intrinsicCall(const values::IntrinsicOperationPtr& operation) {
  // A null operation fails here too. The result shares no ownership, so a caller that keeps its
  // address must also keep `operation`, as BuiltinIteratorCursor does.
  const auto* call = dynamic_cast<const IntrinsicCall*>(operation.get());
  if (!call) internalError("intrinsic operation is not executable");
  return *call;
}

namespace {
const GuestTraceHooks* traceHooksOf(const values::RunServices* state) noexcept {
  const InterpreterState* interpreter = interpreterOf(state);
  return interpreter ? interpreter->traceHooks() : nullptr;
}
}  // namespace

void traceRootExit(const values::VeskGuestException& failure, const RuntimeLocation* root, const std::string* rootName,
                   const values::RunServices* state) {
  if (const GuestTraceHooks* hooks = traceHooksOf(state)) hooks->leaveRoot(failure, root, rootName);
}

void traceCallSiteExit(const values::VeskGuestException& failure, const RuntimeLocation* site,
                       const values::RunServices* state) {
  // asCallSite rethrows after this returns; an exception out of the hook would replace the guest
  // failure.
  if (const GuestTraceHooks* hooks = traceHooksOf(state)) hooks->leaveCallSite(failure, site);
}

void internalError(const std::string& message) { throw core::IllegalStateFailure(message); }

void debugCheckFails(const char* message) noexcept {
  // Aborts instead of throwing, since ~LentValues calls this and an exception cannot leave that
  // destructor.
  std::fprintf(stderr, "%s\n", message);
  std::abort();
}

void fastPathDiffers(const char* family) noexcept {
  std::fprintf(stderr, "fast path %s differs from its general path\n", family);
  std::abort();
}

}  // namespace vesk::interpreter
