/*
 * Checks nested runtime state transactions: changes to lists, object cells and configuration maps
 * are staged in the current transaction, handed to the parent by an inner commit, and reach the
 * live state only through the outermost commit. Closing is a separate step that restores the
 * previous transaction and, after a commit, runs the registered actions. The tests open
 * transactions in pairs, commit or skip each level, and compare the live state with the staged
 * one. Fakes for migration contexts, migration support and runs record which calls a transaction
 * makes. Every opened transaction has to be closed before its test ends, since the fixture expects
 * none to be current.
 */
#include "runtime/values/state/state_transaction.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "runtime/values/model/semantics.hpp"
#include "runtime/values/state/collections.hpp"
#include "runtime/values/state/tests/state_test_support.hpp"

namespace vesk::values {
namespace {

using state_testing::anyType;
using state_testing::collection;
using state_testing::failureText;
using state_testing::text;
using Tx = RuntimeStateTransaction;

class StateTransactionTest : public state_testing::StateTest {};

TEST_F(StateTransactionTest, OpenNestsAndCloseRestoresTheSlot) {
  EXPECT_EQ(Tx::current(), nullptr);
  auto outer = Tx::open(nullptr);
  EXPECT_EQ(Tx::current(), outer.get());
  EXPECT_EQ(currentStateTransaction(), outer.get());
  auto inner = Tx::open(nullptr);
  EXPECT_EQ(inner->parent(), outer.get());
  EXPECT_EQ(currentStateTransaction(), inner.get());
  // Closing makes the parent current again, so inner transactions have to be closed before outer
  // ones.
  inner->close();
  EXPECT_EQ(currentStateTransaction(), outer.get());
  inner->close();  // a second close does nothing
  EXPECT_EQ(currentStateTransaction(), outer.get());
  outer->close();
  EXPECT_EQ(currentStateTransaction(), nullptr);
}

// Staging of collection contents through the facades, by what happens to
// the transactions; the live list starts as 1,2.
TEST_F(StateTransactionTest, CollectionContentsReachTheLiveListOnlyThroughTheOutermostCommit) {
  struct Case {
    const char* name;
    bool innerCommits;
    bool outerCommits;
    const char* live;
  };
  // The inner transaction adds 4 on top of the outer one's 1,2,3. Rolling back the inner one loses
  // only the 4. If the outer one rolls back, the 4 is lost as well although the inner one
  // committed, because it had only moved into the outer one's staging.
  const Case cases[] = {
      {"both commit", true, true, "1,2,3,4"},
      {"inner rolls back", false, true, "1,2,3"},
      {"outer rolls back", true, false, "1,2"},
      {"neither commits", false, false, "1,2"},
  };
  for (const Case& c : cases) {
    auto value = collection<ListValue>({1, 2});
    StatefulList list(value);
    // The address is kept to show at the end that a commit fills the existing live buffer instead
    // of putting another in its place.
    const ContentsBuffer* liveObject = &value->storage().liveContents();
    auto outer = Tx::open(nullptr);
    list.add(Value::integer(3));
    // Looks at the live buffer directly, because view() answers the staged contents while a
    // transaction is open.
    EXPECT_EQ(text(static_cast<Buffer<ListContents>*>(&value->storage().liveContents())->contents), "1,2") << c.name;
    auto inner = Tx::open(nullptr);
    EXPECT_EQ(text(value->view()), "1,2,3") << c.name << ": a child reads its parent's staging";
    list.add(Value::integer(4));
    EXPECT_EQ(list.size(), 4) << c.name;
    if (c.innerCommits) inner->commit();
    inner->close();
    EXPECT_EQ(list.size(), c.innerCommits ? 4 : 3) << c.name;
    if (c.outerCommits) outer->commit();
    outer->close();
    EXPECT_EQ(text(value->view()), c.live) << c.name;
    EXPECT_EQ(&value->storage().liveContents(), liveObject) << c.name << ": published in place";
  }
}

// A list holding a list, shared with a copy made before the transaction:
// changing the inner list inside the transaction reaches neither that copy
// nor one made inside it, and each change stays only if the transaction commits.
TEST_F(StateTransactionTest, NestedContentsSharedWithACopyStayApartInsideATransaction) {
  // Goes through owned() so that the container first gets an element of its own; changing a shared
  // element would show up in the copies too.
  auto element = [](Value container) { return container.as<ListValue>()->storage().owned()[0].ref<ListValue>(); };
  for (bool commits : {true, false}) {
    auto outer = collection<ListValue>({});
    StatefulList(outer).add(Value(collection<ListValue>({})));
    Value before = copy(Value(outer));
    auto tx = Tx::open(nullptr);
    Value during = copy(Value(outer));
    StatefulList(element(Value(outer))).add(Value::integer(1));
    StatefulList(element(during)).add(Value::integer(2));
    EXPECT_EQ(textForm(Value(outer)), "[[1]]");
    EXPECT_EQ(textForm(during), "[[2]]");
    EXPECT_EQ(textForm(before), "[[]]");
    if (commits) tx->commit();
    tx->close();
    EXPECT_EQ(textForm(Value(outer)), commits ? "[[1]]" : "[[]]") << commits;
    EXPECT_EQ(textForm(before), "[[]]") << commits;
    // The copy itself was made inside the transaction and survives a rollback, but the 2 added to
    // its element was staged and is dropped, leaving an empty inner list.
    EXPECT_EQ(textForm(during), commits ? "[[2]]" : "[[]]") << commits;
  }
}

TEST_F(StateTransactionTest, WritesCopyOncePerTransactionAndAChildCopiesItsParentsCopy) {
  auto value = collection<ListValue>({1});
  StorageBase& storage = value->storage();
  auto outer = Tx::open(nullptr);
  ContentsBuffer& first = outer->write(storage);
  // The first write makes the staged copy and later ones return the same buffer, so repeated
  // changes in one transaction do not copy again.
  EXPECT_EQ(&outer->write(storage), &first);
  EXPECT_NE(&first, &storage.liveContents());
  static_cast<Buffer<ListContents>&>(first).contents.push_back(Value::integer(2));
  auto inner = Tx::open(nullptr);
  // Reading in the child makes no copy: it answers the parent's buffer, which already holds the 2.
  EXPECT_EQ(&inner->view(storage), &first);
  // Writing in the child copies from the parent's staged buffer, not from the live one, so the new
  // copy starts as 1,2 instead of 1. Changing the parent's buffer directly would make a rollback
  // of the child impossible.
  ContentsBuffer& second = inner->write(storage);
  EXPECT_NE(&second, &first);
  EXPECT_EQ(text(static_cast<Buffer<ListContents>&>(second).contents), "1,2");
  inner->commit();
  inner->close();
  EXPECT_EQ(text(static_cast<Buffer<ListContents>&>(outer->view(storage)).contents), "1,2");
  // Closed without a commit, so the 2 disappears although the inner transaction had committed.
  outer->close();
  EXPECT_EQ(text(value->view()), "1");
}

TEST_F(StateTransactionTest, PublishingOverwritesTheLiveListInPlace) {
  struct Case {
    std::initializer_list<int> live;
    std::initializer_list<int> staged;
    const char* expected;
  };
  // Covers staged contents that are shorter than the live list (5 to 2), longer (2 to 5) and
  // empty, so neither leftover nor missing elements can go unnoticed.
  const Case cases[] = {{{1, 2, 3, 4, 5}, {8, 9}, "8,9"}, {{1, 2}, {5, 6, 7, 8, 9}, "5,6,7,8,9"}, {{1}, {}, ""}};
  for (const Case& c : cases) {
    auto value = collection<ListValue>(c.live);
    const ContentsBuffer* live = &value->storage().liveContents();
    auto tx = Tx::open(nullptr);
    ListContents& staged = value->write();
    staged.clear();
    for (int v : c.staged) staged.push_back(Value::integer(v));
    tx->commit();
    tx->close();
    EXPECT_EQ(text(value->view()), c.expected);
    EXPECT_EQ(&value->storage().liveContents(), live);
  }
}

TEST_F(StateTransactionTest, CommitLeavesAValueCopyThatSharesTheBufferAlone) {
  auto value = collection<ListValue>({1, 2});
  // The copy shares the buffer of the original until one of them changes. Publishing the 7
  // straight into that shared buffer would change the copy too.
  Value copied = copy(Value(value));
  auto tx = Tx::open(nullptr);
  StatefulList(value).set(0, Value::integer(7));
  tx->commit();
  tx->close();
  EXPECT_EQ(text(value->view()), "7,2");
  EXPECT_EQ(text(copied.as<ListValue>()->view()), "1,2");
}

// After-commit actions, registered as A in the outer transaction, B in an
// inner one and C in the outer one after the inner closed.
TEST_F(StateTransactionTest, AfterCommitActionsRunInRegistrationOrderAfterTheOutermostClose) {
  struct Case {
    const char* name;
    bool innerCommits;
    bool outerCommits;
    const char* ran;
  };
  // B belongs to the inner transaction, so an inner rollback removes it and leaves "AC". When the
  // outer one rolls back, B goes too, although the inner one had committed.
  const Case cases[] = {
      {"both commit", true, true, "ABC"},
      {"inner rolls back", false, true, "AC"},
      {"outer rolls back", true, false, ""},
  };
  for (const Case& c : cases) {
    std::string ran;
    auto outer = Tx::open(nullptr);
    afterStateCommit([&] { ran += "A"; });
    auto inner = Tx::open(nullptr);
    afterStateCommit([&] { ran += "B"; });
    if (c.innerCommits) inner->commit();
    inner->close();
    afterStateCommit([&] { ran += "C"; });
    if (c.outerCommits) outer->commit();
    EXPECT_EQ(ran, "") << c.name << ": nothing runs before the close";
    outer->close();
    EXPECT_EQ(ran, c.ran) << c.name;
  }
  std::string outside;
  // With no transaction open there is nothing to wait for, so the action runs at once, within this
  // call.
  afterStateCommit([&] { outside += "now"; });
  EXPECT_EQ(outside, "now");
}

TEST_F(StateTransactionTest, AfterCommitActionsSeeNoTransactionAndWriteLiveState) {
  auto value = collection<ListValue>({1});
  bool sawNone = false;
  auto tx = Tx::open(nullptr);
  afterStateCommit([&] {
    sawNone = Tx::current() == nullptr && currentStateTransaction() == nullptr;
    // The slot is already empty when actions run, so this addition goes straight to the live list
    // and needs no further commit.
    StatefulList(value).add(Value::integer(2));
  });
  tx->commit();
  tx->close();
  EXPECT_TRUE(sawNone);
  EXPECT_EQ(text(value->view()), "1,2");
}

TEST_F(StateTransactionTest, AFailingActionStopsTheRestAndPropagatesFromClose) {
  auto value = collection<ListValue>({1});
  std::string ran;
  auto tx = Tx::open(nullptr);
  StatefulList(value).add(Value::integer(2));
  afterStateCommit([&] { ran += "A"; });
  afterStateCommit([&] { throw core::IllegalStateFailure("action failed"); });
  afterStateCommit([&] { ran += "C"; });
  tx->commit();
  // The failure comes out of close, not out of commit, because that is where the actions run. A
  // has run by then, and C is skipped.
  EXPECT_EQ(failureText([&] { tx->close(); }), "java.lang.IllegalStateException: action failed");
  EXPECT_EQ(ran, "A");
  EXPECT_EQ(text(value->view()), "1,2") << "the committed state stays committed";
  // The failed close still counts as a close: calling it again neither repeats the actions nor
  // throws the failure again.
  EXPECT_NO_THROW(tx->close());
}

// A standalone state with two integer fields for the cell tests.
struct Fields {
  AggregateInfoPtr info;
  Ref<RuntimeObjectState> state;
  FieldKey a;
  FieldKey b;
};

// One repeated byte makes the id, so equal seeds give equal ids. Layout and keys in fields() both
// use 7, while the wider layout of the migration tests uses 9 and is thus another definition.
core::ids::DefinitionId definitionId(std::uint8_t seed) {
  core::ids::ContentHash::Bytes bytes{};
  bytes.fill(seed);
  return core::ids::DefinitionId(core::ids::DefinitionGroupId(core::ids::ContentHash(bytes)), 0);
}

// The position in names becomes the field index, and every field is typed as an integer.
AggregateInfoPtr aggregate(std::uint8_t seed, const std::vector<std::string>& names) {
  std::vector<FieldPlan> plans;
  core::ids::DefinitionOccurrenceId owner(definitionId(seed), 0);
  for (std::size_t i = 0; i < names.size(); ++i) {
    plans.emplace_back(owner, names[i], static_cast<std::int32_t>(i), true, std::vector<values::FieldInterceptorPtr>{},
                       core::ir::WellKnownTypes::integerType(), nullptr);
  }
  return std::make_shared<const AggregateInfo>(definitionId(seed), "Sample", std::move(plans),
                                               std::map<core::ids::DefinitionId, DispatchTargetPtr>{},
                                               std::set<core::ids::DefinitionId>{}, nullptr);
}

Fields fields() {
  AggregateInfoPtr info = aggregate(7, {"a", "b"});
  FieldKey a(definitionId(7), "a");
  FieldKey b(definitionId(7), "b");
  // Only "a" gets a value, so the cell of "b" starts as not present, which the cell test relies
  // on.
  auto state = RuntimeObjectState::create(info, anyType(), {{a, Value::integer(1)}});
  return Fields{info, state, a, b};
}

TEST_F(StateTransactionTest, CellValuesAreStagedPerCellAndHandedToTheParent) {
  Fields f = fields();
  ViewMapPtr view = f.state->published().view;
  // The cells are kept at hand because stored() answers the committed value, whereas the view
  // answers what the current transaction has staged.
  StateCell* cellA = view->cell(f.a);
  StateCell* cellB = view->cell(f.b);
  EXPECT_FALSE(stateCellView(*cellB).present);

  auto outer = Tx::open(nullptr);
  EXPECT_FALSE(outer->cellView(*cellB).present) << "a cell never written answers its committed value";
  view->put(f.a, Value::integer(2));
  EXPECT_EQ(view->get(f.a).asInteger(), 2);
  EXPECT_EQ(cellA->stored().value.asInteger(), 1) << "the cell itself is unchanged";
  auto inner = Tx::open(nullptr);
  EXPECT_EQ(view->get(f.a).asInteger(), 2);
  view->put(f.b, Value::integer(5));
  view->put(f.a, Value::integer(3));
  // Field "a" is now 1 in its cell, 2 in the outer staging and 3 in the inner one. This commit
  // replaces the 2 with the 3 and hands over the 5 for "b"; the cells change only with the outer
  // commit.
  inner->commit();
  inner->close();
  EXPECT_EQ(view->get(f.a).asInteger(), 3);
  EXPECT_TRUE(view->containsKey(f.b));
  EXPECT_FALSE(cellB->stored().present);
  outer->commit();
  outer->close();
  EXPECT_EQ(cellA->stored().value.asInteger(), 3);
  EXPECT_EQ(cellB->stored().value.asInteger(), 5);

  auto dropped = Tx::open(nullptr);
  view->put(f.a, Value::integer(9));
  auto child = Tx::open(nullptr);
  view->put(f.b, Value::integer(9));
  // Moves the 9 for "b" into a parent that is then closed without a commit, so both nines vanish
  // and the committed 3 and 5 show again.
  child->commit();
  child->close();
  dropped->close();
  EXPECT_EQ(view->get(f.a).asInteger(), 3);
  EXPECT_EQ(view->get(f.b).asInteger(), 5);
}

TEST_F(StateTransactionTest, ConfigurationJournalsAreWrittenBackOnlyWhenChanged) {
  FieldKey k1(definitionId(3), "x");
  FieldKey k2(definitionId(3), "y");
  auto filled = [&] {
    ConfigurationMap map;
    map.put(k1, Value::integer(1));
    map.put(k2, Value::integer(2));
    return map;
  };
  struct Case {
    const char* name;
    std::function<void(ConfigurationMap&)> change;
    bool changed;
    std::size_t size;
  };
  const Case cases[] = {
      {"only read", [](ConfigurationMap& m) { (void)m.find(FieldKey(definitionId(3), "x")); }, false, 2},
      {"cleared", [](ConfigurationMap& m) { m.clear(); }, true, 0},
      {"put", [](ConfigurationMap& m) { m.put(FieldKey(definitionId(3), "z"), Value::integer(3)); }, true, 3},
  };
  for (const Case& c : cases) {
    ConfigurationMap live = filled();
    // The address of the stored value serves as the witness: it stays the same if the map was left
    // alone and differs, or is gone, once the map has been written back.
    const Value* before = live.find(k1);
    auto outer = Tx::open(nullptr);
    auto inner = Tx::open(nullptr);
    // Answers the working copy of the current transaction, not the live map. Asking again gives
    // the same copy, so changes made through either reference add up.
    ConfigurationMap& journal = stateStorage(live);
    EXPECT_NE(&journal, &live) << c.name;
    EXPECT_EQ(&stateStorage(live), &journal) << c.name;
    c.change(journal);
    EXPECT_EQ(live.entries().size(), 2u) << c.name;
    inner->commit();
    inner->close();
    // With the inner transaction closed, the same call now answers the outer one's copy, which
    // must already contain the inner change while the live map waits for the outer commit.
    EXPECT_EQ(stateStorage(live).entries().size(), c.size) << c.name << ": the parent's copy has the change";
    outer->commit();
    outer->close();
    EXPECT_EQ(live.entries().size(), c.size) << c.name;
    EXPECT_EQ(live.find(k1) == before, !c.changed) << c.name << ": an unchanged map is not rewritten";
  }
}

// A migration context that records what the transaction does with it.
class RecordingContext final : public ObjectMigration {
 public:
  // Keeps a plain pointer to the state and to the log, so both must outlive the context.
  RecordingContext(RuntimeObjectState& state, ViewMapPtr target, AggregateInfoPtr info, std::string& log,
                   std::string name)
      : state_(&state), target_(std::move(target)), info_(std::move(info)), log_(&log), name_(std::move(name)) {}
  RuntimeObjectState& state() const override { return *state_; }
  const ViewMapPtr& targetView() const override { return target_; }
  const AggregateInfoPtr& targetInfo() const override { return info_; }
  void validateCoverage() override {
    *log_ += "validate " + name_ + ";";
    // Logged before it throws, so a refused validation still shows up in the log.
    if (refuse) throw StateMigrationFailure("coverage refused");
  }
  void close() override { *log_ += "close " + name_ + ";"; }
  // What a converter would use; the transaction never calls it.
  core::ir::CoreTypePtr objectType() const override { return target_->schema()->type(); }
  core::ir::CoreTypePtr targetType() const override { return target_->schema()->type(); }
  Value read(const FieldKey&, const core::ir::CoreTypePtr&) override { return unused(); }
  Value readPayload(std::int32_t, const core::ir::CoreTypePtr&) override { return unused(); }
  void remove(const FieldKey&) override { unused(); }
  void replace(const Value&) override { unused(); }
  const AnnotationRuntime* sourceAnnotations() const override { return nullptr; }
  const AnnotationRuntime* targetAnnotations() const override { return nullptr; }
  std::optional<StateField> sourceField(const std::string&) override { return std::nullopt; }
  std::optional<StateField> targetField(const std::string&) override { return std::nullopt; }
  std::optional<std::string> variant() override { return std::nullopt; }
  void write(const FieldKey&, const core::ir::CoreTypePtr&, const Value&) override { unused(); }
  bool refuse = false;

 private:
  RuntimeObjectState* state_;
  ViewMapPtr target_;
  AggregateInfoPtr info_;
  // Throws from the methods meant for converters, so a transaction that used one of them would
  // fail the test instead of passing unnoticed. The return type lets the methods that answer a
  // Value use it directly.
  static Value unused() { throw core::UnsupportedOperationFailure("not a converter's context"); }
  std::string* log_;
  std::string name_;
};

TEST_F(StateTransactionTest, MigrationsAreHandedUpValidatedAndPublishedAtTheOutermostCommit) {
  Fields f = fields();
  AggregateInfoPtr wider = aggregate(9, {"a", "b", "c"});
  ViewMapPtr published = f.state->published().view;
  std::string log;

  auto outer = Tx::open(nullptr);
  auto inner = Tx::open(nullptr);
  // Builds the view for the wider layout without publishing it. The context added next has to
  // carry this same view, since it is what objectView answers inside the transaction and what
  // becomes the published view in the end.
  ViewMapPtr target = f.state->stageView(wider, anyType());
  inner->addMigration(std::make_shared<RecordingContext>(*f.state, target, wider, log, "child"));
  EXPECT_EQ(inner->objectView(*f.state), target);
  EXPECT_EQ(f.state->visibleView(), target);
  inner->commit();
  inner->close();
  EXPECT_EQ(log, "validate child;") << "a parent takes the contexts over; they stay open";
  EXPECT_EQ(outer->objectView(*f.state), target);
  EXPECT_EQ(outer->contexts().size(), 1u);
  EXPECT_EQ(f.state->published().view, published);
  outer->commit();
  outer->close();
  // Coverage is validated at each commit the context passes through, here twice, but the context
  // is closed once, by the outermost transaction.
  EXPECT_EQ(log, "validate child;validate child;close child;");
  EXPECT_EQ(f.state->published().view, target);
  EXPECT_EQ(f.state->published().info, wider);
}

TEST_F(StateTransactionTest, ARefusedCoverageLeavesTheLiveStateUntouched) {
  Fields f = fields();
  AggregateInfoPtr wider = aggregate(9, {"a", "b", "c"});
  auto value = collection<ListValue>({1});
  ViewMapPtr published = f.state->published().view;
  std::string log;
  auto tx = Tx::open(nullptr);
  StatefulList(value).add(Value::integer(2));
  published->put(f.a, Value::integer(8));
  auto context = std::make_shared<RecordingContext>(*f.state, f.state->stageView(wider, anyType()), wider, log, "c");
  // Two ordinary changes are already staged beside this migration, the 2 in the list and the 8 in
  // the field, to show that one refused context holds back everything in the transaction.
  context->refuse = true;
  tx->addMigration(context);
  std::string ran;
  afterStateCommit([&] { ran = "ran"; });
  // Validation throws before anything is written back. The transaction does not count as
  // committed, so the close that follows drops the staging and the action, but still closes the
  // context.
  EXPECT_EQ(failureText([&] { tx->commit(); }), "java.lang.RuntimeException: coverage refused");
  EXPECT_FALSE(tx->committed());
  tx->close();
  EXPECT_EQ(log, "validate c;close c;");
  EXPECT_EQ(ran, "");
  EXPECT_EQ(text(value->view()), "1");
  EXPECT_EQ(published->get(f.a).asInteger(), 1);
  EXPECT_EQ(f.state->published().view, published);
}

TEST_F(StateTransactionTest, PreparationNeedsTheMigrationSupport) {
  Fields f = fields();
  auto object = ObjectValue::create(f.info, anyType());
  auto tx = Tx::open(nullptr);
  EXPECT_EQ(failureText([&] { tx->prepare(*object, f.info); }),
            "java.lang.IllegalStateException: runtime state migration support is unavailable");
  // An empty list of roots needs no support, so this passes in the same transaction in which
  // prepare fails.
  EXPECT_NO_THROW(tx->include({}));
  tx->close();
}

// A run whose state hands out `opener` (none by default).
class FakeExecution final : public RunServices {
 public:
  explicit FakeExecution(const StateTransactionOpener* opener = nullptr) : opener_(opener) {}
  const AnnotationRuntime* annotations() const noexcept override { return nullptr; }
  // Answers its own address, so two runs that are alive together have different schedulers.
  const void* callbackScheduler() const noexcept override { return this; }
  const StateTransactionOpener* stateTransactions() const noexcept override { return opener_; }

 private:
  const StateTransactionOpener* opener_;
};

TEST_F(StateTransactionTest, PreparedTransactionsServeTheValueModel) {
  RuntimeStateTransactions transactions;
  FakeExecution run(&transactions);
  FakeExecution otherRun(&transactions);
  EXPECT_FALSE(migrating(&run));
  // The transaction opened here stays current after the call returns, so the caller has to commit
  // and close it.
  StateTransactionAccess& opened = prepareState({}, &run);
  EXPECT_EQ(currentStateTransaction(), &opened);
  EXPECT_EQ(opened.execution(), &run);
  EXPECT_FALSE(migrating(&run)) << "plain field preparation does not count";
  auto nested = Tx::open(&run);
  // A queued value is what makes the run count as migrating; an open transaction alone does not.
  nested->queueRetained(Value::integer(1));
  EXPECT_TRUE(migrating(&run)) << "while it carries retained values";
  EXPECT_FALSE(migrating(&otherRun));
  // Closing without a commit discards the queued value. The outer transaction then has nothing to
  // transform, which matters because these transactions were made without migration support.
  nested->close();
  opened.commit();
  opened.close();
  opened.close();
  EXPECT_FALSE(migrating(&run));
  auto plain = Tx::open(nullptr);
  EXPECT_FALSE(migrating(&run)) << "a transaction without an execution";
  plain->close();
}

TEST_F(StateTransactionTest, ARunWithoutAnOpenerHasNoTransactions) {
  FakeExecution bare;
  for (const RunServices* execution :
       {static_cast<const RunServices*>(&bare), static_cast<const RunServices*>(nullptr)}) {
    EXPECT_EQ(failureText([&] { prepareState({}, execution); }),
              "java.lang.IllegalStateException: runtime state transactions are unavailable");
    // The refusal must leave nothing current, or the second round and the fixture's final check
    // would meet a leftover transaction.
    EXPECT_EQ(currentStateTransaction(), nullptr);
  }
}

TEST_F(StateTransactionTest, AForgottenContainerLeavesNoStagingBehind) {
  auto outer = Tx::open(nullptr);
  auto inner = Tx::open(nullptr);
  {
    auto temporary = collection<ListValue>({1});
    StatefulList(temporary).add(Value::integer(2));
    inner->commit();
    inner->close();
    StatefulList(temporary).add(Value::integer(3));
    // The outer staging holds 1,2,3 at this point, the 2 handed over by the inner commit and the 3
    // added afterwards. Forgetting the storage drops all of it, and reads answer the live 1.
    outer->forget(temporary->storage());
    EXPECT_EQ(text(temporary->view()), "1") << "reads fall through to the live contents again";
  }
  // A new list may be placed where the freed one was. Staging still filed under the old storage
  // would then appear here instead of the 7.
  auto fresh = collection<ListValue>({7});
  EXPECT_EQ(text(fresh->view()), "7");
  outer->commit();
  outer->close();
  EXPECT_EQ(text(fresh->view()), "7");
}

TEST_F(StateTransactionTest, ADestroyedContainerIsForgottenByItself) {
  auto outer = Tx::open(nullptr);
  {
    auto temporary = collection<ListValue>({1});
    StatefulList(temporary).add(Value::integer(2));
  }  // freed while the transaction still holds its staged copy
  auto fresh = collection<ListValue>({7});
  EXPECT_EQ(text(fresh->view()), "7");
  // The commit must not try to write the staged 1,2 back into the list that no longer exists.
  outer->commit();
  outer->close();
  EXPECT_EQ(text(fresh->view()), "7");
}

// Migration support that records the calls the transaction makes.
class RecordingSupport final : public StateMigrationSupport {
 public:
  void prepare(RuntimeStateTransaction&, ObjectValue&, const AggregateInfoPtr&) override { log += "prepare;"; }
  void prepareField(RuntimeStateTransaction&, ObjectValue&, const FieldPlan&) override { log += "prepareField;"; }
  // Only queues the roots; the transaction calls transform for them when it commits.
  void include(RuntimeStateTransaction& transaction, const std::vector<Value>& roots) override {
    if (refuseInclude)
      throw StateMigrationPending("State update awaits an active iterator with an evolving element contract");
    for (const Value& root : roots) transaction.queueRetained(root);
  }
  void transform(RuntimeStateTransaction& transaction, const Value& value) override {
    log += "transform " + std::to_string(value.asInteger()) + ";";
    // A value met while transforming is queued and transformed in the same commit.
    if (value.asInteger() == 1) transaction.queueRetained(Value::integer(10));
  }
  std::vector<Value> children(RuntimeStateTransaction&, const Value& value) override {
    log += "children;";
    if (value.isInteger()) return {};
    // Names the value itself as its own child, which forms a cycle, so a walk that does not
    // remember what it has visited would not end.
    return {value, Value::integer(1)};
  }
  std::string log;
  bool refuseInclude = false;
};

class SupportedStateTransactionTest : public StateTransactionTest {
 protected:
  // The three members build on each other in this order, the opener on the support and the run on
  // the opener's address, so their declarations cannot be rearranged.
  std::shared_ptr<RecordingSupport> support = std::make_shared<RecordingSupport>();
  RuntimeStateTransactions transactions{support};
  FakeExecution run{&transactions};
};

TEST_F(SupportedStateTransactionTest, CommitTransformsEveryQueuedValueBeforeWritingBack) {
  auto value = collection<ListValue>({1});
  auto tx = Tx::open(nullptr, support);
  tx->include({Value::integer(1), Value::integer(2)});
  StatefulList(value).add(Value::integer(2));
  tx->commit();
  tx->close();
  // Transforming 1 queues 10 behind the waiting 2, so 10 comes last. The commit has to go on until
  // the queue is empty instead of stopping after the two values it started with.
  EXPECT_EQ(support->log, "transform 1;transform 2;transform 10;");
  EXPECT_EQ(text(value->view()), "1,2");
}

TEST_F(SupportedStateTransactionTest, AFailedInclusionRestoresTheCurrentTransaction) {
  support->refuseInclude = true;
  auto outer = Tx::open(nullptr);
  // Including the root throws after prepareState has opened a transaction of its own. That one has
  // to be closed on the way out, or it would stay current in place of the outer one.
  EXPECT_EQ(failureText([&] { prepareState({Value::integer(1)}, &run); }),
            "java.lang.RuntimeException: State update awaits an active iterator with an evolving element contract");
  EXPECT_EQ(currentStateTransaction(), outer.get());
  outer->close();
}

TEST_F(SupportedStateTransactionTest, TheLayoutCheckPreparesThroughTheSupport) {
  Fields f = fields();
  auto object = ObjectValue::create(f.info, core::ir::WellKnownTypes::integerType());
  auto tx = Tx::open(nullptr, support);
  // Without support this call fails; here it reaches the support exactly once.
  tx->prepare(*object, f.info);
  tx->close();
  EXPECT_EQ(support->log, "prepare;");
}

TEST_F(SupportedStateTransactionTest, CheckingHandlesWalksEachHeapValueOnce) {
  auto list = collection<ListValue>({});
  auto tx = Tx::open(nullptr, support);
  // The caller owns the set and passes it to both calls, so values met in the first one are not
  // walked again in the second.
  std::unordered_set<const HeapValue*> visited;
  tx->checkWritableHandles(Value(list), visited);
  // An absent value adds no entry to the log: the two expected ones come from the list and from
  // its integer child. The integer is no heap value, so the set ends up holding just the list.
  tx->checkWritableHandles(Value(), visited);
  tx->close();
  // The list, then its children: itself (already visited) and an integer.
  EXPECT_EQ(support->log, "children;children;");
  EXPECT_EQ(visited.size(), 1u);
}

// Two runs with their own transactions: each run's transactions use its own
// program's support, and a transaction of one run is not the other's.
TEST_F(SupportedStateTransactionTest, EachRunOpensTransactionsWithItsOwnSupport) {
  auto otherSupport = std::make_shared<RecordingSupport>();
  RuntimeStateTransactions otherTransactions(otherSupport);
  FakeExecution otherRun(&otherTransactions);
  for (auto [execution, name] : {std::pair<const FakeExecution*, const char*>{&run, "run"}, {&otherRun, "other"}}) {
    // The run gets 2 and the other one 3, so each support's log shows which values reached it.
    StateTransactionAccess& opened = prepareState({Value::integer(execution == &run ? 2 : 3)}, execution);
    EXPECT_TRUE(migrating(execution)) << name;
    EXPECT_FALSE(migrating(execution == &run ? &otherRun : &run)) << name;
    opened.commit();
    // Needed before the next round, whose transaction would otherwise be nested in that of the
    // other run.
    opened.close();
  }
  EXPECT_EQ(support->log, "transform 2;");
  EXPECT_EQ(otherSupport->log, "transform 3;");
}

}  // namespace
}  // namespace vesk::values
