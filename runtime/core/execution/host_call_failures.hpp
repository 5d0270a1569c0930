#pragma once
// The failures of host calls.
//
//   JarBindingRuntimeException     the binding runtime refuses a call (no runtime,
//                                  closed runtime, unknown key, wrong argument
//                                  count, unmapped class, other linkage)
//   JarBindingInvocationException  the host member itself failed, or waiting for
//                                  a host task failed; carries the host failure
//   JarBindingCallbackException    a guest callback invoked by host code failed;
//                                  carries the guest failure through host code
//                                  so that it reaches the guest caller unchanged

#include <string>
#include <string_view>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/error_codes.hpp"

namespace vesk::core::execution {

class JarBindingRuntimeException final : public FailureKind<JarBindingRuntimeException, RuntimeFailure> {
 public:
  JarBindingRuntimeException(RuntimeErrorCode code, std::string message,
                             ::vesk::core::SourcePoint where = ::vesk::core::SourcePoint::current())
      : FailureKind(std::move(message), nullptr, where), code_(code) {}
  // A refusal made from another failure, kept as its cause.
  JarBindingRuntimeException(RuntimeErrorCode code, std::string message, FailurePtr cause,
                             ::vesk::core::SourcePoint where = ::vesk::core::SourcePoint::current())
      : FailureKind(std::move(message), std::move(cause), where), code_(code) {}

  std::string_view hostTypeName() const noexcept override {
    return "dev.vesk.runtime.execution.JarBindingRuntimeException";
  }
  RuntimeErrorCode code() const noexcept { return code_; }

 private:
  RuntimeErrorCode code_;
};

class JarBindingInvocationException final : public FailureKind<JarBindingInvocationException, RuntimeFailure> {
 public:
  // `failure` is also the cause; an absent one fails with NullPointerFailure "failure".
  JarBindingInvocationException(std::string message, FailurePtr failure,
                                ::vesk::core::SourcePoint where = ::vesk::core::SourcePoint::current());

  std::string_view hostTypeName() const noexcept override {
    return "dev.vesk.runtime.execution.JarBindingInvocationException";
  }
  const FailurePtr& failure() const noexcept { return cause(); }
};

class JarBindingCallbackException final : public FailureKind<JarBindingCallbackException, RuntimeFailure> {
 public:
  // The message is the failure's text form and the cause the failure itself; an
  // absent one fails with NullPointerFailure "failure".
  explicit JarBindingCallbackException(FailurePtr failure,
                                       ::vesk::core::SourcePoint where = ::vesk::core::SourcePoint::current());
  // The same with a message of the caller's, for a failure whose text form
  // leaves out what host code that logs it should see.
  JarBindingCallbackException(FailurePtr failure, std::string message,
                              ::vesk::core::SourcePoint where = ::vesk::core::SourcePoint::current());

  std::string_view hostTypeName() const noexcept override {
    return "dev.vesk.runtime.execution.JarBindingCallbackException";
  }
  const FailurePtr& failure() const noexcept { return cause(); }
};

}  // namespace vesk::core::execution
