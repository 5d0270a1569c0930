/*
 * Reads the environment, the executable path and the current directory of the process, and derives
 * from them the application directory, the program name and the environment of the run.
 * ProcessFacts::current gathers the three values; the rules then work on what they are given as
 * arguments. runEnvironment is the end of the chain: it finds the program name, asks
 * windowedLogDirectory for the folder and stores that folder in its own copy of the environment.
 */
#include "runtime/launcher/entry/launch_rules.hpp"

#include <unistd.h>

#include <cstring>
#include <vector>

#include "runtime/core/base/utf16.hpp"
#include "runtime/core/execution/context.hpp"
#include "runtime/platform/local_app_data.hpp"

extern char** environ;

namespace vesk::launcher {

namespace {

// Null means the entry is absent, which differs from an entry with an empty value. The pointer
// leads into the map, so it holds only while the map and that entry live.
const std::string* lookup(const std::map<std::string, std::string>& environment, std::string_view name) {
  auto found = environment.find(std::string(name));
  return found == environment.end() ? nullptr : &found->second;
}

// Folds only the letters A to Z, so the locale has no influence.
bool endsWithExeIgnoringCase(std::string_view name) {
  constexpr std::string_view suffix = ".exe";
  // Without this check a three-letter name would make size() - 4 wrap around and substr would
  // throw.
  if (name.size() < suffix.size()) return false;
  std::string_view tail = name.substr(name.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

}  // namespace

ProcessFacts ProcessFacts::current() {
  return ProcessFacts{processEnvironment(), runningExecutablePath(), core::execution::currentDirectory()};
}

std::map<std::string, std::string> processEnvironment() {
  std::map<std::string, std::string> copy;
  // The array ends with a null pointer, and environ itself can be null after clearenv.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    auto equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    // Splits at the first '=', so "A=b=c" gives the name "A" and the value "b=c". emplace leaves
    // an existing key alone, which keeps the first of two entries.
    copy.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
  }
  return copy;
}

std::filesystem::path runningExecutablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    // readlink cuts a long path silently and adds no terminator. A result that fills the buffer
    // may be cut, so 4096 bytes out of 4096 lead to another try with 8192.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(length)));
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::filesystem::path applicationDirectory(const std::map<std::string, std::string>& environment,
                                           const std::filesystem::path& currentDirectory) {
  const std::string* executable = lookup(environment, kApplicationExecutableVariable);
  if (executable == nullptr || core::isBlank(*executable)) return currentDirectory;
  std::filesystem::path resolved = core::execution::absoluteNormalPath(*executable, currentDirectory);
  if (!resolved.has_relative_path()) return currentDirectory;  // the root has no folder above it
  return resolved.parent_path();
}

std::string executablePathForName(const std::map<std::string, std::string>& environment,
                                  const std::filesystem::path& runningExecutable) {
  // A blank value is passed on as it is: programNameOf then answers the empty name, and
  // programName does not turn to the running executable.
  if (const std::string* executable = lookup(environment, kApplicationExecutableVariable)) return *executable;
  return runningExecutable.string();
}

std::optional<std::string> programNameOf(std::string_view executablePath) {
  if (core::isBlank(executablePath)) return std::string();
  // "/opt/tool.EXE/" loses its last slash, then its folder, then its suffix, and gives "tool". The
  // loop keeps one character, so "/" stays and ends up without a name.
  std::string_view path = executablePath;
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  auto slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  // A file called just ".exe" gives the empty name, not an absent one.
  if (endsWithExeIgnoringCase(name)) name.remove_suffix(4);
  return std::string(name);
}

std::string programName(const std::map<std::string, std::string>& environment,
                        const std::filesystem::path& runningExecutable) {
  // Tests whether there is an answer, not whether it is empty; an empty name is returned from
  // here.
  if (auto name = programNameOf(executablePathForName(environment, runningExecutable))) return *name;
  return programNameOf(runningExecutable.string()).value_or(std::string());
}

std::optional<std::filesystem::path> windowedLogDirectory(const std::map<std::string, std::string>& environment,
                                                          std::string_view programName) {
  std::optional<std::filesystem::path> localData = platform::localAppDataDirectory(environment);
  if (!localData) return std::nullopt;
  std::filesystem::path folder = *localData / "Programs" / "Vesk" / "log";
  // Appending an empty element would leave a trailing separator on the path.
  if (!programName.empty()) folder /= std::string(programName);
  return folder;
}

std::map<std::string, std::string> runEnvironment(std::map<std::string, std::string> environment,
                                                  const std::filesystem::path& runningExecutable, bool windowed) {
  if (!windowed) return environment;
  std::string name = programName(environment, runningExecutable);
  if (auto folder = windowedLogDirectory(environment, name)) {
    // emplace would keep an inherited value here.
    environment.insert_or_assign(std::string(kWindowedLogDirectoryVariable), folder->string());
  }
  return environment;
}

}  // namespace vesk::launcher
