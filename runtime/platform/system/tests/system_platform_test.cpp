/*
 * Checks the platform builder and the parts it produces through their public interface. Injected
 * instant sources make the clock's arithmetic and failure translation repeatable, while default
 * platforms are compared with the real clock and with each other. Missing components are expected
 * to fail with the component's name as the message.
 */
#include "runtime/platform/system/system_platform.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace vesk::platform {
namespace {

using namespace std::chrono_literals;
using core::execution::PlatformTimeException;
using core::execution::TimeFailure;
using core::execution::TimeOperation;

// The shared pointers are compared by address, and both platforms stay alive throughout, so equal
// addresses could only mean a shared part.
TEST(JdkSystemPlatform, StandardPlatformsAreDistinctAndStable) {
  auto first = JdkSystemPlatform::standard();
  auto second = JdkSystemPlatform::standard();
  EXPECT_NE(first->httpTransport(), second->httpTransport());
  EXPECT_NE(first->webSocketTransport(), second->webSocketTransport());
  EXPECT_NE(first->clock(), second->clock());
  EXPECT_EQ(first->httpTransport(), first->httpTransport());
  EXPECT_EQ(first->webSocketTransport(), first->webSocketTransport());
  EXPECT_EQ(first->clock(), first->clock());
  EXPECT_TRUE(first->fileSystem()->workingDirectory().is_absolute());
}

TEST(JdkSystemPlatform, ClockReadsTheWallClockInUtc) {
  auto before = std::chrono::system_clock::now();
  auto now = JdkSystemPlatform::standard()->clock()->now();
  auto after = std::chrono::system_clock::now();
  // Both bounds are cut to whole seconds like epochSecond(), so the comparison holds even when a
  // second ends between the readings.
  auto seconds = [](auto tp) {
    return std::chrono::duration_cast<std::chrono::seconds>(tp.time_since_epoch()).count();
  };
  EXPECT_GE(now.epochSecond(), seconds(before));
  EXPECT_LE(now.epochSecond(), seconds(after));
  EXPECT_GE(now.nanosecond(), 0);
  EXPECT_LE(now.nanosecond(), 999'999'999);
}

TEST(JdkSystemPlatform, ClockSplitsInstantsBeforeTheEpoch) {
  // -1500 ms lies between two seconds: it must read as -2 s plus 500'000'000 ns, not as -1 s with
  // a negative rest.
  auto platform =
      JdkSystemPlatform::Builder().clock([] { return std::chrono::system_clock::time_point(-1500ms); }).build();
  auto now = platform->clock()->now();
  EXPECT_EQ(now.epochSecond(), -2);
  EXPECT_EQ(now.nanosecond(), 500'000'000);
}

TEST(JdkSystemPlatform, ClockFailuresBecomeTimeFailures) {
  struct Case {
    InstantSource source;
    std::string message;
  };
  const std::vector<Case> cases = {
      {[]() -> std::chrono::system_clock::time_point { throw DateTimeFailure(std::string("no time")); }, "no time"},
      {[]() -> std::chrono::system_clock::time_point { throw DateTimeFailure(); }, "CLOCK_UNAVAILABLE"},
  };
  for (const auto& c : cases) {
    auto platform = JdkSystemPlatform::Builder().clock(c.source).build();
    try {
      platform->clock()->now();
      // FAIL returns from the whole test, so the remaining cases and the check after the loop are
      // skipped.
      FAIL() << "the clock did not fail";
    } catch (const PlatformTimeException& failure) {
      EXPECT_EQ(failure.operation(), TimeOperation::NOW);
      EXPECT_EQ(failure.failure(), TimeFailure::CLOCK_UNAVAILABLE);
      EXPECT_EQ(failure.messageText(), c.message);
      // The cast succeeds only if the cause kept its concrete type when now() cloned it.
      EXPECT_NE(dynamic_cast<const DateTimeFailure*>(failure.cause().get()), nullptr);
    }
  }
  // Any other failure of the source passes unchanged.
  auto platform = JdkSystemPlatform::Builder()
                      .clock([]() -> std::chrono::system_clock::time_point {
                        throw core::IllegalStateFailure(std::string("other"));
                      })
                      .build();
  EXPECT_THROW(platform->clock()->now(), core::IllegalStateFailure);
}

TEST(JdkSystemPlatform, RequiredComponents) {
  // Only a NullPointerFailure is caught; another kind escapes and fails the test, and a body that
  // completes yields a text no expectation matches.
  auto messageOf = [](auto&& body) -> std::string {
    try {
      body();
    } catch (const core::NullPointerFailure& failure) {
      return failure.messageText();
    }
    return "<no failure>";
  };
  EXPECT_EQ(messageOf([] { JdkSystemPlatform::Builder().clock(InstantSource()).build(); }), "clock");
  EXPECT_EQ(messageOf([] { JdkSystemPlatform::Builder().clientFactory(HttpClientFactory()).build(); }),
            "clientFactory");
  // The braces make an empty path, which the setter keeps empty, so the refusal comes from
  // build().
  EXPECT_EQ(messageOf([] { JdkSystemPlatform::Builder().workingDirectory({}).build(); }), "workingDirectory");
}

TEST(JdkSystemPlatform, WorkingDirectoryIsAbsoluteAndSimplified) {
  auto platform = JdkSystemPlatform::Builder().workingDirectory("/tmp/./a/../b/").build();
  EXPECT_EQ(platform->fileSystem()->workingDirectory(), std::filesystem::path("/tmp/b"));
  // The leading part depends on where the test runs, so only absoluteness and the last name are
  // checked.
  auto relative = JdkSystemPlatform::Builder().workingDirectory("sub/dir").build();
  EXPECT_TRUE(relative->fileSystem()->workingDirectory().is_absolute());
  EXPECT_EQ(relative->fileSystem()->workingDirectory().filename(), "dir");
}

}  // namespace
}  // namespace vesk::platform
