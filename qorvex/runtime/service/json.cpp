/*
 * Turns JSON text into value trees and prints such trees back as compact JSON. Json::read hands
 * text that is not blank to a recursive-descent Reader, which decodes and checks it in one pass
 * around a single cursor and also uses that cursor to locate errors. Json::write walks a finished
 * tree recursively and appends each token to one string. Arrays and objects sit behind shared
 * pointers to const containers, so copying a value shares its children and a changed object is
 * built as a new one. Lookups that find nothing return references to static empty values, which
 * lets callers chain them without checks.
 */
#include "qorvex/runtime/service/json.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/text_form.hpp"
#include "runtime/core/base/utf16.hpp"

namespace qorvex::runtime {

using vesk::core::IllegalStateFailure;
using vesk::core::IoFailure;

namespace {

// member() returns a reference, so the absent value needs an object that outlives every call. A
// function-local static is built once, on first use, even when several threads arrive together.
const JsonValue& absentValue() {
  static const JsonValue absent;
  return absent;
}

const JsonValue::Elements& noElements() {
  static const JsonValue::Elements none;
  return none;
}

const JsonValue::Members& noMembers() {
  static const JsonValue::Members none;
  return none;
}

// Parses a plain decimal number: optional sign, digits with an optional
// fraction (either side of the point may be empty, not both), optional exponent.
bool parseDecimal(std::string_view text, double& out) {
  // Moves i past a run of digits and returns that run, which may be empty; the code around it
  // decides whether an empty run is an error.
  auto digitsAt = [&](std::size_t& i) {
    std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return text.substr(start, i - start);
  };
  std::size_t i = 0;
  // std::from_chars refuses a leading '+', so the number is rebuilt in a plain form first: "+.5e3"
  // becomes "0.5e3" and "7." becomes "7".
  std::string normalized;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') normalized += '-';
    ++i;
  }
  std::string_view whole = digitsAt(i);
  std::string_view fraction;
  if (i < text.size() && text[i] == '.') {
    ++i;
    fraction = digitsAt(i);
  }
  if (whole.empty() && fraction.empty()) return false;
  normalized += whole.empty() ? std::string_view("0") : whole;
  if (!fraction.empty()) {
    normalized += '.';
    normalized += fraction;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    normalized += 'e';
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) normalized += text[i++];
    std::string_view exponent = digitsAt(i);
    if (exponent.empty()) return false;
    normalized += exponent;
  }
  // Anything left over spoils the whole text, so "12px" and "1 2" are refused instead of being
  // read as 12 and 1.
  if (i != text.size()) return false;
  auto result = std::from_chars(normalized.data(), normalized.data() + normalized.size(), out);
  // On an out-of-range result from_chars leaves out as it was, so callers must set it before the
  // call.
  return result.ec == std::errc() || result.ec == std::errc::result_out_of_range;
}

// The outer message stays the same for every reading error; the reason and the position are found
// only in the cause.
[[noreturn]] void formatFailure(std::string detail) {
  throw IllegalStateFailure(std::string("数据格式无效"), std::make_shared<IoFailure>(std::move(detail)));
}

[[noreturn]] void writeFailure(std::string detail) {
  throw IllegalStateFailure(std::string("数据序列化失败"), std::make_shared<IoFailure>(std::move(detail)));
}

// ---- Reader.

class Reader {
 public:
  // Keeps a view and not a copy, so the text must outlive the reader. The cursor is not reset
  // between calls, so one reader serves one document.
  explicit Reader(std::string_view text) : text_(text) {}

  JsonValue document() {
    skipBlanks();
    JsonValue value = parseValue(0);
    skipBlanks();
    if (position_ != text_.size()) fail("unexpected content after the value");
    return value;
  }

 private:
  // Line and column are counted from the start of the text only when something fails, which keeps
  // the normal path free of bookkeeping. They describe position_, so callers move it back first
  // when the start of a token is the better place to report. Both begin at 1, and columns count
  // bytes: a three-byte character moves the column by three.
  [[noreturn]] void fail(const std::string& what) const {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < position_ && i < text_.size(); ++i) {
      if (text_[i] == '\n')
        ++line, column = 1;
      else
        ++column;
    }
    formatFailure(what + " at line " + std::to_string(line) + ", column " + std::to_string(column));
  }

  // JSON allows just these four blanks; a general whitespace test would also let form feeds and
  // vertical tabs through.
  void skipBlanks() {
    while (position_ < text_.size()) {
      char c = text_[position_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      ++position_;
    }
  }

  // Consumes the word only on a full match. What follows is not looked at here: in "truex" the x
  // is refused by the caller, which expects a separator or the end.
  bool literal(std::string_view word) {
    if (text_.substr(position_, word.size()) != word) return false;
    position_ += word.size();
    return true;
  }

  // depth is the number of arrays and objects already open around this value. Only containers add
  // to it, so 1000 nested arrays are accepted and the 1001st fails.
  JsonValue parseValue(std::size_t depth) {
    if (position_ >= text_.size()) fail("unexpected end of input");
    char c = text_[position_];
    switch (c) {
      case '{': return parseObject(depth + 1);
      case '[': return parseArray(depth + 1);
      case '"': return JsonValue::string(parseString(Json::kMaximumStringLength, "string"));
      case 't':
        if (literal("true")) return JsonValue::boolean(true);
        break;
      case 'f':
        if (literal("false")) return JsonValue::boolean(false);
        break;
      case 'n':
        if (literal("null")) return JsonValue::null();
        break;
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return parseNumber();
    }
    // A word that did not match, such as "nul", arrives here with the cursor still on its first
    // letter, so the error points there.
    fail("unexpected character");
  }

  JsonValue parseObject(std::size_t depth) {
    // Checked before anything is parsed inside, because each level is a further recursive call and
    // the limit is what bounds the stack.
    if (depth > Json::kMaximumDepth) fail("nesting deeper than " + std::to_string(Json::kMaximumDepth));
    ++position_;
    JsonValue::Members members;
    // Holds its own copies of the names, since each name is moved into members and the vector may
    // relocate its strings as it grows.
    std::unordered_set<std::string> names;
    skipBlanks();
    if (position_ < text_.size() && text_[position_] == '}') {
      ++position_;
      return JsonValue::object(std::move(members));
    }
    for (;;) {
      skipBlanks();
      if (position_ >= text_.size() || text_[position_] != '"') fail("expected a member name");
      std::size_t nameAt = position_;
      std::string name = parseString(Json::kMaximumNameLength, "member name");
      if (!names.insert(name).second) {
        // Points the error at the opening quote of the repeated name and not behind it.
        position_ = nameAt;
        fail("duplicate member name");
      }
      skipBlanks();
      if (position_ >= text_.size() || text_[position_] != ':') fail("expected ':'");
      ++position_;
      skipBlanks();
      JsonValue value = parseValue(depth);
      members.emplace_back(std::move(name), std::move(value));
      skipBlanks();
      if (position_ >= text_.size()) fail("unexpected end of input");
      if (text_[position_] == ',') {
        // The next round insists on another name, so a trailing comma as in {"a":1,} fails.
        ++position_;
        continue;
      }
      if (text_[position_] == '}') {
        ++position_;
        break;
      }
      fail("expected ',' or '}'");
    }
    return JsonValue::object(std::move(members));
  }

  JsonValue parseArray(std::size_t depth) {
    if (depth > Json::kMaximumDepth) fail("nesting deeper than " + std::to_string(Json::kMaximumDepth));
    ++position_;
    JsonValue::Elements elements;
    skipBlanks();
    // The empty array has to be settled before the loop, which always demands a value. For the
    // same reason "[1,]" fails when parseValue meets the bracket.
    if (position_ < text_.size() && text_[position_] == ']') {
      ++position_;
      return JsonValue::array(std::move(elements));
    }
    for (;;) {
      skipBlanks();
      elements.push_back(parseValue(depth));
      skipBlanks();
      if (position_ >= text_.size()) fail("unexpected end of input");
      if (text_[position_] == ',') {
        ++position_;
        continue;
      }
      if (text_[position_] == ']') {
        ++position_;
        break;
      }
      fail("expected ',' or ']'");
    }
    return JsonValue::array(std::move(elements));
  }

  // The grammar is checked by hand before any conversion because from_chars is looser than JSON:
  // it would take "1." and "-inf".
  JsonValue parseNumber() {
    std::size_t start = position_;
    bool floating = false;
    if (text_[position_] == '-') ++position_;
    if (position_ >= text_.size()) fail("unexpected end of input in a number");
    // A leading zero must be the whole integer part: "0" and "-0.5" pass, "01" does not.
    if (text_[position_] == '0') {
      ++position_;
      if (position_ < text_.size() && text_[position_] >= '0' && text_[position_] <= '9')
        fail("leading zero in a number");
    } else if (text_[position_] >= '1' && text_[position_] <= '9') {
      while (position_ < text_.size() && text_[position_] >= '0' && text_[position_] <= '9') ++position_;
    } else {
      fail("expected a digit");
    }
    if (position_ < text_.size() && text_[position_] == '.') {
      floating = true;
      ++position_;
      std::size_t digits = position_;
      while (position_ < text_.size() && text_[position_] >= '0' && text_[position_] <= '9') ++position_;
      if (position_ == digits) fail("expected a digit after '.'");
    }
    if (position_ < text_.size() && (text_[position_] == 'e' || text_[position_] == 'E')) {
      floating = true;
      ++position_;
      if (position_ < text_.size() && (text_[position_] == '+' || text_[position_] == '-')) ++position_;
      std::size_t digits = position_;
      while (position_ < text_.size() && text_[position_] >= '0' && text_[position_] <= '9') ++position_;
      if (position_ == digits) fail("expected a digit in the exponent");
    }
    std::string_view raw = text_.substr(start, position_ - start);
    // The cursor already stands behind the number here, so it is put back to report the start.
    if (raw.size() > Json::kMaximumNumberLength) {
      position_ = start;
      fail("number longer than " + std::to_string(Json::kMaximumNumberLength) + " characters");
    }
    if (!floating) {
      std::int64_t value = 0;
      auto result = std::from_chars(raw.data(), raw.data() + raw.size(), value);
      // The scan above has settled the syntax, so this can fail only on range: 9223372036854775807
      // becomes an integer, while 9223372036854775808 keeps its digits as a big integer.
      if (result.ec == std::errc() && result.ptr == raw.data() + raw.size()) return JsonValue::integer(value);
      return JsonValue::bigInteger(std::string(raw));
    }
    double value = 0;
    auto result = std::from_chars(raw.data(), raw.data() + raw.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
      // Underflow reads as zero; overflow has no finite value.
      bool negativeExponent = raw.find("e-") != std::string_view::npos || raw.find("E-") != std::string_view::npos;
      if (!negativeExponent) {
        position_ = start;
        fail("number out of range");
      }
      // The sign survives underflow: "-1e-400" becomes -0.0 and not 0.0.
      value = raw[0] == '-' ? -0.0 : 0.0;
    } else if (result.ec != std::errc()) {
      position_ = start;
      fail("malformed number");
    }
    return JsonValue::number(value);
  }

  unsigned hexDigits() {
    if (position_ + 4 > text_.size()) fail("incomplete \\u escape");
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text_[position_++];
      value <<= 4;
      if (c >= '0' && c <= '9')
        value |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        value |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        value |= static_cast<unsigned>(c - 'A' + 10);
      else
        fail("malformed \\u escape");
    }
    return value;
  }

  // Checks one UTF-8 sequence starting at position_ and copies it.
  void copyUtf8(std::string& out) {
    // A length of zero means that no well-formed sequence starts here. Copying whole sequences
    // keeps the cursor from stopping in the middle of a character.
    const std::size_t length = vesk::core::wellFormedUtf8Length(text_, position_);
    if (length == 0) fail("invalid UTF-8");
    out.append(text_.substr(position_, length));
    position_ += length;
  }

  std::string parseString(std::size_t limit, const char* what) {
    std::size_t start = position_;
    ++position_;
    std::string out;
    for (;;) {
      if (position_ >= text_.size()) fail("unterminated string");
      // Tested before each further character, so an overlong string is given up one append past
      // the limit and is not decoded to its end first.
      if (out.size() > limit) {
        position_ = start;
        fail(std::string(what) + " longer than " + std::to_string(limit) + " bytes");
      }
      // Without the unsigned type, bytes from 0x80 up could be negative and would be taken for
      // control characters below.
      unsigned char c = static_cast<unsigned char>(text_[position_]);
      if (c == '"') {
        ++position_;
        break;
      }
      if (c < 0x20) fail("control character in a string");
      if (c != '\\') {
        copyUtf8(out);
        continue;
      }
      ++position_;
      if (position_ >= text_.size()) fail("unterminated string");
      char escape = text_[position_++];
      switch (escape) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          char32_t unit = hexDigits();
          if (vesk::core::isHighSurrogate(unit) && text_.substr(position_, 2) == "\\u") {
            std::size_t back = position_;
            position_ += 2;
            char32_t low = hexDigits();
            if (vesk::core::isLowSurrogate(low)) {
              vesk::core::appendUtf8(out, vesk::core::joinSurrogates(unit, low));
              break;
            }
            position_ = back;
          }
          // A surrogate without its partner has no UTF-8 form.
          if (vesk::core::isSurrogate(unit)) unit = 0xFFFD;
          vesk::core::appendUtf8(out, unit);
          break;
        }
        // The escape letter was already consumed; stepping back makes the error point at it.
        default: --position_; fail("invalid escape");
      }
    }
    if (out.size() > limit) {
      position_ = start;
      fail(std::string(what) + " longer than " + std::to_string(limit) + " bytes");
    }
    return out;
  }

  std::string_view text_;
  // Byte offset of the next unread byte. It may equal text_.size() but must not pass it, since
  // substr throws for a start beyond the end.
  std::size_t position_ = 0;
};

// ---- Writer.

void writeString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Text beyond ASCII is copied unescaped, one whole sequence at a time. A malformed sequence
    // stops the write, so the output is not left with broken UTF-8.
    if (c >= 0x80) {
      const std::size_t length = vesk::core::wellFormedUtf8Length(text, i);
      if (length == 0) writeFailure("text is not valid UTF-8");
      out.append(text.substr(i, length));
      i += length;
      continue;
    }
    ++i;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// Appends to out as it goes, so a failure deep in the tree leaves partial text there. Json::write
// keeps that text in a local string, which is dropped with the exception.
void writeValue(std::string& out, const JsonValue& value) {
  switch (value.kind()) {
    case JsonValue::Kind::Absent:
    case JsonValue::Kind::Null: out += "null"; return;
    case JsonValue::Kind::Boolean:
    case JsonValue::Kind::Number: {
      // NaN and the infinities have no JSON form, so they must be caught before their text is
      // appended.
      if (value.kind() == JsonValue::Kind::Number && !std::isfinite(value.number())) {
        writeFailure("number is not finite");
      }
      out += value.text();
      return;
    }
    case JsonValue::Kind::String: writeString(out, value.text()); return;
    case JsonValue::Kind::Array: {
      out += '[';
      bool first = true;
      for (const auto& element : value.elements()) {
        if (!first) out += ',';
        first = false;
        writeValue(out, element);
      }
      out += ']';
      return;
    }
    case JsonValue::Kind::Object: {
      out += '{';
      bool first = true;
      for (const auto& [name, member] : value.members()) {
        if (!first) out += ',';
        first = false;
        writeString(out, name);
        out += ':';
        writeValue(out, member);
      }
      out += '}';
      return;
    }
  }
  // Each Kind returns above; this is reached only if a Kind is added without a case here.
  throw vesk::core::NoMatchingCaseFailure(std::string("verified switch has no matching case"));
}

}  // namespace

// ---- Values.

bool JsonValue::Number::operator==(const Number& other) const {
  // The form is part of the identity: the integer 1 and the floating 1.0 are different values.
  if (form != other.form) return false;
  switch (form) {
    case Form::Integer: return integer == other.integer;
    case Form::BigInteger: return digits == other.digits;
    // Comparing bits makes a NaN equal to an identical NaN and keeps 0.0 apart from -0.0, unlike
    // the double comparison.
    case Form::Floating: return std::bit_cast<std::uint64_t>(floating) == std::bit_cast<std::uint64_t>(other.floating);
  }
  return false;
}

JsonValue JsonValue::null() { return JsonValue(Storage(Null{})); }
JsonValue JsonValue::boolean(bool value) { return JsonValue(Storage(value)); }

JsonValue JsonValue::integer(std::int64_t value) {
  Number number{Number::Form::Integer, 0, 0, {}};
  number.integer = value;
  return JsonValue(Storage(std::move(number)));
}

JsonValue JsonValue::number(double value) {
  Number number{Number::Form::Floating, 0, 0, {}};
  number.floating = value;
  return JsonValue(Storage(std::move(number)));
}

// The digits are stored unchecked and later written as they stand, so the caller must pass a valid
// JSON integer. Nor are they reduced: bigInteger("5") does not equal integer(5).
JsonValue JsonValue::bigInteger(std::string digits) {
  Number number{Number::Form::BigInteger, 0, 0, {}};
  number.digits = std::move(digits);
  return JsonValue(Storage(std::move(number)));
}

JsonValue JsonValue::string(std::string value) { return JsonValue(Storage(std::move(value))); }

JsonValue JsonValue::array(Elements elements) {
  return JsonValue(Storage(std::make_shared<const Elements>(std::move(elements))));
}

JsonValue JsonValue::object(Members members) {
  Members unique;
  // Capacity is reserved up front, so views of the stored names stay valid.
  unique.reserve(members.size());
  // Maps each name to its position in unique, so a repeat is found without a scan. The members
  // a:1, b:2, a:3 end as a:3, b:2.
  std::unordered_map<std::string_view, std::size_t> index;
  index.reserve(members.size());
  for (auto& [name, value] : members) {
    auto found = index.find(name);
    if (found != index.end()) {
      unique[found->second].second = std::move(value);
      continue;
    }
    unique.emplace_back(std::move(name), std::move(value));
    // The key must view the stored name, because name itself has just been moved from.
    index.emplace(unique.back().first, unique.size() - 1);
  }
  return JsonValue(Storage(std::make_shared<const Members>(std::move(unique))));
}

// The numbers follow the order of the alternatives in Storage; reordering that variant without
// changing this switch would mislabel values.
JsonValue::Kind JsonValue::kind() const noexcept {
  switch (storage_.index()) {
    case 0: return Kind::Absent;
    case 1: return Kind::Null;
    case 2: return Kind::Boolean;
    case 3: return Kind::Number;
    case 4: return Kind::String;
    case 5: return Kind::Array;
    default: return Kind::Object;
  }
}

const JsonValue::Elements& JsonValue::elements() const noexcept {
  if (auto elements = std::get_if<std::shared_ptr<const Elements>>(&storage_)) return **elements;
  return noElements();
}

const JsonValue::Members& JsonValue::members() const noexcept {
  if (auto members = std::get_if<std::shared_ptr<const Members>>(&storage_)) return **members;
  return noMembers();
}

// A linear scan in document order. For a value that is not an object members() is empty, so chains
// of lookups end in the absent value. A found reference points into this object's shared storage
// and must not outlive the last value holding it.
const JsonValue& JsonValue::member(std::string_view name) const noexcept {
  for (const auto& [memberName, value] : members()) {
    if (memberName == name) return value;
  }
  return absentValue();
}

// Copies the member list, but nested arrays and objects are shared and not cloned. Names stay
// unique without going through object(), since a name is appended only after the scan found no
// match.
JsonValue JsonValue::with(std::string name, JsonValue value) const {
  if (!isObject()) throw IllegalStateFailure(std::string("not a JSON object"));
  Members copy = members();
  for (auto& existing : copy) {
    if (existing.first == name) {
      existing.second = std::move(value);
      return JsonValue(Storage(std::make_shared<const Members>(std::move(copy))));
    }
  }
  copy.emplace_back(std::move(name), std::move(value));
  return JsonValue(Storage(std::make_shared<const Members>(std::move(copy))));
}

// Only for values of kind Number: std::get throws on any other alternative.
std::string JsonValue::numberText() const {
  const auto& number = std::get<Number>(storage_);
  switch (number.form) {
    case Number::Form::Integer: return std::to_string(number.integer);
    case Number::Form::BigInteger: return number.digits;
    case Number::Form::Floating: return vesk::core::javaDoubleText(number.floating);
  }
  return {};
}

// writeValue prints numbers and booleans through this method, so changing their text here changes
// the JSON written.
std::string JsonValue::text() const {
  switch (kind()) {
    case Kind::String: return std::get<std::string>(storage_);
    case Kind::Number: return numberText();
    case Kind::Boolean: return std::get<bool>(storage_) ? "true" : "false";
    case Kind::Null: return "null";
    default: return {};
  }
}

std::string JsonValue::textOrEmpty() const { return isNull() ? std::string() : text(); }

double JsonValue::number() const {
  switch (kind()) {
    case Kind::Number: {
      const auto& number = std::get<Number>(storage_);
      // Integers beyond 2^53 may be rounded here: 9007199254740993 becomes 9007199254740992.
      // text() keeps them exact.
      if (number.form == Number::Form::Integer) return static_cast<double>(number.integer);
      if (number.form == Number::Form::Floating) return number.floating;
      double value = 0;
      parseDecimal(number.digits, value);
      return value;
    }
    case Kind::Boolean: return std::get<bool>(storage_) ? 1 : 0;
    case Kind::String: {
      // Surrounding blanks are characters up to the space, as a host trim sees them.
      std::string_view text = std::get<std::string>(storage_);
      while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
      while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
      double value = 0;
      // The whole trimmed text must be a number: " 12.5 " gives 12.5, while "12px" and "" give 0.
      return parseDecimal(text, value) ? value : 0;
    }
    default: return 0;
  }
}

// Containers are compared by content, because comparing the variants directly would compare the
// shared pointers' addresses. Member order counts, so two objects with the same members in a
// different order are unequal.
bool JsonValue::operator==(const JsonValue& other) const {
  if (storage_.index() != other.storage_.index()) return false;
  switch (kind()) {
    case Kind::Array: return elements() == other.elements();
    case Kind::Object: return members() == other.members();
    default: return storage_ == other.storage_;
  }
}

// ---- Reading and writing.

JsonValue Json::read(std::string_view text) {
  // Settled before the Reader, which would refuse an empty text as an unexpected end of input.
  if (vesk::core::isBlank(text)) return JsonValue();
  return Reader(text).document();
}

std::string Json::write(const JsonValue& value) {
  std::string out;
  writeValue(out, value);
  return out;
}

}  // namespace qorvex::runtime
