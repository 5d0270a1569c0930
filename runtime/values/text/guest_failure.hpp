#pragma once
// The guest-visible run-time failure: a failure of the guest program with an
// error code ("VESK-RUNTIME-0001" ...), a message and the node at which it
// arose. Guest try statements do not catch it; it ends the run unless host
// code catches it, and the interpreter turns it into the run's reported
// failure. Raised by the value and text operations and by the interpreter.

#include <cstdint>
#include <string>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/error_codes.hpp"
#include "runtime/core/ids/definition_id.hpp"

namespace vesk::values {

// Where a node of the prepared tree stands in the guest source: the authored
// definition it belongs to and the index of its core expression or statement
// there. Interpreter nodes implement it; nodes live as long as the program,
// so failures hold them by plain pointer.
class RuntimeLocation {
 public:
  virtual ~RuntimeLocation() = default;
  virtual std::int32_t nodeIndex() const noexcept = 0;
  virtual const core::ids::DefinitionOccurrenceId& occurrence() const noexcept = 0;
};

class VeskGuestException : public core::FailureKind<VeskGuestException, core::RuntimeFailure> {
 public:
  // `location` may be absent (nullptr). A guest failure has no cause but
  // the host failure a thrown guest exception was made from.
  VeskGuestException(core::execution::RuntimeErrorCode code, std::string message, const RuntimeLocation* location,
                     core::FailurePtr cause = nullptr);

  std::string_view hostTypeName() const noexcept override { return "dev.vesk.runtime.VeskGuestException"; }

  core::execution::RuntimeErrorCode code() const noexcept { return code_; }
  const RuntimeLocation* location() const noexcept { return location_; }

 private:
  core::execution::RuntimeErrorCode code_;
  const RuntimeLocation* location_;
};

}  // namespace vesk::values
