#pragma once
// The platform values and operation control, under the platform's namespace.
// They are defined with the platform interfaces in the core, which the run
// context holds; the platform's implementations use them from here.

#include "runtime/core/execution/platform.hpp"
#include "runtime/core/execution/platform_values.hpp"

namespace vesk::platform {

using core::execution::ByteArray;
using core::execution::CancellationSignal;
using core::execution::OperationControl;
using core::execution::PlatformDuration;
using core::execution::PlatformInstant;
using core::execution::PlatformRead;

}  // namespace vesk::platform
