#pragma once
// The run of the prepared program: what the launcher runs.
//
//   auto prepared = ProgramBuilder::build(artifact, options);
//   ExecutableProgram program(prepared, ExecutableProgram::Setup{values, bridge});
//   program.execute(context);   // on the process main thread
//
// `execute` runs the guest `main` of the entry package ("qorvex.cli" unless
// the setup names another) after the guest log start-up (`startApplicationLogs`
// of "std.logging", when the program has it), then closes the run: the guest
// log outputs, the run's resources (last registered first), the callback
// scheduler (the execution lock is given up), the bridge registration, and
// last flushes the context's standard output. Between the scheduler and the
// bridge registration the run waits for the callbacks still running on other
// threads: closing the resources cancelled the tasks, but a task thread that
// was inside a host call (a delay, say) when `main` returned takes the lock
// back after the close to unwind its guest code, and that code uses the
// run's state. The wait is bounded by kCallbackDrainBound; a thread still in
// guest code after it (one that catches its cancellation and goes on, or a
// host call that ignores the interrupt) is abandoned to the end of the
// process, and the run's state is then kept for it instead of being freed.
// Every closing step runs even when an earlier one failed; the first failure
// is the one that leaves, with the later ones attached to it as suppressed.
//
// The exit status is not the result of `main`: guest code sets it in the
// context, and the launcher reads it there after `execute` returned. A guest
// failure (VeskGuestException, VeskThrownException) that leaves the run leaves
// `execute` as a core::execution::VeskExecutionException with the error code,
// message, source position of the failing node and the guest frames,
// innermost first (as the program's trace recorder recorded them); any other
// failure leaves unchanged.
//
// Memory: guest heap values are reference-counted, and counts change only on
// the thread that holds the run's execution lock. The run's scheduler tells
// the guest heap whenever a thread takes or gives up the lock; a release on
// any other thread is queued, and the moments a thread takes its first hold or
// gives up its last are the heap's safe points, where the holder drains that
// queue and runs the cycle collector.

#include <chrono>
#include <memory>
#include <string>

#include "runtime/core/execution/context.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/interpreter/program/prepared_program.hpp"

namespace vesk::interpreter {

// How long the end of a run waits for the callbacks of other threads to leave
// guest code after the scheduler closed (see the top of this header).
inline constexpr std::chrono::seconds kCallbackDrainBound{2};

// The registration of a run's dispatch with the host bridge; closed once at
// the end of the run.
class BridgeRegistration {
 public:
  virtual ~BridgeRegistration() = default;
  virtual void close() = 0;
};

// Installs the host bridge's dispatch for one run.
class BridgeInstaller {
 public:
  virtual ~BridgeInstaller() = default;
  // The registration to close at the end of the run, or nullptr when the
  // context's binding runtime needs none.
  virtual std::unique_ptr<BridgeRegistration> install(const ExecutionState& state,
                                                      const PreparedProgram& program) const = 0;
  // What the run's host calls ask for the guest value behind a host object
  // and the host object of a guest value; nullptr: the run has none.
  virtual const ApplicationCounterparts* counterparts() const noexcept { return nullptr; }
  // What the run's cycle collections learn of the guest values that the
  // bridge's host objects hold; nullptr: the run has none. It outlives every
  // run (the lock's safe points of a run's threads use it).
  virtual const values::HostReferences* hostReferences() const noexcept { return nullptr; }
};

class ExecutableProgram {
 public:
  struct Setup {
    // Required (null-pointer failure "values" when the run's state is made).
    std::shared_ptr<const GuestValueFactory> values;
    // Absent: no bridge registration is made.
    std::shared_ptr<const BridgeInstaller> bridge;
    std::string entryPackage = "qorvex.cli";
    std::string entryFunction = "main";
    std::string logPackage = "std.logging";
    std::string logFunction = "startApplicationLogs";
  };

  // Finds the entry point: "guest entry function <package>.<name> is absent"
  // (illegal state) when the program has none. Null-pointer failure "program".
  ExecutableProgram(std::shared_ptr<const PreparedProgram> program, Setup setup);

  const PreparedProgram& program() const noexcept { return *program_; }
  const std::shared_ptr<const TracedRoot>& entryPoint() const noexcept { return entryPoint_; }
  const std::shared_ptr<const TracedRoot>& logStartup() const noexcept { return logStartup_; }

  // The run's new state, with the services of the program; the calling
  // thread becomes the owner of the execution lock and holds it.
  std::shared_ptr<const ExecutionState> execution(
      std::shared_ptr<const core::execution::ExecutionContext> context) const;

  // Runs the program to its end (see the top of this header) and answers the
  // entry function's result. Null-pointer failure "context".
  Value execute(std::shared_ptr<const core::execution::ExecutionContext> context) const;

 private:
  // Creates the state, runs the log start-up and the entry function and
  // closes the run; a guest failure leaves translated.
  Value run(std::shared_ptr<const core::execution::ExecutionContext> context) const;

  std::shared_ptr<const PreparedProgram> program_;
  Setup setup_;
  std::shared_ptr<const TracedRoot> entryPoint_;
  std::shared_ptr<const TracedRoot> logStartup_;
};

}  // namespace vesk::interpreter
