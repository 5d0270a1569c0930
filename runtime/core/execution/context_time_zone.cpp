#include "runtime/core/execution/context_time_zone.hpp"

#include <date/tz.h>

#include <cstdio>
#include <cstdlib>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/hashing.hpp"

namespace vesk::core::execution {

namespace {

constexpr std::chrono::seconds kMaximumOffset{18 * 3600};

// The host's form of an offset id: "Z", "+hh:mm" or "+hh:mm:ss".
std::string offsetId(std::chrono::seconds offset) {
  // Called with offsets within 18 hours only.
  int total = static_cast<int>(offset.count());
  if (total == 0) return "Z";
  char sign = total < 0 ? '-' : '+';
  int magnitude = total < 0 ? -total : total;
  int hours = magnitude / 3600 % 100;
  int minutes = magnitude / 60 % 60;
  int seconds = magnitude % 60;
  char text[32];
  if (seconds == 0) {
    std::snprintf(text, sizeof text, "%c%02d:%02d", sign, hours, minutes);
  } else {
    std::snprintf(text, sizeof text, "%c%02d:%02d:%02d", sign, hours, minutes, seconds);
  }
  return text;
}

}  // namespace

ExecutionTimeZone ExecutionTimeZone::region(std::string id, const date::time_zone* zone) {
  if (!zone) throw NullPointerFailure("zone");
  return ExecutionTimeZone(std::move(id), zone, std::chrono::seconds{0});
}

ExecutionTimeZone ExecutionTimeZone::fixedOffset(std::chrono::seconds offset) {
  if (offset > kMaximumOffset || offset < -kMaximumOffset) throw InvalidArgumentFailure("zone offset out of range");
  return ExecutionTimeZone(offsetId(offset), nullptr, offset);
}

ExecutionTimeZone ExecutionTimeZone::prefixedOffset(std::string_view prefix, std::chrono::seconds offset) {
  ExecutionTimeZone zone = fixedOffset(offset);
  zone.id_ = offset.count() == 0 ? std::string(prefix) : std::string(prefix) + zone.id_;
  return zone;
}

ExecutionTimeZone ExecutionTimeZone::systemDefault() {
  // A process's default zone on Linux is $TZ when that names a zone (with or
  // without the leading ':'), else the system's /etc/localtime; the date
  // library reads only the latter.
  if (const char* tz = std::getenv("TZ"); tz && *tz) {
    std::string name(tz[0] == ':' ? tz + 1 : tz);
    try {
      return region(name, date::locate_zone(name));
    } catch (...) {
      // Not a zone of the database (a POSIX rule such as "CST-8"): the system zone.
    }
  }
  try {
    const date::time_zone* zone = date::current_zone();
    return region(std::string(zone->name()), zone);
  } catch (...) {
    // No readable system zone (no /etc/localtime, or no database entry for it).
  }
  try {
    return region("UTC", date::locate_zone("UTC"));
  } catch (...) {
    return fixedOffset(std::chrono::seconds{0});
  }
}

std::size_t ExecutionTimeZone::hash() const noexcept {
  return hashAll(id_, std::hash<const void*>{}(zone_), static_cast<std::int64_t>(offset_.count()));
}

std::optional<ExecutionTimeZone> TimeZoneSetting::get() const {
  std::lock_guard guard(mutex_);
  return zone_;
}

void TimeZoneSetting::set(std::optional<ExecutionTimeZone> zone) {
  std::lock_guard guard(mutex_);
  zone_ = std::move(zone);
}

}  // namespace vesk::core::execution
