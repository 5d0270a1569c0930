// The block scans for runs of ASCII against a plain loop, with the first
// stop at every position of texts that span the 8- and 16-byte blocks.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/base/ascii.hpp"
#include "runtime/core/base/utf16.hpp"

namespace vesk::core {
namespace {

std::size_t expectedAsciiEnd(std::string_view text, std::size_t at) {
  while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) ++at;
  return at;
}

std::size_t expectedAsciiEnd(std::u16string_view text, std::size_t at) {
  while (at < text.size() && text[at] < 0x80) ++at;
  return at;
}

// The code-point loop that UTF-8 conversion of UTF-16 text stands for.
std::string expectedUtf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) appendUtf8(out, decodeUtf16(text, i));
  return out;
}

std::size_t expectedPlainEnd(std::string_view text, std::size_t at) {
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte >= 0x80 || byte == '"' || byte == '\\') break;
    ++at;
  }
  return at;
}

std::size_t quotedEnd(std::string_view text, std::size_t at) { return plainAsciiEnd<'"', '\\'>(text, at); }

// Printable ASCII that differs from byte to byte, so that no block looks
// like another.
std::string asciiText(std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

TEST(AsciiScanTest, ByteScansStopWhereAPlainLoopStops) {
  // Multibyte characters of two, three and four bytes, the lowest and the
  // highest byte outside ASCII, and the stops of plainAsciiEnd.
  const std::vector<std::string> inserts = {
      "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x80", "\xFF", "\"", "\\", "\n", "\t", "\x7F"};
  for (std::size_t size = 0; size <= 40; ++size) {
    const std::string plain = asciiText(size);
    for (std::size_t at = 0; at <= size && at <= 3; ++at) {
      EXPECT_EQ(asciiEnd(plain, at), size);
      EXPECT_EQ(quotedEnd(plain, at), size);
    }
    for (std::size_t position = 0; position < size; ++position) {
      for (const std::string& insert : inserts) {
        const std::string text = plain.substr(0, position) + insert + plain.substr(position);
        for (std::size_t at = 0; at <= position && at <= 3; ++at) {
          SCOPED_TRACE("size " + std::to_string(size) + ", at " + std::to_string(at) + ", stop at " +
                       std::to_string(position) + ": " + text);
          EXPECT_EQ(asciiEnd(text, at), expectedAsciiEnd(text, at));
          EXPECT_EQ(quotedEnd(text, at), expectedPlainEnd(text, at));
        }
      }
    }
  }
}

TEST(AsciiScanTest, UnitScanStopsWhereAPlainLoopStops) {
  const std::vector<std::u16string> inserts = {u"\u0080", u"\u00E9", u"\u0100", u"\u20AC", u"\U0001F600", u"\uFFFF"};
  for (std::size_t size = 0; size <= 24; ++size) {
    std::u16string plain;
    for (char c : asciiText(size)) plain += static_cast<char16_t>(c);
    EXPECT_EQ(asciiEnd(std::u16string_view(plain)), size);
    EXPECT_EQ(toUtf8(plain), asciiText(size));
    for (std::size_t position = 0; position < size; ++position) {
      for (const std::u16string& insert : inserts) {
        const std::u16string text = plain.substr(0, position) + insert + plain.substr(position);
        EXPECT_EQ(toUtf8(text), expectedUtf8(text)) << "size " << size << ", stop at " << position;
        for (std::size_t at = 0; at <= position && at <= 3; ++at) {
          SCOPED_TRACE("size " + std::to_string(size) + ", at " + std::to_string(at) + ", stop at " +
                       std::to_string(position));
          EXPECT_EQ(asciiEnd(std::u16string_view(text), at), expectedAsciiEnd(text, at));
        }
      }
    }
  }
}

}  // namespace
}  // namespace vesk::core
