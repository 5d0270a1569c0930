#pragma once
// The single-instance guard of the client.
//
// Whoever holds the exclusive flock on "instance.lock" in the local state
// folder is the running instance. A second start by hand sets the activation
// signal, and the running instance's "cli-activation" thread calls `show`.
//
// The signal is a FIFO named after the instance identity in the user's runtime
// folder. Every guard keeps it open for reading and writing from construction
// on, so a signal written before the running instance listens stays in the
// pipe until it does; the listener drains every pending byte at once, so
// several signals coalesce into one `show`. All writes are non-blocking: a
// full pipe already holds a pending signal, and a second start never waits.

#include <atomic>
#include <functional>
#include <string>

#include "runtime/core/base/threads.hpp"

namespace qorvex::runtime {

// `path` made absolute against the current folder, with "." and ".." segments
// resolved textually, repeated separators collapsed and no trailing separator.
std::string canonicalPath(const std::string& path);

// The folder that holds the user's activation signals: $XDG_RUNTIME_DIR when
// it names an absolute folder, else a folder of this user's own under /tmp.
std::string activationFolder();

class DesktopSession {
 public:
  explicit DesktopSession(const std::string& folder);
  ~DesktopSession();
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  // The name-based UUID (version 3, MD5 over the bytes alone) of the folder's
  // canonical path lower-cased by the locale-independent Unicode mapping.
  static std::string identity(const std::string& folder);
  // The name of the activation signal for that identity.
  static std::string signalName(const std::string& identity);

  // Tries to become the running instance. When another holder has the lock,
  // signals it unless `quiet`, and answers false.
  bool claim(bool quiet);
  // Starts "cli-activation", which calls `show` once per (coalesced) signal.
  void listen(std::function<void()> show);
  // Stops the activation thread and releases everything; idempotent.
  void close();

  // The path of the activation signal.
  const std::string& signalPath() const noexcept { return signalPath_; }

 private:
  void signal();
  void closeHandles();

  int lockFd_ = -1;
  int signalFd_ = -1;
  int wakeFd_ = -1;
  bool locked_ = false;
  std::string signalPath_;
  vesk::core::HostThread activation_;
  std::atomic<bool> closed_{false};
};

}  // namespace qorvex::runtime
