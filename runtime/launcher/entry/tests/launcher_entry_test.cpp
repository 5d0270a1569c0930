/*
 * Checks the failure report and its cause lines in memory, and the whole process entry in child
 * processes, because main does not return. The in-memory tests build failures with guestFailure,
 * chain and framesNamed, render them into a CapturingWriter and compare the exact text. The
 * process tests pass a function to runEntry, which forks, runs it as the guest program and hands
 * back the exit status and the texts of both output streams.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/context.hpp"
#include "runtime/core/execution/error_codes.hpp"
#include "runtime/launcher/entry/native_application_main.hpp"

namespace vesk::launcher {
namespace {

using core::execution::ExecutionContext;
using core::execution::RuntimeErrorCode;
using core::execution::VeskExecutionException;
using ContextPtr = std::shared_ptr<const ExecutionContext>;

// Keeps what is written in one string. flush has nothing to do, because write appends at once.
class CapturingWriter final : public core::execution::TextWriter {
 public:
  void write(std::string_view text) override { text_ += text; }
  void flush() override {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// A chain of `count` causes, the outermost first, made with `make`.
core::FailurePtr chain(int count, const std::function<core::FailurePtr(int, core::FailurePtr)>& make) {
  core::FailurePtr cause;
  // Builds from the inside out, since a cause must exist before the failure that holds it. A count
  // of 3 makes number 2 without a cause, then 1 around it, then 0 around that; a count of 0 gives
  // null.
  for (int i = count - 1; i >= 0; --i) cause = make(i, cause);
  return cause;
}

// The position 12, 5 and the address of the source come back in the expected reports as
// "main.vesk:12:5", so they change together.
VeskExecutionException guestFailure(std::optional<std::string> message, core::FailurePtr cause) {
  return VeskExecutionException(RuntimeErrorCode::UNCAUGHT_EXCEPTION, std::move(message),
                                core::source::Uri("file:///app/qorvex/cli/main.vesk"), 12, 5, {}, std::move(cause));
}

std::vector<std::string> framesNamed(int count) {
  std::vector<std::string> frames;
  // The frames begin with "at ", the form in which host frames are kept, so the tests also see
  // that the prefix is not printed twice.
  for (int i = 0; i < count; ++i) frames.push_back("at f" + std::to_string(i) + "(x.cpp:" + std::to_string(i) + ")");
  return frames;
}

// Ends each part with a newline, the last one too, as writeLine does for each line of a report.
std::string lines(const std::vector<std::string>& parts) {
  std::string text;
  for (const auto& part : parts) text += part + "\n";
  return text;
}

TEST(NativeApplicationMain, RenderCausesStopsAfterEightCauses) {
  // Ten causes are two more than the limit, so "cause 8" and "cause 9" must be missing from the
  // output.
  core::FailurePtr causes = chain(10, [](int i, core::FailurePtr next) -> core::FailurePtr {
    return std::make_shared<core::IoFailure>("cause " + std::to_string(i), next);
  });
  CapturingWriter out;
  NativeApplicationMain::renderCauses(guestFailure("top", causes), out);
  std::vector<std::string> expected;
  // The 8 is written out instead of taken from kMaxCauses, so a changed limit makes this test
  // fail.
  for (int i = 0; i < 8; ++i) expected.push_back("Caused by: java.io.IOException: cause " + std::to_string(i));
  EXPECT_EQ(out.text(), lines(expected));
}

TEST(NativeApplicationMain, RenderCausesPrintsFramesOnlyForCausesWithoutAMessage) {
  struct Case {
    const char* name;
    std::optional<std::string> message;
    int frames;
    std::string expected;
  };
  std::vector<std::string> twelve;
  // The lines f0 to f11 that remain of the 15 frames given in the first case.
  for (int i = 0; i < 12; ++i) twelve.push_back("  at f" + std::to_string(i) + "(x.cpp:" + std::to_string(i) + ")");
  std::vector<std::string> blankLines{"Caused by: java.lang.IllegalStateException"};
  blankLines.insert(blankLines.end(), twelve.begin(), twelve.end());
  // A blank, an absent and an empty message must all lead to frames, as far as there are some. The
  // last case has 15 frames as well, to show that a real message keeps them out.
  const std::vector<Case> cases = {
      {"blank message, many frames", std::string("   "), 15, lines(blankLines)},
      {"absent message, two frames", std::nullopt, 2,
       lines({"Caused by: java.lang.IllegalStateException", "  at f0(x.cpp:0)", "  at f1(x.cpp:1)"})},
      {"empty message, no frames", std::string(""), 0, lines({"Caused by: java.lang.IllegalStateException"})},
      {"message", std::string("broken"), 15, lines({"Caused by: java.lang.IllegalStateException: broken"})},
  };
  for (const Case& c : cases) {
    auto cause = std::make_shared<core::IllegalStateFailure>(c.message);
    // Sets known frames, so the expected text does not depend on where the failure was made.
    cause->setHostFrames(framesNamed(c.frames));
    CapturingWriter out;
    NativeApplicationMain::renderCauses(guestFailure("top", cause), out);
    EXPECT_EQ(out.text(), c.expected) << c.name;
  }
  // A failure without a cause prints nothing at all, not even an empty line.
  CapturingWriter none;
  NativeApplicationMain::renderCauses(guestFailure("top", nullptr), none);
  EXPECT_EQ(none.text(), "");
}

TEST(NativeApplicationMain, ReportNamesCodeMessageAndPosition) {
  CapturingWriter out;
  NativeApplicationMain::report(guestFailure("Unhandled failure", std::make_shared<core::IoFailure>("disk full")), out);
  EXPECT_EQ(out.text(),
            lines({"error[VESK-RUNTIME-0007]: Unhandled failure", " --> file:///app/qorvex/cli/main.vesk:12:5",
                   "Caused by: java.io.IOException: disk full"}));

  // An absent message is printed as the word "null", the line -1 and the column 0 appear as they
  // are, and without a cause the report ends after two lines.
  CapturingWriter absent;
  NativeApplicationMain::report(VeskExecutionException(RuntimeErrorCode::DIVISION_BY_ZERO, std::nullopt,
                                                       core::source::Uri("stdlib:/m"), -1, 0, {}),
                                absent);
  EXPECT_EQ(absent.text(), lines({"error[VESK-RUNTIME-0004]: null", " --> stdlib:/m:-1:0"}));
}

// ---- The whole entry, in a child process.

class FunctionProgram final : public RunnableProgram {
 public:
  // Lets a test give the guest program as a plain function. It does not flush the context's output
  // itself, so text that arrives in the file was flushed by NativeApplicationProgram::execute.
  explicit FunctionProgram(std::function<void(const ContextPtr&)> body) : body_(std::move(body)) {}
  void execute(const ContextPtr& context) const override { body_(context); }

 private:
  std::function<void(const ContextPtr&)> body_;
};

struct ChildResult {
  int status = -1;  // the exit status, or -1 when the child did not exit on its own
  std::string output;
  std::string error;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the process entry over `body` in a child process whose standard
// output and error go to files.
ChildResult runEntry(std::function<void(const ContextPtr&)> body, std::vector<std::string> arguments = {}) {
  // mkdtemp writes the final name over the X characters, so this has to be an array that can be
  // changed.
  char directory[] = "/tmp/launcher-entry-XXXXXX";
  // The result then has status -1, which no case expects, so the test fails instead of passing
  // unnoticed.
  if (::mkdtemp(directory) == nullptr) return {};
  std::string outPath = std::string(directory) + "/out";
  std::string errPath = std::string(directory) + "/err";
  // fork copies text still waiting in the C streams, and the child's own fflush would write it a
  // second time.
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child == 0) {
    // Files are opened and the environment is changed in the child only, so the test process keeps
    // its own streams and variables. Both must happen before main, which copies the environment
    // and writes to descriptors 1 and 2.
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::setenv("LOCALAPPDATA", directory, 1);
    // The program is windowed, so the run also goes through the branch of runEnvironment that
    // looks for a log folder.
    NativeApplicationProgram program(std::make_shared<FunctionProgram>(std::move(body)),
                                     std::make_shared<NoHostLinks>(), "qorvex.cli", true);
    // Does not return, so the child never reaches the parent's code below.
    NativeApplicationMain::main(program, std::move(arguments));
  }
  ChildResult result;
  int waitStatus = 0;
  // A failed fork gives -1 and is not waited for. A child ended by a signal, as by abort, fails
  // WIFEXITED and leaves the status at -1, so an abort cannot be mistaken for status 1.
  if (child > 0 && ::waitpid(child, &waitStatus, 0) == child && WIFEXITED(waitStatus)) {
    result.status = WEXITSTATUS(waitStatus);
  }
  // Read after the wait, when the child can write no more, and before the folder is removed.
  result.output = readFile(outPath);
  result.error = readFile(errPath);
  std::filesystem::remove_all(directory);
  return result;
}

TEST(NativeApplicationMainProcess, ExitStatusFollowsTheRun) {
  struct Case {
    const char* name;
    std::function<void(const ContextPtr&)> body;
    int status;
    std::string output;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"ordinary end",
       [](const ContextPtr& context) {
         for (const auto& argument : context->arguments()) context->output()->write(argument + "\n");
       },
       0, "--autostart\nx y\n", ""},
      {"status set by the run", [](const ContextPtr& context) { context->exitCode()->store(3); }, 3, "", ""},
      {"output is flushed before the end",
       [](const ContextPtr& context) {
         // There is no newline and no flush in the body, so the text arrives only if the end of
         // the run flushes both writers.
         context->output()->write("partial line");
         context->error()->write("to error");
         context->exitCode()->store(4);
       },
       4, "partial line", "to error"},
      {"guest failure",
       [](const ContextPtr&) {
         // The two nested causes give two "Caused by" lines, the outer one first. Both have
         // messages, so no frames follow.
         throw guestFailure("Unhandled failure",
                            std::make_shared<core::InvalidArgumentFailure>(
                                std::string("bad value"), std::make_shared<core::IoFailure>(std::string("disk"))));
       },
       1, "",
       lines({"error[VESK-RUNTIME-0007]: Unhandled failure", " --> file:///app/qorvex/cli/main.vesk:12:5",
              "Caused by: java.lang.IllegalArgumentException: bad value", "Caused by: java.io.IOException: disk"})},
  };
  for (const Case& c : cases) {
    // Each case gets the same arguments, though only the first prints them. "x y" must arrive as
    // one argument and not be split at the space.
    ChildResult result = runEntry(c.body, {"--autostart", "x y"});
    EXPECT_EQ(result.status, c.status) << c.name;
    EXPECT_EQ(result.output, c.output) << c.name;
    EXPECT_EQ(result.error, c.error) << c.name;
  }
}

// Failures that are not guest failures end the process with 1, reported the
// way an uncaught failure is, and never through an abort.
TEST(NativeApplicationMainProcess, OtherFailuresEndWithStatusOne) {
  struct Case {
    const char* name;
    std::function<void(const ContextPtr&)> body;
    std::string reported;
  };
  // The first two failures travel through execute to the outer catch in run; the second is no core
  // failure and is converted on the way. The third leaves the function of a thread, which calls
  // std::terminate, so the terminate handler ends the process while join is still waiting.
  const std::vector<Case> cases = {
      {"host failure", [](const ContextPtr&) { throw core::IllegalStateFailure(std::string("broken")); },
       "java.lang.IllegalStateException: broken"},
      {"foreign failure", [](const ContextPtr&) { throw std::runtime_error("library said no"); },
       "java.lang.RuntimeException: library said no"},
      {"failure that reaches std::terminate",
       [](const ContextPtr&) { std::thread([] { throw core::IoFailure(std::string("lost")); }).join(); },
       "java.io.IOException: lost"},
  };
  for (const Case& c : cases) {
    ChildResult result = runEntry(c.body);
    EXPECT_EQ(result.status, 1) << c.name;
    // With the start position 0, rfind finds the text only at the very beginning. The rest of the
    // report is left open except for the type and message checked next.
    EXPECT_EQ(result.error.rfind("Exception in thread \"", 0), 0u) << c.name << ": " << result.error;
    EXPECT_NE(result.error.find(c.reported), std::string::npos) << c.name << ": " << result.error;
  }
}

// A thread still running at the end must not be able to break the exit: a
// joinable std::thread left in a static would end the process with
// std::terminate during static destruction.
TEST(NativeApplicationMainProcess, EndsWithoutStaticDestruction) {
  ChildResult result = runEntry([](const ContextPtr& context) {
    // Static, so it is not destroyed when the function returns, and still joinable when the
    // process ends. The sleep of an hour far outlasts the test, so an exit that waited for this
    // thread would show as a hang.
    static std::thread blocked([] { std::this_thread::sleep_for(std::chrono::hours(1)); });
    context->output()->write("left running\n");
  });
  // A call to std::terminate would show here as status 1 with a message on standard error.
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "left running\n");
  EXPECT_EQ(result.error, "");
}

}  // namespace
}  // namespace vesk::launcher
