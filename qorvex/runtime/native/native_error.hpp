#pragma once
// The failure of a call into the operating system: the error number the call
// left behind and the system's text for it.

#include <string>
#include <string_view>

#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime {

class NativeErrorFailure final : public vesk::core::FailureKind<NativeErrorFailure, vesk::core::RuntimeFailure> {
 public:
  NativeErrorFailure(int code, std::string text)
      : vesk::core::FailureKind<NativeErrorFailure, vesk::core::RuntimeFailure>(std::move(text)), code_(code) {}
  int code() const noexcept { return code_; }
  std::string_view hostTypeName() const noexcept override { return "java.lang.RuntimeException"; }

 private:
  int code_;
};

// The system's text for an error number.
std::string systemErrorText(int code);

// Raises the failure for `code` (usually errno right after the failing call).
[[noreturn]] void raiseNativeError(int code);

}  // namespace qorvex::runtime
