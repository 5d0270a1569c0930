#pragma once
// The bases of the prepared node tree: expression and statement nodes with
// their place in the guest source, the completion codes of statements, the
// failure a thrown guest exception travels as, and what nodes need of the run
// and of intrinsic operations beyond the value model's view.
//
// The tree is built once when the program is prepared and never changed while
// it runs. Exits (break, return, yield) are completion codes returned by
// statements, not C++ exceptions; only a switch in expression position whose
// arm exits other than by yield raises `ArmExit`, and guest failures are C++
// exceptions of the failure family.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/core/execution/context.hpp"
#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/interpreter/nodes/frame.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/runtime_interfaces.hpp"
#include "runtime/values/text/guest_failure.hpp"

namespace vesk::interpreter {

using core::ids::DefinitionId;
using core::ids::DefinitionOccurrenceId;
using core::ir::CoreTypePtr;
using values::RuntimeLocation;

// Where a node came from. Synthesised nodes have no occurrence and index 0.
class NodePlace {
 public:
  NodePlace() = default;
  NodePlace(DefinitionOccurrenceId occurrence, std::int32_t nodeIndex)
      : occurrence_(occurrence), nodeIndex_(nodeIndex) {}
  const std::optional<DefinitionOccurrenceId>& occurrence() const noexcept { return occurrence_; }
  std::int32_t nodeIndex() const noexcept { return nodeIndex_; }

 private:
  std::optional<DefinitionOccurrenceId> occurrence_;
  std::int32_t nodeIndex_ = 0;
};

// A node of the prepared tree that reports its place; a node without an
// occurrence answers the zero occurrence, which no source map holds.
class PlacedNode : public RuntimeLocation {
 public:
  explicit PlacedNode(NodePlace place) : place_(std::move(place)) {}
  std::int32_t nodeIndex() const noexcept override { return place_.nodeIndex(); }
  const DefinitionOccurrenceId& occurrence() const noexcept override;
  bool hasOccurrence() const noexcept { return place_.occurrence().has_value(); }
  const NodePlace& place() const noexcept { return place_; }

 private:
  NodePlace place_;
};

class ExpressionNode : public PlacedNode {
 public:
  using PlacedNode::PlacedNode;
  // Evaluates the expression in the frame; the absent value for none.
  virtual Value execute(Frame& frame) const = 0;
  // Evaluates a condition: the boolean result, without a Value on the way
  // for the nodes that override it (comparisons, connectives). A result that
  // is not a boolean is an internal error.
  virtual bool executeBoolean(Frame& frame) const;
};
using ExpressionPtr = std::unique_ptr<const ExpressionNode>;
using Expressions = std::vector<ExpressionPtr>;

// How a statement ended.
enum class Completion : std::uint8_t { NORMAL, BREAK, RETURN, YIELD };
std::string_view enumName(Completion completion);

class StatementNode : public PlacedNode {
 public:
  using PlacedNode::PlacedNode;
  // Runs the statement. RETURN and YIELD leave their value in the frame's
  // exit value.
  [[nodiscard]] virtual Completion executeVoid(Frame& frame) const = 0;
};
using StatementPtr = std::unique_ptr<const StatementNode>;
using Statements = std::vector<StatementPtr>;

// A break or return that leaves a switch arm in expression position, where no
// completion code can travel. The value of a return is in the frame's exit
// value. Caught by the loop (break) or the function root (return) whose body
// raised it; finally blocks run for it like for any exception.
struct ArmExit {
  Completion completion;
};

// The thrown guest exception object and the throwing node. The only failure a
// guest try statement catches.
class VeskThrownException : public core::FailureKind<VeskThrownException, values::VeskGuestException> {
 public:
  // `value` must be a guest object, else a null-pointer failure "value".
  // The host failure the object was made from (its host instance, see
  // core::execution::HostFailure) is the cause, whoever throws it.
  VeskThrownException(Value value, const RuntimeLocation* location);

  std::string_view hostTypeName() const noexcept override { return "dev.vesk.runtime.VeskThrownException"; }
  const Value& value() const noexcept { return value_; }
  // The text in field 0 of the object, else its aggregate's name.
  static std::string message(const values::ObjectValue& object);

 private:
  Value value_;
};

// Where the trace of a guest failure is recorded while it unwinds: the
// program that the run belongs to has its own recorder, which the run's
// state hands out; without one (tools, node tests) nothing is recorded.
// Called only inside a handler of the failure, so a call that does not fail
// pays nothing for its trace.
class GuestTraceHooks {
 public:
  // The failure leaves the frame of `root` (named, or nullptr for a root
  // without a name).
  virtual void leaveRoot(const values::VeskGuestException& failure, const RuntimeLocation* root,
                         const std::string* rootName) const = 0;
  // The failure leaves the call node `site`.
  virtual void leaveCallSite(const values::VeskGuestException& failure, const RuntimeLocation* site) const = 0;
  virtual ~GuestTraceHooks() = default;
};

// The run as the nodes need it, beyond the value model's view: the run's
// context, the host bridge's conversion of host failures into guest
// exceptions, the bridge's host calls and field writes, and where the trace
// of a failure is recorded.
class InterpreterState : public values::RunServices {
 public:
  const InterpreterState* interpreterState() const noexcept final { return this; }
  // The context of the run; nullptr only in tools that run without one.
  virtual const core::execution::ExecutionContext* context() const noexcept = 0;
  // The trace hooks of the run's program, or nullptr: none is recorded.
  virtual const GuestTraceHooks* traceHooks() const noexcept = 0;
  // Throws the guest exception made from a host failure (a VeskThrownException
  // carrying a guest std.core Exception with the failure's message).
  [[noreturn]] virtual void throwAsGuest(const core::Failure& failure, const RuntimeLocation* node) const = 0;
  // Calls a host member on a host receiver. `member` is the member's
  // identity text; `receiver` the host object, or `plainReceiver` when the
  // receiver is a guest value handed on as it is.
  virtual Value invokeHost(const values::HostObject& receiver, const Value& plainReceiver, const std::string& member,
                           std::span<const Value> arguments, const CoreTypePtr& receiverType,
                           std::span<const CoreTypePtr> typeArguments) const = 0;
  // Writes a field of the host instance behind a guest object.
  virtual void writeHostField(const values::HostObject& instance, const std::string& field,
                              const Value& value) const = 0;
};

// The run's InterpreterState from frame argument 0.
const InterpreterState& interpreterState(const Frame& frame);

// The run's cancellation check as loops read it, before they start and at
// the start of every iteration: nullptr when the run has no context or only
// the default check, which never reports a cancellation.
const core::execution::CancellationCheck* loopCancellation(const Frame& frame);
// A reported cancellation ends the loop, and the guest code above it, with
// the run's cancelled failure (raiseExecutionCancelled) at `node`; out of
// line, so that the loops stay small.
[[noreturn]] void loopCancelled(const RuntimeLocation* node);
inline void readCancellation(const core::execution::CancellationCheck* check, const RuntimeLocation* node) {
  if (check) [[unlikely]] {
    if ((*check)()) loopCancelled(node);
  }
}

// An intrinsic operation as the nodes call it. The intrinsics layer
// implements it for every intrinsic call site.
class IntrinsicCall : public values::IntrinsicOperation {
 public:
  virtual Value execute(const Value& receiver, std::span<const Value> arguments, const CoreTypePtr& resultType,
                        const RuntimeLocation* node, const values::RunServices* state) const = 0;

  // The standard steps of a native iterator (ITERATOR_HAS_NEXT and
  // ITERATOR_NEXT) say so, and a for-each loop over a native iterator then
  // asks the iterator itself, without two operation calls per element.
  enum class IteratorStep : std::uint8_t { NONE, HAS_NEXT, NEXT };
  virtual IteratorStep iteratorStep() const noexcept { return IteratorStep::NONE; }

  // The standard iterators of lists and arrays (LIST_ITERATOR and
  // ARRAY_ITERATOR) say which collection kind they walk, and a for-each loop
  // over such a collection then walks a cursor of its own, without making an
  // iterator value.
  enum class CursorSource : std::uint8_t { NONE, LIST, ARRAY };
  virtual CursorSource cursorSource() const noexcept { return CursorSource::NONE; }

  // Whether the operation reads the site's type argument; a site whose
  // operation does not hands it none and spares its evaluation.
  virtual bool readsTypeArgument() const noexcept { return true; }

  // For an operation without receiver and arguments whose answers the run
  // keeps until it ends (a class literal): the answer it would give at
  // `node` for `type` when the run already holds it, or nullptr, and then
  // the site executes it. A kept answer is its own copy, so a site may hand
  // it on as the run holds it, without a count of its own.
  virtual const Value* kept(const CoreTypePtr& type, const RuntimeLocation* node,
                            const values::RunServices* state) const noexcept {
    (void)type;
    (void)node;
    (void)state;
    return nullptr;
  }
};
using IntrinsicCallPtr = std::shared_ptr<const IntrinsicCall>;
// The operation as an IntrinsicCall; an internal error for any other.
// Nodes take it once, when they are made, and keep the pointer.
const IntrinsicCall& intrinsicCall(const values::IntrinsicOperationPtr& operation);

// Inside a handler of `failure`: it leaves the frame of `root`, or the call
// node `site`, in the run of `state` (nullptr, or a state without trace
// hooks: nothing is recorded). Out of line and cold: the normal path of a
// call never reaches them.
[[gnu::cold]] void traceRootExit(const values::VeskGuestException& failure, const RuntimeLocation* root,
                                 const std::string* rootName, const values::RunServices* state);
[[gnu::cold]] void traceCallSiteExit(const values::VeskGuestException& failure, const RuntimeLocation* site,
                                     const values::RunServices* state);

// The trace handling of every node that calls guest code: runs
// `(node.*call)(frame)` and, when a guest failure comes out of it, records
// `node` as the call site of the failure's frame and lets the failure go on.
// `call` is a template argument, so a call path that is always inlined stays
// inlined: the normal path is the call alone.
template <auto call, class Node>
[[gnu::always_inline]] inline auto asCallSite(const Node& node, Frame& frame) -> decltype((node.*call)(frame)) {
  try {
    return (node.*call)(frame);
  } catch (const values::VeskGuestException& failure) {
    traceCallSiteExit(failure, &node, frame.stateOrNull());
    throw;
  }
}

// Internal errors: invariants the guest compiler guarantees.
[[noreturn]] void internalError(const std::string& message);

}  // namespace vesk::interpreter
