/*
 * Turns a serialization shape, or a list of named properties, into JSON Schema text by walking it
 * with a JsonWriter. The walk recurses through members(), which writes nullable, sequence and map
 * parts in place but gives an aggregate a "$ref" and queues its body. document() drains that queue
 * into "$defs" after the root, so a type that contains itself ends the walk instead of looping.
 * The name tables and the queue belong to one document, so both entry functions start with a fresh
 * builder.
 */
#include "runtime/interpreter/serialization/json_schema.hpp"

#include <cstdint>
#include <deque>
#include <limits>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/formats/json_writer.hpp"

namespace vesk::interpreter::serialization {

namespace {

constexpr int kMaxSchemaDepth = 128;

// "~" and "/" escaped as a JSON Pointer reference token needs.
std::string pointerToken(const std::string& name) {
  // One pass over the name, so the "~" of an added escape is not escaped again: "a/b~c" becomes
  // "a~1b~0c".
  std::string out;
  for (char c : name) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

class SchemaBuilder {
 public:
  std::string build(const ShapePtr& root) {
    return document([&](formats::JsonWriter& out) { members(out, root, 0); });
  }

  std::string buildObject(const std::vector<SchemaProperty>& properties) {
    std::vector<Property> listed;
    listed.reserve(properties.size());
    // The entries point into the caller's vector, which is enough because the whole text is
    // written before this call returns.
    for (const SchemaProperty& property : properties) listed.push_back(Property{&property.name, &property.shape});
    return document([&](formats::JsonWriter& out) { object(out, listed, 0); });
  }

 private:
  struct Definition {
    std::string name;
    // Not owned: the shape must stay alive until document() has written its definition.
    const AggregateShape* shape;
  };
  struct Property {
    const std::string* name;
    const ShapePtr* shape;
  };

  // The document: "$schema", the members `root` writes, then "$defs".
  template <class Root>
  std::string document(const Root& root) {
    formats::JsonWriter out;
    out.beginObject();
    out.name("$schema");
    out.string("https://json-schema.org/draft/2020-12/schema");
    root(out);
    // Definitions found while writing are written in the order found; each
    // may find more.
    if (!pending_.empty()) {
      out.name("$defs");
      out.beginObject();
      while (!pending_.empty()) {
        // Copied out before the pop, which destroys the queued element; aggregate() below may also
        // append to the same queue.
        const Definition next = pending_.front();
        pending_.pop_front();
        out.name(next.name);
        out.beginObject();
        // Depth restarts at 1 for each definition, so the limit measures nesting inside one
        // definition, not the length of a chain of types that refer to each other.
        aggregate(out, *next.shape, 1);
        out.endObject();
      }
      out.endObject();
    }
    out.endObject();
    return out.take();
  }

  void schema(formats::JsonWriter& out, const ShapePtr& shape, int depth) {
    out.beginObject();
    members(out, shape, depth);
    out.endObject();
  }

  // The members of the schema object of `shape`, written into an open object.
  void members(formats::JsonWriter& out, ShapePtr shape, int depth) {
    // The kind tests below need the shape behind a reference, so resolving comes first.
    shape = resolve(std::move(shape));
    // The root is depth 0 and each nested schema adds one, so a schema at depth 128 is still
    // written and one at 129 fails.
    if (depth > kMaxSchemaDepth) {
      throw formats::FormatFailure("LIMIT", "JSON nesting exceeds the depth limit", formats::Location{}, "$");
    }
    if (const auto* nullable = shape->as<NullableShape>()) {
      out.name("anyOf");
      out.beginArray();
      schema(out, nullable->value(), depth + 1);
      out.beginObject();
      type(out, "null");
      out.endObject();
      out.endArray();
      return;
    }
    switch (shape->kind()) {
      case Shape::Kind::SCALAR: scalar(out, *shape->as<ScalarShape>()); return;
      case Shape::Kind::SEQUENCE:
        type(out, "array");
        out.name("items");
        schema(out, shape->as<SequenceShape>()->element(), depth + 1);
        return;
      case Shape::Kind::MAP: {
        const auto* map = shape->as<MapShape>();
        // Null when the key is not a scalar, so the test below refuses an aggregate key as well as
        // an Integer one.
        const auto* key = resolve(map->key())->as<ScalarShape>();
        if (!key || key->scalar() != ScalarKind::STRING) {
          throw formats::FormatFailure("MAP-KEY", "JSON mapping key must be String", formats::Location{}, "$");
        }
        type(out, "object");
        out.name("additionalProperties");
        schema(out, map->value(), depth + 1);
        return;
      }
      case Shape::Kind::ENUM:
        type(out, "string");
        out.name("enum");
        out.beginArray();
        for (const auto& variant : shape->as<EnumShape>()->declaration().variants()) out.string(variant.key());
        out.endArray();
        return;
      case Shape::Kind::AGGREGATE:
        out.name("$ref");
        // The name is escaped only inside the pointer; document() passes the plain name to the
        // writer as the member of "$defs", which is what the unescaped pointer has to match.
        out.string("#/$defs/" + pointerToken(definitionName(*shape->as<AggregateShape>())));
        return;
      default: throw core::IllegalStateFailure(std::string("serialization shape is not describable"));
    }
  }

  static void type(formats::JsonWriter& out, const char* name) {
    out.name("type");
    out.string(name);
  }

  template <class T>
  static void range(formats::JsonWriter& out) {
    type(out, "integer");
    out.name("minimum");
    // For std::int32_t the bounds come out as -2147483648 and 2147483647.
    out.number(std::numeric_limits<T>::min());
    out.name("maximum");
    out.number(std::numeric_limits<T>::max());
  }

  static void scalar(formats::JsonWriter& out, const ScalarShape& shape) {
    switch (shape.scalar()) {
      case ScalarKind::STRING: type(out, "string"); return;
      case ScalarKind::BOOLEAN: type(out, "boolean"); return;
      case ScalarKind::INTEGER: range<std::int32_t>(out); return;
      case ScalarKind::LONG: range<std::int64_t>(out); return;
      case ScalarKind::FLOAT:
      case ScalarKind::DOUBLE: type(out, "number"); return;
      case ScalarKind::CODE_POINT:
        type(out, "string");
        out.name("minLength");
        // JSON Schema counts string length in code points, so a character that takes two UTF-16
        // units still has length 1.
        out.number(std::int32_t{1});
        out.name("maxLength");
        out.number(std::int32_t{1});
        return;
    }
  }

  void aggregate(formats::JsonWriter& out, const AggregateShape& shape, int depth) {
    std::vector<Property> fields;
    fields.reserve(shape.fields().size());
    for (const FieldShape& field : shape.fields()) {
      if (!field.ignored) fields.push_back(Property{&field.name, &field.shape});
    }
    object(out, fields, depth);
  }

  // An object of exactly these properties, each required unless nullable.
  void object(formats::JsonWriter& out, const std::vector<Property>& properties, int depth) {
    type(out, "object");
    out.name("properties");
    out.beginObject();
    for (const Property& property : properties) {
      out.name(*property.name);
      schema(out, *property.shape, depth + 1);
    }
    out.endObject();
    out.name("required");
    out.beginArray();
    for (const Property& property : properties) {
      // Resolved here too, since a nullable shape behind a reference would otherwise be listed as
      // required.
      if (resolve(*property.shape)->kind() != Shape::Kind::NULLABLE) out.string(*property.name);
    }
    out.endArray();
    out.name("additionalProperties");
    out.boolean(false);
  }

  // The definition name of `shape`, given and queued on first sight.
  const std::string& definitionName(const AggregateShape& shape) {
    // Shapes are told apart by address, so a second use of the same shape gets the same name and
    // is not queued again.
    if (auto found = names_.find(&shape); found != names_.end()) return found->second;
    std::string name = shape.name();
    // With "Name" and "Name-2" taken, a third shape called "Name" becomes "Name-3". Testing taken_
    // also steps over a type whose own name is "Name-2".
    for (int suffix = 2; taken_.contains(name); ++suffix) name = shape.name() + "-" + std::to_string(suffix);
    taken_.insert(name);
    // The queue copies the name before the next line moves it away. The returned reference
    // survives later insertions, because an unordered_map does not relocate its elements when it
    // grows.
    pending_.push_back(Definition{name, &shape});
    return names_.emplace(&shape, std::move(name)).first->second;
  }

  std::unordered_map<const AggregateShape*, std::string> names_;
  std::set<std::string> taken_;
  std::deque<Definition> pending_;
};

}  // namespace

std::string jsonSchemaText(const ShapePtr& shape) { return SchemaBuilder().build(shape); }

std::string jsonObjectSchemaText(const std::vector<SchemaProperty>& properties) {
  return SchemaBuilder().buildObject(properties);
}

}  // namespace vesk::interpreter::serialization
