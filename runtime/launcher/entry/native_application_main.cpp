/*
 * Carries one program run from the start of the process to its exit status. main installs the
 * terminate handler and the log bridge, then calls run, which makes the standard writers and
 * executes the program. A guest failure is printed by report and renderCauses, other failures go
 * to core::reportUncaughtFailure, and both give status 1. main and the terminate handler both
 * leave through _exit, so neither static destructors nor atexit handlers run.
 */
#include "runtime/launcher/entry/native_application_main.hpp"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>

#include "runtime/console/console_api.hpp"
#include "runtime/console/native_standard_streams.hpp"
#include "runtime/console/streams.hpp"
#include "runtime/core/base/threads.hpp"
#include "runtime/core/base/utf16.hpp"
#include "runtime/log/dependency_logs.hpp"

namespace vesk::launcher {

namespace {

void writeLine(core::execution::TextWriter& out, std::string_view text) {
  std::string line(text);
  line += console::kLineSeparator;
  out.write(line);
}

// A frame's own text: the host frames are kept as "at function(file:line)".
std::string_view frameText(std::string_view frame) {
  // renderCauses writes its own "  at ", so a prefix left in place would show up twice. Frames
  // without it pass unchanged.
  constexpr std::string_view prefix = "at ";
  if (frame.substr(0, prefix.size()) == prefix) frame.remove_prefix(prefix.size());
  return frame;
}

// Ends the process with 1 when a failure reaches std::terminate, after
// reporting it the way an uncaught failure is reported.
[[noreturn]] void terminateWithStatusOne() noexcept {
  // There is no current exception when, for example, a joinable std::thread was destroyed.
  if (std::exception_ptr pending = std::current_exception()) {
    try {
      std::rethrow_exception(pending);
    } catch (...) {
      // This function is noexcept, so a failure that escaped from the reporting would call
      // std::terminate again.
      try {
        if (core::FailurePtr failure = core::currentFailure()) core::reportUncaughtFailure(*failure);
      } catch (...) {
        // Nothing more can be done while reporting.
      }
    }
  } else {
    static constexpr char kMessage[] = "terminate called without an active exception\n";
    [[maybe_unused]] auto written = ::write(2, kMessage, sizeof kMessage - 1);
  }
  // _exit does not flush the C streams, so this must come first.
  std::fflush(nullptr);
  ::_exit(1);
}

}  // namespace

void NativeApplicationMain::main(const NativeApplicationProgram& program, std::vector<std::string> arguments) {
  // Comes before the other steps so that it covers them too.
  std::set_terminate(terminateWithStatusOne);
  int status = 1;
  // run is noexcept; the catch is for the log bridge and the gathering of the process facts.
  try {
    log::DependencyLogProvider::instance().install();
    status = run(program, arguments, ProcessFacts::current());
  } catch (...) {
    if (core::FailurePtr failure = core::currentFailure()) core::reportUncaughtFailure(*failure);
    status = 1;
  }
  core::joinEndingThreads();
  std::fflush(nullptr);
  ::_exit(status);
}

int NativeApplicationMain::run(const NativeApplicationProgram& program, const std::vector<std::string>& arguments,
                               const ProcessFacts& facts) noexcept {
  try {
    std::shared_ptr<console::LineWriter> output = console::NativeStandardStreams::writer(
        std::make_shared<console::FileDescriptorOutput>(1), console::ConsoleApi::kStandardOutput);
    std::shared_ptr<console::LineWriter> error = console::NativeStandardStreams::writer(
        std::make_shared<console::FileDescriptorOutput>(2), console::ConsoleApi::kStandardError);
    std::filesystem::path directory = applicationDirectory(facts.environment, facts.currentDirectory);
    // The inner try lies within the outer one, so a failure thrown while reporting a guest failure
    // still reaches the outer catch and gives 1.
    try {
      return program.execute(arguments, output, directory, facts);
    } catch (const core::execution::VeskExecutionException& failure) {
      report(failure, *error);
      // The fflush in main covers only the C streams, not this writer.
      error->flush();
      return 1;
    }
  } catch (...) {
    // Not a guest failure: reported like any failure nobody caught.
    try {
      if (core::FailurePtr failure = core::currentFailure()) core::reportUncaughtFailure(*failure);
    } catch (...) {
      // Nothing more can be done while reporting.
    }
    return 1;
  }
}

void NativeApplicationMain::report(const core::execution::VeskExecutionException& failure,
                                   core::execution::TextWriter& error) {
  const std::optional<std::string>& message = failure.message();
  writeLine(error, "error[" + std::string(core::execution::code(failure.code())) +
                       "]: " + (message ? *message : std::string("null")));
  writeLine(error, " --> " + failure.uri().text() + ":" + std::to_string(failure.line()) + ":" +
                       std::to_string(failure.column()));
  renderCauses(failure, error);
}

void NativeApplicationMain::renderCauses(const core::Failure& failure, core::execution::TextWriter& error) {
  // Only compared, never dereferenced. It stops a cause that names itself after one line; two
  // causes that name each other alternate until kMaxCauses ends the loop.
  const core::Failure* previous = &failure;
  core::FailurePtr cause = failure.cause();
  for (int count = 0; cause && cause.get() != previous && count < kMaxCauses; ++count) {
    const std::optional<std::string>& message = cause->message();
    // A message such as "   " counts as none, so the frames are printed to give the reader
    // something to go by.
    bool described = message && !core::isBlank(*message);
    std::string line = "Caused by: ";
    line += cause->hostTypeName();
    if (described) {
      line += ": ";
      line += *message;
    }
    writeLine(error, line);
    if (!described) {
      const std::vector<std::string>& frames = cause->hostFrames();
      // With a limit of 12, 15 frames give 12 lines and 2 frames give 2.
      std::size_t shown = std::min<std::size_t>(kMaxCauseFrames, frames.size());
      for (std::size_t i = 0; i < shown; ++i) writeLine(error, "  at " + std::string(frameText(frames[i])));
    }
    previous = cause.get();
    cause = cause->cause();
  }
}

}  // namespace vesk::launcher
