#pragma once
// The operations behind std.io InputStream and OutputStream: reading,
// writing, flushing and closing a host stream that a host call handed to
// guest code as an owned resource of the run. The core dispatcher forwards
// the four stream ids here with their id.
//
// Read answers at most maximumBytes bytes, blocking until that many have
// arrived or the stream has ended; an ended stream answers the guest null. A
// write passes the whole content to the stream in one call and answers its
// length. Read, write and flush keep the execution lock while they wait.
//
// An IoFailure of the host stream, and a failed close (its cause), become
// the guest's standard Exception thrown at the call site; the stream stays
// open after a failed read, write or flush. A read of fewer than one byte is
// the run-time error INVALID_ARGUMENT at the call site. Closing a borrowed
// stream fails with "borrowed resource must be closed by its owner".
//
// Internal errors, which the standard library's declarations never cause:
// "JAR input stream runtime is unavailable", "JAR stream resource host value
// is unavailable", "bytes host value is unavailable", "closed resource is
// unavailable" and "unsupported JAR stream intrinsic <ID>".

#include <array>
#include <memory>

#include "runtime/core/abi/intrinsic_id.hpp"
#include "runtime/core/execution/host_streams.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "runtime/interpreter/nodes/node.hpp"
#include "runtime/interpreter/program/prepared_program.hpp"

namespace vesk::interpreter {

class ExecutionState;

// The resource form of a host stream: what the run's resource scope records
// for it. Closing it closes the stream.
class HostStreamResource final : public HostResource {
 public:
  explicit HostStreamResource(std::shared_ptr<core::execution::HostInputStream> input);
  explicit HostStreamResource(std::shared_ptr<core::execution::HostOutputStream> output);

  // The stream, or nullptr when this resource is the other kind.
  core::execution::HostInputStream* input() const noexcept { return input_.get(); }
  core::execution::HostOutputStream* output() const noexcept { return output_.get(); }

  void close() override;
  core::execution::HostClassPtr hostClass() const override;

 private:
  std::shared_ptr<core::execution::HostInputStream> input_;
  std::shared_ptr<core::execution::HostOutputStream> output_;
};

class JarStreamIntrinsicDispatcher {
 public:
  JarStreamIntrinsicDispatcher() = delete;

  static constexpr std::array kServed{
      core::abi::IntrinsicId::JAR_INPUT_STREAM_READ,
      core::abi::IntrinsicId::JAR_OUTPUT_STREAM_WRITE,
      core::abi::IntrinsicId::JAR_OUTPUT_STREAM_FLUSH,
      core::abi::IntrinsicId::JAR_STREAM_CLOSE,
  };

  // Runs the stream operation `intrinsic` on `stream`; `second` is the read's
  // maximumBytes or the write's content (absent otherwise), `resultType` the
  // read's declared result type.
  static Value execute(core::abi::IntrinsicId intrinsic, const Value& stream, const Value& second,
                       const CoreTypePtr& resultType, const ExecutionState& state, const RuntimeLocation* site);
};

}  // namespace vesk::interpreter
