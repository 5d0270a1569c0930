#pragma once
// The Linux implementations of the platform interfaces.

#include <chrono>
#include <memory>
#include <string>

#include "qorvex/runtime/native/platform_interfaces.hpp"

namespace qorvex::runtime {

// Starts a program with the address as its only argument, through
// posix_spawn and never a shell, and reaps it. The program's exit status is
// the answer; a program still running after `waitLimit` has taken the address
// (some handlers stay in the foreground with the browser), is reaped later by
// a background thread, and counts as success.
class SpawnOpener final : public ShellOpener {
 public:
  explicit SpawnOpener(std::string program = "xdg-open",
                       std::chrono::milliseconds waitLimit = std::chrono::seconds(10));
  int open(const std::string& address) override;

 private:
  std::string program_;
  std::chrono::milliseconds waitLimit_;
};

// A Linux desktop has no remote-desktop sessions of this kind: the process
// runs in a local console session, so no hand-over is ever available.
class LocalTerminalServices final : public TerminalServices {
 public:
  NativeResult processIdToSessionId(std::uint32_t processId, std::uint32_t& sessionId) override;
  NativeResult querySessionInformation(std::uint32_t sessionId, std::uint32_t infoClass,
                                       std::optional<std::vector<std::uint8_t>>& buffer) override;
  std::uint32_t activeConsoleSessionId() override;
  NativeResult connectSession(std::uint32_t logonId, std::uint32_t targetLogonId, const std::u16string& password,
                              bool wait) override;
};

// The user's numeric id in decimal.
class PosixUserAccount final : public UserAccount {
 public:
  std::string currentUserId() override;
};

std::shared_ptr<ShellOpener> defaultShellOpener();
std::shared_ptr<TerminalServices> defaultTerminalServices();
std::shared_ptr<UserAccount> defaultUserAccount();

}  // namespace qorvex::runtime
