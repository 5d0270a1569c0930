// The object migration context as a converter uses it: reading the previous
// fields, staging the new ones, and the commit's check that both layouts are
// covered.

#include "runtime/interpreter/migration/object_migration_context.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/interpreter/migration/program_state_migration.hpp"
#include "runtime/interpreter/migration/tests/migration_test_support.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/semantics.hpp"
#include "runtime/values/state/state_transaction.hpp"

namespace vesk::interpreter::migration::context_test {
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
using migration::ObjectMigrationContext;
using migration::ProgramStateMigration;
using test_support::definition;
using test_support::failureText;

// Fields are declared by the aggregate itself (owner 5) or by a parent (owner 6).
FieldKey key(const std::string& name, std::uint8_t owner = 5) { return FieldKey(definition(owner), name); }

// Pairs a name and type with the declaring owner. A list such as {{"id", t}, {"id", t, 6}} is
// therefore legal: the two entries share a name, but their FieldKeys differ by owner.
struct TestField {
  std::string name;
  CoreTypePtr type;
  // Matches the default owner of key(), so a field written as {name, type} is the one key(name)
  // finds.
  std::uint8_t owner = 5;
};

// Builds one layout. Two calls with the same id give two separate infos of one declaration, which
// is how `before` and `after` can be two layouts of one aggregate, while aggregate(7, {}) counts
// as a foreign declaration.
AggregateInfoPtr aggregate(std::uint8_t id, const std::vector<TestField>& fields) {
  std::vector<FieldPlan> plans;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // The field's index is its position in the list. The last argument, the initializer, is null
    // for each field, so a new field such as `added` gets its value from the converter or stays
    // missing.
    plans.emplace_back(core::ids::DefinitionOccurrenceId(definition(fields[i].owner), 0), fields[i].name,
                       static_cast<std::int32_t>(i), true, std::vector<values::FieldInterceptorPtr>{}, fields[i].type,
                       nullptr);
  }
  // The name is "Item" whatever the id, so a refusal of the id 7 candidate cannot come from a
  // differing name.
  return std::make_shared<const AggregateInfo>(definition(id), "Item", std::move(plans),
                                               std::map<core::ids::DefinitionId, values::DispatchTargetPtr>{},
                                               std::set<core::ids::DefinitionId>{}, nullptr);
}

const CoreTypePtr& dynamic() { return WellKnownTypes::dynamicType(); }
const CoreTypePtr& integer() { return WellKnownTypes::integerType(); }
const CoreTypePtr& longType() { return WellKnownTypes::longType(); }

// GoogleTest constructs the fixture before SetUp, so the infos and the support already exist when
// the base class takes its baseline. Objects and transactions are locals of a test body and are
// released before TearDown counts again.
class ObjectMigrationContextTest : public test_support::HeapBalancedTest {
 protected:
  // `before`: kept, dropped and retyped (Integer); `after`: kept, retyped
  // (Long) and added, none with an initializer.
  AggregateInfoPtr before = aggregate(5, {{"kept", integer()}, {"dropped", integer()}, {"retyped", integer()}});
  // `retyped` moves from index 2 to index 1, yet both infos give it the same key, so
  // key("retyped") names the old Integer field when read and the new Long field when written.
  AggregateInfoPtr after = aggregate(5, {{"kept", integer()}, {"retyped", longType()}, {"added", integer()}});
  std::shared_ptr<ProgramStateMigration> support = std::make_shared<ProgramStateMigration>();

  // Makes a fresh object with kept = 1, dropped = 2 and retyped = 3. A committed case changes the
  // object's layout for good, so an object cannot be shared between cases.
  Ref<ObjectValue> made() {
    return ObjectValue::create(
        before, dynamic(),
        {{key("kept"), Value::integer(1)}, {key("dropped"), Value::integer(2)}, {key("retyped"), Value::integer(3)}},
        {});
  }
};

TEST_F(ObjectMigrationContextTest, AConverterIsCheckedAtCommitForBothLayouts) {
  using Steps = std::function<void(ObjectMigrationContext&)>;
  // `dropped` has no counterpart in `after`, so a converter has to remove it explicitly; the
  // commit refuses to lose its value silently.
  auto removeDropped = [](ObjectMigrationContext& c) { c.remove(key("dropped")); };
  // Covers the two target fields that do not carry over by themselves. The source value is read
  // with its old type and written with the new one, so Integer 3 becomes Long 3; `kept` needs no
  // step because its key and type are unchanged.
  auto finish = [](ObjectMigrationContext& c) {
    c.write(key("retyped"), longType(), Value::longValue(c.read(key("retyped"), integer()).asInteger()));
    c.write(key("added"), integer(), Value::integer(9));
  };
  struct Case {
    const char* name;
    Steps steps;
    std::string failure;  // of the steps, else of the commit
  };
  // The expected texts are built with key(...).toString(), so they follow the key's own format and
  // pin down which field the refusal names.
  const Case cases[] = {
      {"nothing staged", [](ObjectMigrationContext&) {},
       "migration has not consumed source field: " + key("dropped").toString()},
      {"a dropped field removed, a target field left",
       [&](ObjectMigrationContext& c) {
         // With both outdated source fields removed, the source side is satisfied and the target
         // side is reported next. `retyped` and `added` are both missing; the message names
         // `retyped`, which comes first in the new layout.
         removeDropped(c);
         c.remove(key("retyped"));
       },
       "migration has not initialized target field: " + key("retyped").toString()},
      {"every field covered",
       [&](ObjectMigrationContext& c) {
         removeDropped(c);
         finish(c);
       },
       "none"},
      {"a retained field removed", [](ObjectMigrationContext& c) { c.remove(key("kept")); },
       "migration cannot remove a retained target field: " + key("kept").toString()},
      {"an unknown field removed", [](ObjectMigrationContext& c) { c.remove(key("nope")); },
       "migration source field is absent: " + key("nope").toString()},
      {"an unknown field read", [](ObjectMigrationContext& c) { c.read(key("nope"), dynamic()); },
       "migration source field type does not match: " + key("nope").toString()},
      {"a narrower read", [](ObjectMigrationContext& c) { c.read(key("kept"), longType()); },
       "migration source field type does not match: " + key("kept").toString()},
      {"null into a non-null field", [](ObjectMigrationContext& c) { c.write(key("added"), integer(), Value::null()); },
       "migration target field value does not match: " + key("added").toString()},
      {"a value of another type",
       [](ObjectMigrationContext& c) { c.write(key("added"), integer(), Value::string("x")); },
       "migration target field value does not match: " + key("added").toString()},
      {"a descriptor of another type",
       [](ObjectMigrationContext& c) { c.write(key("retyped"), integer(), Value::integer(1)); },
       "migration target field descriptor does not match: " + key("retyped").toString()},
      {"a candidate of another declaration",
       [&](ObjectMigrationContext& c) { c.replace(Value(ObjectValue::create(aggregate(7, {}), dynamic(), {}, {}))); },
       "Object replacement must preserve its nominal declaration"},
      {"a non-object candidate", [](ObjectMigrationContext& c) { c.replace(Value::integer(1)); },
       "Object replacement must preserve its nominal declaration"},
  };
  for (const Case& c : cases) {
    // A new object per case, so a commit or a refusal in one row cannot influence the next.
    Ref<ObjectValue> object = made();
    // Holding the view pointer allows an identity check later: an equal but newly published view
    // would still count as a change.
    values::ViewMapPtr published = object->state().published().view;
    // failureText answers "none" when the body completes, so successful and refused rows go
    // through the same comparison below.
    std::string failure = failureText([&] {
      Tx::Ptr tx = Tx::open(nullptr, support);
      try {
        // The context comes back as a reference and is not owned here. The commit has to run while
        // the transaction that made it is still open.
        c.steps(support->migrate(*tx, *object, after, dynamic()));
        tx->commit();
      } catch (...) {
        // Closing before the rethrow matters: otherwise the fixture's TearDown could still find
        // this transaction as the current one and fail the test for a second reason.
        tx->close();
        throw;
      }
      // A commit does not replace the close; the success path needs both, in this order.
      tx->close();
    });
    EXPECT_EQ(failure, c.failure) << c.name;
    if (c.failure == "none") {
      values::ViewMapPtr view = object->state().published().view;
      // belongsTo compares against this very info, so the check tells `after` apart from `before`
      // although both have the same definition id.
      EXPECT_TRUE(view->schema()->belongsTo(after.get())) << c.name;
      EXPECT_EQ(view->get(key("kept")).asInteger(), 1) << c.name;
      EXPECT_EQ(view->get(key("retyped")).asLong(), 3) << c.name;
      EXPECT_EQ(view->get(key("added")).asInteger(), 9) << c.name;
    } else {
      // Compares pointers, which shows that the refused migration published nothing, not even a
      // view with the same values.
      EXPECT_EQ(object->state().published().view, published) << c.name << ": the published state stays";
    }
  }
}

TEST_F(ObjectMigrationContextTest, ReadsAreFreshCopiesAndLookupsGoByName) {
  // Two fields named `id` with owners 5 and 6 have distinct keys, so reads by key stay exact while
  // a lookup by plain name cannot choose between them.
  AggregateInfoPtr withList = aggregate(5, {{"items", dynamic()}, {"id", integer()}, {"id", integer(), 6}});
  AggregateInfoPtr target = aggregate(5, {{"items", dynamic()}});
  Value list = values::makeRef<values::ListValue>(dynamic(), values::ListValue::Contents{Value::integer(1)});
  // Neither `id` field is given a value, which sets up the uninitialized read further down.
  Ref<ObjectValue> object = ObjectValue::create(withList, dynamic(), {{key("items"), list}}, {});
  Tx::Ptr tx = Tx::open(nullptr, support);
  ObjectMigrationContext& context = support->migrate(*tx, *object, target, dynamic());

  // Each read of a mutable value hands out its own copy. A converter may change what it read
  // without altering the source object or the result of a later read.
  Value first = context.read(key("items"), dynamic());
  Value second = context.read(key("items"), dynamic());
  EXPECT_FALSE(first.sameInstance(second));
  EXPECT_FALSE(first.sameInstance(list));
  EXPECT_TRUE(values::equal(first, list));

  // Absence and ambiguity are answered differently: an unknown name gives an empty optional, a
  // name with two owners raises a failure.
  EXPECT_EQ(context.sourceField("nope"), std::nullopt);
  EXPECT_EQ(context.sourceField("items"), (values::MigrationContext::StateField{key("items"), dynamic()}));
  EXPECT_EQ(failureText([&] { context.sourceField("id"); }), "migration source field name is ambiguous: id");
  // The target layout has no `id` at all, so the name that is ambiguous on the source side is
  // simply absent here.
  EXPECT_EQ(context.targetField("id"), std::nullopt);
  EXPECT_EQ(failureText([&] { context.read(key("id"), integer()); }),
            "migration source field is uninitialized: " + key("id").toString());
  // Variants and payloads belong to enum migrations. Asking an object's context for the variant
  // gives an empty optional, but reading a payload is a failure.
  EXPECT_EQ(context.variant(), std::nullopt);
  EXPECT_EQ(failureText([&] { context.readPayload(0, dynamic()); }), "Object migration has no enum payload");

  // Closes the context while its transaction is still open, so the refusals that follow come from
  // the context's own state.
  context.close();
  EXPECT_EQ(failureText([&] { context.read(key("items"), dynamic()); }), "migration state is no longer active");
  EXPECT_EQ(failureText([&] { context.sourceField("items"); }), "migration state is no longer active");
  EXPECT_EQ(context.objectType(), dynamic()) << "the types still answer";
  // There was no commit, so the object keeps the layout of `withList`.
  tx->close();
}

TEST_F(ObjectMigrationContextTest, AReplacementCoversEveryFieldAndKeepsTheObject) {
  Ref<ObjectValue> object = made();
  // The candidate is already laid out as `after`, with values (10, 30, 40) that differ from the
  // original's 1 and 3, so the checks can tell which object a value came from.
  Ref<ObjectValue> candidate = ObjectValue::create(
      after, dynamic(),
      {{key("kept"), Value::integer(10)}, {key("retyped"), Value::longValue(30)}, {key("added"), Value::integer(40)}},
      {});
  Tx::Ptr tx = Tx::open(nullptr, support);
  ObjectMigrationContext& context = support->migrate(*tx, *object, after, dynamic());
  EXPECT_FALSE(context.hasExplicitChanges());
  context.replace(Value(candidate));
  EXPECT_TRUE(context.hasExplicitChanges());
  // A replacement accounts for both layouts at once: the old fields count as consumed and the new
  // ones as written, each in layout order. `kept` is in both lists although it would carry over
  // without a replacement.
  EXPECT_EQ(context.consumed().keys(), (std::vector<FieldKey>{key("kept"), key("dropped"), key("retyped")}));
  EXPECT_EQ(context.written().keys(), (std::vector<FieldKey>{key("kept"), key("retyped"), key("added")}));
  EXPECT_EQ(context.targetType(), dynamic());
  tx->commit();
  tx->close();
  // The original object stays the one in use and takes the candidate's values: `kept` goes from 1
  // to 10.
  values::ViewMapPtr view = object->state().published().view;
  EXPECT_EQ(view->get(key("kept")).asInteger(), 10);
  EXPECT_EQ(view->get(key("added")).asInteger(), 40);
  EXPECT_EQ(candidate->state().published().view->get(key("kept")).asInteger(), 10) << "the candidate is not adopted";
}

TEST_F(ObjectMigrationContextTest, ATransformedRetainedFieldGetsACellOfItsOwn) {
  Ref<ObjectValue> object = made();
  // The view published before the transform serves as the reference for what readers outside the
  // transaction see.
  values::ViewMapPtr source = object->state().published().view;
  Tx::Ptr tx = Tx::open(nullptr, support);
  ObjectMigrationContext& context = support->migrate(*tx, *object, after, dynamic());
  // A precondition of the test: until a transform is staged, the new layout shares the old cell.
  // Without this, the later inequality would prove nothing.
  ASSERT_EQ(context.targetView()->cell(key("kept")), source->cell(key("kept")));
  // The published view still reads the shared cell, so the new value must go into a separate one;
  // writing in place would expose 5 before any commit.
  context.stageTransform(key("kept"), Value::integer(5));
  EXPECT_NE(context.targetView()->cell(key("kept")), source->cell(key("kept")));
  EXPECT_EQ(source->get(key("kept")).asInteger(), 1) << "the source cell stays";
  EXPECT_EQ(context.targetView()->get(key("kept")).asInteger(), 5);
  EXPECT_FALSE(context.hasExplicitChanges()) << "a field that keeps its type is no explicit change";
  // Unlike `kept`, this field changes its type from Integer to Long, so its transform is recorded
  // in written().
  context.stageTransform(key("retyped"), Value::longValue(3));
  EXPECT_EQ(context.written().keys(), std::vector<FieldKey>{key("retyped")});
  // A transform addresses the new layout, and `dropped` exists in the old one alone.
  EXPECT_EQ(failureText([&] { context.stageTransform(key("dropped"), Value::integer(1)); }),
            "Transformed field is outside the target schema: " + key("dropped").toString());
  tx->close();
}

}  // namespace
}  // namespace vesk::interpreter::migration::context_test
