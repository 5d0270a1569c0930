#include "qorvex/runtime/store/kv_store.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qorvex::runtime {

namespace fs = std::filesystem;
using vesk::core::FailurePtr;
using vesk::core::IllegalStateFailure;

namespace {

constexpr const char* kOpenMessage = "无法打开本地数据库";
constexpr const char* kReadMessage = "读取本地配置失败";
constexpr const char* kWriteMessage = "保存本地配置失败";
constexpr const char* kDeleteMessage = "删除本地配置失败";
constexpr const char* kCloseMessage = "关闭本地数据库失败";

// The key's limit is counted in UTF-16 code units. The database stores text as
// UTF-16, so a key's bytes as a blob are twice its code units.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS kvdata ("
    "data_key VARCHAR(1024) NOT NULL PRIMARY KEY CHECK (length(CAST(data_key AS BLOB)) <= 2048), "
    "data_value CLOB NOT NULL)";
constexpr const char* kSelect = "SELECT data_value FROM kvdata WHERE data_key=?";
constexpr const char* kMerge =
    "INSERT INTO kvdata (data_key,data_value) VALUES (?,?) "
    "ON CONFLICT(data_key) DO UPDATE SET data_value=excluded.data_value";
constexpr const char* kDelete = "DELETE FROM kvdata WHERE data_key=?";

FailurePtr databaseFailure(sqlite3* db, int code) {
  std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  return std::make_shared<DatabaseFailure>(text + " (" + std::to_string(code) + ")");
}

[[noreturn]] void fail(const char* message, FailurePtr cause) {
  throw IllegalStateFailure(std::string(message), std::move(cause));
}

// One prepared statement, finalized whatever happens.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) { code_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool prepared() const { return code_ == SQLITE_OK && statement_; }
  int code() const { return code_; }
  bool bind(int index, const std::string& text) {
    code_ = sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return code_ == SQLITE_OK;
  }
  int step() { return code_ = sqlite3_step(statement_); }
  sqlite3_stmt* get() const { return statement_; }

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
  int code_ = SQLITE_OK;
};

bool execute(sqlite3* db, const char* sql, int& code) {
  code = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  return code == SQLITE_OK;
}

}  // namespace

fs::path KvStore::databaseFile(const fs::path& folder) { return folder / "data.db"; }

KvStore::KvStore(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error)
    fail(kOpenMessage,
         std::make_shared<vesk::core::IoFailure>("cannot create " + folder.string() + ": " + error.message()));
  fs::path file = fs::absolute(databaseFile(folder), error);
  if (error) fail(kOpenMessage, std::make_shared<vesk::core::IoFailure>(error.message()));

  // A new database file is the user's alone; the engine's journal files take
  // the database file's permissions.
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
  } else if (errno != EEXIST) {
    fail(kOpenMessage,
         std::make_shared<vesk::core::IoFailure>("cannot create " + file.string() + ": " + std::strerror(errno)));
  }

  int code =
      sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  auto failOpen = [&](int failed) {
    FailurePtr cause = databaseFailure(db_, failed);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    fail(kOpenMessage, cause);
  };
  if (code != SQLITE_OK) failOpen(code);
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 5000);
  // The encoding only applies when the file is still empty; a commit reaches
  // the disk before the statement returns.
  if (!execute(db_, "PRAGMA encoding = 'UTF-16le'", code) || !execute(db_, "PRAGMA journal_mode = WAL", code) ||
      !execute(db_, "PRAGMA synchronous = FULL", code) || !execute(db_, kCreateTable, code)) {
    failOpen(code);
  }
}

KvStore::~KvStore() {
  if (db_) sqlite3_close_v2(db_);
}

std::optional<std::string> KvStore::get(const std::string& key) {
  std::lock_guard guard(lock_);
  if (!db_) fail(kReadMessage, std::make_shared<DatabaseFailure>(std::string("the database is closed")));
  Statement statement(db_, kSelect);
  if (!statement.prepared() || !statement.bind(1, key)) fail(kReadMessage, databaseFailure(db_, statement.code()));
  int code = statement.step();
  if (code == SQLITE_DONE) return std::nullopt;
  if (code != SQLITE_ROW) fail(kReadMessage, databaseFailure(db_, code));
  const unsigned char* text = sqlite3_column_text(statement.get(), 0);
  int size = sqlite3_column_bytes(statement.get(), 0);
  if (!text) {
    if (sqlite3_errcode(db_) == SQLITE_NOMEM) fail(kReadMessage, databaseFailure(db_, SQLITE_NOMEM));
    return std::string();
  }
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
}

void KvStore::put(const std::string& key, const std::string& value) {
  std::lock_guard guard(lock_);
  if (!db_) fail(kWriteMessage, std::make_shared<DatabaseFailure>(std::string("the database is closed")));
  Statement statement(db_, kMerge);
  if (!statement.prepared() || !statement.bind(1, key) || !statement.bind(2, value)) {
    fail(kWriteMessage, databaseFailure(db_, statement.code()));
  }
  int code = statement.step();
  if (code != SQLITE_DONE) fail(kWriteMessage, databaseFailure(db_, code));
}

void KvStore::remove(const std::string& key) {
  std::lock_guard guard(lock_);
  if (!db_) fail(kDeleteMessage, std::make_shared<DatabaseFailure>(std::string("the database is closed")));
  Statement statement(db_, kDelete);
  if (!statement.prepared() || !statement.bind(1, key)) fail(kDeleteMessage, databaseFailure(db_, statement.code()));
  int code = statement.step();
  if (code != SQLITE_DONE) fail(kDeleteMessage, databaseFailure(db_, code));
}

void KvStore::close() {
  std::lock_guard guard(lock_);
  if (!db_) return;
  int code = sqlite3_close(db_);
  if (code != SQLITE_OK) fail(kCloseMessage, databaseFailure(db_, code));
  db_ = nullptr;
}

}  // namespace qorvex::runtime
