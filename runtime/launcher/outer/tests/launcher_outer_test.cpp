#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Stands in for the client: reports what it was given and ends with
// $CLIENT_EXIT, or kills itself when that is "kill".
constexpr const char* kClientScript = R"(#!/bin/sh
printf 'args:'
for argument in "$@"; do printf '[%s]' "$argument"; done
printf '\n'
printf 'exe=%s\n' "$VESK_APPLICATION_EXECUTABLE"
printf 'log=%s\n' "${VESK_WINDOWED_LOG_DIRECTORY-<unset>}"
echo 'to stderr' >&2
if [ "$CLIENT_EXIT" = kill ]; then kill -9 $$; fi
exit "${CLIENT_EXIT:-0}"
)";

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Started {
  pid_t pid = -1;
  int status = -1;  // exit status, or -1 when it did not exit on its own
  std::string output;
  std::string error;
};

class OuterLauncher : public testing::Test {
 protected:
  void SetUp() override {
    char directory[] = "/tmp/launcher-outer-XXXXXX";
    ASSERT_NE(::mkdtemp(directory), nullptr);
    root_ = directory;
    fs::create_directories(root_ / "bin");
    fs::create_directories(root_ / "data");
    launcher_ = root_ / "bin" / "qorvex-cli-launcher";
    fs::copy_file(VESK_OUTER_LAUNCHER_PATH, launcher_);
    fs::permissions(launcher_, fs::perms::owner_all);
  }
  void TearDown() override { fs::remove_all(root_); }

  void installClient() {
    fs::path client = root_ / "bin" / "qorvex-cli";
    std::ofstream(client) << kClientScript;
    fs::permissions(client, fs::perms::owner_all);
  }

  fs::path runs() const { return root_ / "data" / "Programs" / "Vesk" / "runs" / "qorvex-cli"; }

  std::vector<fs::path> runFolders() const {
    std::vector<fs::path> folders;
    if (!fs::exists(runs())) return folders;
    for (const auto& entry : fs::directory_iterator(runs())) folders.push_back(entry.path());
    std::sort(folders.begin(), folders.end());
    return folders;
  }

  Started start(const std::vector<std::string>& arguments, std::vector<std::string> environment) {
    environment.push_back("PATH=/usr/bin:/bin");
    Started started;
    fs::path out = root_ / "launcher.out";
    fs::path err = root_ / "launcher.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = launcher_.string();
    std::vector<char*> argv{program.data()};
    std::vector<std::string> copies = arguments;
    for (auto& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    int spawned = posix_spawn(&started.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return started;
    int waitStatus = 0;
    if (::waitpid(started.pid, &waitStatus, 0) == started.pid && WIFEXITED(waitStatus)) {
      started.status = WEXITSTATUS(waitStatus);
    }
    started.output = readFile(out);
    started.error = readFile(err);
    return started;
  }

  std::string data() const { return (root_ / "data").string(); }

  fs::path root_;
  fs::path launcher_;
};

TEST_F(OuterLauncher, KeepsOneRunFolderPerStartAndPassesTheExitStatusThrough) {
  installClient();
  const std::regex folderName(R"(\d{8}T\d{9}-(\d+))");
  int starts = 0;
  for (std::string code : {"0", "7", "1", "255"}) {
    Started started = start({"--autostart", "two words", ""}, {"LOCALAPPDATA=" + data(), "CLIENT_EXIT=" + code,
                                                               "VESK_WINDOWED_LOG_DIRECTORY=/inherited"});
    ++starts;
    EXPECT_EQ(started.status, std::stoi(code));
    // The client's streams go to the run folder, not to the launcher's.
    EXPECT_EQ(started.output, "");
    EXPECT_EQ(started.error, "");

    std::vector<fs::path> folders = runFolders();
    ASSERT_EQ(folders.size(), static_cast<std::size_t>(starts));
    fs::path folder;
    for (const auto& candidate : folders) {
      std::smatch match;
      std::string name = candidate.filename().string();
      ASSERT_TRUE(std::regex_match(name, match, folderName)) << name;
      if (match[1] == std::to_string(started.pid)) folder = candidate;
    }
    ASSERT_FALSE(folder.empty()) << "no run folder of process " << started.pid;
    EXPECT_EQ(readFile(folder / "stdout.log"),
              "args:[--autostart][two words][]\nexe=" + launcher_.string() + "\nlog=" + runs().string() + "\n");
    EXPECT_EQ(readFile(folder / "stderr.log"), "to stderr\n");
  }
}

TEST_F(OuterLauncher, AClientEndedByASignalGivesOneHundredTwentyEightPlusTheSignal) {
  installClient();
  Started started = start({}, {"LOCALAPPDATA=" + data(), "CLIENT_EXIT=kill"});
  EXPECT_EQ(started.status, 128 + 9);
}

TEST_F(OuterLauncher, AMissingClientIsReported) {
  Started started = start({}, {"LOCALAPPDATA=" + data()});
  EXPECT_EQ(started.status, 127);
  EXPECT_NE(started.error.find("cannot start " + (root_ / "bin" / "qorvex-cli").string()), std::string::npos)
      << started.error;
  std::vector<fs::path> folders = runFolders();
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_NE(readFile(folders[0] / "stderr.log").find("cannot start"), std::string::npos);
}

// Without a place for the run folder the client still starts, on the
// launcher's own streams, and sees no log folder at all.
TEST_F(OuterLauncher, WithoutARunFolderTheClientRunsOnTheLaunchersStreams) {
  installClient();
  std::ofstream(root_ / "not-a-folder") << "x";
  Started started = start({"a"}, {"LOCALAPPDATA=" + (root_ / "not-a-folder").string(), "CLIENT_EXIT=5",
                                  "VESK_WINDOWED_LOG_DIRECTORY=/inherited"});
  EXPECT_EQ(started.status, 5);
  EXPECT_EQ(started.output, "args:[a]\nexe=" + launcher_.string() + "\nlog=<unset>\n");
  EXPECT_NE(started.error.find("the client's output is not kept"), std::string::npos) << started.error;
  EXPECT_NE(started.error.find("to stderr\n"), std::string::npos) << started.error;
}

}  // namespace
