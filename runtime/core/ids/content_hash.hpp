#pragma once
// Content hashes: the SHA-256 digests that name definition groups and run-time
// identities, and the hasher that makes them under a domain and an identity
// version.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/ids/identity_version.hpp"

namespace vesk::core::ids {

// Exactly 32 bytes, owned by the value. Equal bytes make equal hashes; the
// order compares the bytes as unsigned values, first difference deciding.
class ContentHash {
 public:
  static constexpr std::size_t kSize = 32;
  using Bytes = std::array<std::uint8_t, kSize>;

  explicit ContentHash(const Bytes& bytes) noexcept : bytes_(bytes) {}

  // A copy of `bytes`; fails with "content hash must contain exactly 32 bytes"
  // for any other length.
  static ContentHash of(std::span<const std::uint8_t> bytes);
  // The hash written as 64 hexadecimal digits of either case, high nibble first.
  static ContentHash parse(std::string_view text);

  const Bytes& bytes() const noexcept { return bytes_; }
  // A copy of the bytes, for callers that keep or change them.
  std::vector<std::uint8_t> toByteVector() const { return {bytes_.begin(), bytes_.end()}; }

  // The 64 lower-case hexadecimal digits, in byte order.
  std::string toString() const;
  // Appends the 64 digits to `out` without a temporary.
  void appendTo(std::string& out) const;

  // Negative, zero or positive; bytes compare as 0..255.
  int compareTo(const ContentHash& other) const noexcept;
  bool operator==(const ContentHash& other) const noexcept = default;
  bool operator<(const ContentHash& other) const noexcept { return compareTo(other) < 0; }

  // The 31-based polynomial over the signed byte values, starting from 1.
  std::int32_t hashCode() const noexcept;
  // The key hash for maps. A digest is already well spread, so its four words
  // are folded (all 32 bytes take part, so ids made up in tests that differ in
  // one byte still spread) and mixed once; no loop over the bytes.
  std::size_t hash() const noexcept {
    std::uint64_t words[4];
    std::memcpy(words, bytes_.data(), sizeof words);
    std::uint64_t value = words[0] ^ (words[1] * 0x9e3779b97f4a7c15ULL) ^ ((words[2] << 29) | (words[2] >> 35)) ^
                          ((words[3] << 47) | (words[3] >> 17));
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    return static_cast<std::size_t>(value);
  }

 private:
  Bytes bytes_;
};

// SHA-256 over: the domain's ASCII bytes (as given: the domains in use end with
// one NUL character, which is part of the text and hashed as the byte 0), the
// schema number, the semantics number and the payload length (each 4 bytes,
// big-endian), then the payload.
class ContentHasher {
 public:
  ContentHasher() = delete;

  // Fails with "content hash domain must be ASCII" for a non-ASCII domain, and
  // with the illegal-state "SHA-256 is unavailable" when the digest cannot be had.
  static ContentHash hash(std::string_view domain, const CoreIdentityVersion& version,
                          std::span<const std::uint8_t> payload);
};

}  // namespace vesk::core::ids

template <>
struct std::hash<vesk::core::ids::ContentHash> {
  std::size_t operator()(const vesk::core::ids::ContentHash& value) const noexcept { return value.hash(); }
};
