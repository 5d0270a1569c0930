/*
 * Checks XmlReader and XmlWriter by turning what they do into strings that can be compared whole.
 * For the reader, read() runs a document to its end and gives one line for each event, with a
 * failure as the closing line; last() keeps just that closing line. For the writer, write() runs a
 * lambda of calls on a fresh XmlWriter and returns either the text or the failure. The escape test
 * joins the two sides by reading back what was written.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/formats/xml_reader.hpp"
#include "runtime/formats/xml_writer.hpp"

namespace vesk::formats::xml_tests {
namespace {

// Renders a location as offset, line and column; the offset counts from 0, the other two from 1.
std::string at(Location location) {
  return "@" + std::to_string(location.offset) + ":" + std::to_string(location.line) + ":" +
         std::to_string(location.column);
}

// Each event as "kind {namespace}name attr=value text", or the failure that
// ended the read as "SUFFIX message @offset:line:column".
std::vector<std::string> read(std::string_view input, bool withLocations = false) {
  // Declared outside the try, so that the events read before a failure stay in the result and the
  // failure line follows them.
  std::vector<std::string> out;
  try {
    XmlReader reader(input);
    while (reader.next()) {
      std::string line(xmlEventKindName(reader.kind()));
      if (!reader.namespaceUri().empty()) line += " {" + std::string(reader.namespaceUri()) + "}";
      // With a namespace the name follows the closing brace directly; without one it needs its own
      // space after the kind.
      if (!reader.localName().empty())
        line += (reader.namespaceUri().empty() ? " " : "") + std::string(reader.localName());
      for (const XmlAttribute& attribute : reader.attributes()) {
        line += " ";
        if (!attribute.namespaceUri.empty()) line += "{" + attribute.namespaceUri + "}";
        line += attribute.localName + "=" + attribute.value;
      }
      if (!reader.text().empty()) line += " " + std::string(reader.text());
      // location() counts from the start of the input on each call, so asking for it at each event
      // makes a read quadratic in the worst case; it is off unless a test wants it.
      if (withLocations) line += " " + at(reader.location());
      out.push_back(line);
    }
  } catch (const FormatFailure& failure) {
    out.push_back(failure.suffix() + " " + failure.message() + " " + at(failure.location()));
  }
  return out;
}

// back() needs a line to be there: a read closes with either end_document or a failure, so even
// empty input gives one.
std::string last(std::string_view input) { return read(input).back(); }

using Lines = std::vector<std::string>;

// The declared ISO-8859-1 does not matter, as the parser is created with UTF-8 fixed. The XML
// declaration, the xmlns attributes and the space after the root give no output of their own. An
// unprefixed attribute has no namespace, so id stands bare beside {urn:x}id.
TEST(XmlReader, ReadsEventsWithNamespaces) {
  EXPECT_EQ(
      read("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><!--c--><?pi data?>"
           "<u:User xmlns:u=\"urn:u\" xmlns:x=\"urn:x\" id=\"7\" x:id=\"8\">"
           "a&amp;b&#x41;<!--d--><![CDATA[<c]]><name>Ann</name><e xmlns=\"urn:d\"/></u:User> "),
      (Lines{"comment c", "processing_instruction pi data", "start_element {urn:u}User id=7 {urn:x}id=8",
             "characters a&bA", "comment d", "cdata <c", "start_element name", "characters Ann", "end_element name",
             "start_element {urn:d}e", "end_element {urn:d}e", "end_element {urn:u}User", "end_document"}));
  // Text runs are one event however the parser splits them; line breaks are LF.
  EXPECT_EQ(
      read("<a>x\r\ny\rz&lt;&#x1F600;<![CDATA[]]></a>"),
      (Lines{"start_element a", "characters x\ny\nz<\xF0\x9F\x98\x80", "cdata", "end_element a", "end_document"}));
  EXPECT_TRUE(isXmlWhiteSpace(" \t\r\n"));
  // Empty text passes because all_of holds for an empty range.
  EXPECT_TRUE(isXmlWhiteSpace(""));
  EXPECT_FALSE(isXmlWhiteSpace(" \xC2\xA0"));
}

TEST(XmlReader, LocatesEventsInUtf16Units) {
  EXPECT_EQ(read("<a>\xF0\x9F\x98\x80\xC3\xA9\n <b/><c></c></a>", true),
            (Lines{"start_element a @0:1:1", "characters \xF0\x9F\x98\x80\xC3\xA9\n  @3:1:4", "start_element b @8:2:2",
                   "end_element b @8:2:2", "start_element c @12:2:6", "end_element c @15:2:9", "end_element a @19:2:13",
                   "end_document @23:2:17"}));
  EXPECT_EQ(last("<a>\r\n\xC3\xA9<</a>"), "SYNTAX not well-formed (invalid token) @7:2:3");
  EXPECT_EQ(last("<a>\rb&c;</a>"), "SYNTAX undefined entity @5:2:2");
}

TEST(XmlReader, RefusesDtdsBeforeTheirSubset) {
  EXPECT_EQ(last("<!DOCTYPE a><a/>"), "SYNTAX XML DTD is not supported @0:1:1");
  // Nothing of the subset is declared or fetched: the refusal comes first.
  EXPECT_EQ(read("<?xml version=\"1.0\"?>\n<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>"),
            Lines{"SYNTAX XML DTD is not supported @22:2:1"});
  EXPECT_EQ(read("<!DOCTYPE a SYSTEM \"http://127.0.0.1:1/x.dtd\"><a/>"),
            Lines{"SYNTAX XML DTD is not supported @0:1:1"});
  // The search for the DOCTYPE starts where the last markup ended, or it would stop at the
  // comment. The comment is 8 bytes, the space 1, the instruction 5 and the line feed 1, which
  // gives offset 15.
  EXPECT_EQ(last("<!--x--> <?p?>\n<!DOCTYPE a><a/>"), "SYNTAX XML DTD is not supported @15:2:1");
  EXPECT_EQ(last("<a>&foo;</a>"), "SYNTAX undefined entity @3:1:4");
}

TEST(XmlReader, FailsWithTheParsersMessages) {
  struct Case {
    const char* input;
    const char* failure;
  };
  // Apart from the UTF-16 refusals, these messages are expat's own texts, so they depend on the
  // library. In the last case the UTF-8 byte-order mark counts as one unit, which puts the bad
  // byte at 1 + 4 = 5.
  const Case cases[] = {
      {"", "SYNTAX no element found @0:1:1"},
      {"  <!--c-->", "SYNTAX no element found @10:1:11"},
      {"text<a/>", "SYNTAX not well-formed (invalid token) @4:1:5"},
      {"<a/><b/>", "SYNTAX junk after document element @4:1:5"},
      {"<a></b>", "SYNTAX mismatched tag @5:1:6"},
      {"<a x=\"1\" x=\"2\"/>", "SYNTAX duplicate attribute @9:1:10"},
      {"<p:a/>", "SYNTAX unbound prefix @0:1:1"},
      {"<a>\xED\xA0\x80</a>", "SYNTAX not well-formed (invalid token) @3:1:4"},
      {"<a>\x01</a>", "SYNTAX not well-formed (invalid token) @3:1:4"},
      {"<a>", "SYNTAX no element found @3:1:4"},
      // Expat would read UTF-16 after these marks, whatever it was told.
      {"\xFF\xFE<a/>", "SYNTAX XML input is not UTF-8 @0:1:1"},
      {"\xFE\xFF<a/>", "SYNTAX XML input is not UTF-8 @0:1:1"},
      {"\xEF\xBB\xBF<a/>\xFF", "SYNTAX not well-formed (invalid token) @5:1:6"},
  };
  // Only the closing line is compared, since some inputs, such as two roots, give valid events
  // first.
  for (const Case& c : cases) EXPECT_EQ(last(c.input), c.failure) << c.input;
  // Events before a failure are given first.
  EXPECT_EQ(read("<a><b>t</a>"),
            (Lines{"start_element a", "start_element b", "characters t", "SYNTAX mismatched tag @9:1:10"}));
}

TEST(XmlReader, Limits) {
  auto withAttributes = [](std::size_t count) {
    std::string text = "<a";
    for (std::size_t i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=\"\"";
    return text + "/>";
  };
  // Three lines are the start, the end and the end of the document; the attributes add none.
  EXPECT_EQ(read(withAttributes(1000)).size(), 3u);
  // The leading space moves the failure to offset 1: it is located at the start tag, not at the
  // attribute that is one too many.
  EXPECT_EQ(last(" " + withAttributes(1001)), "SYNTAX too many XML attributes @1:1:2");
  // A refused start tag gives no events, not even the end of its empty element.
  EXPECT_EQ(read("<r>" + withAttributes(1001) + "</r>"),
            (Lines{"start_element r", "SYNTAX too many XML attributes @3:1:4"}));
  // The value's length counts UTF-16 units: an emoji is two.
  std::string value(kMaxXmlAttributeUnits - 2, 'v');
  // The value is exactly at the limit in units but two over it in bytes, so a count of bytes would
  // refuse it.
  EXPECT_EQ(read("<a v=\"" + value + "\xF0\x9F\x98\x80\"/>").size(), 3u);
  // A second root fails in the parser before its start tag reaches the handler that measures
  // values. rfind from position 0 tests for a prefix and leaves the location out.
  EXPECT_EQ(last("<a/><!---->" + std::string() + "<b v=\"" + value + "vvv\"/>").rfind("SYNTAX junk", 0), 0u);
  EXPECT_EQ(read("<r><a v=\"" + value + "vvv\"/></r>"),
            (Lines{"start_element r", "SYNTAX XML attribute value is too long @3:1:4"}));

  std::string big = "<a>" + std::string(kMaxDocumentBytes - 7, 'x') + "</a>";
  // The tags take 7 bytes, so the document fills the limit exactly. Four lines also show that the
  // whole text arrives as one characters event.
  EXPECT_EQ(read(big).size(), 4u);
  big += ' ';
  EXPECT_EQ(last(big), "LIMIT XML input exceeds the byte limit @0:1:1");
  // A lone surrogate counts as the one byte UTF-8 writes for it, and fails
  // as text that is not XML.
  std::string lone = "<a>" + std::string(kMaxDocumentBytes - 8, 'x') + "\xED\xA0\x80</a>";
  // The input is two bytes over the limit, but the surrogate's three bytes count as one, so it
  // passes the length check and fails in the parser at 3 + 8388600. One more space tips the count
  // over.
  EXPECT_EQ(last(lone), "SYNTAX not well-formed (invalid token) @8388603:1:8388604");
  EXPECT_EQ(last(lone + ' '), "LIMIT XML input exceeds the byte limit @0:1:1");
}

// The outcome of one write: on success failure is empty, on failure text is, so a test that
// compares text sees an empty string if the writer threw.
struct Written {
  std::string text;
  std::string failure;
};

// Runs the steps on a new writer. take() is called inside the try, so a failure it raises is
// caught like one from a step.
template <class Write>
Written write(Write&& steps) {
  XmlWriter writer;
  try {
    steps(writer);
    return {writer.take(), ""};
  } catch (const FormatFailure& failure) {
    return {"", failure.suffix() + " " + failure.message()};
  }
}

TEST(XmlWriter, WritesElementsAttributesAndEmptyForms) {
  EXPECT_EQ(write([](XmlWriter& w) {
              w.startElement("User");
              w.attribute("id", "7");
              w.startElement("name");
              w.text("Ann");
              w.endElement();
              w.startElement("value");
              w.namespaceDeclaration("xsi", "http://www.w3.org/2001/XMLSchema-instance");
              w.attribute("xsi:nil", "true");
              w.endElement();
              w.startElement("empty");
              // Writing empty text still counts as content: the element gets a separate end tag,
              // while the sequence below, ended at once, becomes a single empty tag.
              w.text("");
              w.endElement();
              w.startElement("sequence");
              w.endElement();
              w.endElement();
            }).text,
            "<User id=\"7\"><name>Ann</name><value xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xsi:nil=\"true\"/><empty></empty><sequence/></User>");
}

TEST(XmlWriter, Escapes) {
  struct Case {
    const char* value;
    const char* text;
    const char* attribute;
  };
  // In text a ">" is escaped only after "]", since "]]>" may not occur there. CR is a reference in
  // both places because a parser reads a raw one as LF; tab and LF need one only in attributes,
  // where a parser turns them into spaces.
  const Case cases[] = {
      {"a<b&c]]>d", "a&lt;b&amp;c]]&gt;d", "a&lt;b&amp;c]]>d"},
      {">a>b]>", "&gt;a>b]&gt;", ">a>b]>"},
      {"q\"t\tl\nc\r", "q\"t\tl\nc&#xd;", "q&quot;t&#x9;l&#xa;c&#xd;"},
      {"\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD", "\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD",
       "\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(write([&](XmlWriter& w) {
                w.startElement("a");
                w.text(c.value);
                w.endElement();
              }).text,
              std::string("<a>") + c.text + "</a>");
    EXPECT_EQ(write([&](XmlWriter& w) {
                w.startElement("a");
                w.attribute("v", c.value);
                w.endElement();
              }).text,
              std::string("<a v=\"") + c.attribute + "\"/>");
    // What is written reads back as the same text.
    const std::string text = write([&](XmlWriter& w) {
                               w.startElement("a");
                               w.attribute("v", c.value);
                               w.text(c.value);
                               w.endElement();
                             }).text;
    // The reader keeps a view of its input, so the text must be a named string that outlives it.
    XmlReader reader(text);
    ASSERT_TRUE(reader.next());
    EXPECT_EQ(reader.attributes().at(0).value, c.value);
    ASSERT_TRUE(reader.next());
    EXPECT_EQ(reader.text(), c.value);
  }
}

TEST(XmlWriter, RefusesCharactersThatAreNotXml) {
  struct Case {
    const char* value;
    const char* failure;
  };
  const Case cases[] = {
      {"a\x01", "WRITE cannot write XML character U+0001"},
      {"\x1F", "WRITE cannot write XML character U+001F"},
      {"\xEF\xBF\xBE", "WRITE cannot write XML character U+FFFE"},
      {"\xEF\xBF\xBF", "WRITE cannot write XML character U+FFFF"},
      {"\xED\xA0\x80", "WRITE cannot write XML character U+D800"},
      {"x\xED\xBF\xBF", "WRITE cannot write XML character U+DFFF"},
      {"\xC3", "WRITE cannot write XML text that is not UTF-8"},
  };
  for (const Case& c : cases) {
    // Text and attribute values must be refused with the same message, which names the character
    // but not where it was written.
    for (bool attribute : {false, true}) {
      EXPECT_EQ(write([&](XmlWriter& w) {
                  w.startElement("a");
                  if (attribute) {
                    w.attribute("v", c.value);
                  } else {
                    w.text(c.value);
                  }
                  w.endElement();
                }).failure,
                c.failure)
          << c.value;
    }
  }
}

}  // namespace
}  // namespace vesk::formats::xml_tests
