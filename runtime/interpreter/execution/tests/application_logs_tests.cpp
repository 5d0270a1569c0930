/*
 * Checks how log records from guest code and from libraries reach one guest emitter function. A
 * test binds an emitter that journals "level|source|message" to the session, sends records through
 * the session itself or through a sink built over it, and compares the journal. With no emitter
 * bound, the sink prints to the captured error writer instead. The thread that builds the fixture
 * holds the execution lock, so a record written on another thread gets through once that thread
 * waits in the scheduler. Teardown closes the scheduler unless the test has done so.
 */
#include "runtime/interpreter/execution/application_logs.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/interpreter/execution/tests/guest_test_support.hpp"

namespace vesk::interpreter {
namespace {

using log::DependencyLogLevel;
using testing::guestFunction;
using testing::Journal;
using values::Value;

// Keeps what is printed in memory for comparison. Nothing is buffered here, so a flush is just
// counted, which lets a test see that the sink asked for one.
class CapturingWriter final : public core::execution::TextWriter {
 public:
  void write(std::string_view text) override { text_ += text; }
  void flush() override { ++flushes; }
  std::string text_;
  int flushes = 0;
};

// A fixed call stack, innermost frame first. An entry without a value stands for a frame whose
// function has no package.
class Frames final : public ActiveGuestFrames {
 public:
  explicit Frames(std::vector<std::optional<std::string>> packages) : packages_(std::move(packages)) {}
  // Stops as soon as the visitor answers false, so a search ends at the first match. The pointer
  // passed on refers into packages_, so it stays valid as long as this object does; null marks a
  // frame without a package.
  void forEach(const std::function<bool(const std::string*)>& visit) const override {
    for (const auto& package : packages_) {
      if (!visit(package ? &*package : nullptr)) return;
    }
  }

 private:
  std::vector<std::optional<std::string>> packages_;
};

// A value that is not a string turns into "<?>", so a wrongly typed argument shows up as a
// readable mismatch in the journal.
std::string text(const Value& value) { return value.isString() ? value.asString().toUtf8() : std::string("<?>"); }

struct ApplicationLogTest : ::testing::Test {
  testing::FakeState state;
  std::shared_ptr<GuestCallbackScheduler> scheduler = std::make_shared<GuestCallbackScheduler>();
  std::shared_ptr<ApplicationLogSession> session = std::make_shared<ApplicationLogSession>();
  std::shared_ptr<CapturingWriter> error = std::make_shared<CapturingWriter>();
  Journal journal;
  // Declared as the type of the emitter's first parameter. The factory in sink() expects to be
  // asked for a case of exactly this type.
  core::ir::CoreTypePtr levelType = core::ir::WellKnownTypes::anyType();

  // A test may close the scheduler itself to play the end of a run, hence the check first.
  ~ApplicationLogTest() override {
    if (!scheduler->closed()) scheduler->close();
  }

  // The guest emitter: records "level|source|message".
  Value emitter() {
    // at() throws when fewer than three arguments arrive, so a short call fails the test instead
    // of reading past the end.
    return guestFunction(
        [this](const std::vector<Value>& arguments) {
          journal.add(text(arguments.at(0)) + "|" + text(arguments.at(1)) + "|" + text(arguments.at(2)));
          return Value();
        },
        {levelType, core::ir::WellKnownTypes::anyType(), core::ir::WellKnownTypes::anyType()});
  }

  // The last argument makes the guest level value from a type and a case name. Here it answers the
  // bare name as a string, so a WARN record is journaled as "Warn".
  std::shared_ptr<ApplicationLogSink> sink() {
    return std::make_shared<ApplicationLogSink>(&state, scheduler, session, error,
                                                [this](const core::ir::CoreTypePtr& type, std::string_view caseName) {
                                                  EXPECT_EQ(type, levelType);
                                                  return Value::string(std::string(caseName));
                                                });
  }
};

TEST_F(ApplicationLogTest, GuestRecordsCarryThePackageOfTheCallingFunction) {
  session->bind(emitter(), Value::null());
  struct Case {
    std::vector<std::optional<std::string>> frames;
    std::string source;
  };
  // The source is the package of the nearest frame outside the log library that has one. In the
  // first case "std.logging" is passed over, "qorvex.cli" is taken and the outer "qorvex" does not
  // matter. In the second the frame without a package is passed over too. If no frame qualifies,
  // the source is empty.
  const std::vector<Case> cases = {
      // innermost: the log library's own function, skipped
      {{"std.logging", "qorvex.cli", "qorvex"}, "qorvex.cli"},
      {{"std.logging", std::nullopt, "qorvex.cli.pages"}, "qorvex.cli.pages"},
      {{"std.logging", std::nullopt}, ""},
      {{"std.logging"}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) {
    Frames frames(c.frames);
    session->emit(&state, Value::string("Info"), Value::string("hello"), &frames);
  }
  // A null frame list is allowed and gives the same empty source as an empty list.
  session->emit(&state, Value::string("Warn"), Value::string("no frames"), nullptr);
  EXPECT_EQ(journal.entries(),
            (std::vector<std::string>{"Info|qorvex.cli|hello", "Info|qorvex.cli.pages|hello", "Info||hello",
                                      "Info||hello", "Info||hello", "Warn||no frames"}));
}

TEST_F(ApplicationLogTest, SecondBindFailsAndTheFirstStays) {
  session->bind(emitter(), Value::null());
  Value other = guestFunction([this](const std::vector<Value>&) {
    journal.add("other");
    return Value();
  });
  // The refusal must leave the session as it was: the record emitted below still goes to the first
  // emitter, and "other" never enters the journal.
  core::FailurePtr failure = core::failureOf([&] { session->bind(other, Value::null()); });
  ASSERT_NE(dynamic_cast<const core::IllegalStateFailure*>(failure.get()), nullptr);
  EXPECT_EQ(failure->messageText(), "application logs already active");
  session->emit(&state, Value::string("Info"), Value::string("still first"), nullptr);
  EXPECT_EQ(journal.entries(), (std::vector<std::string>{"Info||still first"}));
}

TEST_F(ApplicationLogTest, LibraryLevelsEnabledBeforeAndAfterBinding) {
  auto destination = sink();
  struct Case {
    DependencyLogLevel level;
    bool unbound;
    bool bound;
  };
  // Columns are the level, the answer with no emitter bound and the answer with one. Binding
  // lowers the threshold from INFO to DEBUG, so DEBUG is the one level whose answer changes; TRACE
  // is refused both times.
  const Case cases[] = {
      {DependencyLogLevel::TRACE, false, false}, {DependencyLogLevel::DEBUG, false, true},
      {DependencyLogLevel::INFO, true, true},    {DependencyLogLevel::WARN, true, true},
      {DependencyLogLevel::ERROR, true, true},
  };
  // The same sink is asked before and after the bind, so it has to look at the session at the time
  // of the question and not when it is built.
  for (const auto& c : cases) EXPECT_EQ(destination->enabled(c.level), c.unbound) << log::enumName(c.level);
  session->bind(emitter(), Value::null());
  for (const auto& c : cases) EXPECT_EQ(destination->enabled(c.level), c.bound) << log::enumName(c.level);
}

TEST_F(ApplicationLogTest, LibraryRecordWithoutEmitterIsPrintedOnTheRunsStandardError) {
  sink()->write(DependencyLogLevel::INFO, "http.client", "connected", nullptr);
  EXPECT_EQ(error->text_, "[INFO] http.client connected\n");
  // At least one flush is required, since a record left in a buffer could be lost; the exact
  // number is left open.
  EXPECT_GE(error->flushes, 1);
  EXPECT_TRUE(journal.entries().empty());
}

TEST_F(ApplicationLogTest, LibraryRecordsReachTheEmitterWithTheirGuestLevel) {
  session->bind(emitter(), Value::null());
  auto destination = sink();
  // Five library levels map to four guest levels, with TRACE folded into "Debug". write does not
  // filter: the TRACE record arrives although enabled would answer false for that level.
  const std::pair<DependencyLogLevel, std::string> cases[] = {
      {DependencyLogLevel::ERROR, "Error"}, {DependencyLogLevel::WARN, "Warn"},   {DependencyLogLevel::INFO, "Info"},
      {DependencyLogLevel::DEBUG, "Debug"}, {DependencyLogLevel::TRACE, "Debug"},
  };
  std::vector<std::string> expected;
  for (const auto& [level, name] : cases) {
    destination->write(level, "lib", "m", nullptr);
    expected.push_back(name + "|lib|m");
  }
  EXPECT_EQ(journal.entries(), expected);
  // A bound emitter replaces the printing, so a record does not come out twice.
  EXPECT_EQ(error->text_, "");
}

TEST_F(ApplicationLogTest, FailureTraceIsAppendedToTheMessage) {
  session->bind(emitter(), Value::null());
  auto failure = std::make_shared<core::IoFailure>("socket closed");
  sink()->write(DependencyLogLevel::ERROR, "ws", "transfer failed", failure);
  ASSERT_EQ(journal.entries().size(), 1u);
  // Message and trace form one record, joined by "\r\n". A failure does not add a second journal
  // entry.
  EXPECT_EQ(journal.entries()[0], "Error|ws|transfer failed\r\n" + failure->stackTraceText());
  EXPECT_NE(journal.entries()[0].find("java.io.IOException: socket closed"), std::string::npos);
}

// A library logging on its own thread waits for the execution lock.
TEST_F(ApplicationLogTest, RecordsFromOtherThreadsWaitForTheLock) {
  session->bind(emitter(), Value::null());
  auto destination = sink();
  std::atomic<bool> written{false};
  std::thread library([&] {
    destination->write(DependencyLogLevel::WARN, "pool", "slow", nullptr);
    written = true;
  });
  // Gives the library thread time to reach the lock. If it is slower than that, the check below
  // still holds, so timing cannot make this test fail here.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(written);  // the execution thread holds the lock
  // Waiting in the scheduler gives the lock up, which lets the pending write run. Joining the
  // thread before this would hang, because it waits for a lock that this thread holds.
  scheduler->runUntil([&] { return written.load(); });
  library.join();
  EXPECT_EQ(journal.entries(), (std::vector<std::string>{"Warn|pool|slow"}));
}

TEST_F(ApplicationLogTest, WriteAfterTheRunClosedFailsAsInvokeDoes) {
  session->bind(emitter(), Value::null());
  auto destination = sink();
  // Closed after the bind, so an emitter is there to be called; the write must fail before
  // reaching it.
  scheduler->close();
  core::FailurePtr failure =
      core::failureOf([&] { destination->write(DependencyLogLevel::INFO, "late", "bye", nullptr); });
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->messageText(), "Vesk execution is closed");
  EXPECT_TRUE(journal.entries().empty());
}

TEST_F(ApplicationLogTest, CloseOutputsCallsTheBoundCloseFunctionOnly) {
  session->closeOutputs(&state);  // nothing bound: nothing to call
  Value close = guestFunction([this](const std::vector<Value>& arguments) {
    // The argument count goes into the entry, so "close/0" shows that the function was called once
    // and with no arguments.
    journal.add("close/" + std::to_string(arguments.size()));
    return Value();
  });
  session->bind(emitter(), close);
  session->closeOutputs(&state);
  EXPECT_EQ(journal.entries(), (std::vector<std::string>{"close/0"}));
}

TEST_F(ApplicationLogTest, EmitterFailurePropagatesToTheLogger) {
  session->bind(
      guestFunction([](const std::vector<Value>&) -> Value { throw core::IllegalStateFailure("output broke"); },
                    {levelType, levelType, levelType}),
      Value::null());
  // The emitter's own failure must come out unchanged on both paths, from the session directly and
  // through the sink.
  EXPECT_EQ(core::failureOf([&] {
              session->emit(&state, Value::string("Info"), Value::string("x"), nullptr);
            })->messageText(),
            "output broke");
  EXPECT_EQ(core::failureOf([&] { sink()->write(DependencyLogLevel::INFO, "lib", "x", nullptr); })->messageText(),
            "output broke");
  // The one hold left is the test thread's own as execution thread. A count of 2 would mean that
  // the sink had taken the lock again for the write and kept it after the throw.
  EXPECT_EQ(scheduler->holdCount(), 1);  // the failed write gave its hold back
}

TEST_F(ApplicationLogTest, SinkNeedsEveryPart) {
  auto factory = [](const core::ir::CoreTypePtr&, std::string_view) { return Value(); };
  // One part is null at a time and the rest are valid, so the message has to name exactly the
  // missing one.
  EXPECT_EQ(core::failureOf([&] { ApplicationLogSink(nullptr, scheduler, session, error, factory); })->messageText(),
            "state");
  EXPECT_EQ(core::failureOf([&] { ApplicationLogSink(&state, nullptr, session, error, factory); })->messageText(),
            "scheduler");
  EXPECT_EQ(core::failureOf([&] { ApplicationLogSink(&state, scheduler, nullptr, error, factory); })->messageText(),
            "session");
  EXPECT_EQ(core::failureOf([&] { ApplicationLogSink(&state, scheduler, session, nullptr, factory); })->messageText(),
            "error");
  EXPECT_EQ(core::failureOf([&] { ApplicationLogSink(&state, scheduler, session, error, nullptr); })->messageText(),
            "enumValue");
}

// Bound through the library-log bridge, as the run does around its entry.
TEST_F(ApplicationLogTest, BridgeDeliversToTheBoundSink) {
  session->bind(emitter(), Value::null());
  log::DependencyLogs::within(sink(), [] {
    // DEBUG is chosen because it is enabled only while an emitter is bound. If the bridge did not
    // ask the bound sink, the record would be skipped and the journal would stay empty.
    if (log::DependencyLogs::enabled(DependencyLogLevel::DEBUG)) {
      log::DependencyLogs::write(DependencyLogLevel::DEBUG, "db", "opened", nullptr);
    }
    return 0;
  });
  EXPECT_EQ(journal.entries(), (std::vector<std::string>{"Debug|db|opened"}));
}

}  // namespace
}  // namespace vesk::interpreter
