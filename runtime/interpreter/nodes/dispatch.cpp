/*
 * Resolves a method slot against the runtime receiver and runs whatever it finds: an intrinsic, a
 * host method or a guest callable. Guest objects go through objectTarget, which remembers the
 * resolved target per aggregate and annotation runtime, while target serves the other receivers
 * from their aggregate info or from the table of builtin types. A method reference enters through
 * its own root, which unpacks a flat argument frame and hands the pieces to the same dispatch
 * node. Both sides share one frame layout: run state, receiver, arguments, receiver type
 * arguments, method type arguments.
 */
#include "runtime/interpreter/nodes/dispatch.hpp"

#include "runtime/interpreter/nodes/fast_path_check.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/semantics.hpp"

namespace vesk::interpreter {

using values::DispatchTarget;

// A null table is replaced by an empty one, so target can search it without a null test and a
// missing builtin entry ends as an absent slot.
MethodDispatchNode::MethodDispatchNode(DefinitionId slot, BuiltinDispatchPtr builtinDispatch)
    : slot_(slot),
      builtinDispatch_(builtinDispatch ? std::move(builtinDispatch) : std::make_shared<const BuiltinDispatch>()),
      objects_(std::make_unique<InlineCache<ObjectTarget>>()) {}

MethodDispatchNode::MethodDispatchNode(const MethodDispatchNode& other)
    : slot_(other.slot_),
      builtinDispatch_(other.builtinDispatch_),
      objects_(std::make_unique<InlineCache<ObjectTarget>>()) {}

// The annotation runtime may hold a newer info for the same aggregate, and that one wins. Without
// a state, without annotations or without such an entry the given info is answered unchanged, null
// included.
values::AggregateInfoPtr MethodDispatchNode::currentInfo(const values::AggregateInfoPtr& info,
                                                         const values::RunServices* state) {
  const values::AnnotationRuntime* annotations = state ? state->annotations() : nullptr;
  if (annotations && info) {
    if (auto current = annotations->aggregateInfoOf(info)) return current;
  }
  return info;
}

namespace {

[[noreturn]] void slotAbsent() { internalError("verified method dispatch slot is absent"); }

// A null info and an info without the slot fail alike. The reference points into the info, so the
// info has to stay alive for as long as the target is used.
const DispatchTarget& inInfo(const values::AggregateInfoPtr& info, const DefinitionId& slot) {
  const DispatchTarget* target = info ? info->target(slot) : nullptr;
  if (!target) slotAbsent();
  return *target;
}

}  // namespace

// An opaque value or resource that carries no aggregate info falls through to the builtin table,
// where it is looked up by its builtin type.
const DispatchTarget& MethodDispatchNode::target(const Value& receiver, const values::RunServices* state) const {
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

// The returned reference is either a cache entry or the caller's scratch, so it must not outlive
// that scratch. The key is the object's own info together with the annotation runtime, because the
// same aggregate can resolve differently under another runtime.
const MethodDispatchNode::ObjectTarget& MethodDispatchNode::objectTarget(const values::ObjectValue& object,
                                                                         const values::RunServices* state,
                                                                         ObjectTarget& scratch) const {
  const values::AggregateInfo* own = object.info().get();
  const values::AnnotationRuntime* annotations = state ? state->annotations() : nullptr;
  if (objects_) {
    if (const ObjectTarget* found = objects_->find(
            [&](const ObjectTarget& entry) { return entry.own == own && entry.annotations == annotations; })) {
      if constexpr (kCheckFastPaths) {
        const DispatchTarget& general = inInfo(object.info(state), slot_);
        // Comparing addresses first spares the deep comparison. Two infos may still hold separate
        // but equal targets, which also counts as agreement.
        checkFastPath(found->target == &general || *found->target == general, "method dispatch cache");
      }
      return *found;
    }
  }
  scratch.own = own;
  scratch.annotations = annotations;
  // Holding the object's own info keeps its address in use while the entry exists, so the raw
  // pointer in the key cannot come to match a different aggregate. The run's info is held too,
  // because target points into it.
  scratch.ownInfo = object.info();
  scratch.info = object.info(state);
  scratch.target = &inInfo(scratch.info, slot_);
  if (const auto* callable = scratch.target->as<DispatchTarget::Callable>()) {
    // Only a callable whose call target accepts values directly gets a direct entry. For the rest
    // it stays null and execute builds an argument block.
    if (const auto* direct = dynamic_cast<const values::ValueCallTarget*>(callable->target().get())) {
      scratch.direct = &direct->entry();
    }
  }
  if (objects_) {
    // When the cache does not keep the entry, add answers null and the filled scratch serves this
    // one call.
    if (const ObjectTarget* kept = objects_->add(std::make_unique<const ObjectTarget>(scratch))) return *kept;
  }
  return scratch;
}

// An unspecialised target takes the receiver type's arguments as they are. A specialised one lists
// its own types, into which the receiver's arguments are substituted: with a receiver of two
// arguments and a target list naming just the second, the result is that one type. A null or
// undeclared receiver type counts as having no arguments.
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

Value MethodDispatchNode::execute(const Frame& frame, const Value& receiver, std::span<Value> arguments,
                                  std::span<const CoreTypePtr> typeArguments, const RuntimeLocation* node) const {
  const values::RunServices* state = frame.state();
  const auto* object = receiver.as<values::ObjectValue>();
  // Declared here because resolved may point to it, and found into what it holds, until the call
  // has returned.
  ObjectTarget scratch{};
  const ObjectTarget* resolved = object ? &objectTarget(*object, state, scratch) : nullptr;
  const DispatchTarget& found = resolved ? *resolved->target : target(receiver, state);
  switch (found.kind()) {
    case DispatchTarget::Kind::INTRINSIC: {
      const auto& intrinsic = static_cast<const DispatchTarget::Intrinsic&>(found);
      return intrinsicCall(intrinsic.operation()).execute(receiver, arguments, nullptr, node, state);
    }
    case DispatchTarget::Kind::HOST_METHOD: {
      const auto& host = static_cast<const DispatchTarget::HostMethod&>(found);
      if (receiver.isAbsent()) internalError("host method receiver is absent");
      // Stays empty for a receiver that is neither opaque nor a guest object. The receiver then
      // travels as a plain value in the second parameter instead.
      values::HostObject hostReceiver;
      if (const auto* opaque = receiver.as<values::OpaqueValue>()) {
        hostReceiver = opaque->value();
      } else if (object) {
        if (!object->host()) throw core::IllegalStateFailure("managed method receiver has no host instance");
        hostReceiver = object->host();
      }
      return interpreterState(frame).invokeHost(hostReceiver, hostReceiver ? Value() : receiver,
                                                host.definition().toString(), arguments, values::runtimeType(receiver),
                                                typeArguments);
    }
    case DispatchTarget::Kind::CALLABLE: {
      const auto& callable = static_cast<const DispatchTarget::Callable&>(found);
      // An object marked for host dispatch goes to its host instance under the slot's name, even
      // though the slot resolved to a guest callable.
      if (object && object->hostDispatch() && object->host()) {
        return interpreterState(frame).invokeHost(object->host(), Value(), slot_.toString(), arguments, object->type(),
                                                  typeArguments);
      }
      auto call = [&](std::span<const CoreTypePtr> owner) {
        if (const values::ValueCallTarget* direct = resolved ? resolved->direct : nullptr) {
          // A guest method: the receiver, the arguments (given up by the
          // call) and the types go straight into its frame's slots.
          values::CallValues laid;
          laid.state = state;
          laid.receiver = &receiver;
          laid.given = arguments;
          laid.receiverTypes = owner;
          laid.types = typeArguments;
          return direct->callWithValues(laid);
        }
        // Two arguments, one owner type and one method type make 6 entries: state at 0, receiver
        // at 1, arguments at 2 and 3, owner type at 4, method type at 5.
        // MethodReferenceRootNode::call reads the same order, so the two must change together.
        ArgumentBlock block(2 + arguments.size() + owner.size() + typeArguments.size());
        block[0].emplace<const values::RunServices*>(state);
        block[1].emplace<Value>(receiver);
        std::size_t next = 2;
        for (const auto& argument : arguments) block[next++].emplace<Value>(argument);
        for (const auto& type : owner) block[next++].emplace<CoreTypePtr>(type);
        for (const auto& type : typeArguments) block[next++].emplace<CoreTypePtr>(type);
        return callable.target()->call(block.items());
      };
      // A specialised target without receiver type arguments needs no
      // receiver type; an unspecialised one takes the receiver type's own
      // arguments, read in place when the object's published layout gives
      // its type.
      if (callable.specializedReceiverTypeArguments() && callable.receiverTypeArguments().empty()) return call({});
      const CoreTypePtr* published = object ? object->publishedType(resolved->info.get(), state) : nullptr;
      if (published && !callable.specializedReceiverTypeArguments()) {
        const auto* declared = *published ? (*published)->as<core::ir::CoreType::Declared>() : nullptr;
        return declared ? call(declared->arguments()) : call({});
      }
      std::vector<CoreTypePtr> owner =
          ownerTypeArguments(callable, published ? *published : values::runtimeType(receiver));
      return call(owner);
    }
  }
  throw core::NoMatchingCaseFailure("unknown dispatch target");
}

// The dispatch node gets no builtin table, so a receiver that would need one fails with the absent
// slot error.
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
  const std::size_t tail =
      static_cast<std::size_t>(methodTypeArgumentCount_) + static_cast<std::size_t>(receiverTypeArgumentCount_);
  // Checked before the subtractions below, which are unsigned and would wrap around for a frame
  // that is too short.
  if (n < 2 + tail) internalError("method reference frame is too short");
  StackBlock<FrameSlot> noSlots(0);
  Frame frame(arguments, noSlots.items());
  const Value* receiver = std::get_if<Value>(&arguments[1]);
  if (!receiver) internalError("method reference receiver is not a value");
  // The values are copied out because the incoming frame is const, while execute may move from the
  // arguments it is given.
  StackBlock<Value> values(n - 2 - tail);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const Value* v = std::get_if<Value>(&arguments[2 + i]);
    if (!v) internalError("method reference argument is not a value");
    values[i] = *v;
  }
  StackBlock<CoreTypePtr> types(static_cast<std::size_t>(methodTypeArgumentCount_));
  for (std::size_t i = 0; i < types.size(); ++i) {
    // Method types are the last entries, so they are counted from the end. With n = 6 and one
    // method type, index 5 is read and the receiver type at index 4 is passed over.
    const CoreTypePtr* type = std::get_if<CoreTypePtr>(&arguments[n - types.size() + i]);
    if (!type) internalError("method reference type argument is not a type");
    types[i] = *type;
  }
  // Held in a local so that the run's state stays entered until the dispatched method has
  // returned.
  auto current = values::RuntimeValueExecution::enter(frame.state());
  return dispatch_.execute(frame, *receiver, values.items(), types.items(), this);
}

}  // namespace vesk::interpreter
