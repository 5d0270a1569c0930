#pragma once
// JSON Schemas (the 2020-12 dialect) derived from serialization shapes, so
// that a schema accepts what the typed JSON reader of the same type accepts:
//
//   String {"type":"string"}; CodePoint a string of one code point; Boolean
//   {"type":"boolean"}; Integer and Long {"type":"integer"} within their
//   ranges; Float and Double {"type":"number"}; T? {"anyOf":[T,{"type":"null"}]};
//   arrays and lists {"type":"array","items":T}; Map<String, V>
//   {"type":"object","additionalProperties":V}; enums the strings of their
//   variant names; value types {"$ref":"#/$defs/Name"} with, under "$defs",
//   {"type":"object","properties":...,"required":[...],"additionalProperties":false}
//   listing fields in declaration order, ignored fields left out and every
//   non-nullable field required. Each value type is defined once, so
//   recursive types are described too; two types of one serialized name are
//   told apart as "Name", "Name-2", ...
//
// The document starts with "$schema"; its "$defs" come last. Failures are
// the shape's (a type that cannot be serialized), "MAP-KEY" for a map whose
// keys are not String, and "LIMIT" for a type nested deeper than 128.

#include <string>
#include <vector>

#include "runtime/interpreter/serialization/serialization_shapes.hpp"

namespace vesk::interpreter::serialization {

// The schema text of `shape`; throws ShapeException and formats::FormatFailure.
std::string jsonSchemaText(const ShapePtr& shape);

// One named property of an object schema.
struct SchemaProperty {
  std::string name;
  ShapePtr shape;
};

// The schema text of an object with these properties in this order, each
// required unless its shape is nullable, and no others (the arguments of a
// function, by name); value types under "$defs" as above. Throws
// formats::FormatFailure.
std::string jsonObjectSchemaText(const std::vector<SchemaProperty>& properties);

}  // namespace vesk::interpreter::serialization
