#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/context.hpp"
#include "runtime/core/execution/error_codes.hpp"
#include "runtime/core/execution/host_call_failures.hpp"
#include "runtime/launcher/entry/native_application_program.hpp"

namespace vesk::launcher {
namespace {

using core::execution::ExecutionContext;
using core::execution::HostValue;
using core::execution::JarBindingResultPtr;
using core::execution::JarBindingRuntime;
using core::execution::TextWriter;
using ContextPtr = std::shared_ptr<const ExecutionContext>;
using Events = std::shared_ptr<std::vector<std::string>>;

class RecordingRuntime final : public JarBindingRuntime {
 public:
  RecordingRuntime(Events events, bool failClose) : events_(std::move(events)), failClose_(failClose) {}
  void close() override {
    events_->push_back("close runtime");
    if (failClose_) throw core::IllegalStateFailure(std::string("close failed"));
  }
  JarBindingResultPtr invoke(std::string_view, std::span<const HostValue>) override {
    throw core::UnsupportedOperationFailure(std::string("no calls"));
  }

 private:
  Events events_;
  bool failClose_;
};

class RecordingTables final : public BindingLinkTables {
 public:
  RecordingTables(Events events, bool failClose) : events_(std::move(events)), failClose_(failClose) {}
  std::shared_ptr<JarBindingRuntime> closedWorld() const override {
    events_->push_back("open runtime");
    runtime = std::make_shared<RecordingRuntime>(events_, failClose_);
    return runtime;
  }
  mutable std::shared_ptr<JarBindingRuntime> runtime;

 private:
  Events events_;
  bool failClose_;
};

class FunctionBodyProgram final : public RunnableProgram {
 public:
  explicit FunctionBodyProgram(std::function<void(const ContextPtr&)> body) : body_(std::move(body)) {}
  void execute(const ContextPtr& context) const override { body_(context); }

 private:
  std::function<void(const ContextPtr&)> body_;
};

class RecordingWriter final : public TextWriter {
 public:
  explicit RecordingWriter(Events events) : events_(std::move(events)) {}
  void write(std::string_view text) override { events_->push_back("write " + std::string(text)); }
  void flush() override { events_->push_back("flush output"); }

 private:
  Events events_;
};

struct Fixture {
  Events events = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<RecordingTables> tables;
  std::shared_ptr<RecordingWriter> output = std::make_shared<RecordingWriter>(events);
  ContextPtr seen;

  NativeApplicationProgram program(std::function<void(const ContextPtr&)> body, bool failClose = false,
                                   bool windowed = true) {
    tables = std::make_shared<RecordingTables>(events, failClose);
    return NativeApplicationProgram(std::make_shared<FunctionBodyProgram>([this, body](const ContextPtr& context) {
                                      seen = context;
                                      events->push_back("run");
                                      body(context);
                                    }),
                                    tables, "qorvex.cli", windowed);
  }
};

ProcessFacts facts(std::map<std::string, std::string> environment) {
  return ProcessFacts{std::move(environment), "/usr/lib/qorvex/qorvex-cli", "/home/u/work"};
}

TEST(NativeApplicationProgram, RunsOnceWithTheContextTheLauncherBuilds) {
  Fixture f;
  NativeApplicationProgram program = f.program([](const ContextPtr& context) { context->exitCode()->store(0); });
  std::map<std::string, std::string> environment{
      {"LOCALAPPDATA", "/data"}, {"VESK_APPLICATION_EXECUTABLE", "/opt/app/Tool.exe"}, {"PATH", "/usr/bin"}};
  int status = program.execute({"--autostart", "two words"}, f.output, "/opt/app/./bin/..", facts(environment));

  EXPECT_EQ(status, 0);
  ASSERT_NE(f.seen, nullptr);
  const ExecutionContext& context = *f.seen;
  EXPECT_EQ(context.arguments(), (std::vector<std::string>{"--autostart", "two words"}));
  EXPECT_EQ(context.applicationPackage(), "qorvex.cli");
  EXPECT_EQ(context.applicationDirectory(), std::optional<std::filesystem::path>("/opt/app"));
  EXPECT_EQ(context.output().get(), f.output.get());
  EXPECT_EQ(context.jarBindingRuntime().get(), f.tables->runtime.get());
  ASSERT_NE(context.platform(), nullptr);
  EXPECT_NE(context.platform()->clock(), nullptr);
  EXPECT_NE(context.platform()->httpTransport(), nullptr);
  EXPECT_NE(context.platform()->webSocketTransport(), nullptr);
  EXPECT_NE(context.error(), nullptr);
  EXPECT_NE(context.input(), nullptr);
  std::map<std::string, std::string> expected = environment;
  expected["VESK_WINDOWED_LOG_DIRECTORY"] = "/data/Programs/Vesk/log/Tool";
  EXPECT_EQ(context.environment(), expected);
  // The binding runtime is open for exactly the run.
  EXPECT_EQ(*f.events, (std::vector<std::string>{"open runtime", "run", "flush output", "close runtime"}));
}

TEST(NativeApplicationProgram, ReturnsTheExitStatusTheRunLeftInTheContext) {
  for (int code : {0, 3, 255, -1}) {
    Fixture f;
    NativeApplicationProgram program = f.program([code](const ContextPtr& context) {
      context->output()->write("done");
      context->exitCode()->store(code);
    });
    EXPECT_EQ(program.execute({}, f.output, "/opt/app", facts({})), code);
    EXPECT_EQ(*f.events,
              (std::vector<std::string>{"open runtime", "run", "write done", "flush output", "close runtime"}));
  }
}

TEST(NativeApplicationProgram, LeavesTheProcessEnvironmentAlone) {
  ::setenv("VESK_WINDOWED_LOG_DIRECTORY", "/inherited", 1);
  ::setenv("LOCALAPPDATA", "/launcher-test-data", 1);
  Fixture f;
  NativeApplicationProgram program = f.program([](const ContextPtr&) {});
  program.execute({}, f.output, "/opt/app", ProcessFacts::current());
  const char* after = std::getenv("VESK_WINDOWED_LOG_DIRECTORY");
  std::string kept = after ? after : "";
  std::string inRun = f.seen->environment().at("VESK_WINDOWED_LOG_DIRECTORY");
  ::unsetenv("VESK_WINDOWED_LOG_DIRECTORY");
  ::unsetenv("LOCALAPPDATA");
  EXPECT_EQ(kept, "/inherited");
  EXPECT_EQ(inRun.rfind("/launcher-test-data/Programs/Vesk/log", 0), 0u) << inRun;
}

TEST(NativeApplicationProgram, AProgramThatIsNotWindowedGetsTheEnvironmentAsItIs) {
  Fixture f;
  NativeApplicationProgram program = f.program([](const ContextPtr&) {}, false, false);
  std::map<std::string, std::string> environment{{"LOCALAPPDATA", "/data"}, {"VESK_WINDOWED_LOG_DIRECTORY", "/old"}};
  program.execute({}, f.output, "/opt/app", facts(environment));
  EXPECT_EQ(f.seen->environment(), environment);
}

// The run's failure leaves execute after the runtime was closed; a failing
// close rides along as a suppressed failure and never replaces it.
TEST(NativeApplicationProgram, AFailedRunClosesTheRuntimeAndKeepsItsFailure) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    bool failClose;
    std::string expectedText;
  };
  const std::vector<Case> cases = {
      {"guest failure",
       [] {
         throw core::execution::VeskExecutionException(core::execution::RuntimeErrorCode::UNCAUGHT_EXCEPTION,
                                                       std::string("boom"), core::source::Uri("file:///m.vesk"), 1, 2,
                                                       {});
       },
       false, "dev.vesk.runtime.execution.VeskExecutionException: boom"},
      {"guest failure, close fails",
       [] {
         throw core::execution::VeskExecutionException(core::execution::RuntimeErrorCode::UNCAUGHT_EXCEPTION,
                                                       std::string("boom"), core::source::Uri("file:///m.vesk"), 1, 2,
                                                       {});
       },
       true, "dev.vesk.runtime.execution.VeskExecutionException: boom"},
      {"host failure, close fails", [] { throw core::IoFailure(std::string("disk")); }, true,
       "java.io.IOException: disk"},
      {"foreign failure, close fails", [] { throw std::runtime_error("library"); }, true,
       "java.lang.RuntimeException: library"},
  };
  for (const Case& c : cases) {
    Fixture f;
    NativeApplicationProgram program = f.program([&c](const ContextPtr&) { c.fail(); }, c.failClose);
    core::FailurePtr failure;
    bool guest = false;
    try {
      program.execute({}, f.output, "/opt/app", facts({}));
    } catch (const core::execution::VeskExecutionException&) {
      guest = true;
      failure = core::currentFailure();
    } catch (...) {
      failure = core::currentFailure();
    }
    ASSERT_NE(failure, nullptr) << c.name;
    EXPECT_EQ(guest, std::string(c.name).rfind("guest", 0) == 0) << c.name;
    EXPECT_EQ(failure->toString(), c.expectedText) << c.name;
    EXPECT_EQ(f.events->back(), "close runtime") << c.name;
    if (c.failClose) {
      ASSERT_EQ(failure->suppressed().size(), 1u) << c.name;
      EXPECT_EQ(failure->suppressed()[0]->toString(), "java.lang.IllegalStateException: close failed") << c.name;
    } else {
      EXPECT_TRUE(failure->suppressed().empty()) << c.name;
    }
  }
}

TEST(NativeApplicationProgram, ASetUpFailureAlsoClosesTheRuntime) {
  Fixture f;
  NativeApplicationProgram program = f.program([](const ContextPtr&) {});
  // An absent output writer is refused when the context is built.
  try {
    program.execute({}, nullptr, "/opt/app", facts({}));
    FAIL() << "no failure";
  } catch (const core::NullPointerFailure& failure) {
    EXPECT_EQ(failure.messageText(), "output");
  }
  EXPECT_EQ(*f.events, (std::vector<std::string>{"open runtime", "close runtime"}));
}

TEST(NativeApplicationProgram, RecordRefusesAbsentPartsAndComparesByItsComponents) {
  auto executable = std::make_shared<FunctionBodyProgram>([](const ContextPtr&) {});
  Events events = std::make_shared<std::vector<std::string>>();
  auto tables = std::make_shared<RecordingTables>(events, false);
  try {
    NativeApplicationProgram(nullptr, nullptr, "qorvex.cli", true);
    FAIL() << "no failure";
  } catch (const core::NullPointerFailure& failure) {
    EXPECT_EQ(failure.messageText(), "executable");
  }
  try {
    NativeApplicationProgram(executable, nullptr, "qorvex.cli", true);
    FAIL() << "no failure";
  } catch (const core::NullPointerFailure& failure) {
    EXPECT_EQ(failure.messageText(), "linkTables");
  }
  NativeApplicationProgram a(executable, tables, "qorvex.cli", true);
  NativeApplicationProgram b(executable, tables, "qorvex.cli", true);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());
  EXPECT_NE(a, NativeApplicationProgram(executable, tables, "qorvex.cli", false));
  EXPECT_NE(a, NativeApplicationProgram(std::make_shared<FunctionBodyProgram>([](const ContextPtr&) {}), tables,
                                        "qorvex.cli", true));
  EXPECT_EQ(a.toString(), "NativeApplicationProgram[executable=" + executable->toString() +
                              ", linkTables=" + tables->toString() + ", packageName=qorvex.cli, windowed=true]");
  EXPECT_EQ(executable->toString().rfind("RunnableProgram@", 0), 0u);
}

}  // namespace
}  // namespace vesk::launcher
