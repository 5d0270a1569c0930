#pragma once
// Compact JSON, byte for byte: no white space between tokens; in strings and
// member names the quotation mark and the backslash escaped, the controls
// U+0008, U+0009, U+000A, U+000C and U+000D as \b \t \n \f \r, the other
// controls below U+0020 and every lone surrogate as \u and four upper-case
// hexadecimal digits; everything else (the solidus, non-ASCII) as it is.
// Numbers in the house's number text ("1.0E7", "0.001").

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/formats/format_token.hpp"

namespace vesk::formats {

class JsonWriter final : public TokenWriter {
 public:
  JsonWriter() = default;
  // Writes into the storage of `buffer` (whose text is dropped), so that a
  // caller that writes one document after another can hand the storage that
  // take() gave it back to the next writer.
  explicit JsonWriter(std::string buffer) noexcept : out_(std::move(buffer)) { out_.clear(); }

  void beginObject() override;
  void endObject() override;
  void beginArray() override;
  void endArray() override;
  void name(std::string_view text) override;
  // A member name given as UTF-16 units: the bytes name() writes for their UTF-8.
  void name(std::u16string_view text);
  void string(std::string_view text) override;
  void utf16String(std::u16string_view text) override;
  void boolean(bool value) override;
  void null() override;
  void number(std::int32_t value) override;
  void number(std::int64_t value) override;
  void number(float value) override;
  void number(double value) override;
  void numberText(std::string_view text) override;
  std::string take() override;

 private:
  void separate();
  bool comma();
  void open(char bracket);
  void quoted(std::string_view text);
  void quotedUtf16(std::u16string_view text, bool separator);

  // Room for `bytes` more bytes at the end of the text; valid until the next call.
  char* room(std::size_t bytes) {
    if (out_.size() - size_ < bytes) grow(bytes);
    return out_.data() + size_;
  }
  void grow(std::size_t bytes);
  void put(char byte) {
    *room(1) = byte;
    ++size_;
  }
  void put(std::string_view bytes);

  // The text written so far is out_[0, size_); out_ is kept longer, so that
  // tokens are stored without growing a string byte by byte.
  std::string out_;
  std::size_t size_ = 0;
  std::string number_;       // the text of one floating-point number
  std::vector<char> first_;  // per open container: no member or element written yet
  bool afterName_ = false;
};

}  // namespace vesk::formats
