// Equality and hashing of objects, both ways: the positional comparison of
// two objects settled at one schema, and the general path through their
// views, which every case must answer alike.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "runtime/core/execution/host_failure.hpp"
#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/semantics.hpp"
#include "runtime/values/model/tests/test_support.hpp"

namespace vesk::values {
namespace {

using core::ir::CoreTypePtr;
using core::ir::CoreValueCategory;
using core::ir::WellKnownTypes;

const CoreTypePtr& stringType() { return scalarType(Value::Tag::STRING); }

// value Inner(n: Integer, s: String)
struct Inner {
  // The id must stay the first member, because the initialisers of info and type read it and
  // members are initialised in the order of their declaration. Each Inner builds its own info, so
  // two of them agree on the definition but not on the layout object.
  core::ids::DefinitionId id = testing::definition(21);
  AggregateInfoPtr info = testing::aggregate(id, "Inner", {{"n", WellKnownTypes::integerType()}, {"s", stringType()}});
  CoreTypePtr type = testing::userType(id, CoreValueCategory::VALUE);

  // Each call makes a new object, so two values with equal arguments are equal only by their
  // fields and not by instance.
  Value make(std::int32_t n, const char* s) const {
    auto object = ObjectValue::create(info, type);
    object->writeRawField(info->fields()[0].key(), Value::integer(n));
    object->writeRawField(info->fields()[1].key(), Value::string(s));
    return Value(object);
  }
};

// value Outer(i: Integer, d: Double, b: Boolean, any: Any?, inner: Inner, xs: List<Integer>),
// or the class of the same fields.
struct Outer {
  // The definition has a default so that separately built Outers describe the same definition with
  // different infos, which is how the tests get another layout. The initialiser list relies on id
  // being declared before info and type. Field positions 0 to 5 are used as plain numbers in
  // make() and in the copy checks, so the order of the fields must not change alone.
  explicit Outer(const Inner& inner, CoreValueCategory category = CoreValueCategory::VALUE,
                 core::ids::DefinitionId definition = testing::definition(22))
      : id(definition),
        info(testing::aggregate(id, "Outer",
                                {{"i", WellKnownTypes::integerType()},
                                 {"d", WellKnownTypes::doubleType()},
                                 {"b", scalarType(Value::Tag::BOOLEAN)},
                                 {"any", WellKnownTypes::anyType()->asNullable()},
                                 {"inner", inner.type},
                                 {"xs", testing::listType()}})),
        type(testing::userType(id, category)) {}

  // The defaults are the common starting point from which each case changes one field. The nested
  // object has no default, so a test sets inner before it calls make().
  struct Fields {
    std::int32_t i = 1;
    double d = 2.5;
    bool b = true;
    Value any = Value::string("text");
    Value inner;
    std::vector<std::int32_t> xs = {1, 2, 3};
  };

  Value make(const Fields& fields) const { return make(info, fields); }
  // Initial values, which the write check does not see (it has no program's
  // type relations to accept a string as an Any?).
  Value make(const AggregateInfoPtr& layout, const Fields& fields) const {
    // The keys come from the layout passed in while the type stays this Outer's own. That gives
    // objects of one type laid out by different infos.
    auto key = [&](std::size_t index) { return layout->fields()[index].key(); };
    // The list is built anew for each object, so equal lists on two sides are still separate
    // instances and have to be compared by their elements.
    std::vector<Value> elements;
    for (std::int32_t x : fields.xs) elements.push_back(Value::integer(x));
    return Value(ObjectValue::create(layout, type,
                                     {{key(0), Value::integer(fields.i)},
                                      {key(1), Value::doubleValue(fields.d)},
                                      {key(2), Value::boolean(fields.b)},
                                      {key(3), fields.any},
                                      {key(4), fields.inner},
                                      {key(5), Value(newList(testing::listType(), std::move(elements)))}},
                                     ConfigurationMap()));
  }

  core::ids::DefinitionId id;
  AggregateInfoPtr info;
  CoreTypePtr type;
};

// Tells whether a pair meets the condition for the positional comparison: both objects are settled
// and their views have the same schema. settledView() is null for an object that is not settled,
// such as one with a configured field. Both values must hold an ObjectValue, since the results of
// as are used without a check.
bool positional(const Value& left, const Value& right) {
  const ViewMap* mine = left.as<ObjectValue>()->settledView();
  const ViewMap* theirs = right.as<ObjectValue>()->settledView();
  return mine && theirs && mine->schema() == theirs->schema();
}

// A run whose program answers another info for one definition (a program
// update that published a new layout of it).
class UpdatedTable final : public AnnotationRuntime {
 public:
  explicit UpdatedTable(AggregateInfoPtr answer) : answer_(std::move(answer)) {}
  AggregateInfoPtr aggregateInfo(const core::ids::DefinitionId& definition) const override {
    // Other definitions, such as that of the nested object, get no answer from this table.
    return definition == answer_->definition() ? answer_ : nullptr;
  }
  std::optional<core::ir::CoreConstructorParameters> constructorParameters(
      const core::ids::DefinitionOccurrenceId&) const override {
    return std::nullopt;
  }
  std::string displayName(const CoreTypePtr&) const override { return "T"; }
  TypeFingerprintPtr typeFingerprint(const CoreTypePtr& type) const override {
    return std::make_shared<BareTypeFingerprint>(type);
  }
  const core::identity::CoreTypeRelations* typeRelations() const noexcept override { return nullptr; }

 private:
  AggregateInfoPtr answer_;
};

// Run services around a borrowed table, which has to outlive them.
class UpdatedRun final : public RunServices {
 public:
  explicit UpdatedRun(const AnnotationRuntime* annotations) : annotations_(annotations) {}
  const AnnotationRuntime* annotations() const noexcept override { return annotations_; }
  const void* callbackScheduler() const noexcept override { return this; }

 private:
  const AnnotationRuntime* annotations_;
};

TEST(ObjectEqualityTest, PositionalAndGeneralPathsAgree) {
  const Inner inner;
  const Outer outer(inner);
  // Same definition and same fields as outer, but with an identity type, so its objects compare by
  // instance.
  const Outer asClass(inner, CoreValueCategory::IDENTITY);
  // The same definition laid out by another info: another schema.
  const AggregateInfoPtr relaid = Outer(inner).info;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Builds the starting fields with a new nested object each time and then applies the one change
  // of the case. The two sides of a case therefore do not share their nested object, and its
  // fields have to be compared.
  auto with = [&](auto change) {
    Outer::Fields fields;
    fields.inner = inner.make(7, "seven");
    change(fields);
    return fields;
  };
  auto same = [](Outer::Fields&) {};
  // One object that is later placed on both sides of a case.
  const Value storedNan = outer.make(with([&](Outer::Fields& f) { f.d = nan; }));

  // equal is the answer both paths must give, and positional says whether the pair is expected to
  // qualify for the comparison by position.
  struct Case {
    const char* name;
    Value left;
    Value right;
    bool equal;
    bool positional;
  };
  // Zero and negative zero are equal, so their hashes must agree too. A NaN is not equal to
  // itself, and this holds even when one value object stands on both sides, so sameness of
  // instance must not decide for value objects. Class objects qualify for the positional path and
  // are still unequal. The last two cases differ in layout only, which moves them to the general
  // path without changing the answer.
  std::vector<Case> cases = {
      {"equal fields", outer.make(with(same)), outer.make(with(same)), true, true},
      {"an integer differs", outer.make(with(same)), outer.make(with([](Outer::Fields& f) { f.i = 2; })), false, true},
      {"a string differs", outer.make(with(same)),
       outer.make(with([](Outer::Fields& f) { f.any = Value::string("other"); })), false, true},
      {"positive and negative zero", outer.make(with([](Outer::Fields& f) { f.d = 0.0; })),
       outer.make(with([](Outer::Fields& f) { f.d = -0.0; })), true, true},
      {"two NaNs", outer.make(with([&](Outer::Fields& f) { f.d = nan; })),
       outer.make(with([&](Outer::Fields& f) { f.d = nan; })), false, true},
      {"an object holding a NaN with itself", storedNan, storedNan, false, true},
      {"null against null", outer.make(with([](Outer::Fields& f) { f.any = Value::null(); })),
       outer.make(with([](Outer::Fields& f) { f.any = Value::null(); })), true, true},
      {"null against a string", outer.make(with([](Outer::Fields& f) { f.any = Value::null(); })),
       outer.make(with(same)), false, true},
      {"nested objects differ", outer.make(with(same)),
       outer.make(with([&](Outer::Fields& f) { f.inner = inner.make(7, "other"); })), false, true},
      {"lists differ", outer.make(with(same)), outer.make(with([](Outer::Fields& f) {
         f.xs = {1, 2};
       })),
       false, true},
      {"class objects of one layout", asClass.make(with(same)), asClass.make(with(same)), false, true},
      {"equal fields under another layout", outer.make(with(same)), outer.make(relaid, with(same)), true, false},
      {"unequal fields under another layout", outer.make(with(same)),
       outer.make(relaid, with([](Outer::Fields& f) { f.b = false; })), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Checked first, so that a case which has slipped onto the other path is noticed even if its
    // answer is still right.
    EXPECT_EQ(positional(c.left, c.right), c.positional);
    EXPECT_EQ(equal(c.left, c.right), c.equal);
    // Asks the general path directly, also for pairs that equal() can settle by position.
    EXPECT_EQ(c.left.as<ObjectValue>()->sameValueByViews(*c.right.as<ObjectValue>()), c.equal);
    EXPECT_EQ(hash(c.left), objectHashByViews(*c.left.as<ObjectValue>()));
    EXPECT_EQ(hash(c.right), objectHashByViews(*c.right.as<ObjectValue>()));
    // Equal values must have equal hashes. Nothing is asked of unequal ones, since different
    // values may share a hash.
    if (c.equal) {
      EXPECT_EQ(hash(c.left), hash(c.right));
    }
    // Copies made by position and through the views are alike: the same
    // layout, equal to each other as the source is to itself, and shared
    // with nothing but the kinds a copy shares.
    for (const Value& source : {c.left, c.right}) {
      auto& object = *source.as<ObjectValue>();
      const bool isValue = isValueObject(object);
      Value fast = copy(source);
      // Copying a class object gives the same instance, so the checks after this apply to value
      // objects only.
      EXPECT_EQ(fast.sameInstance(source), !isValue);
      if (!isValue) continue;
      Value general(copyObjectByViews(object));
      auto* made = fast.as<ObjectValue>();
      EXPECT_EQ(made->info(), general.as<ObjectValue>()->info());
      EXPECT_EQ(made->declaredType(), general.as<ObjectValue>()->declaredType());
      EXPECT_EQ(made->cells()->schema(), general.as<ObjectValue>()->cells()->schema());
      // The expectation is not simply true: a source holding a NaN is unequal to itself, and then
      // its two copies must be unequal as well.
      EXPECT_EQ(equal(fast, general), equal(source, source));
      EXPECT_EQ(hash(fast), hash(general));
      // Position 4 is the nested value object. A copy must have its own, or a write through one
      // outer object would show in the other.
      const Value nested = made->rawField(made->info()->fields()[4].key());
      EXPECT_FALSE(nested.sameInstance(object.rawField(object.info()->fields()[4].key())));
    }
  }
}

TEST(ObjectEqualityTest, APublishedLayoutChangeTakesTheGeneralPath) {
  const Inner inner;
  const Outer outer(inner);
  Outer::Fields fields;
  fields.inner = inner.make(1, "one");
  const Value left = outer.make(fields);
  const Value right = outer.make(fields);
  // Kept to show that publishing another layout of the same fields does not change the hash.
  const std::int32_t before = hash(left);
  ASSERT_TRUE(positional(left, right));

  // A program update publishes a new layout of the same fields, one object
  // after the other: while they differ, they compare through their views.
  const AggregateInfoPtr updated = Outer(inner).info;
  // Stages a view under the updated info at the unchanged type and then publishes it. The field
  // values survive, as the equality and hash checks after each call show.
  auto relayOut = [&](const Value& object) {
    RuntimeObjectState& state = object.as<ObjectValue>()->state();
    state.publish(state.stageView(updated, outer.type));
  };
  relayOut(left);
  // Only left has moved, so the two schemas differ and the general path has to find the fields
  // equal.
  EXPECT_FALSE(positional(left, right));
  EXPECT_TRUE(equal(left, right));
  EXPECT_EQ(hash(left), before);
  // Once right has moved too, both are at the same schema again and the positional comparison is
  // back.
  relayOut(right);
  EXPECT_TRUE(positional(left, right));
  EXPECT_TRUE(equal(left, right));

  // Under a run whose program answers that layout they stay settled.
  UpdatedTable table(updated);
  UpdatedRun run(&table);
  // The run and its table are declared before the scope, so they are still alive when the scope
  // ends. The scope lasts to the end of the test and covers the remaining checks.
  auto scope = RuntimeValueExecution::enter(&run);
  EXPECT_TRUE(positional(left, right));
  EXPECT_TRUE(equal(left, right));
  EXPECT_EQ(hash(left), before);
  EXPECT_EQ(hash(left), objectHashByViews(*left.as<ObjectValue>()));

  // A field that differs after the change is found on either path.
  left.as<ObjectValue>()->writeRawField(updated->fields()[0].key(), Value::integer(5));
  // The first field is now 5 on the left and still 1 on the right, and both paths must see it.
  EXPECT_FALSE(equal(left, right));
  EXPECT_FALSE(left.as<ObjectValue>()->sameValueByViews(*right.as<ObjectValue>()));
}

TEST(ObjectEqualityTest, AConfiguredFieldTakesTheGeneralPath) {
  const Inner inner;
  const FieldKey n = inner.info->fields()[0].key();
  const FieldKey s = inner.info->fields()[1].key();
  ConfigurationMap configured;
  // The cell for n is created with 99 below, while the configured value is 3. The object can equal
  // Inner(3, "x") only if the configured value is the one read, for equality and for the hash.
  configured.put(n, Value::integer(3));
  // The configured value stands in for the cell's.
  auto left = ObjectValue::create(inner.info, inner.type, {{n, Value::integer(99)}, {s, Value::string("x")}},
                                  std::move(configured));
  Value right = inner.make(3, "x");
  // A configured field keeps the object from being settled, so the positional comparison cannot
  // apply, although the other object has the same info and type.
  EXPECT_EQ(left->settledView(), nullptr);
  EXPECT_TRUE(equal(Value(left), right));
  EXPECT_EQ(hash(Value(left)), hash(right));
}

TEST(ObjectEqualityTest, AnObjectGivenUpIsItsOwnCopyOnlyWhenNothingElseCanTellItApart) {
  const Inner inner;
  // Same definition and fields as inner, but another info. The shared pointer keeps the info alive
  // after the temporary Inner is gone.
  const AggregateInfoPtr relaid = Inner().info;
  struct Case {
    const char* name;
    // The second holder starts empty. A case that fills it keeps a second reference alive until
    // after the copy.
    std::function<void(Value&, Value&)> prepare;  // the object, and a second holder
    bool itself;
  };
  const std::vector<Case> cases = {
      {"held by the giver alone", [](Value&, Value&) {}, true},
      {"held elsewhere too", [](Value& object, Value& other) { other = object; }, false},
      {"observed",
       [](Value& object, Value&) {
         // Having observations set at all is what makes the copy a separate object here.
         object.as<ObjectValue>()->setObservations(std::make_unique<testing::NoObservers>());
       },
       false},
      {"carrying a host instance",
       [](Value& object, Value&) {
         object.as<ObjectValue>()->attachHost(
             std::make_shared<core::execution::HostFailure>(std::make_shared<core::IllegalStateFailure>("host")));
       },
       false},
      {"laid out anew",
       [&](Value& object, Value&) {
         // The type stays the same and only the info changes, which is already enough for the copy
         // to be a new object.
         RuntimeObjectState& state = object.as<ObjectValue>()->state();
         state.publish(state.stageView(relaid, inner.type));
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value object = inner.make(1, "one");
    Value other;
    c.prepare(object, other);
    // The address is noted before the value is moved away and is used only for comparison.
    const HeapValue* given = object.heap();
    Value copied = copy(std::move(object));
    EXPECT_EQ(copied.heap() == given, c.itself);
    // Whether the object was reused or copied, its string field must arrive unchanged.
    EXPECT_TRUE(equal(copied.as<ObjectValue>()->rawField(inner.info->fields()[1].key()), Value::string("one")));
  }
}

}  // namespace
}  // namespace vesk::values
