/*
 * Refuses a large guest allocation before it is attempted, by raising the out-of-memory failure
 * when the bytes asked for exceed the room left. The room comes from four sources: available
 * system memory, two resource limits and the control group's limit. A source that is unlimited or
 * cannot be read gives nullopt and does not count.
 */
#include "runtime/values/capacity.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <string>

#include "runtime/core/base/failure.hpp"

namespace vesk::values {

namespace {

// Requests below 64 MiB skip the probes, which read several system files.
constexpr std::uint64_t kUnchecked = std::uint64_t{64} << 20;

[[noreturn]] void outOfMemory() { core::OutOfMemoryFailure("Java heap space").raise(); }

// A "Name:   123 kB" line of a /proc status file, in bytes.
std::optional<std::uint64_t> kilobyteField(const char* path, const std::string& name) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    // The colon must follow the name directly, so a longer field name with the same beginning does
    // not match.
    if (line.compare(0, name.size(), name) != 0 || line.size() <= name.size() || line[name.size()] != ':') continue;
    try {
      // stoull skips the leading blanks and stops at the unit: "   2048 kB" gives 2097152 bytes.
      return std::stoull(line.substr(name.size() + 1)) * 1024;
    } catch (...) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<std::uint64_t> availableMemory() {
  if (auto available = kilobyteField("/proc/meminfo", "MemAvailable")) return available;
  const long pages = ::sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return std::nullopt;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

// What a soft resource limit leaves beside the process's current use of it.
std::optional<std::uint64_t> limitRoom(int resource, const char* usageField) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  const std::uint64_t used = kilobyteField("/proc/self/status", usageField).value_or(0);
  const auto cap = static_cast<std::uint64_t>(limit.rlim_cur);
  // The values are unsigned, so use above the limit must give 0 and not wrap to a huge room.
  return cap > used ? cap - used : 0;
}

std::optional<std::uint64_t> readNumber(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  // The control group files write "max" for no limit.
  if (!(in >> text) || text == "max") return std::nullopt;
  try {
    return std::stoull(text);
  } catch (...) {
    return std::nullopt;
  }
}

// What the memory limit of the process's control group (version 2) leaves.
std::optional<std::uint64_t> controlGroupRoom() {
  std::ifstream in("/proc/self/cgroup");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("0::", 0) != 0) continue;
    // A line "0::/a/b" leads to /sys/fs/cgroup/a/b.
    const std::string folder = "/sys/fs/cgroup" + line.substr(3);
    const auto limit = readNumber(folder + "/memory.max");
    if (!limit) return std::nullopt;
    const std::uint64_t used = readNumber(folder + "/memory.current").value_or(0);
    return *limit > used ? *limit - used : 0;
  }
  return std::nullopt;
}

}  // namespace

void requireGuestCapacity(std::size_t count, std::size_t itemSize) {
  // Dividing first finds a product that would overflow; an item size of 0 must not reach the
  // division.
  if (itemSize != 0 && count > std::numeric_limits<std::size_t>::max() / itemSize) outOfMemory();
  const std::uint64_t bytes = static_cast<std::uint64_t>(count) * itemSize;
  if (bytes < kUnchecked) return;
  for (const auto& room :
       {availableMemory(), limitRoom(RLIMIT_AS, "VmSize"), limitRoom(RLIMIT_DATA, "VmData"), controlGroupRoom()}) {
    // A request that exactly fills the room passes.
    if (room && bytes > *room) outOfMemory();
  }
}

}  // namespace vesk::values
