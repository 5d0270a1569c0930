#pragma once
// The stable vocabulary with which failures leave a run: the run-time error
// codes users see in the launcher's report, the one failure a run lets out to
// its host, and the guest call stack it carries.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/source/uri.hpp"

namespace vesk::core::execution {

enum class RuntimeErrorCode : std::uint8_t {
  INDEX_OUT_OF_BOUNDS,
  MISSING_MAP_KEY,
  EMPTY_COLLECTION,
  DIVISION_BY_ZERO,
  CANCELLED,
  INVALID_ARGUMENT,
  UNCAUGHT_EXCEPTION,
  JAR_BINDING,
  JAVA_MIGRATION_REQUIRED,
};

inline constexpr std::array kRuntimeErrorCodes{
    RuntimeErrorCode::INDEX_OUT_OF_BOUNDS, RuntimeErrorCode::MISSING_MAP_KEY, RuntimeErrorCode::EMPTY_COLLECTION,
    RuntimeErrorCode::DIVISION_BY_ZERO,    RuntimeErrorCode::CANCELLED,       RuntimeErrorCode::INVALID_ARGUMENT,
    RuntimeErrorCode::UNCAUGHT_EXCEPTION,  RuntimeErrorCode::JAR_BINDING,     RuntimeErrorCode::JAVA_MIGRATION_REQUIRED,
};

std::string_view enumName(RuntimeErrorCode code) noexcept;
// The code text users see, "VESK-RUNTIME-0001" to "VESK-RUNTIME-0009".
std::string_view code(RuntimeErrorCode code) noexcept;

// One frame of a guest call stack.
class GuestStackFrame {
 public:
  GuestStackFrame(std::string name, source::Uri uri, std::int32_t line, std::int32_t column)
      : name_(std::move(name)), uri_(std::move(uri)), line_(line), column_(column) {}

  const std::string& name() const noexcept { return name_; }
  const source::Uri& uri() const noexcept { return uri_; }
  std::int32_t line() const noexcept { return line_; }
  std::int32_t column() const noexcept { return column_; }

  bool operator==(const GuestStackFrame&) const = default;
  std::size_t hash() const noexcept;
  std::string toString() const;

 private:
  std::string name_;
  source::Uri uri_;
  std::int32_t line_;
  std::int32_t column_;
};

// The failure that leaves a run: its code, message, the position where it
// surfaced and the guest call stack, innermost call first. The code and the URI
// are values here, so they cannot be absent.
class VeskExecutionException : public FailureKind<VeskExecutionException, RuntimeFailure> {
 public:
  VeskExecutionException(RuntimeErrorCode code, std::optional<std::string> message, source::Uri uri, std::int32_t line,
                         std::int32_t column, std::vector<GuestStackFrame> frames, FailurePtr cause = nullptr);

  std::string_view hostTypeName() const noexcept override {
    return "dev.vesk.runtime.execution.VeskExecutionException";
  }

  RuntimeErrorCode code() const noexcept { return code_; }
  const source::Uri& uri() const noexcept { return uri_; }
  std::int32_t line() const noexcept { return line_; }
  std::int32_t column() const noexcept { return column_; }
  const std::vector<GuestStackFrame>& frames() const noexcept { return guestFrames_; }

 private:
  RuntimeErrorCode code_;
  source::Uri uri_;
  std::int32_t line_;
  std::int32_t column_;
  std::vector<GuestStackFrame> guestFrames_;
};

}  // namespace vesk::core::execution
