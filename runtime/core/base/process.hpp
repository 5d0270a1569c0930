#pragma once

namespace vesk::core {

// Ignores SIGPIPE for the whole process, so that a write to a closed pipe or
// socket fails as an I/O error instead of ending the process. Every executable
// calls it first.
void ignoreBrokenPipe() noexcept;

}  // namespace vesk::core
