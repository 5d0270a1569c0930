#pragma once
// The operations behind the members of the builtin String, CodePoint and
// StringBuilder types and behind `toString()` of the scalars: they unpack the
// receiver and the arguments, call the text runtime and box the result.
//
// Served ids: those of values::TextIntrinsics::kServed. BUILDER_APPEND is
// wrapped in the mutation wrapper, so a builder's observers hear of the
// append after it commits. The slice, split, replace and byte-size failures
// are located at the calling node.

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/program/prepared_program.hpp"
#include "runtime/values/text/guest_string.hpp"
#include "runtime/values/value.hpp"

namespace vesk::interpreter {

class TextIntrinsicDispatcher {
 public:
  TextIntrinsicDispatcher() = delete;

  // The operation of `intrinsic`, or nullptr when this dispatcher does not serve it.
  static IntrinsicCallPtr resolve(core::abi::IntrinsicId intrinsic);
  // Adds the operation of every served id.
  static void registerAll(IntrinsicTable& table);

  // The text form of a value: "Void" for the absent value, the text itself,
  // "true"/"false", the host's number texts ("1.0E7", "-0.0", "NaN"), a code
  // point's character, and the value's own form for the rest ("null",
  // "Option.Some(1)", "[1, 2]").
  static values::GuestString textForm(const Value& value);
  // Appends the text form of `value` to `builder` without an intermediate text
  // for the scalars and strings.
  static void appendTextForm(values::GuestStringBuilder& builder, const Value& value);
};

}  // namespace vesk::interpreter
