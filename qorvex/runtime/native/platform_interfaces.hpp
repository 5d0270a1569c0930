#pragma once
// The operating-system facilities the desktop integration calls, each shaped
// after what its caller needs. Every interface has a Linux implementation
// (linux_platform.hpp); tests put doubles in their place.
//
// As with the system calls they stand for, a call answers what happened (a
// false result, an error number, a sentinel value) and the caller decides what
// it means; only a failure of the facility itself is raised.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qorvex::runtime {

// The outcome of one system call: whether it succeeded and, when not, the
// error number the call left behind.
struct NativeResult {
  bool succeeded = true;
  std::uint32_t error = 0;

  static NativeResult ok() { return {true, 0}; }
  static NativeResult failed(std::uint32_t error) { return {false, error}; }
};

// Opens an address with the desktop's default handler (the browser for web
// addresses). Answers 0 when the handler took the address, otherwise a
// positive error number: the handler's exit status, or the system's error
// number when the handler could not be started.
class ShellOpener {
 public:
  virtual ~ShellOpener() = default;
  virtual int open(const std::string& address) = 0;
};

// The desktop clipboard, for Unicode text.
class ClipboardAccess {
 public:
  enum class Outcome : std::uint8_t { Stored, Busy, Refused };
  virtual ~ClipboardAccess() = default;
  // Replaces the clipboard's content with `text` (UTF-8). Busy: another
  // program holds the clipboard; Refused: the clipboard did not take the text.
  virtual Outcome putText(const std::string& text) = 0;
};

// The desktop's notification area, where the client keeps its icon. A click
// on the icon, or its menu's "打开 Qorvex CLI", calls `show`; the menu's "退出"
// calls `exit`. Unlike the facilities above it raises its refusals: the
// caller hands them on unchanged.
class NotificationArea {
 public:
  class Icon {
   public:
    virtual ~Icon() = default;
    // Removes the icon before it returns; idempotent. Not from `show` or `exit`.
    virtual void close() = 0;
  };

  virtual ~NotificationArea() = default;
  // Shows the icon until it is closed. Fails with "无法创建 Windows 托盘图标"
  // when the desktop has no notification area.
  virtual std::unique_ptr<Icon> attach(std::function<void()> show, std::function<void()> exit) = 0;
};

// The terminal-services session functions: which session the process runs in,
// how that session is connected, and the hand-over of a session to the console.
class TerminalServices {
 public:
  static constexpr std::uint32_t kNoConsoleSession = 0xFFFFFFFFu;
  // The information class that asks for the client protocol of a session.
  static constexpr std::uint32_t kClientProtocolType = 16;

  virtual ~TerminalServices() = default;
  virtual NativeResult processIdToSessionId(std::uint32_t processId, std::uint32_t& sessionId) = 0;
  // On success `buffer` holds the bytes the system returned (absent when it
  // returned none).
  virtual NativeResult querySessionInformation(std::uint32_t sessionId, std::uint32_t infoClass,
                                               std::optional<std::vector<std::uint8_t>>& buffer) = 0;
  // kNoConsoleSession when no session is attached to the console.
  virtual std::uint32_t activeConsoleSessionId() = 0;
  virtual NativeResult connectSession(std::uint32_t logonId, std::uint32_t targetLogonId,
                                      const std::u16string& password, bool wait) = 0;
};

// The account the process runs as.
class UserAccount {
 public:
  virtual ~UserAccount() = default;
  // The account's identifier in its textual form.
  virtual std::string currentUserId() = 0;
};

// What the logon task starts, and the task's full definition document.
struct LogonTaskDefinition {
  std::string document;          // the task definition document
  std::string executable;        // the program to start
  std::string arguments;         // its single argument
  std::string workingDirectory;  // the folder it starts in
  int delaySeconds = 0;          // delay after logon
};

// The place where logon tasks are registered.
class LogonTaskHost {
 public:
  struct Entry {
    bool enabled = false;
    std::string command;  // the program the task starts
  };
  virtual ~LogonTaskHost() = default;
  // The task of that name, or none when there is no such task.
  virtual std::optional<Entry> read(const std::string& taskName) = 0;
  // Creates the task or replaces an existing one.
  virtual void registerTask(const std::string& taskName, const LogonTaskDefinition& definition) = 0;
  // Deletes the task; a task that does not exist is not an error.
  virtual void deleteTask(const std::string& taskName) = 0;
};

}  // namespace qorvex::runtime
