#pragma once
// Doubles and a fixture for the native-services tests: a temporary local
// application-data folder, the stand-in management service, and doubles of
// the tool-server service, the notification area, the logon-task host and
// the terminal services.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "qorvex/runtime/facade/native_services.hpp"
#include "qorvex/runtime/protect/data_protection.hpp"
#include "qorvex/runtime/signin/auth_service.hpp"
#include "qorvex/runtime/store/kv_store.hpp"
#include "qorvex/runtime/testing/management_stand_in.hpp"
#include "qorvex/runtime/testing/native_test_support.hpp"
#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime::testing {

// The message of the failure `body` raises; "<none>" for a failure without
// one and "<no failure>" when it succeeds.
inline std::string messageOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const vesk::core::Failure& failure) {
    return failure.message() ? *failure.message() : "<none>";
  }
  return "<no failure>";
}

class FakeToolServer final : public McpToolServer {
 public:
  struct Shared {
    std::mutex lock;
    std::vector<McpToolServerContext> contexts;
    std::vector<std::string> actions;
    std::vector<std::string> prompts;
    std::vector<std::pair<std::string, std::chrono::milliseconds>> exchanges;
    std::string state = "未启动";
    Answer answer{200, "{\"jsonrpc\":\"2.0\"}"};
    std::chrono::milliseconds delay{0};
    // Runs inside every action, before it answers; may throw.
    std::function<void(const McpToolServerContext&, const std::string&)> onAction;

    std::vector<std::string> actionList() {
      std::lock_guard guard(lock);
      return actions;
    }
    std::size_t built() {
      std::lock_guard guard(lock);
      return contexts.size();
    }
  };

  FakeToolServer(std::shared_ptr<Shared> shared, McpToolServerContext context)
      : shared_(std::move(shared)), context_(std::move(context)) {}

  static McpToolServerFactory factory(std::shared_ptr<Shared> shared) {
    return [shared](const McpToolServerContext& context) {
      {
        std::lock_guard guard(shared->lock);
        shared->contexts.push_back(context);
      }
      return std::make_unique<FakeToolServer>(shared, context);
    };
  }

  std::string action(const std::string& action) override {
    std::function<void(const McpToolServerContext&, const std::string&)> hook;
    std::string state;
    {
      std::lock_guard guard(shared_->lock);
      shared_->actions.push_back(action);
      hook = shared_->onAction;
      state = shared_->state;
    }
    if (hook) hook(context_, action);
    return "{\"mcp\":\"" + state + "\",\"endpoint\":\"http://127.0.0.1:18768\",\"error\":\"\",\"pending\":false}";
  }

  void copyPrompt(const std::string& remoteUrl) override {
    std::lock_guard guard(shared_->lock);
    shared_->prompts.push_back(remoteUrl);
  }

  Answer exchange(const std::string& body, std::chrono::milliseconds limit) override {
    std::chrono::milliseconds delay;
    Answer answer;
    {
      std::lock_guard guard(shared_->lock);
      shared_->exchanges.emplace_back(body, limit);
      delay = shared_->delay;
      answer = shared_->answer;
    }
    std::this_thread::sleep_for(delay);
    return answer;
  }

 private:
  std::shared_ptr<Shared> shared_;
  McpToolServerContext context_;
};

class FakeNotificationArea final : public NotificationArea {
 public:
  struct Shared {
    std::atomic<int> attached{0};
    std::atomic<int> closed{0};
    std::function<void()> show;
    // Runs inside the icon's close, before it counts; may throw.
    std::function<void()> onClose;
  };

  class FakeIcon final : public Icon {
   public:
    explicit FakeIcon(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    void close() override {
      if (shared_->onClose) shared_->onClose();
      ++shared_->closed;
    }

   private:
    std::shared_ptr<Shared> shared_;
  };

  explicit FakeNotificationArea(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  std::unique_ptr<Icon> attach(std::function<void()> show, std::function<void()> /*exit*/) override {
    shared_->show = std::move(show);
    ++shared_->attached;
    return std::make_unique<FakeIcon>(shared_);
  }

 private:
  std::shared_ptr<Shared> shared_;
};

class MemoryLogonTasks final : public LogonTaskHost {
 public:
  std::optional<Entry> read(const std::string& taskName) override {
    std::lock_guard guard(lock_);
    auto found = tasks_.find(taskName);
    if (found == tasks_.end()) return std::nullopt;
    return found->second;
  }
  void registerTask(const std::string& taskName, const LogonTaskDefinition& definition) override {
    std::lock_guard guard(lock_);
    tasks_[taskName] = Entry{true, definition.executable};
  }
  void deleteTask(const std::string& taskName) override {
    std::lock_guard guard(lock_);
    tasks_.erase(taskName);
  }
  std::vector<std::string> names() {
    std::lock_guard guard(lock_);
    std::vector<std::string> all;
    for (const auto& [name, entry] : tasks_) all.push_back(name);
    return all;
  }

 private:
  std::mutex lock_;
  std::map<std::string, Entry> tasks_;
};

// A client in remote-desktop session 2 with the console in session 1; a
// transfer makes session 2 the console's.
class RemoteDesktopTerminal final : public TerminalServices {
 public:
  NativeResult processIdToSessionId(std::uint32_t, std::uint32_t& sessionId) override {
    sessionId = 2;
    return NativeResult::ok();
  }
  NativeResult querySessionInformation(std::uint32_t, std::uint32_t,
                                       std::optional<std::vector<std::uint8_t>>& buffer) override {
    buffer = std::vector<std::uint8_t>{2, 0};
    return NativeResult::ok();
  }
  std::uint32_t activeConsoleSessionId() override { return console; }
  NativeResult connectSession(std::uint32_t logonId, std::uint32_t targetLogonId, const std::u16string&,
                              bool) override {
    ++transfers;
    console = logonId;
    (void)targetLogonId;
    return NativeResult::ok();
  }
  std::atomic<std::uint32_t> console{1};
  std::atomic<int> transfers{0};
};

class FacadeTest : public ::testing::Test {
 protected:
  TempFolder local;
  TempFolder runtimeFolder;
  ScopedEnv localVariable{"LOCALAPPDATA", local.path().string()};
  ScopedEnv runtimeVariable{"XDG_RUNTIME_DIR", runtimeFolder.path().string()};
  ScopedEnv executable{"VESK_APPLICATION_EXECUTABLE", local / "qorvex-cli.exe"};
  ScopedEnv logs{"VESK_WINDOWED_LOG_DIRECTORY", std::nullopt};
  ManagementStandIn service;

  std::filesystem::path stateFolder = local.path() / "qorvex-cli";
  std::shared_ptr<FakeToolServer::Shared> tools = std::make_shared<FakeToolServer::Shared>();
  std::shared_ptr<FakeNotificationArea::Shared> tray = std::make_shared<FakeNotificationArea::Shared>();
  std::shared_ptr<RecordingClipboard> clipboard = std::make_shared<RecordingClipboard>();
  std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
  std::shared_ptr<MemoryLogonTasks> logonTasks = std::make_shared<MemoryLogonTasks>();
  std::shared_ptr<RemoteDesktopTerminal> terminal = std::make_shared<RemoteDesktopTerminal>();
  std::shared_ptr<const DataProtection> protection =
      std::make_shared<FileKeyDataProtection>(local.path() / "protection.key");
  std::function<std::string()> machine = [] { return std::string("3f2504e0-4f89-11d3-9a0c-0305e82c3301"); };
  std::ostringstream errors;

  NativeServices::Options options() {
    NativeServices::Options chosen;
    chosen.mcp = FakeToolServer::factory(tools);
    chosen.notificationArea = std::make_shared<FakeNotificationArea>(tray);
    chosen.opener = opener;
    chosen.clipboard = clipboard;
    chosen.terminal = terminal;
    chosen.logonTasks = logonTasks;
    chosen.account = std::make_shared<FixedAccount>("1000");
    chosen.protection = protection;
    chosen.host =
        ServiceOperations::Host{MachineIdentity([this] { return machine(); }), [] { return std::string("DESK-1"); },
                                [] { return std::string("Windows 11"); }, Http::Limits{}};
    chosen.signIn.signInLimit = std::chrono::seconds(20);
    chosen.errors = &errors;
    return chosen;
  }

  // Stores a sign-in session for the stand-in service, as a sign-in would.
  void signIn(const std::string& token = "aaa.bbb.ccc") {
    KvStore store(stateFolder);
    std::string text = "{\"server\":\"" + service.origin() + "\",\"accessToken\":\"" + token + "\"}";
    store.put(AuthService::kSessionKey, base64Encode(protection->protect(Bytes(text.begin(), text.end()))));
    store.close();
  }

  std::optional<std::string> stored(const std::string& key) {
    KvStore store(stateFolder);
    auto value = store.get(key);
    store.close();
    return value;
  }
};

}  // namespace qorvex::runtime::testing
