/*
 * Converts between JSON text and a tree of enum values whose variants are Object, Array, String,
 * Number, Boolean and Null. For reading, treeTypesOf() first finds the enum and container types,
 * then TreeReader pulls tokens from the lexer and builds values by recursive descent. For writing,
 * TreeWriter checks each variant's payload while it pushes tokens into a JsonWriter. Both keep a
 * Path in step with the recursion so that a failure can say where it happened, and both entry
 * functions turn a FormatFailure into the guest's JSON exception.
 */
#include "runtime/interpreter/serialization/json_tree.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/formats/json_lexer.hpp"
#include "runtime/formats/json_writer.hpp"
#include "runtime/interpreter/serialization/serialization_path.hpp"
#include "runtime/interpreter/serialization/token_data_runtime.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/semantics.hpp"

namespace vesk::interpreter::serialization {

namespace {

using core::ir::CoreDefinition;
using core::ir::CoreType;
using core::ir::CoreTypePtr;
using formats::FormatFailure;
using formats::TokenKind;

// The enum declaration behind the tree type, and the types its payloads use.
struct TreeTypes {
  core::ids::DefinitionId definition;
  CoreTypePtr tree;
  std::string name;
  CoreTypePtr members;   // Map<String, JsonValue>
  CoreTypePtr elements;  // List<JsonValue>
};

// Follows the declared type to its user constructor, then to the definition and its structure in
// the program, and throws an internal failure if a link is not what an enum type has. The map and
// list types are built around treeType itself, so nested containers hold values of the same tree
// type.
TreeTypes treeTypesOf(const ProgramAnnotationRuntime& annotations, const CoreTypePtr& treeType) {
  const auto* declared = treeType ? treeType->as<CoreType::Declared>() : nullptr;
  const auto* user = declared ? declared->constructor()->as<core::ir::CoreTypeConstructor::User>() : nullptr;
  if (!user || user->definition()->kind() != core::ids::CoreDefinitionLink::Kind::EXTERNAL) {
    throw core::IllegalStateFailure(std::string("JSON tree type is not an enum"));
  }
  // The cast relies on the EXTERNAL kind checked just above.
  const auto& reference = static_cast<const core::ids::DefinitionReference::External&>(*user->definition());
  core::ids::DefinitionId definition = annotations.identity().id(reference.definition());
  auto structure = annotations.program().structure(definition);
  const auto* enumeration = structure ? (*structure)->as<CoreDefinition::Enum>() : nullptr;
  if (!enumeration) throw core::IllegalStateFailure(std::string("JSON tree type is not an enum"));
  const CoreTypePtr& text = values::scalarType(Value::Tag::STRING);
  return TreeTypes{definition, treeType, enumeration->nominalType().name(),
                   values::builtinDeclared("std.core.Map", {text, treeType}, core::ir::CoreValueCategory::VALUE),
                   values::builtinDeclared("std.core.List", {treeType}, core::ir::CoreValueCategory::VALUE)};
}

class TreeReader {
 public:
  TreeReader(const TreeTypes& types, formats::TokenReader& tokens, const ProgramAnnotationRuntime& annotations)
      : types_(types), tokens_(tokens), annotations_(annotations) {}

  // Expects the current token to be the first of the value and leaves the last one current: the
  // closing bracket of a container, or the scalar itself. The loops in object() and array() depend
  // on this, as they advance once before looking at the next item.
  Value read(int depth) {
    // The outermost value is depth 0, so 129 nested arrays are accepted while they are empty
    // inside, but a scalar in the innermost one would be at depth 129 and fails.
    if (depth > kMaxValueDepth) failAt("LIMIT", "JSON nesting exceeds the depth limit", path_.text());
    switch (tokens_.kind()) {
      case TokenKind::StartObject: return object(depth);
      case TokenKind::StartArray: return array(depth);
      case TokenKind::ValueString:
        // The length is tested before a guest string is built from the text.
        if (tokens_.textUtf16Length() > formats::kMaxStringUnits) {
          failAt("LIMIT", "JSON string exceeds the length limit", path_.text());
        }
        return variant("String", {Value::string(tokens_.text())});
      case TokenKind::ValueNumberInt:
      // The text is kept instead of a parsed number, so "1.50" keeps its last zero and long
      // numbers lose no digits.
      case TokenKind::ValueNumberFloat: return variant("Number", {Value::string(tokens_.text())});
      case TokenKind::ValueTrue: return variant("Boolean", {Value::boolean(true)});
      case TokenKind::ValueFalse: return variant("Boolean", {Value::boolean(false)});
      case TokenKind::ValueNull: return variant("Null", {});
      default:
        failAt("SYNTAX", "expected a JSON value but found " + std::string(formats::tokenKindName(tokens_.kind())),
               path_.text());
    }
  }

 private:
  void advance() {
    // Running out of tokens here means a container was left open, since this is called only from
    // inside an object or array.
    if (!tokens_.next()) failAt("SYNTAX", "invalid JSON", "$");
  }
  void requireElements(std::size_t count) {
    if (count > kMaxElements) failAt("LIMIT", "JSON collection exceeds the element limit", path_.text());
  }

  Value object(int depth) {
    auto members = values::makeRef<values::MapValue>(types_.members);
    std::size_t count = 0;
    for (;;) {
      advance();
      if (tokens_.kind() == TokenKind::EndObject) break;
      // Counted after the end test and before the value is read, so an empty object passes and
      // member 1000001 fails without its value being parsed.
      requireElements(++count);
      // The key and the path step both take the name now, because the advance() below moves the
      // lexer on to the value's token.
      Value key = Value::string(tokens_.text());
      Path::Step step(path_, tokens_.text());
      // Checked before the value is read and with the step already in place, so for {"a":1,"a":2}
      // the failure is at "$.a".
      if (values::mapContains(*members, key)) failAt("DUPLICATE-KEY", "duplicate mapping key", path_.text());
      advance();
      values::mapPut(*members, key, read(depth + 1));
    }
    return variant("Object", {Value(std::move(members))});
  }

  Value array(int depth) {
    std::vector<Value> elements;
    for (;;) {
      advance();
      if (tokens_.kind() == TokenKind::EndArray) break;
      requireElements(elements.size() + 1);
      // The size before the push is the index of the element about to be read, so the third
      // element is at "$[2]".
      Path::Step step(path_, elements.size());
      elements.push_back(read(depth + 1));
    }
    return variant("Array", {Value(values::newList(types_.elements, std::move(elements)))});
  }

  // Builds one enum value; the key must be a variant name of the tree enum, and the payload is
  // empty for Null and holds one value for the others.
  Value variant(const char* key, std::vector<Value> payload) {
    return Value(
        values::enumeration(types_.definition, types_.tree, types_.name, key, std::move(payload), &annotations_));
  }

  // Borrowed references: parseJsonTree() keeps the types and the lexer alive as locals for the
  // whole read.
  const TreeTypes& types_;
  formats::TokenReader& tokens_;
  const ProgramAnnotationRuntime& annotations_;
  Path path_;
};

// JSON number text: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view text) {
  std::size_t at = 0;
  // Consumes a run of digits and tells whether there was at least one, which is how "1.", "1e" and
  // "-" are refused.
  const auto digits = [&] {
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at > start;
  };
  if (at < text.size() && text[at] == '-') ++at;
  // A leading zero stands alone: for "01" the position stops at 1, and the length test at the end
  // fails.
  if (at < text.size() && text[at] == '0') {
    ++at;
  } else if (!digits()) {
    return false;
  }
  if (at < text.size() && text[at] == '.') {
    ++at;
    if (!digits()) return false;
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (!digits()) return false;
  }
  // Anything left over makes the text invalid. "-0.5e+3" is consumed to position 7, its full
  // length, and is accepted.
  return at == text.size();
}

class TreeWriter {
 public:
  explicit TreeWriter(formats::TokenWriter& tokens) : tokens_(tokens) {}

  // Writes one value and its descendants under the same depth rule as TreeReader::read(). Output
  // already written when a check fails is dropped, because the exception leaves before
  // writeJsonTree() takes the text.
  void write(const Value& value, int depth) {
    if (depth > kMaxValueDepth) failAt("LIMIT", "JSON nesting exceeds the depth limit", path_.text());
    const auto* tree = value.as<values::EnumValue>();
    if (!tree) failAt(value.isNull() ? "NULL" : "TYPE", "expected JsonValue", path_.text());
    const std::string& key = tree->variantKey();
    if (key == "Null") {
      tokens_.null();
      return;
    }
    // A missing payload is treated as a null one, so a single test refuses both. The Null variant
    // has already returned, as it carries no payload.
    const Value payload = tree->payload().empty() ? Value::null() : tree->payload().front();
    if (payload.isNull()) failAt("NULL", "null is not allowed", path_.text());
    if (key == "Object") {
      const auto* members = payload.as<values::MapValue>();
      if (!members) failAt("TYPE", "expected Map", path_.text());
      const auto& entries = members->view().entries();
      requireElements(entries.size());
      tokens_.beginObject();
      for (const auto& [name, member] : entries) {
        // The member's step is not yet on the path, so a bad key is reported at the path of its
        // object.
        if (!name.isString()) failAt("MAP-KEY", "JSON mapping key must be String", path_.text());
        const std::string text = name.asString().toUtf8();
        tokens_.name(text);
        Path::Step step(path_, text);
        write(member, depth + 1);
      }
      tokens_.endObject();
    } else if (key == "Array") {
      const auto* elements = payload.as<values::ListValue>();
      if (!elements) failAt("TYPE", "expected List", path_.text());
      const values::ListContents& contents = elements->view();
      requireElements(contents.size());
      tokens_.beginArray();
      for (std::size_t i = 0; i < contents.size(); ++i) {
        Path::Step step(path_, i);
        write(contents[i], depth + 1);
      }
      tokens_.endArray();
    } else if (key == "String") {
      if (!payload.isString()) failAt("TYPE", "expected String", path_.text());
      // Measured on the guest string before conversion, because the limit counts UTF-16 units and
      // not UTF-8 bytes.
      if (payload.asString().size() > formats::kMaxStringUnits) {
        failAt("LIMIT", "JSON string exceeds the length limit", path_.text());
      }
      tokens_.string(payload.asString().toUtf8());
    } else if (key == "Number") {
      if (!payload.isString()) failAt("TYPE", "expected String", path_.text());
      const std::string text = payload.asString().toUtf8();
      // Tested before the grammar check, so an overlong text is not copied into that check's
      // message.
      if (text.size() > formats::kMaxNumberLength) {
        failAt("LIMIT", "JSON number exceeds the length limit", path_.text());
      }
      // The text goes out as a bare number token, so this check is what keeps other text from
      // breaking the document.
      if (!isJsonNumber(text)) failAt("NUMBER", "invalid JSON number '" + text + "'", path_.text());
      tokens_.numberText(text);
    } else if (key == "Boolean") {
      if (!payload.isBoolean()) failAt("TYPE", "expected Boolean", path_.text());
      tokens_.boolean(payload.asBoolean());
    } else {
      failAt("TYPE", "expected JsonValue", path_.text());
    }
  }

 private:
  void requireElements(std::size_t count) {
    if (count > kMaxElements) failAt("LIMIT", "JSON collection exceeds the element limit", path_.text());
  }

  formats::TokenWriter& tokens_;
  Path path_;
};

}  // namespace

Value parseJsonTree(const ProgramAnnotationRuntime& annotations, const CoreTypePtr& treeType,
                    const values::GuestString& source, const ExecutionState& state, const RuntimeLocation* node) {
  // Resolved outside the try block: a wrong tree type is an internal failure, not a JSON error for
  // the guest.
  const TreeTypes types = treeTypesOf(annotations, treeType);
  try {
    // Held in a local so that the bytes outlive the lexer reading them.
    const std::string bytes = formats::documentBytes(source.view());
    formats::JsonLexer tokens(bytes);
    if (!tokens.next()) failAt("SYNTAX", "expected a JSON value", "$");
    Value tree = TreeReader(types, tokens, annotations).read(0);
    // The tree ends on its own last token, so one more token means trailing content, as in "1 2".
    if (tokens.next()) failAt("SYNTAX", "multiple JSON documents are not allowed", "$");
    return tree;
  } catch (const FormatFailure& failed) {
    TokenDataRuntime::json().failure(failed, state, node).raise();
  }
}

Value writeJsonTree(const Value& tree, const ExecutionState& state, const RuntimeLocation* node) {
  try {
    formats::JsonWriter tokens;
    TreeWriter(tokens).write(tree, 0);
    return Value::string(tokens.take());
  } catch (const FormatFailure& failed) {
    TokenDataRuntime::json().failure(failed, state, node).raise();
  }
}

}  // namespace vesk::interpreter::serialization
