/*
 * Checks the rolling log against real files, locks and permissions. Each fixture test gets a fresh
 * temporary root_, in which open() starts a run while foreignRun() lays down the folder of another
 * one. Ages are set through modification times and liveness through flock, held by a child
 * process, a second descriptor or another open log. The tests then compare the names and sizes
 * left in the run folders. Permission checks move to an unprivileged child when the tests run as
 * root, so their result comes back as an exit code.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/log/rolling_log_file.hpp"

namespace vesk::log {
namespace {

namespace fs = std::filesystem;

// The newline counts towards size, so size must be at least 1; 0 would wrap to a huge length.
std::string record(std::size_t size) {
  std::string text(size - 1, 'r');
  text += '\n';
  return text;
}

void writeFile(const fs::path& path, std::size_t size) {
  std::ofstream out(path, std::ios::binary);
  out << std::string(size, 'x');
}

void setAgeDays(const fs::path& path, int days) {
  timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= static_cast<time_t>(days) * 86400;
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

void setModifiedAt(const fs::path& path, time_t seconds) {
  timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::vector<std::string> runFolders(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with("vesk-run-")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The names and sizes of a folder's files, ".active" left out, in name order.
std::vector<std::pair<std::string, std::uintmax_t>> segments(const fs::path& folder) {
  std::vector<std::pair<std::string, std::uintmax_t>> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name != ".active") found.emplace_back(name, fs::file_size(entry.path()));
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Whether some holder has an exclusive lock on the marker.
bool isLocked(const fs::path& marker) {
  // A fresh open gets its own open file description, so flock conflicts even with a holder in this
  // process. If the probe wins the lock, closing the descriptor gives it back. A marker that
  // cannot be opened counts as not locked.
  int fd = ::open(marker.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return locked;
}

// Another process that holds the marker's lock until this object goes.
class ChildLockHolder {
 public:
  // Returns after the child has taken the lock or failed: the child sends one byte through ready
  // once flock succeeds, and the parent waits for it. Without that handshake a test could open its
  // log before the marker is locked.
  explicit ChildLockHolder(const fs::path& marker) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(release_) != 0) throw std::runtime_error("pipe");
    // Each side closes the pipe ends it does not use. Otherwise the parent's read would never see
    // the end of ready when the child fails, and the child would keep release_ open for itself and
    // wait for ever.
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release_[1]);
      int fd = ::open(marker.c_str(), O_WRONLY);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(2);
      char signal = 'r';
      if (::write(ready[1], &signal, 1) != 1) ::_exit(3);
      // Nothing is ever sent: read returns 0 when the parent's end closes, and the loop repeats
      // only after an interrupted call. Exiting then drops the lock.
      while (::read(release_[0], &signal, 1) < 0 && errno == EINTR) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release_[0]);
    char signal = 0;
    ok_ = ::read(ready[0], &signal, 1) == 1;
    ::close(ready[0]);
  }
  // Closing the pipe lets the child exit, and waiting for it ensures the lock is gone before the
  // next step of the test.
  ~ChildLockHolder() {
    ::close(release_[1]);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  bool ok() const { return ok_; }

 private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
  bool ok_ = false;
};

// Runs `body` as an unprivileged user (in a child process when this one runs
// as root, since root ignores file permissions) and answers its exit code.
int asUnprivilegedUser(const std::function<int()>& body) {
  if (::geteuid() != 0) return body();
  pid_t pid = ::fork();
  if (pid == 0) {
    // The group goes first, since after setuid the process may no longer change it. Exit code 100
    // stands for a failed switch, 102 for a throw from body and 103 for a child that did not exit
    // normally, so body should keep to smaller codes.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
    int code = 101;
    // An exception must not unwind into the parent's test code inside the child, and _exit skips
    // the exit handlers and stream flushes inherited from the parent.
    try {
      code = body();
    } catch (...) {
      code = 102;
    }
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 103;
}

class RollingLogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "vesk-log-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    root_ = name;
    // Readable by the unprivileged user of the permission tests.
    fs::permissions(root_, fs::perms::all);
    // Not created here, so that opening a log has to make it.
    dir_ = root_ / "logs";
  }
  void TearDown() override {
    std::error_code ignored;
    // Gives each folder its permissions back before moving into it, since a read-only folder left
    // by a test would keep remove_all from emptying it. Links are skipped because fs::permissions
    // would follow them, and errors go into ignored instead of being thrown.
    for (auto it = fs::recursive_directory_iterator(root_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) fs::permissions(it->path(), fs::perms::all, ignored);
    }
    fs::remove_all(root_, ignored);
  }

  // A run folder of another run, with its marker and segments.
  fs::path foreignRun(const std::string& name, std::vector<std::pair<std::string, std::size_t>> files) {
    fs::path folder = dir_ / name;
    fs::create_directories(folder);
    // Set explicitly because the umask reduces what create_directories grants; the unprivileged
    // user has to add its own run folder here and delete segments below.
    fs::permissions(dir_, fs::perms::all);
    fs::permissions(folder, fs::perms::all);
    writeFile(folder / ".active", 0);
    fs::permissions(folder / ".active", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                            fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    for (const auto& [file, size] : files) writeFile(folder / file, size);
    return folder;
  }

  std::unique_ptr<RollingLogFile> open(std::int64_t segmentBytes = RollingLogFile::kDefaultSegmentBytes,
                                       std::int64_t retainDays = RollingLogFile::kDefaultRetainDays,
                                       std::int64_t totalBytes = RollingLogFile::kDefaultTotalBytes) {
    return std::make_unique<RollingLogFile>(dir_, segmentBytes, retainDays, totalBytes);
  }

  fs::path root_;
  fs::path dir_;
};

TEST_F(RollingLogFileTest, LimitsBelowOneAreRefused) {
  struct Limits {
    std::int64_t segment, days, total;
  };
  for (Limits limits :
       {Limits{0, 1, 1}, Limits{1, 0, 1}, Limits{1, 1, 0}, Limits{-5, 7, 100}, Limits{100, 7, INT64_MIN}}) {
    auto failure = core::failureOf([&] { RollingLogFile log(dir_, limits.segment, limits.days, limits.total); });
    ASSERT_NE(failure, nullptr);
    EXPECT_NE(dynamic_cast<const core::InvalidArgumentFailure*>(failure.get()), nullptr);
    EXPECT_EQ(failure->messageText(), "log retention limits must be positive");
  }
  EXPECT_FALSE(fs::exists(dir_));
}

TEST_F(RollingLogFileTest, ARetentionBeyondSixtyFourBitsOfSecondsOverflows) {
  // INT64_MAX / 86400 is 106751991167300 days; one day more no longer fits when turned into
  // seconds.
  auto failure = core::failureOf([&] { RollingLogFile log(dir_, 100, INT64_MAX / 86400 + 1, 100); });
  ASSERT_NE(failure, nullptr);
  EXPECT_NE(dynamic_cast<const core::ArithmeticOverflowFailure*>(failure.get()), nullptr);
  // The largest retention that fits keeps everything by age.
  fs::path old = foreignRun("vesk-run-ended", {{"events-1.jsonl", 10}});
  setAgeDays(old / "events-1.jsonl", 3650);
  // The total of 1000 has room for the 10 bytes, so only age could remove the ten-year-old
  // segment.
  RollingLogFile log(dir_, 100, INT64_MAX / 86400, 1000);
  EXPECT_TRUE(fs::exists(old / "events-1.jsonl"));
}

TEST_F(RollingLogFileTest, OpenMakesTheDirectoryAndALockedRunFolder) {
  dir_ = root_ / "a" / "b" / "logs";
  auto log = open();
  auto folders = runFolders(dir_);
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(log->runFolder(), dir_ / folders[0]);
  EXPECT_TRUE(fs::is_regular_file(log->runFolder() / ".active"));
  EXPECT_TRUE(isLocked(log->runFolder() / ".active"));
  EXPECT_TRUE(segments(log->runFolder()).empty());
}

TEST_F(RollingLogFileTest, ARunThatWritesNothingLeavesNoFolder) {
  auto log = open();
  log->close();
  EXPECT_TRUE(runFolders(dir_).empty());
  log->close();  // closing twice is harmless
}

TEST_F(RollingLogFileTest, ARunThatWroteKeepsItsFolderWithAnUnlockedMarker) {
  auto log = open();
  EXPECT_EQ(log->write(record(20)), 20u);
  log->close();
  ASSERT_EQ(runFolders(dir_).size(), 1u);
  EXPECT_EQ(segments(log->runFolder()), (std::vector<std::pair<std::string, std::uintmax_t>>{{"events-1.jsonl", 20}}));
  EXPECT_FALSE(isLocked(log->runFolder() / ".active"));
}

TEST_F(RollingLogFileTest, SegmentsRollAtTheLimitAndRecordsAreNeverSplit) {
  using Files = std::vector<std::pair<std::string, std::uintmax_t>>;
  struct Case {
    const char* name;
    std::vector<std::size_t> records;
    Files expected;
  };
  const std::vector<Case> cases = {
      {"60-byte records, one each",
       {60, 60, 60},
       {{"events-1.jsonl", 60}, {"events-2.jsonl", 60}, {"events-3.jsonl", 60}}},
      {"two fit", {40, 40, 40}, {{"events-1.jsonl", 80}, {"events-2.jsonl", 40}}},
      {"exactly the limit stays", {50, 50, 1}, {{"events-1.jsonl", 100}, {"events-2.jsonl", 1}}},
      {"an oversized record gets a segment of its own",
       {10, 500, 10},
       {{"events-1.jsonl", 10}, {"events-2.jsonl", 500}, {"events-3.jsonl", 10}}},
      {"an oversized first record", {500, 10}, {{"events-1.jsonl", 500}, {"events-2.jsonl", 10}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The large total and the fresh files keep the retention pass from deleting, so only rolling
    // shapes the result. With the limit of 100, 40 + 40 = 80 fits, the next 40 would make 120 and
    // rolls; 50 + 50 = 100 is not past the limit and stays. An oversized first record finds an
    // empty segment and does not roll.
    auto log = open(100, 7, 1000000);
    for (std::size_t size : c.records) EXPECT_EQ(log->write(record(size)), size);
    EXPECT_EQ(segments(log->runFolder()), c.expected);
    log->close();
    fs::remove_all(log->runFolder());
  }
}

TEST_F(RollingLogFileTest, WritesAfterCloseFail) {
  auto log = open();
  log->write(record(5));
  log->close();
  auto failure = core::failureOf([&] { log->write(record(5)); });
  ASSERT_NE(failure, nullptr);
  EXPECT_NE(dynamic_cast<const UncheckedIoFailure*>(failure.get()), nullptr);
  ASSERT_NE(failure->cause(), nullptr);
  EXPECT_NE(dynamic_cast<const core::IoFailure*>(failure->cause().get()), nullptr);
  EXPECT_EQ(failure->cause()->messageText(), "log file is closed");
}

TEST_F(RollingLogFileTest, OverTheTotalTheOwnOldestSegmentGoesFirst) {
  // Each 60-byte record needs its own segment, since 120 is past 100. The second write still fits
  // the total with 60 + 60 = 120; the third reaches 180, and deleting events-1 brings it back to
  // 120.
  auto log = open(100, 7, 150);
  for (int i = 0; i < 3; ++i) log->write(record(60));
  // At the third roll: 60 pending + 60 + 60 on disk exceed 150.
  EXPECT_EQ(segments(log->runFolder()),
            (std::vector<std::pair<std::string, std::uintmax_t>>{{"events-2.jsonl", 60}, {"events-3.jsonl", 60}}));
}

TEST_F(RollingLogFileTest, ALiveForeignRunKeepsEverySegmentButItsSizesCount) {
  for (bool otherProcess : {true, false}) {
    SCOPED_TRACE(otherProcess ? "locked by another process" : "locked inside this process");
    fs::path foreign = foreignRun("vesk-run-live", {{"events-1.jsonl", 100}, {"events-2.jsonl", 20}});
    setAgeDays(foreign / "events-1.jsonl", 30);
    std::unique_ptr<ChildLockHolder> child;
    int inProcess = -1;
    if (otherProcess) {
      child = std::make_unique<ChildLockHolder>(foreign / ".active");
      ASSERT_TRUE(child->ok());
    } else {
      inProcess = ::open((foreign / ".active").c_str(), O_WRONLY | O_CLOEXEC);
      ASSERT_EQ(::flock(inProcess, LOCK_EX), 0);
    }
    {
      auto log = open(100, 7, 150);
      log->write(record(60));
      log->write(record(60));  // roll: 60 pending + 60 own + 120 foreign > 150
      EXPECT_EQ(segments(foreign),
                (std::vector<std::pair<std::string, std::uintmax_t>>{{"events-1.jsonl", 100}, {"events-2.jsonl", 20}}));
      // The roll starts at 240 bytes. Deleting the own events-1 leaves 180, still over 150, but
      // the foreign 120 are protected and the pass ends over the limit.
      EXPECT_EQ(segments(log->runFolder()),
                (std::vector<std::pair<std::string, std::uintmax_t>>{{"events-2.jsonl", 60}}));
      log->close();
      fs::remove_all(log->runFolder());
    }
    child.reset();
    if (inProcess >= 0) ::close(inProcess);
    // Once its run has ended, the old segment goes at the next open, the
    // fresh one only by size.
    {
      auto log = open(100, 7, 150);
      EXPECT_EQ(segments(foreign), (std::vector<std::pair<std::string, std::uintmax_t>>{{"events-2.jsonl", 20}}));
    }
    fs::remove_all(foreign);
  }
}

TEST_F(RollingLogFileTest, TwoOpenLogsOfOneProcessTreatEachOtherAsLive) {
  auto first = open(100, 7, 100);
  first->write(record(90));
  auto second = open(100, 7, 100);
  second->write(record(90));
  second->write(record(90));  // over the total, but the first run is live
  EXPECT_EQ(segments(first->runFolder()),
            (std::vector<std::pair<std::string, std::uintmax_t>>{{"events-1.jsonl", 90}}));
  // Of 90 + 90 + 90 = 270 bytes at the roll, only the second log's own events-1 could go, leaving
  // 180 against a limit of 100.
  EXPECT_EQ(segments(second->runFolder()),
            (std::vector<std::pair<std::string, std::uintmax_t>>{{"events-2.jsonl", 90}}));
}

TEST_F(RollingLogFileTest, AnEndedForeignRunLosesOldSegmentsAndItsEmptiedFolder) {
  fs::path foreign = foreignRun("vesk-run-ended", {{"events-1.jsonl", 10}, {"events-2.jsonl", 10}});
  setAgeDays(foreign / "events-1.jsonl", 8);
  setAgeDays(foreign / "events-2.jsonl", 9);
  fs::path keeps = foreignRun("vesk-run-recent", {{"events-1.jsonl", 10}, {"events-2.jsonl", 10}});
  setAgeDays(keeps / "events-1.jsonl", 8);
  auto log = open();
  // Both segments were past 7 days, so the emptied folder goes with its marker, while the run that
  // keeps one fresh segment keeps its folder.
  EXPECT_FALSE(fs::exists(foreign));
  EXPECT_EQ(segments(keeps), (std::vector<std::pair<std::string, std::uintmax_t>>{{"events-2.jsonl", 10}}));
}

TEST_F(RollingLogFileTest, SegmentsOfEqualAgeGoInPathOrder) {
  // Made out of name order; all with one modification time.
  fs::path foreign =
      foreignRun("vesk-run-ended", {{"events-3.jsonl", 100}, {"events-1.jsonl", 100}, {"events-2.jsonl", 100}});
  for (const char* name : {"events-1.jsonl", "events-2.jsonl", "events-3.jsonl"})
    setModifiedAt(foreign / name, time(nullptr) - 60);
  auto log = open(100, 7, 150);
  // 300 bytes against 150: deleting events-1 leaves 200, deleting events-2 leaves 100, which fits,
  // so the last in path order stays.
  EXPECT_EQ(segments(foreign), (std::vector<std::pair<std::string, std::uintmax_t>>{{"events-3.jsonl", 100}}));
}

TEST_F(RollingLogFileTest, FoldersWithoutARegularMarkerAreIgnored) {
  fs::create_directories(dir_);
  fs::path missing = dir_ / "vesk-run-no-marker";
  fs::create_directories(missing);
  writeFile(missing / "events-1.jsonl", 5000);
  fs::path directoryMarker = dir_ / "vesk-run-dir-marker";
  fs::create_directories(directoryMarker / ".active");
  writeFile(directoryMarker / "events-1.jsonl", 5000);
  // A real marker for the link below to point at: following the link would find a regular file, so
  // the folder is ignored only if the link itself is examined.
  fs::path linkedMarker = foreignRun("vesk-run-target", {});
  fs::path linkMarker = dir_ / "vesk-run-link-marker";
  fs::create_directories(linkMarker);
  fs::create_symlink(linkedMarker / ".active", linkMarker / ".active");
  writeFile(linkMarker / "events-1.jsonl", 5000);
  fs::path linkedFolder = dir_ / "vesk-run-linked-folder";
  // The name lacks the vesk-run- prefix, so this folder can be reached as a run only through the
  // link, which must not be followed.
  fs::path realFolder = foreignRun("real-run", {{"events-1.jsonl", 5000}});
  fs::create_directory_symlink(realFolder, linkedFolder);
  // Thirty days is past the retention of 7, so a file here that was taken for a run's segment
  // would be deleted at open.
  for (const fs::path& segment : {missing / "events-1.jsonl", directoryMarker / "events-1.jsonl",
                                  linkMarker / "events-1.jsonl", realFolder / "events-1.jsonl"}) {
    setAgeDays(segment, 30);
  }

  auto log = open(100, 7, 1000);
  log->write(record(60));
  log->write(record(60));  // a roll; the ignored 20000 bytes do not count
  EXPECT_EQ(segments(log->runFolder()).size(), 2u);
  for (const fs::path& segment : {missing / "events-1.jsonl", directoryMarker / "events-1.jsonl",
                                  linkMarker / "events-1.jsonl", realFolder / "events-1.jsonl"}) {
    EXPECT_TRUE(fs::exists(segment)) << segment;
  }
}

TEST_F(RollingLogFileTest, AnEndedRunHoldingOnlyItsMarkerStays) {
  fs::path crashed = foreignRun("vesk-run-crashed", {});
  setAgeDays(crashed / ".active", 30);
  auto log = open(100, 7, 100);
  log->write(record(60));
  log->write(record(60));
  EXPECT_TRUE(fs::exists(crashed / ".active"));
}

TEST_F(RollingLogFileTest, AForeignMarkerThatCannotBeOpenedCountsAsLive) {
  fs::path foreign = foreignRun("vesk-run-sealed", {{"events-1.jsonl", 100}});
  setAgeDays(foreign / "events-1.jsonl", 30);
  // Without write permission the marker's lock cannot be tried, so the run has to be taken as
  // alive although its segment is both too old and over the total of 50.
  fs::permissions(foreign / ".active", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  int code = asUnprivilegedUser([&] {
    RollingLogFile log(dir_, 100, 7, 50);
    log.write(record(60));
    log.write(record(60));
    // The answer travels as the exit code, since an expectation failing in the child would not
    // reach the parent's test result.
    return fs::exists(foreign / "events-1.jsonl") ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(fs::exists(foreign / "events-1.jsonl"));
}

TEST_F(RollingLogFileTest, ASegmentThatCannotBeDeletedIsSkipped) {
  fs::path stuck = foreignRun("vesk-run-stuck", {{"events-1.jsonl", 100}});
  fs::path ended = foreignRun("vesk-run-ended", {{"events-1.jsonl", 100}});
  // One day older than the other, so the pass meets the stuck segment first and has to go on after
  // failing to delete it.
  setAgeDays(stuck / "events-1.jsonl", 30);
  setAgeDays(ended / "events-1.jsonl", 29);
  // Files in a folder that is not writable cannot be removed.
  fs::permissions(stuck, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  int code = asUnprivilegedUser([&] {
    RollingLogFile log(dir_, 100, 7, 1000);
    log.write(record(10));
    log.close();
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(fs::exists(stuck / "events-1.jsonl"));
  EXPECT_FALSE(fs::exists(ended));
}

TEST(LogInstantTest, TextFormIsIsoInUtcWithFractionGroupsOfThree) {
  struct Case {
    std::int64_t second;
    std::int32_t nano;
    const char* text;
  };
  // Years past 9999 take a plus sign. 1000 ns needs six digits and 1 ns nine, while a zero
  // fraction is left out; second -1 checks the step back across the epoch.
  const Case cases[] = {
      {0, 0, "1970-01-01T00:00:00Z"},
      {1700000000, 250000000, "2023-11-14T22:13:20.250Z"},
      {1, 1000, "1970-01-01T00:00:01.000001Z"},
      {1, 1, "1970-01-01T00:00:01.000000001Z"},
      {-1, 0, "1969-12-31T23:59:59Z"},
      {951782400, 0, "2000-02-29T00:00:00Z"},
      {253402300800, 0, "+10000-01-01T00:00:00Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(LogInstant(c.second, c.nano).toString(), c.text);
  EXPECT_THROW(LogInstant(0, 1000000000), core::InvalidArgumentFailure);
}

TEST(SegmentTest, ValueEqualityAndRecordText) {
  RollingLogFile::Segment a("/logs/vesk-run-1/events-1.jsonl", LogInstant(0, 0), 3);
  EXPECT_EQ(a.toString(), "Segment[path=/logs/vesk-run-1/events-1.jsonl, modified=1970-01-01T00:00:00Z, size=3]");
  EXPECT_EQ(a, RollingLogFile::Segment("/logs/vesk-run-1/events-1.jsonl", LogInstant(0, 0), 3));
  // Equal values must hash alike; no check demands different hashes for different segments, as
  // they may collide.
  EXPECT_EQ(a.hash(), RollingLogFile::Segment("/logs/vesk-run-1/events-1.jsonl", LogInstant(0, 0), 3).hash());
  EXPECT_NE(a, RollingLogFile::Segment("/logs/vesk-run-1/events-1.jsonl", LogInstant(0, 1), 3));
  EXPECT_NE(a, RollingLogFile::Segment("/logs/vesk-run-1/events-1.jsonl", LogInstant(0, 0), 4));
}

}  // namespace
}  // namespace vesk::log
