/*
 * Gathers the host's clock, working directory and two network transports into one shared platform
 * object. Settings collect in the builder, where a later setter call replaces the earlier value,
 * and build() hands them to the private constructor, which makes the parts. The setters refuse
 * nothing themselves, so a missing clock source or directory fails only at build(). Clock readings
 * run from a replaceable instant source through now(), which splits them into seconds and
 * nanoseconds.
 */
#include "runtime/platform/system/system_platform.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "runtime/core/base/text_form.hpp"

namespace vesk::platform {

using core::execution::PlatformInstant;
using core::execution::PlatformTimeException;
using core::execution::TimeFailure;
using core::execution::TimeOperation;

namespace {

// Absolute, with "." and ".." resolved and no trailing separator.
std::filesystem::path simplified(const std::filesystem::path& path) {
  // Works on the text alone and never asks the disk, so "link/.." vanishes even where link is a
  // symbolic link.
  auto normal = path.lexically_normal();
  // Normalizing keeps a final separator: "/tmp/./a/../b/" becomes "/tmp/b/", which the loop cuts
  // to "/tmp/b". The size check keeps the root "/" from becoming an empty path.
  auto text = normal.native();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return std::filesystem::path(text);
}

std::filesystem::path currentDirectory() {
  std::error_code error;
  // This overload reports a lost directory through error instead of throwing, which lets the
  // fallbacks below run.
  auto current = std::filesystem::current_path(error);
  if (!error) return simplified(current);
  // The directory was removed under us: fall back to what the shell said, or the root.
  if (const char* pwd = std::getenv("PWD"); pwd && pwd[0] == '/') return simplified(pwd);
  return std::filesystem::path("/");
}

std::filesystem::path absoluteOf(const std::filesystem::path& path) {
  if (path.is_absolute()) return simplified(path);
  return simplified(currentDirectory() / path);
}

}  // namespace

// ---- Clock.

JdkSystemPlatform::JdkSystemClock::JdkSystemClock(InstantSource clock) : clock_(std::move(clock)) {
  if (!clock_) throw core::NullPointerFailure(std::string("clock"));
}

InstantSource JdkSystemPlatform::JdkSystemClock::systemUtc() {
  return [] {
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0) {
      throw DateTimeFailure(std::string("system clock is unavailable: ") + std::strerror(errno));
    }
    // The library's clock tick may be coarser than a nanosecond, and that conversion needs an
    // explicit cast.
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec)));
  };
}

PlatformInstant JdkSystemPlatform::JdkSystemClock::now() const {
  std::chrono::system_clock::time_point instant;
  try {
    instant = clock_();
  } catch (const DateTimeFailure& failure) {
    throw PlatformTimeException(TimeOperation::NOW, TimeFailure::CLOCK_UNAVAILABLE,
                                failure.message().value_or("CLOCK_UNAVAILABLE"), failure.clone());
  }
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(instant.time_since_epoch()).count();
  // Seconds round toward the past, so the nanosecond part is never negative.
  std::int64_t seconds = nanos / 1'000'000'000;
  std::int64_t rest = nanos % 1'000'000'000;
  // Division truncates toward zero, so -1 ns gives 0 and -1; borrowing a second makes it -1 and
  // 999'999'999.
  if (rest < 0) {
    seconds -= 1;
    rest += 1'000'000'000;
  }
  return PlatformInstant(seconds, static_cast<std::int32_t>(rest));
}

// ---- File system.

JdkSystemPlatform::JdkFileSystem::JdkFileSystem(std::filesystem::path workingDirectory)
    : workingDirectory_(std::move(workingDirectory)) {
  if (workingDirectory_.empty()) throw core::NullPointerFailure(std::string("workingDirectory"));
}

std::string JdkSystemPlatform::JdkFileSystem::toString() const {
  return core::RecordText("JdkFileSystem").field("workingDirectory", workingDirectory_.string()).str();
}

// ---- Builder and platform.

JdkSystemPlatform::Builder::Builder()
    : workingDirectory_(currentDirectory()),
      clock_(JdkSystemClock::systemUtc()),
      webSocketClientFactory_(JdkWebSocketTransport::standardClientFactory()) {}

JdkSystemPlatform::Builder& JdkSystemPlatform::Builder::workingDirectory(std::filesystem::path directory) {
  // An empty path stays empty, because absoluteOf would turn it into the current directory and
  // hide it from JdkFileSystem's check.
  workingDirectory_ = directory.empty() ? std::filesystem::path() : absoluteOf(directory);
  return *this;
}

JdkSystemPlatform::Builder& JdkSystemPlatform::Builder::clock(InstantSource clock) {
  clock_ = std::move(clock);
  return *this;
}

JdkSystemPlatform::Builder& JdkSystemPlatform::Builder::clientFactory(HttpClientFactory factory) {
  clientFactory_ = std::move(factory);
  // A flag of its own lets an empty factory be passed on as given, not mistaken for a request for
  // the default.
  defaultClient_ = false;
  return *this;
}

JdkSystemPlatform::Builder& JdkSystemPlatform::Builder::webSocketClientFactory(
    JdkWebSocketTransport::ClientFactory factory) {
  webSocketClientFactory_ = std::move(factory);
  return *this;
}

std::shared_ptr<JdkSystemPlatform> JdkSystemPlatform::Builder::build() const {
  // The constructor is private, so make_shared could not call it; the nested builder can.
  return std::shared_ptr<JdkSystemPlatform>(new JdkSystemPlatform(*this));
}

// Members are made in the order the class declares them, so a missing directory is reported before
// a missing clock, and both before a transport is made.
JdkSystemPlatform::JdkSystemPlatform(const Builder& builder)
    : fileSystem_(std::make_shared<const JdkFileSystem>(builder.workingDirectory_)),
      clock_(std::make_shared<const JdkSystemClock>(builder.clock_)),
      httpTransport_(std::make_shared<const JdkHttpTransport>(
          builder.defaultClient_ ? JdkHttpTransport::startedClientFactory() : builder.clientFactory_)),
      webSocketTransport_(std::make_shared<const JdkWebSocketTransport>(builder.webSocketClientFactory_)) {}

std::shared_ptr<JdkSystemPlatform> JdkSystemPlatform::standard() { return Builder().build(); }

}  // namespace vesk::platform
