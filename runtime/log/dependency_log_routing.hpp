#pragma once
// Where the host libraries' log events go. Every bridge logger stays at the
// lowest level; which events go where is decided per event by DependencyLogs:
//   - inside a call tree that bound a destination (the program run, and the
//     worker thread of a host call made for the guest), the destination
//     decides and receives the event;
//   - anywhere else only WARN and ERROR are printed to the process's standard
//     error as "[LEVEL] logger message".
// The loggers themselves (spdlog's) are in dependency_logs.hpp; code that only
// routes events needs this header alone.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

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

}  // namespace vesk::log
