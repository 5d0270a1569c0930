#include "runtime/formats/json_writer.hpp"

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

// `text` quoted with what goes before and after it, in one write; for text
// that needs no escape. `Unit` is char (UTF-8) or char16_t (ASCII units).
template <class Unit>
void JsonWriter::plainQuoted(std::basic_string_view<Unit> text, bool separator, bool colon) {
  const std::size_t at = out_.size();
  out_.resize(at + separator + text.size() + 2 + colon);
  char* to = out_.data() + at;
  if (separator) *to++ = ',';
  *to++ = '"';
  for (const Unit unit : text) *to++ = static_cast<char>(unit);
  *to++ = '"';
  if (colon) *to = ':';
}

void JsonWriter::name(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && !kMayNeedEscape[static_cast<unsigned char>(text[pos])]) ++pos;
  if (pos == text.size()) {
    plainQuoted(text, comma(), true);
  } else {
    separate();
    quoted(text);
    out_ += ':';
  }
  afterName_ = true;
}

void JsonWriter::string(std::string_view text) {
  separate();
  quoted(text);
}

void JsonWriter::utf16String(std::u16string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] < 0x80 && !kMayNeedEscape[text[pos]]) ++pos;
  if (pos == text.size()) {
    plainQuoted(text, comma(), false);
    return;
  }
  separate();
  quotedUtf16(text);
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
  core::appendJavaFloatText(out_, value);
}

void JsonWriter::number(double value) {
  separate();
  core::appendJavaDoubleText(out_, value);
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
  // Most texts (member names above all) need no escape: one copy.
  std::size_t pos = 0;
  while (pos < text.size() && !kMayNeedEscape[static_cast<unsigned char>(text[pos])]) ++pos;
  if (pos == text.size()) {
    const std::size_t at = out_.size();
    out_.resize(at + text.size() + 2);
    char* const to = out_.data() + at;
    to[0] = '"';
    std::memcpy(to + 1, text.data(), text.size());
    to[text.size() + 1] = '"';
    return;
  }
  out_ += '"';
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
    out_.append(text.substr(plain, at - plain));
    plain = pos;
    if (const char letter = shortEscape(codePoint)) {
      out_ += '\\';
      out_ += letter;
    } else {
      core::appendUnicodeEscape(out_, codePoint);
    }
  }
  out_.append(text.substr(plain));
  out_ += '"';
}

// The same bytes as quoted(text's UTF-8), written straight from the units.
void JsonWriter::quotedUtf16(std::u16string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  // Three bytes per unit hold every character and the short escapes; a
  // \uXXXX escape (six bytes for one unit) makes room for itself.
  std::size_t at = out_.size();
  out_.resize(at + 2 + 3 * text.size());
  out_[at++] = '"';
  for (std::size_t i = 0; i < text.size();) {
    const char16_t unit = text[i++];
    if (unit < 0x80) {
      if (const char letter = shortEscape(unit)) {
        out_[at++] = '\\';
        out_[at++] = letter;
        continue;
      }
      if (unit >= 0x20) {
        out_[at++] = static_cast<char>(unit);
        continue;
      }
    } else if (unit < 0x800) {
      out_[at++] = static_cast<char>(0xC0 | (unit >> 6));
      out_[at++] = static_cast<char>(0x80 | (unit & 0x3F));
      continue;
    } else if (!core::isSurrogate(unit)) {
      out_[at++] = static_cast<char>(0xE0 | (unit >> 12));
      out_[at++] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      out_[at++] = static_cast<char>(0x80 | (unit & 0x3F));
      continue;
    } else if (core::isHighSurrogate(unit) && i < text.size() && core::isLowSurrogate(text[i])) {
      const char32_t codePoint = core::joinSurrogates(unit, text[i++]);
      out_[at++] = static_cast<char>(0xF0 | (codePoint >> 18));
      out_[at++] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
      out_[at++] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
      out_[at++] = static_cast<char>(0x80 | (codePoint & 0x3F));
      continue;
    }
    // A control below U+0020 without a short escape, or a lone surrogate.
    out_.resize(out_.size() + 3);
    out_[at++] = '\\';
    out_[at++] = 'u';
    out_[at++] = kHex[(unit >> 12) & 0xF];
    out_[at++] = kHex[(unit >> 8) & 0xF];
    out_[at++] = kHex[(unit >> 4) & 0xF];
    out_[at++] = kHex[unit & 0xF];
  }
  out_[at++] = '"';
  out_.resize(at);
}

}  // namespace vesk::formats
