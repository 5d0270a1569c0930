#pragma once
// Host calls made by the execution thread run on a binding thread of their
// own, one per call, while the execution thread serves guest callbacks.
//
// The execution thread releases the lock (runCallbacksUntilWoken) and waits
// for the call's one-shot result slot; guest callbacks that the host code
// invokes, on the binding thread or on any other, take the lock on their own
// thread and run meanwhile without waking it. Completing the slot wakes the
// wait at once, so the end of a call is noticed without waiting for the next
// poll.

#include <functional>
#include <memory>

#include "runtime/core/execution/context.hpp"
#include "runtime/core/execution/jar_binding_result.hpp"
#include "runtime/interpreter/callback_scheduler.hpp"

namespace vesk::interpreter {

// The label of every binding thread (no counter).
inline constexpr const char* kBindingThreadName = "vesk-java-binding";

// Runs `call` on a new binding thread (64 MiB stack, since callbacks run guest
// code on it) and answers its result; a failure of the call leaves unchanged.
// The calling thread must hold the execution lock of `scheduler`; it waits
// with the lock released, serving callbacks. A thread that cannot be started
// fails the call with the start failure. A failed wait (an interrupt, a
// cancelled run) interrupts the binding thread and leaves with its failure.
// Anything the call's thread needs bound (the run's library-log destination)
// is bound by `call` itself.
core::execution::JarBindingResultPtr runOnBindingThread(const std::shared_ptr<GuestCallbackScheduler>& scheduler,
                                                        const core::execution::CancellationCheck& cancellation,
                                                        std::function<core::execution::JarBindingResultPtr()> call);

}  // namespace vesk::interpreter
