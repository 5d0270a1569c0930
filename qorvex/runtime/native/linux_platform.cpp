#include "qorvex/runtime/native/linux_platform.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "runtime/core/base/interruption.hpp"
#include "runtime/core/base/threads.hpp"

extern char** environ;

namespace qorvex::runtime {

namespace {

// Waits for the child on a thread of its own, so that it never stays a zombie.
void reapLater(pid_t pid) {
  try {
    vesk::core::startDetachedThread("cli-reaper", [pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    });
  } catch (...) {
    // Without a thread the child is reaped by nobody until the process ends;
    // nothing better can be done here.
  }
}

int exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

}  // namespace

SpawnOpener::SpawnOpener(std::string program, std::chrono::milliseconds waitLimit)
    : program_(std::move(program)), waitLimit_(waitLimit) {}

int SpawnOpener::open(const std::string& address) {
  // An argument that starts with "-" would be read as an option by the handler.
  if (address.empty() || address.front() == '-') return EINVAL;
  std::vector<char*> argv{program_.data(), const_cast<char*>(address.c_str()), nullptr};
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, program_.c_str(), nullptr, nullptr, argv.data(), environ);
  if (spawned != 0) return spawned;

  auto deadline = vesk::core::interruption::deadlineAfter(waitLimit_);
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return exitCodeOf(status);
    if (done < 0 && errno != EINTR) return errno;
    if (std::chrono::steady_clock::now() >= deadline) {
      reapLater(pid);
      return 0;
    }
    try {
      vesk::core::interruption::sleepFor(std::chrono::milliseconds(20));
    } catch (...) {
      reapLater(pid);
      throw;
    }
  }
}

NativeResult LocalTerminalServices::processIdToSessionId(std::uint32_t processId, std::uint32_t& sessionId) {
  pid_t session = getsid(static_cast<pid_t>(processId));
  if (session < 0) return NativeResult::failed(static_cast<std::uint32_t>(errno));
  sessionId = static_cast<std::uint32_t>(session);
  return NativeResult::ok();
}

NativeResult LocalTerminalServices::querySessionInformation(std::uint32_t, std::uint32_t infoClass,
                                                            std::optional<std::vector<std::uint8_t>>& buffer) {
  if (infoClass != kClientProtocolType) return NativeResult::failed(EINVAL);
  // Protocol 0: the session is the local console.
  buffer = std::vector<std::uint8_t>{0, 0};
  return NativeResult::ok();
}

std::uint32_t LocalTerminalServices::activeConsoleSessionId() {
  pid_t session = getsid(0);
  return session < 0 ? kNoConsoleSession : static_cast<std::uint32_t>(session);
}

NativeResult LocalTerminalServices::connectSession(std::uint32_t, std::uint32_t, const std::u16string&, bool) {
  return NativeResult::failed(ENOTSUP);
}

std::string PosixUserAccount::currentUserId() { return std::to_string(static_cast<unsigned long>(getuid())); }

std::shared_ptr<ShellOpener> defaultShellOpener() { return std::make_shared<SpawnOpener>(); }
std::shared_ptr<TerminalServices> defaultTerminalServices() { return std::make_shared<LocalTerminalServices>(); }
std::shared_ptr<UserAccount> defaultUserAccount() { return std::make_shared<PosixUserAccount>(); }

}  // namespace qorvex::runtime
