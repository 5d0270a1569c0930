#pragma once
// A sleep that the run's cancellation signal or an interruption of the
// sleeping thread ends early.

#include "runtime/platform/platform_values.hpp"

namespace vesk::platform {

class CancellableDelay {
 public:
  CancellableDelay() = delete;

  // Returns when `duration` has passed. Fails with an interruption failure
  // "delay cancelled" when the signal answers true or the thread is
  // interrupted before a slice (the interrupt status is left set); an
  // interruption that arrives during a slice ends the delay with the wait's
  // own interruption failure. Sleeps in slices of at most 20 ms, without
  // spinning.
  static void await(const CancellationSignal& cancellation, const PlatformDuration& duration);
};

}  // namespace vesk::platform
