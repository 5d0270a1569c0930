// qorvex-cli-launcher: the executable the user (and the logon start) runs.
// It starts the client "qorvex-cli" found next to itself and passes its
// arguments through, the way the Windows launcher executable does there:
//
//   - VESK_APPLICATION_EXECUTABLE is set to this executable's own path, so
//     that the client takes its application directory and program name from
//     it and the logon start runs this executable again;
//   - VESK_WINDOWED_LOG_DIRECTORY is set to this launcher's output folder,
//     "Programs/Vesk/runs/qorvex-cli" under the local application-data folder;
//   - each start keeps one run folder there, named by the local date and time
//     to the millisecond and this launcher's process id,
//     "yyyyMMddTHHmmssSSS-pid" (for example "20250102T030405006-4242"),
//     holding the client's "stdout.log" and "stderr.log".
//
// The client is started directly with posix_spawn, never through a shell.
// The launcher waits for it and ends with its exit status; a client ended by a
// signal gives 128 plus the signal number, and a client that cannot be
// started gives 127. When the run folder cannot be made, the launcher says so
// on its standard error and runs the client on its own standard streams,
// without VESK_WINDOWED_LOG_DIRECTORY.

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "runtime/core/base/process.hpp"
#include "runtime/launcher/entry/launch_rules.hpp"
#include "runtime/platform/local_app_data.hpp"

extern char** environ;

namespace {

constexpr const char* kClientName = "qorvex-cli";
constexpr const char* kLauncherName = "qorvex-cli-launcher";
constexpr int kSpawnFailureStatus = 127;

void warn(const std::string& text) {
  std::string line = std::string(kLauncherName) + ": " + text + "\n";
  [[maybe_unused]] auto written = ::write(2, line.data(), line.size());
}

std::string runFolderName() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  struct tm local {};
  ::localtime_r(&now.tv_sec, &local);
  char name[64];
  std::snprintf(name, sizeof name, "%04d%02d%02dT%02d%02d%02d%03d-%ld", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 1000000),
                static_cast<long>(::getpid()));
  return name;
}

// A new run folder under `base`. Two starts within one millisecond have
// different process ids; should a name still be taken, the next millisecond's
// name is tried.
std::optional<std::filesystem::path> makeRunFolder(const std::filesystem::path& base, std::string& problem) {
  std::error_code error;
  std::filesystem::create_directories(base, error);
  if (error) {
    problem = "cannot create " + base.string() + ": " + error.message();
    return std::nullopt;
  }
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::filesystem::path folder = base / runFolderName();
    if (::mkdir(folder.c_str(), 0700) == 0) return folder;
    if (errno != EEXIST) {
      problem = "cannot create " + folder.string() + ": " + std::strerror(errno);
      return std::nullopt;
    }
    ::usleep(1000);
  }
  problem = "cannot create a new run folder in " + base.string();
  return std::nullopt;
}

// Opens a new log file of the run at a descriptor above the standard ones, so
// that moving it onto 1 or 2 in the client always takes effect.
int openLog(const std::filesystem::path& file, std::string& problem) {
  int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    problem = "cannot create " + file.string() + ": " + std::strerror(errno);
    return -1;
  }
  if (descriptor > 2) return descriptor;
  int moved = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
  int saved = errno;
  ::close(descriptor);
  if (moved < 0) problem = "cannot create " + file.string() + ": " + std::strerror(saved);
  return moved;
}

struct RunOutputs {
  std::filesystem::path logDirectory;
  int standardOutput = -1;
  int standardError = -1;
};

std::optional<RunOutputs> prepareRunOutputs() {
  std::string problem;
  std::optional<std::filesystem::path> localData = vesk::platform::localAppDataDirectory();
  if (!localData) {
    warn("no local application-data folder is known; the client's output is not kept");
    return std::nullopt;
  }
  RunOutputs outputs;
  outputs.logDirectory = *localData / "Programs" / "Vesk" / "runs" / kClientName;
  std::optional<std::filesystem::path> folder = makeRunFolder(outputs.logDirectory, problem);
  if (folder) outputs.standardOutput = openLog(*folder / "stdout.log", problem);
  if (outputs.standardOutput >= 0) outputs.standardError = openLog(*folder / "stderr.log", problem);
  if (outputs.standardError < 0) {
    if (outputs.standardOutput >= 0) ::close(outputs.standardOutput);
    warn(problem + "; the client's output is not kept");
    return std::nullopt;
  }
  return outputs;
}

int exitStatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  vesk::core::ignoreBrokenPipe();

  std::filesystem::path self = vesk::launcher::runningExecutablePath();
  if (self.empty()) {
    warn("cannot find the path of this executable");
    return kSpawnFailureStatus;
  }
  std::string client = (self.parent_path() / kClientName).string();

  std::string variable(vesk::launcher::kApplicationExecutableVariable);
  std::string logVariable(vesk::launcher::kWindowedLogDirectoryVariable);
  ::setenv(variable.c_str(), self.c_str(), 1);
  std::optional<RunOutputs> outputs = prepareRunOutputs();
  if (outputs) {
    ::setenv(logVariable.c_str(), outputs->logDirectory.c_str(), 1);
  } else {
    ::unsetenv(logVariable.c_str());
  }

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  if (outputs) {
    posix_spawn_file_actions_adddup2(&actions, outputs->standardOutput, 1);
    posix_spawn_file_actions_adddup2(&actions, outputs->standardError, 2);
  }
  // This launcher ignores SIGPIPE; the client starts with every signal at its default.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> clientArguments;
  clientArguments.push_back(client.data());
  for (int i = 1; i < argc; ++i) clientArguments.push_back(argv[i]);
  clientArguments.push_back(nullptr);

  pid_t child = 0;
  int spawned = posix_spawn(&child, client.c_str(), &actions, &attributes, clientArguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    std::string problem = "cannot start " + client + ": " + std::strerror(spawned);
    warn(problem);
    if (outputs) {
      // Kept for whoever reads the run's logs later.
      std::string line = std::string(kLauncherName) + ": " + problem + "\n";
      [[maybe_unused]] auto written = ::write(outputs->standardError, line.data(), line.size());
    }
  }
  if (outputs) {
    ::close(outputs->standardOutput);
    ::close(outputs->standardError);
  }
  if (spawned != 0) return kSpawnFailureStatus;

  int waitStatus = 0;
  while (::waitpid(child, &waitStatus, 0) < 0) {
    if (errno != EINTR) {
      warn(std::string("lost track of the client: ") + std::strerror(errno));
      return 1;
    }
  }
  return exitStatusOf(waitStatus);
}
