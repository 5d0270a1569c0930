#pragma once
// The facts the launcher takes from the process (its environment and the
// path of the running executable), and the rules by which it turns them into
// the run's application directory, program name and environment.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::launcher {

// The variable that names the executable the user started (the outer launcher).
inline constexpr std::string_view kApplicationExecutableVariable = "VESK_APPLICATION_EXECUTABLE";
// The folder of the run's guest log, put into the run's environment.
inline constexpr std::string_view kWindowedLogDirectoryVariable = "VESK_WINDOWED_LOG_DIRECTORY";

// What the launcher reads of its process, taken once.
struct ProcessFacts {
  // A copy of the process environment.
  std::map<std::string, std::string> environment;
  // The running executable's path.
  std::filesystem::path runningExecutable;
  // The current directory, absolute and simplified.
  std::filesystem::path currentDirectory;

  // The facts of this process now.
  static ProcessFacts current();
};

// A copy of the process environment; for a name listed twice the first entry
// counts, as for getenv.
std::map<std::string, std::string> processEnvironment();

// The running executable's path (from /proc/self/exe); empty when the kernel
// does not tell.
std::filesystem::path runningExecutablePath();

// The application directory: the folder of the path named by
// VESK_APPLICATION_EXECUTABLE, made absolute against `currentDirectory` and
// simplified, when the variable is present and not blank; else, and also when
// that path has no folder above it (the root), `currentDirectory`.
std::filesystem::path applicationDirectory(const std::map<std::string, std::string>& environment,
                                           const std::filesystem::path& currentDirectory);

// The executable path the program name comes from: the value of
// VESK_APPLICATION_EXECUTABLE whenever the entry is present, even when it is
// blank, else the running executable.
std::string executablePathForName(const std::map<std::string, std::string>& environment,
                                  const std::filesystem::path& runningExecutable);

// The last element of `executablePath` with one trailing ".exe" removed, the
// suffix matched in any letter case and only at the very end ("tool.EXE" gives
// "tool", "tool.exe.old" stays whole). Trailing separators are ignored, as in
// "/opt/tool/". An empty or blank path gives the empty name. A path without a
// last element (the root, ".", "..") answers nothing.
std::optional<std::string> programNameOf(std::string_view executablePath);

// The program name of the run: programNameOf the executable path of the
// environment, falling back to the running executable's name when that path
// has no last element.
std::string programName(const std::map<std::string, std::string>& environment,
                        const std::filesystem::path& runningExecutable);

// The guest log folder: "Programs", "Vesk", "log" and the program name under
// the local application-data folder known from `environment`; the folder ends
// at "log" when the name is empty. Absent when no such folder is known.
std::optional<std::filesystem::path> windowedLogDirectory(const std::map<std::string, std::string>& environment,
                                                          std::string_view programName);

// The run's environment: `environment` with VESK_WINDOWED_LOG_DIRECTORY set to
// the guest log folder of the program, replacing an inherited value. A
// program that is not windowed, or an environment from which no local
// application-data folder is known, keeps the environment as it is.
std::map<std::string, std::string> runEnvironment(std::map<std::string, std::string> environment,
                                                  const std::filesystem::path& runningExecutable, bool windowed);

}  // namespace vesk::launcher
