/*
 * Builds XML in one string as the calls arrive, with a stack of open element names from which the
 * end tags are written. A start tag is left without its ">" until a child, text or the end tag
 * decides how it finishes, so declarations and attributes must come straight after startElement.
 * Values pass through escaped(), which decodes them character by character and replaces or refuses
 * what would not read back. A call that needs an open tag or element throws std::logic_error
 * without one.
 */
#include "runtime/formats/xml_writer.hpp"

#include <cstdio>
#include <stdexcept>

#include "runtime/formats/format_token.hpp"

namespace vesk::formats {
namespace {

[[noreturn]] void refuse(char32_t codePoint) {
  char message[48];
  std::snprintf(message, sizeof message, "cannot write XML character U+%04X", static_cast<unsigned>(codePoint));
  throw FormatFailure("WRITE", message);
}

bool isXmlCharacter(char32_t c) noexcept {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// The code point of the (generalised) UTF-8 sequence at `pos`, advancing past
// it. A surrogate's three-byte form decodes to the surrogate.
char32_t decode(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) return lead;
  const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  // A continuation byte (0x80 to 0xBF) in the lead position has length 0 and is refused. pos
  // already stands past the lead, so length - 1 more bytes must be there.
  if (length == 0 || pos + static_cast<std::size_t>(length - 1) > text.size()) {
    throw FormatFailure("WRITE", "cannot write XML text that is not UTF-8");
  }
  // The mask keeps the payload bits of the lead: for E2 82 AC it is 0x0F and leaves 2, and the
  // loop then makes 0x20AC.
  char32_t c = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[pos++]);
    if ((byte & 0xC0) != 0x80) throw FormatFailure("WRITE", "cannot write XML text that is not UTF-8");
    c = (c << 6) | (byte & 0x3F);
  }
  return c;
}

}  // namespace

void XmlWriter::closeStartTag() {
  if (!startTagOpen_) return;
  out_ += '>';
  startTagOpen_ = false;
}

void XmlWriter::startElement(std::string_view name) {
  closeStartTag();
  out_ += '<';
  out_ += name;
  open_.emplace_back(name);
  startTagOpen_ = true;
}

void XmlWriter::namespaceDeclaration(std::string_view prefix, std::string_view uri) {
  if (!startTagOpen_) throw std::logic_error("XML namespace declaration outside a start tag");
  out_ += prefix.empty() ? " xmlns" : " xmlns:";
  out_ += prefix;
  out_ += "=\"";
  escaped(uri, Escape::Attribute);
  out_ += '"';
}

void XmlWriter::attribute(std::string_view name, std::string_view value) {
  if (!startTagOpen_) throw std::logic_error("XML attribute outside a start tag");
  out_ += ' ';
  out_ += name;
  out_ += "=\"";
  escaped(value, Escape::Attribute);
  out_ += '"';
}

void XmlWriter::text(std::string_view value) {
  if (open_.empty()) throw std::logic_error("XML text outside an element");
  closeStartTag();
  escaped(value, Escape::Text);
}

void XmlWriter::endElement() {
  if (open_.empty()) throw std::logic_error("XML end tag without an open element");
  // An open start tag is that of open_.back(), since startElement closes the parent's tag first.
  if (startTagOpen_) {
    out_ += "/>";
    startTagOpen_ = false;
  } else {
    out_ += "</";
    out_ += open_.back();
    out_ += '>';
  }
  open_.pop_back();
}

std::string XmlWriter::take() {
  if (!open_.empty()) throw std::logic_error("XML document taken with open elements");
  return std::move(out_);
}

void XmlWriter::escaped(std::string_view value, Escape escape) {
  const bool attribute = escape == Escape::Attribute;
  std::size_t run = 0;  // start of the bytes not yet copied
  std::size_t pos = 0;
  // Copies the untouched bytes before the character, then its replacement. For "a<b" it gets at 1
  // and next 2: "a" and "&lt;" go out, and the append after the loop adds "b".
  const auto replace = [&](std::size_t at, std::size_t next, const char* with) {
    out_.append(value, run, at - run);
    out_ += with;
    run = next;
  };
  while (pos < value.size()) {
    const std::size_t at = pos;
    const char32_t c = decode(value, pos);
    switch (c) {
      case '&': replace(at, pos, "&amp;"); break;
      case '<': replace(at, pos, "&lt;"); break;
      // A parser reads a literal CR as LF, so only the reference keeps it.
      case '\r': replace(at, pos, "&#xd;"); break;
      case '"':
        if (attribute) replace(at, pos, "&quot;");
        break;
      case '\t':
        if (attribute) replace(at, pos, "&#x9;");
        break;
      case '\n':
        if (attribute) replace(at, pos, "&#xa;");
        break;
      case '>':
        // "]]>" may not stand in character data, and its brackets may have come from an earlier
        // text() call.
        if (!attribute && (at == 0 || value[at - 1] == ']')) replace(at, pos, "&gt;");
        break;
      default:
        if (!isXmlCharacter(c)) refuse(c);
    }
  }
  out_.append(value, run, value.size() - run);
}

}  // namespace vesk::formats
