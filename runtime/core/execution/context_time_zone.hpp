#pragma once
// The time zone of a run: a region of the time-zone database ("Asia/Shanghai")
// or a fixed offset from UTC ("+08:00"), and the holder through which the guest
// chooses one.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace date {
class time_zone;
}

namespace vesk::core::execution {

class ExecutionTimeZone {
 public:
  // A region under the identifier it was asked for (a link keeps its own name);
  // an absent zone fails with NullPointerFailure "zone".
  static ExecutionTimeZone region(std::string id, const date::time_zone* zone);
  // A fixed offset; outside -18:00..+18:00 fails with InvalidArgumentFailure
  // "zone offset out of range".
  static ExecutionTimeZone fixedOffset(std::chrono::seconds offset);
  // A fixed offset under a prefix ("UTC", "GMT" or "UT"): the prefix alone
  // for a zero offset, else the prefix and the offset's id ("UTC+08:00").
  // Offsets as for fixedOffset.
  static ExecutionTimeZone prefixedOffset(std::string_view prefix, std::chrono::seconds offset);

  // The operating system's default zone now: $TZ when it names a zone of the
  // database, else the system's zone. When neither can be determined, UTC, as
  // the host does.
  static ExecutionTimeZone systemDefault();

  bool isRegion() const noexcept { return zone_ != nullptr; }
  // The region's zone, or null for a fixed offset.
  const date::time_zone* zone() const noexcept { return zone_; }
  // The fixed offset; zero for a region.
  std::chrono::seconds offset() const noexcept { return offset_; }

  // The region identifier, or the offset as "Z", "+08:00" or "-03:30:15".
  const std::string& id() const noexcept { return id_; }
  std::string toString() const { return id_; }

  bool operator==(const ExecutionTimeZone& other) const noexcept = default;
  std::size_t hash() const noexcept;

 private:
  ExecutionTimeZone(std::string id, const date::time_zone* zone, std::chrono::seconds offset)
      : id_(std::move(id)), zone_(zone), offset_(offset) {}
  std::string id_;
  const date::time_zone* zone_;
  std::chrono::seconds offset_;
};

// The zone the guest chose, if any. Reads and stores are atomic.
class TimeZoneSetting {
 public:
  std::optional<ExecutionTimeZone> get() const;
  void set(std::optional<ExecutionTimeZone> zone);

 private:
  mutable std::mutex mutex_;
  std::optional<ExecutionTimeZone> zone_;
};

}  // namespace vesk::core::execution
