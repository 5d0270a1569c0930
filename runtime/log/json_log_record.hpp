#pragma once
// One line of the JSON-lines log: a compact UTF-8 JSON object with the members
// schemaVersion, epochSecond, nanosecond, level, source and message, in that
// order, ended by "\n".

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace vesk::log {

enum class LogRecordLevel : std::uint8_t { DEBUG, INFO, WARN, ERROR };

std::string_view enumName(LogRecordLevel level) noexcept;

// Appends `text` as a JSON string (quotes included). Quotes, backslashes and
// control characters are escaped (\b \t \n \f \r, else \u00XX); a lone
// surrogate (kept in its three-byte form) is written as \uXXXX; paired
// surrogates in that form are joined into one character; an invalid byte
// becomes U+FFFD. Everything else is written as UTF-8.
void appendJsonString(std::string& out, std::string_view text);

// The record line of an event at `time` (whole seconds since the epoch and
// the nanoseconds within that second, also before 1970).
std::string jsonLogRecord(std::chrono::system_clock::time_point time, LogRecordLevel level, std::string_view source,
                          std::string_view message);

}  // namespace vesk::log
