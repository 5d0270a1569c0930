#include "runtime/log/dependency_logs.hpp"

#include <spdlog/spdlog.h>

#include <optional>

#include "runtime/console/streams.hpp"

namespace vesk::log {

namespace {

// The destination bound by `within` for the call tree running on this
// thread: a library logs on the thread that calls it, so the binding follows
// the call, not the library.
thread_local std::shared_ptr<DependencyLogs::Destination> boundDestination;

std::optional<DependencyLogLevel> levelOf(spdlog::level::level_enum level) noexcept {
  switch (level) {
    case spdlog::level::trace: return DependencyLogLevel::TRACE;
    case spdlog::level::debug: return DependencyLogLevel::DEBUG;
    case spdlog::level::info: return DependencyLogLevel::INFO;
    case spdlog::level::warn: return DependencyLogLevel::WARN;
    case spdlog::level::err:
    case spdlog::level::critical: return DependencyLogLevel::ERROR;
    default: return std::nullopt;
  }
}

}  // namespace

std::string_view enumName(DependencyLogLevel level) noexcept {
  switch (level) {
    case DependencyLogLevel::TRACE: return "TRACE";
    case DependencyLogLevel::DEBUG: return "DEBUG";
    case DependencyLogLevel::INFO: return "INFO";
    case DependencyLogLevel::WARN: return "WARN";
    case DependencyLogLevel::ERROR: return "ERROR";
  }
  return "";
}

int levelValue(DependencyLogLevel level) noexcept { return static_cast<int>(level) * 10; }

DependencyLogs::Binding::Binding(std::shared_ptr<Destination> destination) {
  if (!destination) throw core::NullPointerFailure(std::string("destination"));
  previous_ = std::exchange(boundDestination, std::move(destination));
}

DependencyLogs::Binding::~Binding() { boundDestination = std::move(previous_); }

std::shared_ptr<DependencyLogs::Destination> DependencyLogs::bound() noexcept { return boundDestination; }

bool DependencyLogs::enabled(DependencyLogLevel level) {
  if (auto destination = boundDestination) return destination->enabled(level);
  return level == DependencyLogLevel::WARN || level == DependencyLogLevel::ERROR;
}

void DependencyLogs::write(DependencyLogLevel level, std::string_view loggerName, std::string_view message,
                           const core::FailurePtr& failure) {
  if (auto destination = boundDestination) {
    destination->write(level, loggerName, message, failure);
    return;
  }
  // A writer of its own for every print: prints from several threads are not
  // serialised with each other.
  console::LineWriter error(std::make_shared<console::Utf8Writer>(std::make_shared<console::FileDescriptorOutput>(2)));
  error.format("[{}] {} {}{}", enumName(level), loggerName, message, console::kLineSeparator);
  if (failure) error.print(failure->stackTraceText());
  error.flush();
}

DependencyLogProvider& DependencyLogProvider::instance() {
  static DependencyLogProvider provider;
  return provider;
}

std::shared_ptr<DependencyLogProvider::DependencyLogger> DependencyLogProvider::getLogger(std::string_view name) {
  std::lock_guard guard(lock_);
  auto found = loggers_.find(std::string(name));
  if (found != loggers_.end()) return found->second;
  auto logger = std::make_shared<DependencyLogger>(std::string(name));
  loggers_.emplace(std::string(name), logger);
  return logger;
}

void DependencyLogProvider::install() { spdlog::set_default_logger(getLogger("")); }

DependencyLogProvider::DependencyLogger::DependencyLogger(std::string name) : spdlog::logger(std::move(name)) {
  set_level(spdlog::level::trace);
}

void DependencyLogProvider::DependencyLogger::logEvent(DependencyLogLevel level, std::string_view message,
                                                       const core::FailurePtr& failure) {
  if (DependencyLogs::enabled(level)) DependencyLogs::write(level, name(), message, failure);
}

std::shared_ptr<spdlog::logger> DependencyLogProvider::DependencyLogger::clone(std::string loggerName) {
  return DependencyLogProvider::instance().getLogger(loggerName);
}

void DependencyLogProvider::DependencyLogger::sink_it_(const spdlog::details::log_msg& msg) {
  auto level = levelOf(msg.level);
  if (!level || !DependencyLogs::enabled(*level)) return;
  DependencyLogs::write(*level, std::string_view(msg.logger_name.data(), msg.logger_name.size()),
                        std::string_view(msg.payload.data(), msg.payload.size()), nullptr);
}

}  // namespace vesk::log
