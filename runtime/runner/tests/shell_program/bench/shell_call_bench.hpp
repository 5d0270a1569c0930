#pragma once
// The shell-call benchmark's host side: calls the generated Counter shell's
// next (a guest member answering its argument + 1) from the calling host
// thread, and a Lua function doing the same through lua_call, in alternating
// rounds, and reports the medians per call; and gives the guest a clock.

#include <cstdint>
#include <optional>
#include <string>

#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_class.hpp"

namespace vesk::runner::shellbench {

class ShellCallBench final : public core::execution::HostObject {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }

  // "shell N ns/call, lua M ns/call, ratio R" over `rounds` rounds of
  // `calls` calls each (medians); "not a counter" for another value.
  static std::optional<std::string> run(const core::execution::HostValue& counter, std::int32_t calls,
                                        std::int32_t rounds);
  // The steady clock in nanoseconds, for the guest's own timing of guest
  // calls of the same member (the floor of a shell call).
  static std::int64_t nanoTime();
};

}  // namespace vesk::runner::shellbench
