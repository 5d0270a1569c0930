/*
 * Checks the JSON text of log records: first how single strings are escaped, then how whole
 * records put level, source, message and a time split into seconds and nanoseconds on one line.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "runtime/log/json_log_record.hpp"

namespace vesk::log {
namespace {

std::string jsonText(std::string_view text) {
  std::string out;
  appendJsonString(out, text);
  return out;
}

TEST(JsonStringTest, EscapesWhatJsonRequiresAndNothingElse) {
  struct Case {
    const char* name;
    // A std::string, because one case begins with a NUL byte, which would end a C string at once;
    // it passes its length, 3.
    std::string text;
    std::string json;
  };
  const Case cases[] = {
      {"plain", "plain text / path", "\"plain text / path\""},
      {"quote and backslash", "say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
      {"short escapes", "\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {"other controls", std::string("\x00\x01\x1F", 3), R"("\u0000\u0001\u001F")"},
      {"delete stays", "\x7F", "\"\x7F\""},
      {"non-ASCII stays UTF-8", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", "\"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\""},
      {"lone high surrogate",
       "a\xED\xA0\xBD"
       "b",
       R"("a\uD83Db")"},
      {"lone low surrogate", "\xED\xB8\x80", R"("\uDE00")"},
      {"high then high", "\xED\xA0\xBD\xED\xA0\xBD", R"("\uD83D\uD83D")"},
      {"pair in split form joins", "\xED\xA0\xBD\xED\xB8\x80", "\"\xF0\x9F\x98\x80\""},
      {"invalid byte", "\xFF", "\"\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jsonText(c.text), c.json) << c.name;
  }
}

TEST(JsonLogRecordTest, OneCompactObjectPerLineWithTheMembersInOrder) {
  using namespace std::chrono;
  auto time = system_clock::time_point(duration_cast<system_clock::duration>(seconds(1700000000) + nanoseconds(5)));
  EXPECT_EQ(jsonLogRecord(time, LogRecordLevel::WARN, "qorvex.cli", "line \"1\"\nline 2"),
            "{\"schemaVersion\":1,\"epochSecond\":1700000000,\"nanosecond\":5,\"level\":\"WARN\","
            "\"source\":\"qorvex.cli\",\"message\":\"line \\\"1\\\"\\nline 2\"}\n");
}

TEST(JsonLogRecordTest, TimesBeforeTheEpochKeepNanosecondsInRange) {
  using namespace std::chrono;
  // -1500 ms is rounded down to second -2, leaving 500000000 ns, since -2 + 0.5 = -1.5; rounding
  // towards zero would give -1 and a negative remainder.
  auto time = system_clock::time_point(duration_cast<system_clock::duration>(milliseconds(-1500)));
  std::string line = jsonLogRecord(time, LogRecordLevel::DEBUG, "", "");
  EXPECT_NE(line.find("\"epochSecond\":-2,\"nanosecond\":500000000,\"level\":\"DEBUG\""), std::string::npos) << line;
}

}  // namespace
}  // namespace vesk::log
