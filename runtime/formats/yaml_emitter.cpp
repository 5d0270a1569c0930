/*
 * Turns token calls into block-style YAML in one string, with a stack of frames for the open
 * objects and arrays. An object entry is name() followed by one value, while an array item gets
 * its "- " from the value call itself. Opening a collection writes no bracket: its first entry
 * settles the line layout, and close() adds {} or [] only if none came. Values inside a collection
 * end their own line, and lineStart_ marks where the current line began so that quoted() can
 * measure the column. take() returns the text and resets the state for another document.
 */
#include "runtime/formats/yaml_emitter.hpp"

#include <charconv>
#include <cstdint>
#include <utility>

#include "runtime/core/base/text_form.hpp"
#include "runtime/core/base/utf16.hpp"

namespace vesk::formats {
namespace {

constexpr std::size_t kLineWidth = 80;
// Member names whose written form is longer are written as explicit keys
// ("? name"), since an implicit key must stay on one line and be short.
constexpr std::size_t kMaxImplicitKey = 1000;
constexpr char kHex[] = "0123456789ABCDEF";

// Punctuation is allowed only after the first character: "a-b" is plain, "-a" is quoted. A name
// such as true or 12 passes too; YamlReader takes a key as its text without resolving it.
bool isPlainKey(std::string_view text) noexcept {
  if (text.empty() || text.size() > kMaxImplicitKey) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!word && (i == 0 || (c != '-' && c != '.' && c != '/'))) return false;
  }
  return true;
}

void hexEscape(std::string& out, char prefix, char32_t value, int digits) {
  out += '\\';
  out += prefix;
  // Writes the highest digit first: two digits give shifts 4 and 0, so 0x01 becomes \x01.
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

// The text of one character inside double quotes.
void escaped(std::string& out, std::string_view text, std::size_t at, std::size_t end, char32_t c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case 0x00: out += "\\0"; return;
    case 0x07: out += "\\a"; return;
    case 0x08: out += "\\b"; return;
    case 0x09: out += "\\t"; return;
    case 0x0A: out += "\\n"; return;
    case 0x0B: out += "\\v"; return;
    case 0x0C: out += "\\f"; return;
    case 0x0D: out += "\\r"; return;
    case 0x1B: out += "\\e"; return;
    case 0x85: out += "\\N"; return;
    case 0x2028: out += "\\L"; return;
    case 0x2029: out += "\\P"; return;
    default: break;
  }
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
    hexEscape(out, 'x', c, 2);
  } else if (c == 0xFEFF || c == 0xFFFE || c == 0xFFFF) {
    hexEscape(out, 'u', c, 4);
  } else if (core::isSurrogate(c)) {
    throw FormatFailure("WRITE", "YAML text cannot hold an unpaired surrogate");
  } else {
    out.append(text.substr(at, end - at));
  }
}

}  // namespace

// Moves to where the next entry of the top frame starts. The first entry of a collection that is
// itself an array item stays on the line of its "- "; after "key:" the missing line break is added
// here.
void YamlEmitter::beginLine() {
  Frame& frame = frames_.back();
  if (!(frame.empty && frame.inlineFirst)) {
    if (!out_.empty() && out_.back() != '\n') {
      out_ += '\n';
      lineStart_ = out_.size();
    }
    out_.append(frame.indent, ' ');
  }
  frame.empty = false;
}

void YamlEmitter::name(std::string_view text) {
  beginLine();
  Frame& frame = frames_.back();
  if (isPlainKey(text)) {
    out_ += text;
  } else {
    const std::size_t start = out_.size();
    // SIZE_MAX turns line splitting off, as an implicit key must stay on one line. The length is
    // known only after escaping, so an overlong result is cut off again and written as an explicit
    // key, which may be split.
    quoted(text, SIZE_MAX);
    if (out_.size() - start > kMaxImplicitKey) {
      out_.resize(start);
      out_ += "? ";
      quoted(text, frame.indent + 2);
      out_ += '\n';
      lineStart_ = out_.size();
      out_.append(frame.indent, ' ');
    }
  }
  out_ += ':';
  frame.afterKey = true;
}

void YamlEmitter::scalar(std::string_view text) {
  // A scalar that is the whole document gets no line break.
  if (frames_.empty()) {
    out_ += text;
    return;
  }
  Frame& frame = frames_.back();
  if (frame.mapping) {
    frame.afterKey = false;
    out_ += ' ';
  } else {
    beginLine();
    out_ += "- ";
  }
  out_ += text;
  out_ += '\n';
  lineStart_ = out_.size();
}

void YamlEmitter::string(std::string_view text) {
  // Written in place, since the line splitting needs the column.
  std::size_t continuation = 2;
  if (!frames_.empty()) {
    Frame& frame = frames_.back();
    continuation = frame.indent + 2;
    if (frame.mapping) {
      frame.afterKey = false;
      out_ += ' ';
    } else {
      beginLine();
      out_ += "- ";
    }
  }
  quoted(text, continuation);
  if (!frames_.empty()) {
    out_ += '\n';
    lineStart_ = out_.size();
  }
}

void YamlEmitter::boolean(bool value) { scalar(value ? "true" : "false"); }
void YamlEmitter::null() { scalar("null"); }
void YamlEmitter::number(std::int32_t value) { number(static_cast<std::int64_t>(value)); }

void YamlEmitter::number(std::int64_t value) {
  // The longest 64-bit value has 20 characters with its sign, so to_chars has room enough.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  scalar(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void YamlEmitter::number(float value) { scalar(core::javaFloatText(value)); }
void YamlEmitter::number(double value) { scalar(core::javaDoubleText(value)); }
void YamlEmitter::numberText(std::string_view text) { scalar(text); }

void YamlEmitter::open(bool mapping) {
  if (frames_.size() >= static_cast<std::size_t>(kMaxNestingDepth)) {
    throw FormatFailure("WRITE", "YAML nesting depth exceeds the maximum of 128");
  }
  if (frames_.empty()) {
    frames_.push_back({mapping, 0, true, false});
    return;
  }
  Frame& parent = frames_.back();
  // Two columns are the width of "- ", so in an array the later lines of an item align with its
  // first: "- a: 1", then "b: 2" two spaces in.
  const std::size_t indent = parent.indent + 2;
  if (parent.mapping) {
    parent.afterKey = false;
    frames_.push_back({mapping, indent, true, false});
  } else {
    // This must come before push_back, because beginLine works on the top frame, which has to be
    // the parent still.
    beginLine();
    out_ += "- ";
    frames_.push_back({mapping, indent, true, true});
  }
}

// Needs an open frame. A collection with entries needs nothing more, since its last entry has
// already ended the line. An empty one still stands right after "key:" or "- ", and only the
// former needs a space.
void YamlEmitter::close(std::string_view emptyForm) {
  const bool empty = frames_.back().empty;
  frames_.pop_back();
  if (!empty) return;
  if (!frames_.empty() && frames_.back().mapping) out_ += ' ';
  out_ += emptyForm;
  if (!frames_.empty()) {
    out_ += '\n';
    lineStart_ = out_.size();
  }
}

void YamlEmitter::beginObject() { open(true); }
void YamlEmitter::beginArray() { open(false); }
void YamlEmitter::endObject() { close("{}"); }
void YamlEmitter::endArray() { close("[]"); }

std::string YamlEmitter::take() {
  std::string text = std::exchange(out_, {});
  frames_.clear();
  lineStart_ = 0;
  if (text.ends_with("\r\n")) {
    text.resize(text.size() - 2);
  } else if (text.ends_with('\n')) {
    text.pop_back();
  }
  return text;
}

void YamlEmitter::quoted(std::string_view text, std::size_t continuationIndent) {
  out_ += '"';
  std::string piece;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t at = pos;
    const char32_t c = core::decodeUtf8(text, pos);
    piece.clear();
    escaped(piece, text, at, pos, c);
    const std::size_t column = out_.size() - lineStart_;
    // The width counts bytes: at column 79 a two-byte piece goes to the next line. A piece is
    // moved whole, so no escape or multi-byte character is split. The last condition demands some
    // content on the line first; without it, an indent near or over 80 would put a break before
    // every piece.
    if (continuationIndent != SIZE_MAX && column + piece.size() > kLineWidth && column > continuationIndent + 1) {
      // An escaped line break joins the lines without a space; the next
      // line's leading blanks are not content, so a leading space is escaped.
      out_ += "\\\n";
      lineStart_ = out_.size();
      out_.append(continuationIndent, ' ');
      if (piece == " ") piece = "\\ ";
    }
    out_ += piece;
  }
  out_ += '"';
}

}  // namespace vesk::formats
