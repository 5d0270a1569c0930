#include "runtime/log/rolling_log_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

#include "runtime/core/base/hashing.hpp"
#include "runtime/core/base/text_form.hpp"

namespace vesk::log {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRunPrefix = "vesk-run-";
constexpr std::string_view kSegmentPrefix = "events-";
constexpr std::string_view kSegmentSuffix = ".jsonl";
constexpr const char* kMarkerName = ".active";

[[noreturn]] void raiseIo(const fs::path& path, int error) {
  throw core::IoFailure(path.string() + ": " + std::strerror(error));
}

bool isRunFolderName(std::string_view name) { return name.starts_with(kRunPrefix); }

bool isSegmentName(std::string_view name) {
  return name.size() >= kSegmentPrefix.size() + kSegmentSuffix.size() && name.starts_with(kSegmentPrefix) &&
         name.ends_with(kSegmentSuffix);
}

// The names in a folder, "." and ".." left out. Answers the errno of a failed
// listing (0 on success).
int listFolder(const fs::path& folder, std::vector<std::string>& names) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return errno;
  int failure = 0;
  while (true) {
    errno = 0;
    dirent* entry = ::readdir(dir);
    if (!entry) {
      failure = errno;
      break;
    }
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  ::closedir(dir);
  return failure;
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
  return sum;
}

int closeDescriptor(int fd) {
  // On Linux the descriptor is released even when close reports EINTR.
  if (::close(fd) == 0 || errno == EINTR) return 0;
  return errno;
}

// Whether another run holds its ".active": true when the lock is held (by a
// process, or by another open file of this one) or cannot be tested, false
// when it could be taken, none when the marker has gone.
std::optional<bool> foreignRunIsLive(const fs::path& marker) {
  int fd = ::open(marker.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT || errno == ELOOP) return std::nullopt;
    // A marker we may not open could belong to a live run: keep its segments.
    return true;
  }
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  bool live = locked != 0;
  if (!live) ::flock(fd, LOCK_UN);
  closeDescriptor(fd);
  return live;
}

LogInstant nowInstant() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return LogInstant(now.tv_sec, static_cast<std::int32_t>(now.tv_nsec));
}

// Days since 1970-01-01 to a proleptic Gregorian date.
void civilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

std::string padded(std::int64_t value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  return digits;
}

}  // namespace

LogInstant::LogInstant(std::int64_t epochSecond, std::int32_t nano) : epochSecond_(epochSecond), nano_(nano) {
  if (nano < 0 || nano > 999999999) throw core::InvalidArgumentFailure(std::string("nano must be in 0..999999999"));
}

std::size_t LogInstant::hash() const noexcept { return core::hashAll(epochSecond_, nano_); }

std::string LogInstant::toString() const {
  std::int64_t days = epochSecond_ / 86400;
  std::int64_t secondOfDay = epochSecond_ % 86400;
  if (secondOfDay < 0) {
    secondOfDay += 86400;
    --days;
  }
  std::int64_t year = 0;
  unsigned month = 0;
  unsigned day = 0;
  civilFromDays(days, year, month, day);
  std::string out;
  if (year > 9999) {
    out += '+';
    out += std::to_string(year);
  } else if (year < 0) {
    out += '-';
    out += padded(-year, 4);
  } else {
    out += padded(year, 4);
  }
  out += '-' + padded(month, 2) + '-' + padded(day, 2) + 'T' + padded(secondOfDay / 3600, 2) + ':' +
         padded(secondOfDay / 60 % 60, 2) + ':' + padded(secondOfDay % 60, 2);
  if (nano_ != 0) {
    out += '.';
    if (nano_ % 1000000 == 0) {
      out += padded(nano_ / 1000000, 3);
    } else if (nano_ % 1000 == 0) {
      out += padded(nano_ / 1000, 6);
    } else {
      out += padded(nano_, 9);
    }
  }
  out += 'Z';
  return out;
}

RollingLogFile::Segment::Segment(fs::path path, LogInstant modified, std::int64_t size)
    : path_(std::move(path)), modified_(modified), size_(size) {}

std::size_t RollingLogFile::Segment::hash() const noexcept { return core::hashAll(path_.native(), modified_, size_); }

std::string RollingLogFile::Segment::toString() const {
  return core::RecordText("Segment")
      .field("path", path_.string())
      .field("modified", modified_)
      .field("size", size_)
      .str();
}

RollingLogFile::RollingLogFile(fs::path directory, std::int64_t segmentBytes, std::int64_t retainDays,
                               std::int64_t totalBytes)
    : directory_(std::move(directory)), segmentBytes_(segmentBytes), totalBytes_(totalBytes) {
  if (segmentBytes < 1 || retainDays < 1 || totalBytes < 1) {
    throw core::InvalidArgumentFailure(std::string("log retention limits must be positive"));
  }
  if (__builtin_mul_overflow(retainDays, std::int64_t{86400}, &retentionSeconds_)) {
    throw core::ArithmeticOverflowFailure(std::string("long overflow"));
  }
  std::error_code error;
  fs::create_directories(directory_, error);
  if (error) throw core::IoFailure(directory_.string() + ": " + error.message());

  std::string name = (directory_ / (std::string(kRunPrefix) + "XXXXXX")).string();
  if (!::mkdtemp(name.data())) raiseIo(directory_, errno);
  runFolder_ = fs::path(name);
  runFolderName_ = runFolder_.filename().string();

  const fs::path marker = runFolder_ / kMarkerName;
  // Nothing of the failed open stays behind: no lock, no folder.
  auto abandon = [&] {
    if (marker_ >= 0) closeDescriptor(std::exchange(marker_, -1));
    ::unlink(marker.c_str());
    ::rmdir(runFolder_.c_str());
  };
  marker_ = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  if (marker_ < 0) {
    int failure = errno;
    abandon();
    raiseIo(marker, failure);
  }
  int locked;
  do {
    locked = ::flock(marker_, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    int failure = errno;
    abandon();
    raiseIo(marker, failure);
  }
  try {
    pruneLocked(0);
  } catch (...) {
    abandon();
    throw;
  }
}

RollingLogFile::~RollingLogFile() {
  std::lock_guard guard(lock_);
  try {
    closeLocked();
  } catch (...) {
    // A destructor reports nothing; close() is the place to see failures.
  }
}

std::size_t RollingLogFile::write(std::string_view bytes) {
  return write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::size_t RollingLogFile::write(std::span<const std::uint8_t> bytes) {
  std::lock_guard guard(lock_);
  try {
    if (marker_ < 0) throw core::IoFailure(std::string("log file is closed"));
    const auto length = static_cast<std::int64_t>(bytes.size());
    if (segment_ >= 0) {
      // The segment was made new by this run and only this run appends to
      // it, so its size is what was written, without asking the file.
      const std::int64_t size = segmentSize_;
      if (size >= 1 && length > segmentBytes_ - size) {
        int failure = closeDescriptor(std::exchange(segment_, -1));
        if (failure != 0) raiseIo(runFolder_, failure);
        pruneLocked(length);
      }
    }
    if (segment_ < 0) {
      ++segmentCounter_;
      const fs::path path =
          runFolder_ / (std::string(kSegmentPrefix) + std::to_string(segmentCounter_) + std::string(kSegmentSuffix));
      segment_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
      if (segment_ < 0) raiseIo(path, errno);
      segmentSize_ = 0;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t put = ::write(segment_, bytes.data() + done, bytes.size() - done);
      if (put > 0) {
        done += static_cast<std::size_t>(put);
        segmentSize_ += put;
      } else if (put < 0 && errno == EINTR) {
        continue;
      } else {
        raiseIo(runFolder_, put < 0 ? errno : EIO);
      }
    }
    return bytes.size();
  } catch (const core::IoFailure& failure) {
    throw UncheckedIoFailure(failure.toString(), failure.clone());
  }
}

void RollingLogFile::close() {
  std::lock_guard guard(lock_);
  try {
    closeLocked();
  } catch (const core::IoFailure& failure) {
    throw UncheckedIoFailure(failure.toString(), failure.clone());
  }
}

void RollingLogFile::closeLocked() {
  if (marker_ < 0) return;
  int failure = 0;
  fs::path failed;
  if (segment_ >= 0) {
    failure = closeDescriptor(std::exchange(segment_, -1));
    failed = runFolder_;
  }
  int markerFailure = closeDescriptor(std::exchange(marker_, -1));
  if (failure == 0 && markerFailure != 0) {
    failure = markerFailure;
    failed = runFolder_ / kMarkerName;
  }
  if (segmentCounter_ == 0) {
    const fs::path marker = runFolder_ / kMarkerName;
    if (::unlink(marker.c_str()) != 0 && errno != ENOENT && failure == 0) {
      failure = errno;
      failed = marker;
    }
    if (::rmdir(runFolder_.c_str()) != 0 && errno != ENOENT && failure == 0) {
      failure = errno;
      failed = runFolder_;
    }
  }
  if (failure != 0) raiseIo(failed, failure);
}

void RollingLogFile::prune(std::int64_t pendingBytes) {
  std::lock_guard guard(lock_);
  pruneLocked(pendingBytes);
}

// Failures that concern another run's folder never fail this run's log: such
// a folder is skipped, or kept as live when its lock cannot be tested, and a
// segment that cannot be deleted stays. Failures on the shared directory or on
// this run's own folder end the pass.
void RollingLogFile::pruneLocked(std::int64_t pendingBytes) {
  std::int64_t total = pendingBytes;
  std::vector<Segment> candidates;

  std::vector<std::string> runNames;
  if (int failure = listFolder(directory_, runNames); failure != 0) raiseIo(directory_, failure);
  for (const auto& runName : runNames) {
    if (!isRunFolderName(runName)) continue;
    const bool own = runName == runFolderName_;
    const fs::path folder = directory_ / runName;
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) {
      if (own && errno != ENOENT) raiseIo(folder, errno);
      continue;
    }
    if (!S_ISDIR(status.st_mode)) continue;
    const fs::path marker = folder / kMarkerName;
    if (::lstat(marker.c_str(), &status) != 0) {
      if (own && errno != ENOENT) raiseIo(marker, errno);
      continue;
    }
    if (!S_ISREG(status.st_mode)) continue;
    bool live = true;
    if (!own) {
      auto answer = foreignRunIsLive(marker);
      if (!answer) continue;
      live = *answer;
    }
    std::vector<std::string> names;
    if (int failure = listFolder(folder, names); failure != 0) {
      if (own) raiseIo(folder, failure);
      if (failure == ENOENT) continue;
      // The names read before the failure are still counted.
    }
    for (const auto& name : names) {
      if (!isSegmentName(name)) continue;
      const fs::path path = folder / name;
      struct stat attributes {};
      if (::lstat(path.c_str(), &attributes) != 0) {
        if (own && errno != ENOENT) raiseIo(path, errno);
        continue;
      }
      if (!S_ISREG(attributes.st_mode)) continue;
      total = saturatingAdd(total, attributes.st_size);
      if (live && !own) continue;
      candidates.emplace_back(
          path, LogInstant(attributes.st_mtim.tv_sec, static_cast<std::int32_t>(attributes.st_mtim.tv_nsec)),
          attributes.st_size);
    }
  }

  std::sort(candidates.begin(), candidates.end(), [](const Segment& a, const Segment& b) {
    if (a.modified() != b.modified()) return a.modified() < b.modified();
    return a.path().native() < b.path().native();
  });

  const LogInstant now = nowInstant();
  std::int64_t cutoffSecond = 0;
  // A retention reaching before the representable past makes nothing too old.
  const bool hasCutoff = !__builtin_sub_overflow(now.epochSecond(), retentionSeconds_, &cutoffSecond);
  const std::optional<LogInstant> cutoff =
      hasCutoff ? std::optional<LogInstant>(LogInstant(cutoffSecond, now.nano())) : std::nullopt;

  std::set<std::string> emptied;
  for (const auto& candidate : candidates) {
    const bool old = cutoff && candidate.modified() < *cutoff;
    if (total <= totalBytes_ && !old) break;
    if (::unlink(candidate.path().c_str()) != 0 && errno != ENOENT) continue;
    total -= candidate.size();
    const fs::path folder = candidate.path().parent_path();
    if (folder.filename().string() != runFolderName_) emptied.insert(folder.string());
  }

  // Only folders that just lost a segment are removed, once nothing but the
  // marker is left in them.
  for (const auto& folderText : emptied) {
    const fs::path folder(folderText);
    std::vector<std::string> names;
    if (listFolder(folder, names) != 0) continue;
    if (std::any_of(names.begin(), names.end(), [](const std::string& name) { return name != kMarkerName; })) continue;
    const fs::path marker = folder / kMarkerName;
    if (::unlink(marker.c_str()) != 0 && errno != ENOENT) continue;
    ::rmdir(folder.c_str());
  }
}

}  // namespace vesk::log
