#pragma once
// Everything one run of the guest program receives from its host: the
// standard streams, the environment and arguments, the directories, the
// platform services, the binding runtime, a cancellation hook, and the two
// holders through which the program reports its exit code and chooses its
// time zone. Apart from those holders a context is immutable once built, and
// it is shared by every thread of the run.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/execution/context_streams.hpp"
#include "runtime/core/execution/context_time_zone.hpp"
#include "runtime/core/execution/jar_binding_runtime.hpp"
#include "runtime/core/execution/platform.hpp"
#include "runtime/core/execution/updates.hpp"

namespace vesk::core::execution {

using ExitCodeHolder = std::atomic<std::int32_t>;
using CancellationCheck = std::function<bool()>;

class ExecutionContext {
 public:
  class Builder;

  ExecutionContext(const ExecutionContext&) = delete;
  ExecutionContext& operator=(const ExecutionContext&) = delete;

  const std::shared_ptr<ByteInputStream>& input() const noexcept { return input_; }
  const std::shared_ptr<TextWriter>& output() const noexcept { return output_; }
  const std::shared_ptr<TextWriter>& error() const noexcept { return error_; }
  const std::shared_ptr<TextWriter>& expectedOutput() const noexcept { return expectedOutput_; }
  const std::map<std::string, std::string>& environment() const noexcept { return environment_; }
  const std::vector<std::string>& arguments() const noexcept { return arguments_; }
  const std::filesystem::path& workingDirectory() const noexcept { return workingDirectory_; }
  const std::optional<std::filesystem::path>& applicationDirectory() const noexcept { return applicationDirectory_; }
  const std::string& applicationPackage() const noexcept { return applicationPackage_; }
  const std::shared_ptr<const SystemPlatform>& platform() const noexcept { return platform_; }
  const std::shared_ptr<JarBindingRuntime>& jarBindingRuntime() const noexcept { return jarBindingRuntime_; }
  const CancellationCheck& cancellation() const noexcept { return cancellation_; }
  // Whether a cancellation other than the builder's default (which never
  // reports one) was given, so that hot paths may skip asking it.
  bool cancellationInstalled() const noexcept { return cancellationInstalled_; }
  // The holders themselves: every context of one builder shares them.
  const std::shared_ptr<ExitCodeHolder>& exitCode() const noexcept { return exitCode_; }
  const std::shared_ptr<TimeZoneSetting>& timeZoneSetting() const noexcept { return timeZoneSetting_; }
  // Always absent: no run has a source of live updates.
  const std::shared_ptr<ExecutionUpdates>& updates() const noexcept { return updates_; }
  // Always false.
  bool logDebug() const noexcept { return logDebug_; }

  // The zone the guest chose, else the operating system's default zone now.
  ExecutionTimeZone timeZone() const;

 private:
  ExecutionContext() = default;

  std::shared_ptr<ByteInputStream> input_;
  std::shared_ptr<TextWriter> output_;
  std::shared_ptr<TextWriter> error_;
  std::shared_ptr<TextWriter> expectedOutput_;
  std::map<std::string, std::string> environment_;
  std::vector<std::string> arguments_;
  std::filesystem::path workingDirectory_;
  std::optional<std::filesystem::path> applicationDirectory_;
  std::string applicationPackage_;
  std::shared_ptr<const SystemPlatform> platform_;
  std::shared_ptr<JarBindingRuntime> jarBindingRuntime_;
  CancellationCheck cancellation_;
  bool cancellationInstalled_ = false;
  std::shared_ptr<ExitCodeHolder> exitCode_;
  std::shared_ptr<TimeZoneSetting> timeZoneSetting_;
  std::shared_ptr<ExecutionUpdates> updates_;
  bool logDebug_ = false;
};

// Collects a context's components; used once, by one thread, before the run.
// Its defaults: an input always at its end, three writers that discard
// everything, no environment, no arguments, the current directory, no
// application directory, an empty package, the platform without
// capabilities, the unavailable binding runtime, a cancellation that never
// answers true, and new exit-code (0) and time-zone (empty) holders.
class ExecutionContext::Builder {
 public:
  // Reads the current directory once. When the process's current directory has
  // been removed (so it cannot be read), falls back to $PWD when that is an
  // absolute path, else to "/".
  Builder();

  // The setters store their value as given; build() checks that the required
  // ones are present.
  Builder& input(std::shared_ptr<ByteInputStream> value);
  Builder& output(std::shared_ptr<TextWriter> value);
  Builder& error(std::shared_ptr<TextWriter> value);
  Builder& expectedOutput(std::shared_ptr<TextWriter> value);
  Builder& environment(std::map<std::string, std::string> value);
  Builder& arguments(std::vector<std::string> value);
  Builder& cancellation(CancellationCheck value);
  Builder& platform(std::shared_ptr<const SystemPlatform> value);
  Builder& applicationPackage(std::string value);
  Builder& jarBindingRuntime(std::shared_ptr<JarBindingRuntime> value);
  // Stored absolute (resolved against the current directory) and simplified.
  Builder& applicationDirectory(const std::filesystem::path& value);

  // The context of the current values. An absent input, error, output,
  // expected output, cancellation, binding runtime or platform fails with a
  // NullPointerFailure named by the component, checked in that order.
  std::shared_ptr<const ExecutionContext> build() const;

 private:
  std::shared_ptr<ByteInputStream> input_;
  std::shared_ptr<TextWriter> output_;
  std::shared_ptr<TextWriter> error_;
  std::shared_ptr<TextWriter> expectedOutput_;
  std::map<std::string, std::string> environment_;
  std::vector<std::string> arguments_;
  std::filesystem::path workingDirectory_;
  std::optional<std::filesystem::path> applicationDirectory_;
  std::string applicationPackage_;
  std::shared_ptr<const SystemPlatform> platform_;
  std::shared_ptr<JarBindingRuntime> jarBindingRuntime_;
  CancellationCheck cancellation_;
  bool cancellationInstalled_ = false;
  std::shared_ptr<ExitCodeHolder> exitCode_;
  std::shared_ptr<TimeZoneSetting> timeZoneSetting_;
};

// The process's current directory, absolute and simplified; when it cannot be
// read (it has been removed), $PWD when that is absolute, else "/".
std::filesystem::path currentDirectory();

// `path` made absolute against `base` and simplified the host way: "." and
// "name/.." removed, ".." at the root dropped, repeated separators joined, and
// no trailing separator (except for the root itself).
std::filesystem::path absoluteNormalPath(const std::filesystem::path& path, const std::filesystem::path& base);

}  // namespace vesk::core::execution
