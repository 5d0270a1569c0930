#pragma once
// Field handles: one field of one guest object, bound once (`Field.bind`)
// and then read and written without naming the field again.
//
// Served ids: FIELD_BIND, FIELD_HANDLE_READ, FIELD_HANDLE_WRITE, each by a
// direct operation.
//
// FIELD_BIND takes a reflected field (its receiver) and the object whose
// field it stands for; the receiver must be an object whose type, seen as
// the field's owner, is the owner type the field was listed for ("field
// receiver does not match its declaring type"). The handle is an opaque
// value of the site's FieldHandle type that keeps the object alive; copies
// of it stand for the same field.
//
// FIELD_HANDLE_READ answers a copy of the field's content, read as guest code
// reads a field (field observers hear of the read). FIELD_HANDLE_WRITE stores
// through the ordinary field write: interceptors run and observers are told.
// A value-type target is refused with "field writing requires a mutable
// class target", a value that does not fit with "field value does not match
// its declared type". All of these refusals reach guest code as thrown
// exceptions at the call site; every other failure passes unchanged.

#include <array>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/program/prepared_program.hpp"

namespace vesk::interpreter {

class FieldHandleIntrinsics {
 public:
  FieldHandleIntrinsics() = delete;

  static constexpr std::array kServed{
      core::abi::IntrinsicId::FIELD_BIND,
      core::abi::IntrinsicId::FIELD_HANDLE_READ,
      core::abi::IntrinsicId::FIELD_HANDLE_WRITE,
  };

  // The operation of `intrinsic`, or nullptr when it is not served here.
  static IntrinsicCallPtr resolve(core::abi::IntrinsicId intrinsic);
  // Adds the operation of every served id.
  static void registerAll(IntrinsicTable& table);
};

}  // namespace vesk::interpreter
