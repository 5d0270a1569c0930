/*
 * Checks the console and application operations by calling them from the standard registry within
 * a run built for the test. ApplicationRun joins a context, two recording writers and an execution
 * state, and each test makes its own, so events and exit codes do not carry over. Failures thrown
 * into the guest come back as GuestRejection, through RejectingValues.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/interpreter/intrinsics/testing/intrinsic_test_support.hpp"
#include "runtime/interpreter/program/execution_state.hpp"

namespace vesk::interpreter::testing {
namespace {

using core::execution::ExecutionContext;

using Values = RejectingValues;

// Records what reaches it; once told to fail, it reports a failure from then on.
class RecordingWriter final : public core::execution::TextWriter {
 public:
  void write(std::string_view text) override { events.push_back("write " + std::string(text)); }
  void flush() override { events.push_back("flush"); }
  bool checkError() override {
    // The question is recorded as well, so a test can tell that it comes after the flush.
    events.push_back("check");
    return failed;
  }
  std::vector<std::string> events;
  bool failed = false;
};

struct ApplicationRun {
  ApplicationRun() {
    ExecutionContext::Builder builder;
    builder.output(output).error(error).applicationPackage("qorvex.cli");
    context = builder.build();
    state = std::make_unique<ExecutionState>(context, nullptr, std::make_shared<const Values>(),
                                             ResourceScope::create(), scheduler, std::make_shared<ExecutionContexts>(),
                                             std::make_shared<ApplicationLogSession>());
  }
  // Runs before the members are destroyed, so the scheduler is closed while the state and context
  // still exist.
  ~ApplicationRun() { scheduler->close(); }

  Value call(IntrinsicId id, const std::vector<Value>& arguments = {}) const {
    return testing::call(id, Value(), arguments, nullptr, state.get());
  }

  // The order of the members matters: the writers and the scheduler are initialized before the
  // constructor's body uses them, and destruction runs in reverse, so the state goes first.
  std::shared_ptr<RecordingWriter> output = std::make_shared<RecordingWriter>();
  std::shared_ptr<RecordingWriter> error = std::make_shared<RecordingWriter>();
  std::shared_ptr<GuestCallbackScheduler> scheduler = std::make_shared<GuestCallbackScheduler>();
  std::shared_ptr<const ExecutionContext> context;
  std::unique_ptr<ExecutionState> state;
};

TEST(ConsoleWrite, WritesFlushesThenAsksTheChosenWriter) {
  ApplicationRun run;
  // The second argument chooses the writer: false for output, true for error.
  run.call(IntrinsicId::CONSOLE_WRITE, {text(""), Value::boolean(false)});
  run.call(IntrinsicId::CONSOLE_WRITE, {Value::null(), Value::boolean(true)});
  // An empty text still flushes; no line end is added.
  EXPECT_EQ(run.output->events, (std::vector<std::string>{"write ", "flush", "check"}));
  // A null text is written as the word null. Comparing whole lists also shows that neither call
  // reached the other's writer.
  EXPECT_EQ(run.error->events, (std::vector<std::string>{"write null", "flush", "check"}));
}

TEST(ConsoleWrite, AFailedWriterFailsEveryWriteWithOneMessage) {
  ApplicationRun run;
  run.output->failed = true;
  run.error->failed = true;
  // Output is tried twice to show that a later write fails as well; the error writer then gives
  // the same message, although it names standard output.
  for (bool error : {false, false, true}) {
    SCOPED_TRACE(error);
    try {
      run.call(IntrinsicId::CONSOLE_WRITE, {text("x"), Value::boolean(error)});
      ADD_FAILURE() << "the write succeeded";
    } catch (const GuestRejection& rejection) {
      EXPECT_EQ(rejection.messageText(), "standard output write failed");
    }
  }
}

TEST(ApplicationIntrinsics, AnswerFromTheRunsContextAndStoreTheExitCode) {
  ApplicationRun run;
  EXPECT_EQ(run.call(IntrinsicId::APPLICATION_PACKAGE).asString().toUtf8(), "qorvex.cli");
  EXPECT_EQ(run.call(IntrinsicId::APPLICATION_WORKING_DIRECTORY).asString().toUtf8(),
            run.context->workingDirectory().string());
  // The builder was given no debug setting, so this checks the default.
  EXPECT_FALSE(run.call(IntrinsicId::APPLICATION_LOG_DEBUG).asBoolean());
  run.call(IntrinsicId::APPLICATION_EXIT_CODE, {Value::integer(255)});
  // Read back through the context, not through the call's result, which shows that the operation
  // stored the code where the host can see it.
  EXPECT_EQ(run.context->exitCode()->load(), 255);
}

}  // namespace
}  // namespace vesk::interpreter::testing
