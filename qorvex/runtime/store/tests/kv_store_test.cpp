#include "qorvex/runtime/store/kv_store.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "qorvex/runtime/testing/temp_folder.hpp"

namespace qorvex::runtime {
namespace {

using testing::TempFolder;

template <class Action>
std::string failureOf(Action action, bool* hasCause = nullptr) {
  try {
    action();
  } catch (const vesk::core::IllegalStateFailure& failure) {
    if (hasCause) *hasCause = failure.cause() != nullptr;
    return failure.messageText();
  }
  return "(no failure)";
}

TEST(KvStoreTest, CreatesItsFolderAndKeepsRowsAcrossOpenings) {
  TempFolder temp;
  auto folder = temp.path() / "nested" / "qorvex-cli";
  {
    KvStore store(folder);
    EXPECT_EQ(store.get("auth/session"), std::nullopt);
    store.put("auth/session", "first");
    store.put("auth/session", "second");
    store.put("mcp/key", "k");
    store.remove("mcp/key");
    store.remove("never/there");
    store.close();
    store.close();
  }
  KvStore again(folder);
  EXPECT_EQ(again.get("auth/session"), "second");
  EXPECT_EQ(again.get("mcp/key"), std::nullopt);
  struct stat status {};
  ASSERT_EQ(::stat(KvStore::databaseFile(folder).c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 077, 0u) << "the database is the user's alone";
}

TEST(KvStoreTest, ValuesRoundTripWhateverTheirSizeOrText) {
  TempFolder temp;
  KvStore store(temp.path());
  std::string large;
  for (int i = 0; large.size() < 5 * 1024 * 1024; ++i) large += "line " + std::to_string(i) + " 中文 😀\n";
  const std::pair<std::string, std::string> rows[] = {
      {"empty", ""},
      {"chinese/中文", "保存本地配置 — 😀 \xF0\x9F\x92\xA9"},
      {"quote'; DROP TABLE kvdata; --", "value with ' and \" and ?"},
      {"zero", std::string("a\0b", 3)},
      {"large", large},
  };
  for (const auto& [key, value] : rows) store.put(key, value);
  for (const auto& [key, value] : rows) EXPECT_EQ(store.get(key), value) << key;
}

TEST(KvStoreTest, KeyLimitCountsUtf16Units) {
  TempFolder temp;
  KvStore store(temp.path());
  std::string ascii1024(1024, 'k');
  std::string emoji512;
  for (int i = 0; i < 512; ++i) emoji512 += "😀";  // 1024 UTF-16 units
  store.put(ascii1024, "fits");
  store.put(emoji512, "fits too");
  EXPECT_EQ(store.get(ascii1024), "fits");
  EXPECT_EQ(store.get(emoji512), "fits too");

  for (const std::string& tooLong : {ascii1024 + "k", emoji512 + "a"}) {
    bool hasCause = false;
    EXPECT_EQ(failureOf([&] { store.put(tooLong, "no"); }, &hasCause), "保存本地配置失败");
    EXPECT_TRUE(hasCause);
    EXPECT_EQ(store.get(tooLong), std::nullopt);
  }
  store.put("after", "still usable");
  EXPECT_EQ(store.get("after"), "still usable");
}

TEST(KvStoreTest, OperationsAfterCloseFailWithTheirMessages) {
  TempFolder temp;
  KvStore store(temp.path());
  store.close();
  EXPECT_EQ(failureOf([&] { store.get("k"); }), "读取本地配置失败");
  EXPECT_EQ(failureOf([&] { store.put("k", "v"); }), "保存本地配置失败");
  EXPECT_EQ(failureOf([&] { store.remove("k"); }), "删除本地配置失败");
}

TEST(KvStoreTest, OpeningWhereNoFolderCanBeFails) {
  TempFolder temp;
  auto blocker = temp.path() / "file";
  {
    std::FILE* f = std::fopen(blocker.c_str(), "w");
    std::fclose(f);
  }
  bool hasCause = false;
  EXPECT_EQ(failureOf([&] { KvStore store(blocker / "qorvex-cli"); }, &hasCause), "无法打开本地数据库");
  EXPECT_TRUE(hasCause);
}

TEST(KvStoreTest, ConcurrentCallersNeverOverlap) {
  TempFolder temp;
  KvStore store(temp.path());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&store, t] {
      for (int i = 0; i < 100; ++i) {
        std::string key = "t" + std::to_string(t) + "/" + std::to_string(i);
        store.put(key, key);
        ASSERT_EQ(store.get(key), key);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(store.get("t3/99"), "t3/99");
}

// A child process writes without end and reports each value once put()
// returned; it is killed with SIGKILL mid-stream. Every reported value must be
// there afterwards.
TEST(KvStoreTest, CommittedValuesSurviveAKilledProcess) {
  TempFolder temp;
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeEnds[0]);
    try {
      KvStore store(temp.path());
      for (std::uint32_t i = 0;; ++i) {
        store.put("row/" + std::to_string(i), std::string(1000, static_cast<char>('a' + i % 26)));
        if (::write(pipeEnds[1], &i, sizeof i) != sizeof i) ::_exit(2);
      }
    } catch (...) {
      ::_exit(3);
    }
  }
  ::close(pipeEnds[1]);
  std::uint32_t last = 0;
  int reports = 0;
  while (reports < 50) {
    std::uint32_t value;
    ASSERT_EQ(::read(pipeEnds[0], &value, sizeof value), static_cast<ssize_t>(sizeof value));
    last = value;
    ++reports;
  }
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  // Reports already in the pipe were committed too.
  std::uint32_t value;
  while (::read(pipeEnds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) last = value;
  ::close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));

  KvStore store(temp.path());
  for (std::uint32_t i = 0; i <= last; ++i) {
    ASSERT_EQ(store.get("row/" + std::to_string(i)), std::string(1000, static_cast<char>('a' + i % 26))) << i;
  }
}

}  // namespace
}  // namespace qorvex::runtime
