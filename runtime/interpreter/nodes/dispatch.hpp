#pragma once
// Virtual calls: the dispatch node that finds the receiver's target for a
// slot and runs it (a guest function, an intrinsic or a host method), and the
// root of a function value made from a method reference, the only root made
// while the program runs besides task callbacks.

#include <map>
#include <memory>
#include <span>
#include <vector>

#include "runtime/core/ids/definition_id.hpp"
#include "runtime/interpreter/nodes/inline_cache.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/metadata.hpp"

namespace vesk::interpreter {

using BuiltinDispatch = std::map<core::ids::BuiltinTypeId, std::map<DefinitionId, values::DispatchTargetPtr>>;
using BuiltinDispatchPtr = std::shared_ptr<const BuiltinDispatch>;

class MethodDispatchNode {
 public:
  // Guest objects' targets are cached per receiver aggregate (aggregate
  // infos never change); other receivers look the target up every time.
  MethodDispatchNode(DefinitionId slot, BuiltinDispatchPtr builtinDispatch);
  // A copy starts with an empty cache of its own.
  MethodDispatchNode(const MethodDispatchNode& other);
  MethodDispatchNode(MethodDispatchNode&& other) noexcept = default;
  MethodDispatchNode& operator=(const MethodDispatchNode&) = delete;
  MethodDispatchNode& operator=(MethodDispatchNode&&) = delete;

  const DefinitionId& slot() const noexcept { return slot_; }

  // `arguments` are already evaluated and copied, and given up to the call:
  // a guest method takes them into its frame (they are left moved from);
  // `typeArguments` are the call's own method type arguments.
  Value execute(const Frame& frame, const Value& receiver, std::span<Value> arguments,
                std::span<const CoreTypePtr> typeArguments, const RuntimeLocation* node) const;

  // The dispatch target for the slot; "verified method dispatch slot is
  // absent" when there is none.
  const values::DispatchTarget& target(const Value& receiver, const values::RunServices* state) const;
  static values::AggregateInfoPtr currentInfo(const values::AggregateInfoPtr& info, const values::RunServices* state);
  static std::vector<CoreTypePtr> ownerTypeArguments(const values::DispatchTarget::Callable& target,
                                                     const CoreTypePtr& receiverType);

 private:
  // The target for a guest object receiver: its aggregate's info as the run
  // sees it and the dispatch target at the slot.
  struct ObjectTarget {
    const values::AggregateInfo* own;
    const values::AnnotationRuntime* annotations;
    values::AggregateInfoPtr ownInfo;
    values::AggregateInfoPtr info;
    const values::DispatchTarget* target;
    // The entry of the target's guest callable when it takes its frame as
    // values: the call hands receiver, arguments and types on as they are.
    const values::ValueCallTarget* direct = nullptr;
  };
  const ObjectTarget& objectTarget(const values::ObjectValue& object, const values::RunServices* state,
                                   ObjectTarget& scratch) const;

  DefinitionId slot_;
  BuiltinDispatchPtr builtinDispatch_;
  std::unique_ptr<InlineCache<ObjectTarget>> objects_;
};

// The root of a function value made from a method reference: its frame is
// laid out as for a call of the referenced method; it drops the receiver
// type arguments (dispatch computes them again) and dispatches.
class MethodReferenceRootNode final : public values::CallTarget, public PlacedNode {
 public:
  MethodReferenceRootNode(DefinitionId slot, std::optional<DefinitionOccurrenceId> occurrence,
                          std::int32_t receiverTypeArgumentCount, std::int32_t methodTypeArgumentCount);

  std::int32_t nodeIndex() const noexcept override { return 0; }
  Value call(std::span<const FrameArgument> arguments) const override;
  const MethodDispatchNode& dispatch() const noexcept { return dispatch_; }

 private:
  std::int32_t receiverTypeArgumentCount_;
  MethodDispatchNode dispatch_;
  std::int32_t methodTypeArgumentCount_;
};

}  // namespace vesk::interpreter
