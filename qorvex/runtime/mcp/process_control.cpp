#include "qorvex/runtime/mcp/process_control.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <set>
#include <sstream>

#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime {

namespace {

// The fields of /proc/PID/stat after the command name, starting with the
// state (field 3); none when the process does not exist.
std::optional<std::vector<std::string>> statFields(ProcessId pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  if (!in) return std::nullopt;
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();
  // The command name may hold blanks and parentheses: it ends at the last ')'.
  auto close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::vector<std::string> fields;
  std::istringstream rest(text.substr(close + 1));
  for (std::string field; rest >> field;) fields.push_back(field);
  if (fields.empty()) return std::nullopt;
  return fields;
}

// Field N of /proc/PID/stat (N counted from 1, at least 3).
const std::string* statField(const std::vector<std::string>& fields, std::size_t number) {
  std::size_t index = number - 3;
  return index < fields.size() ? &fields[index] : nullptr;
}

bool ended(const std::vector<std::string>& fields) { return fields[0] == "Z" || fields[0] == "X"; }

std::optional<std::int64_t> parseInteger(const std::string& text) {
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    if (value > (INT64_MAX - (c - '0')) / 10) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The boot time in seconds since the epoch, from the "btime" line of /proc/stat.
std::optional<std::int64_t> bootTimeSeconds() {
  std::ifstream in("/proc/stat");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("btime ", 0) == 0) return parseInteger(line.substr(6));
  }
  return std::nullopt;
}

std::string systemMessage(int error) { return std::strerror(error); }

class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { posix_spawnattr_init(&attributes_); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

void closeQuietly(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace

std::string formatInstantMillis(std::int64_t epochMillis) {
  std::int64_t seconds = epochMillis / 1000;
  std::int64_t millis = epochMillis % 1000;
  if (millis < 0) {
    millis += 1000;
    seconds -= 1;
  }
  std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  ::gmtime_r(&time, &parts);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  std::string out = text;
  if (millis != 0) {
    std::snprintf(text, sizeof text, ".%03d", static_cast<int>(millis));
    out += text;
  }
  return out + "Z";
}

LinuxProcessControl::~LinuxProcessControl() {
  std::lock_guard guard(lock_);
  for (auto& [pid, input] : children_) {
    ::waitpid(pid, nullptr, WNOHANG);
    closeQuietly(input);
  }
}

void LinuxProcessControl::reapChildren() {
  for (auto it = children_.begin(); it != children_.end();) {
    pid_t result = ::waitpid(it->first, nullptr, WNOHANG);
    if (result == it->first || (result < 0 && errno == ECHILD)) {
      closeQuietly(it->second);
      it = children_.erase(it);
    } else {
      ++it;
    }
  }
}

ProcessId LinuxProcessControl::launch(const Launch& launch) {
  std::string program = launch.program.string();
  int output = ::open(launch.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (output < 0) throw vesk::core::IoFailure(launch.output.string() + ": " + systemMessage(errno));
  int input[2];
  if (::pipe2(input, O_CLOEXEC) != 0) {
    int error = errno;
    closeQuietly(output);
    throw vesk::core::IoFailure("Cannot run program \"" + program + "\": " + systemMessage(error));
  }

  FileActions actions;
  posix_spawn_file_actions_adddup2(actions.get(), input[0], 0);
  posix_spawn_file_actions_adddup2(actions.get(), output, 1);
  posix_spawn_file_actions_adddup2(actions.get(), output, 2);
  posix_spawn_file_actions_addchdir_np(actions.get(), launch.workingDirectory.c_str());
  // Nothing else of the client (its database, its sockets) reaches the child.
  posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);

  // The client ignores SIGPIPE and its threads block signals of their own;
  // the child starts with the defaults.
  SpawnAttributes attributes;
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(attributes.get(), &none);
  posix_spawnattr_setsigdefault(attributes.get(), &defaults);
  posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  for (const auto& argument : launch.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& entry : launch.environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  std::lock_guard guard(lock_);
  pid_t pid = 0;
  int error = ::posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), envp.data());
  closeQuietly(input[0]);
  closeQuietly(output);
  if (error != 0) {
    closeQuietly(input[1]);
    throw vesk::core::IoFailure("Cannot run program \"" + program + "\" (in directory \"" +
                                launch.workingDirectory.string() + "\"): " + systemMessage(error));
  }
  children_[pid] = input[1];
  return pid;
}

bool LinuxProcessControl::alive(ProcessId pid) {
  if (pid <= 0) return false;
  {
    std::lock_guard guard(lock_);
    reapChildren();
  }
  auto fields = statFields(pid);
  return fields && !ended(*fields);
}

std::optional<std::string> LinuxProcessControl::startTime(ProcessId pid) {
  if (pid <= 0) return std::nullopt;
  auto fields = statFields(pid);
  // An ended process not yet reaped still has its entry: it has no start
  // time any more than a reaped one, as alive() says it is gone.
  if (!fields || ended(*fields)) return std::nullopt;
  const std::string* field = statField(*fields, 22);
  if (!field) return std::nullopt;
  auto ticks = parseInteger(*field);
  auto boot = bootTimeSeconds();
  long perSecond = ::sysconf(_SC_CLK_TCK);
  if (!ticks || !boot || perSecond <= 0) return std::nullopt;
  std::int64_t millis = *boot * 1000 + *ticks / perSecond * 1000 + *ticks % perSecond * 1000 / perSecond;
  return formatInstantMillis(millis);
}

std::optional<std::string> LinuxProcessControl::executable(ProcessId pid) {
  if (pid <= 0) return std::nullopt;
  std::error_code error;
  auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  if (error) return std::nullopt;
  return target.string();
}

std::vector<ProcessId> LinuxProcessControl::descendants(ProcessId pid) {
  std::multimap<ProcessId, ProcessId> children;  // parent -> child
  std::map<ProcessId, bool> living;
  if (DIR* proc = ::opendir("/proc")) {
    while (dirent* entry = ::readdir(proc)) {
      auto id = parseInteger(entry->d_name);
      if (!id || *id > INT32_MAX) continue;
      auto fields = statFields(static_cast<ProcessId>(*id));
      if (!fields) continue;
      const std::string* parent = statField(*fields, 4);
      auto parentId = parent ? parseInteger(*parent) : std::nullopt;
      if (!parentId) continue;
      children.emplace(static_cast<ProcessId>(*parentId), static_cast<ProcessId>(*id));
      living[static_cast<ProcessId>(*id)] = !ended(*fields);
    }
    ::closedir(proc);
  }
  std::vector<ProcessId> result;
  std::set<ProcessId> seen{pid};
  std::deque<ProcessId> pending{pid};
  while (!pending.empty()) {
    ProcessId parent = pending.front();
    pending.pop_front();
    auto [from, to] = children.equal_range(parent);
    for (auto it = from; it != to; ++it) {
      // The table is read entry by entry, so a reused id could close a loop.
      if (!seen.insert(it->second).second) continue;
      if (living[it->second]) result.push_back(it->second);
      pending.push_back(it->second);
    }
  }
  return result;
}

void LinuxProcessControl::terminate(ProcessId pid) {
  // Never 0 or a negative id: those would signal whole process groups.
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
}

}  // namespace qorvex::runtime
