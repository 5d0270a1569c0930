/*
 * Appends tokens to one growable buffer. Each write asks room() for space, fills it, and only then
 * advances size_, which marks the end of the real bytes; whatever lies behind it in buffer_ is
 * slack. Symbols, strings and byte runs share putText. The slack is cut off when the result is
 * read through bytes() or moved out by takeBytes().
 */
#include "runtime/core/encoding/canonical_writer.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "runtime/core/base/utf16.hpp"

namespace vesk::core::encoding {

std::span<const std::uint8_t> CanonicalWriter::encodeUtf8(std::string_view value) {
  if (!isWellFormedUtf8(value)) {
    // A host encoder reports the one unmappable unit it stopped at.
    throw InvalidArgumentFailure("value is not valid Unicode",
                                 std::make_shared<MalformedInputFailure>("Input length = 1"));
  }
  return {reinterpret_cast<const std::uint8_t*>(value.data()), value.size()};
}

namespace {

inline void storeWord(std::uint8_t* out, std::uint32_t value) noexcept {
  out[0] = static_cast<std::uint8_t>(value >> 24);
  out[1] = static_cast<std::uint8_t>(value >> 16);
  out[2] = static_cast<std::uint8_t>(value >> 8);
  out[3] = static_cast<std::uint8_t>(value);
}

}  // namespace

// Resizes at least to the capacity already reserved, so the first write into a fresh writer fills
// its reservation without reallocating; later the size at least doubles. A full buffer of 32 bytes
// that needs 5 more grows to 64 or more.
void CanonicalWriter::grow(std::size_t n) {
  const std::size_t wanted = size_ + n;
  buffer_.resize(std::max({wanted, buffer_.capacity(), 2 * buffer_.size()}));
}

// Shrinking keeps the capacity, so writing can go on afterwards. The next write may bring slack
// back or move the storage, so fetch the bytes again after it.
const std::vector<std::uint8_t>& CanonicalWriter::bytes() const {
  buffer_.resize(size_);
  return buffer_;
}

// The text "hi" as a string becomes 05 00 00 00 02 68 69. `text` must not view this writer's own
// buffer, because room() may move it before the copy; repeat() serves that case.
void CanonicalWriter::putText(std::uint8_t tag, std::string_view text) {
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw InvalidArgumentFailure("token payload exceeds the 4-byte length limit");
  }
  std::uint8_t* out = room(5 + text.size());
  out[0] = tag;
  storeWord(out + 1, static_cast<std::uint32_t>(text.size()));
  if (!text.empty()) std::memcpy(out + 5, text.data(), text.size());
  size_ += 5 + text.size();
}

CanonicalWriter& CanonicalWriter::writeTag(std::string_view symbol) {
  encodeUtf8(symbol);
  putText(static_cast<std::uint8_t>(TokenTag::SYMBOL), symbol);
  return *this;
}

CanonicalWriter& CanonicalWriter::writeKnownTag(std::string_view asciiSymbol) {
  putText(static_cast<std::uint8_t>(TokenTag::SYMBOL), asciiSymbol);
  return *this;
}

CanonicalWriter& CanonicalWriter::writeString(std::string_view value) {
  encodeUtf8(value);
  putText(static_cast<std::uint8_t>(TokenTag::STRING), value);
  return *this;
}

CanonicalWriter& CanonicalWriter::writeBoolean(bool value) {
  std::uint8_t* out = room(2);
  out[0] = static_cast<std::uint8_t>(TokenTag::BOOLEAN);
  out[1] = value ? 1 : 0;
  size_ += 2;
  return *this;
}

CanonicalWriter& CanonicalWriter::writeInt(std::int32_t value) {
  std::uint8_t* out = room(5);
  out[0] = static_cast<std::uint8_t>(TokenTag::INT32);
  storeWord(out + 1, static_cast<std::uint32_t>(value));
  size_ += 5;
  return *this;
}

CanonicalWriter& CanonicalWriter::writeLong(std::int64_t value) {
  const auto bits = static_cast<std::uint64_t>(value);
  std::uint8_t* out = room(9);
  out[0] = static_cast<std::uint8_t>(TokenTag::INT64);
  storeWord(out + 1, static_cast<std::uint32_t>(bits >> 32));
  storeWord(out + 5, static_cast<std::uint32_t>(bits));
  size_ += 9;
  return *this;
}

CanonicalWriter& CanonicalWriter::writeBytes(std::span<const std::uint8_t> bytes) {
  return writeLengthPrefixed(static_cast<std::uint8_t>(TokenTag::BYTES), bytes);
}

CanonicalWriter& CanonicalWriter::writeLengthPrefixed(std::uint8_t tag, std::span<const std::uint8_t> bytes) {
  putText(tag, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return *this;
}

CanonicalWriter& CanonicalWriter::writeIntPayload(std::int32_t value) {
  storeWord(room(4), static_cast<std::uint32_t>(value));
  size_ += 4;
  return *this;
}

CanonicalWriter& CanonicalWriter::writeRaw(std::span<const std::uint8_t> tokens) {
  if (!tokens.empty()) std::memcpy(room(tokens.size()), tokens.data(), tokens.size());
  size_ += tokens.size();
  return *this;
}

CanonicalWriter& CanonicalWriter::repeat(std::size_t offset, std::size_t length) {
  // Testing the offset first keeps size_ - offset from wrapping, and no sum can overflow. With 20
  // bytes written, offset 15 and length 6 fail, as only 5 remain. The limit is size_, so slack is
  // never copied.
  if (offset > size_ || length > size_ - offset) throw IndexOutOfRangeFailure("repeated bytes lie outside the buffer");
  std::uint8_t* out = room(length);  // may move the buffer: copy from it afterwards
  std::memcpy(out, buffer_.data() + offset, length);
  size_ += length;
  return *this;
}

// Resetting size_ together with the buffer keeps the two in step, so the writer can be used again.
std::vector<std::uint8_t> CanonicalWriter::takeBytes() noexcept {
  buffer_.resize(size_);
  std::vector<std::uint8_t> out = std::move(buffer_);
  buffer_.clear();
  size_ = 0;
  return out;
}

}  // namespace vesk::core::encoding
