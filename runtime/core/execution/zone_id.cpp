/*
 * Turns the text of a zone id into a fixed offset, a prefixed offset or a region of the time-zone
 * database. parseZoneId looks at the first characters and picks one of three routes: parseOffset,
 * withPrefix or region. withPrefix may in turn hand the id to either of the others. Errors are
 * DateTimeFailure with fixed texts, and the order of the checks decides which text a bad id gets.
 * Nothing is kept between calls here.
 */
#include "runtime/core/execution/zone_id.hpp"

#include <date/tz.h>

#include <chrono>
#include <string>

#include "runtime/core/base/utf16.hpp"

namespace vesk::core::execution {

namespace {

using std::chrono::seconds;

// Never returns, so callers can treat the code after a call as reached with valid input.
[[noreturn]] void invalidOffset(std::string_view what, std::u16string_view id) {
  throw DateTimeFailure("Invalid ID for ZoneOffset, " + std::string(what) + ": " + toUtf8(id));
}

// Two decimal digits at `position`, after a ':' when `afterColon`.
int twoDigits(std::u16string_view id, std::size_t position, bool afterColon) {
  // The caller must have checked the length: position + 1 has to lie inside the id, and with
  // afterColon the unit before position is read too. parseOffset ensures this by choosing
  // positions from the size.
  if (afterColon && id[position - 1] != u':') invalidOffset("colon not found when expected", id);
  const char16_t high = id[position];
  const char16_t low = id[position + 1];
  // Compares with the ASCII digits, so digits of other scripts are refused.
  if (high < u'0' || high > u'9' || low < u'0' || low > u'9') invalidOffset("non numeric characters found", id);
  return (high - u'0') * 10 + (low - u'0');
}

std::string rangeText(int value, int limit) {
  return "value " + std::to_string(value) + " is not in the range -" + std::to_string(limit) + " to " +
         std::to_string(limit);
}

// The checks of a signed offset given in parts, in the host's order.
seconds offsetOf(int hours, int minutes, int secondsPart) {
  // The parts arrive with the sign already applied, which is why each range has a negative side
  // and a message can read "value -60".
  if (hours < -18 || hours > 18) {
    throw DateTimeFailure("Zone offset hours not in valid range: " + rangeText(hours, 18));
  }
  if (minutes < -59 || minutes > 59) {
    throw DateTimeFailure("Zone offset minutes not in valid range: " + rangeText(minutes, 59));
  }
  if (secondsPart < -59 || secondsPart > 59) {
    throw DateTimeFailure("Zone offset seconds not in valid range: " + rangeText(secondsPart, 59));
  }
  // Eighteen hours is the limit itself, so it is allowed without minutes or seconds: "+18:00"
  // passes and "+18:00:01" does not.
  if ((hours == 18 || hours == -18) && (minutes != 0 || secondsPart != 0)) {
    throw DateTimeFailure("Zone offset not in valid range: -18:00 to +18:00");
  }
  return seconds{hours * 3600 + minutes * 60 + secondsPart};
}

// "+h", "+hh", "+hhmm", "+hh:mm", "+hhmmss" or "+hh:mm:ss", and "Z".
seconds parseOffset(std::u16string_view given) {
  if (given == u"Z") return seconds{0};
  // A copy, because the one-digit form is widened below.
  std::u16string id(given);
  int hours = 0;
  int minutes = 0;
  int secondsPart = 0;
  switch (id.size()) {
    // Pads the hour, so "+8" becomes "+08" and shares the next case. Messages raised after this
    // show the padded id.
    case 2: id.insert(1, 1, u'0'); [[fallthrough]];
    case 3: hours = twoDigits(id, 1, false); break;
    case 5:
      hours = twoDigits(id, 1, false);
      minutes = twoDigits(id, 3, false);
      break;
    case 6:
      hours = twoDigits(id, 1, false);
      minutes = twoDigits(id, 4, true);
      break;
    case 7:
      hours = twoDigits(id, 1, false);
      minutes = twoDigits(id, 3, false);
      secondsPart = twoDigits(id, 5, false);
      break;
    case 9:
      hours = twoDigits(id, 1, false);
      minutes = twoDigits(id, 4, true);
      secondsPart = twoDigits(id, 7, true);
      break;
    // An empty id ends here as well, so id[0] exists in the lines below.
    default: invalidOffset("invalid format", id);
  }
  // The parts are negated one by one: "-03:30:15" gives -10800 - 1800 - 15 = -12615 seconds.
  if (id[0] == u'-') return offsetOf(-hours, -minutes, -secondsPart);
  if (id[0] != u'+') invalidOffset("plus/minus not found when expected", id);
  return offsetOf(hours, minutes, secondsPart);
}

// Letters, then letters, digits and "/~._+-".
bool wellFormedRegion(std::u16string_view id) {
  if (id.size() < 2) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const char16_t c = id[i];
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) continue;
    // A first character that is not a letter is refused even if it is allowed further on, so
    // "1Asia" fails while "GMT0" passes.
    if (i == 0) return false;
    if ((c >= u'0' && c <= u'9') || c == u'/' || c == u'~' || c == u'.' || c == u'_' || c == u'+' || c == u'-') {
      continue;
    }
    return false;
  }
  return true;
}

ExecutionTimeZone region(std::u16string_view id) {
  const std::string name = toUtf8(id);
  // The form is checked before the lookup, so a misspelt character and an unknown name get
  // different failures.
  if (!wellFormedRegion(id)) throw DateTimeFailure("Invalid ID for region-based ZoneId, invalid format: " + name);
  const date::time_zone* zone = nullptr;
  try {
    // The system's alias of its own zone is a file of the database, not a zone.
    if (name != "localtime") zone = date::locate_zone(name);
  } catch (const std::runtime_error&) {
    // Not in the database; also when the database itself cannot be read.
  }
  // Reached with a null zone for the excluded alias and for a failed lookup alike, so both give
  // the same message.
  if (!zone) throw ZoneRulesFailure("Unknown time-zone ID: " + name);
  // Keeps the name as asked, so a link such as "Asia/Calcutta" is not replaced by its target's
  // name. The zone pointer refers into the library's database and is not owned here.
  return ExecutionTimeZone::region(name, zone);
}

// "UTC", "GMT" or "UT" (the first `prefixLength` units), then nothing, an
// offset, or more of a region's name.
ExecutionTimeZone withPrefix(std::u16string_view id, std::size_t prefixLength) {
  const std::string prefix = toUtf8(id.substr(0, prefixLength));
  if (id.size() == prefixLength) return ExecutionTimeZone::prefixedOffset(prefix, seconds{0});
  // Without a sign after the prefix the whole id is a region's name: "GMT0" is found in the
  // database, and "UTCX" fails there as unknown.
  if (id[prefixLength] != u'+' && id[prefixLength] != u'-') return region(id);
  seconds offset;
  try {
    offset = parseOffset(id.substr(prefixLength));
  } catch (const DateTimeFailure& failure) {
    // Names the whole id, while the clone keeps the offset's own failure as the cause: "GMT+25"
    // still tells that 25 is out of range.
    throw DateTimeFailure("Invalid ID for offset-based ZoneId: " + toUtf8(id), failure.clone());
  }
  return ExecutionTimeZone::prefixedOffset(prefix, offset);
}

}  // namespace

ExecutionTimeZone parseZoneId(std::string_view utf8) {
  const std::u16string id = toUtf16(utf8);
  // Ids of at most one unit go to the offset parser, so "Z" is accepted there, and "X" or an empty
  // id gets the offset's message and not the region's.
  if (id.size() <= 1 || id[0] == u'+' || id[0] == u'-') return ExecutionTimeZone::fixedOffset(parseOffset(id));
  const std::u16string_view view(id);
  // The longer prefixes have to be tried before "UT". Otherwise "UTC+8" would be split after "UT",
  // the "C" is no sign, and the id would be looked up as a region.
  if (view.starts_with(u"UTC") || view.starts_with(u"GMT")) return withPrefix(view, 3);
  if (view.starts_with(u"UT")) return withPrefix(view, 2);
  return region(view);
}

}  // namespace vesk::core::execution
