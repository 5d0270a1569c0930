/*
 * Reads one YAML document as a stream of tokens by pulling events from libyaml. The constructor
 * checks the size limits before a parser exists; next() then skips the stream and document events
 * and maps the others to a token kind, text and location. A stack of frames tells whether a scalar
 * in a mapping is a key or a value, since libyaml reports both alike. Plain untagged values are
 * typed by resolvePlainScalar from their spelling, and aliases are reported by anchor name, not
 * expanded. At the end of the stream the parser is freed and next() keeps returning false.
 */
#include "runtime/formats/yaml_reader.hpp"

#include <yaml.h>

#include <algorithm>
#include <array>
#include <climits>

namespace vesk::formats {
namespace {

bool oneOf(std::string_view text, std::initializer_list<std::string_view> words) noexcept {
  return std::find(words.begin(), words.end(), text) != words.end();
}

// Digits may be grouped with underscores but not start with one, so "1_000" passes and "_1" does
// not.
bool allOf(std::string_view text, bool (*accept)(char)) noexcept {
  return !text.empty() && std::all_of(text.begin(), text.end(), accept) && text.front() != '_';
}

bool isDecimal(char c) { return (c >= '0' && c <= '9') || c == '_'; }
bool isOctal(char c) { return (c >= '0' && c <= '7') || c == '_'; }
bool isBinary(char c) { return c == '0' || c == '1' || c == '_'; }
bool isHex(char c) { return isDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool isInteger(std::string_view t) noexcept {
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) return allOf(t.substr(2), isHex);
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'b' || t[1] == 'B')) return allOf(t.substr(2), isBinary);
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'o' || t[1] == 'O')) return allOf(t.substr(2), isOctal);
  // A leading zero means octal: "010" is an integer, but "08" fails here and, having neither point
  // nor exponent, ends up as a string.
  if (t.size() > 1 && t[0] == '0') return allOf(t.substr(1), isOctal);
  return allOf(t, isDecimal);
}

bool isFloat(std::string_view t) noexcept {
  // Tested before the sign is removed, so "-.nan" is a string while "-.inf" is a float.
  if (oneOf(t, {".nan", ".NaN", ".NAN"})) return true;
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
  if (oneOf(t, {".inf", ".Inf", ".INF"})) return true;
  std::size_t i = 0;
  bool digits = false;
  while (i < t.size() && isDecimal(t[i])) digits |= t[i++] != '_';
  const bool point = i < t.size() && t[i] == '.';
  if (point) {
    ++i;
    while (i < t.size() && isDecimal(t[i])) digits |= t[i++] != '_';
  }
  // At least one real digit is needed on either side of the point: "1." and ".5" pass, "." does
  // not.
  if (!digits || (i > 0 && t[0] == '_')) return false;
  bool exponent = false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t start = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i == start) return false;
    exponent = true;
  }
  // The whole text must be used up, and a point or an exponent must be there: "1e5" is a float,
  // "1e5x" is not.
  return i == t.size() && (point || exponent);
}

// libyaml counts lines and columns from 0, hence the added 1; the index stays 0-based. Values too
// large for the 32-bit fields stop at INT_MAX.
Location locationOf(const yaml_mark_t& mark) noexcept {
  auto clamp = [](std::size_t v) { return static_cast<std::int32_t>(std::min<std::size_t>(v, INT_MAX)); };
  return {clamp(mark.index), clamp(mark.line + 1), clamp(mark.column + 1)};
}

}  // namespace

TokenKind resolvePlainScalar(std::string_view text) noexcept {
  // The empty text counts as null, which is how "key:" without a value reads.
  if (oneOf(text, {"", "~", "null", "Null", "NULL"})) return TokenKind::ValueNull;
  if (oneOf(text, {"y", "Y", "yes", "Yes", "YES", "on", "On", "ON", "true", "True", "TRUE"})) {
    return TokenKind::ValueTrue;
  }
  if (oneOf(text, {"n", "N", "no", "No", "NO", "off", "Off", "OFF", "false", "False", "FALSE"})) {
    return TokenKind::ValueFalse;
  }
  if (isInteger(text)) return TokenKind::ValueNumberInt;
  if (isFloat(text)) return TokenKind::ValueNumberFloat;
  return TokenKind::ValueString;
}

// Owns the libyaml parser and at most one event. holdsEvent keeps release() from deleting an event
// twice or one that was never filled.
struct YamlReader::Parser {
  yaml_parser_t parser{};
  yaml_event_t event{};
  bool holdsEvent = false;

  Parser() { yaml_parser_initialize(&parser); }
  ~Parser() {
    release();
    yaml_parser_delete(&parser);
  }
  void release() noexcept {
    if (holdsEvent) yaml_event_delete(&event);
    holdsEvent = false;
  }
  // The returned event lives only until the next parse() or release(), so the caller must copy
  // what it keeps.
  const yaml_event_t& parse() {
    release();
    if (!yaml_parser_parse(&parser, &event)) fail();
    holdsEvent = true;
    return event;
  }
  [[noreturn]] void fail() const {
    std::string message = parser.problem != nullptr ? parser.problem : "invalid YAML";
    if (parser.context != nullptr) message = std::string(parser.context) + ", " + message;
    Location at = locationOf(parser.problem_mark);
    // For a reader error, such as a broken UTF-8 sequence, libyaml sets problem_offset but not
    // problem_mark, so line and column come from the parser's current mark.
    if (parser.error == YAML_READER_ERROR) {
      at = locationOf(parser.mark);
      at.offset = static_cast<std::int32_t>(std::min<std::size_t>(parser.problem_offset, INT_MAX));
    }
    throw FormatFailure("SYNTAX", message, at);
  }
};

YamlReader::YamlReader(std::string_view input) {
  if (input.size() > kMaxDocumentBytes) throw FormatFailure("LIMIT", "YAML input exceeds the byte limit");
  std::size_t codePoints = 0;
  std::size_t line = 1;
  std::size_t column = 0;
  for (unsigned char byte : input) {
    // Continuation bytes are skipped, so each UTF-8 sequence counts once, by its lead byte.
    if ((byte & 0xC0) == 0x80) continue;
    // Tested before counting, so a text of exactly the limit passes and the location is that of
    // the first code point beyond it.
    if (codePoints == kMaxYamlCodePoints) {
      throw FormatFailure("SYNTAX", "YAML document exceeds the limit of 3145728 code points",
                          {static_cast<std::int32_t>(codePoints), static_cast<std::int32_t>(line),
                           static_cast<std::int32_t>(column + 1)});
    }
    ++codePoints;
    if (byte == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  parser_ = std::make_unique<Parser>();
  // libyaml keeps a pointer to these bytes and does not copy them, so they must stay alive while
  // parsing goes on.
  yaml_parser_set_input_string(&parser_->parser, reinterpret_cast<const unsigned char*>(input.data()), input.size());
  // A fixed encoding stops libyaml from detecting one by a byte-order mark.
  yaml_parser_set_encoding(&parser_->parser, YAML_UTF8_ENCODING);
}

YamlReader::~YamlReader() = default;

// After a complete value the enclosing mapping expects a key again; in an array or at the top
// level nothing changes.
void YamlReader::valueDone() noexcept {
  if (!frames_.empty() && frames_.back().mapping) frames_.back().expectKey = true;
}

bool YamlReader::next() {
  // This must come first, since parser_ is null once the stream has ended.
  if (finished_) return false;
  for (;;) {
    const yaml_event_t& event = parser_->parse();
    location_ = locationOf(event.start_mark);
    metadata_ = false;
    text_.clear();
    const bool atKey = !frames_.empty() && frames_.back().mapping && frames_.back().expectKey;
    switch (event.type) {
      case YAML_NO_EVENT:
      case YAML_STREAM_START_EVENT:
      case YAML_DOCUMENT_END_EVENT: continue;
      case YAML_DOCUMENT_START_EVENT:
        if (documents_++ > 0) throw FormatFailure("SYNTAX", "multiple YAML documents are not allowed");
        continue;
      case YAML_STREAM_END_EVENT:
        // Empty input or comments alone open no document and fail here, whereas a bare "---" holds
        // an empty scalar and gives null.
        if (documents_ == 0) throw FormatFailure("SYNTAX", "expected a YAML value");
        finished_ = true;
        parser_.reset();
        return false;
      case YAML_ALIAS_EVENT:
        text_ = reinterpret_cast<const char*>(event.data.alias.anchor);
        metadata_ = true;
        kind_ = atKey ? TokenKind::FieldName : TokenKind::ValueString;
        if (atKey) {
          frames_.back().expectKey = false;
        } else {
          valueDone();
        }
        return true;
      case YAML_SCALAR_EVENT: {
        const auto& scalar = event.data.scalar;
        text_.assign(reinterpret_cast<const char*>(scalar.value), scalar.length);
        metadata_ = scalar.anchor != nullptr || scalar.tag != nullptr;
        if (atKey) {
          kind_ = TokenKind::FieldName;
          frames_.back().expectKey = false;
        } else {
          // Quotes or a tag make the value a string whatever it spells: 12 is an integer, "12" is
          // not.
          kind_ = scalar.style == YAML_PLAIN_SCALAR_STYLE && scalar.tag == nullptr ? resolvePlainScalar(text_)
                                                                                   : TokenKind::ValueString;
          valueDone();
        }
        return true;
      }
      case YAML_SEQUENCE_START_EVENT:
      case YAML_MAPPING_START_EVENT: {
        const bool mapping = event.type == YAML_MAPPING_START_EVENT;
        if (atKey) throw FormatFailure("SYNTAX", "YAML mapping keys must be scalars", location_);
        if (frames_.size() >= static_cast<std::size_t>(kMaxNestingDepth)) {
          throw FormatFailure("LIMIT", "YAML nesting depth exceeds the maximum of 128", location_);
        }
        metadata_ = mapping ? event.data.mapping_start.anchor != nullptr || event.data.mapping_start.tag != nullptr
                            : event.data.sequence_start.anchor != nullptr || event.data.sequence_start.tag != nullptr;
        // expectKey starts as true for arrays too, but atKey looks at it only in mappings.
        frames_.push_back({mapping, true});
        kind_ = mapping ? TokenKind::StartObject : TokenKind::StartArray;
        return true;
      }
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT:
        kind_ = frames_.back().mapping ? TokenKind::EndObject : TokenKind::EndArray;
        // The pop must precede valueDone(), which has to reach the enclosing frame. In "a: [1]"
        // the key clears expectKey of the mapping, the 1 leaves it alone as the array is on top,
        // and the end of the array sets it again.
        frames_.pop_back();
        valueDone();
        return true;
    }
  }
}

}  // namespace vesk::formats
