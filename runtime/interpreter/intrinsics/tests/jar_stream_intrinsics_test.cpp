// The host stream operations over in-memory host streams: guest code gets a
// host stream only from a host call, so these operations are driven here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/execution/host_streams.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "runtime/interpreter/intrinsics/jar_stream_intrinsic_dispatcher.hpp"
#include "runtime/interpreter/intrinsics/testing/intrinsic_test_support.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/values/model/byte_sequence.hpp"
#include "runtime/values/model/records.hpp"

namespace vesk::interpreter::testing {
namespace {

using core::execution::ExecutionContext;
using values::ByteSequence;
namespace ir = core::ir;

// What a guest catch would see of a failure thrown into the guest.
struct StreamThrown {
  // Not derived from `core::Failure`, so `streamFailureOf` can tell a failure thrown into the
  // guest from an internal one that passes by.
  std::string message;
};

class StreamValues final : public HostlessTestValues {
 public:
  // Wraps the sequence without copying it, so `contentOf` reads the bytes the operation itself
  // delivered.
  Value bytes(const ExecutionState&, std::shared_ptr<ByteSequence> sequence) const override {
    return Value(values::makeRef<values::OpaqueValue>(Value(), ir::WellKnownTypes::anyType(), std::move(sequence),
                                                      "Bytes", nullptr));
  }
  // Never returns an exception: it throws `StreamThrown` in its place, which ends the operation at
  // the point where the guest would see the failure. Each such failure is also checked to carry
  // the location of the call site.
  VeskThrownException javaException(const ExecutionState&, const core::Failure& failure,
                                    const RuntimeLocation* location) const override {
    EXPECT_EQ(location, &callSite());
    throw StreamThrown{failure.messageText()};
  }
};

// An input of fixed bytes that hands out at most `step` bytes per read.
class MemoryInput final : public core::execution::HostInputStream {
 public:
  MemoryInput(std::vector<std::uint8_t> content, std::size_t step) : content_(std::move(content)), step_(step) {}
  // Ten bytes with a step of 3 come out as 3, 3, 3, 1 and then 0, and 0 marks the end. `step` must
  // be positive, or the stream would look ended from the start. The failure is raised before the
  // position moves, so a failed read loses no bytes.
  std::size_t read(std::span<std::uint8_t> buffer) override {
    if (failing) throw core::IoFailure(std::string("input broke"));
    const std::size_t count = std::min({buffer.size(), step_, content_.size() - position_});
    std::copy_n(content_.begin() + static_cast<std::ptrdiff_t>(position_), count, buffer.begin());
    position_ += count;
    return count;
  }
  // Counts first, so a close that fails still shows that the host stream was reached.
  void close() override {
    ++closes;
    if (failingClose) throw core::IoFailure(std::string("close broke"));
  }
  // The switches are public and changed by the tests while a stream value is in use; the value
  // shares this object.
  bool failing = false;
  bool failingClose = false;
  int closes = 0;

 private:
  std::vector<std::uint8_t> content_;
  std::size_t step_;
  // Never passes the content's size, because a read advances it by at most what is left. The
  // subtraction in `read` therefore cannot wrap.
  std::size_t position_ = 0;
};

class MemoryOutput final : public core::execution::HostOutputStream {
 public:
  void write(std::span<const std::uint8_t> bytes) override {
    if (failing) throw core::IoFailure(std::string("output broke"));
    // Each call becomes an entry of its own, so a test sees how often the stream was written to as
    // well as what it got. The bytes are copied because the span only lends them for the call.
    writes.emplace_back(bytes.begin(), bytes.end());
  }
  void flush() override {
    if (failing) throw core::IoFailure(std::string());
    ++flushes;
  }
  void close() override { ++closes; }
  bool failing = false;
  std::vector<std::vector<std::uint8_t>> writes;
  int flushes = 0;
  int closes = 0;
};

// The stream tests' counterpart of a guest run: it owns the scope that stream values are
// registered in and the state that operations are called with.
struct StreamRun {
  StreamRun()
      : context(ExecutionContext::Builder().build()),
        scheduler(std::make_shared<GuestCallbackScheduler>()),
        resources(ResourceScope::create()),
        state(context, nullptr, std::make_shared<const StreamValues>(), resources, scheduler,
              std::make_shared<ExecutionContexts>(), std::make_shared<ApplicationLogSession>()) {}
  // Closes the scope while the scheduler is still open, and both before `state` is destroyed.
  ~StreamRun() {
    resources->close();
    scheduler->close();
  }

  template <class Stream>
  Value owned(const std::shared_ptr<Stream>& stream) {
    // The static stream type reaches the wrapper, which keeps inputs and outputs apart: the last
    // test relies on an output being refused as an input. The pointer is copied, so the caller can
    // go on to flip switches and read counters on the same stream.
    auto host = std::make_shared<HostStreamResource>(std::shared_ptr<Stream>(stream));
    return Value(values::makeRef<values::OpaqueResource>(
        ir::WellKnownTypes::anyType(), resources->registerResource("stream", host), Value(), "Stream", nullptr));
  }
  Value read(const Value& stream, std::int32_t maximumBytes) {
    // Passes a type for the bytes the read answers; without one the operation fails before it can
    // answer.
    return call(IntrinsicId::JAR_INPUT_STREAM_READ, Value(), {stream, Value::integer(maximumBytes)},
                ir::WellKnownTypes::anyType(), &state);
  }
  // Always sends two arguments. For flush and close the second is null and only fills the place
  // that a write uses for its bytes.
  Value run(IntrinsicId id, const Value& stream, const Value& second = Value()) {
    return call(id, Value(), {stream, second}, nullptr, &state);
  }

  std::shared_ptr<const ExecutionContext> context;
  std::shared_ptr<GuestCallbackScheduler> scheduler;
  std::shared_ptr<ResourceScope> resources;
  // Must stay last, as it is built from the members above it.
  ExecutionState state;
};

// Each byte is its index modulo 256, so index 300 holds 44. A dropped or shifted byte therefore
// changes the content that follows it.
std::vector<std::uint8_t> counting(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t index = 0; index < size; ++index) bytes[index] = static_cast<std::uint8_t>(index);
  return bytes;
}

// A value without a sequence gives an empty vector, just as an empty sequence does. The tests
// check the null answer of an ended stream separately for that reason.
std::vector<std::uint8_t> contentOf(const Value& value) {
  const ByteSequence* sequence = ByteSequence::in(value);
  if (!sequence) return {};
  return {sequence->bytes().begin(), sequence->bytes().end()};
}

Value bytesValue(std::vector<std::uint8_t> content) {
  return Value(values::makeRef<values::OpaqueValue>(Value(), ir::WellKnownTypes::anyType(),
                                                    ByteSequence::of(std::move(content)), "Bytes", nullptr));
}

// The "thrown: " prefix marks what a guest catch would see; text without it is an internal failure
// that went past the guest.
std::string streamFailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const core::Failure& failure) {
    return failure.messageText();
  } catch (const StreamThrown& thrown) {
    return "thrown: " + thrown.message;
  }
  return "no failure";
}

// A read fills its request across the stream's short reads and only an ended
// stream answers null; a large request costs no more than what arrives.
TEST(JarStreamIntrinsics, ReadsFillTheRequestUntilTheStreamEnds) {
  StreamRun run;
  const std::vector<std::uint8_t> content = counting(10);
  // At most 3 bytes arrive per host read, so each request for 4 takes at least two of them. The 10
  // bytes are answered as 4, 4 and 2: the end of the stream shortens the last answer and does not
  // turn it into null.
  const Value stream = run.owned(std::make_shared<MemoryInput>(content, 3));
  EXPECT_EQ(contentOf(run.read(stream, 4)), std::vector<std::uint8_t>(content.begin(), content.begin() + 4));
  EXPECT_EQ(contentOf(run.read(stream, 4)), std::vector<std::uint8_t>(content.begin() + 4, content.begin() + 8));
  EXPECT_EQ(contentOf(run.read(stream, 4)), std::vector<std::uint8_t>(content.begin() + 8, content.end()));
  EXPECT_TRUE(run.read(stream, 4).isNull());
  // Asked again, an ended stream gives the same answer.
  EXPECT_TRUE(run.read(stream, 4).isNull());

  const std::vector<std::uint8_t> large = counting(100000);
  const Value whole = run.owned(std::make_shared<MemoryInput>(large, 4096));
  // The largest request a guest integer can express, 2147483647 bytes, against 100000 that exist.
  // They arrive in at least 25 reads of up to 4096 bytes and have to come back as one value.
  const Value first = run.read(whole, 0x7fffffff);
  EXPECT_EQ(contentOf(first), large);
  EXPECT_TRUE(run.read(whole, 0x7fffffff).isNull());
}

TEST(JarStreamIntrinsics, AWriteHandsOverTheWholeViewOnceAndAnswersItsLength) {
  StreamRun run;
  auto output = std::make_shared<MemoryOutput>();
  const Value stream = run.owned(output);
  // A slice: the stream gets the viewed bytes, not the whole storage.
  auto sequence = ByteSequence::of(counting(8))->slice(2, 5);
  // Built in place because `bytesValue` makes a new storage from its content, while this value has
  // to be a view of five bytes, 2 to 6, inside eight.
  const Value slice(
      values::makeRef<values::OpaqueValue>(Value(), ir::WellKnownTypes::anyType(), sequence, "Bytes", nullptr));
  EXPECT_EQ(run.run(IntrinsicId::JAR_OUTPUT_STREAM_WRITE, stream, slice).asInteger(), 5);
  // One entry means that the view was handed over in a single write; the index below depends on
  // it.
  ASSERT_EQ(output->writes.size(), 1u);
  EXPECT_EQ(output->writes[0], (std::vector<std::uint8_t>{2, 3, 4, 5, 6}));
  run.run(IntrinsicId::JAR_OUTPUT_STREAM_FLUSH, stream);
  EXPECT_EQ(output->flushes, 1);
}

// Closing twice closes the host stream once; a closed stream is no longer
// there to read, and a borrowed one is refused.
TEST(JarStreamIntrinsics, CloseGoesThroughTheResourceRecord) {
  StreamRun run;
  auto input = std::make_shared<MemoryInput>(counting(3), 3);
  const Value stream = run.owned(input);
  run.run(IntrinsicId::JAR_STREAM_CLOSE, stream);
  run.run(IntrinsicId::JAR_STREAM_CLOSE, stream);
  EXPECT_EQ(input->closes, 1);
  EXPECT_EQ(run.resources->openCount(), 0u);
  // No "thrown: " prefix: using a closed stream is an internal failure, not an exception of the
  // host stream.
  EXPECT_EQ(streamFailureOf([&] { run.read(stream, 1); }), "closed resource is unavailable");

  auto lent = std::make_shared<MemoryOutput>();
  auto owner = std::make_shared<int>(0);
  const Value borrowed(values::makeRef<values::OpaqueResource>(
      ir::WellKnownTypes::anyType(),
      run.resources->borrow("lent", std::make_shared<HostStreamResource>(std::shared_ptr<MemoryOutput>(lent)), owner),
      Value::integer(1), "Lent", nullptr));
  EXPECT_EQ(streamFailureOf([&] { run.run(IntrinsicId::JAR_STREAM_CLOSE, borrowed); }),
            "borrowed resource must be closed by its owner");
  // The refused close did not reach the host stream, which is why the write that follows can
  // succeed.
  EXPECT_EQ(lent->closes, 0);
  // The borrowed stream stays usable.
  EXPECT_EQ(run.run(IntrinsicId::JAR_OUTPUT_STREAM_WRITE, borrowed, bytesValue({1})).asInteger(), 1);
}

// Failures of the host stream reach the guest as catchable exceptions with
// the host message (or the host type's name) and leave the stream open.
TEST(JarStreamIntrinsics, HostStreamFailuresAreThrownIntoTheGuest) {
  StreamRun run;
  auto input = std::make_shared<MemoryInput>(counting(2), 2);
  const Value in = run.owned(input);
  input->failing = true;
  EXPECT_EQ(streamFailureOf([&] { run.read(in, 2); }), "thrown: input broke");
  input->failing = false;
  // Both bytes are still there, since the failing read above consumed none.
  EXPECT_EQ(contentOf(run.read(in, 2)), counting(2));

  auto output = std::make_shared<MemoryOutput>();
  const Value out = run.owned(output);
  output->failing = true;
  EXPECT_EQ(streamFailureOf([&] {
              run.run(IntrinsicId::JAR_OUTPUT_STREAM_WRITE, out, bytesValue({1, 2}));
            }),
            "thrown: output broke");
  EXPECT_EQ(streamFailureOf([&] { run.run(IntrinsicId::JAR_OUTPUT_STREAM_FLUSH, out); }), "thrown: ");
  output->failing = false;
  // The stream still accepts a write after two failures, and the answer is the number of bytes
  // written.
  EXPECT_EQ(run.run(IntrinsicId::JAR_OUTPUT_STREAM_WRITE, out, bytesValue({1, 2})).asInteger(), 2);

  // A failed host close is thrown from its cause, by this and every later close.
  input->failingClose = true;
  EXPECT_EQ(streamFailureOf([&] { run.run(IntrinsicId::JAR_STREAM_CLOSE, in); }), "thrown: close broke");
  // The host counted its close before throwing, so a count of 1 after two guest closes shows that
  // the second failure is the remembered one and not a new attempt.
  EXPECT_EQ(streamFailureOf([&] { run.run(IntrinsicId::JAR_STREAM_CLOSE, in); }), "thrown: close broke");
  EXPECT_EQ(input->closes, 1);
}

TEST(JarStreamIntrinsics, ArgumentsTheOperationsRefuse) {
  StreamRun run;
  const Value input = run.owned(std::make_shared<MemoryInput>(counting(1), 1));
  const Value output = run.owned(std::make_shared<MemoryOutput>());
  // Zero is the nearest refused value; a request for 1 is valid. These refusals are guest failures
  // with a code and a location, unlike the plain messages checked further down.
  for (std::int32_t maximumBytes : {0, -1}) {
    expectGuestFailure([&] { run.read(input, maximumBytes); }, core::execution::RuntimeErrorCode::INVALID_ARGUMENT,
                       "maximumBytes must be positive", "read of " + std::to_string(maximumBytes));
  }
  // Uses `call` directly because the `read` helper always passes a type.
  EXPECT_EQ(streamFailureOf([&] {
              call(IntrinsicId::JAR_INPUT_STREAM_READ, Value(), {input, Value::integer(1)}, nullptr, &run.state);
            }),
            "JAR input stream runtime is unavailable");
  // Each operation wants its own kind of stream, and a stream at all.
  EXPECT_EQ(streamFailureOf([&] { run.read(output, 1); }), "JAR stream resource host value is unavailable");
  EXPECT_EQ(streamFailureOf([&] { run.run(IntrinsicId::JAR_OUTPUT_STREAM_FLUSH, input); }),
            "JAR stream resource host value is unavailable");
  EXPECT_EQ(streamFailureOf([&] { run.run(IntrinsicId::JAR_STREAM_CLOSE, Value::integer(1)); }),
            "JAR stream resource host value is unavailable");
  // The stream is the right one here, so the complaint moves on to the second argument.
  EXPECT_EQ(streamFailureOf([&] { run.run(IntrinsicId::JAR_OUTPUT_STREAM_WRITE, output, Value::integer(1)); }),
            "bytes host value is unavailable");
  // Goes to the dispatcher without the lookup in `standardIntrinsics`, so that an operation it
  // does not handle reaches its own refusal.
  EXPECT_EQ(streamFailureOf([&] {
              JarStreamIntrinsicDispatcher::execute(IntrinsicId::HTTP_SEND, input, Value(), nullptr, run.state,
                                                    &callSite());
            }),
            "unsupported JAR stream intrinsic HTTP_SEND");
}

}  // namespace
}  // namespace vesk::interpreter::testing
