#include "runtime/platform/cancellable_delay.hpp"

#include <chrono>

#include "runtime/core/base/interruption.hpp"

namespace vesk::platform {

void CancellableDelay::await(const CancellationSignal& cancellation, const PlatformDuration& duration) {
  OperationControl control(cancellation, duration);
  while (true) {
    // Cancellation is tested before time, so a cancelled zero delay still fails.
    if (control.cancelled()) throw core::InterruptionFailure("delay cancelled");
    if (control.remainingNanos() < 1) return;
    core::interruption::sleepFor(std::chrono::nanoseconds(control.waitSliceNanos()));
  }
}

}  // namespace vesk::platform
