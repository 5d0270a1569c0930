#pragma once
// Guest functions seen through JSON: the schema of a function's named
// arguments, and a call whose arguments arrive as one JSON object and whose
// result leaves as JSON text (std.json's functionSchema and invokeJson).
//
// The function is a function value over a guest callable: a top-level
// function or a bound method reference (a lambda or an extension works the
// same way). Its parameters are named by the callable's declaration and typed
// by the function value's own type (a function type, or a std.core.Function
// of one, as a parameter's `function()` is); every parameter type and the result type
// must have a serialization shape, and a result of Void is written as null.
//
// The schema is an object schema of the 2020-12 dialect (json_schema.hpp):
// one property per parameter in declaration order, required unless nullable,
// no others, value types under "$defs".
//
// An invocation checks everything before it calls: the parameter and result
// shapes (so that a function never runs for a result that cannot be
// written), then the arguments text under the typed readers' limits and
// codes. The text must hold one object; each member names a parameter and is
// read along that parameter's shape at "$." and its name; a member that names
// none fails with "UNKNOWN-FIELD", a parameter given twice with
// "DUPLICATE-FIELD", a non-nullable parameter left out with "MISSING-FIELD"
// (a nullable one left out is null). A failure of the function itself passes
// out unchanged.
//
// Failures are JsonExceptions: a shape failure with its code under the JSON
// prefix and, for a parameter, its path under the parameter's ("$.name"); a
// function value over no guest function (a host function, a constructor
// reference, an unbound method) "VESK-JSON-UNSUPPORTED-FUNCTION" at "$".

#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/program/annotation_runtime.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/value.hpp"

namespace vesk::interpreter::serialization {

// The schema text of the named arguments of `function` as a guest String.
Value functionSchema(const ProgramAnnotationRuntime& annotations, const values::Closure& function,
                     const ExecutionState& state, const RuntimeLocation* node);

// Calls `function` with the arguments that the JSON object `arguments` names
// and answers the JSON text of its result as a guest String.
Value invokeWithJson(const ProgramAnnotationRuntime& annotations, const values::Closure& function,
                     const values::GuestString& arguments, const ExecutionState& state, const RuntimeLocation* node);

}  // namespace vesk::interpreter::serialization
