#pragma once
// The format-neutral JSON value tree of std.json (`JsonValue`): JSON text read
// into a tree and a tree written as JSON text, with no typed shape between.
//
// Reading: objects become `Object` over an insertion-ordered map, arrays
// `Array`, strings `String`, numbers `Number` holding the number's text as
// written, true and false `Boolean`, null `Null`. A member name seen twice in
// one object is refused ("DUPLICATE-KEY" at the member's path), as typed maps
// refuse it. Writing: a `Number` must hold JSON number text, so that what is
// written can be read back.
//
// Limits are the typed readers' and writers': the token layer's stream limits,
// a value at depth 129 or more, more than 1000000 members or elements in one
// container, a string over 1048576 UTF-16 units. Every failure is a
// JsonException with its code, path and location; the walk recurses at most
// as deep as the depth limit.

#include "runtime/core/ir/core_type.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/program/annotation_runtime.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/values/value.hpp"

namespace vesk::interpreter::serialization {

// The tree of `source`, built as values of `treeType` (std.json.JsonValue).
Value parseJsonTree(const ProgramAnnotationRuntime& annotations, const core::ir::CoreTypePtr& treeType,
                    const values::GuestString& source, const ExecutionState& state, const RuntimeLocation* node);

// The JSON text of the tree `tree` as a guest String.
Value writeJsonTree(const Value& tree, const ExecutionState& state, const RuntimeLocation* node);

}  // namespace vesk::interpreter::serialization
