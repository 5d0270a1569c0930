#pragma once
// The client's start at logon, kept as a logon task: read, enable, disable and
// repair. Every operation on the task host runs on the one thread
// "cli-task-scheduler", in the order the callers queued them; the caller waits.

#include <memory>
#include <string>

#include "qorvex/runtime/native/platform_interfaces.hpp"

namespace qorvex::runtime {

class WindowsStartup {
 public:
  class Status {
   public:
    Status(bool enabled, std::string executable) : enabled_(enabled), executable_(std::move(executable)) {}
    bool enabled() const noexcept { return enabled_; }
    const std::string& executable() const noexcept { return executable_; }
    bool operator==(const Status&) const = default;
    std::size_t hash() const;
    std::string toString() const;

   private:
    bool enabled_;
    std::string executable_;
  };

  // The task host and the account default to the Linux ones (the XDG
  // autostart entry and the user's numeric id).
  WindowsStartup(std::string taskName, const std::string& executable, std::shared_ptr<LogonTaskHost> host = nullptr,
                 std::shared_ptr<UserAccount> account = nullptr);

  Status status() const;
  // Registers (true) or deletes (false) the task, then reads it back.
  Status setEnabled(bool enabled) const;
  // Registers the task again when it is enabled and starts another program.
  void repair() const;

  const std::string& taskName() const noexcept { return taskName_; }
  const std::string& executable() const noexcept { return executable_; }
  const std::string& userId() const noexcept { return userId_; }

  // The task definition document for that user, program and folder.
  static std::string definition(const std::string& userId, const std::string& executable,
                                const std::string& workingDirectory);
  // `text` escaped for element text: "&", then "<", then ">".
  static std::string xml(const std::string& text);

 private:
  std::string taskName_;
  std::string executable_;
  std::shared_ptr<LogonTaskHost> host_;
  std::string userId_;
};

}  // namespace qorvex::runtime
