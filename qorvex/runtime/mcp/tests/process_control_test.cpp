#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "qorvex/runtime/mcp/process_control.hpp"
#include "qorvex/runtime/service/instant.hpp"
#include "qorvex/runtime/testing/native_test_support.hpp"
#include "runtime/core/base/failure.hpp"

extern char** environ;

namespace qorvex::runtime {
namespace {

using namespace std::chrono_literals;
using testing::readFile;
using testing::TempFolder;

TEST(ProcessInstantTest, MillisecondsAreWrittenOnlyWhenThereAreAny) {
  struct Case {
    std::int64_t millis;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {1767225600000, "2026-01-01T00:00:00Z"},
      {1767225600340, "2026-01-01T00:00:00.340Z"},
      {1767225600005, "2026-01-01T00:00:00.005Z"},
      {951825599999, "2000-02-29T11:59:59.999Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatInstantMillis(c.millis), c.text);
}

class ProcessControlTest : public ::testing::Test {
 protected:
  TempFolder folder;
  LinuxProcessControl processes;

  ProcessControl::Launch shell(const std::string& script) {
    ProcessControl::Launch launch;
    launch.program = "/bin/sh";
    launch.arguments = {"/bin/sh", "-c", script};
    launch.workingDirectory = folder.path();
    launch.environment = {"GREETING=hello"};
    launch.output = folder.path() / "out.log";
    return launch;
  }

  bool becomes(bool expected, ProcessId pid) {
    for (int i = 0; i < 500; ++i) {
      if (processes.alive(pid) == expected) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
};

TEST_F(ProcessControlTest, AChildRunsWithItsFolderEnvironmentAndOutputAndIsReapedWhenItEnds) {
  ProcessId pid = processes.launch(shell("echo \"$GREETING from $(pwd)\"; echo oops >&2; read line; echo \"read $?\""));
  EXPECT_TRUE(processes.alive(pid));
  EXPECT_EQ(processes.executable(pid), std::filesystem::canonical("/bin/sh").string());
  auto start = processes.startTime(pid);
  ASSERT_TRUE(start);
  EXPECT_LE(std::abs(parseInstant(*start).epochSecond - currentInstant().epochSecond), 5);
  // The same process reads the same way every time.
  EXPECT_EQ(processes.startTime(pid), start);

  // Standard input stays open while the child runs: it is still waiting to read.
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(processes.alive(pid));
  processes.terminate(pid);
  EXPECT_TRUE(becomes(false, pid));
  EXPECT_FALSE(processes.startTime(pid));
  EXPECT_FALSE(processes.executable(pid));
  std::string output = readFile((folder.path() / "out.log").string());
  EXPECT_EQ(output, "hello from " + std::filesystem::canonical(folder.path()).string() + "\noops\n");
}

TEST_F(ProcessControlTest, DescendantsAreListedAfterTheirParents) {
  // sh -> sh -> sleep, and a second sleep of the first sh.
  ProcessId pid = processes.launch(shell("sh -c 'sleep 30 & echo $! > inner.pid; wait' & sleep 30 & wait"));
  std::vector<ProcessId> descendants;
  for (int i = 0; i < 500 && descendants.size() < 3; ++i) {
    std::this_thread::sleep_for(10ms);
    descendants = processes.descendants(pid);
  }
  ASSERT_EQ(descendants.size(), 3u);
  std::string innerText;
  for (int i = 0; i < 500 && innerText.empty(); ++i) {
    innerText = readFile((folder.path() / "inner.pid").string());
    std::this_thread::sleep_for(10ms);
  }
  ProcessId inner = std::stoi(innerText);
  EXPECT_EQ(descendants.back(), inner);
  EXPECT_TRUE(processes.descendants(inner).empty());
  for (auto it = descendants.rbegin(); it != descendants.rend(); ++it) processes.terminate(*it);
  processes.terminate(pid);
  EXPECT_TRUE(becomes(false, pid));
}

TEST_F(ProcessControlTest, WhatCannotBeStartedOrDoesNotExistIsReportedSo) {
  auto launch = shell("true");
  launch.program = folder.path() / "missing.exe";
  try {
    processes.launch(launch);
    ADD_FAILURE();
  } catch (const vesk::core::IoFailure& failure) {
    EXPECT_NE(failure.messageText().find("missing.exe"), std::string::npos);
    EXPECT_NE(failure.messageText().find("No such file or directory"), std::string::npos);
  }
  for (ProcessId pid : {0, -1, 2147483647}) {
    EXPECT_FALSE(processes.alive(pid)) << pid;
    EXPECT_FALSE(processes.startTime(pid)) << pid;
    processes.terminate(pid);  // never a signal to a process group
  }
  EXPECT_TRUE(processes.alive(::getpid()));
}

}  // namespace
}  // namespace qorvex::runtime
