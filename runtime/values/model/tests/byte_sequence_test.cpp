/*
 * Checks a view of bytes over shared storage: which offset and length pairs it accepts, how slices
 * relate to their parent, and how equality and hashing work. Views built in different ways, over
 * separate storage or at different offsets, are compared to show that only the bytes in the window
 * count. The last test wraps such views in opaque values and repeats the comparison through the
 * general equal, hash and copy functions.
 */
#include "runtime/values/model/byte_sequence.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/values/model/contents.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/semantics.hpp"
#include "runtime/values/model/tests/test_support.hpp"

namespace vesk::values {
namespace {

using Storage = ByteSequence::Storage;

std::shared_ptr<const Storage> storageOf(Storage bytes) { return std::make_shared<const Storage>(std::move(bytes)); }

// Only core::Failure is turned into text; another exception type passes through and fails the
// calling test.
template <class F>
std::string failureText(F&& body) {
  try {
    body();
  } catch (const core::Failure& failure) {
    return std::string(failure.hostTypeName()) + ": " + failure.messageText();
  }
  return "no failure";
}

TEST(ByteSequenceTest, ViewsAreCheckedWhenMade) {
  EXPECT_EQ(failureText([] { ByteSequence(nullptr, 0, 0); }), "java.lang.NullPointerException: storage");
  auto storage = storageOf({1, 2, 3});
  EXPECT_EQ(failureText([&] { ByteSequence(storage, 0, 3); }), "no failure");
  // An offset equal to the storage size is valid as long as the length is 0.
  EXPECT_EQ(failureText([&] { ByteSequence(storage, 3, 0); }), "no failure");
  // The pair {4, 0} is refused although it covers no bytes, since 4 lies past the end of 3. With
  // {1, INT32_MAX}, offset plus length does not fit in 32 bits, so a plain signed sum could not be
  // relied on to reject it.
  for (auto [offset, length] : {std::pair{-1, 1}, {0, -1}, {2, 2}, {4, 0}, {1, INT32_MAX}}) {
    EXPECT_EQ(failureText([&] { ByteSequence(storage, offset, length); }).rfind("java.lang.IndexOutOfBounds", 0), 0u)
        << offset << " " << length;
  }
}

TEST(ByteSequenceTest, SlicesShareTheStorageAndReadUnsigned) {
  auto whole = ByteSequence::of({0, 200, 255, 7});
  auto middle = whole->slice(1, 2);
  EXPECT_EQ(middle->size(), 2);
  EXPECT_EQ(middle->at(0), 200);
  EXPECT_EQ(middle->at(1), 255);
  // Equal addresses show that the slice points into the parent's storage, one byte in, and holds
  // no copy.
  EXPECT_EQ(middle->bytes().data(), whole->bytes().data() + 1);
  EXPECT_EQ(middle->slice(2, 0)->size(), 0);
}

TEST(ByteSequenceTest, EqualityAndHashFollowTheViewedBytesOnly) {
  auto apart = ByteSequence(storageOf({9, 0x80, 1, 9}), 1, 2);
  auto fresh = ByteSequence::of({0x80, 1});
  EXPECT_TRUE(apart.equals(*fresh));
  EXPECT_EQ(apart.contentHash(), fresh->contentHash());
  // h = 31 * (31 * 1 + (-128)) + 1: the bytes count as signed values.
  EXPECT_EQ(fresh->contentHash(), 31 * (31 - 128) + 1);
  EXPECT_EQ(ByteSequence::of({})->contentHash(), 1);
  EXPECT_FALSE(fresh->equals(*ByteSequence::of({0x80})));
  EXPECT_FALSE(fresh->equals(*ByteSequence::of({0x80, 2})));

  // Long sequences wrap around in 32 bits (h = 31^n for n zero bytes).
  std::uint32_t expected = 1;
  // Unsigned arithmetic keeps the wraparound defined; signed overflow would not be.
  for (int i = 0; i < 1000; ++i) expected *= 31u;
  EXPECT_EQ(ByteSequence::of(Storage(1000, 0))->contentHash(), static_cast<std::int32_t>(expected));
}

TEST(ByteSequenceTest, OpaqueValuesOfAValueTypeCompareByContent) {
  const auto type = testing::userType(testing::definition(3), core::ir::CoreValueCategory::VALUE);
  auto make = [&](std::shared_ptr<ByteSequence> sequence) {
    auto value = makeRef<OpaqueValue>(Value(), type, std::move(sequence), "Bytes", nullptr);
    ByteSequence::compareByContent(*value);
    return Value(std::move(value));
  };
  const Value first = make(ByteSequence::of({1, 2, 3}));
  // Same three bytes as the first value, but starting at offset 1 of other storage.
  const Value second = make(ByteSequence::of({0, 1, 2, 3})->slice(1, 3));
  EXPECT_TRUE(equal(first, second));
  EXPECT_EQ(hash(first), hash(second));
  EXPECT_TRUE(equal(first, copy(first)));
  EXPECT_FALSE(equal(first, make(ByteSequence::of({1, 2}))));
  EXPECT_EQ(ByteSequence::in(first)->size(), 3);
  EXPECT_EQ(ByteSequence::in(Value::integer(1)), nullptr);
}

}  // namespace
}  // namespace vesk::values
