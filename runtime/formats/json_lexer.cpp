/*
 * Turns JSON text into tokens with a state machine that checks the grammar as it goes. Each call
 * of next() skips white space, notes where the token starts and acts on state_, which says what
 * may come next; ':' and ',' only move the state and loop on. The read functions set kind_, text_
 * and textUnits_ together, open() and close() keep the stack objects_, and afterValue() picks the
 * next state once a value is complete. Bad input leaves as a FormatFailure, in most cases with the
 * place where it was found.
 */
#include "runtime/formats/json_lexer.hpp"

#include <cstdio>

#include "runtime/core/base/ascii.hpp"
#include "runtime/core/base/utf16.hpp"

namespace vesk::formats {
namespace {

std::string describe(std::string_view input, std::size_t pos) {
  if (pos >= input.size()) return "end of input";
  // Without the cast a byte from 0x80 up could be negative and print sign-extended.
  const auto byte = static_cast<unsigned char>(input[pos]);
  char text[32];
  if (byte >= 0x20 && byte < 0x7F) {
    std::snprintf(text, sizeof text, "character '%c'", static_cast<char>(byte));
  } else {
    std::snprintf(text, sizeof text, "byte 0x%02X", byte);
  }
  return text;
}

int hexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The unit of the four hexadecimal digits at `pos`, or -1.
long hexUnit(std::string_view input, std::size_t pos) noexcept {
  if (pos + 4 > input.size()) return -1;
  long unit = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const int digit = hexValue(input[pos + i]);
    if (digit < 0) return -1;
    // Digits come highest first: "00e9" goes 0, 0, 14, then 14 * 16 + 9 = 233.
    unit = unit * 16 + digit;
  }
  return unit;
}

bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

}  // namespace

JsonLexer::JsonLexer(std::string_view input) : input_(input) {
  if (input.size() > kMaxDocumentBytes) throw FormatFailure("LIMIT", "JSON input exceeds the byte limit");
}

// In "[1,\n  x]" the x is byte 6 and its line starts at byte 4, which gives column 6 - 4 + 1 = 3.
Location JsonLexer::here() const noexcept {
  return {static_cast<std::int32_t>(pos_), static_cast<std::int32_t>(line_),
          static_cast<std::int32_t>(pos_ - lineStart_ + 1)};
}

void JsonLexer::syntax(const std::string& message) const { throw FormatFailure("SYNTAX", message, here()); }

// Describes the byte at pos_, so callers first move pos_ to the byte they refuse.
void JsonLexer::unexpected(std::string_view where) const {
  syntax("unexpected " + describe(input_, pos_) + " " + std::string(where));
}

// A CR LF pair is one line break: its CR only advances and the LF ends the line. A CR without an
// LF after it ends the line itself.
void JsonLexer::skipWhitespace() noexcept {
  while (pos_ < input_.size()) {
    const char c = input_[pos_];
    if (c == ' ' || c == '\t') {
      ++pos_;
    } else if (c == '\n' || (c == '\r' && (pos_ + 1 >= input_.size() || input_[pos_ + 1] != '\n'))) {
      ++pos_;
      ++line_;
      lineStart_ = pos_;
    } else if (c == '\r') {
      ++pos_;
    } else {
      return;
    }
  }
}

bool JsonLexer::next() {
  for (;;) {
    // Compact text has no white space between tokens: one test then.
    if (pos_ >= input_.size() || static_cast<unsigned char>(input_[pos_]) <= ' ') skipWhitespace();
    // Taken again after a ':' or ',', so the location is the token's own first byte and not that
    // of the separator.
    tokenLocation_ = here();
    switch (state_) {
      case State::Root:
        if (pos_ >= input_.size()) throw FormatFailure("SYNTAX", "expected a JSON value");
        readValue();
        return true;
      case State::Value: readValue(); return true;
      // ']' is accepted here but not in State::Value, the state after a ','; that is what refuses
      // "[1,]".
      case State::FirstElement:
        if (pos_ < input_.size() && input_[pos_] == ']') {
          close(TokenKind::EndArray);
          return true;
        }
        readValue();
        return true;
      case State::FirstMember:
        if (pos_ < input_.size() && input_[pos_] == '}') {
          close(TokenKind::EndObject);
          return true;
        }
        [[fallthrough]];
      case State::Member:
        if (pos_ >= input_.size() || input_[pos_] != '"')
          unexpected("where a member name in double quotes was expected");
        readString(true);
        state_ = State::AfterName;
        return true;
      case State::AfterName:
        if (pos_ >= input_.size() || input_[pos_] != ':') unexpected("where ':' was expected after a member name");
        ++pos_;
        state_ = State::Value;
        continue;
      case State::AfterValue: {
        // afterValue() enters this state only while a container is open, so back() has an element.
        const bool object = objects_.back() != 0;
        // At the end of input '\0' matches neither test below, and unexpected() then reports the
        // end.
        const char c = pos_ < input_.size() ? input_[pos_] : '\0';
        if (c == ',') {
          ++pos_;
          state_ = object ? State::Member : State::Value;
          continue;
        }
        if (c == (object ? '}' : ']')) {
          close(object ? TokenKind::EndObject : TokenKind::EndArray);
          return true;
        }
        unexpected(object ? "where ',' or '}' was expected" : "where ',' or ']' was expected");
      }
      case State::Done: {
        if (pos_ >= input_.size()) {
          state_ = State::End;
          return false;
        }
        const char c = input_[pos_];
        // Only one token of the second value is read: "1 [x" fails at the '[' as a second
        // document, before the x is seen.
        if (c == '{' || c == '[' || c == '"' || c == '-' || isDigit(c) || c == 't' || c == 'f' || c == 'n') {
          readValue();  // a malformed second value is reported as such
          throw FormatFailure("SYNTAX", "multiple JSON documents are not allowed");
        }
        unexpected("after the JSON value");
      }
      // Further calls keep returning false; kind_ and text_ still hold the last token.
      case State::End: return false;
    }
  }
}

void JsonLexer::afterValue() noexcept { state_ = objects_.empty() ? State::Done : State::AfterValue; }

void JsonLexer::open(TokenKind kind, bool object) {
  // Checked before anything changes: 128 containers may be open, and the 129th is refused at its
  // bracket.
  if (objects_.size() >= static_cast<std::size_t>(kMaxNestingDepth)) {
    throw FormatFailure("LIMIT", "JSON nesting depth exceeds the maximum of 128", here());
  }
  ++pos_;
  objects_.push_back(object ? 1 : 0);
  kind_ = kind;
  text_ = {};
  textUnits_ = 0;
  state_ = object ? State::FirstMember : State::FirstElement;
}

void JsonLexer::close(TokenKind kind) {
  ++pos_;
  // Popped before afterValue(), which must see the enclosing container, or none after the
  // outermost.
  objects_.pop_back();
  kind_ = kind;
  text_ = {};
  textUnits_ = 0;
  afterValue();
}

void JsonLexer::readValue() {
  const char c = pos_ < input_.size() ? input_[pos_] : '\0';
  switch (c) {
    // An opened container is not yet a complete value, so brackets return without afterValue();
    // close() calls it later.
    case '{': open(TokenKind::StartObject, true); return;
    case '[': open(TokenKind::StartArray, false); return;
    case '"': readString(false); break;
    case 't': readLiteral("true", TokenKind::ValueTrue); break;
    case 'f': readLiteral("false", TokenKind::ValueFalse); break;
    case 'n': readLiteral("null", TokenKind::ValueNull); break;
    default:
      if (c != '-' && !isDigit(c)) unexpected("where a JSON value was expected");
      readNumber();
      break;
  }
  afterValue();
}

void JsonLexer::readLiteral(std::string_view word, TokenKind kind) {
  // substr() stops at the end of input, so a cut-off word compares unequal. Only the word's own
  // length is compared: the x of "truex" is left for the next call to refuse.
  if (input_.substr(pos_, word.size()) != word) {
    // Steps over the letters that match, so that the message names the first wrong byte: the 'i'
    // of "trie".
    std::size_t i = 0;
    while (pos_ < input_.size() && i < word.size() && input_[pos_] == word[i]) ++pos_, ++i;
    unexpected("in the literal '" + std::string(word) + "'");
  }
  text_ = input_.substr(pos_, word.size());
  textUnits_ = word.size();
  pos_ += word.size();
  kind_ = kind;
}

// Needs pos_ on a '-' or a digit, which readValue() has checked. The text is never converted, so
// "-0" and "2.50" stay as written.
void JsonLexer::readNumber() {
  const std::size_t start = pos_;
  const Location startLocation = here();
  bool fraction = false;
  if (input_[pos_] == '-') ++pos_;
  if (pos_ >= input_.size() || !isDigit(input_[pos_])) unexpected("where a digit was expected in a number");
  if (input_[pos_] == '0') {
    ++pos_;
    if (pos_ < input_.size() && isDigit(input_[pos_])) syntax("leading zeros are not allowed in a number");
  } else {
    while (pos_ < input_.size() && isDigit(input_[pos_])) ++pos_;
  }
  if (pos_ < input_.size() && input_[pos_] == '.') {
    ++pos_;
    if (pos_ >= input_.size() || !isDigit(input_[pos_])) unexpected("where a digit was expected after '.'");
    while (pos_ < input_.size() && isDigit(input_[pos_])) ++pos_;
    fraction = true;
  }
  if (pos_ < input_.size() && (input_[pos_] == 'e' || input_[pos_] == 'E')) {
    ++pos_;
    if (pos_ < input_.size() && (input_[pos_] == '+' || input_[pos_] == '-')) ++pos_;
    if (pos_ >= input_.size() || !isDigit(input_[pos_])) unexpected("where a digit was expected in an exponent");
    while (pos_ < input_.size() && isDigit(input_[pos_])) ++pos_;
    fraction = true;
  }
  // The sign, the point and the exponent count towards the length too.
  if (pos_ - start > kMaxNumberLength) {
    throw FormatFailure("LIMIT", "JSON number text exceeds the maximum length of 1000", startLocation);
  }
  text_ = input_.substr(start, pos_ - start);
  textUnits_ = text_.size();
  kind_ = fraction ? TokenKind::ValueNumberFloat : TokenKind::ValueNumberInt;
}

void JsonLexer::readString(bool isName) {
  // Most strings are plain ASCII up to their closing quote: one scan then.
  if (const std::size_t end = core::plainAsciiEnd<'"', '\\'>(input_, pos_ + 1);
      end < input_.size() && input_[end] == '"' && end - pos_ - 1 <= kMaxStringUnits) {
    // A view of the input, not a copy; each ASCII byte is one UTF-16 unit, so bytes and units
    // agree.
    text_ = input_.substr(pos_ + 1, end - pos_ - 1);
    textUnits_ = text_.size();
    pos_ = end + 1;
    kind_ = isName ? TokenKind::FieldName : TokenKind::ValueString;
    return;
  }
  // What the quick scan could not finish is read again from the opening mark, so string failures
  // are raised only below.
  const Location startLocation = here();
  ++pos_;
  // Start of the input not yet copied to buffer_; bytes are copied only once an escape is met.
  std::size_t segment = pos_;
  std::size_t units = 0;
  bool escaped = false;
  buffer_.clear();
  for (;;) {
    // Tested before the closing mark is looked for, so a last run that goes over the limit is
    // still refused.
    if (units > kMaxStringUnits) {
      throw FormatFailure("LIMIT",
                          isName ? "JSON member name exceeds the maximum length of 1048576"
                                 : "JSON string exceeds the maximum length of 1048576",
                          startLocation);
    }
    if (pos_ >= input_.size()) syntax("unterminated string");
    const auto c = static_cast<unsigned char>(input_[pos_]);
    if (c == '"') break;
    if (c < 0x20) unexpected("in a string (control characters must be escaped)");
    if (c < 0x80 && c != '\\') {  // a byte that stands for itself starts a run
      const std::size_t run = pos_;
      // The scan starts after c, which is known to be plain, so each pass moves on by at least one
      // byte.
      pos_ = core::plainAsciiEnd<'"', '\\'>(input_, pos_ + 1);
      units += pos_ - run;
      continue;
    }
    if (c >= 0x80) {
      const std::size_t width = core::wellFormedUtf8Length(input_, pos_);
      if (width == 0) unexpected("in a string (not UTF-8)");
      pos_ += width;
      // A four-byte character lies above U+FFFF and takes a surrogate pair in UTF-16.
      units += width == 4 ? 2 : 1;
      continue;
    }
    buffer_.append(input_.substr(segment, pos_ - segment));
    escaped = true;
    const char e = pos_ + 1 < input_.size() ? input_[pos_ + 1] : '\0';
    char plain = 0;
    switch (e) {
      case '"': plain = '"'; break;
      case '\\': plain = '\\'; break;
      case '/': plain = '/'; break;
      case 'b': plain = '\b'; break;
      case 'f': plain = '\f'; break;
      case 'n': plain = '\n'; break;
      case 'r': plain = '\r'; break;
      case 't': plain = '\t'; break;
      case 'u': break;
      default: ++pos_; unexpected("after '\\' in a string");
    }
    if (plain != 0) {
      buffer_ += plain;
      pos_ += 2;
      ++units;
    } else {
      const long unit = hexUnit(input_, pos_ + 2);
      if (unit < 0) syntax("invalid \\u escape in a string");
      pos_ += 6;
      char32_t codePoint = static_cast<char32_t>(unit);
      ++units;
      if (core::isHighSurrogate(codePoint) && input_.substr(pos_, 2) == "\\u") {
        const long low = hexUnit(input_, pos_ + 2);
        if (low >= 0 && core::isLowSurrogate(static_cast<char32_t>(low))) {
          codePoint = core::joinSurrogates(codePoint, static_cast<char32_t>(low));
          pos_ += 6;
          ++units;
        }
      }
      core::appendUtf8(buffer_, codePoint);
    }
    segment = pos_;
  }
  // With escapes the text lives in buffer_, which the next string that misses the quick scan
  // overwrites; without them it is a view of the input.
  if (escaped) {
    buffer_.append(input_.substr(segment, pos_ - segment));
    text_ = buffer_;
  } else {
    text_ = input_.substr(segment, pos_ - segment);
  }
  ++pos_;
  textUnits_ = units;
  kind_ = isName ? TokenKind::FieldName : TokenKind::ValueString;
}

}  // namespace vesk::formats
