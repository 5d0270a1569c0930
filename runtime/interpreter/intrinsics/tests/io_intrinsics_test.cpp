// What guest programs cannot show of the io operations: joins beyond the
// array limit, the suppressed close failure of `use`, and the refusals of
// resource closing.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/interpreter/execution/resources.hpp"
#include "runtime/interpreter/intrinsics/testing/intrinsic_test_support.hpp"
#include "runtime/interpreter/program/execution_state.hpp"
#include "runtime/interpreter/program/testing/run_support.hpp"
#include "runtime/values/model/byte_sequence.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/records.hpp"

namespace vesk::interpreter::testing {
namespace {

using core::execution::ExecutionContext;
using values::ByteSequence;
namespace ir = core::ir;

// Plain values that also wrap host objects.
class OpaqueValues final : public HostlessTestValues {
 public:
  // Builds the same shape of value as `bytesOf` below: a null first slot, the given type and name,
  // and the host object moved in. `ByteSequence::in` can therefore read a sequence back from
  // either.
  Value opaque(const CoreTypePtr& type, values::HostObject value, std::string displayName) const override {
    return Value(
        values::makeRef<values::OpaqueValue>(Value(), type, std::move(value), std::move(displayName), nullptr));
  }
};

// Everything one operation call needs around it. Each test makes its own, so resource counts and
// scheduled work do not carry over from one test to the next.
struct IoRun {
  IoRun()
      : context(ExecutionContext::Builder().build()),
        scheduler(std::make_shared<GuestCallbackScheduler>()),
        resources(ResourceScope::create()),
        state(context, nullptr, std::make_shared<const OpaqueValues>(), resources, scheduler,
              std::make_shared<ExecutionContexts>(), std::make_shared<ApplicationLogSession>()) {}
  // Runs before any member is destroyed, so `state` and the scope still exist while the scheduler
  // closes.
  ~IoRun() { scheduler->close(); }

  std::shared_ptr<const ExecutionContext> context;
  std::shared_ptr<GuestCallbackScheduler> scheduler;
  std::shared_ptr<ResourceScope> resources;
  // Must stay declared last: members are initialized in declaration order and this one is built
  // from the three above. It is also destroyed first, before the objects it was given.
  ExecutionState state;
};

// Stands in wherever an operation needs a type for the bytes value it makes. The static is created
// on first use, and callers get a reference to that one object.
const CoreTypePtr& bytesType() {
  static const CoreTypePtr type = ir::WellKnownTypes::anyType();
  return type;
}

// Shares the sequence and copies no bytes, which is what lets the view test compare data pointers
// with the original storage.
Value bytesOf(std::shared_ptr<ByteSequence> sequence) {
  return Value(values::makeRef<values::OpaqueValue>(Value(), bytesType(), std::move(sequence), "Bytes", nullptr));
}

Value listOf(std::vector<Value> elements) {
  return Value(values::makeRef<values::ListValue>(ir::WellKnownTypes::anyType(), std::move(elements)));
}

// A guest function of no parameters running `body`.
class HostBody final : public values::CallTarget {
 public:
  explicit HostBody(std::function<Value()> body) : body_(std::move(body)) {}
  // Ignores the frame arguments. Whatever the body throws passes straight through, so a test can
  // make either callback of `use` fail with a failure type of its choice.
  Value call(std::span<const values::FrameArgument>) const override { return body_(); }

 private:
  // The bodies capture counters of the test by reference, so a closure must not be called after
  // its test has returned.
  std::function<Value()> body_;
};

// The closure is typed as a non-null function without parameters and with a dynamic result, so the
// same helper serves bodies that answer null, an integer or nothing but a failure.
Value function(std::function<Value()> body) {
  auto type = std::make_shared<const ir::CoreType::Function>(ir::WellKnownTypes::dynamicType(),
                                                             std::vector<CoreTypePtr>{}, ir::CoreNullability::NON_NULL);
  return Value(values::makeRef<values::Closure>(std::make_shared<HostBody>(std::move(body)), std::nullopt, false,
                                                Value(), std::vector<Value>{}, std::vector<CoreTypePtr>{},
                                                std::vector<CoreTypePtr>{}, type, nullptr));
}

// Turns the outcome into text, so that a missing failure shows up as a mismatch with "no failure".
// Only `core::Failure` is caught; an exception of another kind leaves the helper and fails the
// test.
std::string ioMessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const core::Failure& failure) {
    return failure.messageText();
  }
  return "no failure";
}

TEST(IoIntrinsics, JoinSizesItsResultInSixtyFourBitsBeforeCopying) {
  IoRun run;
  // The parts travel as one list argument with a null receiver, and the type for the result is
  // passed along with the call.
  auto join = [&](std::vector<Value> parts) {
    return call(IntrinsicId::IO_BYTES_JOIN, Value(), {listOf(std::move(parts))}, bytesType(), &run.state);
  };
  // A slice takes an offset and a length, so this is {1, 2} over a storage of three bytes. Used
  // twice, it is not adjacent to itself: the first use ends at offset 2 and the second starts at
  // 0. The join has to copy, and must leave out the 3.
  const Value ab = bytesOf(ByteSequence::of({1, 2, 3})->slice(0, 2));
  const Value joined = join({ab, bytesOf(ByteSequence::of({})), ab});
  const auto bytes = ByteSequence::in(joined)->bytes();
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), (std::vector<std::uint8_t>{1, 2, 1, 2}));
  // Joining no parts answers an empty sequence, not null: the result is dereferenced here.
  EXPECT_EQ(ByteSequence::in(join({}))->size(), 0);

  // 64 parts of 64 MiB are 2^32 bytes: a 32-bit total would wrap to 0.
  const Value large = bytesOf(ByteSequence::of(ByteSequence::Storage(std::size_t{1} << 26)));
  // 32 parts make 2^31 bytes, one more than the largest signed 32-bit value 2147483647. Each part
  // is the same 64 MiB sequence, so the inputs stay small; the refusal has to come from the summed
  // sizes, before a result is allocated.
  for (std::size_t count : {std::size_t{32}, std::size_t{64}}) {
    EXPECT_EQ(ioMessageOf([&] { join(std::vector<Value>(count, large)); }),
              "byte sequence exceeds the runtime array limit")
        << count;
  }
}

// Parts that follow each other in one storage join as one view over it; any
// gap, overlap, reordering or other storage makes a copy of the parts.
TEST(IoIntrinsics, JoinViewsAdjacentPartsAndCopiesTheRest) {
  IoRun run;
  const auto storage = ByteSequence::of({0, 1, 2, 3, 4, 5});
  // Holds the same bytes as `storage`, so a join that compared contents or offsets alone would
  // take a slice of it for an adjacent part.
  const auto other = ByteSequence::of({0, 1, 2, 3, 4, 5});
  const auto empty = ByteSequence::of({});
  // Adjacent means that a part starts where the one before ended: slice(1, 2) ends at offset 3,
  // where slice(3, 2) starts. Empty parts do not count, whatever their offset: slice(5, 0) lies
  // between a part ending at 2 and one starting at 2, and the join is still a view.
  const struct {
    const char* label;
    std::vector<std::shared_ptr<ByteSequence>> parts;
    std::vector<std::uint8_t> joined;
    // Whether the joined bytes are expected to lie inside `storage` itself.
    bool shared;
  } cases[] = {
      {"adjacent", {storage->slice(1, 2), storage->slice(3, 2)}, {1, 2, 3, 4}, true},
      {"adjacent around empty parts",
       {empty, storage->slice(0, 2), storage->slice(5, 0), storage->slice(2, 1)},
       {0, 1, 2},
       true},
      {"one part", {storage->slice(2, 3)}, {2, 3, 4}, true},
      {"a gap", {storage->slice(0, 2), storage->slice(3, 2)}, {0, 1, 3, 4}, false},
      {"overlapping", {storage->slice(0, 3), storage->slice(2, 2)}, {0, 1, 2, 2, 3}, false},
      {"reordered", {storage->slice(2, 2), storage->slice(0, 2)}, {2, 3, 0, 1}, false},
      {"another storage", {storage->slice(0, 2), other->slice(2, 2)}, {0, 1, 2, 3}, false},
  };
  for (const auto& each : cases) {
    std::vector<Value> parts;
    for (const auto& part : each.parts) parts.push_back(bytesOf(part));
    const Value joined = call(IntrinsicId::IO_BYTES_JOIN, Value(), {listOf(parts)}, bytesType(), &run.state);
    const auto bytes = ByteSequence::in(joined)->bytes();
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), each.joined) << each.label;
    // Checking where the result starts is enough, since its length and contents were compared
    // above. For "adjacent" it starts at offset 1 of the six bytes.
    const bool inStorage = bytes.data() >= storage->bytes().data() && bytes.data() < storage->bytes().data() + 6;
    EXPECT_EQ(inStorage, each.shared) << each.label;
  }
}

TEST(IoIntrinsics, UseKeepsTheBodysFailureAndSuppressesTheClosesFailure) {
  IoRun run;
  int closes = 0;
  // Counts before it throws, so a failed close is counted too.
  const Value failingClose = function([&]() -> Value {
    ++closes;
    throw core::IllegalStateFailure("close failed");
  });
  // Fails with another type than the close does. The catch clause below therefore tells which of
  // the two failures left the call.
  const Value failingBody = function([]() -> Value { throw core::InvalidArgumentFailure("body failed"); });
  try {
    // The close callback is the first argument and the body the second.
    call(IntrinsicId::IO_USE, Value(), {failingClose, failingBody}, bytesType(), &run.state);
    ADD_FAILURE() << "the body's failure was lost";
  } catch (const core::InvalidArgumentFailure& failure) {
    EXPECT_EQ(failure.messageText(), "body failed");
    // An assertion that ends the test, because the next line reads the first element.
    ASSERT_EQ(failure.suppressed().size(), 1u);
    EXPECT_EQ(failure.suppressed()[0]->messageText(), "close failed");
  }
  EXPECT_EQ(closes, 1);

  // A body that is no function fails, and the close still runs.
  int quietCloses = 0;
  // Shared by the next two calls, so its counter goes to 1 after the refused body and to 2 after
  // the completed one.
  const Value quietClose = function([&] {
    ++quietCloses;
    return Value();
  });
  EXPECT_EQ(ioMessageOf([&] {
              call(IntrinsicId::IO_USE, Value(), {quietClose, Value::integer(1)}, nullptr, &run.state);
            }),
            "resource callback is unavailable");
  EXPECT_EQ(quietCloses, 1);

  // A completed body answers its result after the close; a failing close then leaves.
  const Value seven =
      call(IntrinsicId::IO_USE, Value(), {quietClose, function([] { return Value::integer(7); })}, nullptr, &run.state);
  EXPECT_TRUE(seven.isInteger() && seven.asInteger() == 7);
  EXPECT_EQ(quietCloses, 2);
  // The body completes with null here, so there is no earlier failure to attach the close's
  // failure to and it leaves on its own.
  EXPECT_EQ(ioMessageOf([&] {
              call(IntrinsicId::IO_USE, Value(), {failingClose, function([] { return Value(); })}, nullptr, &run.state);
            }),
            "close failed");
}

// Counts the closes that reach the host object, which tells a repeated guest close from a repeated
// host close.
class CountedResource final : public HostResource {
 public:
  void close() override { ++closes; }
  int closes = 0;
};

TEST(IoIntrinsics, CloseResourceClosesOwnedResourcesOnceAndRefusesTheRest) {
  IoRun run;
  auto host = std::make_shared<CountedResource>();
  const auto type = ir::WellKnownTypes::anyType();
  // The scope's record and the test share `host`, so the test can still read the counter after the
  // record is closed.
  const Value owned(values::makeRef<values::OpaqueResource>(type, run.resources->registerResource("counted", host),
                                                            Value(), "Counted", nullptr));
  call(IntrinsicId::RESOURCE_CLOSE, Value(), {owned}, nullptr, &run.state);
  // The second close of the same value has to return quietly and must not reach the host again.
  call(IntrinsicId::RESOURCE_CLOSE, Value(), {owned}, nullptr, &run.state);
  EXPECT_EQ(host->closes, 1);
  EXPECT_EQ(run.resources->openCount(), 0u);
  // Closed, the resource no longer lends its host object, although the value keeps it alive.
  const auto* resource = owned.as<values::OpaqueResource>();
  EXPECT_EQ(ioMessageOf([&] { resource->resource()->hostValue(); }), "closed resource is unavailable");

  // A borrowed record names an owner object besides the host resource. A plain shared integer is
  // enough for that here.
  auto lent = std::make_shared<CountedResource>();
  auto owner = std::make_shared<int>(0);
  const Value borrowed(values::makeRef<values::OpaqueResource>(type, run.resources->borrow("lent", lent, owner),
                                                               Value::integer(1), "Lent", nullptr));
  EXPECT_EQ(ioMessageOf([&] { call(IntrinsicId::RESOURCE_CLOSE, Value(), {borrowed}, nullptr, &run.state); }),
            "borrowed resource must be closed by its owner");
  // The refusal comes before the host object is touched.
  EXPECT_EQ(lent->closes, 0);
  // An opaque value that holds bytes is no resource, so it fails for its kind and not for its
  // ownership.
  EXPECT_EQ(ioMessageOf([&] {
              call(IntrinsicId::RESOURCE_CLOSE, Value(), {bytesOf(ByteSequence::of({}))}, nullptr, &run.state);
            }),
            "host resource close receiver is unavailable");
}

// Guest literals cannot hold a lone surrogate; text from the host can.
TEST(IoIntrinsics, EncodingAnswersNullForALoneSurrogateAndDecodingForBadBytes) {
  IoRun run;
  // The string is "a" followed by a high surrogate with no low one after it, which has no UTF-8
  // form. The answer is null and not a replacement character.
  EXPECT_TRUE(call(IntrinsicId::IO_TEXT_ENCODE_UTF8, Value(), {text(u"a\xd800")}, bytesType(), &run.state).isNull());
  // These three bytes follow the bit pattern of a three-byte sequence but would give U+D800, and
  // UTF-8 does not allow surrogates.
  EXPECT_TRUE(call(IntrinsicId::IO_TEXT_DECODE_UTF8, Value(), {bytesOf(ByteSequence::of({0xed, 0xa0, 0x80}))}, nullptr,
                   &run.state)
                  .isNull());
  // The slice covers only 0xc3 0xa9, the two-byte form of U+00E9. Decoding the whole storage
  // instead would add the "A" and "B" around it.
  const Value decoded = call(IntrinsicId::IO_TEXT_DECODE_UTF8, Value(),
                             {bytesOf(ByteSequence::of({0x41, 0xc3, 0xa9, 0x42})->slice(1, 2))}, nullptr, &run.state);
  EXPECT_EQ(decoded.asString().view(), u"\u00e9");
}

TEST(IoIntrinsics, NonBytesArgumentsAndMissingTypesAreInternalErrors) {
  IoRun run;
  EXPECT_EQ(ioMessageOf([&] { call(IntrinsicId::IO_BYTES_SIZE, Value(), {Value::integer(1)}, nullptr, &run.state); }),
            "bytes host value is unavailable");
  // A valid one-byte value, sliced below within its bounds, so that the missing type is the only
  // thing left to refuse.
  const Value some = bytesOf(ByteSequence::of({1}));
  EXPECT_EQ(
      ioMessageOf([&] {
        call(IntrinsicId::IO_BYTES_SLICE, Value(), {some, Value::integer(0), Value::integer(1)}, nullptr, &run.state);
      }),
      "bytes runtime type is unavailable");
  EXPECT_EQ(ioMessageOf([&] { call(IntrinsicId::IO_BYTES_TO_ARRAY, Value(), {some}, nullptr, &run.state); }),
            "byte array runtime type is unavailable");
}

}  // namespace
}  // namespace vesk::interpreter::testing
