#pragma once
// The check that holds a pure fast path equal to its general path. With
// VESK_DEBUG_CHECKS (Debug builds and the address leg), every fast path that
// answers without effects (a cache hit, an operand computed in place) also
// runs its general path and compares the two answers; a difference is a
// fault of the interpreter, so it stops the process with the family's name
// (docs/interpreter.md lists the families). Fast paths with effects (a
// forwarded intrinsic, a storing constructor) cannot run twice and are held
// equal by their differential tests alone.

namespace vesk::interpreter {

#ifdef VESK_DEBUG_CHECKS
inline constexpr bool kCheckFastPaths = true;
#else
inline constexpr bool kCheckFastPaths = false;
#endif

// Prints `message` and aborts.
[[noreturn, gnu::cold]] void debugCheckFails(const char* message) noexcept;
// Prints "fast path <family> differs from its general path" and aborts.
[[noreturn, gnu::cold]] void fastPathDiffers(const char* family) noexcept;

inline void checkFastPath(bool same, const char* family) noexcept {
  if (!same) fastPathDiffers(family);
}

}  // namespace vesk::interpreter
