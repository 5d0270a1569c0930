#pragma once
// Whether the client runs in a remote-desktop session that can be handed over
// to the computer's console, and that hand-over.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "qorvex/runtime/native/platform_interfaces.hpp"

namespace qorvex::runtime {

class WindowsRemoteSession {
 public:
  class Status {
   public:
    Status(std::int32_t session, std::int32_t console, bool available, std::string message)
        : session_(session), console_(console), available_(available), message_(std::move(message)) {}
    std::int32_t session() const noexcept { return session_; }
    std::int32_t console() const noexcept { return console_; }
    bool available() const noexcept { return available_; }
    const std::string& message() const noexcept { return message_; }
    bool operator==(const Status&) const = default;
    std::size_t hash() const;
    std::string toString() const;

   private:
    std::int32_t session_;
    std::int32_t console_;
    bool available_;
    std::string message_;
  };

  // `errors` receives the hand-over's progress lines (standard error by default).
  explicit WindowsRemoteSession(std::shared_ptr<TerminalServices> services = nullptr, std::ostream* errors = nullptr);

  Status status() const;
  // Hands the current session over to the console; fails with the state's
  // message when that is not available.
  void transfer() const;

 private:
  std::shared_ptr<TerminalServices> services_;
  std::ostream* errors_;
};

}  // namespace qorvex::runtime
