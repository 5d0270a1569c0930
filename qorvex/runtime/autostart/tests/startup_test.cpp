#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "qorvex/runtime/autostart/windows_startup.hpp"
#include "qorvex/runtime/autostart/xdg_autostart.hpp"
#include "qorvex/runtime/testing/fifo_guard.hpp"
#include "qorvex/runtime/testing/native_test_support.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/threads.hpp"

namespace qorvex::runtime {
namespace {

using testing::FixedAccount;
using testing::ScopedEnv;
using testing::TempFolder;

const std::string kTask = "Qorvex CLI 56d6fc26-bb35-34bb-b772-f8bfeea9141a";

TEST(TaskDefinitionTest, HasTheSevenLinesOfTheLogonTask) {
  std::string text = WindowsStartup::definition("1000", "/opt/qorvex/qorvex-cli", "/opt/qorvex");
  EXPECT_EQ(text,
            "<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\n"
            "  <RegistrationInfo><Description>Qorvex CLI</Description></RegistrationInfo>\n"
            "  <Triggers><LogonTrigger><Enabled>true</Enabled><UserId>1000</UserId><Delay>PT10S</Delay>"
            "</LogonTrigger></Triggers>\n"
            "  <Principals><Principal id=\"User\"><UserId>1000</UserId><LogonType>InteractiveToken</LogonType>"
            "<RunLevel>HighestAvailable</RunLevel></Principal></Principals>\n"
            "  <Settings><MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>"
            "<DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>"
            "<StopIfGoingOnBatteries>false</StopIfGoingOnBatteries><StartWhenAvailable>true</StartWhenAvailable>"
            "<Enabled>true</Enabled><ExecutionTimeLimit>PT0S</ExecutionTimeLimit></Settings>\n"
            "  <Actions Context=\"User\"><Exec><Command>/opt/qorvex/qorvex-cli</Command>"
            "<Arguments>--autostart</Arguments><WorkingDirectory>/opt/qorvex</WorkingDirectory></Exec></Actions>\n"
            "</Task>\n");
}

TEST(TaskDefinitionTest, EscapesTheInsertedValuesForElementText) {
  EXPECT_EQ(WindowsStartup::xml("a&b<c>d\"e'f&amp;"), "a&amp;b&lt;c&gt;d\"e'f&amp;amp;");
  std::string text = WindowsStartup::definition("S-1&2", "/opt/R&D <new>/run", "/opt/R&D <new>");
  EXPECT_NE(text.find("<UserId>S-1&amp;2</UserId><Delay>"), std::string::npos);
  EXPECT_NE(text.find("<UserId>S-1&amp;2</UserId><LogonType>"), std::string::npos);
  EXPECT_NE(text.find("<Command>/opt/R&amp;D &lt;new&gt;/run</Command>"), std::string::npos);
  EXPECT_NE(text.find("<WorkingDirectory>/opt/R&amp;D &lt;new&gt;</WorkingDirectory>"), std::string::npos);
}

TEST(DesktopExecTest, QuotesAndReadsBackAwkwardPaths) {
  struct Case {
    std::string path;
    std::string quoted;
  };
  const std::vector<Case> cases = {
      {"/opt/qorvex/run", "\"/opt/qorvex/run\""},
      {"/opt/my apps/run", "\"/opt/my apps/run\""},
      {"/opt/a\"b/run", "\"/opt/a\\\\\"b/run\""},
      {"/opt/100%/run", "\"/opt/100%%/run\""},
      {"/opt/$HOME`x`/run", "\"/opt/\\\\$HOME\\\\`x\\\\`/run\""},
      {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(desktopExecArgument(c.path), c.quoted) << c.path;
    std::vector<std::string> back = desktopExecArguments(desktopExecArgument(c.path) + " \"--autostart\"");
    EXPECT_EQ(back, (std::vector<std::string>{c.path, "--autostart"})) << c.path;
  }
  EXPECT_EQ(desktopExecArguments("/usr/bin/app --autostart %U"),
            (std::vector<std::string>{"/usr/bin/app", "--autostart"}));
}

class StartupTest : public ::testing::Test {
 protected:
  TempFolder config;
  ScopedEnv env{"XDG_CONFIG_HOME", config.path().string()};
  std::shared_ptr<UserAccount> account = std::make_shared<FixedAccount>("1000");

  WindowsStartup startup(const std::string& executable) { return WindowsStartup(kTask, executable, nullptr, account); }
  std::string entryFile() const {
    return (config.path() / "autostart" / "Qorvex-CLI-56d6fc26-bb35-34bb-b772-f8bfeea9141a.desktop").string();
  }
};

TEST_F(StartupTest, EnableWritesTheEntryAndDisableRemovesIt) {
  auto manager = startup("/opt/my apps/./bin/../qorvex-cli");
  EXPECT_EQ(manager.status(), WindowsStartup::Status(false, ""));
  EXPECT_EQ(manager.setEnabled(false), WindowsStartup::Status(false, ""));

  EXPECT_EQ(manager.setEnabled(true), WindowsStartup::Status(true, "/opt/my apps/qorvex-cli"));
  EXPECT_EQ(testing::readFile(entryFile()),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=" +
                kTask +
                "\n"
                "Exec=\"/opt/my apps/qorvex-cli\" \"--autostart\"\n"
                "Path=/opt/my apps\n"
                "Terminal=false\n"
                "X-GNOME-Autostart-enabled=true\n"
                "X-GNOME-Autostart-Delay=10\n");
  // A second enable replaces the one entry.
  EXPECT_EQ(manager.setEnabled(true).enabled(), true);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(config.path() / "autostart"), {}), 1);

  EXPECT_EQ(manager.setEnabled(false), WindowsStartup::Status(false, ""));
  EXPECT_FALSE(std::filesystem::exists(entryFile()));
}

TEST_F(StartupTest, ReadsAnEntryTurnedOffOrDamagedOutsideTheClient) {
  auto manager = startup("/opt/qorvex/qorvex-cli");
  std::filesystem::create_directories(config.path() / "autostart");
  struct Case {
    std::string content;
    std::optional<WindowsStartup::Status> status;  // none: the read fails
  };
  const std::vector<Case> cases = {
      {"[Desktop Entry]\nExec=/opt/q/run --autostart\nHidden=true\n", WindowsStartup::Status(false, "/opt/q/run")},
      {"[Desktop Entry]\nExec=/opt/q/run\nX-GNOME-Autostart-enabled=false\n",
       WindowsStartup::Status(false, "/opt/q/run")},
      {"# note\n[Desktop Entry]\nExec=\"/opt/100%%\" x\n[Other]\nHidden=true\n",
       WindowsStartup::Status(true, "/opt/100%")},
      {"[Desktop Entry]\nName=x\n", std::nullopt},
      {"[Desktop Entry]\nExec=\"/opt/unterminated\n", std::nullopt},
  };
  for (const Case& c : cases) {
    testing::writeFile(entryFile(), c.content);
    if (c.status) {
      EXPECT_EQ(manager.status(), *c.status) << c.content;
    } else {
      try {
        manager.status();
        ADD_FAILURE() << c.content;
      } catch (const vesk::core::Failure& failure) {
        EXPECT_EQ(failure.messageText(), "无法读取 Windows 自启动设置");
      }
    }
  }
}

TEST_F(StartupTest, AFifoInTheEntrysPlaceFailsAtOnce) {
  auto manager = startup("/opt/qorvex/qorvex-cli");
  std::filesystem::create_directories(config.path() / "autostart");
  const std::string temporary = entryFile() + ".tmp-" + std::to_string(::getpid());
  const std::pair<std::string, std::function<void()>> cases[] = {
      {entryFile(), [&] { manager.status(); }},
      {temporary, [&] { manager.setEnabled(true); }},
  };
  for (const auto& [fifo, call] : cases) {
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << fifo;
    auto [waited, outcome] = testing::runBesideFifo(fifo, [&] {
      try {
        call();
      } catch (const vesk::core::Failure& failure) {
        return failure.messageText();
      }
      return std::string("<no failure>");
    });
    EXPECT_FALSE(waited) << fifo;
    EXPECT_NE(outcome, "<no failure>") << fifo;
    std::filesystem::remove(fifo);
  }
}

TEST_F(StartupTest, RepairRewritesOnlyAnEnabledEntryForAnotherProgram) {
  auto moved = startup("/opt/new/qorvex-cli");
  // No entry: nothing is written.
  moved.repair();
  EXPECT_FALSE(std::filesystem::exists(entryFile()));

  // An entry for the old place is written again for the new one.
  startup("/opt/old/qorvex-cli").setEnabled(true);
  moved.repair();
  EXPECT_EQ(moved.status(), WindowsStartup::Status(true, "/opt/new/qorvex-cli"));

  // Letter case names another program here.
  startup("/opt/NEW/qorvex-cli").setEnabled(true);
  moved.repair();
  EXPECT_EQ(moved.status().executable(), "/opt/new/qorvex-cli");

  // The same program written another way is left alone.
  testing::writeFile(entryFile(), "[Desktop Entry]\nExec=/opt//new/./qorvex-cli --autostart\n");
  moved.repair();
  EXPECT_EQ(moved.status().executable(), "/opt//new/./qorvex-cli");

  // A disabled entry stays as it is.
  std::string disabled = "[Desktop Entry]\nExec=/opt/old/qorvex-cli\nHidden=true\n";
  testing::writeFile(entryFile(), disabled);
  moved.repair();
  EXPECT_EQ(testing::readFile(entryFile()), disabled);
}

// Records the thread every call runs on and the definitions it is given.
class RecordingHost final : public LogonTaskHost {
 public:
  std::optional<Entry> read(const std::string&) override {
    threads.push_back(vesk::core::currentThreadName());
    return entry;
  }
  void registerTask(const std::string& name, const LogonTaskDefinition& definition) override {
    threads.push_back(vesk::core::currentThreadName());
    registered.push_back(definition);
    entry = Entry{true, definition.executable};
  }
  void deleteTask(const std::string&) override {
    threads.push_back(vesk::core::currentThreadName());
    if (failDelete) throw vesk::core::IllegalStateFailure("access denied");
    entry.reset();
  }
  std::optional<Entry> entry;
  std::vector<std::string> threads;
  std::vector<LogonTaskDefinition> registered;
  bool failDelete = false;
};

TEST(StartupHostTest, EveryCallRunsOnTheSchedulerThreadAndFailuresReachTheCaller) {
  auto host = std::make_shared<RecordingHost>();
  WindowsStartup manager(kTask, "/opt/q/run", host, std::make_shared<FixedAccount>("S-1-5-21"));
  manager.setEnabled(true);
  ASSERT_EQ(host->registered.size(), 1u);
  EXPECT_EQ(host->registered[0].document, WindowsStartup::definition("S-1-5-21", "/opt/q/run", "/opt/q"));
  EXPECT_EQ(host->registered[0].arguments, "--autostart");
  EXPECT_EQ(host->registered[0].workingDirectory, "/opt/q");
  EXPECT_EQ(host->registered[0].delaySeconds, 10);

  host->failDelete = true;
  try {
    manager.setEnabled(false);
    ADD_FAILURE() << "a refused delete must be reported";
  } catch (const vesk::core::IllegalStateFailure& failure) {
    EXPECT_EQ(failure.messageText(), "access denied");
  }
  EXPECT_EQ(host->threads.size(), 3u);
  for (const auto& name : host->threads) EXPECT_EQ(name, "cli-task-scheduler");
}

}  // namespace
}  // namespace qorvex::runtime
