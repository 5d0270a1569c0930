#pragma once
// The operations of the runtime's core services: typed execution contexts,
// the cancellable delay, the binding of the guest application log, the
// application directory and the built-in argument check `require`.
//
// Served ids: CONTEXT_CURRENT, CONTEXT_WITH, DELAY, BIND_APPLICATION_LOGS,
// EMIT_APPLICATION_LOG, APPLICATION_DIRECTORY, REQUIRE_ARGUMENT, and the host
// stream ids JAR_INPUT_STREAM_READ, JAR_OUTPUT_STREAM_WRITE,
// JAR_OUTPUT_STREAM_FLUSH and JAR_STREAM_CLOSE, which it forwards with their
// id to JarStreamIntrinsicDispatcher.
//
// A guest log record's source is the package of the guest function that
// called the logging library's function: the caller of the innermost active
// guest call on the thread.
//
// Typed contexts are bound per call tree on the binding thread (the run's
// ExecutionContexts) and looked up by the whole reflected type of the Class
// value given: a value bound under a type is found by that type only, never
// by a supertype or a subtype.

#include <array>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/program/prepared_program.hpp"

namespace vesk::interpreter {

class CoreIntrinsicDispatcher {
 public:
  CoreIntrinsicDispatcher() = delete;

  static constexpr std::array kServed{
      core::abi::IntrinsicId::REQUIRE_ARGUMENT,
      core::abi::IntrinsicId::APPLICATION_DIRECTORY,
      core::abi::IntrinsicId::CONTEXT_CURRENT,
      core::abi::IntrinsicId::CONTEXT_WITH,
      core::abi::IntrinsicId::DELAY,
      core::abi::IntrinsicId::BIND_APPLICATION_LOGS,
      core::abi::IntrinsicId::EMIT_APPLICATION_LOG,
      // host streams
      core::abi::IntrinsicId::JAR_INPUT_STREAM_READ,
      core::abi::IntrinsicId::JAR_OUTPUT_STREAM_WRITE,
      core::abi::IntrinsicId::JAR_OUTPUT_STREAM_FLUSH,
      core::abi::IntrinsicId::JAR_STREAM_CLOSE,
  };

  // The operation of `intrinsic`, or nullptr when this dispatcher does not serve it.
  static IntrinsicCallPtr resolve(core::abi::IntrinsicId intrinsic);
  // Adds the operation of every served id.
  static void registerAll(IntrinsicTable& table);
};

}  // namespace vesk::interpreter
