#pragma once
// An XML document read one event at a time, namespaces on: element and
// attribute names arrive as (namespace, local name), namespace declarations
// are not attributes, and the predefined entities and character references
// arrive as text. The document is read from UTF-8 whatever its declaration
// says; a lone surrogate in generalised form is a syntax failure, so a guest
// text is given as it stands, not through documentBytes.
//
// What outside input may not do is refused: a document type declaration
// fails with "XML DTD is not supported" before any internal subset is read,
// so no entity is ever declared; no external entity is fetched, and an
// undefined entity is a syntax failure. Beyond the parser's own checks, an
// element with more than 1000 attributes and an attribute value over 524288
// UTF-16 units are syntax failures. Syntax messages are the parser's own.
//
// Locations are in UTF-16 units: the offset from 0, line and column from 1.
// They are worked out from the byte index only when asked for, and point at
// the start of the current event (of a failure: where the parser found it).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/formats/format_token.hpp"

namespace vesk::formats {

inline constexpr std::size_t kMaxXmlAttributes = 1000;
inline constexpr std::size_t kMaxXmlAttributeUnits = 524288;

enum class XmlEventKind : std::uint8_t {
  StartElement,
  EndElement,
  // A run of character data between markup, entity and character references
  // replaced, line breaks normalised to LF.
  Characters,
  // The text of one CDATA section.
  CData,
  Comment,
  ProcessingInstruction,
  EndDocument,
};

// The kind's name as tests and messages use it: "start_element", "characters", ...
std::string_view xmlEventKindName(XmlEventKind kind) noexcept;

// True when the text holds only XML white space (space, tab, CR, LF); the
// empty text is white space.
bool isXmlWhiteSpace(std::string_view text) noexcept;

struct XmlAttribute {
  std::string namespaceUri;  // empty: no namespace
  std::string localName;
  std::string value;
};

class XmlReader {
 public:
  // Throws FormatFailure "LIMIT" ("XML input exceeds the byte limit") for an
  // input over kMaxDocumentBytes bytes (a lone surrogate counted as the one
  // byte UTF-8 writes for it), and "SYNTAX" ("XML input is not
  // UTF-8") for one that starts with a UTF-16 byte-order mark; no parser is
  // made then. The input must outlive the reader.
  explicit XmlReader(std::string_view input);
  ~XmlReader();
  XmlReader(const XmlReader&) = delete;
  XmlReader& operator=(const XmlReader&) = delete;

  // Advances to the next event; false after EndDocument. Throws
  // FormatFailure "SYNTAX" for malformed input, a DTD and the attribute
  // limits, after the events before the failure were given.
  bool next();
  XmlEventKind kind() const noexcept;
  // Of StartElement and EndElement: the element's namespace (empty: none)
  // and local name. Of ProcessingInstruction: the target as localName.
  std::string_view namespaceUri() const noexcept;
  std::string_view localName() const noexcept;
  // Of Characters, CData and Comment: the text; of ProcessingInstruction:
  // its data. UTF-8; valid until the next call of next().
  std::string_view text() const noexcept;
  // Of StartElement: the attributes in document order, namespace
  // declarations left out.
  const std::vector<XmlAttribute>& attributes() const noexcept;
  // Where the current event starts.
  Location location() const;

 private:
  struct Event {
    XmlEventKind kind;
    std::size_t byteIndex;
    std::string namespaceUri;
    std::string localName;
    std::string text;
    std::vector<XmlAttribute> attributes;
  };
  struct Parser;

  std::string_view input_;
  std::unique_ptr<Parser> parser_;
  std::deque<Event> events_;
  bool started_ = false;
};

}  // namespace vesk::formats
