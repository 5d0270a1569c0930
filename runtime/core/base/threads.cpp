#include "runtime/core/base/threads.hpp"

#include <pthread.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <utility>

#include "runtime/core/base/utf16.hpp"

namespace vesk::core {

namespace detail {

// Shared by the starter's handle and the thread itself.
struct ThreadRecord {
  std::string name;
  std::function<void()> body;
  InterruptHandle interrupt;
  pthread_t thread{};
  std::mutex mutex;
  std::condition_variable cv;
  bool finished = false;  // guarded by mutex
};

}  // namespace detail

namespace {

thread_local std::string threadLabel;
thread_local bool threadLabelled = false;

void labelCurrentThread(std::string_view name) {
  threadLabel.assign(name);
  threadLabelled = true;
  std::string shortName = kernelThreadName(name);
  pthread_setname_np(pthread_self(), shortName.c_str());
}

void* threadMain(void* argument) {
  // The thread owns one reference to its record for as long as it runs.
  std::shared_ptr<detail::ThreadRecord> record(*static_cast<std::shared_ptr<detail::ThreadRecord>*>(argument));
  delete static_cast<std::shared_ptr<detail::ThreadRecord>*>(argument);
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

std::shared_ptr<detail::ThreadRecord> launch(std::string name, std::function<void()> body, ThreadOptions options,
                                             bool detached) {
  if (!body) throw NullPointerFailure("body");
  auto record = std::make_shared<detail::ThreadRecord>();
  record->name = std::move(name);
  record->body = std::move(body);
  record->interrupt = InterruptHandle::unbound();

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int rc = pthread_attr_setstacksize(&attributes, options.stackSize);
  if (rc == 0 && detached) rc = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  if (rc == 0) {
    auto* argument = new std::shared_ptr<detail::ThreadRecord>(record);
    rc = pthread_create(&record->thread, &attributes, &threadMain, argument);
    if (rc != 0) delete argument;
  }
  pthread_attr_destroy(&attributes);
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
  record_.reset();
}

void HostThread::detach() {
  if (!record_) throw IllegalStateFailure("thread is not joinable");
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

std::string currentThreadName() {
  if (threadLabelled) return threadLabel;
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
