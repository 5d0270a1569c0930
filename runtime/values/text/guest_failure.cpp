/*
 * Hands the message, an engaged optional even when empty, and the cause to the failure base,
 * keeping location as a bare pointer.
 */
#include "runtime/values/text/guest_failure.hpp"

#include <optional>
#include <utility>

namespace vesk::values {

VeskGuestException::VeskGuestException(core::execution::RuntimeErrorCode code, std::string message,
                                       const RuntimeLocation* location, core::FailurePtr cause)
    : FailureKind(std::optional<std::string>(std::move(message)), std::move(cause)), code_(code), location_(location) {}

}  // namespace vesk::values
