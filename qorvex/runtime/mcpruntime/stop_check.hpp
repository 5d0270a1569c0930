#pragma once
// How a preparation learns that it should stop: the preparing thread's
// interrupt flag (a stop of the tool server interrupts it) and, optionally, a
// predicate of the caller's. Every wait, read and transfer of the preparation
// asks check() between its steps; both ways end the preparation with an
// InterruptionFailure.

#include <functional>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/interruption.hpp"

namespace qorvex::runtime::mcpruntime {

class StopCheck {
 public:
  StopCheck() = default;
  explicit StopCheck(std::function<bool()> cancelled) : cancelled_(std::move(cancelled)) {}

  // Whether a stop was asked for; the interrupt flag is left as it is.
  bool requested() const { return vesk::core::interruption::isSet() || (cancelled_ && cancelled_()); }

  // Throws InterruptionFailure when a stop was asked for (clearing the
  // interrupt flag, as every interrupted wait of the runtime does).
  void check() const {
    vesk::core::interruption::throwIfSet();
    if (cancelled_ && cancelled_()) throw vesk::core::InterruptionFailure(std::string("preparation cancelled"));
  }

 private:
  std::function<bool()> cancelled_;
};

}  // namespace qorvex::runtime::mcpruntime
