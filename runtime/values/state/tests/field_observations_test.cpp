/*
 * Checks what handlers subscribed to one object are told about its fields: reads, assignments, and
 * changes made inside lists that a field holds. Each test makes a Box, subscribes a Journal that
 * appends whatever it is told to a string, and compares that string after the steps of interest.
 * Reads travel through the object's readField; changes come either from Box::write, which reports
 * them itself, or from a mutation of a list reached through a field. The string must outlive the
 * subscription, because the Journal keeps only its address.
 */
#include "runtime/values/state/field_observations.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/values/model/semantics.hpp"
#include "runtime/values/state/collections.hpp"
#include "runtime/values/state/tests/state_test_support.hpp"

namespace vesk::values {
namespace {

using state_testing::anyType;
using state_testing::collection;
using state_testing::text;
using Tx = RuntimeStateTransaction;
using Change = FieldObservations::Change;

class FieldObservationsTest : public state_testing::StateTest {};

// Fills the whole hash with one byte, so equal seeds name the same definition. The keys in Box use
// the same seed as boxInfo; with another seed they would name fields the layout does not have.
core::ids::DefinitionId definition(std::uint8_t seed) {
  core::ids::ContentHash::Bytes bytes{};
  bytes.fill(seed);
  return core::ids::DefinitionId(core::ids::DefinitionGroupId(core::ids::ContentHash(bytes)), 0);
}

// An aggregate "Box" with the fields "a" and "b", both dynamic.
AggregateInfoPtr boxInfo() {
  core::ids::DefinitionOccurrenceId owner(definition(3), 0);
  std::vector<FieldPlan> plans;
  // The third argument is the number the handlers later receive, so reads of "a" are logged as
  // "r0" and changes of "b" as "c1".
  plans.emplace_back(owner, "a", 0, true, std::vector<values::FieldInterceptorPtr>{},
                     core::ir::WellKnownTypes::dynamicType(), nullptr);
  plans.emplace_back(owner, "b", 1, true, std::vector<values::FieldInterceptorPtr>{},
                     core::ir::WellKnownTypes::dynamicType(), nullptr);
  return std::make_shared<const AggregateInfo>(definition(3), "Box", std::move(plans),
                                               std::map<core::ids::DefinitionId, DispatchTargetPtr>{},
                                               std::set<core::ids::DefinitionId>{}, nullptr);
}

// Logs "r<index>" for reads and "c<index>:<previous>><current>" for changes
// (collections as their integers); may fail on changes.
class Journal final : public FieldObservations::Handlers {
 public:
  Journal(std::string& log, std::string failure = {}) : log_(&log), failure_(std::move(failure)) {}
  void read(std::int32_t field) override { *log_ += "r" + std::to_string(field) + ";"; }
  void changed(const Change& change) override {
    *log_ += "c" + std::to_string(change.field) + ":" + show(change.previous) + ">" + show(change.current) + ";";
    // The entry is appended before the throw, so the log proves that a failing handler ran.
    if (!failure_.empty()) throw core::IllegalStateFailure(failure_);
  }

 private:
  static std::string show(const Value& value) {
    if (auto* list = value.as<ListValue>()) return "[" + text(list->view()) + "]";
    // Whatever is neither a list nor an integer becomes "?". The first write of 9 to the unset
    // field "b" is therefore logged as "c1:?>9".
    return value.isInteger() ? std::to_string(value.asInteger()) : "?";
  }
  std::string* log_;
  std::string failure_;
};

// The members initialize in declaration order, and the object is created from info, so info has to
// stay first.
struct Box {
  AggregateInfoPtr info = boxInfo();
  Ref<ObjectValue> object = ObjectValue::create(info, anyType());
  FieldKey a{definition(3), "a"};
  FieldKey b{definition(3), "b"};

  // One subscription made this way hears about both fields; the tests expect entries for index 0
  // and index 1 from it.
  Ref<FieldObservations::Subscription> observe(std::string& log, std::string failure = {}) {
    return FieldObservations::of(*object).subscribe(std::nullopt, info,
                                                    std::make_unique<Journal>(log, std::move(failure)));
  }
  // What a field assignment does.
  void write(const FieldKey& key, Value value) {
    // Taken before the write, or the old value would be lost, and with rawField, so that fetching
    // it does not itself count as a read.
    Value previous = object->rawField(key, info);
    // The field receives a copy. A test that wants to change the list a field holds must fetch it
    // with rawField, not reuse the value it passed in.
    object->writeRawField(key, copy(value), info);
    object->fieldChanged(key, info, std::move(previous));
  }
  Value read(const FieldKey& key) { return object->readField(key, info, nullptr); }
};

// Objects here are always laid out for their info: preparing one is nothing.
class CurrentLayouts final : public StateMigrationSupport {
 public:
  void prepare(RuntimeStateTransaction&, ObjectValue&, const AggregateInfoPtr&) override {}
  void prepareField(RuntimeStateTransaction&, ObjectValue&, const FieldPlan&) override {}
  void include(RuntimeStateTransaction&, const std::vector<Value>&) override {}
  void transform(RuntimeStateTransaction&, const Value&) override {}
  std::vector<Value> children(RuntimeStateTransaction&, const Value&) override { return {}; }
};

// The change is wrapped in mutation, since that call is what notifies the observers of the list.
void add(const Value& list, int element) {
  ValueObservations::mutation(list, [&] {
    StatefulList(Ref<ListValue>(list.as<ListValue>())).add(Value::integer(element));
    return Value();
  });
}

TEST_F(FieldObservationsTest, ReadsAreReportedOnceTheirTransactionCommits) {
  Box box;
  std::string log;
  box.write(box.a, Value::integer(1));
  auto subscription = box.observe(log);
  box.read(box.b);
  EXPECT_EQ(log, "r1;") << "outside a transaction the read is reported at once";

  log.clear();
  // A transaction without migration support refuses to prepare an object, so these are given one
  // that does nothing.
  auto layouts = std::make_shared<CurrentLayouts>();
  auto outer = Tx::open(nullptr, layouts);
  auto inner = Tx::open(nullptr, layouts);
  box.read(box.a);
  // Committing the inner transaction only hands the read to the outer one, so the log stays empty
  // here.
  inner->commit();
  inner->close();
  EXPECT_EQ(log, "") << "nothing before the outermost commit";
  outer->commit();
  outer->close();
  EXPECT_EQ(log, "r0;");

  log.clear();
  auto rolledBack = Tx::open(nullptr, layouts);
  box.read(box.a);
  rolledBack->close();
  EXPECT_EQ(log, "") << "a read of a transaction that never commits is never reported";

  auto last = Tx::open(nullptr, layouts);
  box.read(box.a);
  // Letting go of the handle is not the same as closing the subscription: the waiting read is
  // still delivered as "r0" after the commit.
  subscription.reset();
  box.object.reset();
  GuestHeap::collectCycles();
  last->commit();
  last->close();
  EXPECT_EQ(log, "r0;") << "a read waiting for its commit keeps the object (and its record) alive";
}

TEST_F(FieldObservationsTest, ContainersOfAFieldReportChangesAgainstTheirFormerContent) {
  Box box;
  std::string log;
  auto first = collection<ListValue>({1});
  box.write(box.a, Value(first));
  auto subscription = box.observe(log);
  Value held = box.object->rawField(box.a, box.info);

  add(held, 2);
  EXPECT_EQ(log, "c0:[1]>[1,2];") << "the previous value is the list before the addition";

  log.clear();
  // Equal content makes this no change for the handlers, yet the field now holds another list.
  // Tracking has to move to it, which the additions to the old and the new list check below.
  box.write(box.a, Value(collection<ListValue>({1, 2})));
  EXPECT_EQ(log, "") << "an equal list written over it is no change";
  Value second = box.object->rawField(box.a, box.info);
  add(held, 3);
  EXPECT_EQ(log, "") << "the list the field no longer holds is quiet";
  add(second, 4);
  EXPECT_EQ(log, "c0:[1,2]>[1,2,4];");

  log.clear();
  auto nested = collection<ListValue>({});
  std::vector<Value> elements{Value(nested)};
  auto outerList = makeRef<ListValue>(anyType(), ListValue::Contents(elements.begin(), elements.end()));
  box.write(box.b, Value(outerList));
  EXPECT_EQ(log, "c1:?>[?];");
  log.clear();
  // Fetched through the field, because the field holds a copy of outerList. Integers inside the
  // inner list are not visible in the log, which shows it as "?" on both sides.
  Value inside = *box.object->rawField(box.b, box.info).as<ListValue>()->view().begin();
  add(inside, 7);
  EXPECT_EQ(log, "c1:[?]>[?];") << "a list inside a list of the field counts as the field";

  subscription->close();
  EXPECT_EQ(FieldObservations::of(*box.object).trackedSites(), 0u) << "no subscription left: no deep tracking";
  add(second, 5);
  EXPECT_EQ(log, "c1:[?]>[?];");
}

TEST_F(FieldObservationsTest, EveryChangeHandlerRunsAndTheFirstFailureLeavesLast) {
  Box box;
  std::string log;
  auto failing = box.observe(log, "first handler");
  auto alsoFailing = box.observe(log, "second handler");
  auto quiet = box.observe(log);
  try {
    box.write(box.b, Value::integer(9));
    ADD_FAILURE() << "the handler failure was lost";
  } catch (const core::Failure& failure) {
    EXPECT_EQ(failure.messageText(), "first handler");
    // The first failure travels on as the one thrown, and the second handler's failure is attached
    // to it instead of replacing it.
    ASSERT_EQ(failure.suppressed().size(), 1u);
    EXPECT_EQ(failure.suppressed().front()->messageText(), "second handler");
  }
  EXPECT_EQ(log, "c1:?>9;c1:?>9;c1:?>9;") << "all three ran, in subscription order";

  log.clear();
  failing->close();
  failing->close();
  alsoFailing->close();
  // The previous value is 9, so the earlier assignment stayed in place even though two handlers
  // threw.
  box.write(box.b, Value::integer(10));
  EXPECT_EQ(log, "c1:9>10;") << "closed subscriptions are told nothing";
  quiet->close();
  box.read(box.b);
  box.write(box.b, Value::integer(11));
  EXPECT_EQ(log, "c1:9>10;");
  EXPECT_EQ(FieldObservations::of(*box.object).subscriptionCount(), 0u);
}

TEST_F(FieldObservationsTest, AnObservedObjectWithItsTrackedListsIsCollected) {
  std::string log;
  std::int64_t before = GuestHeap::liveObjects();
  {
    Box box;
    box.write(box.a, Value(collection<ListValue>({1})));
    auto subscription = box.observe(log);
    // The one tracked site is the list in "a"; the unset "b" adds none.
    ASSERT_EQ(FieldObservations::of(*box.object).trackedSites(), 1u);
  }
  GuestHeap::collectCycles();
  EXPECT_EQ(GuestHeap::liveObjects(), before) << "object, record, tracker and list form a cycle the collector frees";
}

}  // namespace
}  // namespace vesk::values
