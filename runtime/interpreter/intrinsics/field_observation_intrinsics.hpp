#pragma once
// The start of field observation: OBSERVE_FIELDS subscribes guest callbacks
// to the reads and changes of every field of a guest object.
//
// Served ids: OBSERVE_FIELDS, by one id-holding operation. OBSERVE_FIELD
// (one field through a field handle) has no operation yet.
//
// Arguments: the target, then `read` and `changed`, guest functions taking
// the field's index (its position in the object's layout at subscription
// time). A target that is not a guest object (an instance of a class or
// value type) is refused with the guest exception "field observation
// requires a Vesk object". The subscription is an owned resource of the run,
// named "field observation", so the run closes it at its end; the answer is
// a guest function without parameters that closes it (a second call does
// nothing).

#include <array>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/program/prepared_program.hpp"

namespace vesk::interpreter {

class FieldObservationIntrinsics {
 public:
  FieldObservationIntrinsics() = delete;

  static constexpr std::array kServed{core::abi::IntrinsicId::OBSERVE_FIELDS};

  // The operation of `intrinsic`, or nullptr when it is not served here.
  static IntrinsicCallPtr resolve(core::abi::IntrinsicId intrinsic);
  // Adds the operation of every served id.
  static void registerAll(IntrinsicTable& table);
};

}  // namespace vesk::interpreter
