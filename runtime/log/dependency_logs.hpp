#pragma once
// The bridge from the host libraries' logging facade (spdlog) to the run's
// log: named loggers whose every event goes to DependencyLogs
// (dependency_log_routing.hpp), which applies its rules.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include <spdlog/logger.h>

#include "runtime/core/base/failure.hpp"
#include "runtime/log/dependency_log_routing.hpp"

namespace vesk::log {

// Hands out the bridge loggers, one per name for the life of the process.
class DependencyLogProvider {
 public:
  class DependencyLogger;

  static DependencyLogProvider& instance();

  // The logger of that name, made on the first request.
  std::shared_ptr<DependencyLogger> getLogger(std::string_view name);

  // Makes the bridge logger named "" spdlog's default logger, so that the
  // spdlog:: free functions log through the bridge too.
  void install();

 private:
  DependencyLogProvider() = default;

  std::mutex lock_;
  std::unordered_map<std::string, std::shared_ptr<DependencyLogger>> loggers_;
};

// An spdlog logger without sinks of its own: every event that the logger's
// level lets through (all of them) goes to DependencyLogs, which applies the
// rules above. "{}" in a pattern is replaced by the next argument.
class DependencyLogProvider::DependencyLogger final : public spdlog::logger {
 public:
  explicit DependencyLogger(std::string name);

  bool isTraceEnabled() const { return DependencyLogs::enabled(DependencyLogLevel::TRACE); }
  bool isDebugEnabled() const { return DependencyLogs::enabled(DependencyLogLevel::DEBUG); }
  bool isInfoEnabled() const { return DependencyLogs::enabled(DependencyLogLevel::INFO); }
  bool isWarnEnabled() const { return DependencyLogs::enabled(DependencyLogLevel::WARN); }
  bool isErrorEnabled() const { return DependencyLogs::enabled(DependencyLogLevel::ERROR); }

  // An event that carries a failure; the failure's stack trace goes with it.
  void logEvent(DependencyLogLevel level, std::string_view message, const core::FailurePtr& failure);

  // The bridge logger of the other name.
  std::shared_ptr<spdlog::logger> clone(std::string loggerName) override;

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override {}
};

}  // namespace vesk::log
