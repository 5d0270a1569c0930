/*
 * Routes log records of guest code and of libraries to a guest emitter closure once one is bound
 * to the session. Guest records go straight to the emitter through the session, with the source
 * taken from the active guest frames. Library records arrive at the sink, which enters guest code
 * through the scheduler. Until a binding exists, guest records are dropped and library records are
 * written as text to the error writer.
 */
#include "runtime/interpreter/execution/application_logs.hpp"

#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"

namespace vesk::interpreter {

using log::DependencyLogLevel;
using values::Value;

namespace {

const values::Closure* functionOf(const Value& value) { return value.as<values::Closure>(); }

}  // namespace

// A session takes one binding; a second attempt fails and leaves the first pair of closures in
// place.
void ApplicationLogSession::bind(Value emit, Value close) {
  if (bound()) throw core::IllegalStateFailure("application logs already active");
  emit_ = std::move(emit);
  close_ = std::move(close);
  // Published last: library threads test it without the execution lock.
  bound_.store(true, std::memory_order_release);
}

// Skips the innermost frame whatever it holds, then takes the nearest outer frame that has a
// package name. Frames with packages "a", null, "b", innermost first, give "b". Without frames or
// a named outer frame the source is empty.
std::string ApplicationLogSession::sourceOf(const ActiveGuestFrames* frames) {
  std::string source;
  if (!frames) return source;
  bool innermost = true;
  frames->forEach([&](const std::string* packageName) {
    if (innermost) {
      innermost = false;
      return true;
    }
    if (!packageName) return true;
    source = *packageName;
    return false;
  });
  return source;
}

// Invokes the emitter directly, without entering through the scheduler as the sink's write does,
// so the calling thread must already be running guest code under the execution lock.
void ApplicationLogSession::emit(const values::RunServices* state, const Value& level, const Value& message,
                                 const ActiveGuestFrames* frames) const {
  if (!bound()) return;
  const values::Closure* emitter = functionOf(emit_);
  if (!emitter) return;
  values::RuntimeInvocation::invoke(state, emitter, {level, Value::string(sourceOf(frames)), message});
}

// Leaves the session bound, so records logged after this still go to the emitter.
void ApplicationLogSession::closeOutputs(const values::RunServices* state) const {
  if (!bound()) return;
  if (const values::Closure* close = functionOf(close_)) values::RuntimeInvocation::invoke(state, close, {});
}

ApplicationLogSink::ApplicationLogSink(const values::RunServices* state,
                                       std::shared_ptr<GuestCallbackScheduler> scheduler,
                                       std::shared_ptr<const ApplicationLogSession> session,
                                       std::shared_ptr<core::execution::TextWriter> error, GuestEnumFactory enumValue)
    : state_(state ? state : throw core::NullPointerFailure("state")),
      scheduler_(scheduler ? std::move(scheduler) : throw core::NullPointerFailure("scheduler")),
      session_(session ? std::move(session) : throw core::NullPointerFailure("session")),
      error_(error ? std::move(error) : throw core::NullPointerFailure("error")),
      enumValue_(enumValue ? std::move(enumValue) : throw core::NullPointerFailure("enumValue")) {}

bool ApplicationLogSink::enabled(DependencyLogLevel level) {
  // With a session bound, DEBUG passes too; without one, the threshold is INFO.
  if (session_->bound()) return level != DependencyLogLevel::TRACE;
  return log::levelValue(level) >= log::levelValue(DependencyLogLevel::INFO);
}

std::string_view ApplicationLogSink::guestLevelName(DependencyLogLevel level) noexcept {
  switch (level) {
    case DependencyLogLevel::ERROR: return "Error";
    case DependencyLogLevel::WARN: return "Warn";
    case DependencyLogLevel::INFO: return "Info";
    // The guest side gets no separate trace case, so both levels share one name.
    case DependencyLogLevel::DEBUG:
    case DependencyLogLevel::TRACE: return "Debug";
  }
  return "Debug";
}

void ApplicationLogSink::write(DependencyLogLevel level, std::string_view loggerName, std::string_view message,
                               const core::FailurePtr& failure) {
  std::string text(message);
  if (failure) {
    text += "\r\n";
    text += failure->stackTraceText();
  }
  if (!session_->bound()) {
    std::string line;
    line.append("[").append(log::enumName(level)).append("] ");
    line.append(loggerName).append(" ").append(text).append("\n");
    error_->write(line);
    error_->flush();
    return;
  }
  std::string_view caseName = guestLevelName(level);
  std::string source(loggerName);
  // Library threads may log without holding the execution lock, so invoke takes it for the guest
  // call. Once the scheduler is closed this throws instead of writing the record.
  scheduler_->invoke([&] {
    const values::Closure* emitter = functionOf(session_->emitter());
    if (!emitter) return 0;
    const auto* type = emitter->functionType()->as<core::ir::CoreType::Function>();
    if (!type || type->parameterTypes().empty()) {
      throw core::IllegalStateFailure("application log emitter takes no level");
    }
    // The level value is built from the emitter's own first parameter type, hence the check above
    // that there is one.
    Value guestLevel = enumValue_(type->parameterTypes().front(), caseName);
    values::RuntimeInvocation::invoke(state_, emitter, {guestLevel, Value::string(source), Value::string(text)});
    return 0;
  });
}

}  // namespace vesk::interpreter
