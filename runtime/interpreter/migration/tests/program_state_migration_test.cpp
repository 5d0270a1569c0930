// Layout preparation: field preparation of objects without values, and
// objects moved to another layout of their aggregate.

#include "runtime/interpreter/migration/program_state_migration.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/interpreter/migration/object_migration_context.hpp"
#include "runtime/interpreter/migration/tests/migration_test_support.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/semantics.hpp"
#include "runtime/values/state/state_transaction.hpp"

namespace vesk::interpreter::migration {
namespace {

using core::ir::CoreTypePtr;
using core::ir::WellKnownTypes;
using values::AggregateInfo;
using values::AggregateInfoPtr;
using values::FieldKey;
using values::FieldPlan;
using values::ObjectValue;
using values::Ref;
using values::Value;
using Tx = values::RuntimeStateTransaction;
using test_support::definition;
using test_support::failureText;

// The function-local static gives one id for the whole run, so the returned reference stays valid.
// It uses the same definition(5) as the infos from item(), which makes the aggregate the declarer
// of its own fields.
const core::ids::DefinitionOccurrenceId& owner() {
  static const core::ids::DefinitionOccurrenceId id(definition(5), 0);
  return id;
}

// Built from the same owner as the plans in item(), so key(name) equals the key of the field with
// that name in any info made there.
FieldKey key(const std::string& name) { return FieldKey(owner().representative(), name); }

// An initializer made of a C++ function of the object.
class Initializer final : public values::CallTarget {
 public:
  // The body is kept for as long as the info holds this initializer, so whatever it captures by
  // reference must live at least that long.
  explicit Initializer(std::function<Value(ObjectValue&)> body) : body_(std::move(body)) {}
  // Takes the object under preparation from position 1 of the frame. std::get throws if that
  // position holds something other than a Value, so a wrong call shape shows up as an exception.
  Value call(std::span<const values::FrameArgument> arguments) const override {
    return body_(*std::get<Value>(arguments[1]).as<ObjectValue>());
  }

 private:
  std::function<Value(ObjectValue&)> body_;
};

// Describes one field for item(). An empty function and a function that returns null are different
// things: the first means the field has no initializer.
struct FieldSpec {
  std::string name;
  CoreTypePtr type;
  std::function<Value(ObjectValue&)> initializer;  // empty: none
};

// An aggregate "Item" of the definition above with the given fields.
AggregateInfoPtr item(const std::vector<FieldSpec>& fields) {
  std::vector<FieldPlan> plans;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    values::CallTargetPtr initializer;
    // Leaves the target null for an empty function. Wrapping it anyway would give the field an
    // initializer that throws std::bad_function_call instead of a field without one.
    if (fields[i].initializer) initializer = std::make_shared<Initializer>(fields[i].initializer);
    plans.emplace_back(owner(), fields[i].name, static_cast<std::int32_t>(i), true,
                       std::vector<values::FieldInterceptorPtr>{}, fields[i].type, std::move(initializer));
  }
  // Each call gives a new info under the same definition and name, so two calls describe two
  // layouts of one aggregate even when their fields are equal.
  return std::make_shared<const AggregateInfo>(definition(5), "Item", std::move(plans),
                                               std::map<core::ids::DefinitionId, values::DispatchTargetPtr>{},
                                               std::set<core::ids::DefinitionId>{}, nullptr);
}

const CoreTypePtr& dynamic() { return WellKnownTypes::dynamicType(); }

// A factory-made object: no cell holds a value yet.
Ref<ObjectValue> unset(const AggregateInfoPtr& info, values::ConfigurationMap configuration = {}) {
  // With an empty value list the cells start unset; configuration entries are passed separately
  // and reach the cells when the object is prepared.
  return ObjectValue::create(info, dynamic(), {}, std::move(configuration));
}

class ProgramStateMigrationTest : public test_support::HeapBalancedTest {
 protected:
  // Runs `body` in a transaction of the support; commits unless it fails.
  void inTransaction(const std::function<void(Tx&)>& body) {
    // `support` is handed to the transaction as well as used by the test bodies, so both work with
    // the same migration support.
    Tx::Ptr tx = Tx::open(nullptr, support);
    try {
      body(*tx);
      // The commit sits inside the try block because it can refuse too; a refusal there needs the
      // same clean-up as a failing body.
      tx->commit();
    } catch (...) {
      // The transaction is closed before the failure travels on, so the fixture finds no current
      // transaction and failureText still receives the original failure.
      tx->close();
      throw;
    }
    tx->close();
  }
  std::shared_ptr<ProgramStateMigration> support = std::make_shared<ProgramStateMigration>();
};

TEST_F(ProgramStateMigrationTest, UnsetFieldsGetTheirConfiguredValueOrACopyOfTheirInitializersResult) {
  std::string log;
  // One mutable list is returned by two initializers, which would leave both fields sharing it if
  // the result were stored as it is.
  Value shared = values::makeRef<values::ListValue>(dynamic(), values::ListValue::Contents{Value::integer(1)});
  // The values are captured by reference: the infos hold the initializers.
  auto logged = [&](const std::string& name, const Value& value) {
    // `name` is copied because the argument may be a temporary string that ends with the call to
    // logged(). `log` and `value` are referenced and must outlive the info.
    return [&log, name, &value](ObjectValue&) {
      log += name + ";";
      return value;
    };
  };
  // A named constant, because the initializer keeps a reference to it; a temporary passed to
  // logged() would be gone when the initializer runs.
  const Value one = Value::integer(1);
  AggregateInfoPtr info = item({{"configured", dynamic(), logged("configured", one)},
                                {"first", dynamic(), logged("first", shared)},
                                {"second", dynamic(), logged("second", shared)}});
  values::ConfigurationMap configuration;
  // This entry competes with the initializer of the same field, which would give 1. Finding 42
  // afterwards shows that the configuration wins.
  configuration.put(key("configured"), Value::integer(42));
  Ref<ObjectValue> object = unset(info, configuration);

  inTransaction([&](Tx& tx) { support->prepare(tx, *object, info); });

  // Of three initializers two run, in field order.
  EXPECT_EQ(log, "first;second;") << "a configured field's initializer does not run";
  values::ViewMapPtr view = object->state().published().view;
  EXPECT_EQ(view->get(key("configured")).asInteger(), 42);
  EXPECT_NE(object->configuration().find(key("configured")), nullptr) << "the configuration entry stays";
  Value first = view->get(key("first"));
  Value second = view->get(key("second"));
  // The stored list is a copy of the initializer's result: equal in content, but a different
  // instance from `shared` and from the other field's list.
  EXPECT_FALSE(first.sameInstance(shared));
  EXPECT_FALSE(first.sameInstance(second)) << "two fields from one mutable value share nothing";
  EXPECT_TRUE(values::equal(first, shared));
}

TEST_F(ProgramStateMigrationTest, InitializersReadingFieldsPrepareOthersFirstAndSkipTheirOwn) {
  struct Case {
    const char* name;
    const char* reads;  // the field the first initializer reads
    std::string log;
    std::string failure;
  };
  // In the first row, reading `later` prepares it on demand, so "later;" is logged before the
  // outer initializer reaches "early;". In the second row `early` is skipped as already in
  // progress, `later` is still prepared, and the read then fails before "early;" is logged.
  const Case cases[] = {
      {"another unset field", "later", "later;early;", "none"},
      {"its own field", "early", "later;", "object field is absent: " + key("early").toString()},
  };
  for (const Case& c : cases) {
    std::string log;
    // Declared before it is assigned, because the first initializer captures `info` by reference
    // and passes it to readField. By the time the initializer runs, the assignment is done.
    AggregateInfoPtr info;
    info = item({{"early", dynamic(),
                  [&](ObjectValue& self) {
                    Value read = self.readField(key(c.reads), info, nullptr);
                    log += "early;";
                    return read;
                  }},
                 {"later", dynamic(), [&](ObjectValue&) {
                    log += "later;";
                    return Value::integer(7);
                  }}});
    Ref<ObjectValue> object = unset(info);
    EXPECT_EQ(failureText([&] { inTransaction([&](Tx& tx) { support->prepare(tx, *object, info); }); }), c.failure)
        << c.name;
    EXPECT_EQ(log, c.log) << c.name;
    if (c.failure == "none") {
      // `early` holds the 7 it read from `later`, so the value prepared on demand was visible
      // within the same transaction.
      EXPECT_EQ(object->state().published().view->get(key("early")).asInteger(), 7) << c.name;
    }
  }
}

TEST_F(ProgramStateMigrationTest, FieldPreparationRefusesMissingInitializersAndCycles) {
  // The null pointer becomes an empty std::function, so the field has no initializer, and the
  // object is created without a value for it.
  AggregateInfoPtr bare = item({{"plain", dynamic(), nullptr}});
  Ref<ObjectValue> object = unset(bare);
  // Opened by hand instead of through inTransaction, because the check after the failure needs the
  // transaction to be still open.
  Tx::Ptr open = Tx::open(nullptr, support);
  EXPECT_EQ(failureText([&] { support->prepare(*open, *object, bare); }),
            "New field requires an explicit initializer or migration: " + key("plain").toString());
  // The mark that detects cycles must be taken back on failure too; left behind, a later attempt
  // in this transaction would be reported as a cycle.
  EXPECT_FALSE(open->isInitializing(*object->cells(), key("plain"))) << "no longer initializing after the failure";
  open->close();

  // The initializer needs the finished info to name its own field, hence the separate declaration
  // and the capture by reference.
  AggregateInfoPtr looping;
  std::string inner;
  looping = item({{"self", dynamic(), [&](ObjectValue& self) {
                     // Asks for the very field whose initializer is running. The failure is caught
                     // here, inside the initializer, so the outer preparation can go on and store
                     // 1.
                     inner = failureText([&] { support->prepareField(*Tx::current(), self, looping->fields()[0]); });
                     return Value::integer(1);
                   }}});
  Ref<ObjectValue> cyclic = unset(looping);
  inTransaction([&](Tx& tx) { support->prepare(tx, *cyclic, looping); });
  EXPECT_EQ(inner, "cyclic runtime field initializer: " + key("self").toString());
  // The refused inner request does not spoil the outer one: the field still receives its
  // initializer's result and the commit succeeds.
  EXPECT_EQ(cyclic->state().published().view->get(key("self")).asInteger(), 1);
}

TEST_F(ProgramStateMigrationTest, ACompleteObjectIsLeftUntouched) {
  int runs = 0;
  AggregateInfoPtr info = item({{"a", dynamic(), [&](ObjectValue&) {
                                   ++runs;
                                   return Value::integer(1);
                                 }}});
  // The field already has the value 5, so an initializer run would show up twice: in `runs` and as
  // a value of 1.
  Ref<ObjectValue> object = ObjectValue::create(info, dynamic(), {{key("a"), Value::integer(5)}}, {});
  inTransaction([&](Tx& tx) {
    support->prepare(tx, *object, info);
    // An object with nothing to prepare adds no context, so the commit has nothing to publish for
    // it.
    EXPECT_TRUE(tx.contexts().empty());
  });
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(object->state().published().view->get(key("a")).asInteger(), 5);
}

TEST_F(ProgramStateMigrationTest, ObjectsMoveToAnotherLayoutOfTheirAggregate) {
  const CoreTypePtr& integer = WellKnownTypes::integerType();
  AggregateInfoPtr before = item({{"kept", integer, nullptr}});
  AggregateInfoPtr after =
      item({{"kept", integer, nullptr}, {"added", integer, [](ObjectValue&) { return Value::integer(9); }}});
  // Has the same fields as `before` but is a separate info, so a move to it counts as a move to
  // another target.
  AggregateInfoPtr other = item({{"kept", integer, nullptr}});
  Ref<ObjectValue> object = ObjectValue::create(before, dynamic(), {{key("kept"), Value::integer(3)}}, {});
  // Remembered as a raw pointer for an identity check after the commit.
  values::StateCell* keptCell = object->state().published().view->cell(key("kept"));

  inTransaction([&](Tx& tx) {
    // Preparing twice is allowed: the second call finds the context of the first, and migrate()
    // below returns that same context too.
    support->prepare(tx, *object, after, dynamic());
    support->prepare(tx, *object, after, dynamic());
    EXPECT_EQ(tx.contexts().size(), 1u) << "one context per object and info";
    EXPECT_EQ(&support->migrate(tx, *object, after, dynamic()), tx.ownMigration(object->state()));
  });
  values::ViewMapPtr published = object->state().published().view;
  EXPECT_TRUE(published->schema()->belongsTo(after.get()));
  EXPECT_EQ(published->cell(key("kept")), keptCell) << "a retained field keeps its cell";
  EXPECT_EQ(published->get(key("kept")).asInteger(), 3);
  // `added` is unknown to the old layout, so its value 9 comes from the initializer in `after`.
  EXPECT_EQ(published->get(key("added")).asInteger(), 9);

  // A second object is needed because the first one has already been moved to `after`.
  Ref<ObjectValue> twice = ObjectValue::create(before, dynamic(), {{key("kept"), Value::integer(3)}}, {});
  Tx::Ptr open = Tx::open(nullptr, support);
  ObjectMigrationContext& first = support->migrate(*open, *twice, after, dynamic());
  // The later target takes over as the object's own migration. The earlier context stays in
  // contexts(), which therefore counts two, and `first` remains a valid reference for the
  // comparison.
  ObjectMigrationContext& second = support->migrate(*open, *twice, other, dynamic());
  EXPECT_NE(&first, &second) << "another info gets a replacing context";
  EXPECT_EQ(open->ownMigration(twice->state()), &second);
  EXPECT_EQ(open->contexts().size(), 2u);
  // Closed without a commit, so neither of the two targets is published for `twice`.
  open->close();
}

TEST_F(ProgramStateMigrationTest, ADestructiveMoveWithoutConverterLeavesThePublishedState) {
  AggregateInfoPtr before = item({{"count", WellKnownTypes::integerType(), nullptr}});
  // The key stays the same while the type goes from Integer to Long. The stored 3 is not converted
  // implicitly; the move needs a converter.
  AggregateInfoPtr retyped = item({{"count", WellKnownTypes::longType(), nullptr}});
  Ref<ObjectValue> object = ObjectValue::create(before, dynamic(), {{key("count"), Value::integer(3)}}, {});
  values::ViewMapPtr published = object->state().published().view;
  // The message shows the object's type before and after, not the field's. Both are the dynamic
  // type here, so the same text stands on either side of the arrow.
  EXPECT_EQ(failureText([&] { inTransaction([&](Tx& tx) { support->prepare(tx, *object, retyped, dynamic()); }); }),
            "Destructive runtime state migration requires a converter for Item: " + dynamic()->toString() + " -> " +
                dynamic()->toString());
  EXPECT_EQ(object->state().published().view, published);
  EXPECT_EQ(published->get(key("count")).asInteger(), 3);
}

TEST_F(ProgramStateMigrationTest, MigratedObjectsAreFreedOnceDropped) {
  const CoreTypePtr& integer = WellKnownTypes::integerType();
  AggregateInfoPtr before = item({{"kept", integer, nullptr}});
  AggregateInfoPtr after =
      item({{"kept", integer, nullptr}, {"added", integer, [](ObjectValue&) { return Value::integer(1); }}});
  // Taken after the infos exist and before the first object, so the difference measured at the end
  // is due to the objects and their migration.
  const std::int64_t baseline = values::GuestHeap::liveObjects();
  {
    // The inner scope drops the references before the count; while the vector lives, its objects
    // would rightly be counted.
    std::vector<Ref<ObjectValue>> objects;
    for (int i = 0; i < 100000; ++i) {
      objects.push_back(ObjectValue::create(before, dynamic(), {{key("kept"), Value::integer(i)}}, {}));
    }
    // One transaction carries the whole batch, so its bookkeeping for 100000 objects has to be
    // released as well.
    inTransaction([&](Tx& tx) {
      for (const auto& object : objects) support->prepare(tx, *object, after, dynamic());
    });
    // The loop ends at i = 99999, so the last object must still hold that number after the move.
    EXPECT_EQ(objects.back()->state().published().view->get(key("kept")).asInteger(), 99999);
  }
  values::GuestHeap::collectCycles();
  EXPECT_EQ(values::GuestHeap::liveObjects(), baseline);
  // Checks the old layout as well as the objects: its info must not go on holding views it has
  // retired.
  EXPECT_EQ(before->stateViews().retiredCount(), 0u);
}

TEST_F(ProgramStateMigrationTest, AnOldViewStillReadsAfterItsObjectIsGone) {
  const CoreTypePtr& integer = WellKnownTypes::integerType();
  AggregateInfoPtr before = item({{"kept", integer, nullptr}});
  AggregateInfoPtr after =
      item({{"kept", integer, nullptr}, {"added", integer, [](ObjectValue&) { return Value::integer(1); }}});
  // Declared outside the block so that it outlives the object it was taken from.
  values::ViewMapPtr old;
  {
    Ref<ObjectValue> object = ObjectValue::create(before, dynamic(), {{key("kept"), Value::integer(4)}}, {});
    old = object->state().published().view;
    // The commit publishes a new view, so from here on `old` is no longer the object's current
    // one.
    inTransaction([&](Tx& tx) { support->prepare(tx, *object, after, dynamic()); });
    EXPECT_EQ(old->get(key("kept")).asInteger(), 4) << "a living old view reads as before";
  }
  // With the object gone, the view itself has to keep its cell readable. This matters to code that
  // still holds a view across a migration.
  EXPECT_EQ(old->get(key("kept")).asInteger(), 4);
}

}  // namespace
}  // namespace vesk::interpreter::migration
