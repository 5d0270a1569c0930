#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runtime/launcher/entry/launch_rules.hpp"
#include "runtime/platform/local_app_data.hpp"

namespace vesk::launcher {
namespace {

using Environment = std::map<std::string, std::string>;
using std::filesystem::path;

constexpr const char* kExe = "VESK_APPLICATION_EXECUTABLE";
constexpr const char* kLog = "VESK_WINDOWED_LOG_DIRECTORY";

TEST(LaunchRules, ApplicationDirectoryFollowsTheExecutableOnlyWhenItIsNamed) {
  const path current = "/home/u/work";
  struct Case {
    std::optional<std::string> executable;
    path expected;
  };
  const std::vector<Case> cases = {
      {std::nullopt, current},
      {"", current},
      {"   ", current},
      {"\t\n", current},
      {"/opt/app/qorvex-cli-launcher", "/opt/app"},
      {"/opt/app/./bin/../qorvex-cli-launcher", "/opt/app"},
      {"bin/tool", "/home/u/work/bin"},
      {"../tool", "/home/u"},
      {"/tool", "/"},
      {"/", current},
  };
  for (const Case& c : cases) {
    Environment environment{{"PATH", "/usr/bin"}};
    if (c.executable) environment[kExe] = *c.executable;
    EXPECT_EQ(applicationDirectory(environment, current), c.expected) << c.executable.value_or("<absent>");
  }
}

TEST(LaunchRules, ProgramNameDropsOneTrailingExeInAnyCase) {
  struct Case {
    std::string path;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"/opt/app/tool.exe", "tool"},
      {"/opt/app/TOOL.EXE", "TOOL"},
      {"/opt/app/tool.ExE", "tool"},
      {"/opt/app/tool.exe.old", "tool.exe.old"},
      {"/opt/app/a.exe.bak", "a.exe.bak"},
      {"/opt/app/tool.exe.exe", "tool.exe"},
      {"/opt/app/toolexe", "toolexe"},
      {"/opt/app/.exe", ""},
      {"/opt/app/qorvex-cli-launcher", "qorvex-cli-launcher"},
      {"relative/tool.exe", "tool"},
      {"tool.EXE", "tool"},
      {"/opt/app/", "app"},
      {"", ""},
      {"   ", ""},
      {"/", std::nullopt},
      {".", std::nullopt},
      {"/opt/..", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(programNameOf(c.path), c.expected) << '"' << c.path << '"';
}

TEST(LaunchRules, ProgramNameTakesTheVariableEvenWhenBlankElseTheRunningExecutable) {
  const path running = "/usr/lib/qorvex/qorvex-cli";
  struct Case {
    std::optional<std::string> executable;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "qorvex-cli"}, {"", ""}, {"  ", ""}, {"/opt/Launcher.EXE", "Launcher"},
      {"/", "qorvex-cli"},  // no last element: the running executable's name
  };
  for (const Case& c : cases) {
    Environment environment;
    if (c.executable) environment[kExe] = *c.executable;
    EXPECT_EQ(programName(environment, running), c.expected) << c.executable.value_or("<absent>");
  }
}

TEST(LaunchRules, RunEnvironmentPutsTheGuestLogFolderIntoItsCopy) {
  const path running = "/usr/lib/qorvex/qorvex-cli";
  struct Case {
    const char* name;
    Environment environment;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"named executable", {{"LOCALAPPDATA", "/data"}, {kExe, "/opt/app/Tool.EXE"}}, "/data/Programs/Vesk/log/Tool"},
      {"blank executable ends at log", {{"LOCALAPPDATA", "/data"}, {kExe, ""}}, "/data/Programs/Vesk/log"},
      {"running executable", {{"LOCALAPPDATA", "/data"}}, "/data/Programs/Vesk/log/qorvex-cli"},
      {"inherited value replaced",
       {{"LOCALAPPDATA", "/data"}, {kExe, "/opt/app/tool"}, {kLog, "/elsewhere"}},
       "/data/Programs/Vesk/log/tool"},
      {"trailing separator of the data folder",
       {{"LOCALAPPDATA", "/data/"}, {kExe, "/t"}},
       "/data/Programs/Vesk/log/t"},
      {"XDG data folder", {{"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/u"}}, "/xdg/Programs/Vesk/log/qorvex-cli"},
      {"home", {{"HOME", "/home/u"}}, "/home/u/.local/share/Programs/Vesk/log/qorvex-cli"},
  };
  for (const Case& c : cases) {
    Environment result = runEnvironment(c.environment, running, true);
    auto found = result.find(kLog);
    ASSERT_NE(found, result.end()) << c.name;
    EXPECT_EQ(found->second, *c.expected) << c.name;
    // Everything else is kept as it was.
    Environment rest = result;
    rest.erase(kLog);
    Environment original = c.environment;
    original.erase(kLog);
    EXPECT_EQ(rest, original) << c.name;
  }
}

TEST(LaunchRules, RunEnvironmentOfAProgramThatIsNotWindowedIsUnchanged) {
  const Environment inherited{{"LOCALAPPDATA", "/data"}, {kLog, "/elsewhere"}};
  EXPECT_EQ(runEnvironment(inherited, "/usr/bin/qorvex-cli", false), inherited);
  const Environment without{{"LOCALAPPDATA", "/data"}};
  EXPECT_EQ(runEnvironment(without, "/usr/bin/qorvex-cli", false), without);
}

std::optional<path> accountHome() {
  struct passwd* entry = ::getpwuid(::getuid());
  if (entry == nullptr || entry->pw_dir == nullptr || !path(entry->pw_dir).is_absolute()) return std::nullopt;
  return path(entry->pw_dir);
}

TEST(LocalAppData, FirstAbsoluteOfLocalAppDataXdgDataHomeAndHome) {
  struct Case {
    const char* name;
    Environment environment;
    path expected;
  };
  const std::vector<Case> cases = {
      {"all set", {{"LOCALAPPDATA", "/l"}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/l"},
      {"empty LOCALAPPDATA", {{"LOCALAPPDATA", ""}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/x"},
      {"relative values", {{"LOCALAPPDATA", "l"}, {"XDG_DATA_HOME", "x"}, {"HOME", "/h"}}, "/h/.local/share"},
      {"home only", {{"HOME", "/h"}}, "/h/.local/share"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::localAppDataDirectory(c.environment), c.expected) << c.name;
}

TEST(LocalAppData, WithoutHomeFallsBackToTheAccountsHome) {
  std::optional<path> home = accountHome();
  std::optional<path> expected = home ? std::optional<path>(*home / ".local" / "share") : std::nullopt;
  EXPECT_EQ(platform::localAppDataDirectory(Environment{}), expected);
  EXPECT_EQ(platform::localAppDataDirectory(Environment{{"HOME", ""}}), expected);
}

}  // namespace
}  // namespace vesk::launcher
