#pragma once
// The per-run execution state, frame argument 0 of every guest call, and the
// two access paths through which nodes and intrinsics reach it: the state of
// a frame, and the typed execution contexts of the running call tree.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/execution/context.hpp"
#include "runtime/interpreter/callback_scheduler.hpp"
#include "runtime/interpreter/execution/application_logs.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "runtime/interpreter/nodes/frame.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/program/annotation_runtime.hpp"

namespace vesk::interpreter {

class ExecutionState;

// The host bridge's value factory as a run needs it: guest values made from
// host data and host failures, and the host members guest code reaches. One
// instance serves every run.
class GuestValueFactory {
 public:
  virtual ~GuestValueFactory() = default;
  // Throws the guest exception made from a host failure.
  [[noreturn]] virtual void throwAsGuest(const ExecutionState& state, const core::Failure& failure,
                                         const RuntimeLocation* node) const = 0;
  // The guest value of one payload-free case of an enum type.
  virtual Value enumValue(const ExecutionState& state, const CoreTypePtr& enumType,
                          std::string_view caseName) const = 0;
  virtual Value invokeHost(const ExecutionState& state, const values::HostObject& receiver, const Value& plainReceiver,
                           const std::string& member, std::span<const Value> arguments, const CoreTypePtr& receiverType,
                           std::span<const CoreTypePtr> typeArguments) const = 0;
  virtual void writeHostField(const ExecutionState& state, const values::HostObject& instance, const std::string& field,
                              const Value& value) const = 0;
};

// Holds one scoped (per call tree) binding of context keys to guest values.
// A binding made by `with` is seen by the call tree of its action on the
// thread that runs it, and by nothing else.
class ExecutionContexts {
 public:
  ExecutionContexts() = default;
  ExecutionContexts(const ExecutionContexts&) = delete;
  ExecutionContexts& operator=(const ExecutionContexts&) = delete;

  // The value bound for `key` (keys compare by guest value equality), or the
  // guest null value.
  Value get(const Value& key) const;

  // Runs `action` with `key` bound to `value` on top of the current bindings
  // and answers its result; the earlier bindings are seen again afterwards,
  // also when the action fails.
  template <class Action>
  decltype(auto) with(const Value& key, const Value& value, Action&& action) const {
    Binding binding(*this, key, value);
    return std::forward<Action>(action)();
  }

 private:
  using Bindings = std::vector<std::pair<Value, Value>>;
  class Binding {
   public:
    Binding(const ExecutionContexts& owner, const Value& key, const Value& value);
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;
    ~Binding();

   private:
    std::shared_ptr<const Bindings> previous_;
    const ExecutionContexts* owner_;
  };
  std::shared_ptr<const Bindings> current() const;
};

// What a prepared program lends each of its runs, owned by the program: the
// recorder of its failures' traces, the factory of its method references and
// the opener of its state transactions. Absent members: the run has none.
struct ProgramServices {
  const GuestTraceHooks* trace = nullptr;
  const values::MethodReferenceFactory* methodReferences = nullptr;
  const values::StateTransactionOpener* stateTransactions = nullptr;
};

// The state of one run, made once per run and never reused.
class ExecutionState final : public InterpreterState {
 public:
  // Checks only the value factory: a null-pointer failure "values".
  ExecutionState(std::shared_ptr<const core::execution::ExecutionContext> context,
                 const values::AnnotationRuntime* annotations, std::shared_ptr<const GuestValueFactory> values,
                 std::shared_ptr<ResourceScope> resources, std::shared_ptr<GuestCallbackScheduler> callbacks,
                 std::shared_ptr<ExecutionContexts> contexts, std::shared_ptr<ApplicationLogSession> logs,
                 ProgramServices services = {});

  const std::shared_ptr<const core::execution::ExecutionContext>& executionContext() const noexcept { return context_; }
  const std::shared_ptr<const GuestValueFactory>& values() const noexcept { return values_; }
  const std::shared_ptr<ResourceScope>& resources() const noexcept { return resources_; }
  const std::shared_ptr<GuestCallbackScheduler>& callbacks() const noexcept { return callbacks_; }
  const std::shared_ptr<ExecutionContexts>& contexts() const noexcept { return contexts_; }
  const std::shared_ptr<ApplicationLogSession>& logs() const noexcept { return logs_; }

  // Closes the resources, then the scheduler (which gives up the owner's
  // hold for good). A resource-closing failure is attached to `primary` (the
  // run's failure) as suppressed when there is one, else it leaves; the
  // scheduler is closed in every case.
  void close(core::Failure* primary) const;

  // Lets callbacks of other threads run on the execution lock until
  // `condition` holds. Must be called by the thread holding the lock.
  void runCallbacksUntil(const std::function<bool()>& condition) const;

  // The annotation objects of this run (made empty with the state).
  AnnotationExecution& annotationExecution() const noexcept { return annotationExecution_; }

  // The program's type relations (binding patterns and type tests ask them).
  const core::identity::CoreTypeRelations* typeRelations() const noexcept {
    return annotations_ ? annotations_->typeRelations() : nullptr;
  }

  // InterpreterState
  const values::AnnotationRuntime* annotations() const noexcept override { return annotations_; }
  const void* callbackScheduler() const noexcept override { return callbacks_.get(); }
  const core::execution::ExecutionContext* context() const noexcept override { return context_.get(); }
  const GuestTraceHooks* traceHooks() const noexcept override { return services_.trace; }
  const values::MethodReferenceFactory* methodReferences() const noexcept override {
    return services_.methodReferences;
  }
  const values::StateTransactionOpener* stateTransactions() const noexcept override {
    return services_.stateTransactions;
  }
  [[noreturn]] void throwAsGuest(const core::Failure& failure, const RuntimeLocation* node) const override;
  Value invokeHost(const values::HostObject& receiver, const Value& plainReceiver, const std::string& member,
                   std::span<const Value> arguments, const CoreTypePtr& receiverType,
                   std::span<const CoreTypePtr> typeArguments) const override;
  void writeHostField(const values::HostObject& instance, const std::string& field, const Value& value) const override;

 private:
  std::shared_ptr<const core::execution::ExecutionContext> context_;
  const values::AnnotationRuntime* annotations_;
  std::shared_ptr<const GuestValueFactory> values_;
  std::shared_ptr<ResourceScope> resources_;
  std::shared_ptr<GuestCallbackScheduler> callbacks_;
  std::shared_ptr<ExecutionContexts> contexts_;
  std::shared_ptr<ApplicationLogSession> logs_;
  ProgramServices services_;
  mutable AnnotationExecution annotationExecution_;
};

class ExecutionContextAccess {
 public:
  ExecutionContextAccess() = delete;
  // Frame argument 0 as the run's state; an illegal-state failure
  // "execution state argument is absent" when the frame has no arguments or
  // argument 0 is something else.
  static const ExecutionState& state(std::span<const FrameArgument> arguments);
  static const ExecutionState& state(const Frame& frame) { return state(frame.arguments()); }
};

}  // namespace vesk::interpreter
