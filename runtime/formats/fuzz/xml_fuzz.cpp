// libFuzzer target of the XML event reader: every input reads as events or
// fails with a coded failure located inside the input; what reads is written
// again with the streaming writer and reads back to the same elements,
// attributes and text. Comments and processing instructions are not written
// back, and text compares as the runs between elements (CDATA joined in),
// since the writer writes only what the data format needs.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/formats/xml_reader.hpp"
#include "runtime/formats/xml_writer.hpp"

namespace {

using namespace vesk::formats;

struct Item {
  XmlEventKind kind;  // StartElement, EndElement or Characters
  std::string namespaceUri;
  std::string localName;
  std::string text;
  std::vector<XmlAttribute> attributes;
};

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

[[noreturn]] void finding(const char* what) {
  std::fprintf(stderr, "xml fuzz finding: %s\n", what);
  std::abort();
}

bool sameAttributes(const std::vector<XmlAttribute>& a, const std::vector<XmlAttribute>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].namespaceUri != b[i].namespaceUri || a[i].localName != b[i].localName || a[i].value != b[i].value) {
      return false;
    }
  }
  return true;
}

bool same(const std::vector<Item>& a, const std::vector<Item>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].namespaceUri != b[i].namespaceUri || a[i].localName != b[i].localName ||
        a[i].text != b[i].text || !sameAttributes(a[i].attributes, b[i].attributes)) {
      return false;
    }
  }
  return true;
}

void checkLocation(Location at, std::string_view input) {
  if (at.offset < 0 || static_cast<std::size_t>(at.offset) > input.size() || at.line < 1 || at.column < 1) {
    finding("a location outside the input");
  }
}

// The elements and text runs of `input`, or false when the reader refused
// it with a coded failure. The events, up to a failure too, nest: each end
// closes the element open last.
bool readAll(std::string_view input, std::vector<Item>& items) {
  items.clear();
  std::vector<std::string> open;
  try {
    XmlReader reader(input);
    bool ended = false;
    while (reader.next()) {
      switch (reader.kind()) {
        case XmlEventKind::StartElement:
        case XmlEventKind::EndElement:
          if (reader.kind() == XmlEventKind::StartElement) {
            open.emplace_back(std::string(reader.namespaceUri()) + '\xFF' + std::string(reader.localName()));
          } else if (open.empty() ||
                     open.back() != std::string(reader.namespaceUri()) + '\xFF' + std::string(reader.localName())) {
            finding("an end_element that closes no open element");
          } else {
            open.pop_back();
          }
          items.push_back({reader.kind(),
                           std::string(reader.namespaceUri()),
                           std::string(reader.localName()),
                           {},
                           reader.attributes()});
          break;
        case XmlEventKind::Characters:
        case XmlEventKind::CData:
          if (items.empty() || items.back().kind != XmlEventKind::Characters) {
            items.push_back({XmlEventKind::Characters, {}, {}, {}, {}});
          }
          items.back().text += reader.text();
          break;
        case XmlEventKind::Comment:
        case XmlEventKind::ProcessingInstruction: break;
        case XmlEventKind::EndDocument:
          if (!open.empty()) finding("end_document with open elements");
          checkLocation(reader.location(), input);
          ended = true;
          break;
      }
    }
    if (!ended) finding("a read that ended without end_document");
  } catch (const FormatFailure& failure) {
    if (failure.suffix() != "SYNTAX" && failure.suffix() != "LIMIT") finding("a reader failure with another code");
    checkLocation(failure.location(), input);
    return false;
  }
  std::erase_if(items, [](const Item& item) { return item.kind == XmlEventKind::Characters && item.text.empty(); });
  return true;
}

// A name for `localName` in `namespaceUri`, declaring `prefix` for it on
// the open start tag when it needs one.
std::string qualified(XmlWriter& writer, const std::string& namespaceUri, const std::string& localName,
                      const std::string& prefix) {
  if (namespaceUri.empty()) return localName;
  if (namespaceUri == kXmlNamespace) return "xml:" + localName;
  writer.namespaceDeclaration(prefix, namespaceUri);
  return prefix + ":" + localName;
}

std::string writeAll(const std::vector<Item>& items) {
  XmlWriter writer;
  std::vector<std::string> names;
  for (const Item& item : items) {
    switch (item.kind) {
      case XmlEventKind::StartElement: {
        // The name is written before the declaration it needs, which the
        // start tag then carries.
        const bool prefixed = !item.namespaceUri.empty() && item.namespaceUri != kXmlNamespace;
        writer.startElement(prefixed                    ? "e:" + item.localName
                            : item.namespaceUri.empty() ? item.localName
                                                        : "xml:" + item.localName);
        if (prefixed) writer.namespaceDeclaration("e", item.namespaceUri);
        for (std::size_t i = 0; i < item.attributes.size(); ++i) {
          const XmlAttribute& attribute = item.attributes[i];
          writer.attribute(qualified(writer, attribute.namespaceUri, attribute.localName, "a" + std::to_string(i)),
                           attribute.value);
        }
        break;
      }
      case XmlEventKind::EndElement: writer.endElement(); break;
      case XmlEventKind::Characters: writer.text(item.text); break;
      default: finding("an item of another kind");
    }
  }
  return writer.take();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<Item> items;
  if (!readAll({reinterpret_cast<const char*>(data), size}, items)) return 0;
  std::string written;
  try {
    written = writeAll(items);
  } catch (const FormatFailure&) {
    finding("what was read cannot be written");
  }
  std::vector<Item> again;
  if (!readAll(written, again)) finding("written text does not read back");
  if (!same(items, again)) finding("written text reads back to other events");
  return 0;
}
