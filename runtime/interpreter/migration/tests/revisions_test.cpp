// Objects made by one revision of a compiled program, carried to the layouts
// of the next revision inside that revision's state transactions. Both
// programs are prepared in this process, each with its own migration
// support; the second one's identity also answers the first one's program
// ids, as a runtime update links the two.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/encoding/program_artifact.hpp"
#include "runtime/interpreter/intrinsics/artifact_builder_options.hpp"
#include "runtime/interpreter/intrinsics/migration_intrinsic_dispatcher.hpp"
#include "runtime/interpreter/migration/enum_migration_context.hpp"
#include "runtime/interpreter/migration/migration_policy.hpp"
#include "runtime/interpreter/migration/object_migration_context.hpp"
#include "runtime/interpreter/migration/program_state_migration.hpp"
#include "runtime/interpreter/migration/retained_values.hpp"
#include "runtime/interpreter/migration/tests/migration_test_support.hpp"
#include "runtime/interpreter/program/program_execution.hpp"
#include "runtime/interpreter/program/testing/run_support.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/records.hpp"
#include "runtime/values/model/semantics.hpp"
#include "runtime/values/state/state_transaction.hpp"
#include "vesk_migration_revision_a_artifact.hpp"
#include "vesk_migration_revision_b_artifact.hpp"

namespace vesk::interpreter::migration::revisions_test {
namespace {

using values::AggregateInfoPtr;
using values::FieldKey;
using values::ObjectValue;
using values::Ref;
using values::Value;
using Tx = values::RuntimeStateTransaction;
using test_support::failureText;

// Serves as the entry package and as the package for function lookups in both revisions, so the
// same function name reaches each revision's own version.
constexpr const char* kPackage = "migration.fixture";

// One prepared revision with its run.
struct Revision {
  // The same support goes into the program's build options and later into the transactions opened
  // for this revision.
  std::shared_ptr<ProgramStateMigration> support = std::make_shared<ProgramStateMigration>();
  std::shared_ptr<const ExecutableProgram> program;
  std::shared_ptr<const ExecutionState> state;

  // `earlier` is empty for the first revision and holds the first one's type identities for the
  // second. Passed on as linkedIdentities, it lets the second program answer for ids it did not
  // define itself.
  Revision(std::span<const std::uint8_t> bytes, const core::identity::CoreRuntimeIdentity::IdTable& earlier) {
    auto artifact = core::encoding::ProgramArtifact::load(bytes);
    ProgramBuilder::Options options = artifactBuilderOptions(*artifact);
    options.migration = support;
    options.linkedIdentities = earlier;
    ExecutableProgram::Setup setup = testing::setup();
    setup.entryPackage = kPackage;
    program = std::make_shared<const ExecutableProgram>(ProgramBuilder::build(artifact->artifact(), options),
                                                        std::move(setup));
    // Made last, since the execution state comes from the finished program.
    state = program->execution(testing::context());
  }
  // The destructor body runs before the members are destroyed, so the state is closed while
  // program and support still exist.
  ~Revision() { state->close(nullptr); }

  const PreparedProgram& prepared() const { return program->program(); }
  // The result of the revision's function `name`.
  Value call(const char* name, const std::vector<Value>& arguments = {}) const {
    auto root = prepared().function(kPackage, name);
    // Fails with the function's name instead of calling through an empty result, so a mismatch
    // between test and fixture program is easy to see.
    if (!root) throw core::IllegalStateFailure("no function " + std::string(name));
    // The run services take the first place in the frame and the guest arguments follow, in the
    // order given.
    values::FrameArguments frame{static_cast<const values::RunServices*>(state.get())};
    for (const Value& argument : arguments) frame.emplace_back(argument);
    return root->call(frame);
  }
  // The revision's info of the aggregate `of` belongs to (by its identity).
  AggregateInfoPtr info(const ObjectValue& of) const {
    // The lookup uses the definition the object carries, not the object's info itself. That is why
    // b.info(x) finds the second revision's layout for an x made by the first; callers check for
    // null where the aggregate might be unknown.
    return prepared().annotations().aggregateInfo(of.info()->definition());
  }
};

// A host object that is no migration handle.
class PlainHost final : public core::execution::HostObject {
 public:
  // The function-local static declares the host class once, so repeated calls return the same
  // class pointer.
  core::execution::HostClassPtr hostClass() const override {
    static const core::execution::HostClassPtr type =
        core::execution::HostClass::declare("Plain", core::execution::HostClass::Kind::Class);
    return type;
  }
};

// The key of the field `name` of `info`.
FieldKey key(const AggregateInfoPtr& info, const std::string& name) {
  // Returns the first field with that name, so it suits infos whose field names are unique. The
  // key comes from the plan, with whatever owner declared the field, including a parent.
  for (const auto& plan : info->fields()) {
    if (plan.name() == name) return plan.key();
  }
  // Failing here keeps a misspelled name from turning into a key that matches nothing and a
  // confusing result further on.
  throw core::IllegalStateFailure("no field " + name);
}

class RevisionsTest : public ::testing::Test {
 protected:
  // Prepares `object` for the second revision's layout of its aggregate in a
  // transaction of that revision's run, and commits.
  void carry(ObjectValue& object) {
    AggregateInfoPtr target = b.info(object);
    // A fatal assertion leaves this helper but not the calling test, and it is allowed here
    // because carry() returns void.
    ASSERT_NE(target, nullptr);
    // Opened with the second revision's run, so initializers and converters needed for the move
    // have that revision's services.
    Tx::Ptr tx = Tx::open(b.state.get(), b.support);
    try {
      // The object's own type is passed as the target type, so only the layout changes. Messages
      // about the move therefore show the same type on both sides.
      b.support->prepare(*tx, object, target, object.type());
      tx->commit();
    } catch (...) {
      // Closes first, so the next carry() in the same test does not start with a transaction left
      // open by this failure.
      tx->close();
      throw;
    }
    tx->close();
  }

  // Must stand before `b`, whose initializer reads the identities of `a`. Members are destroyed in
  // reverse order, so `a` also outlives `b`.
  Revision a{vesk_migration_revision_a_artifact(), {}};
  Revision b{vesk_migration_revision_b_artifact(), a.prepared().identity().typeIdentities()};
};

TEST_F(RevisionsTest, TheSecondRevisionFindsTheFirstOnesDefinitions) {
  Ref<ObjectValue> item = Ref<ObjectValue>(a.call("item", {Value::integer(3)}).as<ObjectValue>());
  AggregateInfoPtr own = a.info(*item);
  AggregateInfoPtr target = b.info(*item);
  ASSERT_NE(target, nullptr);
  // The two infos describe one aggregate but are separate objects, so comparing pointers is enough
  // to tell whose layout an object has.
  EXPECT_NE(own, target);
  const auto& earlier = a.prepared().identity().typeIdentities();
  for (const auto& [program, identity] : earlier) {
    EXPECT_EQ(b.prepared().identity().id(program), identity) << program.toString();
    // Not every id in the table stands for an aggregate. The second revision has to offer a layout
    // only where the first one has one.
    if (a.prepared().annotations().aggregateInfo(program)) {
      EXPECT_NE(b.prepared().annotations().aggregateInfo(program), nullptr) << program.toString();
    }
  }
}

TEST_F(RevisionsTest, NewFieldsArePreparedAndRetainedOnesKeepTheirCells) {
  Ref<ObjectValue> grown = Ref<ObjectValue>(a.call("grown", {Value::string("four")}).as<ObjectValue>());
  AggregateInfoPtr target = b.info(*grown);
  // Keeps the old view alive across the move, for the comparison of cells and for the final read.
  values::ViewMapPtr before = grown->state().published().view;
  // Looks up the first revision's view with a key taken from the second revision's info. This
  // works because the field's owner has the same identity in both; otherwise no cell would be
  // found.
  values::StateCell* tagCell = before->cell(key(target, "tag"));
  ASSERT_NE(tagCell, nullptr) << "the unchanged parent's field has one key in both revisions";

  carry(*grown);
  values::ViewMapPtr after = grown->state().published().view;
  EXPECT_TRUE(after->schema()->belongsTo(target.get()));
  EXPECT_EQ(after->cell(key(target, "tag")), tagCell) << "a retained field keeps its cell";
  // "four" was stored by the first revision's code, and `label` below is built from it as "four" +
  // "!", so the initializer ran after the retained field was available.
  EXPECT_EQ(after->get(key(target, "tag")).asString().toUtf8(), "four");
  EXPECT_EQ(after->get(key(target, "label")).asString().toUtf8(), "four!")
      << "the initializer reads the retained field";
  // A list exists here although the first revision's call supplied none: the new field was filled
  // during the preparation.
  EXPECT_NE(after->get(key(target, "seen")).as<values::ListValue>(), nullptr);
  EXPECT_EQ(before->get(key(target, "tag")).asString().toUtf8(), "four") << "the old view still reads";
}

TEST_F(RevisionsTest, ChangesNoLayoutCanMakeAloneAreRefused) {
  struct Case {
    const char* function;
    std::vector<Value> arguments;
    std::function<std::string(const ObjectValue&, const AggregateInfoPtr&)> failure;
  };
  // Two kinds of refusal: `bare` gains a field that nothing can fill, and `plain` changes in a way
  // that needs a converter it does not have. The expected text is computed from the object and its
  // target because it contains keys and types from the compiled programs.
  const Case cases[] = {
      {"bare",
       {},
       [](const ObjectValue&, const AggregateInfoPtr& target) {
         return "New field requires an explicit initializer or migration: " + key(target, "required").toString();
       }},
      {"plain",
       {Value::integer(3)},
       [](const ObjectValue& object, const AggregateInfoPtr&) {
         const std::string type = object.type()->toString();
         return "Destructive runtime state migration requires a converter for Plain: " + type + " -> " + type;
       }},
  };
  for (const Case& c : cases) {
    Ref<ObjectValue> object = Ref<ObjectValue>(a.call(c.function, c.arguments).as<ObjectValue>());
    values::ViewMapPtr published = object->state().published().view;
    // Evaluating b.info(*object) beside the failing carry() is harmless: it only looks up the
    // layout by the object's definition, which a refused move leaves as it was.
    EXPECT_EQ(failureText([&] { carry(*object); }), c.failure(*object, b.info(*object))) << c.function;
    EXPECT_EQ(object->state().published().view, published) << c.function << ": the published state stays";
  }
}

TEST_F(RevisionsTest, AnUnchangedEnumVariantIsReMadeUnderTheSecondRevision) {
  Ref<values::EnumValue> red = Ref<values::EnumValue>(a.call("red").as<values::EnumValue>());
  // Kept as a plain pointer, since the identity of the annotations is what tells which revision an
  // enum value belongs to.
  const values::AnnotationRuntime* targets = &b.prepared().annotations();
  EnumMigrationContext context(red, targets);
  // Fatal on purpose: adoptCompatible() below relies on the variant being compatible.
  ASSERT_TRUE(context.compatible());
  // Compatibility alone stages nothing. Until adoptCompatible() or replace() supplies a value,
  // validate() refuses.
  EXPECT_EQ(failureText([&] { context.validate(); }), "Migration has not supplied an enum replacement");
  context.adoptCompatible();
  context.validate();
  const values::EnumValue& adopted = *context.replacement();
  // The adopted value keeps the enum and variant names but points to the second revision's
  // annotations; that link is what the migration replaces.
  EXPECT_EQ(adopted.annotations(), targets);
  EXPECT_EQ(adopted.enumName(), "Color");
  EXPECT_EQ(adopted.variantKey(), "Red");
  EXPECT_EQ(*context.targetType(), *red->type());
}

TEST_F(RevisionsTest, AChangedEnumVariantTakesOnlyAReplacementOfTheSecondRevision) {
  Ref<values::EnumValue> custom = Ref<values::EnumValue>(a.call("custom", {Value::integer(3)}).as<values::EnumValue>());
  const core::ir::CoreTypePtr& integer = core::ir::WellKnownTypes::integerType();
  // Built directly from the value and the target annotations, without a transaction, so what
  // follows tests the context alone.
  EnumMigrationContext context(custom, &b.prepared().annotations());
  EXPECT_FALSE(context.compatible()) << "the payload type changed";
  EXPECT_EQ(context.variant(), "Custom");
  // The payload is read with its type in the first revision, Integer. A wider type is accepted as
  // well, while the cases below show Double being refused.
  EXPECT_EQ(context.readPayload(0, integer).asInteger(), 3);
  EXPECT_EQ(context.readPayload(0, core::ir::WellKnownTypes::dynamicType()).asInteger(), 3) << "a wider type";

  // The same variant with the number 3 from both revisions: Integer under the first, Long under
  // the second. The pair separates a wrong schema from a wrong variant.
  const Value underA = a.call("custom", {Value::integer(3)});
  const Value underB = b.call("custom", {Value::longValue(3)});
  const Value red = b.call("red");
  struct Case {
    const char* name;
    std::function<void()> step;
    const char* failure;
  };
  // The steps share one context. A refused step leaves it active and without a replacement, so the
  // rows do not depend on their order.
  const Case cases[] = {
      {"an index past the payload", [&] { context.readPayload(1, integer); },
       "Migration source enum payload index is outside its schema: 1"},
      {"a narrower type", [&] { context.readPayload(0, core::ir::WellKnownTypes::doubleType()); },
       "Migration source enum payload type does not match: 0"},
      {"a field read", [&] { context.read(values::FieldKey(custom->definition(), "value"), integer); },
       "An enum migration uses indexed payload reads"},
      {"a field write", [&] { context.write(values::FieldKey(custom->definition(), "value"), integer, red); },
       "An enum migration requires a replacement representation"},
      {"a value of the first revision", [&] { context.replace(underA); },
       "Migration replacement must use the candidate enum schema"},
      {"another kind of value", [&] { context.replace(Value::integer(3)); },
       "Migration replacement must be the same nominal enum"},
  };
  for (const Case& c : cases) EXPECT_EQ(failureText(c.step), c.failure) << c.name;
  // Checked after all rows: neither of the two refused replacements may stay staged, or validate()
  // could accept it later.
  EXPECT_EQ(context.replacement(), nullptr) << "nothing refused is staged";

  // Accepted because it was made by the second revision; its payload is therefore already a Long.
  context.replace(underB);
  context.validate();
  EXPECT_EQ(context.replacement()->field(0).asLong(), 3);
  EXPECT_EQ(context.variant(), "Custom");
  // After closing, questions and replacements fail alike, even with `red`, which is a value of the
  // second revision.
  context.close();
  EXPECT_EQ(failureText([&] { context.variant(); }), "Migration state is no longer active");
  EXPECT_EQ(failureText([&] { context.replace(red); }), "Migration state is no longer active");
}

TEST_F(RevisionsTest, RetainedEnumValuesAreCarriedOverByVariantOrRefused) {
  const Value red = a.call("red");
  const Value current = b.call("red");
  const Value custom = a.call("custom", {Value::integer(3)});
  const values::RunServices& run = *b.state;

  // Red is unchanged between the revisions, so it is re-made without a converter.
  const Value adopted = MigrationPolicy::migrateValue(red, run);
  // Compares the enum objects behind the values: a value of the first revision must come back as a
  // new object, not be relabelled in place.
  ASSERT_NE(adopted.as<values::EnumValue>(), red.as<values::EnumValue>());
  EXPECT_EQ(adopted.as<values::EnumValue>()->annotations(), &b.prepared().annotations());
  EXPECT_EQ(adopted.as<values::EnumValue>()->variantKey(), "Red");
  EXPECT_EQ(MigrationPolicy::migrateValue(current, run).as<values::EnumValue>(), current.as<values::EnumValue>())
      << "a value of the current program stays itself";
  // An absent value has no enum to convert and passes through as absent.
  EXPECT_TRUE(MigrationPolicy::migrateValue(Value(), run).isAbsent());
  // Custom changed its payload type, so it cannot be adopted as it is. The message prints the
  // value with its payload, here 3.
  EXPECT_EQ(failureText([&] { MigrationPolicy::migrateValue(custom, run); }),
            "Retained enum requires an explicit state converter: Color.Custom(3)")
      << "Color declares no converter in either revision";
}

// The migration state of a converter over an object moving from the first
// revision's layout to the second's, and the operations a converter calls.
class MigrationStateTest : public RevisionsTest {
 protected:
  // Sets up one object halfway through its move: the transaction is open and the context exists,
  // but no converter has run. The order matters, since the context needs the transaction, the
  // handle the context, and the guest value the handle.
  void SetUp() override {
    item = Ref<ObjectValue>(a.call("item", {Value::integer(3)}).as<ObjectValue>());
    tx = Tx::open(b.state.get(), b.support);
    // The context belongs to the migration machinery; the pointer is good while the transaction is
    // open, which TearDown ends.
    context = &b.support->migrate(*tx, *item, b.info(*item), item->type());
    handle = std::make_shared<MigrationPolicy::Handle>(*context);
    // Wraps the handle in an opaque guest value, the form in which a converter's code receives its
    // migration state.
    state = Value(values::makeRef<values::OpaqueValue>(Value(), item->type(), handle, "MigrationState", nullptr));
  }
  // Closes without a commit, so whatever a test stages on the item is discarded.
  void TearDown() override { tx->close(); }

  // Puts the migration state in front of the operation's own arguments. The vector is taken by
  // value because of this insertion.
  Value run(core::abi::IntrinsicId id, std::vector<Value> arguments,
            const core::ir::CoreTypePtr& type = core::ir::WellKnownTypes::dynamicType()) const {
    arguments.insert(arguments.begin(), state);
    return call(id, arguments, type);
  }
  // Passes the arguments exactly as given, so a test can put something other than a migration
  // state in first place.
  Value call(core::abi::IntrinsicId id, const std::vector<Value>& arguments,
             const core::ir::CoreTypePtr& type = core::ir::WellKnownTypes::dynamicType()) const {
    return MigrationIntrinsicDispatcher::resolve(id)->execute(Value(), arguments, type, nullptr, b.state.get());
  }

  Ref<ObjectValue> item;
  Tx::Ptr tx;
  ObjectMigrationContext* context = nullptr;
  std::shared_ptr<MigrationPolicy::Handle> handle;
  Value state;
};

using Id = core::abi::IntrinsicId;

TEST_F(MigrationStateTest, OperationsRouteToTheContextByFieldName) {
  // `contains` answers false for an unknown name, whereas read, remove and copy below treat the
  // same name as a failure.
  EXPECT_TRUE(run(Id::STATE_MIGRATION_CONTAINS, {Value::string("count")}).asBoolean());
  EXPECT_FALSE(run(Id::STATE_MIGRATION_CONTAINS, {Value::string("missing")}).asBoolean());
  EXPECT_EQ(
      run(Id::STATE_MIGRATION_READ, {Value::string("count")}, core::ir::WellKnownTypes::integerType()).asInteger(), 3);
  EXPECT_TRUE(run(Id::STATE_MIGRATION_VARIANT, {}).isNull()) << "an object has no variant";

  // The reflected type has to stay tied to the first revision, because the converter is looking at
  // the object as it was before the update.
  const Value type = run(Id::STATE_MIGRATION_TYPE, {});
  const auto* reflected = type.as<values::ClassValue>();
  ASSERT_NE(reflected, nullptr);
  EXPECT_EQ(*reflected->reflectedType(), *item->type());
  // Fatal, since the next lines dereference the optional binding.
  ASSERT_TRUE(reflected->binding().has_value());
  EXPECT_TRUE(reflected->binding()->frozen());
  EXPECT_EQ(reflected->binding()->annotations(), &a.prepared().annotations()) << "the previous declarations";

  struct Case {
    const char* name;
    Id id;
    std::vector<Value> arguments;
    std::string failure;
  };
  // Taken from the second revision's info, because the refusal names a target field.
  const std::string count = key(b.info(*item), "count").toString();
  // The rows try a missing name in each position. The last one uses existing names, but `count`
  // changed its type, so the old Integer does not fit the new field.
  const Case cases[] = {
      {"read", Id::STATE_MIGRATION_READ, {Value::string("missing")}, "Migration source field is absent: missing"},
      {"remove", Id::STATE_MIGRATION_REMOVE, {Value::string("missing")}, "Migration source field is absent: missing"},
      {"transfer from",
       Id::STATE_MIGRATION_COPY,
       {Value::string("missing"), Value::string("count")},
       "Migration source field is absent: missing"},
      {"transfer to",
       Id::STATE_MIGRATION_COPY,
       {Value::string("count"), Value::string("missing")},
       "Migration target field is absent: missing"},
      {"a name of none", Id::STATE_MIGRATION_READ, {Value::null()}, "Migration source field is absent: null"},
      {"transfer to a retyped field",
       Id::STATE_MIGRATION_COPY,
       {Value::string("count"), Value::string("count")},
       "migration target field value does not match: " + count},
  };
  for (const Case& c : cases) EXPECT_EQ(failureText([&] { run(c.id, c.arguments); }), c.failure) << c.name;
  EXPECT_TRUE(context->written().empty()) << "a refused transfer writes nothing";
  // Also covers the successful read of `count` above: reading a field does not by itself count as
  // consuming it.
  EXPECT_TRUE(context->consumed().empty());

  // A write goes through the target field's descriptor, typed as declared.
  const Value countField = Value(b.prepared().annotations().field(context->targetType(), key(b.info(*item), "count")));
  // The right descriptor with an Integer is still refused: the target field holds a string in the
  // second revision, as the accepted "#3" below shows.
  EXPECT_EQ(failureText([&] {
              run(Id::STATE_MIGRATION_WRITE, {countField, Value::integer(3)});
            }),
            "migration target field value does not match: " + count);
  run(Id::STATE_MIGRATION_WRITE, {countField, Value::string("#3")});
  // The staged value is visible in the context's target view at once, before any commit.
  EXPECT_EQ(context->targetView()->get(key(b.info(*item), "count")).asString().toUtf8(), "#3");
  // Source and target names are equal here, and the copy is accepted because `tag` did not change
  // its type, unlike `count`.
  run(Id::STATE_MIGRATION_COPY, {Value::string("tag"), Value::string("tag")});
  run(Id::STATE_MIGRATION_REMOVE, {Value::string("note")});
  // The two keys are `count` from the write and `tag` from the copy; the refused attempts before
  // them left no trace.
  EXPECT_EQ(context->written().keys().size(), 2u);
  // One key after a read, a copy and a removal, so neither reading nor copying a retained field
  // adds to this list.
  EXPECT_EQ(context->consumed().keys().size(), 1u);
}

TEST_F(MigrationStateTest, OnlyALiveMigrationStateIsAccepted) {
  // Has the same opaque shape as a real migration state but wraps another host object, so the
  // check must look at the kind of host object inside.
  const Value other(
      values::makeRef<values::OpaqueValue>(Value(), item->type(), std::make_shared<PlainHost>(), "Other", nullptr));
  for (const Value& argument : {Value::null(), Value::integer(1), other}) {
    EXPECT_EQ(failureText([&] {
                call(Id::STATE_MIGRATION_CONTAINS, {argument, Value::string("count")});
              }),
              "Migration operation requires an active migration state");
  }
  // Closes the handle directly; the context and the transaction stay open, so the refusals below
  // come from the handle.
  handle->close();
  // Goes through the whole list of served operations. Each gets the same two strings whatever it
  // expects, which works because the closed state is reported before the arguments matter.
  for (Id id : MigrationIntrinsicDispatcher::kServed) {
    EXPECT_EQ(failureText([&] {
                run(id, {Value::string("count"), Value::string("count")});
              }),
              "Migration state is no longer active")
        << core::abi::enumName(id);
  }
}

// Values the first revision's code still holds, carried to the second
// revision's types in one of its transactions.
class RetainedValuesTest : public RevisionsTest {
 protected:
  void SetUp() override { tx = Tx::open(b.state.get(), b.support); }
  // One test commits and closes the transaction itself, hence the check before closing.
  void TearDown() override {
    if (!tx->closed()) tx->close();
  }

  // Each call uses a new RetainedValues, so whatever remembers that a value was already moved has
  // to live beyond it, in the transaction or the support. The tests rely on this when they carry
  // the same value twice.
  Value carry(const Value& value, const core::ir::CoreTypePtr& target = core::ir::WellKnownTypes::dynamicType()) {
    return RetainedValues(*tx, *b.support).transform(value, target);
  }
  // Names a built-in type with its type arguments, so the containers can be declared over types of
  // the first revision.
  static core::ir::CoreTypePtr builtin(const char* name, std::vector<core::ir::CoreTypePtr> arguments) {
    return values::builtinDeclared(name, std::move(arguments), core::ir::CoreValueCategory::IDENTITY);
  }
  // Fills a list or deque directly through its storage, without running guest code. The elements
  // are moved out of the vector, which is a private copy.
  template <class C>
  static Value container(const core::ir::CoreTypePtr& type, std::vector<Value> elements) {
    auto made = values::makeRef<C>(type);
    for (Value& element : elements) made->write().push_back(std::move(element));
    return Value(made);
  }

  Tx::Ptr tx;
};

TEST_F(RetainedValuesTest, ContainersAreRebuiltAndTheirElementsMovedOnce) {
  const Value grown = a.call("grown", {Value::string("kept")});
  const Value point = a.call("point", {Value::integer(1)});
  const core::ir::CoreTypePtr grownType = grown.as<ObjectValue>()->type();
  const core::ir::CoreTypePtr pointType = point.as<ObjectValue>()->type();

  // The same instance appears twice, so the test can see that both positions of the new list still
  // refer to one object.
  const Value list = container<values::ListValue>(builtin("std.core.List", {grownType}), {grown, grown});
  const Value deque = container<values::DequeValue>(builtin("std.core.Deque", {grownType}), {grown});
  const Value pair = Value(values::newPair(builtin("std.core.Pair", {grownType, pointType}), grown, point));
  auto map = values::makeRef<values::MapValue>(builtin("std.core.Map", {pointType, grownType}));
  // A value object serves as the key. It is copied when carried, so the map has to be rebuilt with
  // the copy as its key.
  map->write().put(point, grown);
  auto set = values::makeRef<values::SetValue>(builtin("std.core.Set", {pointType}));
  set->write().add(point);
  const Value closure = a.call("reader", {grown});

  // The target is the dynamic type, so the container's own declared type does not have to match
  // anything here.
  const Value carriedList = carry(list);
  const auto& elements = carriedList.as<values::ListValue>()->view();
  ASSERT_NE(carriedList.as<values::ListValue>(), list.as<values::ListValue>()) << "a new list";
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_TRUE(elements[0].sameInstance(grown)) << "a class instance keeps its identity";
  EXPECT_TRUE(elements[1].sameInstance(grown)) << "a value reached twice is moved once";
  // The object is already laid out anew inside the open transaction, although nothing has been
  // published yet.
  EXPECT_TRUE(grown.as<ObjectValue>()->cells()->schema()->belongsTo(b.info(*grown.as<ObjectValue>()).get()))
      << "the object is laid out for the second revision";

  // Value objects have no identity to preserve, so they are copied rather than moved in place, in
  // contrast to `grown`, which stays the same instance.
  const Value carriedPoint = carry(point);
  EXPECT_FALSE(carriedPoint.sameInstance(point)) << "a value object is copied";
  EXPECT_TRUE(carry(point).sameInstance(carriedPoint)) << "and copied once";

  const Value carriedPair = carry(pair);
  EXPECT_NE(carriedPair.as<values::PairValue>(), pair.as<values::PairValue>());
  EXPECT_TRUE(values::pairFirst(*carriedPair.as<values::PairValue>()).sameInstance(grown));
  // The pair holds the very copy made by the earlier carry(point), so sharing survives across
  // separate calls in one transaction.
  EXPECT_TRUE(values::pairSecond(*carriedPair.as<values::PairValue>()).sameInstance(carriedPoint));

  const Value carriedMap = carry(Value(map));
  ASSERT_NE(carriedMap.as<values::MapValue>(), map.get());
  EXPECT_TRUE(carriedMap.as<values::MapValue>()->view().containsKey(carriedPoint));
  EXPECT_EQ(carry(Value(set)).as<values::SetValue>()->view().size(), 1u);
  EXPECT_EQ(carry(deque).as<values::DequeValue>()->view().front().as<ObjectValue>(), grown.as<ObjectValue>());
  EXPECT_TRUE(carry(closure).sameInstance(closure)) << "a closure and what it captured stay";

  // Committed and closed by the test itself, because the last check reads the published state.
  tx->commit();
  tx->close();
  // `label` did not exist in the first revision. Its initializer appends "!" to the tag, so "kept"
  // gives "kept!".
  EXPECT_EQ(grown.as<ObjectValue>()
                ->state()
                .published()
                .view->get(key(b.info(*grown.as<ObjectValue>()), "label"))
                .asString()
                .toUtf8(),
            "kept!")
      << "the commit publishes the new layout";
}

TEST_F(RetainedValuesTest, ValuesTheirTargetsCannotHoldAreRefused) {
  const core::ir::CoreTypePtr pointType = a.call("point", {Value::integer(1)}).as<ObjectValue>()->type();
  // Null is acceptable for the dynamic target but not for the point type below, so the decision
  // depends on the target type and not on the value alone.
  EXPECT_TRUE(carry(Value::null()).isNull()) << "the dynamic type holds null";
  EXPECT_TRUE(carry(Value()).isAbsent());
  EXPECT_EQ(failureText([&] { carry(Value::null(), pointType); }),
            "State update cannot bind retained value to target type: " + pointType->toString());
  // An Integer is no point, and no conversion is attempted; the refusal has the same wording as
  // the one for null.
  EXPECT_EQ(failureText([&] { carry(Value::integer(3), pointType); }),
            "State update cannot bind retained value to target type: " + pointType->toString());

  // Codes that differ in the first revision and meet once their converter
  // drops the field that told them apart.
  const Value first = a.call("code", {Value::integer(1), Value::integer(1)});
  // The second argument differs, 1 against 2, so the first revision treats the two codes as
  // separate keys.
  const Value second = a.call("code", {Value::integer(1), Value::integer(2)});
  const core::ir::CoreTypePtr anyType = core::ir::WellKnownTypes::dynamicType();
  auto map = values::makeRef<values::MapValue>(builtin("std.core.Map", {anyType, anyType}));
  map->write().put(first, Value::integer(1));
  map->write().put(second, Value::integer(2));
  // After conversion both codes are equal, and the map would have to give up one of its entries, 1
  // or 2. The move is refused rather than losing a value silently.
  EXPECT_EQ(failureText([&] { carry(Value(map)); }), "State migration produces duplicate map keys");
  auto set = values::makeRef<values::SetValue>(builtin("std.core.Set", {anyType}));
  set->write().add(first);
  set->write().add(second);
  // The transaction is still usable after the refused map, and a set is held to the same rule
  // although it has no values to lose.
  EXPECT_EQ(failureText([&] { carry(Value(set)); }), "State migration produces duplicate set keys");
}

TEST_F(RetainedValuesTest, AnActiveIteratorOverAnEvolvingTypeHoldsTheUpdateBack) {
  const Value red = a.call("red");
  const core::ir::CoreTypePtr colorType = red.as<values::EnumValue>()->type();
  // Makes an iterator declared over the first revision's Color type from a fixed list of elements.
  auto iterator = [&](std::vector<Value> elements) {
    return Value(values::makeRef<values::NativeIteratorValue>(
        colorType, std::make_unique<testing::SnapshotIterator>(std::move(elements))));
  };
  // One element is still to come, and its type changes between the revisions, so code using this
  // iterator would meet a value of the old type after the update.
  const Value active = iterator({red});
  EXPECT_EQ(failureText([&] {
              tx->include({active, red});
            }),
            "State update awaits an active iterator with an evolving element contract");
  // The refusal covers the whole batch: `red` was acceptable by itself but is not retained either.
  EXPECT_TRUE(tx->retained().empty());

  const Value exhausted = iterator({});
  // Confirms that the iterator has nothing left to hand out, the condition under which it no
  // longer holds the update back.
  EXPECT_FALSE(exhausted.as<values::NativeIteratorValue>()->hasNext());
  tx->include({exhausted, red});
  EXPECT_EQ(tx->retained().size(), 2u) << "an exhausted iterator does not block the update";
  const Value point = a.call("point", {Value::integer(1)});
  // Adds one value to the two already retained, so the count shows that include() accumulates over
  // calls.
  tx->include({iterator({point})});
  EXPECT_EQ(tx->retained().size(), 3u) << "an iterator over an unchanged type does not either";
}

// The second revision's Item converts as the note of the first revision's
// item asks: every way a converter can end, through the guest's
// MigrationState.
TEST_F(RevisionsTest, ConvertersRunThroughTheirMigrationState) {
  // One keeper object is shared by the rows, so a migration state that a converter stores in it
  // can still be reached after the loop.
  const Value keeper = a.call("keeper");
  struct Case {
    const char* note;
    std::function<std::string(const AggregateInfoPtr& target)> failure;
  };
  // A null function marks a row that must succeed. The others compute the expected message from
  // the target, since two of them contain a field key.
  const Case cases[] = {
      {"n", nullptr},
      {"keep", nullptr},
      {"throw", [](const AggregateInfoPtr&) { return std::string("the converter refuses"); }},
      {"nothing",
       [](const AggregateInfoPtr& target) {
         return "New field requires an explicit initializer or migration: " + key(target, "count").toString();
       }},
      {"retained",
       [](const AggregateInfoPtr& target) {
         return "migration cannot remove a retained target field: " + key(target, "tag").toString();
       }},
      {"foreign",
       [](const AggregateInfoPtr&) { return std::string("Object replacement must preserve its nominal declaration"); }},
  };
  for (const Case& c : cases) {
    // Each row converts its own item with count 3; the note tells the second revision's converter
    // which way to end.
    Ref<ObjectValue> item =
        Ref<ObjectValue>(a.call("noted", {Value::integer(3), Value::string(c.note), keeper}).as<ObjectValue>());
    const AggregateInfoPtr target = b.info(*item);
    values::ViewMapPtr published = item->state().published().view;
    // Tests whether a function is present at all, which separates the rows expected to fail from
    // those expected to commit.
    if (c.failure) {
      EXPECT_EQ(failureText([&] { carry(*item); }), c.failure(target)) << c.note;
      // A converter that throws and one that stages something invalid end alike: the item keeps
      // the very view it had before.
      EXPECT_EQ(item->state().published().view, published) << c.note << ": the previous state stays";
      continue;
    }
    carry(*item);
    values::ViewMapPtr after = item->state().published().view;
    EXPECT_TRUE(after->schema()->belongsTo(target.get())) << c.note;
    // The converter turned the Integer 3 into the string "#3", and `tag` no longer has its plain
    // old value, so both come from the conversion and not from retained cells.
    EXPECT_EQ(after->get(key(target, "count")).asString().toUtf8(), "#3") << c.note;
    EXPECT_EQ(after->get(key(target, "tag")).asString().toUtf8(), "tag3+") << c.note << ": the replacement's fields";
  }
  // Runs the second revision's code on the keeper after the conversions are over. Holding on to
  // the state is possible, but using it is refused.
  EXPECT_EQ(failureText([&] { b.call("useKept", {keeper}); }), "Migration state is no longer active")
      << "a state kept past its converter";
}

TEST_F(RevisionsTest, EnumConvertersStageTheReplacement) {
  const values::RunServices& run = *b.state;
  // This enum does declare a converter, unlike Color, so a changed variant can be carried over:
  // the payload 5 becomes the string "Dark5".
  const Value dark = MigrationPolicy::migrateValue(a.call("dark", {Value::integer(5)}), run);
  ASSERT_NE(dark.as<values::EnumValue>(), nullptr);
  // The replacement belongs to the second revision, as a directly adopted variant does.
  EXPECT_EQ(dark.as<values::EnumValue>()->annotations(), &b.prepared().annotations());
  EXPECT_EQ(dark.as<values::EnumValue>()->field(0).asString().toUtf8(), "Dark5");
  // For the payload 0 the conversion ends without a replacement. The result is a refusal and not
  // the old value, which would still belong to the first revision.
  EXPECT_EQ(failureText([&] { MigrationPolicy::migrateValue(a.call("dark", {Value::integer(0)}), run); }),
            "Migration has not supplied an enum replacement");
}

}  // namespace
}  // namespace vesk::interpreter::migration::revisions_test
