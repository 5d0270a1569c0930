/*
 * Checks how log calls made by libraries travel: a logger fetched by name from
 * DependencyLogProvider formats the message and hands it to the destination bound by
 * DependencyLogs::within, or prints it to standard error when none is bound. RecordingDestination
 * keeps what arrives and StandardErrorCapture what is printed. A binding lasts for the callback on
 * its own thread, so the tests log inside the callback and read the events after it. The provider
 * and descriptor 2 belong to the whole process, so loggers outlive a test and a capture takes in
 * the output of other threads too.
 */
#include <gtest/gtest.h>

#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/log/dependency_logs.hpp"

namespace vesk::log {
namespace {

using Level = DependencyLogLevel;

// One recorded call. The texts are owned copies because write() receives views, which may end with
// the call; failure is null when the event carried none.
struct Event {
  Level level;
  std::string logger;
  std::string message;
  core::FailurePtr failure;
};

// A destination like the run's sink once the guest log has started: every
// level but TRACE.
class RecordingDestination final : public DependencyLogs::Destination {
 public:
  explicit RecordingDestination(std::set<Level> levels = {Level::DEBUG, Level::INFO, Level::WARN, Level::ERROR})
      : levels_(std::move(levels)) {}

  bool enabled(Level level) override { return levels_.count(level) > 0; }
  void write(Level level, std::string_view logger, std::string_view message, const core::FailurePtr& failure) override {
    // Guards only the append, since several threads may log at once. The tests read events without
    // the lock, after the callback has returned and its threads are joined.
    std::lock_guard guard(lock_);
    events.push_back({level, std::string(logger), std::string(message), failure});
  }

  std::vector<Event> events;

 private:
  std::mutex lock_;
  std::set<Level> levels_;
};

// Collects what is written to descriptor 2 while it lives.
class StandardErrorCapture {
 public:
  StandardErrorCapture() {
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_ = ::dup(2);
    ::dup2(::fileno(file_), 2);
  }
  ~StandardErrorCapture() { finish(); }

  std::string finish() {
    // A null file_ marks a finished capture, so the destructor's call after an explicit finish()
    // neither restores nor closes anything twice.
    if (!file_) return text_;
    // Flushed before the restore; later it would land in the real standard error instead of the
    // file.
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    // The duplicated descriptors share one file offset, which the captured writes have left at the
    // end, so reading has to start over from the beginning.
    std::rewind(file_);
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file_)) > 0;) text_.append(chunk, n);
    std::fclose(file_);
    file_ = nullptr;
    return text_;
  }

 private:
  std::FILE* file_ = nullptr;
  int saved_ = -1;
  std::string text_;
};

std::shared_ptr<DependencyLogProvider::DependencyLogger> logger(std::string_view name) {
  return DependencyLogProvider::instance().getLogger(name);
}

TEST(DependencyLogLevelTest, NamesAndValuesAreTheFacadesOwn) {
  struct Case {
    Level level;
    const char* name;
    int value;
  };
  const Case cases[] = {{Level::TRACE, "TRACE", 0},
                        {Level::DEBUG, "DEBUG", 10},
                        {Level::INFO, "INFO", 20},
                        {Level::WARN, "WARN", 30},
                        {Level::ERROR, "ERROR", 40}};
  for (const auto& c : cases) {
    EXPECT_EQ(enumName(c.level), c.name);
    EXPECT_EQ(levelValue(c.level), c.value);
  }
}

TEST(DependencyLogsTest, WithoutADestinationOnlyWarnAndErrorAreEnabled) {
  ASSERT_EQ(DependencyLogs::bound(), nullptr);
  for (Level level : kDependencyLogLevels) {
    EXPECT_EQ(DependencyLogs::enabled(level), level == Level::WARN || level == Level::ERROR) << enumName(level);
  }
  auto log = logger("lib.quiet");
  EXPECT_FALSE(log->isInfoEnabled());
  EXPECT_TRUE(log->isWarnEnabled());
}

TEST(DependencyLogsTest, WithoutADestinationWarnAndErrorPrintToStandardError) {
  auto log = logger("lib.transport");
  StandardErrorCapture capture;
  log->info("dropped {}", 1);
  log->debug("dropped too");
  log->warn("slow {} after {} ms", "peer", 250);
  log->error("failed");
  // There is no level above ERROR here, so critical is printed as ERROR.
  log->critical("very bad");
  EXPECT_EQ(capture.finish(),
            "[WARN] lib.transport slow peer after 250 ms\n"
            "[ERROR] lib.transport failed\n"
            "[ERROR] lib.transport very bad\n");
}

TEST(DependencyLogsTest, WithoutADestinationAFailurePrintsItsStackTraceAfterTheLine) {
  // The original stays here while clones are logged; the expected text is taken from it, so a
  // clone has to render the same stack trace. The INFO event must print neither line nor trace.
  core::IoFailure failure(std::string("connection reset"));
  StandardErrorCapture capture;
  logger("lib.server")->logEvent(Level::ERROR, "request failed", failure.clone());
  logger("lib.server")->logEvent(Level::INFO, "not printed", failure.clone());
  EXPECT_EQ(capture.finish(), "[ERROR] lib.server request failed\n" + failure.stackTraceText());
}

TEST(DependencyLogsTest, ABoundDestinationDecidesAndReceivesFormattedEvents) {
  auto destination = std::make_shared<RecordingDestination>();
  auto log = logger("lib.framework");
  // Kept by pointer so that the last check can compare identity: the destination must receive this
  // very object, not a copy.
  auto failure = std::make_shared<core::IllegalStateFailure>(std::string("bad state"));
  StandardErrorCapture capture;
  DependencyLogs::within(destination, [&] {
    EXPECT_FALSE(log->isTraceEnabled());
    EXPECT_TRUE(log->isDebugEnabled());
    log->trace("never");
    log->debug("route {} bound to {}", "/v1", 8080);
    log->warn("careful");
    log->logEvent(Level::ERROR, "with failure", failure);
  });
  EXPECT_EQ(capture.finish(), "");
  ASSERT_EQ(destination->events.size(), 3u);
  EXPECT_EQ(destination->events[0].level, Level::DEBUG);
  EXPECT_EQ(destination->events[0].logger, "lib.framework");
  EXPECT_EQ(destination->events[0].message, "route /v1 bound to 8080");
  EXPECT_EQ(destination->events[0].failure, nullptr);
  EXPECT_EQ(destination->events[1].level, Level::WARN);
  EXPECT_EQ(destination->events[2].failure, failure);
}

TEST(DependencyLogsTest, ADestinationThatRefusesALevelGetsNothingAtThatLevel) {
  // Like the run's sink before the guest log has started: INFO and above.
  auto destination = std::make_shared<RecordingDestination>(std::set<Level>{Level::INFO, Level::WARN, Level::ERROR});
  auto log = logger("lib.early");
  DependencyLogs::within(destination, [&] {
    log->debug("dropped");
    log->info("kept");
  });
  ASSERT_EQ(destination->events.size(), 1u);
  EXPECT_EQ(destination->events[0].message, "kept");
}

TEST(DependencyLogsTest, WithinAnswersTheResultAndRestoresTheOuterBinding) {
  auto outer = std::make_shared<RecordingDestination>();
  auto inner = std::make_shared<RecordingDestination>();
  auto log = logger("lib.nested");
  int result = DependencyLogs::within(outer, [&] {
    log->info("outer 1");
    // The inner binding replaces the outer one instead of adding to it: this event reaches inner
    // alone, and outer is bound again on return.
    DependencyLogs::within(inner, [&] { log->info("inner"); });
    EXPECT_EQ(DependencyLogs::bound(), outer);
    // Leaving by an exception must restore the outer binding as well. If it did not, "outer 2"
    // would reach inner and both counts at the end would be wrong.
    auto failure = core::failureOf(
        [&] { DependencyLogs::within(inner, [&]() -> int { throw core::IllegalStateFailure(std::string("boom")); }); });
    EXPECT_NE(failure, nullptr);
    log->info("outer 2");
    return 42;
  });
  EXPECT_EQ(result, 42);
  EXPECT_EQ(DependencyLogs::bound(), nullptr);
  ASSERT_EQ(outer->events.size(), 2u);
  EXPECT_EQ(outer->events[1].message, "outer 2");
  ASSERT_EQ(inner->events.size(), 1u);
  EXPECT_EQ(inner->events[0].message, "inner");
}

TEST(DependencyLogsTest, ANullDestinationIsRefused) {
  auto failure = core::failureOf([] { DependencyLogs::within(nullptr, [] {}); });
  ASSERT_NE(failure, nullptr);
  EXPECT_NE(dynamic_cast<const core::NullPointerFailure*>(failure.get()), nullptr);
  EXPECT_EQ(failure->messageText(), "destination");
}

TEST(DependencyLogsTest, TheBindingBelongsToTheCallTreeNotToOtherThreads) {
  auto destination = std::make_shared<RecordingDestination>();
  auto log = logger("lib.threads");
  std::string printed;
  DependencyLogs::within(destination, [&] {
    // A library thread the run did not bind sees no destination.
    StandardErrorCapture capture;
    // Joined before finish() puts standard error back, or the warning could miss the capture.
    std::thread([&] {
      EXPECT_EQ(DependencyLogs::bound(), nullptr);
      log->info("unbound info");
      log->warn("unbound warn");
    }).join();
    printed = capture.finish();
    // A worker that takes the binding along reaches the destination.
    auto carried = DependencyLogs::bound();
    // The worker binds the destination again on its own thread. DEBUG shows that it worked, since
    // without a binding that level is dropped.
    std::thread([&] { DependencyLogs::within(carried, [&] { log->debug("carried"); }); }).join();
  });
  EXPECT_EQ(printed, "[WARN] lib.threads unbound warn\n");
  ASSERT_EQ(destination->events.size(), 1u);
  EXPECT_EQ(destination->events[0].message, "carried");
}

TEST(DependencyLogProviderTest, OneLoggerPerNameAlsoUnderConcurrentRequests) {
  EXPECT_EQ(logger("lib.same"), logger("lib.same"));
  EXPECT_NE(logger("lib.same"), logger("lib.other"));
  EXPECT_EQ(logger("lib.same")->name(), "lib.same");

  // Sized up front so that each thread fills its own element without a lock and no growth moves
  // the elements meanwhile.
  std::vector<std::shared_ptr<DependencyLogProvider::DependencyLogger>> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] { seen[i] = logger("lib.raced"); });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& each : seen) EXPECT_EQ(each, seen[0]);
  // Cloning by name answers the logger registered under that name, not a new object, so identity
  // per name holds here too.
  EXPECT_EQ(logger("lib.same")->clone("lib.raced"), seen[0]);
}

TEST(DependencyLogProviderTest, InstalledDefaultLoggerBridgesSpdlogsFreeFunctions) {
  // Replaces spdlog's process-wide default logger, which spdlog::info uses; it stays in place for
  // tests that run later in this process.
  DependencyLogProvider::instance().install();
  auto destination = std::make_shared<RecordingDestination>();
  DependencyLogs::within(destination, [&] { spdlog::info("free {}", "function"); });
  ASSERT_EQ(destination->events.size(), 1u);
  EXPECT_EQ(destination->events[0].level, Level::INFO);
  EXPECT_EQ(destination->events[0].logger, "");
  EXPECT_EQ(destination->events[0].message, "free function");
}

}  // namespace
}  // namespace vesk::log
