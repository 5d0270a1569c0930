#pragma once
// The token contract shared by the JSON and YAML readers and writers. The
// mapper engine walks a document one token at a time through TokenReader and
// writes one through TokenWriter, the same way for both formats.
//
// Texts are UTF-8 in the house's generalised form: a lone surrogate is kept
// as its three-byte encoding, so every text stands for exactly one UTF-16
// string. Readers report their own stream failures (syntax, the stream
// limits) as FormatFailure at the path "$"; the structural checks that need a
// path (depth of a value, element counts, string lengths of values) are the
// engine's.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace vesk::formats {

enum class TokenKind : std::uint8_t {
  StartObject,
  EndObject,
  StartArray,
  EndArray,
  FieldName,
  ValueString,
  ValueNumberInt,
  ValueNumberFloat,
  ValueTrue,
  ValueFalse,
  ValueNull,
  ValueEmbeddedObject,
  NotAvailable,
};

// The kind's name as messages use it: "start_object", "value_number_int", ...
std::string_view tokenKindName(TokenKind kind) noexcept;

// The stream limits of both formats.
inline constexpr std::size_t kMaxDocumentBytes = 8388608;
inline constexpr int kMaxNestingDepth = 128;
inline constexpr std::size_t kMaxNumberLength = 1000;
inline constexpr std::size_t kMaxStringUnits = 1048576;
inline constexpr std::size_t kMaxYamlCodePoints = 3145728;

// A position in the input: zero-based offset, one-based line and column.
struct Location {
  std::int32_t offset = 0;
  std::int32_t line = 1;
  std::int32_t column = 1;
  friend bool operator==(const Location&, const Location&) = default;
};

// A failure of a reader or writer: the code suffix ("SYNTAX", "LIMIT",
// "WRITE"), the message, the path and the location. The engine prefixes the
// suffix with its format's code prefix.
class FormatFailure : public std::runtime_error {
 public:
  FormatFailure(std::string suffix, const std::string& message, Location location = {}, std::string path = "$")
      : std::runtime_error(message), suffix_(std::move(suffix)), path_(std::move(path)), location_(location) {}

  const std::string& suffix() const noexcept { return suffix_; }
  std::string message() const { return what(); }
  const std::string& path() const noexcept { return path_; }
  const Location& location() const noexcept { return location_; }

 private:
  std::string suffix_;
  std::string path_;
  Location location_;
};

// A document read one token at a time. next() advances and answers false at
// the end of the document; it throws FormatFailure for malformed input, for a
// stream limit, for an empty document ("expected a JSON value") and for a
// second document after the first. The accessors describe the current token.
class TokenReader {
 public:
  virtual ~TokenReader() = default;
  virtual bool next() = 0;
  virtual TokenKind kind() const noexcept = 0;
  // Member names and strings: the text; numbers: the text as written;
  // literals: their text. Valid until the next call of next().
  virtual std::string_view text() const noexcept = 0;
  // The UTF-16 length of text(), for the engine's string checks.
  virtual std::size_t textUtf16Length() const noexcept = 0;
  // Where the current token starts.
  virtual Location location() const noexcept = 0;
  // True when the token is an alias or carries an anchor or an explicit tag
  // (YAML only); the engine refuses these at the token's path.
  virtual bool hasNativeMetadata() const noexcept { return false; }
};

// A document written one token at a time. A member name comes before each
// object member; numbers are written in the house's number text. Opening a
// container while 128 are open throws FormatFailure "WRITE".
class TokenWriter {
 public:
  virtual ~TokenWriter() = default;
  virtual void beginObject() = 0;
  virtual void endObject() = 0;
  virtual void beginArray() = 0;
  virtual void endArray() = 0;
  virtual void name(std::string_view text) = 0;
  virtual void string(std::string_view text) = 0;
  // A string given as UTF-16 units (a guest text); lone surrogates are kept.
  virtual void utf16String(std::u16string_view text);
  virtual void boolean(bool value) = 0;
  virtual void null() = 0;
  virtual void number(std::int32_t value) = 0;
  virtual void number(std::int64_t value) = 0;
  virtual void number(float value) = 0;
  virtual void number(double value) = 0;
  // A number given as text that a reader produced (copied as it is).
  virtual void numberText(std::string_view text) = 0;
  // The finished document.
  virtual std::string take() = 0;
};

// The UTF-16 length of a UTF-8 text in generalised form.
std::size_t utf16Units(std::string_view utf8) noexcept;

// The bytes a reader is given for a guest text: its UTF-8 with every lone
// surrogate (generalised form) turned into '?', since UTF-8 cannot hold one.
// The byte limit applies to this form.
std::string documentBytes(std::string_view text);
// The same bytes straight from the UTF-16 units of a guest text.
std::string documentBytes(std::u16string_view text);
// The same into `out`, whose storage is written into again.
void documentBytes(std::u16string_view text, std::string& out);

}  // namespace vesk::formats
