#pragma once
// The failures the bridge throws when a value or the run's state is not what a
// projection or a dispatch expects.

#include <string>
#include <utility>

#include "runtime/core/base/failure.hpp"

namespace vesk::bridge {

[[noreturn]] inline void invalid(std::string message) { throw core::InvalidArgumentFailure(std::move(message)); }
[[noreturn]] inline void illegal(std::string message) { throw core::IllegalStateFailure(std::move(message)); }

}  // namespace vesk::bridge
