#include "runtime/interpreter/binding_thread.hpp"

#include <exception>
#include <mutex>
#include <utility>

#include "runtime/core/base/threads.hpp"

namespace vesk::interpreter {
namespace {

// Shared by the waiting thread and the binding thread; completed once.
struct ResultSlot {
  std::mutex mutex;
  bool complete = false;
  core::execution::JarBindingResultPtr result;
  std::exception_ptr failure;

  bool isComplete() {
    std::lock_guard guard(mutex);
    return complete;
  }
};

}  // namespace

core::execution::JarBindingResultPtr runOnBindingThread(const std::shared_ptr<GuestCallbackScheduler>& scheduler,
                                                        const core::execution::CancellationCheck& cancellation,
                                                        std::function<core::execution::JarBindingResultPtr()> call) {
  if (!scheduler) throw core::NullPointerFailure("scheduler");
  if (!call) throw core::NullPointerFailure("call");
  auto slot = std::make_shared<ResultSlot>();
  // The thread keeps the scheduler alive: a wait that failed may leave before
  // the call ends, and the call's completion still wakes the scheduler.
  core::HostThread thread = core::HostThread::start(
      kBindingThreadName,
      [slot, scheduler, caller = std::this_thread::get_id(), call = std::move(call)] {
        core::execution::JarBindingResultPtr result;
        std::exception_ptr failure;
        try {
          // Its callbacks count as the caller's (same-thread host reentry).
          ServingHostCall serving(*scheduler, caller);
          result = call();
        } catch (...) {
          failure = std::current_exception();
        }
        {
          std::lock_guard guard(slot->mutex);
          slot->result = std::move(result);
          slot->failure = std::move(failure);
          slot->complete = true;
        }
        scheduler->wake();
      },
      core::ThreadOptions{.reuseStack = true});
  try {
    // Only the call's end wakes the wait: callbacks that the host code makes
    // meanwhile run on their own threads without waking this one.
    runCallbacksUntilWoken(*scheduler, cancellation, [&] { return slot->isComplete(); });
  } catch (...) {
    thread.interrupt();
    thread.detach();
    throw;
  }
  // The thread has nothing left to do but end; joining does not wait on it
  // for long, and an interrupt of this thread meanwhile leaves it detached.
  try {
    thread.join();
  } catch (const core::InterruptionFailure&) {
    core::interruption::set();
    thread.detach();
  }
  std::lock_guard guard(slot->mutex);
  if (slot->failure) std::rethrow_exception(slot->failure);
  return slot->result;
}

}  // namespace vesk::interpreter
