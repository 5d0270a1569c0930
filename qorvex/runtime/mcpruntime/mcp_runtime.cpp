/*
 * Makes sure that a verified runtime is installed and returns the path of its interpreter.
 * prepare() runs one Preparation, which takes the process-wide lock and then the file lock, and
 * returns at once if the installed files match the manifest. Otherwise it unpacks the packaged
 * archive, or a cached or downloaded one, into a staging folder, verifies that and renames it into
 * place. Temporary files and folders belong to objects that delete them unless they were moved, so
 * a failure or a stop leaves none of them behind on purpose.
 */
#include "qorvex/runtime/mcpruntime/mcp_runtime.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "qorvex/runtime/mcpruntime/archive_extraction.hpp"
#include "qorvex/runtime/mcpruntime/runtime_files.hpp"
#include "qorvex/runtime/mcpruntime/stop_check.hpp"
#include "qorvex/runtime/service/http.hpp"
#include "qorvex/runtime/service/text_decoding.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/interruption.hpp"
#include "runtime/core/base/utf16.hpp"

namespace qorvex::runtime {

using mcpruntime::StopCheck;
using vesk::core::IllegalStateFailure;
using vesk::core::IoFailure;

namespace {

constexpr const char* kNoManifest = "此构建缺少 Windows MCP 运行包清单，请重新构建客户端";
constexpr const char* kPhaseVerify = "校验运行环境";
constexpr const char* kPhaseDownload = "下载运行环境";
constexpr const char* kPhaseUnpack = "解包运行环境";
constexpr const char* kPhaseUnpackPackaged = "解包内置环境";
constexpr const char* kInterpreter = "python.exe";
// The longest pause of a waiter before it checks for a stop again, for both locks.
constexpr auto kLockSlice = std::chrono::milliseconds(20);

[[noreturn]] void refuse(const char* message) { throw IllegalStateFailure(std::string(message)); }

[[noreturn]] void fileFailure(const std::filesystem::path& path, int code) {
  throw IoFailure(path.string() + ": " + std::strerror(code));
}

// Plain ASCII ranges, independent of the locale. The checks built on them keep characters such as
// "/", "?" and "%" out of the release request's path and query.
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// [a-z][a-z0-9-]*
bool isApplicationKey(std::string_view text) {
  // "tool-2" passes, while "2tool", "Tool" and an empty text do not.
  if (text.empty() || !isLower(text.front())) return false;
  for (char c : text) {
    if (!isLower(c) && !isDigit(c) && c != '-') return false;
  }
  return true;
}

// [0-9A-Za-z.-]+
bool isVersion(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!isLower(c) && !isUpper(c) && !isDigit(c) && c != '.' && c != '-') return false;
  }
  return true;
}

// [a-z0-9-]+
bool isPlatform(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!isLower(c) && !isDigit(c) && c != '-') return false;
  }
  return true;
}

// The process-wide lock, held for one preparation; waiting for it ends on a stop.
class HeldPreparation {
 public:
  // The lock is a flag guarded by the mutex, not the mutex itself, so the mutex is free during a
  // long preparation and waiters can look for a stop in between.
  HeldPreparation(std::mutex& mutex, std::condition_variable& released, bool& held, const StopCheck& stop)
      : mutex_(mutex), released_(released), held_(held) {
    stop.check();  // a stopped thread does not take the lock, even a free one
    std::unique_lock guard(mutex_);
    // Lets an interruption wake the wait at once instead of at the end of its slice.
    vesk::core::InterruptWake wake([this] { released_.notify_all(); });
    while (held_) {
      // A throw here leaves `held_` alone: the destructor of an object whose constructor failed
      // does not run, so the current holder keeps the lock.
      stop.check();
      released_.wait_for(guard, kLockSlice);
    }
    held_ = true;
  }
  ~HeldPreparation() {
    {
      // The flag changes under the mutex, so a waiter cannot miss the change between testing it
      // and going to sleep.
      std::lock_guard guard(mutex_);
      held_ = false;
    }
    released_.notify_all();
  }
  HeldPreparation(const HeldPreparation&) = delete;
  HeldPreparation& operator=(const HeldPreparation&) = delete;

 private:
  std::mutex& mutex_;
  std::condition_variable& released_;
  bool& held_;
};

// The exclusive lock on "install.lock". flock locks belong to the open file,
// so the lock also excludes another opening of the same file in this process.
// The wait polls, so that a stop ends it.
class InstallLock {
 public:
  InstallLock(const std::filesystem::path& path, const StopCheck& stop) {
    // The folder must exist already, which is why run() creates the root first. The file itself
    // stays after unlocking; only the lock on it counts.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) fileFailure(path, errno);
    try {
      for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) break;
        if (errno == EINTR) continue;
        // EWOULDBLOCK means that another opening holds the lock; other errors would not go away by
        // waiting.
        if (errno != EWOULDBLOCK) fileFailure(path, errno);
        stop.check();
        vesk::core::interruption::sleepFor(kLockSlice);
      }
    } catch (...) {
      ::close(fd_);
      // The descriptor had to be closed by hand, as the destructor does not run when the
      // constructor throws.
      throw;
    }
  }
  ~InstallLock() {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
  InstallLock(const InstallLock&) = delete;
  InstallLock& operator=(const InstallLock&) = delete;

 private:
  int fd_ = -1;
};

// A staging folder "prepare-" + a random part, removed on the way out unless
// it was moved into place.
class StagingFolder {
 public:
  explicit StagingFolder(const std::filesystem::path& root) {
    // Made inside the root, next to the install folder, so that the later rename stays within one
    // file system. mkdtemp() writes the chosen name into `pattern`.
    std::string pattern = (root / "prepare-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) fileFailure(root, errno);
    path_ = pattern;
  }
  ~StagingFolder() {
    if (path_.empty()) return;
    // Errors are dropped because a destructor that runs during another failure must not throw.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Call this only after the rename succeeded; with an empty path the destructor removes nothing.
  void moved() { path_.clear(); }

 private:
  std::filesystem::path path_;
};

// The temporary file of a download, "download-" + a random part + ".part",
// deleted on the way out unless it became the cached archive.
class PartFile {
 public:
  explicit PartFile(const std::filesystem::path& root) {
    std::string pattern = (root / "download-XXXXXX.part").string();
    // The 5 is the length of ".part", which tells mkostemps() that the X's stand before that
    // suffix.
    fd_ = ::mkostemps(pattern.data(), 5, O_CLOEXEC);
    if (fd_ < 0) fileFailure(root, errno);
    path_ = pattern;
  }
  ~PartFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }
  void close() {
    int fd = fd_;
    // Cleared first so that the destructor does not close it twice. The path stays set, so a
    // failed close still deletes the file.
    fd_ = -1;
    if (::close(fd) != 0) fileFailure(path_, errno);
  }
  void moved() { path_.clear(); }

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

void renamePath(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    // Saved at once, since building the message may change errno.
    int code = errno;
    throw IoFailure(from.string() + " -> " + to.string() + ": " + std::strerror(code));
  }
}

}  // namespace

// One run of prepare(): the manifest, the callback and the stop check.
class McpRuntime::Preparation {
 public:
  // Only references are kept, so the owner, the callback and the stop check must outlive this
  // object, as they do in prepare().
  Preparation(const McpRuntime& owner, const Progress& progress, const StopCheck& stop)
      : owner_(owner), progress_(progress), stop_(stop) {}

  std::filesystem::path run() {
    if (!owner_.manifest_) refuse(kNoManifest);
    const std::string& bytes = *owner_.manifest_;
    JsonValue manifest = Json::read(decodeUtf8Lossy(bytes));
    // The folder is named by the hash of the manifest's raw bytes, so any change to the manifest
    // leads to a new folder instead of touching the old one.
    const std::filesystem::path install = owner_.root_ / mcpruntime::sha256Hex(bytes);
    const JsonValue& files = manifest["files"];

    // The process lock always comes before the file lock. Both are declared before the staging
    // folder, so it is removed while they are still held.
    HeldPreparation processLock(owner_.lock_->mutex_, owner_.lock_->released_, owner_.lock_->held_, stop_);
    std::error_code error;
    std::filesystem::create_directories(owner_.root_, error);
    if (error) throw IoFailure(owner_.root_.string() + ": " + error.message());
    InstallLock fileLock(owner_.root_ / kLockFileName, stop_);

    phase(kPhaseVerify);
    // Checked under the locks, so a caller that waited finds what the previous holder just
    // installed and does no work twice.
    if (mcpruntime::validRuntime(install, files, stop_)) {
      mcpruntime::makeExecutable(install / kInterpreter);
      return install / kInterpreter;
    }

    StagingFolder staging(owner_.root_);
    std::optional<std::string_view> packaged;
    // No supplier and a supplier without an archive both leave `packaged` empty and lead to
    // download().
    if (owner_.archive_) packaged = owner_.archive_();
    if (packaged) {
      phase(kPhaseUnpackPackaged);
      mcpruntime::extractArchive(*packaged, staging.path(), stop_);
    } else {
      std::filesystem::path archive = download(manifest["archive"]);
      phase(kPhaseUnpack);
      mcpruntime::extractArchive(archive, staging.path(), stop_);
    }

    phase(kPhaseVerify);
    // Packaged and downloaded archives both pass this check. On a refusal the install folder has
    // not been touched yet.
    if (!mcpruntime::validRuntime(staging.path(), files, stop_)) refuse("运行环境文件校验失败");
    mcpruntime::makeExecutable(staging.path() / kInterpreter);

    // The install folder may hold a damaged earlier install.
    McpRuntime::remove(install);
    // rename() cannot replace a folder that still holds files, hence the removal before it. If it
    // fails, `staging` still owns its folder and deletes it.
    renamePath(staging.path(), install);
    staging.moved();
    return install / kInterpreter;
  }

 private:
  void phase(const char* text) {
    if (progress_) progress_(std::string(text));
  }

  // The verified archive: the cached one when it is good, else a fresh download.
  std::filesystem::path download(const JsonValue& archive) {
    std::string digest = archive["sha256"].text();
    // Checked before use because the digest becomes a file name below the root.
    if (!mcpruntime::isLowerHexDigest(digest)) refuse("Invalid artifact checksum");
    std::filesystem::path cache = owner_.root_ / (digest + ".zip");
    std::error_code error;
    // The cached file is hashed on each use. A good one needs neither a session nor the network; a
    // bad one is replaced by the rename at the end.
    if (std::filesystem::is_regular_file(cache, error) && mcpruntime::sha256File(cache, stop_) == digest) return cache;

    std::optional<JsonValue> session;
    if (owner_.session_) session = owner_.session_();
    std::string token = session ? (*session)["accessToken"].text() : std::string();
    // A missing session and a blank token are refused alike, before any request is sent.
    if (!session || vesk::core::isBlank(token)) refuse("请先登录管理员账户");

    std::string appKey = archive["appKey"].text();
    std::string version = archive["version"].text();
    std::string platform = archive["platform"].text();
    if (!isApplicationKey(appKey) || !isVersion(version) || !isPlatform(platform)) refuse("运行包发布清单无效");

    std::string origin = Http::origin((*session)["server"].text());
    stop_.check();
    JsonValue answer =
        Http::request(origin, "/apim/release/" + appKey + "/" + version + "?platform=" + platform, "GET", token, "");
    const JsonValue& data = answer["data"];
    // The manifest's digest is the reference: the server's answer must name the same one here, and
    // the downloaded bytes must match it below.
    if (data["sha256"].text() != digest) refuse("运行包发布校验值与客户端不匹配");
    std::string address = data["downloadUrl"].text();
    if (!mcpruntime::acceptableDownloadAddress(address)) refuse("运行包下载地址无效");

    phase(kPhaseDownload);
    PartFile part(owner_.root_);
    int status = mcpruntime::downloadToFile(address, part.fd(), stop_, owner_.limits_);
    if (status != 200) throw IllegalStateFailure("运行环境下载失败：HTTP " + std::to_string(status));
    // Closed before hashing, so that a write error reported only at closing stops the download
    // here.
    part.close();
    if (mcpruntime::sha256File(part.path(), stop_) != digest) refuse("运行包校验失败");
    // Within one folder the rename swaps the file in a single step, so the cache name never shows
    // a half-written archive.
    renamePath(part.path(), cache);
    part.moved();
    return cache;
  }

  const McpRuntime& owner_;
  const Progress& progress_;
  const StopCheck& stop_;
};

std::filesystem::path McpRuntime::runtimeFolder(const std::filesystem::path& stateFolder) {
  return stateFolder / "runtime" / "windows-mcp";
}

// The lock is kept as a pointer and must outlive this object. Objects given the same lock prepare
// one after the other.
McpRuntime::McpRuntime(PreparationLock& lock, std::filesystem::path root, std::optional<std::string> manifest,
                       ArchiveSupplier archive, SessionSupplier session, mcpruntime::DownloadLimits limits)
    : lock_(&lock),
      root_(std::move(root)),
      manifest_(std::move(manifest)),
      archive_(std::move(archive)),
      session_(std::move(session)),
      limits_(limits) {}

McpRuntime McpRuntime::forClient(PreparationLock& lock, const std::filesystem::path& stateFolder,
                                 SessionSupplier session) {
  // This build packages neither the runtime's manifest nor its archive.
  return McpRuntime(lock, runtimeFolder(stateFolder), std::nullopt, ArchiveSupplier(), std::move(session));
}

std::filesystem::path McpRuntime::prepare(const Progress& progress, const Cancelled& cancelled) const {
  // Everything a run changes in memory lives on this stack, apart from the shared lock, so the
  // method can be const.
  StopCheck stop(cancelled);
  Preparation preparation(*this, progress, stop);
  return preparation.run();
}

void McpRuntime::remove(const std::filesystem::path& path) { mcpruntime::removeTree(path); }

}  // namespace qorvex::runtime
