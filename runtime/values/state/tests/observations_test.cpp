/*
 * Checks the protocol around changes to containers: observers begin before the change, and the
 * completions they return run after it, or after the outermost commit when a transaction is open.
 * LoggingObserver and observedAdd write into one shared string, so a single comparison shows the
 * order of begin, change and completion. Later tests cover failures at each stage, undoing a
 * subscription, and which containers of a nested value get observers. As observers keep only the
 * address of the string, it has to outlive them.
 */
#include "runtime/values/state/observations.hpp"

#include <gtest/gtest.h>

#include <functional>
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

class ObservationsTest : public state_testing::StateTest {};

// Logs "<name>:begin" when called and "<name>:done" from its completion,
// which may fail as configured.
class LoggingObserver final : public ValueObserver {
 public:
  LoggingObserver(std::string& log, std::string name) : log_(&log), name_(std::move(name)) {}
  ObservationCompletion begin() override {
    *log_ += name_ + ":begin;";
    // Thrown after logging and before a completion exists, so a refusing observer leaves "begin"
    // without a matching "done".
    if (failBegin) throw core::IllegalStateFailure(name_ + " refused");
    // The completion captures the bare this pointer, so the observer must still be alive when it
    // runs, which inside a transaction is as late as the outermost close.
    return [this] {
      *log_ += name_ + ":done;";
      if (completionFailure) completionFailure->raise();
    };
  }
  bool failBegin = false;
  core::FailurePtr completionFailure;

 private:
  std::string* log_;
  std::string name_;
};

Ref<LoggingObserver> observer(std::string& log, const char* name) { return makeRef<LoggingObserver>(log, name); }

// list.add through the observation protocol, logging the moment it runs.
Value observedAdd(const Ref<ListValue>& list, std::string& log, int element) {
  // The log entry is written inside the operation, which places "add" exactly between the begins
  // and the completions. The operation's result is what mutation answers.
  return ValueObservations::mutation(Value(list), [&] {
    log += "add;";
    StatefulList(list).add(Value::integer(element));
    return Value::boolean(true);
  });
}

TEST_F(ObservationsTest, ObserversRunBeforeAndCompletionsAfterTheChange) {
  std::string log;
  auto list = collection<ListValue>({1});
  EXPECT_TRUE(observedAdd(list, log, 2).asBoolean()) << "without observers the operation runs as it is";
  EXPECT_EQ(log, "add;");

  log.clear();
  auto watcher = observer(log, "o");
  ValueObservations::subscribe(Ref<ContainerValue>(list.get()), watcher);
  auto result = ValueObservations::mutation(Value(list), [&] {
    log += "add;";
    StatefulList(list).add(Value::integer(3));
    return Value::integer(1);
  });
  EXPECT_EQ(log, "o:begin;add;o:done;") << "the completion ran after the change, before the result was answered";
  EXPECT_EQ(result.asInteger(), 1);
  EXPECT_EQ(text(list->view()), "1,2,3");
}

TEST_F(ObservationsTest, InsideATransactionCompletionsWaitForTheOutermostCommit) {
  // The expected log contains a "|" that the test adds between the outer commit and the outer
  // close, so it tells apart what happened before the close and during it.
  struct Case {
    const char* name;
    bool innerCommits;
    bool outerCommits;
    const char* log;
  };
  const Case cases[] = {
      {"committed", true, true, "o:begin;add;|o:done;"},
      {"inner rolled back", false, true, "o:begin;add;|"},
      {"outer rolled back", true, false, "o:begin;add;|"},
  };
  for (const Case& c : cases) {
    std::string log;
    auto list = collection<ListValue>({});
    ValueObservations::subscribe(Ref<ContainerValue>(list.get()), observer(log, "o"));
    auto outer = Tx::open(nullptr);
    auto inner = Tx::open(nullptr);
    observedAdd(list, log, 1);
    // If the inner transaction is closed without this commit, the completion registered in it is
    // dropped, even when the outer one commits.
    if (c.innerCommits) inner->commit();
    inner->close();
    if (c.outerCommits) outer->commit();
    log += "|";
    outer->close();
    EXPECT_EQ(log, c.log) << c.name;
  }
}

TEST_F(ObservationsTest, CompletionFailuresAreKeptTogether) {
  struct Case {
    const char* name;
    bool operationFails;
    const char* raised;
    std::size_t suppressed;
  };
  // In the first case one completion failure is thrown and carries the other, giving 1 suppressed.
  // In the second the operation's own failure from reading index 5 of an empty list wins and
  // carries both, giving 2. Either way "second completion" is the last one suppressed.
  const Case cases[] = {
      {"successful mutation, two completions fail", false, "first completion", 1},
      {"failed mutation, two completions fail", true, "Index 5 out of bounds for length 0", 2},
  };
  for (const Case& c : cases) {
    std::string log;
    auto list = collection<ListValue>({});
    auto first = observer(log, "a");
    auto second = observer(log, "b");
    first->completionFailure = std::make_shared<core::IllegalStateFailure>("first completion");
    second->completionFailure = std::make_shared<core::IllegalStateFailure>("second completion");
    ValueObservations::subscribe(Ref<ContainerValue>(list.get()), first);
    ValueObservations::subscribe(Ref<ContainerValue>(list.get()), second);
    try {
      ValueObservations::mutation(Value(list), [&] {
        if (c.operationFails) StatefulList(list).get(5);
        return Value();
      });
      ADD_FAILURE() << c.name << ": no failure";
    } catch (const core::Failure& failure) {
      EXPECT_EQ(failure.messageText(), c.raised) << c.name;
      EXPECT_EQ(failure.suppressed().size(), c.suppressed) << c.name;
      EXPECT_EQ(failure.suppressed().back()->messageText(), "second completion") << c.name;
    }
    EXPECT_EQ(log, "a:begin;b:begin;a:done;b:done;") << c.name << ": every completion ran";
  }
}

TEST_F(ObservationsTest, AHostErrorInACompletionEndsTheCompletions) {
  std::string log;
  auto list = collection<ListValue>({});
  auto first = observer(log, "a");
  // Unlike the ordinary failures in the test above, this one is not collected while the others
  // continue: the observer "b" has begun, but its completion does not run.
  first->completionFailure = std::make_shared<core::OutOfMemoryFailure>("Java heap space");
  ValueObservations::subscribe(Ref<ContainerValue>(list.get()), first);
  ValueObservations::subscribe(Ref<ContainerValue>(list.get()), observer(log, "b"));
  EXPECT_EQ(failureText([&] { observedAdd(list, log, 1); }), "java.lang.OutOfMemoryError: Java heap space");
  EXPECT_EQ(log, "a:begin;b:begin;add;a:done;");
}

TEST_F(ObservationsTest, AFailingObserverStopsTheMutation) {
  std::string log;
  auto list = collection<ListValue>({});
  auto refusing = observer(log, "o");
  refusing->failBegin = true;
  ValueObservations::subscribe(Ref<ContainerValue>(list.get()), refusing);
  EXPECT_EQ(failureText([&] { observedAdd(list, log, 1); }), "java.lang.IllegalStateException: o refused");
  EXPECT_EQ(log, "o:begin;");
  // The refusal came before the operation, so the list is still empty and "add" was not logged.
  EXPECT_EQ(list->view().size(), 0u);
  EXPECT_EQ(failureText([&] { ValueObservations::mutation(Value::integer(1), [] { return Value(); }); }),
            "java.lang.IllegalStateException: observed mutation receiver is not a container");
}

TEST_F(ObservationsTest, SubscribingTwiceNotifiesTwiceAndAHandleUndoesOne) {
  std::string log;
  auto list = collection<ListValue>({});
  auto watcher = observer(log, "o");
  SubscriptionHandle handle = ValueObservations::subscribe(Ref<ContainerValue>(list.get()), watcher);
  ValueObservations::subscribe(Ref<ContainerValue>(list.get()), watcher);
  observedAdd(list, log, 1);
  EXPECT_EQ(log, "o:begin;o:begin;add;o:done;o:done;");
  // Each subscribe call counts on its own even for the same observer. Running one handle removes
  // one of the two entries, so the next addition logs a single begin and done.
  handle.run();
  log.clear();
  observedAdd(list, log, 2);
  EXPECT_EQ(log, "o:begin;add;o:done;");
  EXPECT_EQ(ValueObservations::of(*list)->size(), 1u);
}

TEST_F(ObservationsTest, ACopyOfAnObservedListHasNoObservers) {
  std::string log;
  auto list = collection<ListValue>({1});
  ValueObservations::subscribe(Ref<ContainerValue>(list.get()), observer(log, "o"));
  // The observers belong to the container, not to its contents, so the copy starts without them
  // and changing it leaves the original at "1".
  Value copied = copy(Value(list));
  auto copiedList = copied.ref<ListValue>();
  observedAdd(copiedList, log, 2);
  EXPECT_EQ(log, "add;");
  EXPECT_EQ(text(list->view()), "1");
}

// Copies share nested contents, so observers of a tree must stay with the
// observed containers: subscribing makes the tree's contents its own, and a
// copy of an observed container takes its elements apart at once.
TEST_F(ObservationsTest, ObserversOfNestedListsStayWithTheObservedTree) {
  std::string log;
  auto outer = collection<ListValue>({});
  StatefulList(outer).add(Value(collection<ListValue>({})));
  // Taken before subscribing, so both lists share one buffer and with it the inner list. Without
  // separation, observers put on that inner list would also fire for changes made through the
  // copy.
  Value before = copy(Value(outer));
  ASSERT_TRUE(outer->storage().shared());

  std::vector<SubscriptionHandle> handles;
  ValueObservations::subscribeTree(Value(outer), observer(log, "o"), handles);
  EXPECT_FALSE(outer->storage().shared());
  // Reaches the inner list through owned(), so that a container's element belongs to that
  // container alone before it is changed.
  auto element = [](Value container) { return container.as<ListValue>()->storage().owned()[0].ref<ListValue>(); };
  observedAdd(element(before), log, 1);
  EXPECT_EQ(log, "add;") << "the copy made before keeps the unobserved element";

  Value after = copy(Value(outer));
  EXPECT_FALSE(after.as<ListValue>()->storage().shared());
  observedAdd(element(after), log, 2);
  EXPECT_EQ(log, "add;add;") << "nor does a copy made after observe anything";
  observedAdd(element(Value(outer)), log, 3);
  EXPECT_EQ(log, "add;add;o:begin;add;o:done;");
  EXPECT_EQ(textForm(Value(outer)), "[[3]]");
  EXPECT_EQ(textForm(before), "[[1]]");
  EXPECT_EQ(textForm(after), "[[2]]");
}

// The handle counts include the root. The map gives 3: itself and its two list values, not the
// list used as a key. The set gives only itself, as its element is not visited either. The pair
// gives 3, the list around the map 1 + 3 = 4, and a scalar none.
TEST_F(ObservationsTest, SubscribeTreeReachesContainersButNotKeys) {
  auto key = collection<ListValue>({});
  auto inner1 = collection<ListValue>({});
  auto inner2 = collection<ListValue>({});
  auto map = makeRef<MapValue>(anyType());
  StatefulMap(map).put(Value(key), Value(inner1));
  StatefulMap(map).put(Value::integer(1), Value(inner2));
  auto set = makeRef<SetValue>(anyType());
  StatefulSet(set).add(Value(collection<ListValue>({})));
  auto pair = newPair(anyType(), Value(collection<ListValue>({})), Value(collection<ListValue>({})));
  auto nested = collection<ListValue>({});
  StatefulList(nested).add(Value(map));

  struct Case {
    const char* name;
    Value root;
    std::size_t handles;
  };
  const Case cases[] = {
      {"map of lists", Value(map), 3},
      {"set", Value(set), 1},
      {"pair of two lists", Value(pair), 3},
      {"scalar", Value::integer(4), 0},
      {"list holding the map", Value(nested), 4},
  };
  std::string log;
  for (const Case& c : cases) {
    std::vector<SubscriptionHandle> handles;
    ValueObservations::subscribeTree(c.root, observer(log, c.name), handles);
    EXPECT_EQ(handles.size(), c.handles) << c.name;
  }
  EXPECT_EQ(ValueObservations::of(*key), nullptr) << "map keys are never visited";
  // The map is walked twice, once as a root and once inside the nested list, so its value has two
  // subscriptions. The handles of the first walk were already gone by then, which shows that
  // destroying a handle does not unsubscribe.
  EXPECT_EQ(ValueObservations::of(*inner1)->size(), 2u);
}

}  // namespace
}  // namespace vesk::values
