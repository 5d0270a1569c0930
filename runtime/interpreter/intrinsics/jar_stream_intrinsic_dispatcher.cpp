/*
 * Carries out read, write, flush and close on host streams held by guest values. Control enters
 * through execute, which passes the id to a switch and turns I/O and close failures of the chosen
 * operation into exceptions raised for the guest at the call site. The operations unwrap in steps,
 * from the guest value to its managed resource, then to the host stream resource and its input or
 * output side. Closing stops at the managed resource, because ownership is tracked there and not
 * on the raw stream.
 */
#include "runtime/interpreter/intrinsics/jar_stream_intrinsic_dispatcher.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/error_codes.hpp"
#include "runtime/interpreter/intrinsics/intrinsic_operations.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/values/model/byte_sequence.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/text/guest_failure.hpp"

namespace vesk::interpreter {

namespace {

using core::abi::IntrinsicId;
namespace take = intrinsic_values;

// A read's first buffer; it doubles while the stream keeps filling it, so a
// large maximumBytes costs memory only for bytes that really arrive.
constexpr std::size_t kFirstReadBuffer = 8192;

// A value that is not an opaque resource and one that holds another kind of resource fail alike,
// so callers may rely on the guest value being an OpaqueResource afterwards.
ManagedResource& managedStreamOf(const Value& stream) {
  const auto* resource = stream.as<values::OpaqueResource>();
  auto* managed = resource ? dynamic_cast<ManagedResource*>(resource->resource().get()) : nullptr;
  if (!managed) throw core::IllegalStateFailure(std::string("JAR stream resource host value is unavailable"));
  return *managed;
}

// The open stream behind `stream`, held for the length of one operation.
std::shared_ptr<HostStreamResource> streamOf(const Value& stream) {
  // The cast gives null both for a missing host and for a host of another type, so one check
  // covers the two.
  auto host = std::dynamic_pointer_cast<HostStreamResource>(managedStreamOf(stream).host());
  if (!host) throw core::IllegalStateFailure(std::string("JAR stream resource host value is unavailable"));
  return host;
}

core::execution::HostInputStream& inputOf(const HostStreamResource& host) {
  // A resource built around an output stream has no input side, so reading from it stops here;
  // outputOf is the mirror case.
  if (!host.input()) throw core::IllegalStateFailure(std::string("JAR stream resource host value is unavailable"));
  return *host.input();
}

core::execution::HostOutputStream& outputOf(const HostStreamResource& host) {
  if (!host.output()) throw core::IllegalStateFailure(std::string("JAR stream resource host value is unavailable"));
  return *host.output();
}

Value read(const Value& stream, const Value& limit, const CoreTypePtr& resultType, const ExecutionState& state,
           const RuntimeLocation* site) {
  // The type is only required to be present; the result itself is made by the run's value factory.
  if (!resultType) throw core::IllegalStateFailure(std::string("JAR input stream runtime is unavailable"));
  const std::int32_t maximumBytes = take::integer(limit, "maximumBytes");
  // Refused before the stream is touched, so a bad limit consumes no input.
  if (maximumBytes < 1) {
    throw values::VeskGuestException(core::execution::RuntimeErrorCode::INVALID_ARGUMENT,
                                     "maximumBytes must be positive", site);
  }
  const std::shared_ptr<HostStreamResource> host = streamOf(stream);
  core::execution::HostInputStream& input = inputOf(*host);
  const auto maximum = static_cast<std::size_t>(maximumBytes);
  values::ByteSequence::Storage buffer(std::min(maximum, kFirstReadBuffer));
  std::size_t filled = 0;
  while (filled < maximum) {
    // Grows only when the buffer is full, and never past the limit: for a maximum of 20000 the
    // sizes are 8192, 16384 and 20000.
    if (filled == buffer.size()) buffer.resize(std::min(maximum, buffer.size() * 2));
    const std::size_t count = input.read(std::span<std::uint8_t>(buffer).subspan(filled));
    // A count of zero ends the loop. A short but non-zero read does not, so the stream is asked
    // again until the limit is reached.
    if (count == 0) break;
    // The clamp keeps filled within the buffer, which the subspan of the next round depends on.
    filled += std::min(count, buffer.size() - filled);
  }
  // Null tells the guest that nothing arrived, which keeps the end of input distinct from a Bytes
  // value.
  if (filled == 0) return Value::null();
  buffer.resize(filled);
  // Cutting the size leaves the capacity in place. With 100 bytes in a capacity of 8192 the spare
  // memory is given back; with 5000 it is kept, since 4096 is not above 5000.
  if (buffer.capacity() / 2 > filled) buffer.shrink_to_fit();
  return state.values()->bytes(state, values::ByteSequence::of(std::move(buffer)));
}

Value write(const Value& stream, const Value& content) {
  const values::ByteSequence* bytes = values::ByteSequence::in(content);
  if (!bytes) throw core::IllegalStateFailure(std::string("bytes host value is unavailable"));
  const std::shared_ptr<HostStreamResource> host = streamOf(stream);
  outputOf(*host).write(bytes->bytes());
  // The host write reports no count here, so the answer is the full length of the content once the
  // write has returned without a failure.
  return Value::integer(bytes->size());
}

Value flush(const Value& stream) {
  const std::shared_ptr<HostStreamResource> host = streamOf(stream);
  outputOf(*host).flush();
  return Value();
}

Value close(const Value& stream) {
  ManagedResource& managed = managedStreamOf(stream);
  // The dereference relies on managedStreamOf having already proved that the value is an
  // OpaqueResource, so that call must stay first.
  if (!stream.as<values::OpaqueResource>()->owner().isAbsent() || managed.borrowed()) {
    throw core::IllegalStateFailure(std::string("borrowed resource must be closed by its owner"));
  }
  managed.close();
  return Value();
}

// The second operand is the byte limit for a read and the content for a write; flush and close
// ignore it.
Value run(IntrinsicId intrinsic, const Value& stream, const Value& second, const CoreTypePtr& resultType,
          const ExecutionState& state, const RuntimeLocation* site) {
  switch (intrinsic) {
    case IntrinsicId::JAR_INPUT_STREAM_READ: return read(stream, second, resultType, state, site);
    case IntrinsicId::JAR_OUTPUT_STREAM_WRITE: return write(stream, second);
    case IntrinsicId::JAR_OUTPUT_STREAM_FLUSH: return flush(stream);
    case IntrinsicId::JAR_STREAM_CLOSE: return close(stream);
    default:
      throw core::UnsupportedOperationFailure("unsupported JAR stream intrinsic " + std::string(enumName(intrinsic)));
  }
}

}  // namespace

HostStreamResource::HostStreamResource(std::shared_ptr<core::execution::HostInputStream> input)
    : input_(std::move(input)) {
  if (!input_) throw core::NullPointerFailure(std::string("input"));
}

HostStreamResource::HostStreamResource(std::shared_ptr<core::execution::HostOutputStream> output)
    : output_(std::move(output)) {
  if (!output_) throw core::NullPointerFailure(std::string("output"));
}

void HostStreamResource::close() {
  // The constructors refuse a null stream, so when there is no input side the output side is the
  // one to close. hostClass() makes the same choice.
  if (input_) {
    input_->close();
  } else {
    output_->close();
  }
}

core::execution::HostClassPtr HostStreamResource::hostClass() const {
  return input_ ? input_->hostClass() : output_->hostClass();
}

Value JarStreamIntrinsicDispatcher::execute(IntrinsicId intrinsic, const Value& stream, const Value& second,
                                            const CoreTypePtr& resultType, const ExecutionState& state,
                                            const RuntimeLocation* site) {
  try {
    return run(intrinsic, stream, second, resultType, state, site);
  } catch (const ResourceCloseException& failure) {
    // A close failure is unwrapped so that the guest gets the exception for its cause; without a
    // cause the close failure itself is converted. Failures of types not caught here, such as the
    // illegal-state ones above, leave unchanged.
    const core::Failure& cause = failure.cause() ? *failure.cause() : static_cast<const core::Failure&>(failure);
    state.values()->javaException(state, cause, site).raise();
  } catch (const core::IoFailure& failure) {
    state.values()->javaException(state, failure, site).raise();
  }
  return Value();
}

}  // namespace vesk::interpreter
