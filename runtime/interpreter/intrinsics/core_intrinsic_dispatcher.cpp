#include "runtime/interpreter/intrinsics/core_intrinsic_dispatcher.hpp"

#include <memory>
#include <optional>
#include <string>

#include "runtime/core/base/interruption.hpp"
#include "runtime/core/execution/error_codes.hpp"
#include "runtime/interpreter/intrinsics/intrinsic_operations.hpp"
#include "runtime/interpreter/intrinsics/jar_stream_intrinsic_dispatcher.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/platform/cancellable_delay.hpp"
#include "runtime/values/model/closure.hpp"

namespace vesk::interpreter {

namespace {

using core::abi::IntrinsicId;
namespace take = intrinsic_values;

ExecutionContexts& contextsOf(const IntrinsicInvocation& call) {
  ExecutionContexts* contexts = call.run().contexts().get();
  if (!contexts) internalError("the run has no typed contexts");
  return *contexts;
}

// A typed context is found by the whole reflected type of the Class value
// given, whatever that value's reflection binding.
const CoreTypePtr& contextType(const Value& classValue) {
  return take::heap<values::ClassValue>(classValue, "context type").reflectedType();
}

Value contextCurrent(const IntrinsicInvocation& call) { return contextsOf(call).get(contextType(call.argument(0))); }

Value contextWith(const IntrinsicInvocation& call) {
  if (call.arguments().size() < 3) internalError("context binding needs a value, a type and an action");
  const Value& value = call.argument(0);
  const CoreTypePtr& type = contextType(call.argument(1));
  const values::Closure& action = take::function(call.argument(2), "context action");
  return contextsOf(call).with(type, value,
                               [&] { return values::RuntimeInvocation::invoke(call.state(), &action, {}); });
}

Value delay(const IntrinsicInvocation& call) {
  const std::int64_t seconds = take::longInteger(call.argument(0), "seconds");
  const std::int32_t nanoseconds = take::integer(call.argument(1), "nanoseconds");
  const ExecutionState& run = call.run();
  const core::execution::ExecutionContext& context = call.context();
  GuestCallbackScheduler* scheduler = run.callbacks().get();
  if (!scheduler) internalError("the run has no callback scheduler");
  try {
    // The lock is given up for the wait, so callbacks of other threads run meanwhile.
    scheduler->hostCall([&] {
      platform::CancellableDelay::await(context.cancellation(),
                                        core::execution::PlatformDuration(seconds, nanoseconds));
    });
  } catch (const core::InterruptionFailure& failure) {
    // Whoever waits further up the call tree must still see the interruption.
    core::interruption::set();
    run.throwAsGuest(failure, call.node());
  }
  return Value();
}

Value bindApplicationLogs(const IntrinsicInvocation& call) {
  (void)take::function(call.argument(0), "log emitter");
  (void)take::function(call.argument(1), "log close function");
  ApplicationLogSession* session = call.run().logs().get();
  if (!session) internalError("the run has no application log session");
  session->bind(call.argument(0), call.argument(1));
  return Value();
}

// The guest calls running on this thread, innermost first: each function
// root links itself in while it runs.
class ThreadGuestFrames final : public ActiveGuestFrames {
 public:
  void forEach(const std::function<bool(const std::string* packageName)>& visit) const override {
    for (const ActiveCall* call = innermostActiveCall(); call; call = call->outer) {
      if (!visit(call->packageName)) return;
    }
  }
};

// The level is handed on as it is; argument 2 (the log start-up) is not
// needed, the run binds the emitter before any guest code logs.
Value emitApplicationLog(const IntrinsicInvocation& call) {
  (void)take::text(call.argument(1), "message");
  ApplicationLogSession* session = call.run().logs().get();
  if (!session) internalError("the run has no application log session");
  const ThreadGuestFrames frames;
  session->emit(call.state(), call.argument(0), call.argument(1), &frames);
  return Value();
}

Value applicationDirectory(const IntrinsicInvocation& call) {
  const auto& directory = call.context().applicationDirectory();
  if (!directory) throw core::IllegalStateFailure("Application directory is unavailable");
  return Value::string(values::GuestString::fromUtf8(directory->string()));
}

Value requireArgument(const IntrinsicInvocation& call) {
  if (take::boolean(call.argument(0), "condition")) return Value();
  throw values::VeskGuestException(core::execution::RuntimeErrorCode::INVALID_ARGUMENT,
                                   take::text(call.argument(1), "message").toUtf8(), call.node());
}

// The host stream ids: the stream, argument 1, the site's type argument.
Value forwardHostStream(IntrinsicId intrinsic, const IntrinsicInvocation& call) {
  return JarStreamIntrinsicDispatcher::execute(intrinsic, call.argument(0), call.argument(1), call.typeArgument(),
                                               call.run(), call.node());
}

bool isHostStream(IntrinsicId intrinsic) {
  for (const IntrinsicId served : JarStreamIntrinsicDispatcher::kServed) {
    if (served == intrinsic) return true;
  }
  return false;
}

DirectIntrinsic::Implementation coreImplementationOf(IntrinsicId intrinsic) {
  switch (intrinsic) {
    case IntrinsicId::REQUIRE_ARGUMENT: return &requireArgument;
    case IntrinsicId::APPLICATION_DIRECTORY: return &applicationDirectory;
    case IntrinsicId::CONTEXT_CURRENT: return &contextCurrent;
    case IntrinsicId::CONTEXT_WITH: return &contextWith;
    case IntrinsicId::DELAY: return &delay;
    case IntrinsicId::BIND_APPLICATION_LOGS: return &bindApplicationLogs;
    case IntrinsicId::EMIT_APPLICATION_LOG: return &emitApplicationLog;
    default: return nullptr;
  }
}

}  // namespace

IntrinsicCallPtr CoreIntrinsicDispatcher::resolve(IntrinsicId intrinsic) {
  if (isHostStream(intrinsic)) return std::make_shared<const IdHoldingIntrinsic>(intrinsic, &forwardHostStream);
  DirectIntrinsic::Implementation implementation = coreImplementationOf(intrinsic);
  if (!implementation) return nullptr;
  // The contexts find their type through the Class value they are given.
  const bool readsType = intrinsic != IntrinsicId::CONTEXT_CURRENT && intrinsic != IntrinsicId::CONTEXT_WITH;
  return std::make_shared<const DirectIntrinsic>(intrinsic, implementation, readsType);
}

void CoreIntrinsicDispatcher::registerAll(IntrinsicTable& table) { registerServed(table, kServed, &resolve, "core"); }

}  // namespace vesk::interpreter
