#include "qorvex/runtime/instance/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unicode/ustring.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "qorvex/runtime/identity/machine_identity.hpp"
#include "qorvex/runtime/native/native_error.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/interruption.hpp"
#include "runtime/core/base/utf16.hpp"

namespace qorvex::runtime {

namespace fs = std::filesystem;
using vesk::core::IllegalStateFailure;
using vesk::core::IoFailure;

namespace {

constexpr const char* kLockFileName = "instance.lock";

std::string currentFolder() {
  std::error_code error;
  fs::path here = fs::current_path(error);
  if (!error) return here.string();
  // The current folder may have been removed; $PWD is the best remaining guess.
  const char* pwd = std::getenv("PWD");
  return pwd && *pwd == '/' ? std::string(pwd) : std::string("/");
}

std::string lowerCase(const std::string& text) {
  std::u16string source = vesk::core::toUtf16(text);
  std::u16string target(source.size() + 16, u'\0');
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = u_strToLower(target.data(), static_cast<int32_t>(target.size()), source.data(),
                                  static_cast<int32_t>(source.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      target.assign(static_cast<std::size_t>(length) + 1, u'\0');
      continue;
    }
    if (U_FAILURE(status)) throw IllegalStateFailure(std::string("case mapping failed: ") + u_errorName(status));
    target.resize(static_cast<std::size_t>(length));
    return vesk::core::toUtf8(target);
  }
}

vesk::core::FailurePtr ioFailure(int code) { return IoFailure(systemErrorText(code)).clone(); }

}  // namespace

std::string canonicalPath(const std::string& path) {
  fs::path given(path);
  if (!given.is_absolute()) given = fs::path(currentFolder()) / given;
  std::string text = given.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string activationFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime == '/') return canonicalPath(runtime);
  // No runtime folder: one of this user's own in /tmp, refused when someone
  // else made it or others can reach into it.
  std::string folder = "/tmp/qorvex-cli-" + std::to_string(static_cast<unsigned long>(getuid()));
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) raiseNativeError(errno);
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0) raiseNativeError(errno);
  if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 077) != 0) raiseNativeError(EACCES);
  return folder;
}

std::string DesktopSession::identity(const std::string& folder) {
  return MachineIdentity::nameUuid(lowerCase(canonicalPath(folder)));
}

std::string DesktopSession::signalName(const std::string& identity) { return "Qorvex.CLI." + identity; }

DesktopSession::DesktopSession(const std::string& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw IllegalStateFailure("无法打开客户端实例锁", IoFailure(error.message()).clone());
  std::string lockPath = (fs::path(folder) / kLockFileName).string();
  // The open never waits (a FIFO at the lock's path would wait for a reader),
  // and only a regular file is a lock.
  lockFd_ = ::open(lockPath.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (lockFd_ < 0) throw IllegalStateFailure("无法打开客户端实例锁", ioFailure(errno));
  struct stat lockStatus {};
  int lockError = ::fstat(lockFd_, &lockStatus) != 0 ? errno : S_ISREG(lockStatus.st_mode) ? 0 : EINVAL;
  if (lockError != 0) {
    closeHandles();
    throw IllegalStateFailure("无法打开客户端实例锁", ioFailure(lockError));
  }

  try {
    signalPath_ = (fs::path(activationFolder()) / signalName(identity(folder))).string();
    if (mkfifo(signalPath_.c_str(), 0600) != 0 && errno != EEXIST) raiseNativeError(errno);
    // Read and write, so that the pipe (and a pending signal) lives while the
    // guard does and opening it never waits for a peer.
    signalFd_ = ::open(signalPath_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (signalFd_ < 0) raiseNativeError(errno);
    struct stat info {};
    if (fstat(signalFd_, &info) != 0) raiseNativeError(errno);
    if (!S_ISFIFO(info.st_mode) || info.st_uid != getuid()) raiseNativeError(EACCES);
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) raiseNativeError(errno);
  } catch (...) {
    closed_.store(true, std::memory_order_release);
    try {
      closeHandles();
    } catch (...) {
      // The failure that stopped the construction is the one to report.
    }
    throw;
  }
}

DesktopSession::~DesktopSession() {
  try {
    close();
  } catch (...) {
    // A destructor cannot report; close() is the place to see failures.
  }
}

void DesktopSession::signal() {
  const char byte = 1;
  for (;;) {
    if (::write(signalFd_, &byte, 1) == 1) return;
    if (errno == EINTR) continue;
    // A full pipe already holds pending signals: this one coalesces with them.
    if (errno == EAGAIN) return;
    raiseNativeError(errno);
  }
}

bool DesktopSession::claim(bool quiet) {
  if (closed_.load(std::memory_order_acquire)) throw IllegalStateFailure("无法确认客户端运行状态");
  if (locked_) return true;
  int result;
  do {
    result = flock(lockFd_, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    locked_ = true;
    return true;
  }
  if (errno != EWOULDBLOCK) throw IllegalStateFailure("无法确认客户端运行状态", ioFailure(errno));
  if (!quiet) signal();
  return false;
}

void DesktopSession::listen(std::function<void()> show) {
  if (closed_.load(std::memory_order_acquire) || !locked_ || activation_.joinable()) {
    throw IllegalStateFailure("客户端实例未就绪");
  }
  int signalFd = signalFd_;
  int wakeFd = wakeFd_;
  activation_ = vesk::core::HostThread::start("cli-activation", [this, signalFd, wakeFd, show = std::move(show)] {
    if (closed_.load(std::memory_order_acquire)) return;
    for (;;) {
      pollfd waits[2] = {{signalFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
      int ready = ::poll(waits, 2, -1);
      if (closed_.load(std::memory_order_acquire)) return;
      if (ready < 0) {
        if (errno == EINTR) continue;
        raiseNativeError(errno);
      }
      if ((waits[0].revents & POLLIN) == 0) continue;
      // Take every pending signal at once: they stand for one activation.
      bool signalled = false;
      char bytes[256];
      for (;;) {
        ssize_t got = ::read(signalFd, bytes, sizeof bytes);
        if (got > 0) {
          signalled = true;
          continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno != EAGAIN) raiseNativeError(errno);
        break;
      }
      if (signalled) show();
    }
  });
}

void DesktopSession::close() {
  if (closed_.exchange(true, std::memory_order_acq_rel)) return;
  if (activation_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(wakeFd_, &one, sizeof one);
    bool interrupted = false;
    for (;;) {
      try {
        activation_.join();
        break;
      } catch (const vesk::core::InterruptionFailure&) {
        // Keep the caller's interrupt, but the thread must end before its
        // descriptors are closed.
        interrupted = true;
      }
    }
    if (interrupted) vesk::core::interruption::set();
  }
  closeHandles();
}

void DesktopSession::closeHandles() {
  if (signalFd_ >= 0) ::close(signalFd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
  signalFd_ = wakeFd_ = -1;
  vesk::core::FailurePtr failure;
  if (locked_ && flock(lockFd_, LOCK_UN) != 0) failure = ioFailure(errno);
  locked_ = false;
  if (lockFd_ >= 0 && ::close(lockFd_) != 0 && !failure) failure = ioFailure(errno);
  lockFd_ = -1;
  if (failure) throw IllegalStateFailure("无法释放客户端实例锁", failure);
}

}  // namespace qorvex::runtime
