// The collection operations against live state: staging in state
// transactions, observers of mutated containers, and iterators over
// collections that change while they walk.

#include <functional>
#include <string>
#include <vector>

#include "runtime/interpreter/intrinsics/tests/collection_test_support.hpp"
#include "runtime/values/state/observations.hpp"

namespace vesk::interpreter {
namespace {

using namespace collection_testing;
using I = IntrinsicId;
using Tx = values::RuntimeStateTransaction;
using values::ListValue;

// Runs the collection operations while something else depends on the collection: subscribed
// observers, open state transactions or iterators in mid-walk. A mutation calls `begin` on the
// container's observers and keeps the completion each returns; it runs after the change or, inside
// transactions, after the outermost commit. The test observers write both moments and the size
// they see into one log, so a single string shows order and visibility together. Transactions are
// closed in either case, and closing one without a commit drops what it staged.
class CollectionStateTest : public CollectionTest {};

// Writes the log entry "<name>:begin[<size>]" when a mutation starts and
// "<name>:done[<size>]" when its completion runs, with the receiver's size
// as the thread then sees it.
class SizeLoggingObserver final : public values::ValueObserver {
 public:
  // The log is borrowed: the string must outlive the observer and the completions it has handed
  // out.
  SizeLoggingObserver(std::string& log, std::string name, Value watched)
      : log_(&log), name_(std::move(name)), watched_(std::move(watched)) {}
  // The returned completion captures `this` without holding a reference, so the observer must
  // still exist when it runs, which may be as late as an outer commit. `Observed` keeps its
  // observers for the whole case.
  values::ObservationCompletion begin() override {
    note("begin");
    return [this] {
      note("done");
      // The failure is thrown after the log entry, so the log shows that the completion ran even
      // when it fails.
      if (failCompletion) throw core::IllegalStateFailure(name_ + " completion failed");
    };
  }
  // The observer holds the container it is subscribed to, so it reports that reference as a child
  // and gives it up in `dropChildren`.
  void forEachChild(const values::ChildVisitor& visit) const override { values::visitValue(watched_, visit); }
  void dropChildren() override { watched_ = Value(); }
  bool failCompletion = false;

 private:
  void note(const char* what) { *log_ += name_ + ":" + what + "[" + std::to_string(values::size(watched_)) + "];"; }
  std::string* log_;
  std::string name_;
  Value watched_;
};

// A container with observers subscribed for the length of one case; each
// observer logs the container's size (it holds the container, and the
// subscriptions are undone at the end, so no cycle outlives the case).
struct Observed {
  explicit Observed(Value container, std::vector<std::string> names = {"a"}) : receiver(std::move(container)) {
    for (const auto& name : names) {
      auto observer = values::makeRef<SizeLoggingObserver>(log, name, receiver);
      observers.push_back(observer);
      // The static cast isn't checked at run time, so only container values may be passed to
      // `Observed`.
      handles.push_back(values::ValueObservations::subscribe(
          values::Ref<values::ContainerValue>(static_cast<values::ContainerValue*>(receiver.heap())), observer));
    }
  }
  ~Observed() {
    for (const auto& handle : handles) handle.run();
  }

  Value receiver;
  // The observers keep the address of this string. It is declared before them so that it is
  // destroyed after them, and an `Observed` must not be copied or moved while they are in use.
  std::string log;
  // Kept so that a test can reach an observer after subscribing it, for instance to make its
  // completion fail.
  std::vector<values::Ref<SizeLoggingObserver>> observers;
  std::vector<values::SubscriptionHandle> handles;
};

TEST_F(CollectionStateTest, EveryMutatingOperationNotifiesAfterTheChangeAndReadsNever) {
  struct Case {
    const char* name;
    std::function<Value()> receiver;
    I id;
    std::vector<Value> arguments;
    const char* log;
  };
  auto three = [] { return Value(list({1, 2, 3})); };
  auto deque = [](const char* type) {
    // The result is a factory, so each row mutates its own container. Any name other than Stack or
    // Queue gives a deque of that type name.
    return [type]() -> Value {
      if (std::string(type) == "Stack") return Value(ints<values::StackValue>(type, {1, 2}));
      if (std::string(type) == "Queue") return Value(ints<values::QueueValue>(type, {1, 2}));
      return Value(ints<values::DequeValue>(type, {1, 2}));
    };
  };
  // The sizes tell the two moments apart: an add to three elements logs 3 and then 4. An index
  // write replaces an element, so it logs 3 twice and is still a mutation.
  const Case cases[] = {
      {"list add", three, I::LIST_ADD, {integer(4)}, "a:begin[3];a:done[4];"},
      {"list removeAt", three, I::LIST_REMOVE_AT, {integer(0)}, "a:begin[3];a:done[2];"},
      {"list removeLast", three, I::LIST_REMOVE_LAST, {}, "a:begin[3];a:done[2];"},
      {"list index write", three, I::LIST_INDEX_WRITE, {integer(0), integer(9)}, "a:begin[3];a:done[3];"},
      {"list index read", three, I::LIST_INDEX_READ, {integer(0)}, ""},
      {"list get", three, I::LIST_GET, {integer(0)}, ""},
      {"map put", [] { return Value(map({1})); }, I::MAP_PUT, {integer(2), integer(3)}, "a:begin[1];a:done[2];"},
      {"map index write",
       [] { return Value(map({1})); },
       I::MAP_INDEX_WRITE,
       {integer(2), integer(3)},
       "a:begin[1];a:done[2];"},
      {"map remove", [] { return Value(map({1})); }, I::MAP_REMOVE, {integer(1)}, "a:begin[1];a:done[0];"},
      {"map get", [] { return Value(map({1})); }, I::MAP_GET, {integer(1)}, ""},
      {"array index write",
       [] { return Value(ints<values::ArrayValue>("Array", {1})); },
       I::ARRAY_INDEX_WRITE,
       {integer(0), integer(2)},
       "a:begin[1];a:done[1];"},
      {"deque add first", deque("Deque"), I::DEQUE_ADD_FIRST, {integer(0)}, "a:begin[2];a:done[3];"},
      {"deque peek", deque("Deque"), I::DEQUE_PEEK_LAST, {}, ""},
      {"stack pop", deque("Stack"), I::STACK_POP, {}, "a:begin[2];a:done[1];"},
      {"queue add", deque("Queue"), I::QUEUE_ADD, {integer(3)}, "a:begin[2];a:done[3];"},
      {"set add",
       [] { return call(I::SET_CONSTRUCT, {}, {}, builtin("Set", {integerType()})); },
       I::SET_ADD,
       {integer(1)},
       "a:begin[0];a:done[1];"},
  };
  for (const Case& c : cases) {
    // The container is filled before the observer subscribes, so building it leaves nothing in the
    // log.
    Observed observed(c.receiver());
    call(c.id, observed.receiver, c.arguments);
    EXPECT_EQ(observed.log, c.log) << c.name;
  }
}

TEST_F(CollectionStateTest, ObserversRunAfterTheOutermostCommitAndNeverAfterARollback) {
  for (bool commit : {true, false}) {
    Observed observed(Value(list({1})), {"a"});
    auto outer = Tx::open(nullptr);
    auto inner = Tx::open(nullptr);
    call(I::LIST_ADD, observed.receiver, {integer(2)});
    EXPECT_EQ(form(observed.receiver), "[1, 2]") << "the transaction reads its own staging";
    // An inner commit only passes its changes on to the outer transaction, so the completion of
    // the first add keeps waiting.
    inner->commit();
    inner->close();
    call(I::LIST_ADD, observed.receiver, {integer(3)});
    EXPECT_EQ(observed.log, "a:begin[1];a:begin[2];") << "nothing completes before the outermost commit";
    if (commit) outer->commit();
    outer->close();
    // Both completions run once everything is committed, so each sees the final size: done[3]
    // twice, not done[2] and then done[3]. After a rollback neither runs, though both begins were
    // logged, so an observer can't count on a completion for each `begin`.
    EXPECT_EQ(observed.log, commit ? "a:begin[1];a:begin[2];a:done[3];a:done[3];" : "a:begin[1];a:begin[2];") << commit;
    EXPECT_EQ(form(observed.receiver), commit ? "[1, 2, 3]" : "[1]");
  }
}

TEST_F(CollectionStateTest, AFailedMutationStillCompletesAndCarriesTheCompletionFailure) {
  Observed observed(Value(list({1})));
  observed.observers[0]->failCompletion = true;
  try {
    // `begin` is logged although index 5 is then refused, so the completion is owed even for a
    // mutation that failed. It logs done[1], the unchanged size.
    call(I::LIST_REMOVE_AT, observed.receiver, {integer(5)});
    FAIL() << "removeAt past the end succeeded";
  } catch (const values::VeskGuestException& failure) {
    EXPECT_EQ(failure.message().value_or(""), "index 5 is outside collection size 1");
    // The completion's own failure is attached to the index failure and doesn't replace it. This
    // is an ASSERT because the next line reads element 0.
    ASSERT_EQ(failure.suppressed().size(), 1u);
    EXPECT_EQ(failure.suppressed()[0]->message().value_or(""), "a completion failed");
  }
  EXPECT_EQ(observed.log, "a:begin[1];a:done[1];");
}

TEST_F(CollectionStateTest, TransactionsStageMapAndListChangesUntilTheyCommit) {
  Value m(map({1}));
  Value l(list({1}));
  {
    auto transaction = Tx::open(nullptr);
    call(I::MAP_PUT, m, {integer(1), integer(5)});
    call(I::LIST_ADD, l, {integer(2)});
    EXPECT_EQ(call(I::MAP_GET, m, {integer(1)}).asInteger(), 5);
    EXPECT_EQ(call(I::SIZE, l).asInteger(), 2);
    // There was no commit, so both staged changes vanish: key 1 is back to 10 and the list to [1].
    // While the transaction was open, reads on this thread saw 5 and two elements.
    transaction->close();
  }
  EXPECT_EQ(call(I::MAP_GET, m, {integer(1)}).asInteger(), 10);
  EXPECT_EQ(form(l), "[1]");

  Value copy = values::copy(l);
  auto transaction = Tx::open(nullptr);
  call(I::LIST_ADD, l, {integer(3)});
  // Taken between the staging and the commit, so it has to pick up the staged [1, 3] and not the
  // committed [1].
  Value staged = values::copy(l);
  transaction->commit();
  transaction->close();
  EXPECT_EQ(form(l), "[1, 3]");
  EXPECT_EQ(form(copy), "[1]") << "a copy taken before the transaction keeps its contents";
  EXPECT_EQ(form(staged), "[1, 3]") << "a copy taken inside the transaction keeps the staged contents";
}

TEST_F(CollectionStateTest, IteratorsHandOutCopiesOfEntriesAndElementsInOrder) {
  Value m(map({3, 1, 2}));
  Value iterator = call(I::MAP_ITERATOR, m);
  // A map's iterator is typed by what it hands out, a Pair of the key and value types, and belongs
  // to the identity category.
  EXPECT_TRUE(*values::runtimeType(iterator) ==
              *values::builtinDeclared("std.core.NativeIterator", {builtin("Pair", {integerType(), integerType()})},
                                       core::ir::CoreValueCategory::IDENTITY));
  std::string walk;
  while (call(I::ITERATOR_HAS_NEXT, iterator).asBoolean()) {
    Value entry = call(I::ITERATOR_NEXT, iterator);
    walk += form(entry);
    call(I::PAIR_SECOND_WRITE, entry, {integer(0)});
  }
  EXPECT_EQ(walk, "(3, 30)(1, 10)(2, 20)");
  EXPECT_EQ(form(m), "{3=30, 1=10, 2=20}") << "a handed-out pair is the iterator's own";
  // The loop ended because no element was left, and the iterator must no longer be active from
  // then on.
  EXPECT_FALSE(iterator.as<values::NativeIteratorValue>()->active());

  Value set = call(I::SET_CONSTRUCT, {}, {}, builtin("Set", {integerType()}));
  // The second 5 is refused and doesn't move the first, so the walk gives 5, 4, 6.
  for (int element : {5, 4, 5, 6}) call(I::SET_ADD, set, {integer(element)});
  Value elements = call(I::SET_ITERATOR, set);
  std::string order;
  while (call(I::ITERATOR_HAS_NEXT, elements).asBoolean()) order += form(call(I::ITERATOR_NEXT, elements));
  EXPECT_EQ(order, "546");
}

// In these rows a change in the number of elements ends the walk with a failure, while replacing a
// value in place, by index write or by putting a present key, leaves the iterator usable.
TEST_F(CollectionStateTest, ACollectionChangedUnderAnIteratorFailsItsNextStep) {
  struct Case {
    const char* name;
    std::function<Value()> receiver;
    I iterate;
    std::function<void(const Value&)> change;
    // `failureOf` answers "none" when nothing was thrown. The concurrent modification is a plain
    // Java exception, with no guest code or site.
    const char* failure;
  };
  const Case cases[] = {
      {"list removeAt",
       [] {
         return Value(list({1, 2, 3}));
       },
       I::LIST_ITERATOR, [](const Value& r) { call(I::LIST_REMOVE_AT, r, {integer(0)}); },
       "java.util.ConcurrentModificationException"},
      {"list add",
       [] {
         return Value(list({1, 2, 3}));
       },
       I::LIST_ITERATOR, [](const Value& r) { call(I::LIST_ADD, r, {integer(4)}); },
       "java.util.ConcurrentModificationException"},
      {"list index write",
       [] {
         return Value(list({1, 2, 3}));
       },
       I::LIST_ITERATOR,
       [](const Value& r) {
         call(I::LIST_INDEX_WRITE, r, {integer(2), integer(9)});
       },
       "none"},
      {"map put of a new key",
       [] {
         return Value(map({1, 2}));
       },
       I::MAP_ITERATOR,
       [](const Value& r) {
         call(I::MAP_PUT, r, {integer(3), integer(3)});
       },
       "java.util.ConcurrentModificationException"},
      {"map put of a present key",
       [] {
         return Value(map({1, 2}));
       },
       I::MAP_ITERATOR,
       [](const Value& r) {
         call(I::MAP_PUT, r, {integer(2), integer(3)});
       },
       "none"},
      {"queue remove",
       [] {
         return Value(ints<values::QueueValue>("Queue", {1, 2, 3}));
       },
       I::QUEUE_ITERATOR, [](const Value& r) { call(I::QUEUE_REMOVE, r); },
       "java.util.ConcurrentModificationException"},
  };
  for (const Case& c : cases) {
    Value receiver = c.receiver();
    Value iterator = call(c.iterate, receiver);
    // One step is taken first so that the change meets an iterator already under way. Each
    // receiver has at least two elements, so a failure of the next step can't come from
    // exhaustion.
    call(I::ITERATOR_NEXT, iterator);
    c.change(receiver);
    EXPECT_EQ(failureOf([&] { call(I::ITERATOR_NEXT, iterator); }), c.failure) << c.name;
  }
}

TEST_F(CollectionStateTest, AnIteratorWalksTheContentsItStartedWithWhenATransactionChangesThem) {
  Value l(list({1, 2}));
  Value iterator = call(I::LIST_ITERATOR, l);
  auto transaction = Tx::open(nullptr);
  // The same add outside a transaction makes the iterator's next step fail. Here it is only
  // staged, so the iterator goes on over the contents it started with.
  call(I::LIST_ADD, l, {integer(3)});
  std::string walk;
  while (call(I::ITERATOR_HAS_NEXT, iterator).asBoolean()) walk += form(call(I::ITERATOR_NEXT, iterator));
  EXPECT_EQ(walk, "12") << "the staged element is not seen";
  // The commit comes after the walk has ended, so no step of the iterator follows it.
  transaction->commit();
  transaction->close();
  EXPECT_EQ(form(l), "[1, 2, 3]");
}

}  // namespace
}  // namespace vesk::interpreter
