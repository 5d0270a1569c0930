/*
 * Carries out a host call for a guest binding and brings its outcome back into the run. Both
 * served ids resolve to the same function, which builds one shared list of host arguments, then
 * either closes the receiver or lets the binding runtime make the call on a suitable thread. The
 * outcome is held back until the arguments have been synchronised with the run's counterparts.
 * After that a stored failure is rethrown in its guest form, or the result goes to the value
 * adapter for conversion.
 */
#include "runtime/bridge/java_intrinsic_dispatcher.hpp"

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/bridge/java_value_adapter.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_call_failures.hpp"
#include "runtime/core/execution/jar_binding_runtime.hpp"
#include "runtime/interpreter/binding_thread.hpp"
#include "runtime/interpreter/execution/application_logs.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "runtime/interpreter/intrinsics/intrinsic_operations.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/log/dependency_logs.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/text/guest_failure.hpp"

namespace vesk::bridge {

using namespace interpreter;  // NOLINT: the operations are written in the interpreter's terms

namespace {

using core::abi::IntrinsicId;
using core::execution::HostValue;
using core::execution::JarBindingInvocationException;
using core::execution::JarBindingResult;
using core::execution::JarBindingResultPtr;
using core::execution::JarBindingRuntime;
using HostArguments = std::shared_ptr<const std::vector<HostValue>>;

// A context without a runtime gets the unavailable one, so callers dereference the result without
// a null test.
const std::shared_ptr<JarBindingRuntime>& runtimeOf(const core::execution::ExecutionContext& context) {
  const std::shared_ptr<JarBindingRuntime>& runtime = context.jarBindingRuntime();
  return runtime ? runtime : JarBindingRuntime::unavailable();
}

// The closing call: the run closes the receiver's resource itself.
JarBindingResultPtr closeReceiver(const values::OpaqueResource& receiver) {
  // A receiver with no resource and one of another class both give null here. The check stands
  // outside the try, so this internal error is not reported as a failed close.
  auto* managed = dynamic_cast<ManagedResource*>(receiver.resource().get());
  if (!managed) internalError("the resource value has no managed resource");
  try {
    managed->close();
  } catch (const ResourceCloseException& failure) {
    // The host cause is preferred; a close failure without one is itself cloned, so raiseFailure
    // has something to convert in both cases.
    throw JarBindingInvocationException("Java resource close failed",
                                        failure.cause() ? failure.cause() : failure.clone());
  } catch (const core::IllegalStateFailure& failure) {
    // A borrowed resource, which only its owner closes.
    throw JarBindingInvocationException("Java resource close failed", failure.clone());
  }
  // This result makes jarBindingValue call closedExternally on the same managed resource and
  // return no value.
  return JarBindingResult::ResourceClosed::instance();
}

// The library-log destination of a binding thread: the run's application log
// session, as on the execution thread. Absent when the run logs nowhere.
std::shared_ptr<log::DependencyLogs::Destination> bindingLogs(const ExecutionState& state) {
  const core::execution::ExecutionContext* context = state.context();
  if (!context || !context->error() || !state.logs() || !state.callbacks()) return nullptr;
  // The sink and its lambda hold a plain pointer, so the state must outlive the sink.
  const ExecutionState* raw = &state;
  return std::make_shared<ApplicationLogSink>(
      raw, state.callbacks(), state.logs(), context->error(),
      [raw](const CoreTypePtr& type, std::string_view name) { return raw->values()->enumValue(*raw, type, name); });
}

// Tests the arguments themselves, not what they contain: a callback held inside another host
// object is not found.
bool takesCallbacks(const std::vector<HostValue>& arguments) {
  for (const HostValue& argument : arguments) {
    if (argument.getIf<HostValue::Callback>()) return true;
  }
  return false;
}

// Runs the host call on the thread the call needs.
JarBindingResultPtr invokeJar(const ExecutionState& state, const std::shared_ptr<JarBindingRuntime>& runtime,
                              const std::string& key, const HostArguments& arguments) {
  const std::shared_ptr<GuestCallbackScheduler>& scheduler = state.callbacks();
  if (!scheduler) internalError("the run has no callback scheduler");
  // A call with a callback made by a thread that already borrows the execution fails the last
  // condition and runs through hostCall below.
  if ((takesCallbacks(*arguments) || runtime->linked()) && !scheduler->isBorrowedExecution()) {
    std::shared_ptr<log::DependencyLogs::Destination> logs = bindingLogs(state);
    const core::execution::CancellationCheck& cancellation = state.context()->cancellation();
    // The lambda owns copies of the runtime, key, argument list and log destination, so none of
    // them depends on this stack frame while another thread uses them.
    return runOnBindingThread(scheduler, cancellation, [runtime, key, arguments, logs]() -> JarBindingResultPtr {
      if (!logs) return runtime->invoke(key, *arguments);
      return log::DependencyLogs::within(logs, [&] { return runtime->invoke(key, *arguments); });
    });
  }
  return scheduler->hostCall([&] { return runtime->invoke(key, *arguments); });
}

// Hands the host objects of a call back to the run's counterparts.
void synchronizeJarArguments(const ExecutionState& state, const JarBindingRuntime& runtime,
                             const std::vector<HostValue>& arguments) {
  if (!runtime.linked()) return;
  const core::execution::ClassRegistryPtr loader = runtime.applicationClassLoader();
  for (const HostValue& argument : arguments) {
    // The returned guest value is dropped; the lookup is made for its effect on the counterpart.
    if (!argument.isNull()) (void)state.counterparts().fromHost(argument, loader);
  }
}

// The guest-visible form of a failed host call; anything else rethrown as it is.
[[noreturn]] void raiseFailure(const std::exception_ptr& failure, const ExecutionState& state,
                               const IntrinsicInvocation& call) {
  // An exception_ptr cannot be inspected, so it is rethrown to let the handlers choose by type.
  // What a handler throws is not caught by its neighbours.
  try {
    std::rethrow_exception(failure);
  } catch (const JarBindingInvocationException& invocation) {
    throw state.values()->javaException(state, *invocation.failure(), call.node());
  } catch (const core::execution::JarBindingRuntimeException& refusal) {
    throw values::VeskGuestException(refusal.code(), refusal.messageText(), call.node());
  } catch (const core::execution::JarBindingCallbackException& callback) {
    // The runtime normally raises the guest failure in its place already.
    callback.failure()->raise();
  }
  std::terminate();  // not reached: every branch throws
}

// Argument conversion comes before the try, so a failure there leaves at once, with no host call
// and no synchronisation.
Value invoke(const IntrinsicInvocation& call) {
  const ExecutionState& state = call.run();
  const core::execution::ExecutionContext& context = call.context();
  const ProgramAnnotationRuntime* annotations = programAnnotations(&state);
  const std::string key = intrinsic_values::text(call.argument(0), "host-call key").toUtf8();
  const Value& receiver = call.argument(1);

  std::vector<HostValue> converted;
  const std::span<const Value> values = call.arguments();
  // The key needs no slot: a key and two arguments reserve 2. The empty case is split off because
  // the unsigned size minus one would wrap to a huge number.
  converted.reserve(values.empty() ? 0 : values.size() - 1);
  for (std::size_t index = 1; index < values.size(); ++index) {
    converted.push_back(jarArgument(values[index], &state, annotations));
  }
  const HostArguments arguments = std::make_shared<const std::vector<HostValue>>(std::move(converted));
  const std::shared_ptr<JarBindingRuntime>& runtime = runtimeOf(context);

  JarBindingResultPtr result;
  std::exception_ptr failure;
  try {
    const auto* resource = receiver.as<values::OpaqueResource>();
    if (resource && runtime->closesResource(key)) {
      result = closeReceiver(*resource);
    } else {
      result = invokeJar(state, runtime, key, arguments);
    }
  } catch (...) {
    // The failure is only stored, because the host may have changed arguments before failing and
    // they must still be synchronised.
    failure = std::current_exception();
  }
  try {
    synchronizeJarArguments(state, *runtime, *arguments);
  } catch (...) {
    // After a successful call the synchronisation failure is the one reported.
    if (!failure) throw;
    // Taken before the rethrow below, inside whose handlers the current exception would be the
    // call's own.
    core::FailurePtr late = core::currentFailure();
    try {
      // Rethrown only to reach the stored exception as a core::Failure. If it is of another type,
      // the late failure is dropped and the first one still wins.
      std::rethrow_exception(failure);
    } catch (core::Failure& first) {
      first.addSuppressed(std::move(late));
    } catch (...) {
    }
  }
  // Must precede the conversion: a failed call leaves the result null, which jarBindingValue
  // rejects.
  if (failure) raiseFailure(failure, state, call);
  return jarBindingValue(call.typeArgument(), result, annotations, &state, receiver);
}

}  // namespace

// The null return lets a caller tell an unserved id from a served one. The id is kept in the
// operation, though both share one function.
IntrinsicCallPtr JavaIntrinsicDispatcher::resolve(IntrinsicId intrinsic) {
  if (intrinsic != IntrinsicId::JAR_INVOKE && intrinsic != IntrinsicId::JAR_INVOKE_VOID) return nullptr;
  return std::make_shared<const DirectIntrinsic>(intrinsic, &invoke);
}

void JavaIntrinsicDispatcher::registerAll(IntrinsicTable& table) {
  registerServed(table, kServed, &resolve, "host call");
}

}  // namespace vesk::bridge
