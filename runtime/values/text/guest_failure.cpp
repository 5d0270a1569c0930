#include "runtime/values/text/guest_failure.hpp"

#include <optional>
#include <utility>

namespace vesk::values {

VeskGuestException::VeskGuestException(core::execution::RuntimeErrorCode code, std::string message,
                                       const RuntimeLocation* location)
    : FailureKind(std::optional<std::string>(std::move(message))), code_(code), location_(location) {}

}  // namespace vesk::values
