/*
 * Covers the path from a zone's text to a formatted date: parseZoneId turns an id into a zone, and
 * formatOffsetDateTime uses the zone's offset at a given second. The parsing tests take fixed
 * offsets, regions and refused ids in turn, with the exact messages. The formatting tests go
 * through ordinary dates, changes of daylight time far in the future, and the ends of the
 * supported range. Region cases need a readable time-zone database on the machine.
 */
#include "runtime/core/execution/zone_id.hpp"

#include <gtest/gtest.h>

#include <string>

#include "runtime/core/execution/offset_date_time.hpp"

namespace vesk::core::execution {
namespace {

using std::chrono::seconds;

// given is the input and id its normal form, which may differ: "+8" becomes "+08:00", and "-00:00"
// becomes "Z".
struct Parsed {
  const char* given;
  const char* id;
  int offsetSeconds;  // of a fixed zone
};

TEST(ZoneId, FixedOffsetsAndPrefixesTakeTheirNormalForm) {
  // The sign covers all the parts: "-033015" is -(3 * 3600 + 30 * 60 + 15) = -12615 seconds. After
  // a prefix a zero offset disappears, so "UTC+00:00" is plain "UTC", while "Z", "UTC", "GMT" and
  // "UT" each stay as written.
  const Parsed cases[] = {
      {"Z", "Z", 0},
      {"+8", "+08:00", 8 * 3600},
      {"-08", "-08:00", -8 * 3600},
      {"+0530", "+05:30", 5 * 3600 + 1800},
      {"+05:30", "+05:30", 5 * 3600 + 1800},
      {"-033015", "-03:30:15", -(3 * 3600 + 1815)},
      {"+03:30:15", "+03:30:15", 3 * 3600 + 1815},
      {"-00:00", "Z", 0},
      {"+18:00", "+18:00", 18 * 3600},
      {"UTC", "UTC", 0},
      {"GMT", "GMT", 0},
      {"UT", "UT", 0},
      {"UTC+8", "UTC+08:00", 8 * 3600},
      {"GMT-05:30", "GMT-05:30", -(5 * 3600 + 1800)},
      {"UT+01:00:30", "UT+01:00:30", 3630},
      {"UTC+00:00", "UTC", 0},
      {"GMT-0", "GMT", 0},
  };
  for (const Parsed& c : cases) {
    SCOPED_TRACE(c.given);
    const ExecutionTimeZone zone = parseZoneId(c.given);
    EXPECT_FALSE(zone.isRegion());
    EXPECT_EQ(zone.id(), c.id);
    EXPECT_EQ(zone.offset(), seconds{c.offsetSeconds});
    // The normal form parses back to an equal zone, so an id can be stored and read again without
    // loss.
    EXPECT_EQ(parseZoneId(zone.id()), zone);
  }
}

TEST(ZoneId, RegionsKeepTheIdAskedFor) {
  // Links keep their own names ("Asia/Calcutta"); a prefix followed by
  // neither sign nor end is a region's name ("GMT0").
  for (const char* id : {"Asia/Shanghai", "America/Argentina/Buenos_Aires", "Etc/GMT+5", "GMT0", "Asia/Calcutta"}) {
    SCOPED_TRACE(id);
    const ExecutionTimeZone zone = parseZoneId(id);
    EXPECT_TRUE(zone.isRegion());
    EXPECT_EQ(zone.id(), id);
  }
}

// unknownRegion marks ids that are well formed but not found. They raise ZoneRulesFailure, a kind
// of DateTimeFailure, so both sorts reach the same handler.
struct Refused {
  const char* given;
  const char* message;
  bool unknownRegion;
};

TEST(ZoneId, MalformedAndUnknownIdsFailWithTheHostsMessages) {
  // Some messages show the input after a first step. "+a" is reported as "+0a" because the hour is
  // padded before its digits are checked, and "-05:60" reports -60 because the sign is applied
  // before the range check.
  const Refused cases[] = {
      {"", "Invalid ID for ZoneOffset, invalid format: ", false},
      {"X", "Invalid ID for ZoneOffset, invalid format: X", false},
      {"+", "Invalid ID for ZoneOffset, invalid format: +", false},
      {"+1a", "Invalid ID for ZoneOffset, non numeric characters found: +1a", false},
      {"+a", "Invalid ID for ZoneOffset, non numeric characters found: +0a", false},
      {"+05-30", "Invalid ID for ZoneOffset, colon not found when expected: +05-30", false},
      {"+0530:00", "Invalid ID for ZoneOffset, invalid format: +0530:00", false},
      {"+19", "Zone offset hours not in valid range: value 19 is not in the range -18 to 18", false},
      {"-05:60", "Zone offset minutes not in valid range: value -60 is not in the range -59 to 59", false},
      {"+18:00:01", "Zone offset not in valid range: -18:00 to +18:00", false},
      {"UTC+", "Invalid ID for offset-based ZoneId: UTC+", false},
      {"GMT+25", "Invalid ID for offset-based ZoneId: GMT+25", false},
      {"1Asia", "Invalid ID for region-based ZoneId, invalid format: 1Asia", false},
      {"Asia/Sh@nghai", "Invalid ID for region-based ZoneId, invalid format: Asia/Sh@nghai", false},
      {"Mars/Olympus_Mons", "Unknown time-zone ID: Mars/Olympus_Mons", true},
      {"asia/shanghai", "Unknown time-zone ID: asia/shanghai", true},
      {"UTCX", "Unknown time-zone ID: UTCX", true},
      {"localtime", "Unknown time-zone ID: localtime", true},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.given);
    try {
      parseZoneId(c.given);
      ADD_FAILURE() << "parsed";
    } catch (const DateTimeFailure& failure) {
      EXPECT_EQ(failure.messageText(), c.message);
      // The type is checked in both directions: a malformed id must not be reported as an unknown
      // region either.
      EXPECT_EQ(dynamic_cast<const ZoneRulesFailure*>(&failure) != nullptr, c.unknownRegion);
    }
  }
  // The prefix's failure keeps the offset's own as its cause.
  try {
    // The table above already requires this id to be refused, so here it is the cause that
    // matters.
    parseZoneId("GMT+25");
  } catch (const DateTimeFailure& failure) {
    ASSERT_TRUE(failure.cause());
    EXPECT_EQ(failure.cause()->messageText(),
              "Zone offset hours not in valid range: value 25 is not in the range -18 to 18");
  }
}

TEST(OffsetDateTime, FormatsInTheZonesOffset) {
  const ExecutionTimeZone utc = parseZoneId("Z");
  const ExecutionTimeZone shanghai = parseZoneId("Asia/Shanghai");
  const ExecutionTimeZone york = parseZoneId("America/New_York");
  // A null zone stands for the fixed +08:00 zone made after the table.
  struct Case {
    std::int64_t epochSecond;
    const ExecutionTimeZone* zone;
    const char* text;
  } cases[] = {
      {0, &utc, "1970-01-01T00:00:00Z"},
      {0, nullptr, "1970-01-01T08:00:00+08:00"},
      {1767323045, &shanghai, "2026-01-02T11:04:05+08:00"},
      {1751371200, &york, "2025-07-01T08:00:00-04:00"},
      {-1, &utc, "1969-12-31T23:59:59Z"},
      {253402300799, &utc, "9999-12-31T23:59:59Z"},
      {253402300800, &utc, "+10000-01-01T00:00:00Z"},
      {-62167219200, &utc, "0000-01-01T00:00:00Z"},
      {-62167219201, &utc, "-0001-12-31T23:59:59Z"},
      {31556889832780799, &utc, "+999999999-12-31T23:59:59Z"},
  };
  const ExecutionTimeZone plusEight = parseZoneId("+08:00");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // 1767323045 is 03:04:05 UTC on 2 January 2026, so Shanghai's eight hours give 11:04:05. Years
    // outside 0 to 9999 take a sign, as +10000 and -0001 do.
    EXPECT_EQ(formatOffsetDateTime(c.epochSecond, c.zone ? *c.zone : plusEight), c.text);
  }
  // Seconds in an offset are written out, both in the local time and in the suffix.
  EXPECT_EQ(formatOffsetDateTime(0, parseZoneId("+05:30:15")), "1970-01-01T05:30:15+05:30:15");
  // The database lists transitions up to 2037; the zones' recurring rules go on.
  const ExecutionTimeZone sydney = parseZoneId("Australia/Sydney");
  const ExecutionTimeZone dublin = parseZoneId("Europe/Dublin");
  // date is just a readable label for the trace; the test formats epochSecond.
  const struct {
    const char* date;
    std::int64_t epochSecond;
    const ExecutionTimeZone* zone;
    const char* text;
  } later[] = {
      {"2050-07-01T12:00Z", 2540289600, &york, "2050-07-01T08:00:00-04:00"},
      {"2050-01-01T12:00Z", 2524651200, &york, "2050-01-01T07:00:00-05:00"},
      {"2050-01-01T12:00Z", 2524651200, &sydney, "2050-01-01T23:00:00+11:00"},
      {"2050-07-01T12:00Z", 2540289600, &sydney, "2050-07-01T22:00:00+10:00"},
      {"2050-01-01T12:00Z", 2524651200, &dublin, "2050-01-01T12:00:00Z"},
      {"2050-07-01T12:00Z", 2540289600, &dublin, "2050-07-01T13:00:00+01:00"},
      // 2050-03-13T06:59:59Z is the last second of standard time in New York.
      {"2050-03-13T06:59:59Z", 2530767599, &york, "2050-03-13T01:59:59-05:00"},
      {"2050-03-13T07:00Z", 2530767600, &york, "2050-03-13T03:00:00-04:00"},
  };
  // The rows cover both halves of the year, as Sydney's summer offset falls in January. The last
  // two are one second apart: New York goes from 01:59:59-05:00 straight to 03:00:00-04:00, so the
  // hour from two o'clock never appears.
  for (const auto& c : later) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(formatOffsetDateTime(c.epochSecond, *c.zone), c.text);
  }
  // Far from the database's transitions a region keeps its earliest or latest offset.
  EXPECT_NO_THROW(formatOffsetDateTime(-31557014167219200LL + 86400 * 400, shanghai));
}

TEST(OffsetDateTime, InstantsBeyondTheHostsRangeFail) {
  const ExecutionTimeZone utc = parseZoneId("Z");
  // The first two lie just outside the range at either end. The extremes of the 64-bit type
  // follow, which must give the same failure and not overflow in the date arithmetic.
  for (std::int64_t second : {std::int64_t{31556889864403200LL}, std::int64_t{-31557014167219201LL},
                              std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
    SCOPED_TRACE(second);
    try {
      formatOffsetDateTime(second, utc);
      ADD_FAILURE() << "formatted";
    } catch (const DateTimeFailure& failure) {
      EXPECT_EQ(failure.messageText(), "Instant exceeds minimum or maximum instant");
    }
  }
  // An instant that exists but whose local date does not.
  try {
    // One second below the refused upper value. It is 366 days after the end of year 999999999,
    // the last date formatted above, so the local year would be 1000000000.
    formatOffsetDateTime(31556889864403199LL, utc);
    ADD_FAILURE() << "formatted";
  } catch (const DateTimeFailure& failure) {
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the message; the rest is printed if it differs.
    EXPECT_EQ(failure.messageText().rfind("Invalid value for EpochDay", 0), 0u) << failure.messageText();
  }
}

}  // namespace
}  // namespace vesk::core::execution
