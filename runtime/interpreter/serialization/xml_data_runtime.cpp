/*
 * Decodes XML text into a guest value and encodes a guest value as XML, both guided by an XmlPlan
 * that names the root element and says which fields of an aggregate are attributes and which are
 * child elements. decode pulls events by recursive descent; each readElement starts on a start tag
 * and leaves the reader on the matching end tag, which is what lets the caller step to the next
 * sibling. encode walks the value with the same depth steps and element count. Both track a
 * structural path while descending, and their FormatFailure is turned into the guest exception
 * only at the outer edge, by failure().
 */
#include "runtime/interpreter/serialization/xml_data_runtime.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/core/base/text_form.hpp"
#include "runtime/core/base/utf16.hpp"
#include "runtime/formats/xml_reader.hpp"
#include "runtime/formats/xml_writer.hpp"
#include "runtime/interpreter/serialization/field_slots.hpp"
#include "runtime/interpreter/serialization/serialization_path.hpp"
#include "runtime/interpreter/serialization/structured_value_access.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/text/number_parsing.hpp"

namespace vesk::interpreter::serialization {

namespace {

using formats::FormatFailure;
using formats::XmlEventKind;

// The nil attribute is matched by this namespace on reading, so a document may bind it to another
// prefix than the one the writer declares.
constexpr std::string_view kSchemaInstance = "http://www.w3.org/2001/XMLSchema-instance";
constexpr std::string_view kCodePrefix = "VESK-XML-";
// Counts over the whole document, map entry elements included, while kMaxElements bounds a single
// collection. Under this limit a root sequence can hold at most 999999 items, since the root
// itself counts as one.
constexpr std::size_t kMaxDocumentElements = 1000000;
constexpr std::size_t kMaxTextUnits = formats::kMaxStringUnits;

// These helpers go through failAt, which gets a path but no event location, so the writer, which
// has no events, can use them as well as the reader.
[[noreturn]] void tooDeep(const std::string& path) { failAt("LIMIT", "XML nesting is too deep", path); }
[[noreturn]] void tooMany(const std::string& path) { failAt("LIMIT", "XML contains too many elements", path); }
[[noreturn]] void tooLarge(const std::string& path) {
  failAt("LIMIT", "XML collection contains too many elements", path);
}
[[noreturn]] void tooLong(const std::string& path) { failAt("LIMIT", "XML text exceeds the length limit", path); }

// The text without the characters up to U+0020 at its ends.
std::string_view trimmed(std::string_view text) noexcept {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  // The result is a view into the argument and lives no longer than it does. Text of white space
  // alone gives an empty view.
  return text;
}

// hold is declared outside the call so that whatever settled() stores in it outlives the reference
// returned.
bool isNullable(const ShapePtr& shape) {
  ShapePtr hold;
  return settled(shape, hold).kind() == Shape::Kind::NULLABLE;
}

// Reads one document along a plan from the event reader.
class DocumentReader {
 public:
  // All three arguments are kept as references and must outlive the reader.
  DocumentReader(formats::XmlReader& events, const XmlPlan& plan, const ExecutionState& state)
      : events_(events), plan_(plan), state_(state) {}

  // The order is fixed: readElement needs the reader on the root's start tag and leaves it on the
  // root's end tag. The value is returned only once nothing but comments, processing instructions
  // and white space is found behind it.
  Value read() {
    moveToRoot();
    Value value = readElement(plan_.rootName(), plan_.shape(), 0);
    requireDocumentEnd();
    return value;
  }

 private:
  // A failure located at the current event.
  [[noreturn]] void fail(const char* suffix, const std::string& message) const {
    // The path is taken before the throw unwinds the Path::Step objects, so it still names the
    // innermost position.
    throw FormatFailure(suffix, message, events_.location(), path_.text());
  }

  // The next event; the reader's own failures (syntax, a DTD) pass up.
  XmlEventKind next() {
    // For use inside an open element only: there, running out of events means that an end tag is
    // absent. moveToRoot and requireDocumentEnd call the reader directly, because running out
    // means something else to them.
    if (!events_.next()) fail("SYNTAX", "unterminated XML element");
    return events_.kind();
  }
  // Whether the current event is one that no content position looks at:
  // a comment, a processing instruction or white space.
  bool skippable() const noexcept {
    // CDATA falls to the default case, so a CDATA section between child elements counts as content
    // even if it holds only spaces.
    switch (events_.kind()) {
      case XmlEventKind::Comment:
      case XmlEventKind::ProcessingInstruction: return true;
      case XmlEventKind::Characters: return formats::isXmlWhiteSpace(events_.text());
      default: return false;
    }
  }

  // Moves to the next child element of the current element, past comments,
  // processing instructions and white space: true on its start tag, false
  // on the current element's end tag. Any other content fails with `suffix`
  // and `message`.
  bool nextChild(const char* suffix, const char* message) {
    for (;;) {
      const XmlEventKind kind = next();
      // This is the current element's own end tag only if the previous child was read through to
      // its end tag, as readElement does.
      if (kind == XmlEventKind::EndElement) return false;
      if (kind == XmlEventKind::StartElement) return true;
      // Tested before skippable() so that a cut-off document is reported as a syntax failure and
      // not under the caller's suffix, such as UNKNOWN-FIELD in a sequence.
      if (kind == XmlEventKind::EndDocument) fail("SYNTAX", "unterminated XML element");
      if (!skippable()) fail(suffix, message);
    }
  }

  // Leaves the reader on the root's start tag without consuming it. Comments, processing
  // instructions and white space before the root are passed over.
  void moveToRoot() {
    while (events_.next()) {
      const XmlEventKind kind = events_.kind();
      if (kind == XmlEventKind::StartElement) return;
      if (kind == XmlEventKind::EndDocument) break;
      if (kind == XmlEventKind::Characters && !formats::isXmlWhiteSpace(events_.text())) {
        fail("SYNTAX", "text precedes the XML root");
      }
    }
    fail("SYNTAX", "XML root element is missing");
  }

  // Both an EndDocument event and a reader with no more events count as the end. A second root
  // element is not skippable and fails as trailing content.
  void requireDocumentEnd() {
    while (events_.next()) {
      if (events_.kind() == XmlEventKind::EndDocument) return;
      if (!skippable()) fail("SYNTAX", "trailing XML content");
    }
  }

  // The root has depth 0, so kMaxValueDepth itself is still accepted. The test runs before each
  // descent and so bounds the recursion on the machine stack. In a root list of maps, a map has
  // depth 1 and its keys depth 3.
  void requireDepth(int depth) const {
    if (depth > kMaxValueDepth) tooDeep(path_.text());
  }
  // Counts first and compares afterwards, so element 1000000 passes and the next one fails.
  void requireElement() {
    if (++elements_ > kMaxDocumentElements) tooMany(path_.text());
  }
  // Callers pass the size the collection would reach with the next element, so the one over the
  // limit is refused before it is read.
  void requireCollection(std::size_t size) const {
    if (size > kMaxElements) tooLarge(path_.text());
  }

  // Stands on a start element.
  Value readElement(std::string_view name, const ShapePtr& declared, int depth) {
    requireDepth(depth);
    requireElement();
    // An element in a namespace is refused even when its local name fits. For item, key and value
    // the caller has already matched the local name, so only the namespace can fail here.
    if (events_.kind() != XmlEventKind::StartElement || events_.localName() != name ||
        !events_.namespaceUri().empty()) {
      fail(depth == 0 ? "ROOT" : "TYPE", "expected XML element '" + std::string(name) + "'");
    }
    // hold and innerHold stay in scope through the switch because shape may point to what they
    // keep.
    ShapePtr hold;
    const Shape* shape = &settled(declared, hold);
    const auto* nullable = shape->as<NullableShape>();
    // Handled before the kind is looked at, so a nil aggregate needs none of its fields. Without
    // nil a nullable shape is read as its inner shape: an empty nullable String element gives the
    // empty string, not null.
    if (nil()) {
      if (!nullable) fail("NULL", "null is not allowed");
      consumeEmpty();
      return Value::null();
    }
    ShapePtr innerHold;
    if (nullable) shape = &settled(nullable->value(), innerHold);
    switch (shape->kind()) {
      case Shape::Kind::AGGREGATE: return readAggregate(*shape->as<AggregateShape>(), depth);
      case Shape::Kind::MAP: return readMap(*shape->as<MapShape>(), depth);
      case Shape::Kind::SEQUENCE: return readSequence(*shape->as<SequenceShape>(), depth);
      // text_ is shared by the whole reader. That works because it is used up right after
      // readText, which admits no child element that could overwrite it.
      case Shape::Kind::SCALAR: readText(); return scalar(*shape->as<ScalarShape>(), text_);
      case Shape::Kind::ENUM: readText(); return enumeration(*shape->as<EnumShape>(), text_);
      // Only one nullable layer is removed above, so a nullable directly inside a nullable ends
      // here.
      default: throw core::IllegalStateFailure(std::string("nullable shape was not unwrapped"));
    }
  }

  // Whether the current start element carries xsi:nil "true" or "1".
  bool nil() const {
    // Namespace and local name are compared, not the prefix. Any value other than the two
    // accepted, such as "false" or "TRUE", means the element is read as usual.
    for (const formats::XmlAttribute& attribute : events_.attributes()) {
      if (attribute.localName == "nil" && attribute.namespaceUri == kSchemaInstance) {
        return attribute.value == "true" || attribute.value == "1";
      }
    }
    return false;
  }

  // Calls the reader directly, not through next(), to give its own message. It stops on the nil
  // element's end tag, as the other element readers do.
  void consumeEmpty() {
    for (;;) {
      if (!events_.next()) fail("SYNTAX", "unterminated nil XML element");
      const XmlEventKind kind = events_.kind();
      if (kind == XmlEventKind::EndElement) return;
      if (kind == XmlEventKind::EndDocument) fail("SYNTAX", "unterminated nil XML element");
      if (!skippable()) fail("NULL", "nil XML element must be empty");
    }
  }

  // The element's text, up to its end tag, into text_.
  void readText() {
    // One text may arrive in several events, so the pieces are joined: "ab", a comment, then "cd"
    // gives "abcd". White space is kept, and trimming is left to the scalar kinds that want it.
    text_.clear();
    std::size_t units = 0;
    for (;;) {
      switch (next()) {
        case XmlEventKind::Characters:
        case XmlEventKind::CData: {
          const std::string_view part = events_.text();
          text_ += part;
          units += formats::utf16Units(part);
          // Checked after each piece, so an overlong text stops at the piece that crosses the
          // limit and the rest is not gathered.
          if (units > kMaxTextUnits) fail("LIMIT", "XML text exceeds the length limit");
          break;
        }
        case XmlEventKind::Comment:
        case XmlEventKind::ProcessingInstruction: break;
        case XmlEventKind::EndElement: return;
        // fail() does not return, so this case cannot run into the next one.
        case XmlEventKind::StartElement: fail("TYPE", "expected XML text content");
        case XmlEventKind::EndDocument: fail("SYNTAX", "unterminated XML element");
      }
    }
  }

  // The UTF-16 units of a short text, for the number parsers.
  std::u16string_view unitsOf(std::string_view text) {
    // The returned view points into units_ and is overwritten by the next call; number() uses it
    // up at once. A code point above U+FFFF adds two units, any other adds one.
    units_.clear();
    for (std::size_t pos = 0; pos < text.size();) {
      const char32_t c = core::decodeUtf8(text, pos);
      char16_t pair[2];
      units_.append(pair, static_cast<std::size_t>(core::encodeUtf16(c, pair)));
    }
    return units_;
  }

  // Whatever made the parser throw, malformed text or a value out of range, is reported with the
  // one message given, located at the current event.
  template <class Parse>
  auto number(std::string_view text, Parse parse, const char* failure) {
    try {
      return parse(unitsOf(text));
    } catch (const core::NumberFormatFailure&) {
      fail("NUMBER", failure);
    }
  }

  Value scalar(const ScalarShape& shape, std::string_view text) {
    // UTF-8 never has fewer bytes than UTF-16 has units, so the units are counted only when the
    // byte count is over the limit; "é" is two bytes but one unit. Element text was already
    // limited by readText, so this matters for attribute values.
    if (text.size() > kMaxTextUnits && formats::utf16Units(text) > kMaxTextUnits) tooLong(path_.text());
    switch (shape.scalar()) {
      // The String is taken untrimmed, unlike Booleans and numbers, where white space at the ends
      // is dropped.
      case ScalarKind::STRING: return Value(values::GuestString::fromUtf8(text));
      case ScalarKind::BOOLEAN: {
        const std::string_view word = trimmed(text);
        if (word == "true") return Value::boolean(true);
        if (word == "false") return Value::boolean(false);
        fail("TYPE", "expected Boolean");
      }
      case ScalarKind::INTEGER:
        return Value::integer(number(trimmed(text), values::NumberParsing::parseInt, "Integer is out of range"));
      case ScalarKind::LONG:
        return Value::longValue(number(trimmed(text), values::NumberParsing::parseLong, "Long is out of range"));
      case ScalarKind::FLOAT: {
        static constexpr const char* kInvalid = "Float is invalid or out of range";
        const float value = number(trimmed(text), values::NumberParsing::parseFloat, kInvalid);
        // Infinity or NaN that the parser returns without throwing is refused with the same
        // message as malformed text.
        if (!std::isfinite(value)) fail("NUMBER", kInvalid);
        return Value::floatValue(value);
      }
      case ScalarKind::DOUBLE: {
        static constexpr const char* kInvalid = "Double is invalid or out of range";
        const double value = number(trimmed(text), values::NumberParsing::parseDouble, kInvalid);
        if (!std::isfinite(value)) fail("NUMBER", kInvalid);
        return Value::doubleValue(value);
      }
      case ScalarKind::CODE_POINT: {
        std::size_t pos = 0;
        // After decoding, pos must have reached the end, which proves that there was exactly one
        // code point. The text is not trimmed, so a single space is a valid value while a space
        // followed by "a" is refused.
        const char32_t codePoint = text.empty() ? 0 : core::decodeUtf8(text, pos);
        // The parser gives well-formed UTF-8, so no surrogate comes here.
        if (text.empty() || pos != text.size() || core::isSurrogate(codePoint)) {
          fail("CODE-POINT", "expected one Unicode code point");
        }
        return Value::codePoint(static_cast<std::int32_t>(codePoint));
      }
    }
    throw core::IllegalStateFailure(std::string("serialization scalar kind is unknown"));
  }

  Value enumeration(const EnumShape& shape, std::string_view text) {
    const std::string_view name = trimmed(text);
    // The match is exact and case-sensitive, against the variant's key.
    for (const auto& variant : shape.declaration().variants()) {
      if (variant.key() == name) return access::enumeration(shape, variant.key());
    }
    fail("ENUM", "unknown enum variant '" + std::string(name) + "'");
  }

  // An attribute cannot express null, so a nullable shape is just unwrapped. Null comes from
  // leaving the attribute out, which readAggregate fills in.
  Value attributeValue(const ShapePtr& declared, std::string_view text) {
    ShapePtr hold;
    const Shape* shape = &settled(declared, hold);
    ShapePtr innerHold;
    if (const auto* nullable = shape->as<NullableShape>()) shape = &settled(nullable->value(), innerHold);
    if (const auto* scalarShape = shape->as<ScalarShape>()) return scalar(*scalarShape, text);
    if (const auto* enumShape = shape->as<EnumShape>()) return enumeration(*enumShape, text);
    throw core::IllegalStateFailure(std::string("invalid XML attribute shape"));
  }

  Value readAggregate(const AggregateShape& shape, int depth) {
    const XmlAggregatePlan& plan = plan_.aggregate(shape);
    const auto& fields = shape.fields();
    // Slots and seen flags run parallel to shape.fields(). seen is needed beside the value because
    // a field read as nil holds null but still counts as given.
    FieldSlots held(fields.size());
    const std::span<Value> slots = held.values();
    bool* const seen = held.seen();

    // Attributes match by their local name, whatever their namespace; two
    // of one name would otherwise let the last silently win.
    for (const formats::XmlAttribute& attribute : events_.attributes()) {
      // readElement has already judged this attribute. It gets here when its value did not mean
      // nil, for example "false", and must not count as an unknown field.
      if (attribute.localName == "nil" && attribute.namespaceUri == kSchemaInstance) continue;
      Path::Step step(path_, '@', attribute.localName);
      auto found = plan.attributeNames.find(attribute.localName);
      if (found == plan.attributeNames.end()) fail("UNKNOWN-FIELD", "unknown XML attribute");
      const std::size_t position = found->second;
      if (seen[position]) fail("DUPLICATE-FIELD", "duplicate XML field '" + attribute.localName + "'");
      slots[position] = attributeValue(fields[position].shape, attribute.value);
      seen[position] = true;
    }

    // Child elements mostly come in field order, so the element field after
    // the last one read is tried before the name table.
    std::size_t following = 0;
    // The loop moves the reader off the start tag, so the attributes have to be finished before
    // it.
    while (nextChild("SYNTAX", "mixed XML content is not supported")) {
      const std::string_view name = events_.localName();
      Path::Step step(path_, name);
      std::size_t position = 0;
      // A wrong guess costs only the table lookup. A guess that hits a field already read is still
      // caught by the seen test below.
      if (following < plan.elements.size() && fields[plan.elements[following]].name == name) {
        position = plan.elements[following];
      } else {
        auto found = plan.elementNames.find(name);
        if (found == plan.elementNames.end()) fail("UNKNOWN-FIELD", "unknown XML field '" + std::string(name) + "'");
        position = found->second;
      }
      if (seen[position]) fail("DUPLICATE-FIELD", "duplicate XML field '" + std::string(name) + "'");
      // The field's own name is passed, not `name`, which was taken from an event that the nested
      // read moves past.
      slots[position] = readElement(fields[position].name, fields[position].shape, depth + 1);
      seen[position] = true;
      // Recomputed from 0 because fields may come out of order. With plan.elements {0, 2, 5} and
      // position 2, it steps over 0 and 2 and stops at index 2, so field 5 is tried next.
      following = 0;
      while (following < plan.elements.size() && plan.elements[following] <= position) ++following;
    }

    for (std::size_t i = 0; i < fields.size(); ++i) {
      // An ignored field gets null and is never reported as missing.
      if (fields[i].ignored) {
        slots[i] = Value::null();
      } else if (!seen[i]) {
        // A missing nullable field becomes null, which is what allows the writer to leave such
        // fields out. Otherwise the first missing field in field order is reported, with its name
        // added to the path because no child element did so.
        if (!isNullable(fields[i].shape)) {
          Path::Step step(path_, fields[i].name);
          fail("MISSING-FIELD", "required XML field is missing");
        }
        slots[i] = Value::null();
      }
    }
    // The slots hold the values just read, which nothing else holds.
    return state_.values()->constructReleasing(state_, shape.type(), slots);
  }

  // Consumes the children up to the sequence's end tag. The number of items gathered so far also
  // serves as the index of the next one in the path.
  Value readSequence(const SequenceShape& shape, int depth) {
    // The items gather on the reader's stack of pending items (those of the
    // sequences being read, outermost first) and then move into a list of
    // their exact size.
    const std::size_t base = pending_.size();
    static constexpr const char* kNotAnItem = "expected XML item element";
    while (nextChild("UNKNOWN-FIELD", kNotAnItem)) {
      if (events_.localName() != "item") fail("UNKNOWN-FIELD", kNotAnItem);
      const std::size_t count = pending_.size() - base;
      requireCollection(count + 1);
      Path::Step step(path_, count);
      Value item = readElement("item", shape.element(), depth + 1);
      pending_.push_back(std::move(item));
    }
    // Taken only after the loop, when no nested read can invalidate it any more.
    const auto first = pending_.begin() + static_cast<std::ptrdiff_t>(base);
    std::vector<Value> items(std::make_move_iterator(first), std::make_move_iterator(pending_.end()));
    pending_.erase(first, pending_.end());
    return access::sequence(shape, std::move(items));
  }

  // Key and value may come in either order within an entry, but both are required exactly once.
  Value readMap(const MapShape& shape, int depth) {
    values::MapContents entries;
    std::size_t count = 0;
    static constexpr const char* kNotAnEntry = "expected XML entry element";
    while (nextChild("UNKNOWN-FIELD", kNotAnEntry)) {
      if (events_.localName() != "entry") fail("UNKNOWN-FIELD", kNotAnEntry);
      {
        // The entry element does not pass through readElement, so it is counted here. A map of two
        // scalar entries thus costs 1 + 2 * 3 = 7 elements.
        Path::Step step(path_, count);
        requireElement();
      }
      requireCollection(count + 1);
      Value key;
      Value value;
      bool hasKey = false;
      bool hasValue = false;
      while (nextChild("SYNTAX", "invalid XML map entry")) {
        const std::string_view name = events_.localName();
        if (name == "key" && !hasKey) {
          // Two steps are pushed, the entry's index and then the part's name. The depth likewise
          // grows by two, one for the entry and one for the key or value inside it.
          Path::Step entry(path_, count);
          Path::Step step(path_, std::string_view("key"));
          key = readElement("key", shape.key(), depth + 2);
          hasKey = true;
        } else if (name == "value" && !hasValue) {
          Path::Step entry(path_, count);
          Path::Step step(path_, std::string_view("value"));
          value = readElement("value", shape.value(), depth + 2);
          hasValue = true;
        } else {
          // Reached by a second key or value as well as by a child of any other name.
          fail("DUPLICATE-FIELD", "invalid XML map entry field");
        }
      }
      if (!hasKey || !hasValue) fail("MISSING-FIELD", "XML map entry is incomplete");
      // The new key and value are held by nothing else, so they go in
      // without the copies a guest put makes.
      Value* slot = entries.putNew(std::move(key));
      // A null slot means that the key is already in the map. It shows only after the whole entry
      // has been read, so errors inside the entry are reported first.
      if (!slot) fail("DUPLICATE-KEY", "duplicate XML map key");
      *slot = std::move(value);
      ++count;
    }
    return Value(values::makeRef<values::MapValue>(shape.type(), std::move(entries)));
  }

  formats::XmlReader& events_;
  const XmlPlan& plan_;
  const ExecutionState& state_;
  // Path::Step objects extend it for the length of their scope, so it must outlive them.
  Path path_;
  // Runs over the whole document and is not reset between collections.
  std::size_t elements_ = 0;
  std::string text_;
  std::u16string units_;
  // Shared by the nested sequences; each one removes the items above its own base before it
  // returns.
  std::vector<Value> pending_;
};

// Writes one value along a plan into the XML writer.
class DocumentWriter {
 public:
  // Output and element count are not reset, so one writer serves one document; encode makes a new
  // one per call.
  DocumentWriter(const XmlPlan& plan, const ExecutionState& state) : plan_(plan), state_(state) {}

  std::string write(const Value& value) {
    writeElement(plan_.rootName(), plan_.shape(), value, 0);
    return out_.take();
  }

 private:
  // The counterpart of readElement: depth and count are checked before the element is started. The
  // caller has already pushed the path step for it.
  void writeElement(std::string_view name, const ShapePtr& declared, const Value& value, int depth) {
    if (depth > kMaxValueDepth) tooDeep(path_.text());
    if (++elements_ > kMaxDocumentElements) tooMany(path_.text());
    ShapePtr hold;
    const Shape* shape = &settled(declared, hold);
    ShapePtr innerHold;
    if (const auto* nullable = shape->as<NullableShape>()) {
      if (value.isNull()) {
        out_.startElement(name);
        // Each nil element declares the prefix itself, so it does not depend on an ancestor having
        // done so.
        out_.namespaceDeclaration("xsi", kSchemaInstance);
        out_.attribute("xsi:nil", "true");
        out_.endElement();
        return;
      }
      shape = &settled(nullable->value(), innerHold);
    } else if (value.isNull()) {
      failAt("NULL", "null is not allowed", path_.text());
    }
    out_.startElement(name);
    // The access functions throw when a value does not fit its shape. The nearest writeElement
    // turns that into a TYPE failure, so the path names the element whose value was wrong and not
    // one of its ancestors.
    try {
      switch (shape->kind()) {
        case Shape::Kind::SCALAR: out_.text(scalarText(*shape->as<ScalarShape>(), value)); break;
        case Shape::Kind::ENUM: out_.text(access::enumVariant(*shape->as<EnumShape>(), value)); break;
        case Shape::Kind::SEQUENCE: sequence(*shape->as<SequenceShape>(), value, depth); break;
        case Shape::Kind::MAP: map(*shape->as<MapShape>(), value, depth); break;
        case Shape::Kind::AGGREGATE: aggregate(*shape->as<AggregateShape>(), value, depth); break;
        default: throw core::IllegalStateFailure(std::string("nullable shape was not unwrapped"));
      }
    } catch (const ValueAccessException& mismatch) {
      failAt("TYPE", mismatch.messageText(), path_.text());
    }
    out_.endElement();
  }

  // The text of a scalar, UTF-8 in generalised form; valid until the next call.
  std::string_view scalarText(const ScalarShape& shape, const Value& value) {
    switch (shape.scalar()) {
      case ScalarKind::STRING: {
        if (!value.isString()) failAt("TYPE", "expected String", path_.text());
        const values::GuestString& text = value.asString();
        // The guest string's size is compared directly with a limit in UTF-16 units, before the
        // conversion to UTF-8.
        if (text.size() > kMaxTextUnits) tooLong(path_.text());
        text_ = core::toUtf8(text.view());
        return text_;
      }
      case ScalarKind::BOOLEAN:
        if (!value.isBoolean()) failAt("TYPE", "expected Boolean", path_.text());
        return value.asBoolean() ? "true" : "false";
      case ScalarKind::INTEGER:
        if (!value.isInteger()) failAt("TYPE", "expected Integer", path_.text());
        return decimal(value.asInteger());
      case ScalarKind::LONG:
        if (!value.isLong()) failAt("TYPE", "expected Long", path_.text());
        return decimal(value.asLong());
      case ScalarKind::FLOAT:
        // A value of another type and a non-finite Float give the same failure. The reader accepts
        // finite numbers only, so infinity and NaN could not be read back.
        if (!value.isFloat() || !std::isfinite(value.asFloat())) {
          failAt("NUMBER", "Float must be finite", path_.text());
        }
        text_ = core::javaFloatText(value.asFloat());
        return text_;
      case ScalarKind::DOUBLE:
        if (!value.isDouble() || !std::isfinite(value.asDouble())) {
          failAt("NUMBER", "Double must be finite", path_.text());
        }
        text_ = core::javaDoubleText(value.asDouble());
        return text_;
      case ScalarKind::CODE_POINT:
        if (!value.isCodePoint()) failAt("TYPE", "expected CodePoint", path_.text());
        text_.clear();
        core::appendUtf8(text_, static_cast<char32_t>(value.asCodePoint()));
        return text_;
    }
    throw core::IllegalStateFailure(std::string("serialization scalar kind is unknown"));
  }

  template <class I>
  std::string_view decimal(I value) {
    // The longest 64-bit decimal has 20 characters with its sign, so the 24 of digits_ suffice and
    // the error code need not be looked at. to_chars writes no terminator, hence the length from
    // the end pointer.
    const auto end = std::to_chars(digits_.data(), digits_.data() + digits_.size(), value).ptr;
    return std::string_view(digits_.data(), static_cast<std::size_t>(end - digits_.data()));
  }

  // Null does not get here, because aggregate() skips null attributes. The view may point into
  // text_ or digits_, so it has to be written out before the next scalar.
  std::string_view attributeText(const ShapePtr& declared, const Value& value) {
    ShapePtr hold;
    const Shape* shape = &settled(declared, hold);
    ShapePtr innerHold;
    if (const auto* nullable = shape->as<NullableShape>()) shape = &settled(nullable->value(), innerHold);
    try {
      if (const auto* scalarShape = shape->as<ScalarShape>()) return scalarText(*scalarShape, value);
      if (const auto* enumShape = shape->as<EnumShape>()) return access::enumVariant(*enumShape, value);
    } catch (const ValueAccessException& mismatch) {
      failAt("TYPE", mismatch.messageText(), path_.text());
    }
    throw core::IllegalStateFailure(std::string("invalid XML attribute shape"));
  }

  void sequence(const SequenceShape& shape, const Value& value, int depth) {
    const values::ListContents& items = access::sequence(shape, value);
    if (items.size() > kMaxElements) tooLarge(path_.text());
    WritePath::Step step(path_);
    for (std::size_t i = 0; i < items.size(); ++i) {
      // One step is reused and given a new index for each item, instead of a new step per item.
      step.at(i);
      writeElement("item", shape.element(), items[i], depth + 1);
    }
  }

  void map(const MapShape& shape, const Value& value, int depth) {
    const values::MapContents& entries = access::mapContents(shape, value);
    if (entries.size() > kMaxElements) tooLarge(path_.text());
    WritePath::Step step(path_);
    std::size_t i = 0;
    for (const auto& [key, entry] : entries.entries()) {
      step.at(i++);
      // The entry element is counted here, as in readMap, because it does not pass through
      // writeElement.
      if (++elements_ > kMaxDocumentElements) tooMany(path_.text());
      out_.startElement("entry");
      {
        WritePath::Step part(path_, std::string_view("key"));
        writeElement("key", shape.key(), key, depth + 2);
      }
      {
        WritePath::Step part(path_, std::string_view("value"));
        writeElement("value", shape.value(), entry, depth + 2);
      }
      out_.endElement();
    }
  }

  void aggregate(const AggregateShape& shape, const Value& value, int depth) {
    const AggregateValue object = access::aggregate(shape, value);
    const XmlAggregatePlan& plan = plan_.aggregate(shape);
    const auto& fields = shape.fields();
    // Attributes belong to the start tag that writeElement has just begun, so they must be written
    // before the first child element.
    for (std::size_t i : plan.attributes) {
      const FieldShape& field = fields[i];
      const Value fieldValue = object.field(field.ordinal, &state_);
      if (fieldValue.isNull()) continue;
      WritePath::Step step(path_, field.name);
      out_.attribute(field.name, attributeText(field.shape, fieldValue));
    }
    for (std::size_t i : plan.elements) {
      const FieldShape& field = fields[i];
      const Value fieldValue = object.field(field.ordinal, &state_);
      // A null nullable field is left out and read back as null. A null in a field that is not
      // nullable goes on to writeElement, which fails with the field's name in the path.
      if (fieldValue.isNull() && isNullable(field.shape)) continue;
      WritePath::Step step(path_, field.name);
      writeElement(field.name, field.shape, fieldValue, depth + 1);
    }
  }

  const XmlPlan& plan_;
  const ExecutionState& state_;
  formats::XmlWriter out_;
  WritePath path_;
  std::size_t elements_ = 0;
  std::string text_;
  std::array<char, 24> digits_{};
};

}  // namespace

// Only FormatFailure becomes a guest exception here; an IllegalStateFailure from an impossible
// shape passes through unchanged.
Value XmlDataRuntime::decode(const values::GuestString& source, const XmlPlan& plan, const ExecutionState& state,
                             const RuntimeLocation* node) {
  try {
    // Every unit is at least one byte of UTF-8 (a lone surrogate the one
    // byte it is counted as), so a longer text is over the limit unread.
    if (source.size() > formats::kMaxDocumentBytes) {
      // No reader exists yet, so the root path is given as a literal.
      failAt("LIMIT", "XML input exceeds the byte limit", "$");
    }
    // Lone surrogates stay in their generalised form, which the parser refuses.
    const std::string bytes = core::toUtf8(source.view());
    // bytes is declared before the reader made from it and therefore outlives it.
    formats::XmlReader events(bytes);
    return DocumentReader(events, plan, state).read();
  } catch (const FormatFailure& failed) {
    failure(failed, state, node).raise();
  }
}

// The text leaves the writer only when the whole value has been written; on a failure the partial
// output goes away with the writer.
Value XmlDataRuntime::encode(const Value& value, const XmlPlan& plan, const ExecutionState& state,
                             const RuntimeLocation* node) {
  try {
    return Value(values::GuestString::fromUtf8(DocumentWriter(plan, state).write(value)));
  } catch (const FormatFailure& failed) {
    failure(failed, state, node).raise();
  }
}

VeskThrownException XmlDataRuntime::failure(const FormatFailure& failure, const ExecutionState& state,
                                            const RuntimeLocation* node) {
  const formats::Location& at = failure.location();
  const GuestValueFactory::DataFailure data{std::string(kCodePrefix) + failure.suffix(),
                                            failure.message(),
                                            failure.path(),
                                            at.offset < 0 ? 0 : at.offset,
                                            at.line < 1 ? 1 : at.line,
                                            at.column < 1 ? 1 : at.column};
  return state.values()->xmlException(state, data, node);
}

VeskThrownException XmlDataRuntime::shapeFailure(const ShapeException& failure, const ExecutionState& state,
                                                 const RuntimeLocation* node) {
  std::string code = failure.code();
  static constexpr std::string_view kShapePrefix = "VESK-SERIALIZATION-";
  // Only the prefix is exchanged, so "VESK-SERIALIZATION-TYPE" would become "VESK-XML-TYPE". A
  // code without that prefix is kept as it is.
  if (code.starts_with(kShapePrefix)) code = std::string(kCodePrefix) + code.substr(kShapePrefix.size());
  const GuestValueFactory::DataFailure data{std::move(code), failure.messageText(), failure.path(), 0, 1, 1};
  return state.values()->xmlException(state, data, node);
}

}  // namespace vesk::interpreter::serialization
