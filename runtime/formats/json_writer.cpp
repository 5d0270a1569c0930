#include "runtime/formats/json_writer.hpp"

#include <charconv>
#include <utility>

#include "runtime/core/base/text_form.hpp"
#include "runtime/core/base/unicode_escape.hpp"
#include "runtime/core/base/utf16.hpp"

namespace vesk::formats {

void JsonWriter::separate() {
  if (afterName_) {
    afterName_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) out_ += ',';
    first_.back() = false;
  }
}

void JsonWriter::open(char bracket) {
  if (first_.size() >= static_cast<std::size_t>(kMaxNestingDepth)) {
    throw FormatFailure("WRITE", "JSON nesting depth exceeds the maximum of 128");
  }
  separate();
  out_ += bracket;
  first_.push_back(true);
}

void JsonWriter::beginObject() { open('{'); }
void JsonWriter::beginArray() { open('['); }

void JsonWriter::endObject() {
  first_.pop_back();
  out_ += '}';
}

void JsonWriter::endArray() {
  first_.pop_back();
  out_ += ']';
}

void JsonWriter::name(std::string_view text) {
  separate();
  quoted(text);
  out_ += ':';
  afterName_ = true;
}

void JsonWriter::string(std::string_view text) {
  separate();
  quoted(text);
}

void JsonWriter::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
}

void JsonWriter::null() {
  separate();
  out_ += "null";
}

void JsonWriter::number(std::int32_t value) { number(static_cast<std::int64_t>(value)); }

void JsonWriter::number(std::int64_t value) {
  separate();
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out_.append(digits, end);
}

void JsonWriter::number(float value) {
  separate();
  out_ += core::javaFloatText(value);
}

void JsonWriter::number(double value) {
  separate();
  out_ += core::javaDoubleText(value);
}

void JsonWriter::numberText(std::string_view text) {
  separate();
  out_ += text;
}

std::string JsonWriter::take() {
  first_.clear();
  afterName_ = false;
  return std::exchange(out_, {});
}

void JsonWriter::quoted(std::string_view text) {
  out_ += '"';
  std::size_t plain = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte >= 0x20 && byte != '"' && byte != '\\' && byte != 0xED) {
      ++pos;
      continue;
    }
    const std::size_t at = pos;
    const char32_t codePoint = byte == 0xED ? core::decodeUtf8(text, pos) : (++pos, byte);
    if (byte == 0xED && !core::isSurrogate(codePoint)) continue;  // U+D000..U+D7FF
    out_.append(text.substr(plain, at - plain));
    plain = pos;
    switch (codePoint) {
      case '"': out_ += "\\\""; break;
      case '\\': out_ += "\\\\"; break;
      case '\b': out_ += "\\b"; break;
      case '\t': out_ += "\\t"; break;
      case '\n': out_ += "\\n"; break;
      case '\f': out_ += "\\f"; break;
      case '\r': out_ += "\\r"; break;
      default: core::appendUnicodeEscape(out_, codePoint); break;
    }
  }
  out_.append(text.substr(plain));
  out_ += '"';
}

}  // namespace vesk::formats
