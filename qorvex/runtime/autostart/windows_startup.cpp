#include "qorvex/runtime/autostart/windows_startup.hpp"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>

#include "qorvex/runtime/autostart/xdg_autostart.hpp"
#include "qorvex/runtime/instance/single_instance.hpp"
#include "qorvex/runtime/native/linux_platform.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/interruption.hpp"
#include "runtime/core/base/text_form.hpp"
#include "runtime/core/base/threads.hpp"

namespace qorvex::runtime {

namespace {

constexpr const char* kTaskNamespace = "http://schemas.microsoft.com/windows/2004/02/mit/task";
constexpr const char* kArgument = "--autostart";
constexpr int kDelaySeconds = 10;

// The process-wide thread that runs every task-host operation, one after the
// other, made on first use and kept until the process ends.
class SchedulerThread {
 public:
  static SchedulerThread& instance() {
    // Never destroyed: the thread may still wait on the queue at exit.
    static SchedulerThread* thread = new SchedulerThread();
    return *thread;
  }

  template <class T>
  T run(std::function<T()> work) {
    struct Slot {
      std::mutex mutex;
      std::condition_variable done;
      bool finished = false;
      std::optional<T> value;
      vesk::core::FailurePtr failure;
    };
    auto slot = std::make_shared<Slot>();
    post([slot, work = std::move(work)] {
      std::optional<T> value;
      vesk::core::FailurePtr failure;
      try {
        value.emplace(work());
      } catch (...) {
        failure = vesk::core::currentFailure();
      }
      std::lock_guard lock(slot->mutex);
      slot->value = std::move(value);
      slot->failure = std::move(failure);
      slot->finished = true;
      slot->done.notify_all();
    });
    std::unique_lock lock(slot->mutex);
    vesk::core::interruption::wait(slot->done, lock, [&] { return slot->finished; });
    if (slot->failure) slot->failure->raise();
    return std::move(*slot->value);
  }

 private:
  SchedulerThread() = default;

  void post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    if (!started_) {
      // A thread that cannot be made fails this request, and the next one tries again.
      vesk::core::startDetachedThread("cli-task-scheduler", [this] { serve(); });
      started_ = true;
    }
    queue_.push_back(std::move(work));
    ready_.notify_one();
  }

  void serve() {
    for (;;) {
      std::function<void()> work;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !queue_.empty(); });
        work = std::move(queue_.front());
        queue_.pop_front();
      }
      work();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  bool started_ = false;
};

struct Done {};

}  // namespace

std::size_t WindowsStartup::Status::hash() const { return vesk::core::hashAll(enabled_, executable_); }

std::string WindowsStartup::Status::toString() const {
  return vesk::core::RecordText("Status").field("enabled", enabled_).field("executable", executable_).str();
}

WindowsStartup::WindowsStartup(std::string taskName, const std::string& executable, std::shared_ptr<LogonTaskHost> host,
                               std::shared_ptr<UserAccount> account)
    : taskName_(std::move(taskName)),
      executable_(canonicalPath(executable)),
      host_(host ? std::move(host) : std::make_shared<XdgAutostartHost>()) {
  userId_ = (account ? account : defaultUserAccount())->currentUserId();
}

std::string WindowsStartup::xml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string WindowsStartup::definition(const std::string& userId, const std::string& executable,
                                       const std::string& workingDirectory) {
  std::string user = xml(userId);
  std::string text;
  text += std::string("<Task version=\"1.2\" xmlns=\"") + kTaskNamespace + "\">\n";
  text += "  <RegistrationInfo><Description>Qorvex CLI</Description></RegistrationInfo>\n";
  text += "  <Triggers><LogonTrigger><Enabled>true</Enabled><UserId>" + user +
          "</UserId><Delay>PT10S</Delay></LogonTrigger></Triggers>\n";
  text += "  <Principals><Principal id=\"User\"><UserId>" + user +
          "</UserId><LogonType>InteractiveToken</LogonType><RunLevel>HighestAvailable</RunLevel></Principal>"
          "</Principals>\n";
  text +=
      "  <Settings><MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>"
      "<DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>"
      "<StopIfGoingOnBatteries>false</StopIfGoingOnBatteries><StartWhenAvailable>true</StartWhenAvailable>"
      "<Enabled>true</Enabled><ExecutionTimeLimit>PT0S</ExecutionTimeLimit></Settings>\n";
  text += "  <Actions Context=\"User\"><Exec><Command>" + xml(executable) + "</Command><Arguments>" + kArgument +
          "</Arguments><WorkingDirectory>" + xml(workingDirectory) + "</WorkingDirectory></Exec></Actions>\n";
  text += "</Task>\n";
  return text;
}

WindowsStartup::Status WindowsStartup::status() const {
  auto host = host_;
  auto name = taskName_;
  return SchedulerThread::instance().run<Status>([host, name] {
    std::optional<LogonTaskHost::Entry> entry = host->read(name);
    if (!entry) return Status(false, "");
    return Status(entry->enabled, entry->command);
  });
}

WindowsStartup::Status WindowsStartup::setEnabled(bool enabled) const {
  auto host = host_;
  auto name = taskName_;
  if (enabled) {
    LogonTaskDefinition task;
    task.executable = executable_;
    task.workingDirectory = std::filesystem::path(executable_).parent_path().string();
    task.arguments = kArgument;
    task.delaySeconds = kDelaySeconds;
    task.document = definition(userId_, task.executable, task.workingDirectory);
    SchedulerThread::instance().run<Done>([host, name, task] {
      host->registerTask(name, task);
      return Done{};
    });
  } else {
    SchedulerThread::instance().run<Done>([host, name] {
      host->deleteTask(name);
      return Done{};
    });
  }
  return status();
}

void WindowsStartup::repair() const {
  Status current = status();
  if (!current.enabled()) return;
  // Linux paths are case-sensitive: only the same text names the same program.
  if (canonicalPath(current.executable()) == executable_) return;
  setEnabled(true);
}

}  // namespace qorvex::runtime
