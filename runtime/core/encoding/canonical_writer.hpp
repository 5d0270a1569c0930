#pragma once
// The canonical token stream: a flat sequence of typed tokens with big-endian
// numbers and UTF-8 text, with no header, trailer or separator. Every token is
// one tag byte followed by its payload:
//
//   1 symbol   4-byte big-endian byte count, then that many bytes of UTF-8
//   2 boolean  one byte, 1 or 0
//   3 int32    4 bytes, big-endian two's complement
//   4 int64    8 bytes, big-endian two's complement
//   5 string   as a symbol; symbols carry the grammar's vocabulary, strings data
//   6 bytes    4-byte big-endian count, then the raw bytes
//
// A 64-bit floating-point value travels as an int64 holding its IEEE-754 bit
// pattern, NaN payloads included.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "runtime/core/base/failure.hpp"

namespace vesk::core::encoding {

enum class TokenTag : std::uint8_t { SYMBOL = 1, BOOLEAN = 2, INT32 = 3, INT64 = 4, STRING = 5, BYTES = 6 };

// The encoding error kept as the cause of "value is not valid Unicode".
VESK_FAILURE_KIND(MalformedInputFailure, ::vesk::core::IoFailure, "java.nio.charset.MalformedInputException");

// Writes tokens into a growable buffer of its own. A writer belongs to one
// encoding at a time. Every write returns the writer, so calls chain.
class CanonicalWriter {
 public:
  explicit CanonicalWriter(std::size_t initialCapacity = 32) { buffer_.reserve(initialCapacity); }

  // Text is checked before anything is written: a failing symbol or string
  // leaves the buffer as it was.
  CanonicalWriter& writeTag(std::string_view symbol);
  CanonicalWriter& writeString(std::string_view value);
  CanonicalWriter& writeBoolean(bool value);
  CanonicalWriter& writeInt(std::int32_t value);
  CanonicalWriter& writeLong(std::int64_t value);
  // A bytes token (tag 6).
  CanonicalWriter& writeBytes(std::span<const std::uint8_t> bytes);
  // The tag byte, the 4-byte length, then the bytes unchanged.
  CanonicalWriter& writeLengthPrefixed(std::uint8_t tag, std::span<const std::uint8_t> bytes);
  // The 4 bytes of `value`, most significant first, with no tag.
  CanonicalWriter& writeIntPayload(std::int32_t value);

  // A symbol from the grammar's own vocabulary: ASCII known at compile time,
  // so the Unicode check is skipped.
  CanonicalWriter& writeKnownTag(std::string_view asciiSymbol);
  // Bytes that already form whole tokens (a cached encoding), appended unchanged.
  CanonicalWriter& writeRaw(std::span<const std::uint8_t> tokens);
  // Appends again the `length` bytes written at `offset` (a repeated value).
  CanonicalWriter& repeat(std::size_t offset, std::size_t length);

  // The strict UTF-8 bytes of `value`: the text itself, once checked. Text is
  // held as UTF-8 with lone surrogates in their three-byte form; such a
  // surrogate, or any byte sequence that is not well-formed UTF-8 (overlong
  // forms, code points above U+10FFFF, stray continuation bytes), fails with
  // an invalid-argument failure "value is not valid Unicode" whose cause is a
  // MalformedInputFailure.
  static std::span<const std::uint8_t> encodeUtf8(std::string_view value);

  // The bytes written so far.
  const std::vector<std::uint8_t>& bytes() const;
  std::size_t size() const noexcept { return size_; }
  // Hands the finished bytes out, leaving the writer empty.
  std::vector<std::uint8_t> takeBytes() noexcept;

 private:
  // Space for `n` more bytes at the end; the caller fills it and adds to size_.
  std::uint8_t* room(std::size_t n) {
    if (buffer_.size() - size_ < n) grow(n);
    return buffer_.data() + size_;
  }
  void grow(std::size_t n);
  void putText(std::uint8_t tag, std::string_view text);

  // Holds size_ bytes of tokens followed by slack; bytes() trims the slack.
  mutable std::vector<std::uint8_t> buffer_;
  std::size_t size_ = 0;
};

}  // namespace vesk::core::encoding
