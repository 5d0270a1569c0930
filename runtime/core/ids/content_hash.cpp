/*
 * Converts 32-byte digests to and from hexadecimal text, orders and hashes them, and computes new
 * ones through OpenSSL's EVP interface. Input of the wrong length or with a bad digit throws
 * before a ContentHash is built, so no partly filled value gets out. The hasher feeds the domain,
 * a fixed 12-byte header and the payload to one digest in that order, and hands the result to
 * ContentHash::of.
 */
#include "runtime/core/ids/content_hash.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/utf16.hpp"

namespace vesk::core::ids {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

int hexValue(unsigned char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The failure of the digit conversion, kept as the cause of the parse failure.
FailurePtr digitFailure(std::string_view text, std::size_t bytePos) {
  // Decoding starts at the offending byte and takes the whole code point, so the message shows the
  // character and not a fragment of its UTF-8 form.
  std::size_t pos = bytePos;
  const char32_t codePoint = decodeUtf8(text, pos);
  std::string shown;
  appendUtf8(shown, codePoint);
  return std::make_shared<NumberFormatFailure>("not a hexadecimal digit: \"" + shown +
                                               "\" = " + std::to_string(static_cast<std::uint32_t>(codePoint)));
}

// Shifting makes the result independent of the machine's byte order: 0x00000120 is written as 00
// 00 01 20.
void appendBigEndian(unsigned char* out, std::uint32_t value) noexcept {
  out[0] = static_cast<unsigned char>(value >> 24);
  out[1] = static_cast<unsigned char>(value >> 16);
  out[2] = static_cast<unsigned char>(value >> 8);
  out[3] = static_cast<unsigned char>(value);
}

struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
};

[[noreturn]] void digestUnavailable() {
  throw IllegalStateFailure("SHA-256 is unavailable",
                            std::make_shared<ForeignFailure>("the SHA-256 digest could not be initialised"));
}

}  // namespace

ContentHash ContentHash::of(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kSize) throw InvalidArgumentFailure("content hash must contain exactly 32 bytes");
  Bytes copy{};
  std::copy(bytes.begin(), bytes.end(), copy.begin());
  return ContentHash(copy);
}

ContentHash ContentHash::parse(std::string_view text) {
  // The length counts characters; a non-ASCII character among 64 of them makes
  // the byte length differ and is reported as a non-hexadecimal character below.
  if (utf16Length(text) != 2 * kSize) {
    throw InvalidArgumentFailure("content hash must contain exactly 64 hexadecimal characters");
  }
  Bytes bytes{};
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int value = hexValue(static_cast<unsigned char>(text[i]));
    // The index test keeps bytes[i / 2] inside the array, since 64 characters can take more than
    // 64 bytes. With 63 digits and a two-byte character, the byte at index 63 already gives -1 and
    // throws.
    if (value < 0 || i >= 2 * kSize) {
      throw InvalidArgumentFailure("content hash contains a non-hexadecimal character", digitFailure(text, i));
    }
    // An even position sets the high nibble and the odd one after it adds the low: "a7" gives
    // 0xa0, then 0xa7.
    if (i % 2 == 0) {
      bytes[i / 2] = static_cast<std::uint8_t>(value << 4);
    } else {
      bytes[i / 2] = static_cast<std::uint8_t>(bytes[i / 2] | value);
    }
  }
  return ContentHash(bytes);
}

std::string ContentHash::toString() const {
  std::string text;
  appendTo(text);
  return text;
}

void ContentHash::appendTo(std::string& out) const {
  out.reserve(out.size() + 2 * kSize);
  for (std::uint8_t byte : bytes_) {
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0f];
  }
}

int ContentHash::compareTo(const ContentHash& other) const noexcept {
  for (std::size_t i = 0; i < kSize; ++i) {
    if (bytes_[i] != other.bytes_[i]) return bytes_[i] < other.bytes_[i] ? -1 : 1;
  }
  return 0;
}

std::int32_t ContentHash::hashCode() const noexcept {
  // Wraps like the host's int arithmetic: computed unsigned, read back signed.
  std::uint32_t result = 1;
  for (std::uint8_t byte : bytes_) {
    // The byte is sign-extended before it is added, so 0xff counts as -1: as the first byte it
    // turns 1 into 31 - 1 = 30. Unsigned arithmetic is needed because signed overflow is
    // undefined.
    result = 31u * result + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(byte)));
  }
  return static_cast<std::int32_t>(result);
}

ContentHash ContentHasher::hash(std::string_view domain, const CoreIdentityVersion& version,
                                std::span<const std::uint8_t> payload) {
  for (char c : domain) {
    if (static_cast<unsigned char>(c) >= 0x80) throw InvalidArgumentFailure("content hash domain must be ASCII");
  }
  // The header holds the length in 4 bytes. A larger size would be cut off there, so it is refused
  // before the cast.
  if (payload.size() > 0xffffffffu) throw InvalidArgumentFailure("content hash payload is too large");

  unsigned char header[12];
  appendBigEndian(header, static_cast<std::uint32_t>(number(version.schema())));
  appendBigEndian(header + 4, static_cast<std::uint32_t>(number(version.semantics())));
  appendBigEndian(header + 8, static_cast<std::uint32_t>(payload.size()));

  // The algorithm is looked up once; each thread reuses one digest context,
  // which every initialisation resets, so the hasher can run on any thread.
  static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  thread_local std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
  // A failed fetch is not repeated: the static stays null, and later calls throw here too.
  if (!sha256 || !context || EVP_DigestInit_ex(context.get(), sha256, nullptr) != 1) digestUnavailable();

  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  // The order of the updates is part of the hash, so changing it changes every id made from it.
  // The length check ensures that the 32 bytes read below were written.
  if (EVP_DigestUpdate(context.get(), domain.data(), domain.size()) != 1 ||
      EVP_DigestUpdate(context.get(), header, sizeof header) != 1 ||
      EVP_DigestUpdate(context.get(), payload.data(), payload.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), digest, &digestLength) != 1 || digestLength != ContentHash::kSize) {
    throw IllegalStateFailure("SHA-256 digest failed");
  }
  return ContentHash::of(std::span<const std::uint8_t>(digest, ContentHash::kSize));
}

}  // namespace vesk::core::ids
