#pragma once
// The private Python runtime of the desktop tool server.
//
// McpRuntime makes sure that the runtime which the packaged manifest
// describes is installed, complete and unaltered, under the runtime folder
// ("runtime/windows-mcp" in the local state folder), and answers the path of
// its "python.exe". The runtime comes as one zip archive: packaged with the
// client, or fetched from the management service (a release lookup with the
// signed-in session, then a download that needs no sign-in) and cached in the
// runtime folder as "<archive digest>.zip". Everything is checked against the
// manifest's SHA-256 digests before it is used, and every file is hashed again
// at every preparation.
//
// Runtime folder:
//   install.lock             an exclusive flock on it serializes preparations
//                            of every process sharing the folder
//   <manifest digest>/       the installed runtime, "python.exe" at its top
//   <archive digest>.zip     the cached archive
//   download-*.part          a download under way
//   prepare-*                a staging folder while unpacking
// A client with another manifest installs beside the old runtime; older
// runtimes and archives are not removed.
//
// Phases, reported through the progress callback in this order:
//   "校验运行环境"; for a new install "下载运行环境" (skipped when the cached
//   archive is good) then "解包运行环境", or "解包内置环境" for a packaged
//   archive; then "校验运行环境" once more before the install.
//
// Failures carry the message the caller shows:
//   "此构建缺少 Windows MCP 运行包清单，请重新构建客户端"  no manifest in this build
//   "数据格式无效"                          the manifest is not JSON
//   "Invalid artifact checksum"             the manifest's archive digest is malformed
//   "请先登录管理员账户"                     a download is needed and nobody is signed in
//   "运行包发布清单无效"                     the manifest's release coordinates are malformed
//   the service client's messages           the release lookup failed (401 included)
//   "运行包发布校验值与客户端不匹配"         the release names another archive digest
//   "运行包下载地址无效"                     the release's download address is refused
//   "运行环境下载失败：HTTP " + status       the download answered other than 200
//   "运行包校验失败"                         the downloaded archive has another digest
//   "Invalid archive path", "Archive too large"   a refused archive
//   "运行环境文件校验失败"                   the unpacked files differ from the manifest
// and file-system and network failures keep the system's text. A stop (an
// interrupt of the preparing thread, or the caller's predicate) ends every
// wait, transfer, read and write with an InterruptionFailure; the release
// lookup runs on the service client, which an interrupt ends ("请求已取消")
// and the predicate only once it has answered. On every way
// out, the staging folder and a partial download are removed and both locks
// are released; a preparation that fails leaves an earlier install as it was.
//
// The zip entries carry no file modes that the preparation relies on: once a
// runtime has passed its check, its top-level "python.exe" is made executable
// (the read bits become execute bits too), and no other file is.

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "qorvex/runtime/mcpruntime/runtime_download.hpp"
#include "qorvex/runtime/service/json.hpp"

namespace qorvex::runtime {

// Serializes the preparations of one process (the file lock alone does not,
// between threads that would each open the lock file). One object for the
// process, owned by whoever creates the McpRuntime objects and handed to each.
class PreparationLock {
 public:
  PreparationLock() = default;
  PreparationLock(const PreparationLock&) = delete;
  PreparationLock& operator=(const PreparationLock&) = delete;

 private:
  friend class McpRuntime;
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
};

class McpRuntime {
 public:
  // The phase text shown while a preparation runs; it may be called at any
  // time from the preparing thread.
  using Progress = std::function<void(const std::string& phase)>;
  // Asked between the steps of a preparation; true stops it.
  using Cancelled = std::function<bool()>;
  // The stored sign-in session ({server, accessToken, ...}), or none when
  // nobody is signed in.
  using SessionSupplier = std::function<std::optional<JsonValue>()>;
  // The bytes of the archive packaged with the client, or none. The bytes
  // must stay valid for the whole preparation.
  using ArchiveSupplier = std::function<std::optional<std::string_view>()>;

  static constexpr const char* kLockFileName = "install.lock";

  // The runtime folder of a local state folder.
  static std::filesystem::path runtimeFolder(const std::filesystem::path& stateFolder);

  // `root` is the runtime folder; `manifest` the bytes of the packaged
  // manifest, none when the build has none; `archive` yields the packaged
  // archive (an empty function packages none); `session` yields the sign-in
  // session for the release lookup.
  McpRuntime(PreparationLock& lock, std::filesystem::path root, std::optional<std::string> manifest,
             ArchiveSupplier archive, SessionSupplier session, mcpruntime::DownloadLimits limits = {});

  // The preparation as this client is built: the state folder's runtime
  // folder, and neither a packaged manifest nor a packaged archive (so every
  // preparation fails with the missing-manifest message).
  static McpRuntime forClient(PreparationLock& lock, const std::filesystem::path& stateFolder, SessionSupplier session);

  // Installs the runtime where needed and answers the path of its
  // "python.exe". Blocks (locks, download, unpacking); runs on the caller's
  // thread. `cancelled` may be empty.
  std::filesystem::path prepare(const Progress& progress, const Cancelled& cancelled = {}) const;

  // Deletes a file or a whole tree; nothing when `path` does not exist.
  static void remove(const std::filesystem::path& path);

 private:
  class Preparation;

  PreparationLock* lock_;
  std::filesystem::path root_;
  std::optional<std::string> manifest_;
  ArchiveSupplier archive_;
  SessionSupplier session_;
  mcpruntime::DownloadLimits limits_;
};

}  // namespace qorvex::runtime
