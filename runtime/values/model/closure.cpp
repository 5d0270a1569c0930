/*
 * Builds function values, records the arguments of constructor calls, and turns a call on a
 * closure into a call of its target. The constructors fix target, receiver, captures and type
 * arguments, and decide whether direct_ may be used. RuntimeInvocation::invoke then takes one of
 * three routes: through direct_ with the closure's parts as they are, through a small frame on the
 * stack, or through prepareInvocation. The routes must agree on the frame order: state, receiver,
 * captures, arguments, receiver type arguments, reified arguments. The adapter cache and the
 * constructor layout answer are filled on first need, through atomics, since threads may race for
 * them.
 */
#include "runtime/values/model/closure.hpp"

#include <algorithm>

#include "runtime/core/base/checks.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/inline_sequence.hpp"
#include "runtime/core/base/recycled_blocks.hpp"
#include "runtime/values/model/contents.hpp"
#include "runtime/values/model/object_value.hpp"

namespace vesk::values {

namespace detail {
// Each thread starts with null here. RuntimeValueExecution::enter saves the old pointer in a Scope
// and closing that Scope puts it back, so nested scopes must close in reverse order. The slot owns
// nothing.
constinit thread_local const RunServices* currentExecution = nullptr;
}  // namespace detail

// The lock is held across the factory call, which is what keeps two threads from both making an
// adapter for one type. The mutex is not recursive, so a factory must not call back into the same
// cache. If the factory throws, nothing is stored and the next call tries again.
std::shared_ptr<void> HostAdapters::get(std::type_index hostType,
                                        const std::function<std::shared_ptr<void>()>& factory) {
  std::lock_guard lock(mutex_);
  auto found = adapters_.find(hostType);
  if (found != adapters_.end()) return found->second;
  std::shared_ptr<void> made = factory();
  adapters_.emplace(hostType, made);
  return made;
}

// Takes the lock because the map must not be read while another thread inserts into it.
std::size_t HostAdapters::size() const {
  std::lock_guard lock(mutex_);
  return adapters_.size();
}

// Puts values[i] at parameter indices[i] and marks that position as provided. With count 3,
// indices {2, 0} and values {a, b} the record holds [b, absent, a] and the mask [true, false,
// true].
ConstructionArgumentsPtr ConstructionArguments::supplied(std::int32_t count, const std::vector<std::int32_t>& indices,
                                                         std::vector<Value> values,
                                                         std::vector<core::ir::CoreTypePtr> typeArguments) {
  if (count < 0 || indices.size() != values.size()) {
    throw core::InvalidArgumentFailure("invalid constructor argument layout");
  }
  // Every parameter supplied in order, the common case: the values' own
  // buffer, in one allocation.
  std::int32_t next = 0;
  // The lambda compares each index with a running counter, so {0, 1} with count 2 passes and {1,
  // 0} stops at the first element. An empty list with count 0 passes too.
  if (indices.size() == static_cast<std::size_t>(count) &&
      std::all_of(indices.begin(), indices.end(), [&](std::int32_t index) { return index == next++; })) {
    return leading(count, std::move(values), std::move(typeArguments));
  }
  // The constructor is private and out of reach for make_shared, hence the plain new; leading()
  // gets around this with a local type.
  std::shared_ptr<ConstructionArguments> record(new ConstructionArguments());
  // Both lists get their full size before the loop, so a position that no index names keeps a
  // default value and a false mark.
  record->values_.resize(static_cast<std::size_t>(count));
  record->provided_.assign(static_cast<std::size_t>(count), false);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    std::int32_t position = indices[i];
    // The range tests come first, since the mask may be read only at a valid position. The mask
    // also catches duplicates: indices {1, 1} fail on the second round.
    if (position < 0 || position >= count || record->provided_[static_cast<std::size_t>(position)]) {
      throw core::InvalidArgumentFailure("invalid provided constructor parameter");
    }
    record->provided_[static_cast<std::size_t>(position)] = true;
    record->values_[static_cast<std::size_t>(position)] = std::move(values[i]);
  }
  record->typeArguments_ = std::move(typeArguments);
  return record;
}

// Keeps a count of provided positions in place of a mask. With count 3 and values {a, b}, values_
// grows to three entries and leadingProvided_ is 2, so isProvided(1) is true and isProvided(2) is
// false.
ConstructionArgumentsPtr ConstructionArguments::leading(std::int32_t count, std::vector<Value> values,
                                                        std::vector<core::ir::CoreTypePtr> typeArguments) {
  if (count < 0) throw core::InvalidArgumentFailure("invalid constructor argument layout");
  if (values.size() > static_cast<std::size_t>(count)) {
    throw core::InvalidArgumentFailure("invalid provided constructor parameter");
  }
  // A local class has the access rights of the function around it, so Made can use the private
  // base constructor while make_shared can use Made. Record and reference count then share one
  // allocation.
  struct Made : ConstructionArguments {};
  auto record = std::make_shared<Made>();
  // Read before the move and the resize, after which the number of supplied values could no longer
  // be told.
  const std::size_t provided = values.size();
  record->values_ = std::move(values);
  record->values_.resize(static_cast<std::size_t>(count));
  record->leadingProvided_ = static_cast<std::int32_t>(provided);
  record->typeArguments_ = std::move(typeArguments);
  return record;
}

bool ConstructionArguments::isProvided(std::int32_t index) const {
  if (index < 0 || index >= count()) throw core::InvalidArgumentFailure("constructor parameter is outside its binding");
  // Zero is a valid count, meaning that no parameter was supplied, so the test is >= 0; -1 marks a
  // record that uses the mask.
  if (leadingProvided_ >= 0) return index < leadingProvided_;
  return provided_[static_cast<std::size_t>(index)];
}

Ref<Closure> Closure::fromDeclaration(
    const RunServices* state, CallTargetPtr target, core::ids::DefinitionOccurrenceId occurrence,
    std::optional<core::ids::DefinitionId> virtualSlot, bool unbound, Value receiver, std::vector<Value> captures,
    std::vector<core::ir::CoreTypePtr> receiverTypeArguments, std::vector<core::ir::CoreTypePtr> reifiedArguments,
    core::ir::CoreTypePtr functionType, const AnnotationRuntime* annotations, std::optional<bool> constructorLayout) {
  Ref<Closure> made =
      make(state, std::move(target), occurrence, virtualSlot, unbound, std::move(receiver), std::move(captures),
           std::move(receiverTypeArguments), std::move(reifiedArguments), std::move(functionType), annotations);
  // Saves constructs() from asking the annotations later. Without a value the field stays 0 and
  // the first call of constructs() fills it. The closure has not been handed out yet, so a relaxed
  // store is enough.
  if (constructorLayout) made->constructs_.store(*constructorLayout ? 2 : 1, std::memory_order_relaxed);
  return made;
}

Ref<Closure> Closure::atSite(const CallTargetPtr& target, const ValueCallTarget* direct,
                             const core::ids::DefinitionOccurrenceId& occurrence, Value&& receiver,
                             std::vector<Value>&& captures, std::vector<core::ir::CoreTypePtr>&& receiverTypeArguments,
                             std::vector<core::ir::CoreTypePtr>&& reifiedArguments,
                             core::ir::CoreTypePtr&& functionType, const AnnotationRuntime* annotations,
                             bool constructorLayout) {
  return Ref<Closure>(new Closure(AtSite{}, target, direct, occurrence, std::move(receiver), std::move(captures),
                                  std::move(receiverTypeArguments), std::move(reifiedArguments),
                                  std::move(functionType), annotations, constructorLayout));
}

Ref<Closure> Closure::plainAtSite(const CallTargetPtr& target, const ValueCallTarget* direct,
                                  const core::ids::DefinitionOccurrenceId& occurrence,
                                  const core::ir::CoreTypePtr& functionType, const AnnotationRuntime* annotations,
                                  bool constructorLayout) {
  return Ref<Closure>(new Closure(Plain{}, target, direct, occurrence, functionType, annotations, constructorLayout));
}

Ref<Closure> Closure::make(const RunServices* state, CallTargetPtr target,
                           std::optional<core::ids::DefinitionOccurrenceId> sourceDeclaration,
                           std::optional<core::ids::DefinitionId> virtualSlot, bool unbound, Value receiver,
                           std::vector<Value> captures, std::vector<core::ir::CoreTypePtr> receiverTypeArguments,
                           std::vector<core::ir::CoreTypePtr> reifiedArguments, core::ir::CoreTypePtr functionType,
                           const AnnotationRuntime* annotations) {
  // The passed target is replaced when a slot is given, so its value does not matter in that case.
  if (virtualSlot) {
    const MethodReferenceFactory* references = state ? state->methodReferences() : nullptr;
    if (!references) throw core::IllegalStateFailure("method references need the interpreter");
    // The two sizes are read here because the vectors are moved into the closure right after.
    target = references->methodReference(*virtualSlot, sourceDeclaration, receiverTypeArguments.size(),
                                         reifiedArguments.size());
  }
  return makeRef<Closure>(std::move(target), sourceDeclaration, unbound, std::move(receiver), std::move(captures),
                          std::move(receiverTypeArguments), std::move(reifiedArguments), std::move(functionType),
                          annotations);
}

// The initializers run in the order in which the members are declared. capturesHeapValues() reads
// receiver_ and captures_, so both must stay declared before holdsHeapValues_.
Closure::Closure(CallTargetPtr target, std::optional<core::ids::DefinitionOccurrenceId> sourceDeclaration, bool unbound,
                 Value receiver, std::vector<Value> captures, std::vector<core::ir::CoreTypePtr> receiverTypeArguments,
                 std::vector<core::ir::CoreTypePtr> reifiedArguments, core::ir::CoreTypePtr functionType,
                 const AnnotationRuntime* annotations)
    : HeapValue(kKind),
      target_(core::requireNonNull(std::move(target), "target")),
      sourceDeclaration_(sourceDeclaration),
      unbound_(unbound),
      receiver_(std::move(receiver)),
      captures_(std::move(captures)),
      receiverTypeArguments_(core::copyElements(std::move(receiverTypeArguments))),
      reifiedArguments_(core::copyElements(std::move(reifiedArguments))),
      functionType_(core::requireNonNull(std::move(functionType), "functionType")),
      annotations_(annotations),
      holdsHeapValues_(capturesHeapValues()) {
  // Annotations may be null for a closure without a declaration; annotations() then throws when
  // asked.
  if (sourceDeclaration_ && !annotations_) throw core::NullPointerFailure("annotations");
  // Without a declaration there is no constructor layout to ask for.
  if (!sourceDeclaration_ && !unbound_) {
    // A closure with a declaration keeps direct_ null when made here, and its calls go through the
    // frame argument routes of invoke.
    if (const auto* direct = dynamic_cast<const ValueCallTarget*>(target_.get())) direct_ = &direct->entry();
  }
}

Closure::Closure(AtSite, const CallTargetPtr& target, const ValueCallTarget* direct,
                 const core::ids::DefinitionOccurrenceId& occurrence, Value&& receiver, std::vector<Value>&& captures,
                 std::vector<core::ir::CoreTypePtr>&& receiverTypeArguments,
                 std::vector<core::ir::CoreTypePtr>&& reifiedArguments, core::ir::CoreTypePtr&& functionType,
                 const AnnotationRuntime* annotations, bool constructorLayout)
    : HeapValue(kKind),
      target_(core::requireNonNull(target, "target")),
      sourceDeclaration_(occurrence),
      unbound_(false),
      receiver_(std::move(receiver)),
      captures_(std::move(captures)),
      receiverTypeArguments_(std::move(receiverTypeArguments)),
      reifiedArguments_(std::move(reifiedArguments)),
      functionType_(std::move(functionType)),
      constructs_(constructorLayout ? 2 : 1),
      annotations_(annotations),
      holdsHeapValues_(capturesHeapValues()) {
  // The general constructor's checks, in its order.
  core::requireNonNullElements(receiverTypeArguments_);
  core::requireNonNullElements(reifiedArguments_);
  // Tested in the body and not in the initializer, so that a null type argument is reported before
  // a null function type.
  if (!functionType_) throw core::NullPointerFailure("functionType");
  if (!annotations_) throw core::NullPointerFailure("annotations");
  // A constructor call must pass a construction record, which callWithValues does not build.
  // Leaving direct_ null sends such a closure to prepareInvocation.
  if (!constructorLayout) direct_ = direct;
}

// Receiver, captures and type arguments keep their empty defaults, so holdsHeapValues_ is false
// without a scan.
Closure::Closure(Plain, const CallTargetPtr& target, const ValueCallTarget* direct,
                 const core::ids::DefinitionOccurrenceId& occurrence, const core::ir::CoreTypePtr& functionType,
                 const AnnotationRuntime* annotations, bool constructorLayout)
    : HeapValue(kKind),
      target_(core::requireNonNull(target, "target")),
      sourceDeclaration_(occurrence),
      unbound_(false),
      functionType_(functionType),
      constructs_(constructorLayout ? 2 : 1),
      annotations_(annotations),
      holdsHeapValues_(false) {
  // The checks of the AtSite constructor that can fail without type arguments.
  if (!functionType_) throw core::NullPointerFailure("functionType");
  if (!annotations_) throw core::NullPointerFailure("annotations");
  if (!constructorLayout) direct_ = direct;
}

// Runs once, during construction. dropChildren() does not clear the stored answer, so it may stay
// true for a closure that has been emptied.
bool Closure::capturesHeapValues() const noexcept {
  if (receiver_.isHeap()) return true;
  for (const Value& capture : captures_) {
    if (capture.isHeap()) return true;
  }
  return false;
}

namespace {

// Closures are made and dropped per call of many loops: their memory comes
// back from a per-thread list of freed ones.
using ClosureBlocks = core::RecycledBlocks<sizeof(Closure), 256>;

}  // namespace

void* Closure::operator new(std::size_t size) {
  if (size == sizeof(Closure)) {
    // A null block means that the thread's list has none to give, and the request goes on to the
    // heap.
    if (void* block = ClosureBlocks::take()) return block;
  }
  return ::operator new(size);
}

void Closure::operator delete(void* memory, std::size_t size) noexcept {
  // When the list does not keep the block it goes back to the global heap. That fits in both
  // cases, because recycled blocks came from ::operator new in the first place.
  if (size == sizeof(Closure) && ClosureBlocks::keep(memory)) return;
  ::operator delete(memory);
}

// Deleting null does nothing, which covers closures whose adapters were never asked for.
Closure::~Closure() { delete adapters_.load(std::memory_order_acquire); }

// Threads may race to create the cache, and the compare-exchange lets one win. The pointer is not
// replaced afterwards, so the returned reference holds as long as the closure does.
HostAdapters& Closure::adapters() const {
  HostAdapters* made = adapters_.load(std::memory_order_acquire);
  if (made) return *made;
  auto fresh = std::make_unique<HostAdapters>();
  // On success the closure takes ownership through release(). On failure `made` receives the
  // winner's pointer and the unique_ptr frees the unused cache.
  if (adapters_.compare_exchange_strong(made, fresh.get(), std::memory_order_acq_rel)) return *fresh.release();
  return *made;  // another thread's, published first
}

// Two threads may both find 0 and ask the annotations, but they store the same answer. No other
// data depends on this field, so relaxed order will do.
bool Closure::constructs() const {
  if (!sourceDeclaration_) return false;
  std::uint8_t known = constructs_.load(std::memory_order_relaxed);
  if (known == 0) {
    known = annotations().constructorParameters(*sourceDeclaration_) ? 2 : 1;
    constructs_.store(known, std::memory_order_relaxed);
  }
  return known == 2;
}

const AnnotationRuntime& Closure::annotations() const {
  if (!annotations_) throw core::InvalidArgumentFailure("host function has no Vesk metadata");
  return *annotations_;
}

// Visits the same values that capturesHeapValues() tests. The two must stay in step, or the
// collector could skip a closure that does hold children.
void Closure::forEachChild(const ChildVisitor& visit) const {
  visitValue(receiver_, visit);
  for (const auto& capture : captures_) visitValue(capture, visit);
}

void Closure::dropChildren() {
  receiver_ = Value();
  captures_.clear();
}

std::string Closure::toString() const { return "Function"; }

// A null closure fails here, also for invoke and invokeGiven, which pass it on. The returned
// target pointer is a copy, so the target outlives a closure dropped during the call.
PreparedInvocation RuntimeInvocation::prepareInvocation(const RunServices* state, const Closure* closure,
                                                        std::span<const Value> arguments) {
  if (!closure) throw core::NullPointerFailure();
  const Value* receiver = &closure->receiver_;
  std::span<const Value> remaining = arguments;
  if (closure->unbound_) {
    if (arguments.empty() || !arguments.front().isHeap(HeapKind::OBJECT)) {
      throw core::InvalidArgumentFailure("unbound method requires an object receiver");
    }
    // For an unbound method the first argument takes the receiver's place and the stored receiver_
    // is not used. Arguments {obj, 5} give receiver obj and remaining {5}.
    receiver = &arguments.front();
    remaining = remaining.subspan(1);
  }
  PreparedInvocation prepared{closure->target_, {}};
  if (closure->sourceDeclaration_) {
    if (auto layout = closure->annotations().constructorParameters(*closure->sourceDeclaration_)) {
      // Joined into one list, the receiver's first: receiver arguments {A} and reified {B, C}
      // become {A, B, C}.
      std::vector<core::ir::CoreTypePtr> typeArguments(closure->receiverTypeArguments_);
      typeArguments.insert(typeArguments.end(), closure->reifiedArguments_.begin(), closure->reifiedArguments_.end());
      std::vector<std::int32_t> positions;
      for (std::size_t i = 0; i < remaining.size(); ++i) positions.push_back(static_cast<std::int32_t>(i));
      // Positions run 0, 1, 2 and so on. Two arguments for a layout of three leave the last
      // parameter unprovided; four arguments make supplied() throw.
      ConstructionArgumentsPtr record = ConstructionArguments::supplied(
          layout->count(), positions, std::vector<Value>(remaining.begin(), remaining.end()), std::move(typeArguments));
      // The frame of a constructor call has these three entries, with the receiver passed even
      // when absent. Captures are not part of it.
      prepared.arguments.reserve(3);
      prepared.arguments.emplace_back(state);
      prepared.arguments.emplace_back(*receiver);
      prepared.arguments.emplace_back(std::move(record));
      return prepared;
    }
  }
  bool hasReceiver = !receiver->isAbsent();
  // Must count the same parts that are appended below. The leading 1 is the state, and an absent
  // receiver takes no entry. A receiver, two captures, one argument and one reified type make 1 +
  // 1 + 2 + 1 + 0 + 1 = 6.
  prepared.arguments.reserve(1 + (hasReceiver ? 1 : 0) + closure->captures_.size() + remaining.size() +
                             closure->receiverTypeArguments_.size() + closure->reifiedArguments_.size());
  prepared.arguments.emplace_back(state);
  if (hasReceiver) prepared.arguments.emplace_back(*receiver);
  for (const auto& capture : closure->captures_) prepared.arguments.emplace_back(capture);
  for (const auto& argument : remaining) prepared.arguments.emplace_back(argument);
  for (const auto& type : closure->receiverTypeArguments_) prepared.arguments.emplace_back(type);
  for (const auto& type : closure->reifiedArguments_) prepared.arguments.emplace_back(type);
  return prepared;
}

// Points into the closure and copies no value, so the frame is valid only while the closure lives
// and keeps its receiver and captures. The caller fills in either `arguments` or `given`.
CallValues Closure::frameOf(const RunServices* state) const noexcept {
  CallValues frame;
  frame.state = state;
  frame.receiver = receiver_.isAbsent() ? nullptr : &receiver_;
  frame.captures = captures_;
  frame.receiverTypes = receiverTypeArguments_;
  frame.types = reifiedArguments_;
  return frame;
}

Value RuntimeInvocation::invoke(const RunServices* state, const Closure* closure, std::span<const Value> arguments) {
  if (closure && closure->direct_) {
    // A guest callee: its frame is laid out from the closure's parts and
    // the arguments as they are. The target's program keeps it for the call.
    CallValues frame = closure->frameOf(state);
    frame.arguments = arguments;
    return closure->direct_->callWithValues(frame);
  }
  // A bound closure with few frame arguments lays them out on the stack;
  // unbound ones and constructor layouts take the general path.
  constexpr std::size_t kInline = 8;
  // unbound_ is tested first, so constructs() and its possible question to the annotations are
  // skipped for unbound closures.
  if (closure && !closure->unbound_ && !closure->constructs()) {
    const bool hasReceiver = !closure->receiver_.isAbsent();
    const std::size_t count = 1 + (hasReceiver ? 1 : 0) + closure->captures_.size() + arguments.size() +
                              closure->receiverTypeArguments_.size() + closure->reifiedArguments_.size();
    // The state counts towards the limit: a receiver, three captures and three arguments give 1 +
    // 1 + 3 + 3 = 8 and still fit, while a fourth argument takes the general path.
    if (count <= kInline) {
      // Only the arguments laid out are made and destroyed: a full array of
      // frame arguments would be cleared and torn down on every call.
      core::InlineSequence<FrameArgument, kInline> laid(count);
      // The pushes follow the order used in prepareInvocation, and their number must equal
      // `count`, which sized the sequence.
      laid.push(state);
      if (hasReceiver) laid.push(closure->receiver_);
      for (const auto& capture : closure->captures_) laid.push(capture);
      for (const auto& argument : arguments) laid.push(argument);
      for (const auto& type : closure->receiverTypeArguments_) laid.push(type);
      for (const auto& type : closure->reifiedArguments_) laid.push(type);
      // Held for the call: the call may drop the last other reference to the closure.
      CallTargetPtr target = closure->target_;
      return target->call(laid.view());
    }
  }
  PreparedInvocation prepared = prepareInvocation(state, closure, arguments);
  return prepared.target->call(prepared.arguments);
}

Value RuntimeInvocation::invokeGiven(const RunServices* state, const Closure* closure, std::span<Value> arguments) {
  if (closure && closure->direct_) {
    CallValues frame = closure->frameOf(state);
    // `arguments` stays empty, so the given values take the same place in the frame, right after
    // the captures.
    frame.given = arguments;
    return closure->direct_->callWithValues(frame);
  }
  // On this route the values are passed as const and are not moved from here. A caller must
  // therefore not rely on finding them emptied after the call.
  return invoke(state, closure, std::span<const Value>(arguments));
}

}  // namespace vesk::values
