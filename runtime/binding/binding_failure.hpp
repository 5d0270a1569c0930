#pragma once
// The failure of the linked runtime's own checks (an unknown key, a wrong
// argument count, a closed runtime, a value of another linkage, ...): a
// JarBindingRuntimeException with the code JAR_BINDING and the message.

#include <string>
#include <utility>

#include "runtime/core/execution/error_codes.hpp"
#include "runtime/core/execution/host_call_failures.hpp"

namespace vesk::binding {

[[noreturn]] inline void refuseJarBinding(std::string message) {
  throw core::execution::JarBindingRuntimeException(core::execution::RuntimeErrorCode::JAR_BINDING, std::move(message));
}

}  // namespace vesk::binding
