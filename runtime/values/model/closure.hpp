#pragma once
// Function values and their invocation, the argument record of constructor
// calls, and the thread's current execution state.

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <span>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "runtime/core/ids/definition_id.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/values/model/runtime_interfaces.hpp"
#include "runtime/values/value.hpp"

namespace vesk::values {

// The per-closure cache of the host callback objects made for it, one per
// host interface type. Its own lock; a factory runs at most once per type.
class HostAdapters {
 public:
  std::shared_ptr<void> get(std::type_index hostType, const std::function<std::shared_ptr<void>()>& factory);
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> adapters_;
};

// The argument record of one constructor call: a value per declared
// parameter (absent where not supplied), the provided mask and the type
// arguments.
class ConstructionArguments {
 public:
  // "invalid constructor argument layout" for a negative count or index and
  // value lists of different lengths; "invalid provided constructor
  // parameter" for a position outside the count or given twice.
  static ConstructionArgumentsPtr supplied(std::int32_t count, const std::vector<std::int32_t>& indices,
                                           std::vector<Value> values, std::vector<core::ir::CoreTypePtr> typeArguments);
  // supplied() with `values` at the leading positions 0, 1, ..., in one
  // allocation with the values' own buffer; the same failures.
  static ConstructionArgumentsPtr leading(std::int32_t count, std::vector<Value> values,
                                          std::vector<core::ir::CoreTypePtr> typeArguments);

  std::int32_t count() const noexcept { return static_cast<std::int32_t>(values_.size()); }
  const std::vector<Value>& values() const noexcept { return values_; }
  const std::vector<core::ir::CoreTypePtr>& typeArguments() const noexcept { return typeArguments_; }
  // "constructor parameter is outside its binding" outside 0..count-1.
  bool isProvided(std::int32_t index) const;

 private:
  ConstructionArguments() = default;
  std::vector<Value> values_;
  // The provided positions: the first leadingProvided_ ones when it is not
  // negative (a record made by leading()), else those marked here.
  std::int32_t leadingProvided_ = -1;
  std::vector<bool> provided_;
  std::vector<core::ir::CoreTypePtr> typeArguments_;
};

// Makes the dispatching root of a method reference for a virtual slot. The
// interpreter implements it; a run hands it out through its state
// (RunServices::methodReferences).
class MethodReferenceFactory {
 public:
  virtual ~MethodReferenceFactory() = default;
  virtual CallTargetPtr methodReference(const core::ids::DefinitionId& slot,
                                        const std::optional<core::ids::DefinitionOccurrenceId>& occurrence,
                                        std::size_t receiverTypeArguments, std::size_t reifiedArguments) const = 0;
};

// The frame of one call of a guest callable as its parts, in the calling
// convention's order: the run's state, the bound receiver (nullptr for
// none), the captured values, the argument values (copied into the callee's
// frame), the arguments the call gives up (moved into it), the receiver's
// type arguments and the call's own. A call site that holds its values lays
// them out so, with nothing copied into an array of frame arguments.
struct CallValues {
  const RunServices* state = nullptr;
  const Value* receiver = nullptr;
  std::span<const Value> captures;
  std::span<const Value> arguments;
  std::span<Value> given;
  std::span<const core::ir::CoreTypePtr> receiverTypes;
  std::span<const core::ir::CoreTypePtr> types;

  // The frame arguments after the state.
  std::size_t size() const noexcept {
    return (receiver ? 1 : 0) + captures.size() + arguments.size() + given.size() + receiverTypes.size() + types.size();
  }
};

// A call target that also takes its frame as the guest values themselves
// (CallValues), with no frame arguments laid out: the interpreter's guest
// function roots. Its program keeps it for as long as guest code can run, so
// a call through it need not hold it (the call may drop the last function
// value over it).
class ValueCallTarget : public CallTarget {
 public:
  // call() with the frame [state, the parts in order]: the same checks,
  // failures and result. The parts are read before the callee's body runs.
  virtual Value callWithValues(const CallValues& frame) const = 0;
  // The same for the frame [state, arguments...].
  Value callWithValues(const RunServices* state, std::span<const Value> arguments) const {
    CallValues frame;
    frame.state = state;
    frame.arguments = arguments;
    return callWithValues(frame);
  }
  // The target that runs the calls this one only hands on (itself unless
  // it forwards every call unchanged): a caller that keeps it calls it
  // straight away.
  virtual const ValueCallTarget& entry() const noexcept { return *this; }
};

class Closure final : public HeapValue {
 public:
  static constexpr HeapKind kKind = HeapKind::CLOSURE;

  // The closure expression's form: the occurrence is required. A site that
  // knows whether the occurrence has a constructor layout passes it in
  // `constructorLayout` (it never changes for a program's annotations).
  static Ref<Closure> fromDeclaration(const RunServices* state, CallTargetPtr target,
                                      core::ids::DefinitionOccurrenceId occurrence,
                                      std::optional<core::ids::DefinitionId> virtualSlot, bool unbound, Value receiver,
                                      std::vector<Value> captures,
                                      std::vector<core::ir::CoreTypePtr> receiverTypeArguments,
                                      std::vector<core::ir::CoreTypePtr> reifiedArguments,
                                      core::ir::CoreTypePtr functionType, const AnnotationRuntime* annotations,
                                      std::optional<bool> constructorLayout = std::nullopt);
  // The same for a closure expression's site that has evaluated its parts:
  // no virtual slot, and whether the occurrence has a constructor layout is
  // known. The same checks in the same order, without handing the parts on
  // through the general constructor. `direct` is the target's entry as a
  // ValueCallTarget, or nullptr when it is none; a closure without
  // constructor layout is then invoked through it with its parts as values.
  static Ref<Closure> atSite(const CallTargetPtr& target, const ValueCallTarget* direct,
                             const core::ids::DefinitionOccurrenceId& occurrence, Value&& receiver,
                             std::vector<Value>&& captures, std::vector<core::ir::CoreTypePtr>&& receiverTypeArguments,
                             std::vector<core::ir::CoreTypePtr>&& reifiedArguments,
                             core::ir::CoreTypePtr&& functionType, const AnnotationRuntime* annotations,
                             bool constructorLayout);
  // atSite for a site with nothing to evaluate but a function type it keeps:
  // no receiver, captures or type arguments. The same checks in the same
  // order.
  static Ref<Closure> plainAtSite(const CallTargetPtr& target, const ValueCallTarget* direct,
                                  const core::ids::DefinitionOccurrenceId& occurrence,
                                  const core::ir::CoreTypePtr& functionType, const AnnotationRuntime* annotations,
                                  bool constructorLayout);
  // With a virtual slot the target becomes a method reference root that
  // dispatches on every call, made by the method reference factory of the
  // run `state` ("method references need the interpreter" when it has none).
  // Without one `state` is not read.
  static Ref<Closure> make(const RunServices* state, CallTargetPtr target,
                           std::optional<core::ids::DefinitionOccurrenceId> sourceDeclaration,
                           std::optional<core::ids::DefinitionId> virtualSlot, bool unbound, Value receiver,
                           std::vector<Value> captures, std::vector<core::ir::CoreTypePtr> receiverTypeArguments,
                           std::vector<core::ir::CoreTypePtr> reifiedArguments, core::ir::CoreTypePtr functionType,
                           const AnnotationRuntime* annotations);
  // Checks "target", "functionType", then "annotations" when a declaration is
  // given without them. Stores its own copies of the arrays and a new
  // adapter cache.
  ~Closure() override;
  // Closures are made and dropped all the time (one per evaluation of a
  // closure expression): their memory is kept for reuse on the thread that
  // frees it.
  static void* operator new(std::size_t size);
  static void operator delete(void* memory, std::size_t size) noexcept;
  Closure(CallTargetPtr target, std::optional<core::ids::DefinitionOccurrenceId> sourceDeclaration, bool unbound,
          Value receiver, std::vector<Value> captures, std::vector<core::ir::CoreTypePtr> receiverTypeArguments,
          std::vector<core::ir::CoreTypePtr> reifiedArguments, core::ir::CoreTypePtr functionType,
          const AnnotationRuntime* annotations);

  const CallTargetPtr& target() const noexcept { return target_; }
  const std::optional<core::ids::DefinitionOccurrenceId>& sourceDeclaration() const noexcept {
    return sourceDeclaration_;
  }
  bool unbound() const noexcept { return unbound_; }
  const Value& receiver() const noexcept { return receiver_; }
  const std::vector<Value>& captures() const noexcept { return captures_; }
  const core::ir::CoreTypePtr& functionType() const noexcept { return functionType_; }
  // "host function has no Vesk metadata" when absent.
  const AnnotationRuntime& annotations() const;
  // Made on first use: most closures never reach the host.
  HostAdapters& adapters() const;
  // Whether the source declaration has a constructor layout (calls then
  // pass a construction record); asked of the annotations once.
  bool constructs() const;

  void forEachChild(const ChildVisitor& visit) const override;
  // Receiver and captures are fixed when the closure is made: one that took
  // no heap value can never be part of a cycle, and the collector leaves it
  // alone (a closure made per loop iteration is then freed at once).
  bool mayHoldChildren() const noexcept override { return holdsHeapValues_; }
  void dropChildren() override;
  std::string toString() const override;

 private:
  friend class RuntimeInvocation;
  struct AtSite {};
  struct Plain {};
  Closure(Plain, const CallTargetPtr& target, const ValueCallTarget* direct,
          const core::ids::DefinitionOccurrenceId& occurrence, const core::ir::CoreTypePtr& functionType,
          const AnnotationRuntime* annotations, bool constructorLayout);
  Closure(AtSite, const CallTargetPtr& target, const ValueCallTarget* direct,
          const core::ids::DefinitionOccurrenceId& occurrence, Value&& receiver, std::vector<Value>&& captures,
          std::vector<core::ir::CoreTypePtr>&& receiverTypeArguments,
          std::vector<core::ir::CoreTypePtr>&& reifiedArguments, core::ir::CoreTypePtr&& functionType,
          const AnnotationRuntime* annotations, bool constructorLayout);
  bool capturesHeapValues() const noexcept;

  CallTargetPtr target_;
  std::optional<core::ids::DefinitionOccurrenceId> sourceDeclaration_;
  bool unbound_;
  Value receiver_;
  std::vector<Value> captures_;
  std::vector<core::ir::CoreTypePtr> receiverTypeArguments_;
  std::vector<core::ir::CoreTypePtr> reifiedArguments_;
  core::ir::CoreTypePtr functionType_;
  // constructs(): 0 not asked yet, 1 no layout, 2 a layout.
  mutable std::atomic<std::uint8_t> constructs_{0};
  const AnnotationRuntime* annotations_;
  bool holdsHeapValues_;
  // Owned; host threads may ask for it, so it is published atomically.
  mutable std::atomic<HostAdapters*> adapters_{nullptr};
  // The target's entry, when the target takes its frame as values and the
  // closure is bound and has no constructor layout: a call then hands its
  // parts on as they are (CallValues).
  const ValueCallTarget* direct_ = nullptr;
  CallValues frameOf(const RunServices* state) const noexcept;
};

struct PreparedInvocation {
  CallTargetPtr target;
  FrameArguments arguments;
};

class RuntimeInvocation {
 public:
  // Lays out the frame arguments of one call; nothing is copied.
  static PreparedInvocation prepareInvocation(const RunServices* state, const Closure* closure,
                                              std::span<const Value> arguments);
  // Calls the function with `arguments`, which the caller keeps for the
  // call: a vector, or an array on the caller's stack.
  static Value invoke(const RunServices* state, const Closure* closure, std::span<const Value> arguments);
  // The same for a list written at the call ({}, {a, b}).
  static Value invoke(const RunServices* state, const Closure* closure, std::initializer_list<Value> arguments) {
    return invoke(state, closure, std::span<const Value>(arguments.begin(), arguments.size()));
  }
  // invoke with arguments the caller gives up: a guest callee takes them
  // into its frame without a copy (they are left moved from).
  static Value invokeGiven(const RunServices* state, const Closure* closure, std::span<Value> arguments);
};

// The thread's current execution state, one slot per thread, kept as a
// stack through the scopes' `previous` links.
class RuntimeValueExecution {
 public:
  class Scope {
   public:
    explicit Scope(const RunServices* previous) noexcept : previous_(previous) {}
    Scope(Scope&& other) noexcept : previous_(other.previous_), open_(std::exchange(other.open_, false)) {}
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope() { close(); }
    const RunServices* previous() const noexcept { return previous_; }
    // Restores the previous state (or leaves the thread without one); once.
    void close() noexcept {
      if (!open_) return;
      open_ = false;
      detail::currentExecution = previous_;
    }

   private:
    const RunServices* previous_;
    bool open_ = true;
  };

  [[nodiscard]] static Scope enter(const RunServices* state) noexcept {
    Scope scope(detail::currentExecution);
    detail::currentExecution = state;
    return scope;
  }
  static const RunServices* current() noexcept { return detail::currentExecution; }
};

}  // namespace vesk::values
