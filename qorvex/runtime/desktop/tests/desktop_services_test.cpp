#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "qorvex/runtime/desktop/browser_and_clipboard.hpp"
#include "qorvex/runtime/desktop/remote_session.hpp"
#include "qorvex/runtime/native/linux_platform.hpp"
#include "qorvex/runtime/testing/native_test_support.hpp"
#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime {
namespace {

using testing::RecordingClipboard;
using testing::RecordingOpener;
using testing::TempFolder;

std::string messageOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const vesk::core::Failure& failure) {
    return failure.messageText();
  }
  return "<no failure>";
}

TEST(WindowsPlatformTest, BrowseReportsTheHandlersErrorNumber) {
  auto opener = std::make_shared<RecordingOpener>();
  WindowsPlatform platform(opener);
  platform.browse("https://example.test/manage/login");
  EXPECT_EQ(opener->opened(), std::vector<std::string>{"https://example.test/manage/login"});
  opener->code = 31;
  EXPECT_EQ(messageOf([&] { platform.browse("https://example.test/"); }), "Windows 无法打开默认浏览器，错误码 31");
}

TEST(WindowsPlatformTest, CopyMapsEveryClipboardOutcome) {
  struct Case {
    ClipboardAccess::Outcome outcome;
    std::string message;
  };
  for (const Case& c : {Case{ClipboardAccess::Outcome::Stored, "<no failure>"},
                        Case{ClipboardAccess::Outcome::Busy, "剪贴板正被占用，请重试"},
                        Case{ClipboardAccess::Outcome::Refused, "复制失败"}}) {
    auto clipboard = std::make_shared<RecordingClipboard>();
    clipboard->outcome = c.outcome;
    WindowsPlatform platform(std::make_shared<RecordingOpener>(), clipboard);
    EXPECT_EQ(messageOf([&] { platform.copy("ws://127.0.0.1/😀"); }), c.message);
    EXPECT_EQ(clipboard->content.has_value(), c.outcome == ClipboardAccess::Outcome::Stored);
  }
  WindowsPlatform noClipboard(std::make_shared<RecordingOpener>());
  EXPECT_EQ(messageOf([&] { noClipboard.copy(""); }), "复制失败");
}

// A handler script that writes its arguments, one per line, to a file.
std::string recordingHandler(const TempFolder& folder, const std::string& exitCode) {
  std::string script = folder / "handler.sh";
  testing::writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" + (folder / "args") +
                                 "\"; done\nexit " + exitCode + "\n");
  chmod(script.c_str(), 0755);
  return script;
}

TEST(SpawnOpenerTest, PassesTheAddressAsOneArgumentWithoutAShell) {
  TempFolder folder;
  SpawnOpener opener(recordingHandler(folder, "0"));
  std::string address = "https://x.test/?a=1&b=$(touch " + (folder / "owned") + ");touch " + (folder / "owned2");
  EXPECT_EQ(opener.open(address), 0);
  EXPECT_EQ(testing::readFile(folder / "args"), address + "\n");
  EXPECT_FALSE(std::filesystem::exists(folder / "owned"));
  EXPECT_FALSE(std::filesystem::exists(folder / "owned2"));
}

TEST(SpawnOpenerTest, AnswersTheExitStatusAndSpawnErrors) {
  TempFolder folder;
  EXPECT_EQ(SpawnOpener(recordingHandler(folder, "3")).open("https://x.test/"), 3);
  EXPECT_EQ(SpawnOpener(folder / "no-such-handler").open("https://x.test/"), ENOENT);
  std::filesystem::remove(folder / "args");
  // An address that the handler would read as an option never reaches it.
  EXPECT_EQ(SpawnOpener(recordingHandler(folder, "0")).open("--help"), EINVAL);
  EXPECT_FALSE(std::filesystem::exists(folder / "args"));
}

TEST(SpawnOpenerTest, AHandlerThatStaysCountsAsStartedAndIsReaped) {
  TempFolder folder;
  std::string script = folder / "stay.sh";
  testing::writeFile(script, "#!/bin/sh\nsleep 1\n");
  chmod(script.c_str(), 0755);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SpawnOpener(script, std::chrono::milliseconds(100)).open("https://x.test/"), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
}

TEST(WindowsPlatformTest, BrowseThroughAFailingHandlerNamesItsExitStatus) {
  TempFolder folder;
  WindowsPlatform platform(std::make_shared<SpawnOpener>(recordingHandler(folder, "4")));
  EXPECT_EQ(messageOf([&] { platform.browse("https://x.test/"); }), "Windows 无法打开默认浏览器，错误码 4");
}

// Terminal services that answer what a test sets.
class ScriptedSessions final : public TerminalServices {
 public:
  NativeResult processIdToSessionId(std::uint32_t, std::uint32_t& sessionId) override {
    sessionId = session;
    return sessionResult;
  }
  NativeResult querySessionInformation(std::uint32_t, std::uint32_t infoClass,
                                       std::optional<std::vector<std::uint8_t>>& out) override {
    askedClass = infoClass;
    out = buffer;
    return queryResult;
  }
  std::uint32_t activeConsoleSessionId() override { return console; }
  NativeResult connectSession(std::uint32_t logonId, std::uint32_t target, const std::u16string& password,
                              bool wait) override {
    connected.push_back({logonId, target});
    passwordWasEmpty = password.empty();
    waited = wait;
    return connectResult;
  }

  std::uint32_t session = 3;
  NativeResult sessionResult = NativeResult::ok();
  std::optional<std::vector<std::uint8_t>> buffer = std::vector<std::uint8_t>{2, 0};
  NativeResult queryResult = NativeResult::ok();
  std::uint32_t console = 1;
  NativeResult connectResult = NativeResult::ok();
  std::uint32_t askedClass = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> connected;
  bool passwordWasEmpty = false;
  bool waited = false;
};

TEST(WindowsRemoteSessionTest, StatusFollowsTheOutcomeTable) {
  struct Case {
    std::string name;
    std::function<void(ScriptedSessions&)> setUp;
    WindowsRemoteSession::Status expected;
  };
  const std::vector<Case> cases = {
      {"session unreadable",
       [](ScriptedSessions& s) { s.sessionResult = NativeResult::failed(5); },
       {0, -1, false, "无法读取当前会话，Windows 错误码 5"}},
      {"protocol unreadable",
       [](ScriptedSessions& s) { s.queryResult = NativeResult::failed(87); },
       {3, -1, false, "无法读取连接类型，Windows 错误码 87"}},
      {"no buffer", [](ScriptedSessions& s) { s.buffer.reset(); }, {3, -1, false, "Windows 未返回会话连接类型"}},
      {"short buffer",
       [](ScriptedSessions& s) { s.buffer = std::vector<std::uint8_t>{2}; },
       {3, -1, false, "Windows 未返回会话连接类型"}},
      {"console protocol",
       [](ScriptedSessions& s) {
         s.buffer = std::vector<std::uint8_t>{0, 0};
       },
       {3, -1, false, "当前未通过 RDP 连接"}},
      {"protocol read as 16 bits",
       [](ScriptedSessions& s) {
         s.buffer = std::vector<std::uint8_t>{2, 1};
       },
       {3, -1, false, "当前未通过 RDP 连接"}},
      {"no console",
       [](ScriptedSessions& s) { s.console = TerminalServices::kNoConsoleSession; },
       {3, -1, false, "控制台暂不可用，请刷新后重试"}},
      {"console is this session",
       [](ScriptedSessions& s) { s.console = 3; },
       {3, 3, false, "控制台暂不可用，请刷新后重试"}},
      {"available",
       [](ScriptedSessions&) {},
       {3, 1, true, "断开后保留当前桌面，可通过 RDP 重新连接。自动锁屏后需重新解锁。"}},
  };
  for (const Case& c : cases) {
    auto sessions = std::make_shared<ScriptedSessions>();
    c.setUp(*sessions);
    EXPECT_EQ(WindowsRemoteSession(sessions).status(), c.expected) << c.name;
  }
}

TEST(WindowsRemoteSessionTest, TransferWritesItsLinesAndHandsOverWithAnEmptyPassword) {
  auto sessions = std::make_shared<ScriptedSessions>();
  std::ostringstream lines;
  WindowsRemoteSession(sessions, &lines).transfer();
  EXPECT_EQ(lines.str(), "RDP console transfer: session=3 console=1\nRDP console transfer succeeded: session=3\n");
  EXPECT_EQ(sessions->connected, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{3, 1}}));
  EXPECT_TRUE(sessions->passwordWasEmpty);
  EXPECT_TRUE(sessions->waited);
  EXPECT_EQ(sessions->askedClass, TerminalServices::kClientProtocolType);
}

TEST(WindowsRemoteSessionTest, RefusedAndUnavailableTransfersWriteTheFailureLine) {
  auto refused = std::make_shared<ScriptedSessions>();
  refused->connectResult = NativeResult::failed(5);
  std::ostringstream lines;
  EXPECT_EQ(messageOf([&] { WindowsRemoteSession(refused, &lines).transfer(); }), "无法转交控制台，Windows 错误码 5");
  EXPECT_EQ(
      lines.str(),
      "RDP console transfer: session=3 console=1\nRDP console transfer failed: 无法转交控制台，Windows 错误码 5\n");

  auto local = std::make_shared<ScriptedSessions>();
  local->buffer = std::vector<std::uint8_t>{0, 0};
  std::ostringstream only;
  EXPECT_EQ(messageOf([&] { WindowsRemoteSession(local, &only).transfer(); }), "当前未通过 RDP 连接");
  EXPECT_EQ(only.str(), "RDP console transfer failed: 当前未通过 RDP 连接\n");
  EXPECT_TRUE(local->connected.empty());
}

TEST(WindowsRemoteSessionTest, TheLinuxLayerReportsALocalSession) {
  std::ostringstream lines;
  WindowsRemoteSession session(nullptr, &lines);
  auto status = session.status();
  EXPECT_FALSE(status.available());
  EXPECT_EQ(status.message(), "当前未通过 RDP 连接");
  EXPECT_EQ(status.console(), -1);
  EXPECT_EQ(messageOf([&] { session.transfer(); }), "当前未通过 RDP 连接");
}

}  // namespace
}  // namespace qorvex::runtime
