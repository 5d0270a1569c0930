#pragma once
// Bytes from outside (answers, log files) decoded into well-formed UTF-8 text.

#include <string>
#include <string_view>

namespace qorvex::runtime {

// UTF-8 with every malformed sequence (surrogates included) replaced by U+FFFD.
std::string decodeUtf8Lossy(std::string_view bytes);

// ISO-8859-1: every byte is the code point of the same number.
std::string decodeLatin1(std::string_view bytes);

// US-ASCII: bytes above 0x7F become U+FFFD.
std::string decodeAscii(std::string_view bytes);

}  // namespace qorvex::runtime
