/*
 * Constructs the failures that wrap another failure as their cause, refusing an absent one while
 * the base class's arguments are being prepared.
 */
#include "runtime/core/execution/host_call_failures.hpp"

#include <utility>

namespace vesk::core::execution {

namespace {

const FailurePtr& requireFailure(const FailurePtr& failure) {
  if (!failure) throw NullPointerFailure("failure");
  return failure;
}

}  // namespace

JarBindingInvocationException::JarBindingInvocationException(std::string message, FailurePtr failure,
                                                             ::vesk::core::SourcePoint where)
    : FailureKind(std::move(message), requireFailure(failure), where) {}

// The check wraps the call to toString because the order of the arguments is unspecified; the bare
// pointer beside it needs no check, since an absent one throws either way.
JarBindingCallbackException::JarBindingCallbackException(FailurePtr failure, ::vesk::core::SourcePoint where)
    : FailureKind(requireFailure(failure)->toString(), failure, where) {}

JarBindingCallbackException::JarBindingCallbackException(FailurePtr failure, std::string message,
                                                         ::vesk::core::SourcePoint where)
    : FailureKind(std::move(message), requireFailure(failure), where) {}

}  // namespace vesk::core::execution
