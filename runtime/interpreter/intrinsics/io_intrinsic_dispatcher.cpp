/*
 * Implements operations on byte sequences, a UTF-8 codec, the scoped use of a resource and its
 * explicit closing, as plain functions of one invocation. The byte operations unwrap the sequence
 * held by a guest value, work on it and, where the result is again a sequence, wrap it in a new
 * guest value. Bad indexes and ranges become guest exceptions at the calling node, while a missing
 * type, sequence or callback raises a host failure. A switch maps ids to the functions, and
 * registration sends the ids of kServed through that switch.
 */
#include "runtime/interpreter/intrinsics/io_intrinsic_dispatcher.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/error_codes.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "runtime/interpreter/intrinsics/intrinsic_operations.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/values/model/byte_sequence.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/text/guest_failure.hpp"
#include "runtime/values/text/strict_utf8.hpp"

namespace vesk::interpreter {

namespace {

using core::abi::IntrinsicId;
using values::ByteSequence;
namespace take = intrinsic_values;

// Also the largest std::int32_t, so a total that passes this limit can be narrowed to 32 bits in
// bytesJoin without loss.
constexpr std::int64_t kArrayLimit = 2147483647;

// The reference points at the sequence behind the guest value, so that value must outlive its use.
const ByteSequence& sequenceOf(const Value& value) {
  const ByteSequence* sequence = ByteSequence::in(value);
  if (!sequence) throw core::IllegalStateFailure("bytes host value is unavailable");
  return *sequence;
}

const CoreTypePtr& bytesType(const IntrinsicInvocation& call) {
  if (!call.typeArgument()) throw core::IllegalStateFailure("bytes runtime type is unavailable");
  return call.typeArgument();
}

// A Bytes value of the site's type over `sequence`.
Value bytesValue(const IntrinsicInvocation& call, const CoreTypePtr& type, std::shared_ptr<ByteSequence> sequence) {
  const ExecutionState& run = call.run();
  Value made = run.values()->opaque(type, std::move(sequence), "Bytes");
  if (auto* opaque = made.as<values::OpaqueValue>()) ByteSequence::compareByContent(*opaque);
  return made;
}

Value bytesCreate(const IntrinsicInvocation& call) {
  const CoreTypePtr& type = bytesType(call);
  const auto& elements = take::heap<values::ArrayValue>(call.argument(0), "byte values").view();
  ByteSequence::Storage storage(elements.size());
  for (std::size_t index = 0; index < elements.size(); ++index) {
    // The mask makes the narrowing explicit: -1 is stored as 255 and 256 as 0. No element is
    // refused for its range here.
    storage[index] = static_cast<std::uint8_t>(take::integer(elements[index], "byte value") & 0xff);
  }
  return bytesValue(call, type, ByteSequence::of(std::move(storage)));
}

Value bytesSize(const IntrinsicInvocation& call) { return Value::integer(sequenceOf(call.argument(0)).size()); }

Value bytesAt(const IntrinsicInvocation& call) {
  const ByteSequence& sequence = sequenceOf(call.argument(0));
  const std::int32_t index = take::integer(call.argument(1), "byte index");
  // Valid indexes run from 0 to size - 1, so an empty sequence refuses every index.
  if (index < 0 || index >= sequence.size()) {
    throw values::VeskGuestException(core::execution::RuntimeErrorCode::INVALID_ARGUMENT,
                                     "byte index is outside the sequence", call.node());
  }
  return Value::integer(sequence.at(index));
}

Value bytesSlice(const IntrinsicInvocation& call) {
  const CoreTypePtr& type = bytesType(call);
  const ByteSequence& sequence = sequenceOf(call.argument(0));
  const std::int32_t start = take::integer(call.argument(1), "slice start");
  const std::int32_t length = take::integer(call.argument(2), "slice length");
  // The sum is widened first: start 2147483647 with length 1 gives 2147483648 and is refused,
  // where a 32-bit sum would overflow. A start equal to the size passes with length 0 and gives an
  // empty slice.
  if (start < 0 || length < 0 || static_cast<std::int64_t>(start) + length > sequence.size()) {
    throw values::VeskGuestException(core::execution::RuntimeErrorCode::INVALID_ARGUMENT,
                                     "byte slice is outside the sequence", call.node());
  }
  return bytesValue(call, type, sequence.slice(start, length));
}

Value bytesToArray(const IntrinsicInvocation& call) {
  const CoreTypePtr& type = call.typeArgument();
  if (!type) throw core::IllegalStateFailure("byte array runtime type is unavailable");
  const ByteSequence& sequence = sequenceOf(call.argument(0));
  values::ListContents elements;
  elements.reserve(static_cast<std::size_t>(sequence.size()));
  // The bytes are unsigned, so the elements come out as Integers from 0 to 255 and a stored 0xff
  // reads as 255, not -1.
  for (const std::uint8_t byte : sequence.bytes()) elements.push_back(Value::integer(byte));
  return Value(values::makeRef<values::ArrayValue>(type, std::move(elements)));
}

Value bytesJoin(const IntrinsicInvocation& call) {
  const CoreTypePtr& type = bytesType(call);
  const auto& parts = take::heap<values::ListValue>(call.argument(0), "byte sequences").view();
  // The total is found in 64 bits, before anything is allocated.
  std::int64_t total = 0;
  for (const Value& part : parts) {
    // The limit is tested after each part, so the running total stays far below the 64-bit range
    // however many parts the list holds.
    total += sequenceOf(part).size();
    if (total > kArrayLimit)
      throw core::OutOfMemoryFailure(std::string("byte sequence exceeds the runtime array limit"));
  }
  // Parts that follow each other in one storage (the reads of one response
  // body, say) join without a copy, as one view over them.
  const ByteSequence* first = nullptr;
  // Trails one non-empty part behind the loop; adjacency is tested between neighbours, not against
  // the first part.
  const ByteSequence* last = nullptr;
  bool adjacent = true;
  for (const Value& part : parts) {
    const ByteSequence& sequence = sequenceOf(part);
    // Empty parts are skipped so that they cannot break a run: sizes 3, 0 and 5 still join as one
    // view of 8 bytes when the third part continues the first.
    if (sequence.size() == 0) continue;
    if (!first) {
      first = &sequence;
    } else if (!last->continuesWith(sequence)) {
      adjacent = false;
      break;
    }
    last = &sequence;
  }
  // With no parts, or only empty ones, first stays null and the copying path below builds an empty
  // sequence.
  if (first && adjacent) return bytesValue(call, type, first->extended(static_cast<std::int32_t>(total)));
  ByteSequence::Storage storage(static_cast<std::size_t>(total));
  std::uint8_t* write = storage.data();
  for (const Value& part : parts) {
    const auto bytes = sequenceOf(part).bytes();
    // std::copy returns the position after the last byte written, which is where the next part
    // starts; the storage was sized to the total, so the parts fill it exactly.
    if (!bytes.empty()) write = std::copy(bytes.begin(), bytes.end(), write);
  }
  return bytesValue(call, type, ByteSequence::of(std::move(storage)));
}

Value textEncode(const IntrinsicInvocation& call) {
  std::optional<std::vector<std::uint8_t>> encoded =
      values::strict_utf8::encode(take::text(call.argument(0), "text").view());
  if (!encoded) return Value::null();
  // This site needs no type argument: the run's value factory makes the Bytes value, unlike
  // create, slice and join, which pass the site's type.
  const ExecutionState& run = call.run();
  return run.values()->bytes(run, ByteSequence::of(std::move(*encoded)));
}

Value textDecode(const IntrinsicInvocation& call) {
  std::optional<values::GuestString> decoded = values::strict_utf8::decode(sequenceOf(call.argument(0)).bytes());
  if (!decoded) return Value::null();
  return Value::string(std::move(*decoded));
}

// Runs the guest's close function; a body failure already on its way out
// takes a failure of the close as suppressed.
void runClose(const IntrinsicInvocation& call, core::Failure* pending) {
  const auto* close = call.argument(0).as<values::Closure>();
  if (!close) {
    core::IllegalStateFailure unavailable("resource callback is unavailable");
    if (!pending) throw unavailable;
    // The failure is a local object, so a clone is handed over to outlive this function. It is
    // attached and not thrown, which leaves the body's failure as the one the guest sees.
    pending->addSuppressed(unavailable.clone());
    return;
  }
  if (!pending) {
    values::RuntimeInvocation::invoke(call.state(), close, {});
    return;
  }
  // failureOf gives back the failure of the close instead of letting it escape, and a null pointer
  // when the close succeeds.
  if (core::FailurePtr failure = core::failureOf([&] { values::RuntimeInvocation::invoke(call.state(), close, {}); })) {
    pending->addSuppressed(std::move(failure));
  }
}

// Runs the body, then the close function on the success path and on both failure paths. The body's
// result is returned only after the close has succeeded.
Value use(const IntrinsicInvocation& call) {
  const auto* body = call.argument(1).as<values::Closure>();
  Value result;
  try {
    // Checked inside the try so that a missing body still leads to the close.
    if (!body) throw core::IllegalStateFailure("resource callback is unavailable");
    // The result is held back until the close has run; if the close fails, it is dropped and that
    // failure leaves instead.
    result = values::RuntimeInvocation::invoke(call.state(), body, {});
  } catch (core::Failure& failure) {
    // The failure is caught by non-const reference so that suppressed failures are added to the
    // very object the bare throw sends on.
    runClose(call, &failure);
    throw;
  } catch (...) {
    // Not one of ours (nothing to attach to): the close still runs, and the
    // body's failure leaves.
    (void)core::failureOf([&] { runClose(call, nullptr); });
    throw;
  }
  // Stands outside the try: a failing close must not land in the handlers above, which would run
  // the close a second time.
  runClose(call, nullptr);
  return result;
}

Value closeResource(const IntrinsicInvocation& call) {
  const auto* value = call.argument(0).as<values::OpaqueResource>();
  auto* managed = value ? dynamic_cast<ManagedResource*>(value->resource().get()) : nullptr;
  if (!managed) throw core::IllegalStateFailure("host resource close receiver is unavailable");
  // Both ownership marks are tested before anything is closed, so a refused call leaves the
  // resource as it was.
  if (!value->owner().isAbsent() || managed->borrowed()) {
    throw core::IllegalStateFailure("borrowed resource must be closed by its owner");
  }
  managed->close();
  return Value();
}

// The null answer for other ids travels through resolve() as a null operation, which
// registerServed reports as a fault. A new operation therefore needs both a case here and an entry
// in kServed: without the entry it is never registered, without the case registration fails.
DirectIntrinsic::Implementation ioImplementationOf(IntrinsicId intrinsic) {
  switch (intrinsic) {
    case IntrinsicId::IO_BYTES_CREATE: return &bytesCreate;
    case IntrinsicId::IO_BYTES_SIZE: return &bytesSize;
    case IntrinsicId::IO_BYTES_AT: return &bytesAt;
    case IntrinsicId::IO_BYTES_SLICE: return &bytesSlice;
    case IntrinsicId::IO_BYTES_TO_ARRAY: return &bytesToArray;
    case IntrinsicId::IO_BYTES_JOIN: return &bytesJoin;
    case IntrinsicId::IO_TEXT_ENCODE_UTF8: return &textEncode;
    case IntrinsicId::IO_TEXT_DECODE_UTF8: return &textDecode;
    case IntrinsicId::IO_USE: return &use;
    case IntrinsicId::RESOURCE_CLOSE: return &closeResource;
    default: return nullptr;
  }
}

}  // namespace

IntrinsicCallPtr IoIntrinsicDispatcher::resolve(IntrinsicId intrinsic) {
  DirectIntrinsic::Implementation implementation = ioImplementationOf(intrinsic);
  if (!implementation) return nullptr;
  return std::make_shared<const DirectIntrinsic>(intrinsic, implementation);
}

void IoIntrinsicDispatcher::registerAll(IntrinsicTable& table) { registerServed(table, kServed, &resolve, "io"); }

}  // namespace vesk::interpreter
