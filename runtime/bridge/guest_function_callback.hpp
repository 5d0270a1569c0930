#pragma once
// A guest function handed to host code as a callback.
//
// Host code may call it from any thread at any time, also concurrently: each
// call takes the run's execution lock through the run's callback scheduler
// (waiting for it while guest code runs) and only then touches guest values.
// The scheduler refuses a call after the run has closed ("Vesk execution is
// closed") and from another thread during a state migration; those refusals
// leave as they are. Under the lock the argument count is checked against
// the function's parameters, the host arguments become guest values of the
// parameter types, the function runs, and its result becomes a host value.
// Every ordinary failure of that (the count, a conversion, a guest exception
// the function throws) leaves as a JarBindingCallbackException carrying it,
// so that the binding runtime can raise the guest failure itself at the
// host call; fatal errors (memory, stack depth) leave unchanged.

#include <cstdint>
#include <memory>
#include <span>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/jar_binding_runtime.hpp"
#include "runtime/interpreter/program/annotation_runtime.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/interpreter/program/guest_trace.hpp"
#include "runtime/values/model/closure.hpp"

namespace vesk::bridge {

class GuestFunctionCallback final : public core::execution::JarBindingCallback,
                                    public binding::ScalarArgumentsCallback {
 public:
  // `functionType` is the function's type in its non-null form and must be a
  // function type. The run's state is reached only under its execution lock,
  // which the scheduler grants only while the run is open.
  GuestFunctionCallback(values::Ref<values::Closure> function, const interpreter::ExecutionState& state,
                        interpreter::CoreTypePtr functionType,
                        const interpreter::ProgramAnnotationRuntime* annotations);

  // The count failure reads "JAR callback expected <n> arguments but received <m>".
  // Plain host values are classified as callbackArgument below does.
  core::execution::HostValue invoke(std::span<const core::execution::HostValue> arguments) override;
  // Arguments that a proxy's result adapters classified become guest values
  // of the parameter types as host-call results do: an owned resource as a
  // resource value, an object under its declared display name.
  core::execution::HostValue invokeClassified(std::span<const core::execution::JarBindingResultPtr> arguments) override;
  // invokeClassified with a Scalar of each argument.
  core::execution::HostValue invokeScalars(std::span<const core::execution::HostValue* const> arguments) override;

  // The guest function's heap identity: every callback made for one function
  // value answers the same.
  const void* identity() const noexcept override { return identity_; }

  const interpreter::CoreTypePtr& functionType() const noexcept { return functionType_; }
  // The guest function; copy it only under the run's execution lock.
  const values::Ref<values::Closure>& function() const noexcept { return function_; }

 private:
  // Runs `body` under the execution lock with the failures wrapped as the header says.
  template <class Body>
  core::execution::HostValue locked(Body&& body);
  // The guest call itself, under the lock; `convert(i, type)` is argument i
  // as a guest value of the parameter type, `hostInt(i)` the host int it
  // holds (or nullptr).
  template <class Convert, class Int>
  core::execution::HostValue call(std::size_t count, Convert&& convert, Int&& hostInt) const;

  // The root to enter with the arguments alone, or nullptr for the general
  // invocation; asked at the first call (under the lock).
  const interpreter::FunctionRootNode* directRoot() const;

  // Which of the first parameters are declared Integer, one bit each.
  static constexpr std::size_t kIntegerParameters = 32;

  values::Ref<values::Closure> function_;
  const void* identity_;
  const interpreter::ExecutionState* state_;
  std::shared_ptr<interpreter::GuestCallbackScheduler> scheduler_;
  interpreter::CoreTypePtr functionType_;
  const interpreter::ProgramAnnotationRuntime* annotations_;
  std::uint32_t integerParameters_ = 0;
  // directRoot once asked; touched under the execution lock only.
  mutable bool rootKnown_ = false;
  mutable const interpreter::FunctionRootNode* root_ = nullptr;
};

// A host argument of a callback as the binding result that describes it:
// the host null as Null, a scalar as Scalar, a class reference or guest enum
// value as its own kind, and a host object as the run's binding runtime
// describes it (referenceResult). A guest callback handed back is the guest
// function it stands for.
core::execution::JarBindingResultPtr callbackArgument(const core::execution::HostValue& value,
                                                      const interpreter::ExecutionState& state);

}  // namespace vesk::bridge
