#pragma once
// The platform the launcher puts into each run: the system clock and the HTTP
// and WebSocket transports, all made once when the platform is built.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "runtime/core/execution/platform.hpp"
#include "runtime/platform/http/http_transport.hpp"
#include "runtime/platform/platform_failures.hpp"
#include "runtime/platform/websocket/websocket_transport.hpp"

namespace vesk::platform {

using core::execution::SystemClock;
using core::execution::SystemPlatform;

// A reading of the wall clock failed (the host's date-time failure).
VESK_FAILURE_KIND(DateTimeFailure, core::RuntimeFailure, "java.time.DateTimeException");

// Where the clock's instants come from. May fail with DateTimeFailure.
using InstantSource = std::function<std::chrono::system_clock::time_point()>;

class JdkSystemPlatform final : public SystemPlatform {
 public:
  class Builder;
  class JdkSystemClock;
  class JdkFileSystem;

  // A new platform with every default; each call makes new objects.
  static std::shared_ptr<JdkSystemPlatform> standard();

  std::shared_ptr<const SystemClock> clock() const override { return clock_; }
  std::shared_ptr<const core::execution::HttpTransport> httpTransport() const override { return httpTransport_; }
  std::shared_ptr<const core::execution::WebSocketTransport> webSocketTransport() const override {
    return webSocketTransport_;
  }
  const std::shared_ptr<const JdkFileSystem>& fileSystem() const noexcept { return fileSystem_; }

 private:
  explicit JdkSystemPlatform(const Builder& builder);

  std::shared_ptr<const JdkFileSystem> fileSystem_;
  std::shared_ptr<const SystemClock> clock_;
  std::shared_ptr<const core::execution::HttpTransport> httpTransport_;
  std::shared_ptr<const core::execution::WebSocketTransport> webSocketTransport_;
};

// The wall clock as PlatformInstants. A DateTimeFailure of its source becomes
// a PlatformTimeException (NOW, CLOCK_UNAVAILABLE) with the failure's message,
// or "CLOCK_UNAVAILABLE" when it has none; other failures pass unchanged.
class JdkSystemPlatform::JdkSystemClock final : public SystemClock {
 public:
  // A missing source fails with a null-pointer failure "clock".
  explicit JdkSystemClock(InstantSource clock);

  core::execution::PlatformInstant now() const override;

  // The system's real-time clock (UTC).
  static InstantSource systemUtc();

 private:
  InstantSource clock_;
};

// The file-system capability over the run's working directory. No operation
// of it is used by the runtime; it records the directory it was made over.
class JdkSystemPlatform::JdkFileSystem final {
 public:
  explicit JdkFileSystem(std::filesystem::path workingDirectory);
  const std::filesystem::path& workingDirectory() const noexcept { return workingDirectory_; }
  bool operator==(const JdkFileSystem&) const = default;
  std::string toString() const;

 private:
  std::filesystem::path workingDirectory_;
};

class JdkSystemPlatform::Builder {
 public:
  // Defaults: the process's current directory (absolute, dot elements
  // resolved), the system clock in UTC, and clients with their default
  // settings, which never follow redirects. The default HTTP transport's
  // first client is made when the platform is built, so that the run's first
  // request does not wait for its I/O thread to start.
  Builder();

  Builder& workingDirectory(std::filesystem::path directory);
  Builder& clock(InstantSource clock);
  // The HTTP transport's client factory (required, else "clientFactory").
  Builder& clientFactory(HttpClientFactory factory);
  // The WebSocket transport's client factory (required, else "clientFactory").
  Builder& webSocketClientFactory(JdkWebSocketTransport::ClientFactory factory);

  std::shared_ptr<JdkSystemPlatform> build() const;

 private:
  friend class JdkSystemPlatform;
  std::filesystem::path workingDirectory_;
  InstantSource clock_;
  HttpClientFactory clientFactory_;  // used unless defaultClient_
  bool defaultClient_ = true;
  JdkWebSocketTransport::ClientFactory webSocketClientFactory_;
};

}  // namespace vesk::platform
