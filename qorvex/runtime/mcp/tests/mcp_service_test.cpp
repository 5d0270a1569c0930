#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <condition_variable>
#include <regex>
#include <set>
#include <vector>

#include "qorvex/runtime/mcp/tests/mcp_test_support.hpp"
#include "qorvex/runtime/service/instant.hpp"
#include "runtime/core/base/interruption.hpp"

namespace qorvex::runtime {
namespace {

using namespace std::chrono_literals;
using testing::awaitState;
using testing::failureMessage;
using testing::McpFixture;
using testing::overview;
using testing::readFile;
using testing::stateOf;

// Whether the process has ended (gone, or a zombie nobody reaped yet).
bool ended(ProcessId pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  if (!in) return true;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

bool endsWithin(ProcessId pid, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ended(pid)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Lets a preparation go on one step at a time.
class Gate {
 public:
  void open() {
    std::lock_guard guard(lock_);
    ++opened_;
    changed_.notify_all();
  }
  // Waits for the next opening; false when the start was given up first.
  bool pass(const std::function<bool()>& cancelled) {
    std::unique_lock lock(lock_);
    entered_ = true;
    changed_.notify_all();
    while (opened_ <= passed_) {
      if (cancelled()) return false;
      changed_.wait_for(lock, 10ms);
    }
    ++passed_;
    return true;
  }
  void awaitEntered() {
    std::unique_lock lock(lock_);
    changed_.wait_for(lock, 10s, [this] { return entered_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int opened_ = 0;
  int passed_ = 0;
  bool entered_ = false;
};

class McpServiceTest : public ::testing::Test, public McpFixture {
 protected:
  JsonValue record() { return Json::read(store->get(McpService::kProcessKey).value_or("")); }
  ProcessId recordedPid() { return static_cast<ProcessId>(record()["pid"].number()); }
  std::string expectedLog() const { return base.string() + "/logs/windows-mcp.log"; }
};

TEST_F(McpServiceTest, AStartGoesThroughThePreparationToReady) {
  Gate gate;
  std::atomic<int> preparations{0};
  auto prepare = [&](const std::function<void(const std::string&)>& progress, const std::function<bool()>& cancelled) {
    ++preparations;
    for (const char* phase : {"校验运行环境", "下载运行环境", "解包运行环境"}) {
      if (!gate.pass(cancelled)) throw vesk::core::InterruptionFailure(std::string("given up"));
      progress(phase);
    }
    if (!gate.pass(cancelled)) throw vesk::core::InterruptionFailure(std::string("given up"));
    return interpreter();
  };
  configure("listen=after-go\n");
  auto service = make(prepare);

  auto first = stateOf(service->action("mcp-start"));
  EXPECT_EQ(first.mcp, "准备运行环境");
  EXPECT_TRUE(first.pending);
  EXPECT_EQ(first.endpoint, "http://127.0.0.1:" + std::to_string(port) + "/mcp");
  for (const char* phase : {"校验运行环境", "下载运行环境", "解包运行环境"}) {
    gate.open();
    auto state = awaitState(*service, phase);
    EXPECT_EQ(state.mcp, phase);
    EXPECT_TRUE(state.pending);
  }
  EXPECT_EQ(stateOf(service->action("mcp-start")).mcp, "解包运行环境");

  gate.open();
  auto starting = awaitState(*service, "启动中");
  EXPECT_EQ(starting.mcp, "启动中");
  EXPECT_TRUE(starting.pending);
  EXPECT_EQ(starting.error, "");
  EXPECT_EQ(stateOf(service->action("mcp-start")).mcp, "启动中");

  go();
  auto ready = awaitState(*service, "已就绪");
  EXPECT_EQ(ready.mcp, "已就绪");
  EXPECT_FALSE(ready.pending);
  EXPECT_EQ(stateOf(service->action("mcp-start")).mcp, "已就绪");
  EXPECT_EQ(preparations.load(), 1);
  EXPECT_EQ(service->owned(), recordedPid());
}

TEST_F(McpServiceTest, TheChildGetsItsCommandLineFolderEnvironmentAndLog) {
  testing::ScopedEnv proxy("HTTP_PROXY", "http://proxy.invalid:1");
  testing::ScopedEnv lowerProxy("http_proxy", "http://proxy.invalid:1");
  testing::ScopedEnv mixedProxy("Https_Proxy", "http://proxy.invalid:1");
  testing::ScopedEnv pythonPath("PYTHONPATH", "/elsewhere");
  testing::ScopedEnv kept("STAND_IN_KEPT", "yes");
  std::filesystem::create_directories(base / "logs");
  testing::writeFile(expectedLog(), "output of an earlier run\n");
  auto service = make();
  service->action("mcp-start");
  ASSERT_EQ(awaitState(*service, "已就绪").mcp, "已就绪");

  std::string log = readFile(expectedLog());
  std::vector<std::string> arguments = {interpreter().string(),
                                        "-B",
                                        "-u",
                                        "-c",
                                        "from importlib.metadata import distribution; next(e for e in "
                                        "distribution('windows-mcp').entry_points if e.name == "
                                        "'windows-mcp').load()()",
                                        "serve",
                                        "--transport",
                                        "streamable-http",
                                        "--host",
                                        "127.0.0.1",
                                        "--port",
                                        std::to_string(port),
                                        "--control-idle-timeout",
                                        "2"};
  std::string expectedArguments;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    expectedArguments += "arg[" + std::to_string(i) + "]=" + arguments[i] + "\n";
  }
  EXPECT_EQ(log.substr(0, expectedArguments.size()), expectedArguments);
  EXPECT_EQ(log.find("arg[14]"), std::string::npos);
  for (std::string line :
       {"cwd=" + std::filesystem::canonical(runtime).string(), std::string("key-length=44"),
        std::string("env WINDOWS_MCP_STATELESS_HTTP=true"), std::string("env PYTHONIOENCODING=utf-8"),
        std::string("env NO_PROXY=*"), std::string("env HTTP_PROXY=(unset)"), std::string("env http_proxy=(unset)"),
        std::string("env Https_Proxy=(unset)"), std::string("env PYTHONPATH=(unset)"),
        std::string("env STAND_IN_KEPT=yes"), std::string("stdin=pipe"), std::string("stand-in error output")}) {
    EXPECT_NE(log.find(line + "\n"), std::string::npos) << line;
  }
  EXPECT_EQ(log.find("earlier run"), std::string::npos);
  std::string key = service->key();
  EXPECT_EQ(log.find(key), std::string::npos);

  // The record names the child by its start time and its executable.
  JsonValue written = record();
  EXPECT_EQ(written.members().size(), 3u);
  EXPECT_EQ(written["command"].text(), std::filesystem::canonical(QORVEX_MCP_STAND_IN).string());
  std::string start = written["start"].text();
  EXPECT_TRUE(std::regex_match(start, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3})?Z)"))) << start;
  EXPECT_NE(start.substr(start.size() - 5), ".000Z");
  auto startedAt = parseInstant(start).epochSecond;
  auto now = currentInstant().epochSecond;
  EXPECT_LE(std::abs(now - startedAt), 5) << start;
}

TEST_F(McpServiceTest, AStopDuringThePreparationSupersedesTheStart) {
  Gate gate;
  std::atomic<bool> reportedLate{false};
  auto prepare = [&](const std::function<void(const std::string&)>& progress, const std::function<bool()>& cancelled) {
    gate.pass(cancelled);  // never opened: returns once the start is given up
    progress("下载运行环境");
    reportedLate = true;
    return interpreter();  // as if the preparation finished regardless
  };
  auto service = make(prepare);
  service->action("mcp-start");
  gate.awaitEntered();

  auto stopped = stateOf(service->action("mcp-stop"));
  EXPECT_EQ(stopped.mcp, "已停止");
  EXPECT_EQ(stopped.error, "");
  EXPECT_FALSE(stopped.pending);
  service.reset();  // waits for the superseded task

  EXPECT_TRUE(reportedLate.load());
  EXPECT_FALSE(store->get(McpService::kProcessKey));
  EXPECT_FALSE(std::filesystem::exists(expectedLog()));
  auto later = make();
  EXPECT_EQ(overview(*later).mcp, "已停止");
}

TEST_F(McpServiceTest, AStartOnATakenPortFailsBeforeAnyProcess) {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);

  auto service = make();
  service->action("mcp-start");
  auto state = awaitState(*service, "启动失败");
  ::close(listener);
  EXPECT_EQ(state.mcp, "启动失败");
  EXPECT_NE(state.error.find("Address already in use"), std::string::npos) << state.error;
  EXPECT_FALSE(state.pending);
  EXPECT_FALSE(store->get(McpService::kProcessKey));
  EXPECT_FALSE(std::filesystem::exists(expectedLog()));
}

TEST_F(McpServiceTest, AServerSilentFor91SecondsIsEndedWithItsDescendants) {
  configure("listen=never\ngrandchild=yes\n");
  auto service = make();
  service->action("mcp-start");
  ASSERT_EQ(awaitState(*service, "启动中").mcp, "启动中");
  ProcessId pid = recordedPid();
  auto grandchildFile = (runtime / "grandchild.pid").string();
  for (int i = 0; i < 500 && readFile(grandchildFile).empty(); ++i) std::this_thread::sleep_for(10ms);
  ProcessId grandchild = std::stoi(readFile(grandchildFile));

  clock.advance(90s);
  EXPECT_EQ(overview(*service).mcp, "启动中");
  clock.advance(1s);
  auto failed = overview(*service);
  EXPECT_EQ(failed.mcp, "启动失败");
  EXPECT_EQ(failed.error, "Windows MCP 启动超时，请查看 " + expectedLog());
  EXPECT_FALSE(failed.pending);
  EXPECT_FALSE(store->get(McpService::kProcessKey));
  EXPECT_TRUE(endsWithin(grandchild, 5s));
  EXPECT_TRUE(endsWithin(pid, 5s));

  auto again = overview(*service);
  EXPECT_EQ(again.mcp, "启动失败");
  EXPECT_EQ(again.error, failed.error);
}

TEST_F(McpServiceTest, AServerThatEndsOnItsOwnIsReportedOnceAndForgotten) {
  configure("exit=after-go\n");
  auto service = make();
  service->action("mcp-start");
  ASSERT_EQ(awaitState(*service, "启动中").mcp, "启动中");
  go();
  auto failed = awaitState(*service, "启动失败");
  EXPECT_EQ(failed.error, "Windows MCP 进程已退出，请查看 " + expectedLog());
  EXPECT_FALSE(store->get(McpService::kProcessKey));
  EXPECT_EQ(overview(*service).error, failed.error);

  // A new start clears the error.
  configure("");
  auto restarted = stateOf(service->action("mcp-start"));
  EXPECT_EQ(restarted.error, "");
  EXPECT_EQ(awaitState(*service, "已就绪").mcp, "已就绪");
  service->action("mcp-stop");
}

TEST_F(McpServiceTest, AServerLeftByAnEarlierRunIsOwnedProbedAndStopped) {
  configure("grandchild=yes\n");
  auto earlier = make();
  earlier->action("mcp-start");
  ASSERT_EQ(awaitState(*earlier, "已就绪").mcp, "已就绪");
  ProcessId pid = recordedPid();
  earlier.reset();  // the client ends without stopping it

  std::atomic<int> preparations{0};
  auto service = make([&](const auto&, const auto&) {
    ++preparations;
    return interpreter();
  });
  EXPECT_EQ(service->owned(), pid);
  EXPECT_EQ(overview(*service).mcp, "已就绪");
  EXPECT_EQ(stateOf(service->action("mcp-start")).mcp, "已就绪");
  EXPECT_EQ(preparations.load(), 0);

  ProcessId grandchild = std::stoi(readFile((runtime / "grandchild.pid").string()));
  auto stopped = stateOf(service->action("mcp-stop"));
  EXPECT_EQ(stopped.mcp, "已停止");
  EXPECT_EQ(stopped.error, "");
  EXPECT_FALSE(store->get(McpService::kProcessKey));
  EXPECT_TRUE(endsWithin(grandchild, 5s));  // the kill is delivered asynchronously
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST_F(McpServiceTest, ARecordThatNamesAnotherProcessIsNeverTakenForTheServer) {
  for (std::string member : {"start", "command"}) {
    SCOPED_TRACE(member);
    auto service = make();
    service->action("mcp-start");
    ASSERT_EQ(awaitState(*service, "已就绪").mcp, "已就绪");
    ProcessId pid = recordedPid();
    // The id now stands for a process that started elsewhere or at another time.
    std::string other = member == "start" ? "2001-01-01T00:00:00Z" : "/usr/bin/other-program";
    store->put(McpService::kProcessKey, Json::write(record().with(member, JsonValue::string(other))));

    EXPECT_FALSE(service->owned());
    auto state = overview(*service);
    EXPECT_EQ(state.mcp, "启动失败");
    EXPECT_EQ(state.error, "Windows MCP 进程已退出，请查看 " + expectedLog());
    EXPECT_FALSE(store->get(McpService::kProcessKey));
    EXPECT_EQ(stateOf(service->action("mcp-stop")).mcp, "已停止");
    EXPECT_FALSE(ended(pid));

    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

// A process that never ends, for the stop that waits in vain.
class UndyingProcesses final : public ProcessControl {
 public:
  ProcessId launch(const Launch&) override { return 10; }
  bool alive(ProcessId pid) override { return pid == 10; }
  std::optional<std::string> startTime(ProcessId) override { return "2026-01-01T00:00:00Z"; }
  std::optional<std::string> executable(ProcessId) override { return "/opt/python.exe"; }
  std::vector<ProcessId> descendants(ProcessId) override { return {11, 12, 13}; }
  void terminate(ProcessId pid) override { terminated.push_back(pid); }
  std::vector<ProcessId> terminated;
};

TEST_F(McpServiceTest, AStopWhoseWaitRunsOutFailsAndKeepsTheRecord) {
  auto processes = std::make_shared<UndyingProcesses>();
  std::string written = R"({"pid":10,"start":"2026-01-01T00:00:00Z","command":"/opt/python.exe"})";
  store->put(McpService::kProcessKey, written);
  auto settings = options();
  settings.processes = processes;
  // Every reading of the clock is a second later than the one before.
  auto ticks = std::make_shared<std::atomic<int>>(0);
  settings.clock = [ticks] { return std::chrono::steady_clock::time_point(std::chrono::seconds(++*ticks)); };
  auto service = make(instantPrepare(), settings);

  EXPECT_EQ(failureMessage([&] { service->action("mcp-stop"); }),
            "Windows MCP 操作失败：Windows MCP 进程未能在 5 秒内退出");
  EXPECT_EQ(store->get(McpService::kProcessKey), written);
  // Deepest descendants first, the process last.
  EXPECT_EQ(processes->terminated, (std::vector<ProcessId>{13, 12, 11, 10}));
}

TEST_F(McpServiceTest, CopyActionsPutTheirTextOnTheClipboard) {
  auto service = make();
  std::string origin = "http://127.0.0.1:" + std::to_string(port);
  struct Case {
    const char* op;
    std::string text;
  } cases[] = {{"mcp-copy-key", service->key()}, {"mcp-copy-url", origin + "/mcp"}, {"mcp-copy-base", origin}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op);
    clipboard->content.reset();
    EXPECT_EQ(stateOf(service->action(c.op)).mcp, "已停止");
    EXPECT_EQ(clipboard->content, c.text);
  }
  clipboard->outcome = ClipboardAccess::Outcome::Busy;
  EXPECT_EQ(failureMessage([&] { service->action("mcp-copy-url"); }), "Windows MCP 操作失败：剪贴板正被占用，请重试");
}

TEST_F(McpServiceTest, AnUnknownOperationFailsAndChangesNothing) {
  auto service = make();
  for (const char* op : {"", "mcp-restart", "Overview", "mcp-start "}) {
    try {
      service->action(op);
      ADD_FAILURE() << op;
    } catch (const vesk::core::Failure& failure) {
      EXPECT_EQ(failure.messageText(), "Windows MCP 操作失败：未知工具操作");
      ASSERT_TRUE(failure.cause());
      EXPECT_EQ(failure.cause()->messageText(), "未知工具操作");
    }
  }
  EXPECT_FALSE(store->get(McpService::kKeyKey));
  EXPECT_EQ(overview(*service).mcp, "已停止");
}

TEST_F(McpServiceTest, TheKeyIsMadeOnceKeptProtectedAndRemadeWhenDeleted) {
  std::string key;
  {
    auto service = make();
    std::vector<std::string> seen(8);
    std::vector<std::thread> threads;
    for (auto& slot : seen) threads.emplace_back([&service, &slot] { slot = service->key(); });
    for (auto& thread : threads) thread.join();
    key = seen[0];
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), 1u);
  }
  EXPECT_EQ(key.size(), 44u);
  EXPECT_EQ(key.back(), '=');
  EXPECT_EQ(base64Decode(key).size(), 32u);

  std::string stored = store->get(McpService::kKeyKey).value_or("");
  EXPECT_EQ(stored.find(key), std::string::npos);
  Bytes clear = protection->unprotect(base64Decode(stored));
  EXPECT_EQ(std::string(clear.begin(), clear.end()), key);

  auto restarted = make();
  EXPECT_EQ(restarted->key(), key);
  store->remove(McpService::kKeyKey);
  std::string remade = restarted->key();
  EXPECT_NE(remade, key);
  EXPECT_EQ(restarted->key(), remade);

  // A key sealed under a protection key this user no longer has is remade too.
  std::filesystem::remove(base / "protection.key");
  EXPECT_NE(make()->key(), remade);
}

TEST_F(McpServiceTest, AServerThatAnswersBadlyIsNotReadyAndNeverHoldsTheOverview) {
  struct Case {
    const char* settings;
    const char* state;
  } cases[] = {{"answer=garbage\n", "启动中"},
               {"answer=huge\n", "启动中"},
               {"answer=silence\n", "启动中"},
               {"answer=sse\n", "已就绪"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    configure(c.settings);
    auto service = make();
    service->action("mcp-start");
    // Until the child listens the state is "启动中" anyway; give it time to.
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (readFile(logPath()).find("listening") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(10ms);
    }
    auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(awaitState(*service, c.state).mcp, c.state);
    auto state = overview(*service);
    EXPECT_EQ(state.mcp, c.state);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    service->action("mcp-stop");
  }
}

TEST_F(McpServiceTest, AFailedPreparationBecomesTheStartError) {
  struct Case {
    std::function<void()> fail;
    const char* error;
  } cases[] = {
      {[] { throw vesk::core::IllegalStateFailure(std::string("运行包校验失败")); }, "运行包校验失败"},
      {[] { throw vesk::core::IllegalStateFailure(); }, "运行环境准备失败"},
      {[] { throw vesk::core::IllegalStateFailure(std::string()); }, "运行环境准备失败"},
      {[] { throw std::runtime_error("disk full"); }, "disk full"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    auto service = make([&](const auto&, const auto&) -> std::filesystem::path {
      c.fail();
      return {};
    });
    service->action("mcp-start");
    auto state = awaitState(*service, "启动失败");
    EXPECT_EQ(state.error, c.error);
    EXPECT_FALSE(state.pending);
  }
}

}  // namespace
}  // namespace qorvex::runtime
