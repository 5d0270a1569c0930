#pragma once
// A streaming XML writer into one text: no declaration, no white space of
// its own. A start tag stays open for namespace declarations and attributes
// until content comes; an element that gets none is closed as "<name/>",
// and one whose content is the empty text as "<name></name>". Attribute
// values stand in double quotes.
//
// Escaping: in text "&" and "<" always, ">" as the first character of a text
// or after "]", CR as "&#xd;"; in attribute values also the quotation mark
// as "&quot;" and tab, LF and CR as "&#x9;", "&#xa;" and "&#xd;", ">" as it
// is. A character that XML cannot hold (a control other than tab, LF and CR,
// U+FFFE, U+FFFF, a lone surrogate) throws FormatFailure "WRITE", "cannot
// write XML character U+0001" and the like, so that what is written always
// reads back. Names are written as given: the caller passes valid names.

#include <string>
#include <string_view>
#include <vector>

namespace vesk::formats {

class XmlWriter {
 public:
  // A qualified name ("name" or "prefix:name").
  void startElement(std::string_view name);
  // Of the open start tag: xmlns:prefix="uri", or xmlns="uri" for an empty prefix.
  void namespaceDeclaration(std::string_view prefix, std::string_view uri);
  // Of the open start tag; the value is UTF-8 in generalised form.
  void attribute(std::string_view name, std::string_view value);
  // Character data, UTF-8 in generalised form; the empty text closes the start tag.
  void text(std::string_view value);
  void endElement();
  // The document; every element must have been ended.
  std::string take();

 private:
  enum class Escape { Text, Attribute };
  void closeStartTag();
  void escaped(std::string_view value, Escape escape);

  std::string out_;
  std::vector<std::string> open_;
  bool startTagOpen_ = false;
};

}  // namespace vesk::formats
