#pragma once
// Named threads of the runtime.
//
// Every thread the runtime starts has a name, an interrupt flag that is known
// before the thread runs (so it can be interrupted from the start), and a
// stack large enough for deep guest recursion. Linux keeps at most 15 bytes of
// a thread name: the kernel gets the shortened name, and the full name stays in
// a thread-local label that logs and tests read with currentThreadName().

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/interruption.hpp"

namespace vesk::core {

// Guest recursion runs on these stacks; the guest call-depth limit is sized to fit.
inline constexpr std::size_t kDefaultThreadStackSize = std::size_t{64} * 1024 * 1024;

struct ThreadOptions {
  std::size_t stackSize = kDefaultThreadStackSize;
  // Runs a thread that is joined on a stack mapping of the runtime's own: one
  // that an earlier thread of the same stack size gave back when it was
  // joined, else a new one, with a guard page below it as usual. For threads
  // started one per operation: the C library keeps freed stacks for reuse only
  // up to a small total, so a large stack would be mapped, faulted in and
  // unmapped again for every operation. A few stacks are kept; a detached
  // thread's stack comes back only after the thread has ended.
  bool reuseStack = false;
};

namespace detail {
struct ThreadRecord;
}

// A started thread, like std::thread but named, interruptible and with a
// chosen stack. A handle that is dropped while its thread is still joinable
// detaches the thread rather than ending the process.
class HostThread {
 public:
  HostThread() = default;
  HostThread(HostThread&& other) noexcept = default;
  HostThread& operator=(HostThread&& other) noexcept;
  ~HostThread();

  // Starts `body` on a new thread named `name`. When the system refuses a new
  // thread, fails with a RejectedExecutionFailure naming the thread and the
  // reason, and nothing runs. A failure that escapes `body` is reported on
  // standard error as an uncaught failure of the thread and ends only it.
  static HostThread start(std::string name, std::function<void()> body, ThreadOptions options = {});

  bool joinable() const noexcept { return record_ != nullptr; }

  // Waits until the thread has ended. The wait is interruptible: an interrupt
  // of the joining thread throws InterruptionFailure and the thread stays joinable.
  void join();
  void detach();

  const std::string& name() const;
  // The started thread's interrupt flag.
  InterruptHandle interruptHandle() const;
  void interrupt() const { interruptHandle().interrupt(); }

 private:
  std::shared_ptr<detail::ThreadRecord> record_;
};

// Starts a thread that nobody joins; answers its interrupt handle. Fails as
// HostThread::start does.
InterruptHandle startDetachedThread(std::string name, std::function<void()> body, ThreadOptions options = {});

// Joins the threads let go on a reused stack that have ended or end within a
// moment, so that none is left ended but unjoined. This runs at exit; a
// process that ends with _exit, which skips exit handlers, calls it first.
void joinEndingThreads();

// The calling thread's full name: the label it was started or named with, else
// the name the kernel has for it.
std::string currentThreadName();

// Names the calling thread (for threads the runtime did not start, such as the
// process main thread or a library's thread).
void setCurrentThreadName(std::string_view name);

// The form of `name` the kernel keeps: at most 15 bytes, cut before a UTF-8
// character that would not fit whole.
std::string kernelThreadName(std::string_view name);

// Prints `Exception in thread "name" ` and the failure's trace on standard
// error, the way an uncaught failure of a thread is reported.
void reportUncaughtFailure(const Failure& failure) noexcept;

}  // namespace vesk::core
