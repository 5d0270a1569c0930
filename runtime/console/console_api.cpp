/*
 * Answers console calls on a platform without a UTF-16 console: the three standard ids map to
 * descriptors 0 to 2, and a console read or write fails after zeroing its count. A failing call
 * leaves its code in a thread-local, which lastError returns on the same thread; a successful call
 * does not clear it.
 */
#include "runtime/console/console_api.hpp"

#include <cerrno>

namespace vesk::console {

namespace {

// The error of the thread's last failed call, per thread as the system's
// own error number is.
thread_local std::uint32_t lastConsoleError = 0;

}  // namespace

std::shared_ptr<ConsoleApi> ConsoleApi::system() {
  static const std::shared_ptr<ConsoleApi> api = std::make_shared<PosixConsoleApi>();
  return api;
}

ConsoleApi::Handle PosixConsoleApi::standardHandle(int standardId) {
  switch (standardId) {
    case kStandardInput: return 0;
    case kStandardOutput: return 1;
    case kStandardError: return 2;
    default: lastConsoleError = EBADF; return kInvalidHandle;
  }
}

bool PosixConsoleApi::isConsole(Handle) { return false; }

bool PosixConsoleApi::writeConsole(Handle, const char16_t*, std::uint32_t, std::uint32_t& written) {
  written = 0;
  lastConsoleError = ENOTTY;
  return false;
}

bool PosixConsoleApi::readConsole(Handle, char16_t*, std::uint32_t, std::uint32_t& read) {
  read = 0;
  lastConsoleError = ENOTTY;
  return false;
}

std::uint32_t PosixConsoleApi::lastError() { return lastConsoleError; }

}  // namespace vesk::console
