#pragma once
// A YAML document read as the same tokens as JSON: a mapping is an object
// whose keys are member names (the key's scalar text), a sequence an array.
// Plain scalars are typed by resolvePlainScalar; quoted and block scalars are
// strings. Aliases, anchors and explicit tags are reported through
// hasNativeMetadata (an alias reads as a string holding its name), so that
// the engine can refuse them at their path.
//
// Locations are the parser's marks: the offset in code points, line and
// column from 1. One document only; an empty stream is "expected a YAML
// value"; more than 128 open mappings and sequences, or a document over
// kMaxDocumentBytes bytes, is "LIMIT"; over kMaxYamlCodePoints code points,
// or malformed input, is "SYNTAX".

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/formats/format_token.hpp"

namespace vesk::formats {

// The kind of a plain (unquoted, untagged) scalar, by YAML 1.1's forms:
// ValueNull for "", "~" and null; ValueTrue and ValueFalse for
// y/yes/on/true and n/no/off/false (lower, capitalised or upper case);
// ValueNumberInt for decimal, 0x, 0o/0 and 0b integers; ValueNumberFloat for
// decimal fractions and exponents, .inf and .nan; else ValueString.
TokenKind resolvePlainScalar(std::string_view text) noexcept;

class YamlReader final : public TokenReader {
 public:
  // Throws FormatFailure for an input over the byte or code point limit;
  // nothing is read then. The input must outlive the reader.
  explicit YamlReader(std::string_view input);
  ~YamlReader() override;
  YamlReader(const YamlReader&) = delete;
  YamlReader& operator=(const YamlReader&) = delete;

  bool next() override;
  TokenKind kind() const noexcept override { return kind_; }
  std::string_view text() const noexcept override { return text_; }
  std::size_t textUtf16Length() const noexcept override { return utf16Units(text_); }
  Location location() const noexcept override { return location_; }
  bool hasNativeMetadata() const noexcept override { return metadata_; }

 private:
  struct Parser;
  struct Frame {
    bool mapping;
    bool expectKey;
  };

  void valueDone() noexcept;

  std::unique_ptr<Parser> parser_;
  std::vector<Frame> frames_;
  int documents_ = 0;
  bool finished_ = false;
  TokenKind kind_ = TokenKind::NotAvailable;
  std::string text_;
  Location location_;
  bool metadata_ = false;
};

}  // namespace vesk::formats
