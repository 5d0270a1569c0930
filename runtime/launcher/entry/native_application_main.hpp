#pragma once
// The process entry: makes the standard streams, finds the application
// directory, runs the program once, and turns the run's status or its
// uncaught failure into the process's exit status.

#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/context_streams.hpp"
#include "runtime/core/execution/error_codes.hpp"
#include "runtime/launcher/entry/launch_rules.hpp"
#include "runtime/launcher/entry/native_application_program.hpp"

namespace vesk::launcher {

class NativeApplicationMain {
 public:
  // At most this many causes are printed for an uncaught guest failure.
  static constexpr int kMaxCauses = 8;
  // At most this many frames are printed for a cause without a message.
  static constexpr int kMaxCauseFrames = 12;

  // The process entry. Ends the process with the run's exit status: 0 on an
  // ordinary end, the run's status when it is not 0, and 1 after an uncaught
  // failure (reported on standard error). Every stream is flushed first, and
  // the process ends with _exit, so that threads still blocked in libraries
  // cannot trip over static destruction. Also installs the library log bridge
  // and makes a failure that reaches std::terminate end the process with 1.
  [[noreturn]] static void main(const NativeApplicationProgram& program, std::vector<std::string> arguments);

  // Everything main does short of ending the process: answers the status.
  static int run(const NativeApplicationProgram& program, const std::vector<std::string>& arguments,
                 const ProcessFacts& facts) noexcept;

  // The report of an uncaught guest failure: "error[code]: message", then
  // " --> uri:line:column", then the cause lines.
  static void report(const core::execution::VeskExecutionException& failure, core::execution::TextWriter& error);

  // The cause lines: for each cause, at most kMaxCauses of them, "Caused by: "
  // and the cause's qualified type name, then ": " and the message when it is
  // present and not blank; a cause without such a message is followed by at
  // most kMaxCauseFrames of its frames, one "  at " line each. The chain ends
  // early at a cause that is the failure it was taken from.
  static void renderCauses(const core::Failure& failure, core::execution::TextWriter& error);

  NativeApplicationMain() = delete;
};

}  // namespace vesk::launcher
