#pragma once
// The process facilities the tool-server service needs: starting a child with
// its output in a file, telling whether a process is alive, reading the start
// time and executable a process reports, listing its descendants and ending
// processes forcibly.
//
// The Linux form: children start through posix_spawn; the start time is field
// 22 of /proc/PID/stat (clock ticks since boot) plus the boot time of
// /proc/stat, written as an ISO-8601 instant in UTC with milliseconds; the
// executable is /proc/PID/exe; descendants follow the parent ids of
// /proc/*/stat. The children this object started are reaped at every query,
// so an ended child never counts as alive, and a zombie that another process
// has not reaped yet counts as ended too.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qorvex::runtime {

using ProcessId = std::int32_t;

class ProcessControl {
 public:
  // What to start: the program and its whole argument list (the program's own
  // path first), the folder it starts in, its complete environment
  // ("NAME=value" entries), and the file that takes its standard output and
  // standard error. Its standard input is a pipe that stays open, unwritten,
  // while the child runs.
  struct Launch {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::filesystem::path workingDirectory;
    std::vector<std::string> environment;
    std::filesystem::path output;
  };

  virtual ~ProcessControl() = default;
  // Starts the child and answers its id. Fails with an input/output failure
  // carrying the system's message when it cannot be started.
  virtual ProcessId launch(const Launch& launch) = 0;
  // Whether a process of that id exists and has not ended.
  virtual bool alive(ProcessId pid) = 0;
  // The process's start time as "2025-01-31T08:00:00.250Z" (the fraction only
  // when the milliseconds are not zero), or none when it is not reported.
  virtual std::optional<std::string> startTime(ProcessId pid) = 0;
  // The full path of the process's executable, or none when not reported.
  virtual std::optional<std::string> executable(ProcessId pid) = 0;
  // Every living descendant, each listed after its parent.
  virtual std::vector<ProcessId> descendants(ProcessId pid) = 0;
  // Ends the process forcibly without waiting; a process that is gone is no error.
  virtual void terminate(ProcessId pid) = 0;
};

class LinuxProcessControl final : public ProcessControl {
 public:
  LinuxProcessControl() = default;
  // Reaps the children that have ended and closes the input of every child.
  ~LinuxProcessControl() override;
  LinuxProcessControl(const LinuxProcessControl&) = delete;
  LinuxProcessControl& operator=(const LinuxProcessControl&) = delete;

  ProcessId launch(const Launch& launch) override;
  bool alive(ProcessId pid) override;
  std::optional<std::string> startTime(ProcessId pid) override;
  std::optional<std::string> executable(ProcessId pid) override;
  std::vector<ProcessId> descendants(ProcessId pid) override;
  void terminate(ProcessId pid) override;

 private:
  void reapChildren();

  std::mutex lock_;
  std::map<ProcessId, int> children_;  // child id -> write end of its input pipe
};

// Milliseconds since the epoch as an ISO-8601 instant in UTC: seconds always,
// a three-digit fraction only when the milliseconds are not zero.
std::string formatInstantMillis(std::int64_t epochMillis);

}  // namespace qorvex::runtime
