/*
 * Decodes a span of bytes token by token, moving the single cursor pos_ forward over tag, length
 * and payload. The inline readers in the header take well-formed booleans and int32s; the
 * functions here read the other tokens and find the exact reason when a fast path declines. Text
 * and bytes go through readText, and failures leave through failAt, which expects an offset that
 * already includes base_. Views handed out point into the input, so its storage must outlive them.
 */
#include "runtime/core/encoding/canonical_reader.hpp"

#include <cstdio>
#include <optional>

#include "runtime/core/base/utf16.hpp"

namespace vesk::core::encoding {

std::string_view tokenName(TokenTag tag) noexcept {
  switch (tag) {
    case TokenTag::SYMBOL: return "symbol";
    case TokenTag::BOOLEAN: return "boolean";
    case TokenTag::INT32: return "int32";
    case TokenTag::INT64: return "int64";
    case TokenTag::STRING: return "string";
    case TokenTag::BYTES: return "bytes";
  }
  return "unknown";
}

// The limit counts input bytes, not output characters: 48 unprintable bytes become 192 characters
// before the dots. Quotes and backslashes are escaped too, so the result can stand between quotes
// in a message.
std::string CanonicalReader::shown(std::string_view text) {
  std::string out;
  const std::size_t limit = 48;
  for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
      out.push_back(static_cast<char>(c));
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    }
  }
  if (text.size() > limit) out += "...";
  return out;
}

void CanonicalReader::failAt(std::size_t offset, const std::string& message, FailurePtr cause) const {
  throw CanonicalDecodingFailure("malformed canonical encoding at byte " + std::to_string(offset) + ": " + message,
                                 std::move(cause));
}

// `bytes` is counted from pos_, while `tokenStart` only places the message; readText has already
// stepped over the tag when it calls this, the number readers have not.
void CanonicalReader::need(std::size_t bytes, std::size_t tokenStart) const {
  if (remaining() < bytes) {
    failAt(base_ + tokenStart, "the token runs past the end of the input (" + std::to_string(bytes) +
                                   " bytes needed, " + std::to_string(remaining()) + " left)");
  }
}

void CanonicalReader::failPeek() const {
  if (atEnd()) failAt(offset(), "the input ends where a token was expected");
  failAt(offset(), "unknown token tag " + std::to_string(input_[pos_]));
}

// peekTag itself fails at the end of the input or on an unknown tag, so the message below covers
// only a valid tag of another kind.
void CanonicalReader::expectTagChecked(TokenTag tag, std::string_view what) const {
  const TokenTag found = peekTag();
  if (found != tag) {
    failAt(offset(), "expected " + std::string(tokenName(tag)) + " token for " + std::string(what) + ", found " +
                         std::string(tokenName(found)) + " token");
  }
}

// A symbol "abc" is 01 00 00 00 03 61 62 63 and moves pos_ by 8. The length is checked against the
// input before the view is made.
std::string_view CanonicalReader::readText(TokenTag tag, std::string_view what) {
  expectTag(tag, what);
  const std::size_t start = pos_;
  ++pos_;
  need(4, start);
  const std::uint32_t length = word(pos_);
  pos_ += 4;
  need(length, start);
  std::string_view text(reinterpret_cast<const char*>(input_.data() + pos_), length);
  pos_ += length;
  if (tag != TokenTag::BYTES) {
    if (const std::optional<std::size_t> bad = firstInvalidUtf8(text)) {
      // The payload starts 5 bytes after the token, so a bad second byte (index 1) in a token at
      // offset 12 is reported at 12 + 5 + 1 = 18.
      failAt(base_ + start + 5 + *bad,
             "the " + std::string(tokenName(tag)) + " for " + std::string(what) + " is not valid UTF-8");
    }
  }
  return text;
}

std::string_view CanonicalReader::readSymbol() { return readText(TokenTag::SYMBOL, "a kind or constant name"); }

void CanonicalReader::expectSymbol(std::string_view expected, std::string_view what) {
  // Taken before reading, because readText moves the cursor and the message must name the start of
  // the symbol.
  const std::size_t start = offset();
  const std::string_view found = readText(TokenTag::SYMBOL, what);
  if (found != expected) {
    failAt(start, "expected symbol \"" + std::string(expected) + "\" for " + std::string(what) + ", found \"" +
                      shown(found) + "\"");
  }
}

// readBoolean comes here only when its fast path declined, and one of the checks below then fails
// with the reason.
bool CanonicalReader::readBooleanChecked() {
  expectTag(TokenTag::BOOLEAN, "a boolean");
  const std::size_t start = pos_;
  need(2, start);
  const std::uint8_t value = input_[pos_ + 1];
  if (value > 1) failAt(base_ + start, "boolean token holds " + std::to_string(value) + ", not 0 or 1");
  pos_ += 2;
  return value == 1;
}

std::int32_t CanonicalReader::readIntChecked() {
  expectTag(TokenTag::INT32, "an int32");
  need(5, pos_);
  const std::uint32_t value = word(pos_ + 1);
  pos_ += 5;
  return static_cast<std::int32_t>(value);
}

std::int64_t CanonicalReader::readLong() {
  expectTag(TokenTag::INT64, "an int64");
  need(9, pos_);
  const std::uint64_t value = (static_cast<std::uint64_t>(word(pos_ + 1)) << 32) | word(pos_ + 5);
  pos_ += 9;
  return static_cast<std::int64_t>(value);
}

std::string_view CanonicalReader::readStringView() { return readText(TokenTag::STRING, "a text"); }

std::string CanonicalReader::readString() { return std::string(readStringView()); }

std::span<const std::uint8_t> CanonicalReader::readBytes() {
  const std::string_view raw = readText(TokenTag::BYTES, "raw bytes");
  return {reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()};
}

// A count of 5 with 3 bytes left is refused at once, so a caller can size a list by the result
// without going beyond the size of the input. The sign is tested first, since a negative count
// would turn huge in the unsigned comparison.
std::int32_t CanonicalReader::readCount() {
  const std::size_t start = offset();
  const std::int32_t count = readInt();
  if (count < 0) failAt(start, "list count " + std::to_string(count) + " is negative");
  if (static_cast<std::size_t>(count) > remaining()) {
    failAt(start,
           "list count " + std::to_string(count) + " exceeds the " + std::to_string(remaining()) + " bytes left");
  }
  return count;
}

void CanonicalReader::expectEnd(std::string_view what) const {
  if (!atEnd()) {
    failAt(offset(), std::to_string(remaining()) + " trailing bytes after " + std::string(what));
  }
}

}  // namespace vesk::core::encoding
