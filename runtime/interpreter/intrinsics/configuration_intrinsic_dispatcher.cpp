/*
 * Turns a guest value into a host configuration map and hands that map back to guest code as an
 * opaque value. The table registration goes through resolve, which pairs the one served id with
 * properties. At a call, properties checks what the run and the call site provide, unwraps the
 * Class argument, and lets the program's ConfigurationRuntime do the flattening under that
 * reflected type.
 */
#include "runtime/interpreter/intrinsics/configuration_intrinsic_dispatcher.hpp"

#include <memory>
#include <string>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/error_codes.hpp"
#include "runtime/interpreter/intrinsics/intrinsic_operations.hpp"
#include "runtime/interpreter/program/annotation_runtime.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/interpreter/serialization/configuration_properties.hpp"
#include "runtime/values/model/records.hpp"

namespace vesk::interpreter {

namespace {

using core::abi::IntrinsicId;
namespace take = intrinsic_values;

Value properties(IntrinsicId, const IntrinsicInvocation& call) {
  const values::AnnotationRuntime* annotations = call.run().annotations();
  // Either link may be absent: a run with no annotations, or annotations with no program runtime.
  // Both leave found null and end in the same failure below.
  const ProgramAnnotationRuntime* found = annotations ? annotations->programRuntime() : nullptr;
  if (!found || !call.typeArgument()) {
    throw core::IllegalStateFailure(std::string("configuration runtime is unavailable"));
  }
  const ProgramAnnotationRuntime& program = *found;
  // Unwrapped before the try, so a failure here is not turned into the guest's INVALID_ARGUMENT.
  const auto& type = take::heap<values::ClassValue>(call.argument(1), "type");
  try {
    auto map = serialization::ConfigurationRuntime::of(program).properties(type.reflectedType(), call.argument(0),
                                                                           &call.run());
    // The declared result type is the row's non-null JavaMap<String, Any>.
    return call.run().values()->opaque(call.typeArgument(), std::move(map), "java.util.LinkedHashMap");
  } catch (const serialization::ShapeException& failure) {
    // The rethrow adds call.node(), which ties the failure to the guest call site. Exception types
    // not caught here pass through unchanged.
    throw values::VeskGuestException(core::execution::RuntimeErrorCode::INVALID_ARGUMENT, failure.messageText(),
                                     call.node());
  } catch (const core::InvalidArgumentFailure& failure) {
    throw values::VeskGuestException(core::execution::RuntimeErrorCode::INVALID_ARGUMENT, failure.messageText(),
                                     call.node());
  }
}

}  // namespace

IntrinsicCallPtr ConfigurationIntrinsicDispatcher::resolve(IntrinsicId intrinsic) {
  if (intrinsic != IntrinsicId::CONFIGURATION_PROPERTIES) return nullptr;
  return std::make_shared<const IdHoldingIntrinsic>(intrinsic, &properties);
}

void ConfigurationIntrinsicDispatcher::registerAll(IntrinsicTable& table) {
  registerServed(table, kServed, &resolve, "configuration");
}

}  // namespace vesk::interpreter
