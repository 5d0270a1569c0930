#include "runtime/core/base/threads.hpp"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "runtime/core/base/utf16.hpp"

namespace vesk::core {

namespace detail {

// A thread stack of our own: the whole mapping, a guard page at its low end.
struct StackMapping {
  void* base = nullptr;
  std::size_t length = 0;
};

// Shared by the starter's handle and the thread itself.
struct ThreadRecord {
  std::string name;
  std::function<void()> body;
  InterruptHandle interrupt;
  pthread_t thread{};
  StackMapping stack;  // empty when the C library gave the stack
  std::mutex mutex;
  std::condition_variable cv;
  bool finished = false;  // guarded by mutex
};

}  // namespace detail

namespace {

using detail::StackMapping;
using detail::ThreadRecord;

std::size_t pageSize() {
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

// The stacks that joined threads gave back, for threads started with
// reuseStack. A stack is handed out again only once its thread has been
// joined: a detached thread is kept here, not detached, and joined (without
// waiting) when it has ended, before any stack is handed out.
class StackPool {
 public:
  static StackPool& instance() {
    // Never destroyed: detached threads may give stacks back during exit.
    static StackPool& pool = []() -> StackPool& {
      auto* made = new StackPool;
      std::atexit([] { instance().joinEndingOrphans(); });
      return *made;
    }();
    return pool;
  }

  // A mapping for a stack of `stackSize` bytes; empty when none can be made.
  StackMapping take(std::size_t stackSize) {
    const std::size_t length = mappedLength(stackSize);
    {
      std::lock_guard guard(mutex_);
      reapEnded();
      for (auto kept = free_.begin(); kept != free_.end(); ++kept) {
        if (kept->length != length) continue;
        StackMapping found = *kept;
        free_.erase(kept);
        return found;
      }
    }
    void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (base == MAP_FAILED) return {};
    if (mprotect(base, pageSize(), PROT_NONE) != 0) {
      munmap(base, length);
      return {};
    }
    return {base, length};
  }

  // Takes back the stack of a thread that has been joined.
  void give(StackMapping stack) {
    std::lock_guard guard(mutex_);
    keep(stack);
  }

  // Takes a thread whose handle let it go; its stack comes back once it ended.
  void adopt(std::shared_ptr<ThreadRecord> record) {
    std::lock_guard guard(mutex_);
    orphans_.push_back(std::move(record));
  }

  // At exit, the threads let go that end within a moment are joined too, so
  // that no ended thread is left behind unjoined; one still running then
  // keeps its stack.
  void joinEndingOrphans() {
    static constexpr long kGraceNanoseconds = 200'000'000;
    std::lock_guard guard(mutex_);
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_nsec += kGraceNanoseconds;
    if (deadline.tv_nsec >= 1'000'000'000) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1'000'000'000;
    }
    reapOrphans([&deadline](pthread_t thread) { return pthread_timedjoin_np(thread, nullptr, &deadline) == 0; });
  }

  static void* stackLow(const StackMapping& stack) { return static_cast<char*>(stack.base) + pageSize(); }
  static std::size_t stackSize(const StackMapping& stack) { return stack.length - pageSize(); }

 private:
  static constexpr std::size_t kKept = 4;
  // A stack given back keeps the pages its thread touched. When the thread
  // went deeper than this (its page at this depth is resident), everything
  // below this depth is handed back to the system.
  static constexpr std::size_t kKeptDepth = std::size_t{1} << 20;

  static std::size_t mappedLength(std::size_t stackSize) {
    const std::size_t page = pageSize();
    return (stackSize + page - 1) / page * page + page;
  }

  void keep(StackMapping stack) {
    if (free_.size() >= kKept) {
      munmap(stack.base, stack.length);
      return;
    }
    trim(stack);
    free_.push_back(stack);
  }

  static void trim(const StackMapping& stack) {
    if (stackSize(stack) <= 2 * kKeptDepth) return;
    char* top = static_cast<char*>(stack.base) + stack.length;
    char* probe = top - kKeptDepth - pageSize();
    unsigned char resident = 0;
    if (mincore(probe, pageSize(), &resident) != 0 || (resident & 1) == 0) return;
    char* low = static_cast<char*>(stackLow(stack));
    madvise(low, static_cast<std::size_t>(probe - low), MADV_DONTNEED);
  }

  void reapEnded() {
    reapOrphans([](pthread_t thread) { return pthread_tryjoin_np(thread, nullptr) == 0; });
  }

  // Takes back the stack of every orphan that `joined` joins.
  template <class Join>
  void reapOrphans(Join joined) {
    for (auto orphan = orphans_.begin(); orphan != orphans_.end();) {
      if (!joined((*orphan)->thread)) {
        ++orphan;
        continue;
      }
      keep((*orphan)->stack);
      orphan = orphans_.erase(orphan);
    }
  }

  std::mutex mutex_;
  std::vector<StackMapping> free_;
  std::vector<std::shared_ptr<ThreadRecord>> orphans_;
};

// The name the thread was given in full (the kernel keeps 15 bytes of it).
thread_local std::optional<std::string> threadLabel;

void labelCurrentThread(std::string_view name) {
  threadLabel.emplace(name);
  std::string shortName = kernelThreadName(name);
  pthread_setname_np(pthread_self(), shortName.c_str());
}

void* threadMain(void* argument) {
  // The thread owns one reference to its record for as long as it runs.
  std::shared_ptr<ThreadRecord> record(*static_cast<std::shared_ptr<ThreadRecord>*>(argument));
  delete static_cast<std::shared_ptr<ThreadRecord>*>(argument);
  record->interrupt.adoptForCurrentThread();
  labelCurrentThread(record->name);
  try {
    auto body = std::move(record->body);
    body();
  } catch (...) {
    if (auto failure = currentFailure()) reportUncaughtFailure(*failure);
  }
  {
    std::lock_guard guard(record->mutex);
    record->finished = true;
  }
  record->cv.notify_all();
  return nullptr;
}

std::shared_ptr<ThreadRecord> launch(std::string name, std::function<void()> body, ThreadOptions options,
                                     bool detached) {
  if (!body) throw NullPointerFailure("body");
  auto record = std::make_shared<ThreadRecord>();
  record->name = std::move(name);
  record->body = std::move(body);
  record->interrupt = InterruptHandle::unbound();

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  if (options.reuseStack && !detached) record->stack = StackPool::instance().take(options.stackSize);
  int rc = record->stack.base ? pthread_attr_setstack(&attributes, StackPool::stackLow(record->stack),
                                                      StackPool::stackSize(record->stack))
                              : pthread_attr_setstacksize(&attributes, options.stackSize);
  if (rc == 0 && detached) rc = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  if (rc == 0) {
    auto* argument = new std::shared_ptr<ThreadRecord>(record);
    rc = pthread_create(&record->thread, &attributes, &threadMain, argument);
    if (rc != 0) delete argument;
  }
  pthread_attr_destroy(&attributes);
  if (rc != 0 && record->stack.base) {
    StackPool::instance().give(std::exchange(record->stack, StackMapping{}));
  }
  if (rc != 0) {
    throw RejectedExecutionFailure("unable to start thread \"" + record->name +
                                   "\": " + std::generic_category().message(rc));
  }
  return record;
}

}  // namespace

HostThread& HostThread::operator=(HostThread&& other) noexcept {
  if (this != &other) {
    if (record_) detach();
    record_ = std::move(other.record_);
  }
  return *this;
}

HostThread::~HostThread() {
  if (record_) detach();
}

HostThread HostThread::start(std::string name, std::function<void()> body, ThreadOptions options) {
  HostThread thread;
  thread.record_ = launch(std::move(name), std::move(body), options, false);
  return thread;
}

void HostThread::join() {
  if (!record_) throw IllegalStateFailure("thread is not joinable");
  {
    std::unique_lock lock(record_->mutex);
    interruption::wait(record_->cv, lock, [this] { return record_->finished; });
  }
  // The body is over; what remains of the thread is its exit.
  pthread_join(record_->thread, nullptr);
  if (record_->stack.base) StackPool::instance().give(record_->stack);
  record_.reset();
}

void HostThread::detach() {
  if (!record_) throw IllegalStateFailure("thread is not joinable");
  if (record_->stack.base) {
    // Its stack must not run another thread before this one has ended.
    StackPool::instance().adopt(std::move(record_));
    return;
  }
  pthread_detach(record_->thread);
  record_.reset();
}

const std::string& HostThread::name() const {
  static const std::string none;
  return record_ ? record_->name : none;
}

InterruptHandle HostThread::interruptHandle() const { return record_ ? record_->interrupt : InterruptHandle(); }

InterruptHandle startDetachedThread(std::string name, std::function<void()> body, ThreadOptions options) {
  return launch(std::move(name), std::move(body), options, true)->interrupt;
}

void joinEndingThreads() { StackPool::instance().joinEndingOrphans(); }

std::string currentThreadName() {
  if (threadLabel) return *threadLabel;
  char buffer[64] = {};
  if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) != 0) return std::string();
  return std::string(buffer);
}

void setCurrentThreadName(std::string_view name) { labelCurrentThread(name); }

std::string kernelThreadName(std::string_view name) {
  constexpr std::size_t limit = 15;
  if (name.size() <= limit) return std::string(name);
  std::size_t end = limit;
  // Step back over continuation bytes so that no character is cut in half.
  while (end > 0 && isUtf8Continuation(name[end])) --end;
  return std::string(name.substr(0, end));
}

void reportUncaughtFailure(const Failure& failure) noexcept {
  try {
    std::string text = "Exception in thread \"" + currentThreadName() + "\" " + failure.stackTraceText();
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  } catch (...) {
    // Nothing more can be done about a failure while reporting a failure.
  }
}

}  // namespace vesk::core
