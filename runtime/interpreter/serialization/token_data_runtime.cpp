#include "runtime/interpreter/serialization/token_data_runtime.hpp"

#include <locale.h>
#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime/core/base/ascii.hpp"
#include "runtime/core/base/utf16.hpp"
#include "runtime/formats/json_lexer.hpp"
#include "runtime/formats/json_writer.hpp"
#include "runtime/formats/yaml_emitter.hpp"
#include "runtime/formats/yaml_reader.hpp"
#include "runtime/interpreter/serialization/field_slots.hpp"
#include "runtime/interpreter/serialization/serialization_path.hpp"
#include "runtime/interpreter/serialization/structured_value_access.hpp"
#include "runtime/values/model/semantics.hpp"

namespace vesk::interpreter::serialization {

namespace {

using formats::FormatFailure;
using formats::TokenKind;

// A number text as written: an optional sign and decimal digits only.
template <class T>
bool parseWhole(std::string_view text, T& out) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return false;
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, out);
  return error == std::errc() && at == end;
}

locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// Decimal floating-point text rounded to the nearest value of T; false when
// it does not parse or overflows. Underflow gives zero or a subnormal.
template <class T>
bool parseFloating(std::string_view text, T& out) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return false;
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, out, std::chars_format::general);
  if (at != end) return false;
  if (error == std::errc::result_out_of_range) {
    // Out of range is overflow or underflow; the C parser tells them apart.
    const std::string copy(text);
    char* stop = nullptr;
    if constexpr (std::is_same_v<T, float>) {
      out = strtof_l(copy.c_str(), &stop, cLocale());
    } else {
      out = strtod_l(copy.c_str(), &stop, cLocale());
    }
  } else if (error != std::errc()) {
    return false;
  }
  return std::isfinite(out);
}

bool isNumber(TokenKind kind) { return kind == TokenKind::ValueNumberInt || kind == TokenKind::ValueNumberFloat; }

// Decodes one UTF-8 (generalised) sequence at `text[pos]`; answers the code
// point and advances `pos`.
char32_t nextCodePoint(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  char32_t value = lead & (length == 4 ? 0x07 : length == 3 ? 0x0F : 0x1F);
  for (std::size_t i = 1; i < length && pos + i < text.size(); ++i) value = (value << 6) | (byte(pos + i) & 0x3F);
  pos += length;
  return value;
}

// The guest text of `units` UTF-16 units that UTF-8 in generalised form
// (a token's text, a writer's output) stands for, decoded in one pass; text
// that is not well-formed takes the general conversion.
values::GuestString textOf(std::string_view utf8, std::size_t units) {
  bool wellFormed = true;
  values::GuestString text = values::GuestString::build(units, [&](char16_t* out) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t size = utf8.size();
    char16_t* const limit = out + units;
    for (std::size_t pos = 0; pos < size;) {
      // A run of ASCII, one unit per byte, as far as the units reach.
      const std::size_t ascii = std::min(core::asciiEnd(utf8, pos), pos + static_cast<std::size_t>(limit - out));
      for (; pos < ascii; ++pos) *out++ = bytes[pos];
      if (pos == size) break;
      const unsigned lead = bytes[pos];
      const std::size_t width = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
      // An ASCII byte here found no room: the text has more units than said.
      if (lead < 0x80 || pos + width > size || out + (width == 4 ? 2 : 1) > limit) {
        wellFormed = false;
        return;
      }
      std::size_t at = pos;
      const char32_t codePoint = core::decodeUtf8(utf8, at);
      if (at != pos + width || codePoint == 0xFFFD) {
        wellFormed = false;
        return;
      }
      out += core::encodeUtf16(codePoint, out);
      pos += width;
    }
    wellFormed = wellFormed && out == limit;
  });
  return wellFormed ? text : values::GuestString::fromUtf8(utf8);
}

values::GuestString textOf(std::string_view utf8) { return textOf(utf8, formats::utf16Units(utf8)); }

// Reads one document along a shape from `Tokens`: the JSON lexer itself
// (its calls bound at compile time) or any token reader.
template <class Tokens>
class ShapeReader {
 public:
  // `document`: the text the tokens are read from, which outlives the reader
  // (empty when unknown).
  ShapeReader(const TokenDataRuntime& runtime, Tokens& tokens, const ExecutionState& state,
              std::string_view document = {})
      : runtime_(runtime), tokens_(tokens), state_(state), document_(document) {}

  Value read(const ShapePtr& declared, int depth) {
    ShapePtr hold;
    const Shape* shape = &settled(declared, hold);
    requireDepth(depth);
    rejectNativeMetadata();
    if (const auto* nullable = shape->as<NullableShape>()) {
      if (tokens_.kind() == TokenKind::ValueNull) return Value::null();
      return read(nullable->value(), depth);
    }
    switch (shape->kind()) {
      case Shape::Kind::SCALAR: return scalar(*shape->as<ScalarShape>());
      case Shape::Kind::SEQUENCE: return sequence(*shape->as<SequenceShape>(), depth);
      case Shape::Kind::MAP: return map(*shape->as<MapShape>(), depth);
      case Shape::Kind::ENUM: return enumeration(*shape->as<EnumShape>());
      case Shape::Kind::AGGREGATE: return aggregate(*shape->as<AggregateShape>(), depth);
      default: throw core::IllegalStateFailure(std::string("serialization shape is not readable"));
    }
  }

  // The value of the member `name` of the root object.
  Value readMember(std::string_view name, const ShapePtr& shape) {
    ReadPath::Step step(path_, name, false);
    return read(shape, 1);
  }

 private:
  // Whether `text` lies in the document, so that it stays valid while the
  // document is read.
  bool inDocument(std::string_view text) const noexcept {
    const auto begin = reinterpret_cast<std::uintptr_t>(document_.data());
    const auto at = reinterpret_cast<std::uintptr_t>(text.data());
    return !document_.empty() && at >= begin && at + text.size() <= begin + document_.size();
  }
  void requireDepth(int depth) {
    if (depth > kMaxValueDepth) failAt("LIMIT", runtime_.name() + " nesting exceeds the depth limit", path_.text());
  }
  void requireElements(std::size_t count) {
    if (count > kMaxElements) failAt("LIMIT", runtime_.name() + " collection exceeds the element limit", path_.text());
  }
  void rejectNativeMetadata() {
    if (tokens_.hasNativeMetadata()) {
      failAt("UNSUPPORTED-FEATURE", "YAML anchors and tags are not supported", path_.text());
    }
  }
  void requireToken(TokenKind expected) {
    if (tokens_.kind() != expected) {
      failAt("TYPE",
             "expected " + std::string(formats::tokenKindName(expected)) + " but found " +
                 std::string(formats::tokenKindName(tokens_.kind())),
             path_.text());
    }
  }
  // Advances inside a container; the token layer ends the document only
  // after the root value, so an open container always has a next token.
  void advance() {
    if (!tokens_.next()) failAt("SYNTAX", "invalid " + runtime_.name(), "$");
  }
  std::string_view string() {
    requireToken(TokenKind::ValueString);
    if (tokens_.textUtf16Length() > formats::kMaxStringUnits) {
      failAt("LIMIT", runtime_.name() + " string exceeds the length limit", path_.text());
    }
    return tokens_.text();
  }

  Value scalar(const ScalarShape& shape) {
    const TokenKind kind = tokens_.kind();
    switch (shape.scalar()) {
      case ScalarKind::STRING: {
        const std::string_view text = string();
        return Value(textOf(text, tokens_.textUtf16Length()));
      }
      case ScalarKind::BOOLEAN:
        if (kind != TokenKind::ValueTrue && kind != TokenKind::ValueFalse)
          failAt("TYPE", "expected boolean", path_.text());
        return Value::boolean(kind == TokenKind::ValueTrue);
      case ScalarKind::INTEGER: {
        std::int32_t value = 0;
        if (!isNumber(kind)) failAt("TYPE", "expected number", path_.text());
        if (!parseWhole(tokens_.text(), value)) failAt("NUMBER", "Integer is out of range", path_.text());
        return Value::integer(value);
      }
      case ScalarKind::LONG: {
        std::int64_t value = 0;
        if (!isNumber(kind)) failAt("TYPE", "expected number", path_.text());
        if (!parseWhole(tokens_.text(), value)) failAt("NUMBER", "Long is out of range", path_.text());
        return Value::longValue(value);
      }
      case ScalarKind::FLOAT: {
        float value = 0;
        if (!isNumber(kind)) failAt("TYPE", "expected number", path_.text());
        if (!parseFloating(tokens_.text(), value)) failAt("NUMBER", "Float is out of range", path_.text());
        return Value::floatValue(value);
      }
      case ScalarKind::DOUBLE: {
        double value = 0;
        if (!isNumber(kind)) failAt("TYPE", "expected number", path_.text());
        if (!parseFloating(tokens_.text(), value)) failAt("NUMBER", "Double is out of range", path_.text());
        return Value::doubleValue(value);
      }
      case ScalarKind::CODE_POINT: {
        const std::string_view text = string();
        std::size_t pos = 0;
        const char32_t codePoint = text.empty() ? 0 : nextCodePoint(text, pos);
        // A lone surrogate from an escape counts as one code point but is no
        // Unicode scalar value, so no code point value holds it.
        if (text.empty() || pos != text.size() || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
          failAt("CODE-POINT", "expected one Unicode code point", path_.text());
        }
        return Value::codePoint(static_cast<std::int32_t>(codePoint));
      }
    }
    throw core::IllegalStateFailure(std::string("serialization scalar kind is unknown"));
  }

  Value sequence(const SequenceShape& shape, int depth) {
    requireToken(TokenKind::StartArray);
    // The elements gather on the reader's stack of pending elements (those of
    // the sequences being read, outermost first) and then move into a list of
    // their exact size, instead of growing one buffer per sequence.
    const std::size_t base = pending_.size();
    for (;;) {
      advance();
      if (tokens_.kind() == TokenKind::EndArray) break;
      const std::size_t count = pending_.size() - base;
      requireElements(count + 1);
      ReadPath::Step step(path_, count);
      Value element = read(shape.element(), depth + 1);
      pending_.push_back(std::move(element));
    }
    const auto first = pending_.begin() + static_cast<std::ptrdiff_t>(base);
    std::vector<Value> elements(std::make_move_iterator(first), std::make_move_iterator(pending_.end()));
    pending_.erase(first, pending_.end());
    return access::sequence(shape, std::move(elements));
  }

  void requireStringMapKey(const MapShape& shape) {
    ShapePtr key = resolve(shape.key());
    const auto* scalar = key->as<ScalarShape>();
    if (!scalar || scalar->scalar() != ScalarKind::STRING) {
      failAt("MAP-KEY", runtime_.name() + " mapping key must be String", path_.text());
    }
  }

  Value map(const MapShape& shape, int depth) {
    requireStringMapKey(shape);
    requireToken(TokenKind::StartObject);
    // The entries are built here and handed to the new map whole: no one
    // else holds the new keys and values, so they go in without the copies
    // a guest put makes.
    values::MapContents entries;
    std::size_t count = 0;
    for (;;) {
      advance();
      if (tokens_.kind() == TokenKind::EndObject) break;
      requireElements(++count);
      requireToken(TokenKind::FieldName);
      rejectNativeMetadata();
      ReadPath::Step step(path_, tokens_.text(), inDocument(tokens_.text()));
      Value* slot = entries.putNew(Value(keyText(tokens_.text(), tokens_.textUtf16Length())));
      if (!slot) failAt("DUPLICATE-KEY", "duplicate mapping key", path_.text());
      advance();
      *slot = read(shape.value(), depth + 1);
    }
    return Value(values::makeRef<values::MapValue>(shape.type(), std::move(entries)));
  }

  // The guest text of a map key. The maps of one document mostly repeat the
  // same few keys, so the texts of the last short keys are kept and shared
  // (a text is immutable; sharing one is sharing its value).
  values::GuestString keyText(std::string_view utf8, std::size_t units) {
    if (utf8.size() > kKeptKeyBytes) return textOf(utf8, units);
    for (const KeptKey& kept : keptKeys_) {
      if (kept.size == utf8.size() && std::memcmp(kept.bytes.data(), utf8.data(), utf8.size()) == 0 &&
          !kept.text.empty()) {
        return kept.text;
      }
    }
    values::GuestString text = textOf(utf8, units);
    KeptKey& kept = keptKeys_[nextKept_];
    nextKept_ = (nextKept_ + 1) % keptKeys_.size();
    std::memcpy(kept.bytes.data(), utf8.data(), utf8.size());
    kept.size = utf8.size();
    kept.text = text;
    return text;
  }

  Value enumeration(const EnumShape& shape) {
    const std::string_view text = string();
    for (const auto& variant : shape.declaration().variants()) {
      if (variant.key() == text) return access::enumeration(shape, variant.key());
    }
    failAt("ENUM", "unknown enum variant '" + std::string(text) + "'", path_.text());
  }

  Value aggregate(const AggregateShape& shape, int depth) {
    requireToken(TokenKind::StartObject);
    const auto& fields = shape.fields();
    FieldSlots held(fields.size());
    const std::span<Value> slots = held.values();
    bool* const seen = held.seen();
    // Fields by ordinal: the layout position of each field shape. Members
    // mostly come in field order, so the field after the last one read is
    // tried before the name table.
    std::size_t count = 0;
    std::size_t next = 0;
    for (;;) {
      advance();
      if (tokens_.kind() == TokenKind::EndObject) break;
      requireElements(++count);
      requireToken(TokenKind::FieldName);
      rejectNativeMetadata();
      const std::string_view name = tokens_.text();
      ReadPath::Step step(path_, name, inDocument(name));
      std::size_t position = next;
      if (position >= fields.size() || fields[position].ignored || fields[position].name != name) {
        auto found = shape.names().find(std::string(name));
        if (found == shape.names().end()) {
          failAt("UNKNOWN-FIELD", "unknown field '" + std::string(name) + "'", path_.text());
        }
        position = positionOf(shape, found->second);
      }
      if (seen[position]) failAt("DUPLICATE-FIELD", "duplicate field '" + std::string(name) + "'", path_.text());
      advance();
      slots[position] = read(fields[position].shape, depth + 1);
      seen[position] = true;
      next = position + 1;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].ignored) {
        slots[i] = Value::null();
      } else if (!seen[i]) {
        if (resolve(fields[i].shape)->kind() != Shape::Kind::NULLABLE) {
          ReadPath::Step step(path_, fields[i].name, true);
          failAt("MISSING-FIELD", "required field is missing", path_.text());
        }
        slots[i] = Value::null();
      }
    }
    // The slots hold the values just read, which nothing else holds.
    return state_.values()->constructReleasing(state_, shape.type(), slots);
  }

  static std::size_t positionOf(const AggregateShape& shape, std::int32_t ordinal) {
    const auto& fields = shape.fields();
    if (static_cast<std::size_t>(ordinal) < fields.size() && fields[ordinal].ordinal == ordinal) {
      return static_cast<std::size_t>(ordinal);
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].ordinal == ordinal) return i;
    }
    throw core::IllegalStateFailure(std::string("serialization field ordinal is unknown"));
  }

  static constexpr std::size_t kKeptKeyBytes = 24;
  struct KeptKey {
    std::array<char, kKeptKeyBytes> bytes;
    std::size_t size = 0;
    values::GuestString text;  // empty until kept (the empty key is never kept)
  };

  const TokenDataRuntime& runtime_;
  Tokens& tokens_;
  const ExecutionState& state_;
  std::string_view document_;
  ReadPath path_;
  std::array<KeptKey, 8> keptKeys_;
  std::size_t nextKept_ = 0;
  std::vector<Value> pending_;
};

// One document: its first token, the value and nothing after it.
template <class Tokens>
Value readDocument(const TokenDataRuntime& runtime, Tokens& tokens, std::string_view document, const ShapePtr& shape,
                   const ExecutionState& state) {
  if (!tokens.next()) failAt("SYNTAX", "expected a " + runtime.name() + " value", "$");
  Value value = ShapeReader<Tokens>(runtime, tokens, state, document).read(shape, 0);
  if (tokens.next()) failAt("SYNTAX", "multiple " + runtime.name() + " documents are not allowed", "$");
  return value;
}

// Where the fields of an aggregate shape sit in objects laid out under one
// published schema, learned from the first such object a write meets. An
// object of the same aggregate published under the same schema is then of
// the shape's type, and while ObjectValue::publishedCell serves it (no
// transaction, observers or configuration values) its fields are its cells.
struct PublishedLayout {
  const AggregateShape* shape;
  const values::AggregateInfo* own;
  values::StateSchemaPtr schema;
  std::vector<std::size_t> positions;  // per field of the shape; unused for ignored fields
};

// Writes one value along a shape into `Tokens`: the JSON writer itself (its
// calls bound at compile time) or any token writer.
template <class Tokens>
class ShapeWriter {
 public:
  ShapeWriter(const TokenDataRuntime& runtime, Tokens& tokens, const ExecutionState& state)
      : runtime_(runtime), tokens_(tokens), state_(state) {}

  void write(const ShapePtr& declared, const Value& value, int depth) {
    ShapePtr hold;
    const Shape* shape = &settled(declared, hold);
    if (depth > kMaxValueDepth) failAt("LIMIT", runtime_.name() + " nesting exceeds the depth limit", path_.text());
    if (const auto* nullable = shape->as<NullableShape>()) {
      if (value.isNull()) {
        tokens_.null();
        return;
      }
      write(nullable->value(), value, depth);
      return;
    }
    if (value.isNull()) failAt("NULL", "null is not allowed", path_.text());
    try {
      switch (shape->kind()) {
        case Shape::Kind::SCALAR: scalar(*shape->as<ScalarShape>(), value); return;
        case Shape::Kind::SEQUENCE: sequence(*shape->as<SequenceShape>(), value, depth); return;
        case Shape::Kind::MAP: map(*shape->as<MapShape>(), value, depth); return;
        case Shape::Kind::ENUM: tokens_.string(access::enumVariant(*shape->as<EnumShape>(), value)); return;
        case Shape::Kind::AGGREGATE: aggregate(*shape->as<AggregateShape>(), value, depth); return;
        default: throw core::IllegalStateFailure(std::string("serialization shape is not writable"));
      }
    } catch (const ValueAccessException& mismatch) {
      failAt("TYPE", mismatch.messageText(), path_.text());
    }
  }

 private:
  void requireElements(std::size_t count) {
    if (count > kMaxElements) failAt("LIMIT", runtime_.name() + " collection exceeds the element limit", path_.text());
  }

  void scalar(const ScalarShape& shape, const Value& value) {
    switch (shape.scalar()) {
      case ScalarKind::STRING: {
        if (!value.isString()) failAt("TYPE", "expected String", path_.text());
        const values::GuestString& text = value.asString();
        if (text.size() > formats::kMaxStringUnits) {
          failAt("LIMIT", runtime_.name() + " string exceeds the length limit", path_.text());
        }
        tokens_.utf16String(text.view());
        return;
      }
      case ScalarKind::BOOLEAN:
        if (!value.isBoolean()) failAt("TYPE", "expected Boolean", path_.text());
        tokens_.boolean(value.asBoolean());
        return;
      case ScalarKind::INTEGER:
        if (!value.isInteger()) failAt("TYPE", "expected Integer", path_.text());
        tokens_.number(value.asInteger());
        return;
      case ScalarKind::LONG:
        if (!value.isLong()) failAt("TYPE", "expected Long", path_.text());
        tokens_.number(value.asLong());
        return;
      case ScalarKind::FLOAT:
        if (!value.isFloat() || !std::isfinite(value.asFloat())) {
          failAt("NUMBER", "number must be a finite Float", path_.text());
        }
        tokens_.number(value.asFloat());
        return;
      case ScalarKind::DOUBLE:
        if (!value.isDouble() || !std::isfinite(value.asDouble())) {
          failAt("NUMBER", "number must be a finite Double", path_.text());
        }
        tokens_.number(value.asDouble());
        return;
      case ScalarKind::CODE_POINT:
        if (!value.isCodePoint()) failAt("TYPE", "expected CodePoint", path_.text());
        tokens_.utf16String(values::GuestString::ofCodePoint(static_cast<char32_t>(value.asCodePoint())).view());
        return;
    }
  }

  void sequence(const SequenceShape& shape, const Value& value, int depth) {
    const values::ListContents& elements = access::sequence(shape, value);
    requireElements(elements.size());
    tokens_.beginArray();
    WritePath::Step step(path_);
    for (std::size_t i = 0; i < elements.size(); ++i) {
      step.at(i);
      write(shape.element(), elements[i], depth + 1);
    }
    tokens_.endArray();
  }

  void map(const MapShape& shape, const Value& value, int depth) {
    ShapePtr hold;
    const auto* keyScalar = settled(shape.key(), hold).as<ScalarShape>();
    if (!keyScalar || keyScalar->scalar() != ScalarKind::STRING) {
      failAt("MAP-KEY", runtime_.name() + " mapping key must be String", path_.text());
    }
    const values::MapContents& entries = access::mapContents(shape, value);
    requireElements(entries.size());
    tokens_.beginObject();
    for (const auto& [key, entry] : entries.entries()) {
      if (!key.isString()) failAt("MAP-KEY", runtime_.name() + " mapping key must be String", path_.text());
      const std::u16string_view units = key.asString().view();
      if constexpr (std::is_same_v<Tokens, formats::JsonWriter>) {
        tokens_.name(units);
      } else {
        tokens_.name(core::toUtf8(units));
      }
      WritePath::Step step(path_, units);
      write(shape.value(), entry, depth + 1);
    }
    tokens_.endObject();
  }

  void aggregate(const AggregateShape& shape, const Value& value, int depth) {
    auto* object = value.as<values::ObjectValue>();
    const PublishedLayout* layout = object ? published(shape, *object) : nullptr;
    if (!layout) {
      const AggregateValue checked = access::aggregate(shape, value);
      layout = learn(shape, checked.object());
    }
    tokens_.beginObject();
    const auto& fields = shape.fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const FieldShape& field = fields[i];
      if (field.ignored) continue;
      tokens_.name(field.name);
      WritePath::Step step(path_, field.name);
      const values::StateCell* cell =
          layout ? object->publishedCell(layout->schema.get(), layout->positions[i]) : nullptr;
      if (cell && !cell->stored().value.isAbsent()) {
        write(field.shape, cell->stored().value, depth + 1);
      } else {
        write(field.shape, AggregateValue(*object, shape).field(field.ordinal, &state_), depth + 1);
      }
    }
    tokens_.endObject();
  }

  // The layout learned for objects like `object`, when they may be read through it.
  const PublishedLayout* published(const AggregateShape& shape, const values::ObjectValue& object) const noexcept {
    if (values::currentStateTransaction() || values::currentRunServices() != &state_) return nullptr;
    const values::AggregateInfo* own = object.info().get();
    const values::StateSchema* schema = object.publishedSchema();
    for (const PublishedLayout& layout : layouts_) {
      if (layout.shape == &shape && layout.own == own && layout.schema.get() == schema) return &layout;
    }
    return nullptr;
  }

  // Remembers where `object`, just checked to be of the shape's type, keeps
  // the shape's fields; nullptr (and nothing learned) when its state does not
  // publish its cells for the shape's layout.
  const PublishedLayout* learn(const AggregateShape& shape, const values::ObjectValue& object) {
    if (values::currentStateTransaction() || values::currentRunServices() != &state_) return nullptr;
    const values::ViewMap* view = object.state().published().view.get();
    if (!view || !view->complete()) return nullptr;
    const values::StateSchemaPtr& schema = view->schema();
    const values::AggregateInfoPtr& info = shape.info();
    if (!schema->belongsTo(info.get()) || object.info(&state_) != info) return nullptr;
    const core::ir::CoreTypePtr& type = schema->type();
    if (!type || !(type == shape.type() || *type == *shape.type())) return nullptr;
    PublishedLayout layout{&shape, object.info().get(), schema, {}};
    const auto& cells = schema->fieldTypes();
    for (const FieldShape& field : shape.fields()) {
      std::size_t position = 0;
      if (!field.ignored) {
        const values::FieldKey key = info->fields().at(static_cast<std::size_t>(field.ordinal)).key();
        while (position < cells.size() && !(cells[position].first == key)) ++position;
        if (position == cells.size()) return nullptr;
      }
      layout.positions.push_back(position);
    }
    layouts_.push_back(std::move(layout));
    return &layouts_.back();
  }

  const TokenDataRuntime& runtime_;
  Tokens& tokens_;
  const ExecutionState& state_;
  WritePath path_;
  // Few types per document: a short list searched in order.
  std::deque<PublishedLayout> layouts_;
};

}  // namespace

TokenDataRuntime::TokenDataRuntime(Format format)
    : format_(format),
      name_(format == Format::JSON ? "JSON" : "YAML"),
      prefix_(format == Format::JSON ? "VESK-JSON-" : "VESK-YAML-") {}

const TokenDataRuntime& TokenDataRuntime::json() {
  static const TokenDataRuntime runtime(Format::JSON);
  return runtime;
}

const TokenDataRuntime& TokenDataRuntime::yaml() {
  static const TokenDataRuntime runtime(Format::YAML);
  return runtime;
}

Value TokenDataRuntime::decode(const values::GuestString& source, const ShapePtr& shape, const ExecutionState& state,
                               const RuntimeLocation* node) const {
  try {
    if (format_ == Format::JSON) {
      // The storage of the last document the run read holds the next one's
      // bytes. A decode inside this one (a constructor that decodes) finds
      // it taken and uses storage of its own.
      static constexpr std::size_t kSpareBytes = 2 * formats::kMaxDocumentBytes;
      struct Spared {
        std::string& spare;
        std::string bytes;
        ~Spared() {
          if (bytes.capacity() <= kSpareBytes) spare = std::move(bytes);
        }
      } held{state.spareDocumentBytes(), std::move(state.spareDocumentBytes())};
      formats::documentBytes(source.view(), held.bytes);
      formats::JsonLexer tokens(held.bytes);
      return readDocument(*this, tokens, held.bytes, shape, state);
    }
    const std::string bytes = formats::documentBytes(source.view());
    formats::YamlReader tokens(bytes);
    return readDocument<formats::TokenReader>(*this, tokens, bytes, shape, state);
  } catch (const FormatFailure& failed) {
    failure(failed, state, node).raise();
  }
}

Value TokenDataRuntime::readMember(formats::TokenReader& tokens, std::string_view name, const ShapePtr& shape,
                                   const ExecutionState& state) const {
  return ShapeReader<formats::TokenReader>(*this, tokens, state).readMember(name, shape);
}

Value TokenDataRuntime::encode(const Value& value, const ShapePtr& shape, const ExecutionState& state,
                               const RuntimeLocation* node) const {
  try {
    if (format_ == Format::JSON) {
      // The storage of the last document the run wrote is written into
      // again: a large document then takes no new memory to grow in.
      static constexpr std::size_t kSpareBytes = 2 * formats::kMaxDocumentBytes;
      std::string& spare = state.spareDocumentText();
      formats::JsonWriter tokens(std::move(spare));
      ShapeWriter<formats::JsonWriter>(*this, tokens, state).write(shape, value, 0);
      std::string text = tokens.take();
      Value result(textOf(text));
      if (text.capacity() <= kSpareBytes) spare = std::move(text);
      return result;
    }
    formats::YamlEmitter tokens;
    ShapeWriter<formats::TokenWriter>(*this, tokens, state).write(shape, value, 0);
    return Value(textOf(tokens.take()));
  } catch (const FormatFailure& failed) {
    failure(failed, state, node).raise();
  }
}

VeskThrownException TokenDataRuntime::failure(const FormatFailure& failure, const ExecutionState& state,
                                              const RuntimeLocation* node) const {
  const GuestValueFactory::DataFailure data{
      prefix_ + failure.suffix(), failure.message(),       failure.path(),
      failure.location().offset,  failure.location().line, failure.location().column};
  return format_ == Format::JSON ? state.values()->jsonException(state, data, node)
                                 : state.values()->yamlException(state, data, node);
}

VeskThrownException TokenDataRuntime::shapeFailure(const ShapeException& failure, const ExecutionState& state,
                                                   const RuntimeLocation* node) const {
  std::string code = failure.code();
  static constexpr std::string_view kShapePrefix = "VESK-SERIALIZATION-";
  if (code.starts_with(kShapePrefix)) code = prefix_ + code.substr(kShapePrefix.size());
  const GuestValueFactory::DataFailure data{std::move(code), failure.messageText(), failure.path(), 0, 1, 1};
  return format_ == Format::JSON ? state.values()->jsonException(state, data, node)
                                 : state.values()->yamlException(state, data, node);
}

}  // namespace vesk::interpreter::serialization
