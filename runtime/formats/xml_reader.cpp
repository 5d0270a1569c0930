#include "runtime/formats/xml_reader.hpp"

#include <expat.h>

#include <algorithm>
#include <new>
#include <utility>

namespace vesk::formats {
namespace {

// Joins a namespace and a local name in the parser's names. No byte of UTF-8
// is 0xFF, so it never occurs in a namespace or a name.
constexpr char kNamespaceSeparator = '\xFF';

void splitName(const XML_Char* name, std::string& namespaceUri, std::string& localName) {
  const std::string_view full(name);
  const std::size_t separator = full.find(kNamespaceSeparator);
  if (separator == std::string_view::npos) {
    namespaceUri.clear();
    localName.assign(full);
  } else {
    namespaceUri.assign(full.substr(0, separator));
    localName.assign(full.substr(separator + 1));
  }
}

}  // namespace

std::string_view xmlEventKindName(XmlEventKind kind) noexcept {
  switch (kind) {
    case XmlEventKind::StartElement: return "start_element";
    case XmlEventKind::EndElement: return "end_element";
    case XmlEventKind::Characters: return "characters";
    case XmlEventKind::CData: return "cdata";
    case XmlEventKind::Comment: return "comment";
    case XmlEventKind::ProcessingInstruction: return "processing_instruction";
    case XmlEventKind::EndDocument: return "end_document";
  }
  return "end_document";
}

bool isXmlWhiteSpace(std::string_view text) noexcept {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// The parser and what its handlers leave for next(): each handler copies its
// event into the queue and suspends the parser, except character data, which
// runs on into the text of the event it opened until other markup comes.
struct XmlReader::Parser {
  XML_Parser parser;
  std::deque<Event>& events;
  std::string_view input;
  bool begun = false;
  bool ended = false;
  bool inCData = false;
  bool textOpen = false;
  // Where the last start tag began: the end of an empty-element tag, which
  // the parser reports as an event of no bytes after it, is located there.
  std::size_t startByte = 0;
  // Where the last markup before the root ended. The parser reports a
  // DOCTYPE only after its name, and nothing of it before, so its start is
  // the next "<" from there.
  std::size_t prologEnd = 0;
  bool failed = false;
  std::string failureMessage;
  std::size_t failureByte = 0;

  Parser(std::string_view text, std::deque<Event>& queue)
      : parser(XML_ParserCreateNS("UTF-8", kNamespaceSeparator)), events(queue), input(text) {
    if (parser == nullptr) throw std::bad_alloc();
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &Parser::onStart, &Parser::onEnd);
    XML_SetCharacterDataHandler(parser, &Parser::onText);
    XML_SetCdataSectionHandler(parser, &Parser::onStartCData, &Parser::onEndCData);
    XML_SetCommentHandler(parser, &Parser::onComment);
    XML_SetProcessingInstructionHandler(parser, &Parser::onInstruction);
    XML_SetStartDoctypeDeclHandler(parser, &Parser::onDoctype);
    XML_SetDefaultHandlerExpand(parser, &Parser::onOther);
  }
  ~Parser() { XML_ParserFree(parser); }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  static Parser& of(void* data) { return *static_cast<Parser*>(data); }
  // Whether a handler takes its event: not after a failure of our own, for
  // the parser may still report what follows in the same token (the end of
  // an empty element whose start tag was refused).
  static bool live(void* data) noexcept { return !of(data).failed; }

  std::size_t byteIndex() const noexcept {
    const XML_Index index = XML_GetCurrentByteIndex(parser);
    return index < 0 ? 0 : std::min(static_cast<std::size_t>(index), input.size());
  }
  Event& push(XmlEventKind kind) {
    textOpen = false;
    const bool emptyEnd = kind == XmlEventKind::EndElement && XML_GetCurrentByteCount(parser) == 0;
    events.push_back({kind, emptyEnd ? startByte : byteIndex(), {}, {}, {}, {}});
    return events.back();
  }
  void suspend() noexcept { XML_StopParser(parser, XML_TRUE); }
  void fail(std::string message) {
    failed = true;
    failureMessage = std::move(message);
    failureByte = byteIndex();
    XML_StopParser(parser, XML_FALSE);
  }

  static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** atts) {
    if (!live(data)) return;
    Parser& self = of(data);
    std::size_t count = 0;
    while (atts[2 * count] != nullptr) ++count;
    if (count > kMaxXmlAttributes) return self.fail("too many XML attributes");
    for (std::size_t i = 0; i < count; ++i) {
      if (utf16Units(atts[2 * i + 1]) > kMaxXmlAttributeUnits) return self.fail("XML attribute value is too long");
    }
    Event& event = self.push(XmlEventKind::StartElement);
    self.startByte = event.byteIndex;
    splitName(name, event.namespaceUri, event.localName);
    event.attributes.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      XmlAttribute& attribute = event.attributes[i];
      splitName(atts[2 * i], attribute.namespaceUri, attribute.localName);
      attribute.value = atts[2 * i + 1];
    }
    self.suspend();
  }
  static void XMLCALL onEnd(void* data, const XML_Char* name) {
    if (!live(data)) return;
    Parser& self = of(data);
    Event& event = self.push(XmlEventKind::EndElement);
    splitName(name, event.namespaceUri, event.localName);
    self.suspend();
  }
  static void XMLCALL onText(void* data, const XML_Char* text, int length) {
    if (!live(data)) return;
    Parser& self = of(data);
    if (!self.inCData && !self.textOpen) {
      self.push(XmlEventKind::Characters);
      self.textOpen = true;
    }
    self.events.back().text.append(text, static_cast<std::size_t>(length));
  }
  static void XMLCALL onStartCData(void* data) {
    if (!live(data)) return;
    Parser& self = of(data);
    self.push(XmlEventKind::CData);
    self.inCData = true;
  }
  static void XMLCALL onEndCData(void* data) {
    if (!live(data)) return;
    Parser& self = of(data);
    self.inCData = false;
    self.suspend();
  }
  static void XMLCALL onComment(void* data, const XML_Char* text) {
    if (!live(data)) return;
    Parser& self = of(data);
    self.push(XmlEventKind::Comment).text = text;
    self.markEnd();
    self.suspend();
  }
  static void XMLCALL onInstruction(void* data, const XML_Char* target, const XML_Char* text) {
    if (!live(data)) return;
    Parser& self = of(data);
    Event& event = self.push(XmlEventKind::ProcessingInstruction);
    event.localName = target;
    event.text = text;
    self.markEnd();
    self.suspend();
  }
  static void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    if (!live(data)) return;
    Parser& self = of(data);
    const std::size_t start = self.input.find('<', self.prologEnd);
    self.fail("XML DTD is not supported");
    if (start < self.failureByte) self.failureByte = start;
  }
  // Markup that no other handler takes (the XML declaration, white space
  // outside the root).
  static void XMLCALL onOther(void* data, const XML_Char*, int) { of(data).markEnd(); }
  void markEnd() noexcept { prologEnd = byteIndex() + static_cast<std::size_t>(XML_GetCurrentByteCount(parser)); }

  // Runs the parser on until it suspends, ends or fails.
  void advance() {
    const XML_Status status =
        begun ? XML_ResumeParser(parser) : XML_Parse(parser, input.data(), static_cast<int>(input.size()), XML_TRUE);
    begun = true;
    if (failed) return;
    if (status == XML_STATUS_ERROR) {
      failed = true;
      const char* message = XML_ErrorString(XML_GetErrorCode(parser));
      failureMessage = message != nullptr && *message != '\0' ? message : "invalid XML";
      failureByte = byteIndex();
    } else if (status == XML_STATUS_OK) {
      ended = true;
      push(XmlEventKind::EndDocument);
    }
  }
};

namespace {

// The location of a byte index of `input`: UTF-16 units from the start, and
// lines broken by LF, CR or CR LF as XML reads them.
Location locationAt(std::string_view input, std::size_t byteIndex) noexcept {
  std::int32_t offset = 0;
  std::int32_t line = 1;
  std::int32_t column = 1;
  char previous = '\0';
  for (std::size_t i = 0; i < byteIndex && i < input.size(); ++i) {
    const auto byte = static_cast<unsigned char>(input[i]);
    if ((byte & 0xC0) == 0x80) continue;
    const std::int32_t units = byte >= 0xF0 && byte <= 0xF4 ? 2 : 1;
    offset += units;
    if (byte == '\n' || byte == '\r') {
      if (!(byte == '\n' && previous == '\r')) ++line;
      column = 1;
    } else {
      column += units;
    }
    previous = static_cast<char>(byte);
  }
  return {offset, line, column};
}

const std::vector<XmlAttribute> kNoAttributes;

// The input's length as the byte limit counts it, in UTF-8 proper: a lone
// surrogate in generalised form (ED A0..BF xx), which UTF-8 writes as '?',
// is one byte.
std::size_t limitedLength(std::string_view input) noexcept {
  std::size_t length = input.size();
  for (std::size_t i = 0; i + 1 < input.size(); ++i) {
    if (input[i] == '\xED' && (static_cast<unsigned char>(input[i + 1]) & 0xE0) == 0xA0) length -= 2;
  }
  return length;
}

}  // namespace

XmlReader::XmlReader(std::string_view input) : input_(input) {
  if (input.size() > kMaxDocumentBytes && limitedLength(input) > kMaxDocumentBytes) {
    throw FormatFailure("LIMIT", "XML input exceeds the byte limit");
  }
  // Expat reads UTF-16 after its byte-order mark whatever encoding it was
  // given; neither mark is UTF-8.
  if (input.starts_with("\xFE\xFF") || input.starts_with("\xFF\xFE")) {
    throw FormatFailure("SYNTAX", "XML input is not UTF-8");
  }
  parser_ = std::make_unique<Parser>(input, events_);
}

XmlReader::~XmlReader() = default;

bool XmlReader::next() {
  if (started_ && !events_.empty()) events_.pop_front();
  started_ = true;
  while (events_.empty()) {
    if (parser_->ended) return false;
    if (parser_->failed) {
      throw FormatFailure("SYNTAX", parser_->failureMessage, locationAt(input_, parser_->failureByte));
    }
    parser_->advance();
  }
  return true;
}

XmlEventKind XmlReader::kind() const noexcept {
  return events_.empty() ? XmlEventKind::EndDocument : events_.front().kind;
}

std::string_view XmlReader::namespaceUri() const noexcept {
  return events_.empty() ? std::string_view() : events_.front().namespaceUri;
}

std::string_view XmlReader::localName() const noexcept {
  return events_.empty() ? std::string_view() : events_.front().localName;
}

std::string_view XmlReader::text() const noexcept {
  return events_.empty() ? std::string_view() : events_.front().text;
}

const std::vector<XmlAttribute>& XmlReader::attributes() const noexcept {
  return events_.empty() ? kNoAttributes : events_.front().attributes;
}

Location XmlReader::location() const {
  return locationAt(input_, events_.empty() ? input_.size() : events_.front().byteIndex);
}

}  // namespace vesk::formats
