#pragma once
// The client's persistent key/value store: one table of text keys and text
// values in an embedded SQL database in the local state folder.
//
//   KvStore(folder)     creates the folder, opens "data.db" in it, creates the table
//   get(key)            the value, or none
//   put(key, value)     stores the value, replacing an existing one
//   remove(key)         deletes the row; a missing key is no error
//   close()             closes the database; later operations fail
//
// Keys hold at most 1024 UTF-16 code units; the table's CHECK enforces it, so
// a longer key fails like any refused write. Keys and values are always bound
// as statement parameters. Every statement commits on its own, and a commit is
// on disk before the call returns. Every operation holds the store's lock for
// its whole run, so statements never overlap and close waits for a running one.
//
// Failures are illegal-state failures with these messages, the database's
// failure (a DatabaseFailure) attached as cause: "无法打开本地数据库",
// "读取本地配置失败", "保存本地配置失败", "删除本地配置失败", "关闭本地数据库失败".

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "runtime/core/base/failure.hpp"

struct sqlite3;

namespace qorvex::runtime {

VESK_FAILURE_KIND(DatabaseFailure, vesk::core::CheckedFailure, "java.sql.SQLException");

class KvStore {
 public:
  // The longest key, in UTF-16 code units.
  static constexpr std::size_t kMaximumKeyLength = 1024;

  explicit KvStore(const std::filesystem::path& folder);
  ~KvStore();
  KvStore(const KvStore&) = delete;
  KvStore& operator=(const KvStore&) = delete;

  std::optional<std::string> get(const std::string& key);
  void put(const std::string& key, const std::string& value);
  void remove(const std::string& key);
  // A second close does nothing.
  void close();

  // The database file inside the folder.
  static std::filesystem::path databaseFile(const std::filesystem::path& folder);

 private:
  std::mutex lock_;
  sqlite3* db_ = nullptr;
};

}  // namespace qorvex::runtime
