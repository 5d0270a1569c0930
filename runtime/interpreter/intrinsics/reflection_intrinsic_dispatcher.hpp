#pragma once
// The operations of guest reflection: the class of a value (`classOf`), class
// literals, the members of Class and Field that list fields, test them
// and copy or identify their contents, what a field or parameter interceptor
// reads of its context and completion, and the members of Parameter.
//
// Served ids: VALUE_CLASS, CLASS_LITERAL, CLASS_IS_VALUE, CLASS_FIELDS,
// FIELD_IS_PUBLIC, FIELD_HAS_ANNOTATION, FIELD_IDENTITY, FIELD_COPY,
// FIELD_CONTEXT_FIELD, FUNCTION_COMPLETION_SUCCEEDED,
// PARAMETER_CONTEXT_PARAMETER, PARAMETER_NAME, PARAMETER_TYPE,
// PARAMETER_FUNCTION, PARAMETER_ANNOTATION.
//
// A class literal's site gives the type named as its type argument, as the
// guest compiler writes it; `classOf` takes its Class type from the site
// when the site gives one. Member sites give no type argument: `fields()`
// then answers the contract's List<Field<T, ?>> and `identity` a
// FieldIdentity.
//
// A reflected value carries the annotation source it was made with. A
// frozen one keeps it; any other asks it anew which source answers for the
// reflected type (the program's own, unless the type is unknown to it). The
// field operations are the annotation runtime's: FIELD_IDENTITY and
// FIELD_COPY hand its invalid-argument failures to guest code as thrown
// exceptions at the call site, the others let them pass as they are.

#include <array>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/program/prepared_program.hpp"

namespace vesk::interpreter {

class ReflectionIntrinsicDispatcher {
 public:
  ReflectionIntrinsicDispatcher() = delete;

  static constexpr std::array kServed{
      core::abi::IntrinsicId::VALUE_CLASS,
      core::abi::IntrinsicId::CLASS_LITERAL,
      core::abi::IntrinsicId::CLASS_IS_VALUE,
      core::abi::IntrinsicId::CLASS_FIELDS,
      core::abi::IntrinsicId::FIELD_IS_PUBLIC,
      core::abi::IntrinsicId::FIELD_HAS_ANNOTATION,
      core::abi::IntrinsicId::FIELD_IDENTITY,
      core::abi::IntrinsicId::FIELD_COPY,
      core::abi::IntrinsicId::FIELD_CONTEXT_FIELD,
      core::abi::IntrinsicId::FUNCTION_COMPLETION_SUCCEEDED,
      core::abi::IntrinsicId::PARAMETER_CONTEXT_PARAMETER,
      core::abi::IntrinsicId::PARAMETER_NAME,
      core::abi::IntrinsicId::PARAMETER_TYPE,
      core::abi::IntrinsicId::PARAMETER_FUNCTION,
      core::abi::IntrinsicId::PARAMETER_ANNOTATION,
  };

  // The operation of `intrinsic`, or nullptr when this dispatcher does not serve it.
  static IntrinsicCallPtr resolve(core::abi::IntrinsicId intrinsic);
  // Adds the operation of every served id.
  static void registerAll(IntrinsicTable& table);
};

// The annotation runtime that answers for a reflected field, as the field
// operations here choose it (field handles use the same one).
const ProgramAnnotationRuntime& reflectedFieldSource(const values::FieldValue& field);

}  // namespace vesk::interpreter
