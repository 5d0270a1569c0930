#include "qorvex/runtime/diagnostics/diagnostic_logs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qorvex/runtime/service/text_decoding.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/utf16.hpp"

namespace qorvex::runtime {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void ioFailure(const std::string& detail) {
  throw vesk::core::IllegalStateFailure(std::string("无法读取 CLI 日志"),
                                        std::make_shared<vesk::core::IoFailure>(detail));
}

bool isRunFolderName(const std::string& name) {
  auto digits = [&](std::size_t from, std::size_t count) {
    if (from + count > name.size()) return false;
    for (std::size_t i = from; i < from + count; ++i) {
      if (name[i] < '0' || name[i] > '9') return false;
    }
    return true;
  };
  if (!digits(0, 8) || name.size() < 20 || name[8] != 'T' || !digits(9, 9) || name[18] != '-') return false;
  return name.size() > 19 && digits(19, name.size() - 19);
}

JsonValue tailObject(bool available, bool truncated, std::string text) {
  return JsonValue::object({{"available", JsonValue::boolean(available)},
                            {"truncated", JsonValue::boolean(truncated)},
                            {"text", JsonValue::string(std::move(text))}});
}

struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

DiagnosticLogs::DiagnosticLogs(fs::path base, std::optional<fs::path> logDirectory)
    : base_(std::move(base)), logDirectory_(std::move(logDirectory)) {}

std::optional<fs::path> DiagnosticLogs::environmentLogDirectory() {
  const char* value = std::getenv("VESK_WINDOWED_LOG_DIRECTORY");
  if (!value || vesk::core::isBlank(value)) return std::nullopt;
  return fs::path(value);
}

std::optional<fs::path> DiagnosticLogs::newestRunFolder() const {
  if (!logDirectory_) return std::nullopt;
  std::error_code error;
  if (!fs::is_directory(*logDirectory_, error)) return std::nullopt;
  std::optional<fs::path> newest;
  std::string newestName;
  fs::directory_iterator entries(*logDirectory_, error);
  if (error) ioFailure("cannot list " + logDirectory_->string() + ": " + error.message());
  for (auto end = fs::directory_iterator(); entries != end; entries.increment(error)) {
    if (error) ioFailure("cannot list " + logDirectory_->string() + ": " + error.message());
    std::string name = entries->path().filename().string();
    if (!isRunFolderName(name)) continue;
    std::error_code kindError;
    if (!entries->is_directory(kindError)) continue;
    if (!newest || name > newestName) {
      newest = entries->path();
      newestName = name;
    }
  }
  if (error) ioFailure("cannot list " + logDirectory_->string() + ": " + error.message());
  return newest;
}

JsonValue DiagnosticLogs::read() const {
  std::optional<fs::path> run = newestRunFolder();
  std::optional<fs::path> out, err;
  if (run) {
    out = *run / "stdout.log";
    err = *run / "stderr.log";
  }
  JsonValue cliStdout = tail(out);
  JsonValue cliStderr = tail(err);
  JsonValue windowsMcp = tail(base_ / "logs" / "windows-mcp.log");
  return JsonValue::object({{"cliStdout", cliStdout}, {"cliStderr", cliStderr}, {"windowsMcp", windowsMcp}});
}

JsonValue DiagnosticLogs::tail(const std::optional<fs::path>& path) {
  std::error_code error;
  if (!path || !fs::is_regular_file(*path, error)) return tailObject(false, false, "");

  Descriptor file;
  file.fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (file.fd < 0) ioFailure("cannot open " + path->string() + ": " + std::strerror(errno));
  struct stat status {};
  if (::fstat(file.fd, &status) != 0) ioFailure("cannot inspect " + path->string() + ": " + std::strerror(errno));
  auto size = static_cast<std::uint64_t>(status.st_size);
  std::uint64_t start = size > kTailBytes ? size - kTailBytes : 0;
  bool cut = start > 0;
  if (::lseek(file.fd, static_cast<off_t>(start), SEEK_SET) < 0) {
    ioFailure("cannot seek in " + path->string() + ": " + std::strerror(errno));
  }
  std::string bytes(kTailBytes, '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t count = ::read(file.fd, bytes.data() + filled, bytes.size() - filled);
    if (count < 0) {
      if (errno == EINTR) continue;
      ioFailure("cannot read " + path->string() + ": " + std::strerror(errno));
    }
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  bytes.resize(filled);

  std::size_t skip = 0;
  if (cut) {
    while (skip < bytes.size() && vesk::core::isUtf8Continuation(bytes[skip])) ++skip;
  }
  std::string text = decodeUtf8Lossy(std::string_view(bytes).substr(skip));

  std::size_t end = text.size();
  if (end > 0 && text[end - 1] == '\n') --end;
  std::size_t keptFrom = 0;
  std::size_t found = 0;
  for (std::size_t i = end; i > 0; --i) {
    if (text[i - 1] == '\n' && ++found == kTailLines) {
      keptFrom = i;
      break;
    }
  }
  if (cut && keptFrom == 0) {
    std::size_t firstBreak = text.find('\n');
    if (firstBreak != std::string::npos) keptFrom = firstBreak + 1;
  }
  return tailObject(true, cut || keptFrom != 0, text.substr(keptFrom));
}

}  // namespace qorvex::runtime
