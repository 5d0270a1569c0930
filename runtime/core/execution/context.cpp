/*
 * Assembles the context a program runs with, from streams and environment to directories, exit
 * code and time zone. A Builder starts with defaults, its setters replace them and return the
 * builder for chaining, and build() copies the fields into a new context handed out as const.
 * Setters accept null; build() is where a missing required component throws. Directories computed
 * here pass through absoluteNormalPath, so they share one textual form.
 */
#include "runtime/core/execution/context.hpp"

#include <cstdlib>
#include <system_error>

#include "runtime/core/base/failure.hpp"

namespace vesk::core::execution {

namespace {

// Relies only on operator!, so one template serves the shared pointers and the cancellation
// callable. The result refers to the argument itself, and the caller makes the copy.
template <class T>
const T& required(const T& value, const char* component) {
  if (!value) throw NullPointerFailure(component);
  return value;
}

}  // namespace

std::filesystem::path currentDirectory() {
  std::error_code error;
  // The error_code overload reports failure through error instead of throwing, which lets the
  // fallback below run.
  std::filesystem::path current = std::filesystem::current_path(error);
  if (error || current.empty() || !current.is_absolute()) {
    // getcwd fails once the directory has been removed. The shell's idea of
    // where the process started is the closest answer; the root the last one.
    const char* pwd = std::getenv("PWD");
    // The null test must come before the dereference. An unset, empty or relative PWD gives "/",
    // and a value that is used is not checked against the disk.
    current = pwd && *pwd == '/' ? std::filesystem::path(pwd) : std::filesystem::path("/");
  }
  return absoluteNormalPath(current, "/");
}

// Works on text alone: the path need not exist and symbolic links are not resolved. With base
// "/srv/app", "../lib/." becomes "/srv/lib/" and then "/srv/lib"; an empty path gives "/srv/app".
// The base must be absolute for a relative path to come out absolute.
std::filesystem::path absoluteNormalPath(const std::filesystem::path& path, const std::filesystem::path& base) {
  std::filesystem::path joined = path.is_absolute() ? path : base / path;
  std::filesystem::path normal = joined.lexically_normal();
  // lexically_normal keeps a trailing separator ("/a/b/." -> "/a/b/"); the host
  // form has none, except for the root.
  std::string text = normal.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  // A leading "//" is kept by lexically_normal on POSIX; the host joins it too.
  while (text.size() > 1 && text[0] == '/' && text[1] == '/') text.erase(0, 1);
  return std::filesystem::path(text);
}

// The setting is read on every call, so a zone chosen after the context was built still takes
// effect.
ExecutionTimeZone ExecutionContext::timeZone() const {
  if (auto chosen = timeZoneSetting_->get()) return *chosen;
  return ExecutionTimeZone::systemDefault();
}

// The working directory is captured here, once; a later change of the process directory does not
// reach contexts built from this builder.
ExecutionContext::Builder::Builder()
    : input_(std::make_shared<EmptyInputStream>()),
      output_(std::make_shared<DiscardingWriter>()),
      error_(std::make_shared<DiscardingWriter>()),
      expectedOutput_(std::make_shared<DiscardingWriter>()),
      workingDirectory_(currentDirectory()),
      platform_(SystemPlatform::unavailable()),
      jarBindingRuntime_(JarBindingRuntime::unavailable()),
      cancellation_([] { return false; }),
      exitCode_(std::make_shared<ExitCodeHolder>(0)),
      timeZoneSetting_(std::make_shared<TimeZoneSetting>()) {}

ExecutionContext::Builder& ExecutionContext::Builder::input(std::shared_ptr<ByteInputStream> value) {
  input_ = std::move(value);
  return *this;
}

ExecutionContext::Builder& ExecutionContext::Builder::output(std::shared_ptr<TextWriter> value) {
  output_ = std::move(value);
  return *this;
}

ExecutionContext::Builder& ExecutionContext::Builder::error(std::shared_ptr<TextWriter> value) {
  error_ = std::move(value);
  return *this;
}

ExecutionContext::Builder& ExecutionContext::Builder::expectedOutput(std::shared_ptr<TextWriter> value) {
  expectedOutput_ = std::move(value);
  return *this;
}

ExecutionContext::Builder& ExecutionContext::Builder::environment(std::map<std::string, std::string> value) {
  environment_ = std::move(value);
  return *this;
}

ExecutionContext::Builder& ExecutionContext::Builder::arguments(std::vector<std::string> value) {
  arguments_ = std::move(value);
  return *this;
}

ExecutionContext::Builder& ExecutionContext::Builder::cancellation(CancellationCheck value) {
  cancellation_ = std::move(value);
  // The default check is also a non-empty callable, so testing cancellation_ could not tell it
  // from one the caller supplied; this flag does.
  cancellationInstalled_ = true;
  return *this;
}

ExecutionContext::Builder& ExecutionContext::Builder::platform(std::shared_ptr<const SystemPlatform> value) {
  platform_ = std::move(value);
  return *this;
}

ExecutionContext::Builder& ExecutionContext::Builder::applicationPackage(std::string value) {
  applicationPackage_ = std::move(value);
  return *this;
}

ExecutionContext::Builder& ExecutionContext::Builder::jarBindingRuntime(std::shared_ptr<JarBindingRuntime> value) {
  jarBindingRuntime_ = std::move(value);
  return *this;
}

ExecutionContext::Builder& ExecutionContext::Builder::applicationDirectory(const std::filesystem::path& value) {
  // A relative value is resolved against the process directory at the time of this call, not
  // against workingDirectory_.
  applicationDirectory_ = absoluteNormalPath(value, currentDirectory());
  return *this;
}

// Copies rather than moves, so the builder stays usable and can build again. If a required
// component is null, the exception leaves and the partly filled context is released.
std::shared_ptr<const ExecutionContext> ExecutionContext::Builder::build() const {
  std::shared_ptr<ExecutionContext> context(new ExecutionContext());
  context->input_ = required(input_, "input");
  context->error_ = required(error_, "error");
  context->environment_ = environment_;
  context->workingDirectory_ = workingDirectory_;
  // The exit code and time zone holders are shared, not cloned: contexts from the same builder see
  // each other's changes to them.
  context->exitCode_ = exitCode_;
  context->timeZoneSetting_ = timeZoneSetting_;
  context->output_ = required(output_, "output");
  context->expectedOutput_ = required(expectedOutput_, "expectedOutput");
  context->arguments_ = arguments_;
  context->cancellation_ = required(cancellation_, "cancellation");
  context->cancellationInstalled_ = cancellationInstalled_;
  context->applicationPackage_ = applicationPackage_;
  context->applicationDirectory_ = applicationDirectory_;
  context->jarBindingRuntime_ = required(jarBindingRuntime_, "jarBindingRuntime");
  context->platform_ = required(platform_, "platform");
  // Neither value comes from the builder, so each context starts with null and false here whatever
  // setters were called.
  context->updates_ = nullptr;
  context->logDebug_ = false;
  return context;
}

}  // namespace vesk::core::execution
