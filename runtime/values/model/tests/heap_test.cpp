#include <gtest/gtest.h>

#include <thread>

#include "runtime/values/heap.hpp"
#include "runtime/values/model/byte_sequence.hpp"
#include "runtime/values/model/cell_block.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/object_state.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/semantics.hpp"
#include "runtime/values/model/tests/test_support.hpp"

namespace vesk::values {
namespace {

using core::ir::CoreValueCategory;
using core::ir::WellKnownTypes;

// A container's observation record that holds nothing.
class NoContainerObservers final : public ObservationRecord {
 public:
  void forEachChild(const ChildVisitor&) const override {}
  void dropChildren() override {}
};

TEST(GuestHeapTest, ChainsAndPlainValuesAreFreedWithoutTheCollector) {
  std::int64_t baseline = GuestHeap::liveObjects();
  {
    // A long chain of nested lists: freeing it must not recurse per element.
    Value chain = newList(testing::listType());
    for (int i = 0; i < 200000; ++i) chain = newList(testing::listType(), {chain});
    EXPECT_GT(GuestHeap::liveObjects(), baseline + 200000);
  }
  EXPECT_EQ(GuestHeap::liveObjects(), baseline);
}

TEST(GuestHeapTest, DeadPossibleRootsDoNotPileUpWithoutACollection) {
  GuestHeap::collectCycles();
  Value kept = newList(testing::listType());
  std::int64_t baseline = GuestHeap::liveObjects();
  for (int i = 0; i < 200000; ++i) {
    // Held twice and dropped twice, as a value passed along and returned is:
    // the first drop lists it as a possible root, the second kills it.
    Value shortLived = newList(testing::listType(), {kept});
    Value copy = shortLived;
    copy = Value();
    shortLived = Value();
  }
  // No safe point ran, yet the dead were freed as the loop went.
  EXPECT_LT(GuestHeap::possibleRoots(), 4096u);
  EXPECT_EQ(GuestHeap::liveObjects(), baseline);
}

TEST(GuestHeapTest, ADeadPossibleRootGivesItsHostObjectBackAtOnce) {
  GuestHeap::collectCycles();
  const auto type = testing::userType(testing::definition(3), CoreValueCategory::VALUE);
  std::shared_ptr<ByteSequence> body = ByteSequence::of({1, 2, 3});
  const std::weak_ptr<ByteSequence> watched = body;
  Value bytes(makeRef<OpaqueValue>(Value(), type, std::move(body), "Bytes", nullptr));
  // The first drop lists it as a possible root, the second kills it: its
  // own memory waits for the buffer's next walk, the host object (which may
  // be a large body) does not.
  Value copy = bytes;
  copy = Value();
  bytes = Value();
  EXPECT_TRUE(watched.expired());
  GuestHeap::collectCycles();
}

// The record of a closed or borrowed resource: it no longer owns its host
// object, it only finds it while someone else keeps it.
class ReleasedRecord final : public ManagedResource {
 public:
  explicit ReleasedRecord(const HostObject& host) : host_(host) {}
  HostObject hostValue() const override { return host_.lock(); }

 private:
  std::weak_ptr<core::execution::HostObject> host_;
};

TEST(GuestHeapTest, ADeadPossibleRootGivesItsHostResourceBackAtOnce) {
  GuestHeap::collectCycles();
  const auto type = testing::userType(testing::definition(4), CoreValueCategory::IDENTITY);
  HostObject connection = ByteSequence::of({1, 2, 3});
  const std::weak_ptr<core::execution::HostObject> watched = connection;
  Value resource(
      makeRef<OpaqueResource>(type, std::make_shared<ReleasedRecord>(connection), Value(), "Connection", nullptr));
  connection.reset();
  ASSERT_FALSE(watched.expired());
  // Listed as a possible root, then killed: the host object the value took
  // from its record (a closed connection and its buffers, say) goes now.
  Value copy = resource;
  copy = Value();
  resource = Value();
  EXPECT_TRUE(watched.expired());
  GuestHeap::collectCycles();
}

TEST(GuestHeapTest, MillionObjectsInCyclesReturnToBaselineAfterCollection) {
  GuestHeap::collectCycles();
  std::int64_t baseline = GuestHeap::liveObjects();
  auto type = testing::userType(testing::definition(7), CoreValueCategory::IDENTITY);
  auto info = testing::aggregate(testing::definition(7), "Node", {{"next", WellKnownTypes::dynamicType()}});
  FieldKey next = info->fields()[0].key();
  const int pairs = 500000;
  {
    std::vector<Ref<ObjectValue>> nodes;
    nodes.reserve(2);
    for (int i = 0; i < pairs; ++i) {
      // Two objects pointing at each other, plus a closure capturing one of
      // them held by a list in the other: the shape observers form.
      Ref<ObjectValue> a = ObjectValue::create(info, type);
      Ref<ObjectValue> b = ObjectValue::create(info, type);
      a->writeRawField(next, Value(b));
      b->writeRawField(next, Value(a));
    }
  }
  EXPECT_GE(GuestHeap::liveObjects(), baseline + 2 * pairs);
  std::size_t freed = GuestHeap::collectCycles();
  EXPECT_GE(freed, static_cast<std::size_t>(2 * pairs));
  EXPECT_EQ(GuestHeap::liveObjects(), baseline);
}

TEST(GuestHeapTest, SafePointsWaitForAsManyPossibleRootsAsTheLastCollectionKept) {
  GuestHeap::collectCycles();
  GuestHeap::setCollectionThreshold(100);
  const std::int64_t baseline = GuestHeap::liveObjects();
  auto type = testing::userType(testing::definition(7), CoreValueCategory::IDENTITY);
  auto info = testing::aggregate(testing::definition(7), "Node", {{"next", WellKnownTypes::dynamicType()}});
  FieldKey next = info->fields()[0].key();
  auto makePairs = [&](int pairs) {
    for (int i = 0; i < pairs; ++i) {
      Ref<ObjectValue> a = ObjectValue::create(info, type);
      Ref<ObjectValue> b = ObjectValue::create(info, type);
      a->writeRawField(next, Value(b));
      b->writeRawField(next, Value(a));
    }
  };
  // A long-lived chain, every link of it listed as a possible root.
  constexpr int kChain = 5000;
  Ref<ObjectValue> head = ObjectValue::create(info, type);
  {
    Ref<ObjectValue> link = head;
    for (int i = 1; i < kChain; ++i) {
      Ref<ObjectValue> added = ObjectValue::create(info, type);
      link->writeRawField(next, Value(added));
      link = added;
    }
  }
  const std::int64_t withChain = GuestHeap::liveObjects();
  // An object and its state, or more: what one link keeps alive.
  const std::int64_t perNode = (withChain - baseline) / kChain;
  ASSERT_GE(perNode, 1);
  EXPECT_TRUE(GuestHeap::safePoint()) << "past the threshold";
  EXPECT_EQ(GuestHeap::liveObjects(), withChain);

  // The collection kept the whole chain, so garbage far below it waits...
  makePairs(kChain / 5);
  EXPECT_GE(GuestHeap::possibleRoots(), static_cast<std::size_t>(kChain / 5));
  EXPECT_FALSE(GuestHeap::safePoint());
  EXPECT_EQ(GuestHeap::liveObjects(), withChain + 2 * perNode * (kChain / 5));
  // ...until the buffer holds as many possible roots as were kept.
  makePairs(static_cast<int>(perNode) * kChain / 2);
  EXPECT_TRUE(GuestHeap::safePoint());
  EXPECT_EQ(GuestHeap::liveObjects(), withChain);

  // Once the chain is gone the next collection keeps little, and the
  // threshold alone paces the one after.
  head.reset();
  GuestHeap::collectCycles();
  EXPECT_EQ(GuestHeap::liveObjects(), baseline);
  makePairs(60);
  EXPECT_TRUE(GuestHeap::safePoint());
  EXPECT_EQ(GuestHeap::liveObjects(), baseline);
  GuestHeap::setCollectionThreshold(10000);
}

TEST(GuestHeapTest, CollectorKeepsWhatIsStillHeldFromOutside) {
  GuestHeap::collectCycles();
  std::int64_t baseline = GuestHeap::liveObjects();
  auto type = testing::userType(testing::definition(7), CoreValueCategory::IDENTITY);
  auto info = testing::aggregate(testing::definition(7), "Node", {{"next", WellKnownTypes::dynamicType()}});
  FieldKey next = info->fields()[0].key();
  Ref<ObjectValue> kept = ObjectValue::create(info, type);
  {
    Ref<ObjectValue> other = ObjectValue::create(info, type);
    kept->writeRawField(next, Value(other));
    other->writeRawField(next, Value(newList(testing::listType(), {Value(kept)})));
  }
  GuestHeap::collectCycles();
  // The cycle is reachable from `kept`, so it all survives, and is intact.
  Value other = kept->rawField(next);
  ASSERT_TRUE(other.isHeap(HeapKind::OBJECT));
  Value list = other.as<ObjectValue>()->rawField(next);
  ASSERT_TRUE(list.isHeap(HeapKind::LIST));
  EXPECT_TRUE(list.as<ListValue>()->view()[0].sameInstance(Value(kept)));
  kept.reset();
  other = Value();
  list = Value();
  GuestHeap::collectCycles();
  EXPECT_EQ(GuestHeap::liveObjects(), baseline);
}

TEST(GuestHeapTest, ObjectsOfAcyclicLayoutsAreNotTracked) {
  auto id = testing::definition(31);
  auto self = testing::userType(id, CoreValueCategory::VALUE);
  auto listOf = [](core::ir::CoreTypePtr element) {
    return builtinDeclared("std.core.List", {std::move(element)}, CoreValueCategory::VALUE);
  };
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, core::ir::CoreTypePtr>> fields;
    CoreValueCategory category;
    bool observed;
    bool tracked;
  };
  const std::vector<Case> cases = {
      {"scalars and strings",
       {{"n", WellKnownTypes::integerType()}, {"s", scalarType(Value::Tag::STRING)}},
       CoreValueCategory::VALUE,
       false,
       false},
      {"a list of its own type", {{"children", listOf(self)}}, CoreValueCategory::VALUE, false, false},
      {"a field of any type",
       {{"n", WellKnownTypes::integerType()}, {"any", WellKnownTypes::dynamicType()}},
       CoreValueCategory::VALUE,
       false,
       true},
      {"a list of any values", {{"xs", listOf(WellKnownTypes::anyType())}}, CoreValueCategory::VALUE, false, true},
      {"a value type the program does not describe",
       {{"other", testing::userType(testing::definition(32), CoreValueCategory::VALUE)}},
       CoreValueCategory::VALUE,
       false,
       true},
      {"a class of scalars", {{"n", WellKnownTypes::integerType()}}, CoreValueCategory::IDENTITY, false, true},
      {"observed scalars", {{"n", WellKnownTypes::integerType()}}, CoreValueCategory::VALUE, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuestHeap::collectCycles();
    auto info = testing::aggregate(id, "Node", c.fields);
    Value object = ObjectValue::create(info, testing::userType(id, c.category));
    if (c.observed) object.as<ObjectValue>()->setObservations(std::make_unique<testing::NoObservers>());
    EXPECT_EQ(object.as<ObjectValue>()->mayHoldChildren(), c.tracked);
    // Dropping one of two holds lists a tracked object as a possible root.
    Value held = object;
    held = Value();
    EXPECT_EQ(GuestHeap::possibleRoots(), c.tracked ? 1u : 0u);
  }
}

TEST(GuestHeapTest, ALayoutWithACyclicFieldMakesAnObjectTracked) {
  auto id = testing::definition(33);
  auto type = testing::userType(id, CoreValueCategory::VALUE);
  auto plain = testing::aggregate(id, "Holder", {{"n", WellKnownTypes::integerType()}});
  auto widened =
      testing::aggregate(id, "Holder", {{"n", WellKnownTypes::integerType()}, {"any", WellKnownTypes::dynamicType()}});
  Ref<ObjectValue> object = ObjectValue::create(plain, type);
  EXPECT_FALSE(object->mayHoldChildren());
  object->state().publish(object->state().stageView(widened, type));
  EXPECT_TRUE(object->mayHoldChildren());

  // Through that field it closes a cycle with a class object, which the
  // collector frees.
  GuestHeap::collectCycles();
  std::int64_t baseline = GuestHeap::liveObjects();
  auto classInfo = testing::aggregate(testing::definition(34), "Owner", {{"held", WellKnownTypes::dynamicType()}});
  {
    Ref<ObjectValue> owner =
        ObjectValue::create(classInfo, testing::userType(testing::definition(34), CoreValueCategory::IDENTITY));
    Ref<ObjectValue> value = ObjectValue::create(widened, type);
    value->writeRawField(widened->fields()[1].key(), Value(owner));
    owner->writeRawField(classInfo->fields()[0].key(), Value(value));
  }
  GuestHeap::collectCycles();
  EXPECT_EQ(GuestHeap::liveObjects(), baseline);
}

TEST(GuestHeapTest, ContainersHeldByCellsOfAcyclicLayoutsAreNotTracked) {
  auto id = testing::definition(35);
  auto self = testing::userType(id, CoreValueCategory::VALUE);
  auto children = builtinDeclared("std.core.List", {self}, CoreValueCategory::VALUE);
  auto acyclic = testing::aggregate(id, "Desc", {{"children", children}});
  auto open = testing::aggregate(testing::definition(36), "Open", {{"children", WellKnownTypes::dynamicType()}});
  const auto openType = testing::userType(testing::definition(36), CoreValueCategory::VALUE);
  // An equal type made apart from the cell's marks as the cell's own does.
  auto equalType = builtinDeclared("std.core.List", {self}, CoreValueCategory::VALUE);
  struct Case {
    const char* name;
    AggregateInfoPtr info;
    core::ir::CoreTypePtr objectType;
    core::ir::CoreTypePtr listType;
    bool observed;
    bool tracked;
  };
  const std::vector<Case> cases = {
      {"a list of the cell's type in an acyclic layout", acyclic, self, nullptr, false, false},
      {"an equal type made apart", acyclic, self, equalType, false, false},
      {"an observed list", acyclic, self, nullptr, true, true},
      {"a cell of any type", open, openType, nullptr, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuestHeap::collectCycles();
    Ref<ObjectValue> object = ObjectValue::create(c.info, c.objectType);
    const StateSchema& schema = *object->cells()->schema();
    core::ir::CoreTypePtr listType = c.listType ? c.listType : schema.fieldTypes()[0].second;
    Value list = newList(listType, {Value(ObjectValue::create(acyclic, self))});
    if (c.observed) list.as<ListValue>()->setObservations(std::make_unique<NoContainerObservers>());
    object->writeRawField(c.info->fields()[0].key(), list);
    EXPECT_EQ(list.as<ListValue>()->mayHoldChildren(), c.tracked);
    // Dropping the second hold lists a tracked list as a possible root.
    list = Value();
    EXPECT_EQ(GuestHeap::possibleRoots(), c.tracked ? 1u : 0u);
  }

  // A layout change anywhere makes marked containers tracked again.
  Ref<ObjectValue> object = ObjectValue::create(acyclic, self);
  object->writeRawField(acyclic->fields()[0].key(),
                        Value(newList(object->cells()->schema()->fieldTypes()[0].second, {})));
  const ListValue* held = object->rawField(acyclic->fields()[0].key()).as<ListValue>();
  ASSERT_NE(held, nullptr);
  EXPECT_FALSE(held->mayHoldChildren());
  auto widened =
      testing::aggregate(testing::definition(36), "Open",
                         {{"children", WellKnownTypes::dynamicType()}, {"n", WellKnownTypes::integerType()}});
  Ref<ObjectValue> other = ObjectValue::create(open, openType);
  other->state().publish(other->state().stageView(widened, openType));
  EXPECT_TRUE(held->mayHoldChildren());
}

TEST(GuestHeapTest, TheLiveCountSumsEveryThreadsObjects) {
  // Objects made on one thread and freed on another, by threads that end
  // and hand their tallies on, leave the count where it was.
  GuestHeap::collectCycles();
  const std::int64_t baseline = GuestHeap::liveObjects();
  std::vector<Value> made(8);
  for (int round = 0; round < 3; ++round) {
    std::thread maker([&] {
      for (auto& value : made) value = newList(testing::listType(), {Value::integer(round)});
    });
    maker.join();
    EXPECT_EQ(GuestHeap::liveObjects(), baseline + 16);  // each list and its buffer
    std::thread freer([&] {
      for (auto& value : made) value = Value();
    });
    freer.join();
    EXPECT_EQ(GuestHeap::liveObjects(), baseline);
  }
}

TEST(GuestHeapTest, ACellKeptPastItsObjectHoldsOnlyItsOwnValue) {
  // A new object's cells share one allocation; a cell that outlives the
  // object must keep its value, and its siblings' values must still go.
  GuestHeap::collectCycles();
  const std::int64_t baseline = GuestHeap::liveObjects();
  std::int64_t oneList = 0;
  {
    Value probe = newList(testing::listType(), {Value::integer(0)});
    oneList = GuestHeap::liveObjects() - baseline;
  }
  auto type = testing::userType(testing::definition(8), CoreValueCategory::IDENTITY);
  auto info = testing::aggregate(testing::definition(8), "Pair",
                                 {{"first", WellKnownTypes::dynamicType()}, {"second", WellKnownTypes::dynamicType()}});
  StateCellPtr kept;
  {
    Ref<ObjectValue> object = ObjectValue::create(info, type);
    object->writeRawField(info->fields()[0].key(), Value(newList(testing::listType(), {Value::integer(1)})));
    object->writeRawField(info->fields()[1].key(), Value(newList(testing::listType(), {Value::integer(2)})));
    kept = object->cells()->cells()[0];
  }
  EXPECT_EQ(GuestHeap::liveObjects(), baseline + oneList);
  ASSERT_TRUE(kept->stored().value.isHeap(HeapKind::LIST));
  EXPECT_EQ(kept->stored().value.as<ListValue>()->view()[0].asInteger(), 1);
  kept.reset();
  EXPECT_EQ(GuestHeap::liveObjects(), baseline);
}

TEST(GuestHeapTest, ACellAllocatedOutsideItsBlockOutlivesTheBlocksOwnCells) {
  // The block has room for one cell only: the second is allocated alone,
  // and its deallocation, after every cell of the block and the creator's
  // hold are gone, must still find the block alive (the address sanitizer
  // reports the read otherwise).
  CellBlock* block = CellBlock::create(sizeof(StateCell) + 4 * sizeof(void*));
  auto inBlock = std::allocate_shared<StateCell>(CellAllocator<StateCell>(block), WellKnownTypes::dynamicType(),
                                                 CellValue{true, Value::integer(1)});
  auto alone = std::allocate_shared<StateCell>(CellAllocator<StateCell>(block), WellKnownTypes::dynamicType(),
                                               CellValue{true, Value::integer(2)});
  EXPECT_TRUE(block->owns(inBlock.get()));
  EXPECT_FALSE(block->owns(alone.get()));
  block->release();
  inBlock.reset();
  EXPECT_EQ(alone->stored().value.asInteger(), 2);
  alone.reset();
}

TEST(GuestHeapTest, ReleasesFromAThreadWithoutTheLockAreQueued) {
  std::int64_t baseline = GuestHeap::liveObjects();
  GuestHeap::setLockDiscipline(true);
  GuestHeap::enterLock();
  Value list = newList(testing::listType(), {Value::integer(1)});
  std::thread foreign([moved = std::move(list)]() mutable { moved = Value(); });
  foreign.join();
  EXPECT_EQ(GuestHeap::pendingReleases(), 1u);
  EXPECT_EQ(GuestHeap::liveObjects(), baseline + 2);  // the list and its buffer
  GuestHeap::drainReleases();
  GuestHeap::exitLock();
  GuestHeap::setLockDiscipline(false);
  EXPECT_EQ(GuestHeap::liveObjects(), baseline);
}

}  // namespace
}  // namespace vesk::values
