#pragma once
// Reads the canonical token stream back, refusing anything malformed: a
// token of the wrong kind, a length or count past the end of the input, a
// boolean byte other than 0 or 1, text that is not strict UTF-8. Every refusal
// is a CanonicalDecodingFailure whose message names the byte offset of the
// fault: where the offending token or production starts, or, for text that is
// not UTF-8, the first bad byte ("malformed canonical encoding at byte 17: ...").
// The reader never reads outside its input.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/encoding/canonical_writer.hpp"

namespace vesk::core::encoding {

VESK_FAILURE_KIND(CanonicalDecodingFailure, ::vesk::core::InvalidArgumentFailure, "java.lang.IllegalArgumentException");

class CanonicalReader {
 public:
  // `baseOffset` is added to every offset a message names, so that a reader
  // over a slice of a larger file reports offsets into the file.
  explicit CanonicalReader(std::span<const std::uint8_t> input, std::size_t baseOffset = 0) noexcept
      : input_(input), base_(baseOffset) {}

  // The offset of the next byte, counted from the start of the file.
  std::size_t offset() const noexcept { return base_ + pos_; }
  // The position of the next byte inside this reader's input.
  std::size_t position() const noexcept { return pos_; }
  std::size_t remaining() const noexcept { return input_.size() - pos_; }
  bool atEnd() const noexcept { return pos_ == input_.size(); }
  std::span<const std::uint8_t> input() const noexcept { return input_; }
  std::size_t baseOffset() const noexcept { return base_; }

  // The tag of the next token, without consuming it; fails at the end.
  TokenTag peekTag() const {
    if (pos_ < input_.size() && input_[pos_] >= 1 && input_[pos_] <= 6) return static_cast<TokenTag>(input_[pos_]);
    failPeek();
  }

  std::string_view readSymbol();
  // A symbol that must be `expected`; `what` names the production.
  void expectSymbol(std::string_view expected, std::string_view what);
  bool readBoolean() {
    if (remaining() >= 2 && input_[pos_] == static_cast<std::uint8_t>(TokenTag::BOOLEAN) && input_[pos_ + 1] <= 1) {
      const bool value = input_[pos_ + 1] == 1;
      pos_ += 2;
      return value;
    }
    return readBooleanChecked();
  }
  std::int32_t readInt() {
    if (remaining() >= 5 && input_[pos_] == static_cast<std::uint8_t>(TokenTag::INT32)) {
      const std::uint32_t value = word(pos_ + 1);
      pos_ += 5;
      return static_cast<std::int32_t>(value);
    }
    return readIntChecked();
  }
  std::int64_t readLong();
  // A string token, checked to be strict UTF-8.
  std::string readString();
  std::string_view readStringView();
  std::span<const std::uint8_t> readBytes();
  // A list count: an int32 that is not negative and not larger than the bytes
  // left (every element takes at least one byte).
  std::int32_t readCount();
  // Fails unless the input is used up.
  void expectEnd(std::string_view what) const;

  // Moves to `position` (inside the input), as after a skipped production.
  void seek(std::size_t position) noexcept { pos_ = position; }

  [[noreturn]] void failAt(std::size_t offset, const std::string& message, FailurePtr cause = nullptr) const;

  // The text of a symbol or string for a message: printable ASCII as it is,
  // anything else as \xNN, at most 48 bytes.
  static std::string shown(std::string_view text);

 private:
  std::string_view readText(TokenTag tag, std::string_view what);
  // The fast paths above handle well-formed tokens inline; these read the
  // same tokens with every check and report what is wrong.
  [[noreturn]] void failPeek() const;
  bool readBooleanChecked();
  std::int32_t readIntChecked();
  void expectTag(TokenTag tag, std::string_view what) const {
    if (pos_ < input_.size() && input_[pos_] == static_cast<std::uint8_t>(tag)) return;
    expectTagChecked(tag, what);
  }
  void expectTagChecked(TokenTag tag, std::string_view what) const;
  std::uint32_t word(std::size_t at) const noexcept {
    const std::uint8_t* p = input_.data() + at;
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
  }
  void need(std::size_t bytes, std::size_t tokenStart) const;

  std::span<const std::uint8_t> input_;
  std::size_t base_;
  std::size_t pos_ = 0;
};

std::string_view tokenName(TokenTag tag) noexcept;

}  // namespace vesk::core::encoding
