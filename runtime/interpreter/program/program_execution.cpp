#include "runtime/interpreter/program/program_execution.hpp"

#include <exception>
#include <mutex>
#include <vector>

#include "runtime/interpreter/failure_translation.hpp"
#include "runtime/log/dependency_log_routing.hpp"
#include "runtime/values/heap.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/state_access.hpp"

namespace vesk::interpreter {
namespace {

// The failure family member an exception_ptr refers to, or nullptr for any
// other exception. Valid while the pointer is held.
core::Failure* failureIn(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (core::Failure& held) {
    return &held;
  } catch (...) {
    return nullptr;
  }
}

core::FailurePtr asFailure(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (...) {
    return core::currentFailure();
  }
}

// The failures of one run's closing: the first one leaves, later ones are
// attached to it as suppressed.
class PendingFailure {
 public:
  void add(std::exception_ptr failure) {
    if (!first_) {
      first_ = std::move(failure);
      return;
    }
    if (core::Failure* held = failureIn(first_)) held->addSuppressed(asFailure(failure));
  }
  template <class Step>
  void run(Step&& step) {
    try {
      step();
    } catch (...) {
      add(std::current_exception());
    }
  }
  const std::exception_ptr& first() const noexcept { return first_; }

 private:
  std::exception_ptr first_;
};

// The guest heap's side of the execution lock. Reference counts change only
// on a thread that holds the lock; a thread that does not hands its releases
// to the heap's queue. The named safe points are the moments a thread takes
// the lock first (a run starting, a callback starting, a host call
// returning) and gives up its last hold (a host call starting, a callback
// ending, the run closing): there the holder drains the release queue and,
// once enough possible cycle roots are buffered, runs the cycle collector.
// Everything held from outside the heap graph (value and argument stacks,
// frame slots, state cells, host handles, queued releases) keeps counts the
// graph does not explain, so trial deletion never frees it; what the host
// objects that guest objects own (their shells) hold, the run's
// HostReferences (`hosts`) reports to the collection. The heap counts the
// thread's holds, so the first and last of them are its depth of 1.

void safePoint(const values::HostReferences* hosts) noexcept {
  try {
    values::GuestHeap::safePoint(hosts);
  } catch (...) {
    // Out of memory while collecting: the releases stay queued for the next one.
  }
}

SchedulerBindings heapBindings(const values::HostReferences* hosts) {
  SchedulerBindings bindings;
  bindings.holdTaken = [hosts] {
    values::GuestHeap::enterLock();
    if (values::GuestHeap::lockDepth() == 1) safePoint(hosts);
  };
  bindings.holdReleased = [hosts] {
    if (values::GuestHeap::lockDepth() == 1) safePoint(hosts);
    values::GuestHeap::exitLock();
  };
  // A host call made while a state transaction of this run is open on the
  // thread runs in the scheduler's migration scope: other threads' callbacks
  // are refused with the value model's own failure until it returns.
  bindings.migrating = [](const void* scheduler) { return values::migrating(scheduler); };
  bindings.raiseMigrationFailure = [](const std::string& message) { throw values::StateMigrationFailure(message); };
  return bindings;
}

// Waits for the callbacks that other threads began before the scheduler
// closed: a cancelled task inside a host call takes the lock back after the
// close to unwind its guest code, which uses the state. Those still in guest
// code after the bound keep the state: it is never freed, and the process
// ends around them.
void awaitCallbacksEnded(const std::shared_ptr<const ExecutionState>& state) {
  GuestCallbackScheduler* callbacks = state->callbacks().get();
  if (!callbacks || !callbacks->closed()) return;
  if (callbacks->awaitCallbacksEnded(kCallbackDrainBound)) return;
  static auto* abandoned = new std::vector<std::shared_ptr<const ExecutionState>>();
  static std::mutex mutex;
  std::lock_guard guard(mutex);
  abandoned->push_back(state);
}

Value callWithState(const TracedRoot& target, const ExecutionState& state) {
  FrameArgument arguments[1] = {FrameArgument(static_cast<const values::RunServices*>(&state))};
  return target.call(arguments);
}

}  // namespace

ExecutableProgram::ExecutableProgram(std::shared_ptr<const PreparedProgram> program, Setup setup)
    : program_(std::move(program)), setup_(std::move(setup)) {
  if (!program_) throw core::NullPointerFailure("program");
  entryPoint_ = program_->function(setup_.entryPackage, setup_.entryFunction);
  if (!entryPoint_) {
    throw core::IllegalStateFailure("guest entry function " + setup_.entryPackage + "." + setup_.entryFunction +
                                    " is absent");
  }
  logStartup_ = program_->function(setup_.logPackage, setup_.logFunction);
}

std::shared_ptr<const ExecutionState> ExecutableProgram::execution(
    std::shared_ptr<const core::execution::ExecutionContext> context) const {
  // From the first run on, a release off the lock is queued, never performed
  // (the discipline stays on: threads of an ended run may still drop values).
  values::GuestHeap::setLockDiscipline(true);
  const values::HostReferences* hosts = setup_.bridge ? setup_.bridge->hostReferences() : nullptr;
  auto callbacks = std::make_shared<GuestCallbackScheduler>(heapBindings(hosts));
  auto contexts = std::make_shared<ExecutionContexts>();
  try {
    ProgramServices services;
    services.trace = &program_->traceRecorder();
    services.methodReferences = &program_->methodReferences();
    services.stateTransactions = &program_->stateTransactions();
    services.hostReferences = hosts;
    if (setup_.bridge) services.counterparts = setup_.bridge->counterparts();
    return std::make_shared<const ExecutionState>(std::move(context), &program_->annotations(), setup_.values,
                                                  ResourceScope::create(), callbacks, std::move(contexts),
                                                  std::make_shared<ApplicationLogSession>(), services);
  } catch (...) {
    // The lock was taken for a run that never starts.
    callbacks->close();
    throw;
  }
}

Value ExecutableProgram::run(std::shared_ptr<const core::execution::ExecutionContext> context) const {
  std::shared_ptr<const ExecutionState> state = execution(context);
  std::unique_ptr<BridgeRegistration> registration;
  PendingFailure pending;
  GuestStackTrace trace;
  Value result;
  try {
    if (setup_.bridge) registration = setup_.bridge->install(*state, *program_);
    auto body = [&] {
      if (logStartup_) (void)callWithState(*logStartup_, *state);
      result = callWithState(*entryPoint_, *state);
    };
    if (context && context->error()) {
      const ExecutionState* raw = state.get();
      auto sink = std::make_shared<ApplicationLogSink>(
          raw, state->callbacks(), state->logs(), context->error(),
          [raw](const CoreTypePtr& type, std::string_view name) { return raw->values()->enumValue(*raw, type, name); });
      log::DependencyLogs::within(std::move(sink), body);
    } else {
      body();
    }
  } catch (const values::VeskGuestException& failure) {
    // Taken now: guest failures while closing would replace the thread's record.
    trace = program_->traceRecorder().take(failure);
    pending.add(std::current_exception());
  } catch (...) {
    pending.add(std::current_exception());
  }
  const std::exception_ptr runFailure = pending.first();

  pending.run([&] {
    if (state->logs()->bound()) state->logs()->closeOutputs(state.get());
  });
  pending.run([&] { state->close(runFailure ? failureIn(runFailure) : nullptr); });
  pending.run([&] { awaitCallbacksEnded(state); });
  if (registration) pending.run([&] { registration->close(); });

  if (pending.first()) {
    try {
      std::rethrow_exception(pending.first());
    } catch (const values::VeskGuestException& guest) {
      // A guest failure of a closing step has the trace recorded while it unwound.
      GuestStackTrace recorded =
          pending.first() == runFailure ? std::move(trace) : program_->traceRecorder().take(guest);
      TruffleExecutionBackend::translate(guest, recorded, program_->locations().get()).raise();
    }
  }
  return result;
}

Value ExecutableProgram::execute(std::shared_ptr<const core::execution::ExecutionContext> context) const {
  if (!context) throw core::NullPointerFailure("context");
  const std::shared_ptr<core::execution::TextWriter> output = context->output();
  std::exception_ptr failure;
  Value result;
  try {
    result = run(std::move(context));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    if (output) output->flush();
    return result;
  }
  // The flush comes after the translation; its own failure must not hide the run's.
  try {
    if (output) output->flush();
  } catch (...) {
    if (core::Failure* held = failureIn(failure)) held->addSuppressed(core::currentFailure());
  }
  std::rethrow_exception(failure);
}

}  // namespace vesk::interpreter
