#pragma once
// The strict decoder of the canonical encoding: rebuilds definitions, types
// and references through the model's own constructors, so every record check
// of the model runs on decoded data too.
//
// Node indexes are not in the encoding: nodes are built with index 0 and the
// definition is then numbered by the one numbering walker
// (definition_numbering.hpp), which gives exactly the indexes the compiler
// gave them.
//
// Refused, each with a CanonicalDecodingFailure naming the byte offset:
//   - wrong tags, lengths and counts past the end, booleans other than 0/1,
//     text that is not strict UTF-8, trailing bytes;
//   - unknown kind symbols and unknown constant names;
//   - a sorted list whose key falls below its predecessor's (equal keys are
//     legal: the sort is stable);
//   - run-time type captures out of ascending order, a callable's non-empty
//     interceptor list, field visibilities other than 0 and 1;
//   - in a group, a recursive-member reference at or past the group's size, and
//     a group without definitions;
//   - nesting deeper than kMaxNodeDepth node levels (the numbering walker's own
//     bound) or kMaxValueNesting levels of types and patterns;
//   - anything a model constructor rejects (its failure becomes the cause).
// The decoder never reads outside its input and uses C++ stack only in
// proportion to the bounded nesting.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "runtime/core/encoding/canonical_reader.hpp"
#include "runtime/core/ids/definition_reference.hpp"
#include "runtime/core/ir/core_type.hpp"
#include "runtime/core/ir/definition.hpp"
#include "runtime/core/ir/numbering.hpp"

namespace vesk::core::encoding {

// The deepest nesting of types, run-time types, patterns and annotation values
// inside one another (a declared type's arguments count one level each).
inline constexpr std::size_t kMaxValueNesting = 256;

class CoreDecoder {
 public:
  CoreDecoder() = delete;

  // A "core-group" production: the group's definitions in member order, numbered.
  static std::vector<ir::CoreDefinitionPtr> decodeGroup(std::span<const std::uint8_t> bytes);
  // One definition as encodeDefinition writes it, numbered.
  static ir::CoreDefinitionPtr decodeDefinition(std::span<const std::uint8_t> bytes);
  static ir::CoreTypePtr decodeType(std::span<const std::uint8_t> bytes);
  static ids::DefinitionReferencePtr decodeReference(std::span<const std::uint8_t> bytes);
};

}  // namespace vesk::core::encoding
