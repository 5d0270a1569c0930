#pragma once
// The bridge from the host libraries' logging facade (spdlog) to the run's
// log. Every bridge logger stays at the lowest level; which events go where is
// decided per event by DependencyLogs:
//   - inside a call tree that bound a destination (the program run, and the
//     worker thread of a host call made for the guest), the destination
//     decides and receives the event;
//   - anywhere else only WARN and ERROR are printed to the process's standard
//     error as "[LEVEL] logger message".

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <spdlog/logger.h>

#include "runtime/core/base/failure.hpp"

namespace vesk::log {

// The facade's five levels, with the numeric values 0, 10, 20, 30 and 40.
enum class DependencyLogLevel : std::uint8_t { TRACE, DEBUG, INFO, WARN, ERROR };

inline constexpr std::array kDependencyLogLevels = {DependencyLogLevel::TRACE, DependencyLogLevel::DEBUG,
                                                    DependencyLogLevel::INFO, DependencyLogLevel::WARN,
                                                    DependencyLogLevel::ERROR};

std::string_view enumName(DependencyLogLevel level) noexcept;
int levelValue(DependencyLogLevel level) noexcept;

class DependencyLogs {
 public:
  // Where the events of a call tree go. The run's library-log sink is the one
  // implementation in the system.
  class Destination {
   public:
    virtual ~Destination() = default;
    virtual bool enabled(DependencyLogLevel level) = 0;
    // `failure` may be null.
    virtual void write(DependencyLogLevel level, std::string_view loggerName, std::string_view message,
                       const core::FailurePtr& failure) = 0;
  };

  // Runs `action` with `destination` bound for the call tree it runs (this
  // thread, until the action returns or fails; threads it starts see nothing
  // unless they bind it themselves), and answers the action's result. The
  // binding that was in force before is restored afterwards. A null
  // destination fails with a null-pointer failure "destination".
  template <class Action>
  static decltype(auto) within(std::shared_ptr<Destination> destination, Action&& action) {
    Binding binding(std::move(destination));
    return std::forward<Action>(action)();
  }

  // The destination bound on this thread, or null; a thread that works for
  // the bound call tree takes it along and binds it again with `within`.
  static std::shared_ptr<Destination> bound() noexcept;

  static bool enabled(DependencyLogLevel level);
  static void write(DependencyLogLevel level, std::string_view loggerName, std::string_view message,
                    const core::FailurePtr& failure);

  DependencyLogs() = delete;

 private:
  class Binding {
   public:
    explicit Binding(std::shared_ptr<Destination> destination);
    ~Binding();
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

   private:
    std::shared_ptr<Destination> previous_;
  };
};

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
