#pragma once
// The host-call operation: the one body of every binding declaration,
// `__jarInvokeN<R, ...>(call: "<key>", arg0: ...)` and its Void form.
//
// Served ids: JAR_INVOKE, JAR_INVOKE_VOID (one operation; the Void form's
// result is Void, so it gives no value).
//
// One call:
//  1. The key is argument 0 (a text literal); the receiver, when there is
//     one, is argument 1.
//  2. Arguments 1 to n become host values, in order (a guest function
//     becomes a callback); the list serves the call and the synchronisation.
//  3. A receiver that is a resource value, with a key the runtime marks as
//     closing it, is closed by the run itself (removed from the run's
//     resource scope, host object closed) and no host member is called.
//  4. Otherwise the runtime performs the call. When the call takes callbacks
//     or the runtime is the linked one, and the calling thread is not
//     borrowing the execution (a callback thread, or the execution thread
//     inside a host call), it runs on a binding thread of its own
//     ("vesk-java-binding", library logs bound to the run's log session)
//     while this thread serves guest callbacks with the execution lock
//     given up; else it runs here, inside a host call of the scheduler.
//  5. After the call, failed or not, the host objects among the arguments
//     are handed to the run's counterparts under the linked runtime, so that
//     what host code changed in the shell of a guest object reaches it.
//  6. The result becomes the guest value of the declared result type.
//
// Failures:
//  - the host member failed (JarBindingInvocationException, a failed close
//    among them: "Java resource close failed"): the standard Exception made
//    from the host failure, thrown at the call site, which guest code may
//    catch;
//  - the runtime refused the call (JarBindingRuntimeException: unknown key,
//    argument count, closed runtime, another linkage): a run-time error with
//    the runtime's message and code (VESK-RUNTIME-0008 or -0009) at the call
//    site, which no guest try catches;
//  - a guest callback failed (JarBindingCallbackException): the guest
//    failure itself, so a guest exception thrown in the callback reaches
//    the code that made the host call;
//  - anything else leaves unchanged.
// A failure of the synchronisation after a failed call is attached to the
// call's failure as suppressed.

#include <array>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/program/prepared_program.hpp"

namespace vesk::bridge {

class JavaIntrinsicDispatcher {
 public:
  JavaIntrinsicDispatcher() = delete;

  static constexpr std::array kServed{
      core::abi::IntrinsicId::JAR_INVOKE,
      core::abi::IntrinsicId::JAR_INVOKE_VOID,
  };

  // The operation of `intrinsic`, or nullptr when this dispatcher does not serve it.
  static interpreter::IntrinsicCallPtr resolve(core::abi::IntrinsicId intrinsic);
  // Adds the operation of every served id.
  static void registerAll(interpreter::IntrinsicTable& table);
};

}  // namespace vesk::bridge
