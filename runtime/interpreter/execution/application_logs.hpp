#pragma once
// The host side of the application log. The log outputs, their thresholds and
// routing are guest code (std.logging); the run only connects two streams of
// records to the one guest emitter that the library binds at start-up:
//  - records of guest code, through ApplicationLogSession::emit, which adds the
//    package of the guest function that logged;
//  - records of the host libraries, through the run's ApplicationLogSink while
//    it is bound around the run (DependencyLogs::within). Before an emitter is
//    bound they are printed on the run's standard error.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/core/execution/context_streams.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/interpreter/callback_scheduler.hpp"
#include "runtime/log/dependency_log_routing.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/value.hpp"

namespace vesk::interpreter {

// The guest frames active on the calling thread, as the log session needs them.
class ActiveGuestFrames {
 public:
  virtual ~ActiveGuestFrames() = default;
  // Visits the active frames from the innermost outwards with the package of
  // the frame's root when that is a guest function root, else nullptr, until
  // `visit` answers false.
  virtual void forEach(const std::function<bool(const std::string* packageName)>& visit) const = 0;
};

// One per run; both functions are bound once and never change afterwards.
class ApplicationLogSession {
 public:
  // Fails with an illegal-state failure "application logs already active"
  // when an emitter is bound already (the first binding stays). Runs under the
  // execution lock.
  void bind(values::Value emit, values::Value close);

  // Hands one guest record to the emitter: `level` is the guest LogLevel
  // value, `message` the text. The source is the package of the first guest
  // function root among the active frames, skipping the innermost (the log
  // library's own function); "" when there is none. Runs on the thread that
  // holds the execution lock. Without a bound emitter the record is dropped:
  // the log start-up binds one before any other guest code runs.
  void emit(const values::RunServices* state, const values::Value& level, const values::Value& message,
            const ActiveGuestFrames* frames) const;

  // Calls the bound close function, when there is one, with no arguments:
  // the run does so at its end to flush and close the guest's log outputs.
  void closeOutputs(const values::RunServices* state) const;

  bool bound() const noexcept { return bound_.load(std::memory_order_acquire); }
  // The bound emitter; only once bound() is true.
  const values::Value& emitter() const noexcept { return emit_; }
  const values::Value& closeFunction() const noexcept { return close_; }

  // The source of a record among `frames` (see emit).
  static std::string sourceOf(const ActiveGuestFrames* frames);

 private:
  values::Value emit_;
  values::Value close_;
  std::atomic<bool> bound_{false};
};

// Makes the guest enum value of one payload-free case ("Info") of the given
// enum type (the bridge's value factory does this in a run).
using GuestEnumFactory = std::function<values::Value(const core::ir::CoreTypePtr& enumType, std::string_view caseName)>;

// The run's library-log destination. It has no state of its own.
class ApplicationLogSink final : public log::DependencyLogs::Destination {
 public:
  // Null-pointer failures "state", "scheduler", "session", "error",
  // "enumValue" for absent parts.
  ApplicationLogSink(const values::RunServices* state, std::shared_ptr<GuestCallbackScheduler> scheduler,
                     std::shared_ptr<const ApplicationLogSession> session,
                     std::shared_ptr<core::execution::TextWriter> error, GuestEnumFactory enumValue);

  // With an emitter bound every level but TRACE; without one INFO and above.
  bool enabled(log::DependencyLogLevel level) override;

  // A failure's stack trace is appended to the message after "\r\n". Without
  // an emitter the record is printed on the run's standard error as
  // "[LEVEL] logger message"; with one it goes to the emitter (the logger
  // name as the source), waiting for the execution lock from whatever thread
  // logs. After the run has closed this fails as the scheduler's invoke does.
  void write(log::DependencyLogLevel level, std::string_view loggerName, std::string_view message,
             const core::FailurePtr& failure) override;

  // The guest LogLevel case of a library level: ERROR "Error", WARN "Warn",
  // INFO "Info", DEBUG and TRACE "Debug".
  static std::string_view guestLevelName(log::DependencyLogLevel level) noexcept;

 private:
  const values::RunServices* state_;
  std::shared_ptr<GuestCallbackScheduler> scheduler_;
  std::shared_ptr<const ApplicationLogSession> session_;
  std::shared_ptr<core::execution::TextWriter> error_;
  GuestEnumFactory enumValue_;
};

}  // namespace vesk::interpreter
