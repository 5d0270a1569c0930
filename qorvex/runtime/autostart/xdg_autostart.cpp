#include "qorvex/runtime/autostart/xdg_autostart.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "qorvex/runtime/native/native_error.hpp"
#include "runtime/core/base/failure.hpp"

namespace qorvex::runtime {

namespace fs = std::filesystem;
using vesk::core::IllegalStateFailure;
using vesk::core::IoFailure;

namespace {

constexpr const char* kUnreadable = "无法读取 Windows 自启动设置";

// The escapes of a string value: backslash and the control characters.
std::string escapeValue(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string unescapeValue(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char next = text[++i];
    switch (next) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      default: out += '\\'; out += next;
    }
  }
  return out;
}

// A name that is safe as a file name: letters, digits, '-', '_' and '.' stay,
// everything else becomes '-'.
std::string fileNameOf(const std::string& taskName) {
  std::string name;
  for (unsigned char c : taskName) {
    bool keep =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    name += keep ? static_cast<char>(c) : '-';
  }
  if (name.empty() || name.front() == '.') name.insert(name.begin(), '-');
  return name + ".desktop";
}

void writeDurably(const std::string& path, const std::string& content) {
  std::string temporary = path + ".tmp-" + std::to_string(getpid());
  int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) raiseNativeError(errno);
  std::size_t done = 0;
  while (done < content.size()) {
    ssize_t wrote = ::write(fd, content.data() + done, content.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      raiseNativeError(error);
    }
    done += static_cast<std::size_t>(wrote);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int error = errno;
    ::unlink(temporary.c_str());
    raiseNativeError(error);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    int error = errno;
    ::unlink(temporary.c_str());
    raiseNativeError(error);
  }
}

bool isTrue(const std::string& value) { return value == "true"; }

}  // namespace

std::string autostartFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config == '/') return (fs::path(config) / "autostart").string();
  const char* home = std::getenv("HOME");
  if (!home || *home != '/') throw IllegalStateFailure("无法确定用户配置目录");
  return (fs::path(home) / ".config" / "autostart").string();
}

std::string desktopExecArgument(const std::string& argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return escapeValue(quoted);
}

std::vector<std::string> desktopExecArguments(const std::string& value) {
  std::string text = unescapeValue(value);
  std::vector<std::string> arguments;
  std::size_t i = 0;
  auto percent = [&](std::string& out) {
    // "%%" is a literal percent sign; other field codes are left out.
    if (i + 1 < text.size() && text[i + 1] == '%') out += '%';
    i += 2;
  };
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size()) break;
    std::string argument;
    // A field code standing alone expands to no argument at all.
    bool any = false;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') {
      if (text[i] == '"') {
        any = true;
        ++i;
        bool closed = false;
        while (i < text.size()) {
          if (text[i] == '"') {
            closed = true;
            ++i;
            break;
          }
          if (text[i] == '\\' && i + 1 < text.size()) {
            argument += text[i + 1];
            i += 2;
          } else if (text[i] == '%') {
            percent(argument);
          } else {
            argument += text[i++];
          }
        }
        if (!closed) throw IllegalStateFailure(kUnreadable);
      } else if (text[i] == '%') {
        std::size_t before = argument.size();
        percent(argument);
        any = any || argument.size() != before;
      } else {
        any = true;
        argument += text[i++];
      }
    }
    if (any) arguments.push_back(argument);
  }
  return arguments;
}

XdgAutostartHost::XdgAutostartHost(std::string folder) : folder_(std::move(folder)) {}

std::string XdgAutostartHost::entryPath(const std::string& taskName) const {
  std::string folder = folder_.empty() ? autostartFolder() : folder_;
  return (fs::path(folder) / fileNameOf(taskName)).string();
}

std::optional<LogonTaskHost::Entry> XdgAutostartHost::read(const std::string& taskName) {
  std::string path = entryPath(taskName);
  // Only a regular file is read: opening a FIFO in the entry's place would wait for a writer.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT && ::lstat(path.c_str(), &info) != 0 && errno == ENOENT) return std::nullopt;
    throw IllegalStateFailure(kUnreadable, IoFailure("cannot read " + path).clone());
  }
  if (!S_ISREG(info.st_mode)) throw IllegalStateFailure(kUnreadable, IoFailure("not a regular file: " + path).clone());
  std::ifstream in(path, std::ios::binary);
  if (!in) throw IllegalStateFailure(kUnreadable, IoFailure("cannot read " + path).clone());
  std::string line;
  bool inEntry = false;
  std::optional<std::string> exec;
  bool hidden = false;
  bool enabled = true;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    if (!inEntry) continue;
    auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = line.substr(0, equals);
    std::string value = line.substr(equals + 1);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    while (!value.empty() && value.front() == ' ') value.erase(value.begin());
    if (key == "Exec" && !exec) exec = value;
    if (key == "Hidden") hidden = isTrue(value);
    if (key == "X-GNOME-Autostart-enabled") enabled = isTrue(value);
  }
  if (in.bad()) throw IllegalStateFailure(kUnreadable, IoFailure("cannot read " + path).clone());
  if (!exec) throw IllegalStateFailure(kUnreadable);
  std::vector<std::string> arguments = desktopExecArguments(*exec);
  if (arguments.empty()) throw IllegalStateFailure(kUnreadable);
  return Entry{!hidden && enabled, arguments.front()};
}

void XdgAutostartHost::registerTask(const std::string& taskName, const LogonTaskDefinition& definition) {
  std::string path = entryPath(taskName);
  std::error_code error;
  fs::create_directories(fs::path(path).parent_path(), error);
  if (error) throw NativeErrorFailure(error.value(), error.message());
  std::ostringstream entry;
  entry << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << escapeValue(taskName) << "\n"
        << "Exec=" << desktopExecArgument(definition.executable) << ' ' << desktopExecArgument(definition.arguments)
        << "\n"
        << "Path=" << escapeValue(definition.workingDirectory) << "\n"
        << "Terminal=false\n"
        << "X-GNOME-Autostart-enabled=true\n"
        << "X-GNOME-Autostart-Delay=" << definition.delaySeconds << "\n";
  writeDurably(path, entry.str());
}

void XdgAutostartHost::deleteTask(const std::string& taskName) {
  std::string path = entryPath(taskName);
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) raiseNativeError(errno);
}

}  // namespace qorvex::runtime
