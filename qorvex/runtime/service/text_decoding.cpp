#include "qorvex/runtime/service/text_decoding.hpp"

#include "runtime/core/base/utf16.hpp"

namespace qorvex::runtime {

std::string decodeUtf8Lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    char32_t code = vesk::core::decodeUtf8(bytes, i);
    if (vesk::core::isSurrogate(code)) code = 0xFFFD;
    vesk::core::appendUtf8(out, code);
  }
  return out;
}

std::string decodeLatin1(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) vesk::core::appendUtf8(out, c);
  return out;
}

std::string decodeAscii(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) vesk::core::appendUtf8(out, c < 0x80 ? c : 0xFFFD);
  return out;
}

}  // namespace qorvex::runtime
