#include "runtime/formats/json_writer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <utility>

#include "runtime/core/base/number_text.hpp"
#include "runtime/core/base/unicode_escape.hpp"
#include "runtime/core/base/utf16.hpp"

namespace vesk::formats {

namespace {

// The letter of a character's two-character escape ("\\n" for a line feed),
// or 0 when it has none.
char shortEscape(char32_t character) noexcept {
  switch (character) {
    case '"': return '"';
    case '\\': return '\\';
    case '\b': return 'b';
    case '\t': return 't';
    case '\n': return 'n';
    case '\f': return 'f';
    case '\r': return 'r';
    default: return 0;
  }
}

// The bytes quoted() looks at: controls, '"', '\\' and the lead byte of a
// surrogate's generalised form.
constexpr auto kMayNeedEscape = [] {
  std::array<bool, 256> care{};
  for (int c = 0; c < 0x20; ++c) care[c] = true;
  care['"'] = care['\\'] = care[0xED] = true;
  return care;
}();

}  // namespace

void JsonWriter::grow(std::size_t bytes) {
  // Doubling keeps the growth of a large document to a few copies, and a
  // small one written into storage handed on from a large one touches only
  // what it needs of it.
  out_.resize(std::max(out_.size() * 2, size_ + bytes + 256));
}

void JsonWriter::put(std::string_view bytes) {
  std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
  size_ += bytes.size();
}

void JsonWriter::separate() {
  if (afterName_) {
    afterName_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) put(',');
    first_.back() = false;
  }
}

void JsonWriter::open(char bracket) {
  if (first_.size() >= static_cast<std::size_t>(kMaxNestingDepth)) {
    throw FormatFailure("WRITE", "JSON nesting depth exceeds the maximum of 128");
  }
  separate();
  put(bracket);
  first_.push_back(true);
}

void JsonWriter::beginObject() { open('{'); }
void JsonWriter::beginArray() { open('['); }

void JsonWriter::endObject() {
  first_.pop_back();
  put('}');
}

void JsonWriter::endArray() {
  first_.pop_back();
  put(']');
}

// Whether the token to come takes a ',' before it; moves on as separate() does.
bool JsonWriter::comma() {
  if (afterName_) {
    afterName_ = false;
    return false;
  }
  if (first_.empty()) return false;
  const bool after = !first_.back();
  first_.back() = false;
  return after;
}

void JsonWriter::name(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && !kMayNeedEscape[static_cast<unsigned char>(text[pos])]) ++pos;
  if (pos == text.size()) {
    // Most names need no escape: the separator, the quoted name and the colon in one write.
    const bool separator = comma();
    char* to = room(text.size() + 4);
    if (separator) *to++ = ',';
    *to++ = '"';
    std::memcpy(to, text.data(), text.size());
    to += text.size();
    *to++ = '"';
    *to++ = ':';
    size_ = static_cast<std::size_t>(to - out_.data());
  } else {
    separate();
    quoted(text);
    put(':');
  }
  afterName_ = true;
}

void JsonWriter::name(std::u16string_view text) {
  const bool separator = comma();
  quotedUtf16(text, separator);
  put(':');
  afterName_ = true;
}

void JsonWriter::string(std::string_view text) {
  separate();
  quoted(text);
}

void JsonWriter::utf16String(std::u16string_view text) {
  const bool separator = comma();
  quotedUtf16(text, separator);
}

void JsonWriter::boolean(bool value) {
  separate();
  put(value ? std::string_view("true") : std::string_view("false"));
}

void JsonWriter::null() {
  separate();
  put("null");
}

void JsonWriter::number(std::int32_t value) { number(static_cast<std::int64_t>(value)); }

void JsonWriter::number(std::int64_t value) {
  separate();
  constexpr std::size_t kDigits = 24;
  char* const to = room(kDigits);
  size_ += static_cast<std::size_t>(std::to_chars(to, to + kDigits, value).ptr - to);
}

void JsonWriter::number(float value) {
  separate();
  number_.clear();
  core::appendJavaFloatText(number_, value);
  put(number_);
}

void JsonWriter::number(double value) {
  separate();
  number_.clear();
  core::appendJavaDoubleText(number_, value);
  put(number_);
}

void JsonWriter::numberText(std::string_view text) {
  separate();
  put(text);
}

std::string JsonWriter::take() {
  first_.clear();
  afterName_ = false;
  out_.resize(std::exchange(size_, 0));
  return std::exchange(out_, {});
}

void JsonWriter::quoted(std::string_view text) {
  // Most texts (member names above all) need no escape: one copy.
  std::size_t pos = 0;
  while (pos < text.size() && !kMayNeedEscape[static_cast<unsigned char>(text[pos])]) ++pos;
  if (pos == text.size()) {
    char* const to = room(text.size() + 2);
    to[0] = '"';
    std::memcpy(to + 1, text.data(), text.size());
    to[text.size() + 1] = '"';
    size_ += text.size() + 2;
    return;
  }
  put('"');
  std::size_t plain = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte >= 0x20 && byte != '"' && byte != '\\' && byte != 0xED) {
      ++pos;
      continue;
    }
    const std::size_t at = pos;
    const char32_t codePoint = byte == 0xED ? core::decodeUtf8(text, pos) : (++pos, byte);
    if (byte == 0xED && !core::isSurrogate(codePoint)) continue;  // U+D000..U+D7FF
    put(text.substr(plain, at - plain));
    plain = pos;
    if (const char letter = shortEscape(codePoint)) {
      char* const to = room(2);
      to[0] = '\\';
      to[1] = letter;
      size_ += 2;
    } else {
      size_ = static_cast<std::size_t>(core::writeUnicodeEscape(room(6), codePoint) - out_.data());
    }
  }
  put(text.substr(plain));
  put('"');
}

// The same bytes as quoted(text's UTF-8), written straight from the units,
// after a ',' when `separator` is set.
void JsonWriter::quotedUtf16(std::u16string_view text, bool separator) {
  // Three bytes per unit hold every character and the short escapes; a
  // \uXXXX escape (six bytes for one unit) makes room for itself.
  char* to = room(3 + 3 * text.size());
  if (separator) *to++ = ',';
  *to++ = '"';
  for (std::size_t i = 0; i < text.size();) {
    const char16_t unit = text[i++];
    if (unit < 0x80) {
      if (!kMayNeedEscape[unit]) {
        *to++ = static_cast<char>(unit);
        continue;
      }
      if (const char letter = shortEscape(unit)) {
        *to++ = '\\';
        *to++ = letter;
        continue;
      }
    } else if (unit < 0x800) {
      *to++ = static_cast<char>(0xC0 | (unit >> 6));
      *to++ = static_cast<char>(0x80 | (unit & 0x3F));
      continue;
    } else if (!core::isSurrogate(unit)) {
      *to++ = static_cast<char>(0xE0 | (unit >> 12));
      *to++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      *to++ = static_cast<char>(0x80 | (unit & 0x3F));
      continue;
    } else if (core::isHighSurrogate(unit) && i < text.size() && core::isLowSurrogate(text[i])) {
      const char32_t codePoint = core::joinSurrogates(unit, text[i++]);
      *to++ = static_cast<char>(0xF0 | (codePoint >> 18));
      *to++ = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
      *to++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
      *to++ = static_cast<char>(0x80 | (codePoint & 0x3F));
      continue;
    }
    // A control below U+0020 without a short escape, or a lone surrogate:
    // room for its escape, the units after it and the closing quotation mark.
    size_ = static_cast<std::size_t>(to - out_.data());
    to = core::writeUnicodeEscape(room(7 + 3 * (text.size() - i)), unit);
  }
  *to++ = '"';
  size_ = static_cast<std::size_t>(to - out_.data());
}

}  // namespace vesk::formats
