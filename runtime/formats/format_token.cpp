#include "runtime/formats/format_token.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/core/base/ascii.hpp"
#include "runtime/core/base/utf16.hpp"

namespace vesk::formats {

std::string_view tokenKindName(TokenKind kind) noexcept {
  switch (kind) {
    case TokenKind::StartObject: return "start_object";
    case TokenKind::EndObject: return "end_object";
    case TokenKind::StartArray: return "start_array";
    case TokenKind::EndArray: return "end_array";
    case TokenKind::FieldName: return "field_name";
    case TokenKind::ValueString: return "value_string";
    case TokenKind::ValueNumberInt: return "value_number_int";
    case TokenKind::ValueNumberFloat: return "value_number_float";
    case TokenKind::ValueTrue: return "value_true";
    case TokenKind::ValueFalse: return "value_false";
    case TokenKind::ValueNull: return "value_null";
    case TokenKind::ValueEmbeddedObject: return "value_embedded_object";
    case TokenKind::NotAvailable: return "not_available";
  }
  return "not_available";
}

void TokenWriter::utf16String(std::u16string_view text) { string(core::toUtf8(text)); }

std::size_t utf16Units(std::string_view utf8) noexcept {
  // Every byte that is not a continuation starts one unit; a four-byte
  // sequence (F0..F4) stands for a surrogate pair. Runs of ASCII go in
  // blocks.
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t size = utf8.size();
  std::size_t units = 0;
  std::size_t pos = 0;
  while (pos < size) {
    const std::size_t ascii = core::asciiEnd(utf8, pos);
    units += ascii - pos;
    pos = ascii;
    if (pos == size) break;
    const unsigned char byte = bytes[pos++];
    units += (byte & 0xC0) != 0x80;
    units += byte >= 0xF0;
  }
  return units;
}

std::string documentBytes(std::string_view text) {
  std::string out(text);
  // A surrogate's generalised form is ED A0..BF xx; ED 80..9F starts U+D000..U+D7FF.
  for (std::size_t pos = out.find('\xED'); pos != std::string::npos; pos = out.find('\xED', pos)) {
    const bool surrogate = pos + 2 < out.size() && (static_cast<unsigned char>(out[pos + 1]) & 0xE0) == 0xA0 &&
                           (static_cast<unsigned char>(out[pos + 2]) & 0xC0) == 0x80;
    if (surrogate) out.replace(pos, 3, "?");
    pos += 1;
  }
  return out;
}

namespace {

// Copies `count` ASCII units into as many bytes.
void narrowAscii(const char16_t* units, std::size_t count, char* to) noexcept {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= count; i += 16) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(low, high));
  }
#endif
  for (; i < count; ++i) to[i] = static_cast<char>(units[i]);
}

// Converts `text` as documentBytes does. Without kWrite it only counts the
// bytes (`at` is unused), so that the text is then written once into storage
// of its own size.
template <bool kWrite>
std::size_t convertDocument(std::u16string_view text, char* at) noexcept {
  const std::size_t size = text.size();
  std::size_t length = 0;
  const auto put = [&](unsigned value) {
    if constexpr (kWrite) at[length] = static_cast<char>(value);
    ++length;
  };
  for (std::size_t pos = 0; pos < size;) {
    const std::size_t ascii = core::asciiEnd(text, pos);
    if constexpr (kWrite) narrowAscii(text.data() + pos, ascii - pos, at + length);
    length += ascii - pos;
    pos = ascii;
    if (pos == size) break;
    const char16_t unit = text[pos++];
    if (unit < 0x800) {
      put(0xC0 | (unit >> 6));
      put(0x80 | (unit & 0x3F));
    } else if (!core::isSurrogate(unit)) {
      put(0xE0 | (unit >> 12));
      put(0x80 | ((unit >> 6) & 0x3F));
      put(0x80 | (unit & 0x3F));
    } else if (core::isHighSurrogate(unit) && pos < size && core::isLowSurrogate(text[pos])) {
      const char32_t codePoint = core::joinSurrogates(unit, text[pos++]);
      put(0xF0 | (codePoint >> 18));
      put(0x80 | ((codePoint >> 12) & 0x3F));
      put(0x80 | ((codePoint >> 6) & 0x3F));
      put(0x80 | (codePoint & 0x3F));
    } else {
      put('?');
    }
  }
  return length;
}

}  // namespace

std::string documentBytes(std::u16string_view text) {
  std::string out;
  documentBytes(text, out);
  return out;
}

void documentBytes(std::u16string_view text, std::string& out) {
  // Only bytes beyond the old length are filled before they are written.
  out.resize(convertDocument<false>(text, nullptr));
  convertDocument<true>(text, out.data());
}

}  // namespace vesk::formats
