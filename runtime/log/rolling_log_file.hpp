#pragma once
// The application log's file output for one process run. The run writes into
// a folder of its own, "vesk-run-" plus a random part, inside a log directory
// that several processes may share:
//
//   directory/vesk-run-XXXXXX/.active          held under flock while the run is open
//   directory/vesk-run-XXXXXX/events-N.jsonl   segments, N = 1, 2, 3, ...
//
// A segment is closed and the next one started when a write would take it
// past the segment limit (a record is never split). At open and at every roll
// a retention pass deletes the oldest segments of this run and of ended runs
// until every segment is younger than the retention and the directory's
// segments fit the total limit. A foreign run whose ".active" is locked is
// alive: its segments count towards the total but are never deleted.
//
// The lock is flock on an open file description, so a second holder inside
// this process is refused just as another process is.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "runtime/core/base/failure.hpp"

namespace vesk::log {

// An I/O failure reported where no checked failure may pass; the cause is the
// IoFailure itself.
VESK_FAILURE_KIND(UncheckedIoFailure, core::RuntimeFailure, "java.io.UncheckedIOException");

// A point in time as seconds since 1970-01-01T00:00:00Z and nanoseconds.
class LogInstant {
 public:
  LogInstant(std::int64_t epochSecond, std::int32_t nano);

  std::int64_t epochSecond() const noexcept { return epochSecond_; }
  std::int32_t nano() const noexcept { return nano_; }

  auto operator<=>(const LogInstant&) const = default;
  bool operator==(const LogInstant&) const = default;
  std::size_t hash() const noexcept;
  // ISO-8601 in UTC, fraction digits in groups of three as needed:
  // "2024-03-01T10:15:30Z", "2024-03-01T10:15:30.250Z".
  std::string toString() const;

 private:
  std::int64_t epochSecond_;
  std::int32_t nano_;
};

class RollingLogFile {
 public:
  // The limits the guest file output uses unless told otherwise.
  static constexpr std::int64_t kDefaultSegmentBytes = 10485760;
  static constexpr std::int64_t kDefaultRetainDays = 7;
  static constexpr std::int64_t kDefaultTotalBytes = 209715200;

  // A segment file seen by the retention pass.
  class Segment {
   public:
    Segment(std::filesystem::path path, LogInstant modified, std::int64_t size);

    const std::filesystem::path& path() const noexcept { return path_; }
    const LogInstant& modified() const noexcept { return modified_; }
    std::int64_t size() const noexcept { return size_; }

    bool operator==(const Segment&) const = default;
    std::size_t hash() const noexcept;
    std::string toString() const;

   private:
    std::filesystem::path path_;
    LogInstant modified_;
    std::int64_t size_;
  };

  // Opens the run's log: creates the directory when missing, the run folder
  // and its locked ".active", then runs the retention pass. Limits below 1
  // fail with an invalid-argument failure "log retention limits must be
  // positive"; a retention whose seconds do not fit 64 bits with an arithmetic
  // overflow failure; folder, marker and lock failures with an IoFailure, in
  // which case nothing stays locked and the run folder is removed again.
  RollingLogFile(std::filesystem::path directory, std::int64_t segmentBytes, std::int64_t retainDays,
                 std::int64_t totalBytes);
  // Closes the log when it is still open, ignoring failures.
  ~RollingLogFile();

  RollingLogFile(const RollingLogFile&) = delete;
  RollingLogFile& operator=(const RollingLogFile&) = delete;

  const std::filesystem::path& directory() const noexcept { return directory_; }
  const std::filesystem::path& runFolder() const noexcept { return runFolder_; }

  // Appends exactly these bytes, first rolling to a new segment when they
  // would take a non-empty segment past the limit; answers the count.
  // Failures, "log file is closed" after close among them, are an
  // UncheckedIoFailure carrying the IoFailure.
  std::size_t write(std::span<const std::uint8_t> bytes);
  std::size_t write(std::string_view bytes);
  // Every write goes straight to the file; nothing to do.
  void flush() {}
  // Ends the run's log: closes the segment and the marker (which releases the
  // lock) and removes the run folder when no segment was ever made. Closing
  // twice is harmless. Failures as for write.
  void close();

  // The retention pass, counting `pendingBytes` as already written.
  void prune(std::int64_t pendingBytes);

 private:
  void pruneLocked(std::int64_t pendingBytes);
  void closeLocked();

  std::mutex lock_;
  std::filesystem::path directory_;
  std::filesystem::path runFolder_;
  std::string runFolderName_;
  int marker_ = -1;
  std::int64_t retentionSeconds_;
  std::int64_t segmentBytes_;
  std::int64_t totalBytes_;
  int segment_ = -1;
  std::int64_t segmentSize_ = 0;
  std::int32_t segmentCounter_ = 0;
};

}  // namespace vesk::log
