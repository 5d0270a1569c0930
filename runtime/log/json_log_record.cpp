#include "runtime/log/json_log_record.hpp"

#include "runtime/core/base/unicode_escape.hpp"
#include "runtime/core/base/utf16.hpp"

namespace vesk::log {

std::string_view enumName(LogRecordLevel level) noexcept {
  switch (level) {
    case LogRecordLevel::DEBUG: return "DEBUG";
    case LogRecordLevel::INFO: return "INFO";
    case LogRecordLevel::WARN: return "WARN";
    case LogRecordLevel::ERROR: return "ERROR";
  }
  return "";
}

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t pos = 0; pos < text.size();) {
    auto byte = static_cast<unsigned char>(text[pos]);
    if (byte >= 0x20 && byte < 0x80) {
      // The common case, one ASCII character.
      if (byte == '"' || byte == '\\') out += '\\';
      out += static_cast<char>(byte);
      ++pos;
      continue;
    }
    char32_t cp = core::decodeUtf8(text, pos);
    switch (cp) {
      case '\b': out += "\\b"; continue;
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\f': out += "\\f"; continue;
      case '\r': out += "\\r"; continue;
      default: break;
    }
    if (cp < 0x20) {
      core::appendUnicodeEscape(out, cp);
    } else if (core::isHighSurrogate(cp)) {
      std::size_t next = pos;
      char32_t low = next < text.size() ? core::decodeUtf8(text, next) : 0;
      if (core::isLowSurrogate(low)) {
        core::appendUtf8(out, core::joinSurrogates(cp, low));
        pos = next;
      } else {
        core::appendUnicodeEscape(out, cp);
      }
    } else if (core::isLowSurrogate(cp)) {
      core::appendUnicodeEscape(out, cp);
    } else {
      core::appendUtf8(out, cp);
    }
  }
  out += '"';
}

std::string jsonLogRecord(std::chrono::system_clock::time_point time, LogRecordLevel level, std::string_view source,
                          std::string_view message) {
  using namespace std::chrono;
  auto since = duration_cast<nanoseconds>(time.time_since_epoch());
  auto seconds = floor<std::chrono::seconds>(since);
  auto nanos = (since - seconds).count();
  std::string out;
  out.reserve(96 + source.size() + message.size());
  out += "{\"schemaVersion\":1,\"epochSecond\":";
  out += std::to_string(seconds.count());
  out += ",\"nanosecond\":";
  out += std::to_string(nanos);
  out += ",\"level\":\"";
  out += enumName(level);
  out += "\",\"source\":";
  appendJsonString(out, source);
  out += ",\"message\":";
  appendJsonString(out, message);
  out += "}\n";
  return out;
}

}  // namespace vesk::log
