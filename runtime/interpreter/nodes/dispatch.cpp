#include "runtime/interpreter/nodes/dispatch.hpp"

#include <mutex>

#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/semantics.hpp"

namespace vesk::interpreter {

using values::DispatchTarget;

MethodDispatchNode::MethodDispatchNode(DefinitionId slot, BuiltinDispatchPtr builtinDispatch)
    : slot_(slot), builtinDispatch_(builtinDispatch ? std::move(builtinDispatch) : std::make_shared<const BuiltinDispatch>()) {}

values::AggregateInfoPtr MethodDispatchNode::currentInfo(const values::AggregateInfoPtr& info,
                                                         const values::ExecutionState* state) {
  const values::AnnotationRuntime* annotations = state ? state->annotations() : nullptr;
  if (annotations && info) {
    if (auto current = annotations->aggregateInfo(info->definition())) return current;
  }
  return info;
}

namespace {

[[noreturn]] void slotAbsent() { internalError("verified method dispatch slot is absent"); }

const DispatchTarget& inInfo(const values::AggregateInfoPtr& info, const DefinitionId& slot) {
  const DispatchTarget* target = info ? info->target(slot) : nullptr;
  if (!target) slotAbsent();
  return *target;
}

}  // namespace

const DispatchTarget& MethodDispatchNode::target(const Value& receiver, const values::ExecutionState* state) const {
  if (const auto* object = receiver.as<values::ObjectValue>()) return inInfo(object->info(state), slot_);
  if (const auto* opaque = receiver.as<values::OpaqueValue>(); opaque && opaque->info()) {
    return inInfo(currentInfo(opaque->info(), state), slot_);
  }
  if (const auto* resource = receiver.as<values::OpaqueResource>(); resource && resource->info()) {
    return inInfo(currentInfo(resource->info(), state), slot_);
  }
  core::ids::BuiltinTypeId builtin = values::builtinType(receiver);
  auto byType = builtinDispatch_->find(builtin);
  if (byType == builtinDispatch_->end()) slotAbsent();
  auto entry = byType->second.find(slot_);
  if (entry == byType->second.end() || !entry->second) slotAbsent();
  return *entry->second;
}

std::vector<CoreTypePtr> MethodDispatchNode::ownerTypeArguments(const DispatchTarget::Callable& target,
                                                                const CoreTypePtr& receiverType) {
  const auto* declared = receiverType ? receiverType->as<core::ir::CoreType::Declared>() : nullptr;
  std::vector<CoreTypePtr> receiverArguments = declared ? declared->arguments() : std::vector<CoreTypePtr>();
  if (!target.specializedReceiverTypeArguments()) return receiverArguments;
  std::vector<CoreTypePtr> out;
  out.reserve(target.receiverTypeArguments().size());
  auto substitutions = core::ir::listSubstitutions(receiverArguments);
  for (const auto& type : target.receiverTypeArguments()) out.push_back(type->substitute(substitutions));
  return out;
}

Value MethodDispatchNode::execute(const Frame& frame, const Value& receiver, std::span<const Value> arguments,
                                  std::span<const CoreTypePtr> typeArguments, const RuntimeLocation* node) const {
  const values::ExecutionState* state = frame.state();
  const DispatchTarget& found = target(receiver, state);
  switch (found.kind()) {
    case DispatchTarget::Kind::INTRINSIC: {
      const auto& intrinsic = static_cast<const DispatchTarget::Intrinsic&>(found);
      return intrinsicCall(intrinsic.operation()).execute(receiver, arguments, nullptr, node, state);
    }
    case DispatchTarget::Kind::HOST_METHOD: {
      const auto& host = static_cast<const DispatchTarget::HostMethod&>(found);
      if (receiver.isAbsent()) internalError("host method receiver is absent");
      values::HostObject hostReceiver;
      if (const auto* opaque = receiver.as<values::OpaqueValue>()) {
        hostReceiver = opaque->value();
      } else if (const auto* object = receiver.as<values::ObjectValue>()) {
        if (!object->host()) throw core::IllegalStateFailure("managed method receiver has no host instance");
        hostReceiver = object->host();
      }
      return interpreterState(frame).invokeHost(hostReceiver, hostReceiver ? Value() : receiver,
                                                host.definition().toString(), arguments, values::runtimeType(receiver),
                                                typeArguments);
    }
    case DispatchTarget::Kind::CALLABLE: {
      const auto& callable = static_cast<const DispatchTarget::Callable&>(found);
      if (const auto* object = receiver.as<values::ObjectValue>(); object && object->hostDispatch() && object->host()) {
        return interpreterState(frame).invokeHost(object->host(), Value(), slot_.toString(), arguments, object->type(),
                                                  typeArguments);
      }
      std::vector<CoreTypePtr> owner = ownerTypeArguments(callable, values::runtimeType(receiver));
      ArgumentBlock block(2 + arguments.size() + owner.size() + typeArguments.size());
      block[0] = FrameArgument(state);
      block[1] = FrameArgument(receiver);
      std::size_t next = 2;
      for (const auto& argument : arguments) block[next++] = FrameArgument(argument);
      for (auto& type : owner) block[next++] = FrameArgument(std::move(type));
      for (const auto& type : typeArguments) block[next++] = FrameArgument(type);
      return callable.target()->call(block.items());
    }
  }
  throw core::NoMatchingCaseFailure("unknown dispatch target");
}

MethodReferenceRootNode::MethodReferenceRootNode(DefinitionId slot, std::optional<DefinitionOccurrenceId> occurrence,
                                                 std::int32_t receiverTypeArgumentCount,
                                                 std::int32_t methodTypeArgumentCount)
    : PlacedNode(occurrence ? NodePlace(*occurrence, 0) : NodePlace()),
      receiverTypeArgumentCount_(receiverTypeArgumentCount),
      dispatch_(slot, nullptr),
      methodTypeArgumentCount_(methodTypeArgumentCount) {}

Value MethodReferenceRootNode::call(std::span<const FrameArgument> arguments) const {
  CallDepthGuard depth;
  const std::size_t n = arguments.size();
  const std::size_t tail = static_cast<std::size_t>(methodTypeArgumentCount_) +
                           static_cast<std::size_t>(receiverTypeArgumentCount_);
  if (n < 2 + tail) internalError("method reference frame is too short");
  StackBlock<FrameSlot> noSlots(0);
  Frame frame(arguments, noSlots.items());
  const Value* receiver = std::get_if<Value>(&arguments[1]);
  if (!receiver) internalError("method reference receiver is not a value");
  StackBlock<Value> values(n - 2 - tail);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const Value* v = std::get_if<Value>(&arguments[2 + i]);
    if (!v) internalError("method reference argument is not a value");
    values[i] = *v;
  }
  StackBlock<CoreTypePtr> types(static_cast<std::size_t>(methodTypeArgumentCount_));
  for (std::size_t i = 0; i < types.size(); ++i) {
    const CoreTypePtr* type = std::get_if<CoreTypePtr>(&arguments[n - types.size() + i]);
    if (!type) internalError("method reference type argument is not a type");
    types[i] = *type;
  }
  auto current = values::RuntimeValueExecution::enter(frame.state());
  return dispatch_.execute(frame, *receiver, values.items(), types.items(), this);
}

void installMethodReferences() {
  static std::once_flag once;
  std::call_once(once, [] {
    values::Closure::installMethodReferenceFactory(
        [](const DefinitionId& slot, const std::optional<DefinitionOccurrenceId>& occurrence,
           std::size_t receiverTypeArguments, std::size_t reifiedArguments) -> values::CallTargetPtr {
          return std::make_shared<const MethodReferenceRootNode>(slot, occurrence,
                                                                 static_cast<std::int32_t>(receiverTypeArguments),
                                                                 static_cast<std::int32_t>(reifiedArguments));
        });
  });
}

}  // namespace vesk::interpreter
