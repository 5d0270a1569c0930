#include "runtime/core/base/process.hpp"

#include <csignal>

namespace vesk::core {

void ignoreBrokenPipe() noexcept {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace vesk::core
