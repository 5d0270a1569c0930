#include "runtime/interpreter/nodes/node.hpp"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "runtime/core/execution/host_failure.hpp"
#include "runtime/interpreter/callback_scheduler.hpp"
#include "runtime/interpreter/nodes/fast_path_check.hpp"

namespace vesk::interpreter {

const DefinitionOccurrenceId& PlacedNode::occurrence() const noexcept {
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
  const auto* held = dynamic_cast<const core::execution::HostFailure*>(object.carriedFailure().get());
  return held ? held->failure() : nullptr;
}
}  // namespace

VeskThrownException::VeskThrownException(Value value, const RuntimeLocation* location)
    : FailureKind(core::execution::RuntimeErrorCode::UNCAUGHT_EXCEPTION, message(thrownObject(value)), location,
                  hostFailureOf(thrownObject(value))),
      value_(std::move(value)) {}

std::string VeskThrownException::message(const values::ObjectValue& object) {
  const auto& info = object.selectedInfo();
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
  const auto* state = dynamic_cast<const InterpreterState*>(frame.state());
  if (!state) throw core::IllegalStateFailure("execution state argument is absent");
  return *state;
}

namespace {

// The state as the run's InterpreterState, or nullptr. A run's states are of
// one class: once the search found a state of some class to be one, at the
// place a plain cast gives, a state of the same class is cast without the
// search (the same class has the same layout). A class whose type object is
// met at another address is searched again, which answers the same.
const InterpreterState* interpreterOf(const values::ExecutionState* state) {
  static std::atomic<const std::type_info*> known{nullptr};
  if (!state) return nullptr;
  const std::type_info* type = &typeid(*state);
  if (type == known.load(std::memory_order_relaxed)) return static_cast<const InterpreterState*>(state);
  const auto* found = dynamic_cast<const InterpreterState*>(state);
  if (found && found == static_cast<const InterpreterState*>(state)) known.store(type, std::memory_order_relaxed);
  return found;
}

}  // namespace

const core::execution::CancellationCheck* loopCancellation(const Frame& frame) {
  const InterpreterState* state = interpreterOf(frame.state());
  const core::execution::ExecutionContext* context = state ? state->context() : nullptr;
  if (!context || !context->cancellationInstalled() || !context->cancellation()) return nullptr;
  return &context->cancellation();
}

void loopCancelled(const RuntimeLocation* node) { raiseExecutionCancelled(node); }

const IntrinsicCall& intrinsicCall(const values::IntrinsicOperationPtr& operation) {
  const auto* call = dynamic_cast<const IntrinsicCall*>(operation.get());
  if (!call) internalError("intrinsic operation is not executable");
  return *call;
}

namespace {
const GuestTraceHooks* traceHooksOf(const values::ExecutionState* state) noexcept {
  const auto* interpreter = dynamic_cast<const InterpreterState*>(state);
  return interpreter ? interpreter->traceHooks() : nullptr;
}
}  // namespace

void traceRootExit(const values::VeskGuestException& failure, const RuntimeLocation* root, const std::string* rootName,
                   const values::ExecutionState* state) {
  if (const GuestTraceHooks* hooks = traceHooksOf(state)) hooks->leaveRoot(failure, root, rootName);
}

void traceCallSiteExit(const values::VeskGuestException& failure, const RuntimeLocation* site,
                       const values::ExecutionState* state) {
  if (const GuestTraceHooks* hooks = traceHooksOf(state)) hooks->leaveCallSite(failure, site);
}

void internalError(const std::string& message) { throw core::IllegalStateFailure(message); }

void debugCheckFails(const char* message) noexcept {
  std::fprintf(stderr, "%s\n", message);
  std::abort();
}

void fastPathDiffers(const char* family) noexcept {
  std::fprintf(stderr, "fast path %s differs from its general path\n", family);
  std::abort();
}

}  // namespace vesk::interpreter
