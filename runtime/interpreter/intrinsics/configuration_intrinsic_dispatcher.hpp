#pragma once
// The operation behind std.configuration's configurationProperties: a typed
// guest value flattened into insertion-ordered host configuration properties
// (runtime/interpreter/serialization/configuration_properties.hpp), handed
// back as an opaque value of the call's declared result type around the host
// java.util.LinkedHashMap.
//
// Served id: CONFIGURATION_PROPERTIES.
//
// Failures: a value that cannot be flattened, or a type without a
// serialization shape, is the guest run-time failure INVALID_ARGUMENT with
// the flattening's message; a run without the program's annotation runtime
// or a call without its declared result type is the internal error
// "configuration runtime is unavailable".

#include <array>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/program/prepared_program.hpp"

namespace vesk::interpreter {

class ConfigurationIntrinsicDispatcher {
 public:
  ConfigurationIntrinsicDispatcher() = delete;

  static constexpr std::array kServed{core::abi::IntrinsicId::CONFIGURATION_PROPERTIES};

  // The operation of `intrinsic`, or nullptr when this dispatcher does not serve it.
  static IntrinsicCallPtr resolve(core::abi::IntrinsicId intrinsic);
  // Adds the operation of every served id.
  static void registerAll(IntrinsicTable& table);
};

}  // namespace vesk::interpreter
