/*
 * Exercises the stateful list, map, set and deque handles and their cursors, both on live contents
 * and under an open transaction. A handle wraps a counted value, so results are read back through
 * the handle or from the value's own view, which shows staged contents while a transaction is open
 * on the thread. Two kinds of copying matter to the cursors: a transaction's first write stages a
 * private copy while the cursor goes on over the contents it started with, and a live write to a
 * shared buffer clones it, after which the cursor must follow the clone. Transactions opened here
 * are closed within the same test or loop pass, since an open one would stay current on the
 * thread.
 */
#include "runtime/values/state/collections.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <type_traits>

#include "runtime/values/model/semantics.hpp"
#include "runtime/values/state/tests/state_test_support.hpp"

namespace vesk::values {
namespace {

using state_testing::collection;
using state_testing::failureText;
using state_testing::text;
using Tx = RuntimeStateTransaction;

class CollectionsTest : public state_testing::StateTest {};

// Takes the cursor by value, so a temporary such as map.keys() can be passed and a named cursor
// passed in keeps its own copy. A failing step is not caught here; walkRest covers that case.
template <class Cursor>
std::string walk(Cursor cursor) {
  std::vector<Value> seen;
  while (cursor.hasNext()) seen.push_back(cursor.next());
  return text(seen);
}

TEST_F(CollectionsTest, ListOperationsAndTheirIndexFailures) {
  auto value = collection<ListValue>({1, 2});
  StatefulList list(value);
  // set answers the element it replaces. From 1,2 the steps give 5,2, then 5,6,2 by the insertion
  // at index 1, then 5,6,2,7 by the append.
  EXPECT_EQ(list.set(0, Value::integer(5)).asInteger(), 1);
  list.add(1, Value::integer(6));
  list.add(Value::integer(7));
  EXPECT_EQ(text(value->view()), "5,6,2,7");
  EXPECT_EQ(list.remove(2).asInteger(), 2);
  EXPECT_EQ(list.get(2).asInteger(), 7);
  EXPECT_EQ(list.size(), 3);

  struct Case {
    const char* name;
    std::function<void()> call;
    const char* failure;
  };
  // The list is 5,6,7 while these run, so index 3 is the first invalid one for get and set.
  // Insertion reports its failure in a different wording from the other operations, so the two
  // message forms must not be merged.
  const Case cases[] = {
      {"get past the end", [&] { list.get(3); }, "Index 3 out of bounds for length 3"},
      {"get negative", [&] { list.get(-1); }, "Index -1 out of bounds for length 3"},
      {"set past the end", [&] { list.set(3, Value::integer(0)); }, "Index 3 out of bounds for length 3"},
      {"remove past the end", [&] { list.remove(5); }, "Index 5 out of bounds for length 3"},
      {"insert past the end", [&] { list.add(4, Value::integer(0)); }, "Index: 4, Size: 3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failureText(c.call), std::string("java.lang.IndexOutOfBoundsException: ") + c.failure) << c.name;
  }
  // None of the failed calls may have changed the list before throwing.
  EXPECT_EQ(text(value->view()), "5,6,7");
  list.clear();
  EXPECT_TRUE(list.isEmpty());
  // A null reference is refused when the handle is constructed, before any operation is called on
  // it.
  EXPECT_EQ(failureText([] { StatefulList(Ref<ListValue>()); }), "java.lang.NullPointerException: list");
}

TEST_F(CollectionsTest, MapsKeepInsertionOrderAndEntriesReadThroughTheMap) {
  auto value = makeRef<MapValue>(state_testing::anyType());
  StatefulMap map(value);
  // put answers the previous value, or an absent value when the key is new; the second put of key
  // 1 below therefore answers 10.
  EXPECT_TRUE(map.put(Value::integer(1), Value::integer(10)).isAbsent());
  map.put(Value::integer(2), Value::integer(20));
  EXPECT_EQ(map.put(Value::integer(1), Value::integer(11)).asInteger(), 10);
  // Captures the map by reference, so each call lists the keys as they are at that moment,
  // including after the removal further down.
  auto keys = [&] {
    std::vector<Value> out;
    for (const auto& entry : RuntimeCollections::entries(map)) out.push_back(entry.first);
    return text(out);
  };
  EXPECT_EQ(keys(), "1,2") << "an existing key keeps its place";
  EXPECT_TRUE(map.get(Value::integer(3)).isAbsent());
  EXPECT_TRUE(map.remove(Value::integer(3)).isAbsent());

  EXPECT_EQ(walk(map.keys()), "1,2");
  EXPECT_EQ(walk(map.values()), "11,20");

  // Taken before the transaction opens, so it must still hold 20 for key 2 after 21 and 22 have
  // been staged and dropped.
  auto snapshot = RuntimeCollections::entries(map);
  auto tx = Tx::open(nullptr);
  map.put(Value::integer(2), Value::integer(21));
  EntryCursor entries = map.entrySet().iterator();
  entries.next();
  LiveEntry second = entries.next();
  EXPECT_EQ(second.getValue().asInteger(), 21) << "the transaction's value";
  // The entry writes through to the map's visible state. Here that is the transaction's staging,
  // so 22 is seen until the close, and the live value 20 returns because nothing was committed.
  EXPECT_EQ(second.setValue(Value::integer(22)).asInteger(), 21);
  EXPECT_EQ(map.get(Value::integer(2)).asInteger(), 22);
  tx->close();
  EXPECT_EQ(map.get(Value::integer(2)).asInteger(), 20);
  EXPECT_EQ(snapshot.size(), 2u);
  EXPECT_EQ(snapshot[1].second.asInteger(), 20) << "a snapshot does not follow the map";
  EXPECT_TRUE(RuntimeCollections::entries(StatefulMap(makeRef<MapValue>(state_testing::anyType()))).empty());

  // The entry set is a view of the map: removing through its cursor drops key 1 from the map
  // itself, and clearing the set empties the map.
  EntryCursor cursor = map.entrySet().iterator();
  LiveEntry first = cursor.next();
  cursor.remove();
  EXPECT_EQ(keys(), "2");
  EXPECT_EQ(map.entrySet().size(), 1);
  map.entrySet().clear();
  EXPECT_TRUE(map.isEmpty());
  (void)first;
}

TEST_F(CollectionsTest, LiveEntriesCompareKeysAndCurrentValues) {
  auto value = makeRef<MapValue>(state_testing::anyType());
  StatefulMap map(value);
  map.put(Value::integer(1), Value::integer(5));
  // Two separate cursors yield two distinct entry objects, so the equality below rests on key and
  // value rather than on identity.
  LiveEntry a = map.entrySet().iterator().next();
  LiveEntry b = map.entrySet().iterator().next();
  EXPECT_TRUE(a == b);
  EXPECT_EQ(a.hashCode(), hash(Value::integer(1)) ^ hash(Value::integer(5)));
  map.remove(Value::integer(1));
  // The entry looks its value up again after the removal and finds none. With 0 as the value's
  // part, the exclusive or leaves just the key's hash.
  EXPECT_EQ(a.hashCode(), hash(Value::integer(1))) << "an absent value hashes as 0";
}

// A NaN key is never found by a lookup, yet a cursor reaches each entry's
// own value, and writes and removes that very entry, also among NaNs of one
// bit pattern.
TEST_F(CollectionsTest, CursorsReachEntriesWhoseKeysAreUnequalToThemselves) {
  // NaN compares unequal to itself, so the second put with this key finds no existing entry and
  // appends another one. The map then holds NaN=1, 7=2 and NaN=3, and get finds neither NaN entry.
  const Value nan = Value::doubleValue(std::numeric_limits<double>::quiet_NaN());
  auto value = makeRef<MapValue>(state_testing::anyType());
  StatefulMap map(value);
  map.put(nan, Value::integer(1));
  map.put(Value::integer(7), Value::integer(2));
  map.put(nan, Value::integer(3));
  EXPECT_EQ(map.size(), 3);
  EXPECT_TRUE(map.get(nan).isAbsent());
  EXPECT_EQ(walk(map.values()), "1,2,3");

  EntryCursor entries = map.entrySet().iterator();
  entries.next();
  entries.next();
  LiveEntry second = entries.next();
  // Writing by key lookup could not work here: it would find no entry and append a fourth. The
  // entry has to address its own slot, so 3 becomes 30 and the size stays the same.
  EXPECT_EQ(second.setValue(Value::integer(30)).asInteger(), 3);
  EXPECT_EQ(walk(map.values()), "1,2,30") << "the second NaN's entry, not the first's";

  EntryCursor removing = map.entrySet().iterator();
  removing.next();
  removing.remove();
  EXPECT_EQ(walk(map.values()), "2,30");
  // The first NaN entry is gone, leaving 7 and the second NaN, which the text helper shows as a
  // question mark.
  EXPECT_EQ(walk(map.keys()), "7,?");

  auto set = makeRef<SetValue>(state_testing::anyType());
  StatefulSet elements(set);
  EXPECT_TRUE(elements.add(nan));
  // The same NaN is accepted twice because no equal element is found; the cursor's removal below
  // must then take out exactly one of the two.
  EXPECT_TRUE(elements.add(nan));
  EXPECT_FALSE(elements.contains(nan));
  SetCursor cursor = elements.iterator();
  cursor.next();
  cursor.remove();
  EXPECT_EQ(elements.size(), 1);
}

TEST_F(CollectionsTest, SetsKeepInsertionOrderAndIgnoreReAdds) {
  auto value = makeRef<SetValue>(state_testing::anyType());
  StatefulSet set(value);
  EXPECT_TRUE(set.add(Value::integer(3)));
  EXPECT_TRUE(set.add(Value::integer(1)));
  EXPECT_FALSE(set.add(Value::integer(3)));
  EXPECT_EQ(walk(set.iterator()), "3,1");
  EXPECT_EQ(set.size(), 2);
  EXPECT_TRUE(set.contains(Value::integer(1)));

  auto tx = Tx::open(nullptr);
  // Made before the first staged write, so it walks the contents 3,1. The add then stages 3,1,9,
  // and the removal of the returned 3 must land in that staged copy, giving 1,9.
  SetCursor cursor = set.iterator();
  set.add(Value::integer(9));
  cursor.next();
  cursor.remove();
  EXPECT_EQ(walk(set.iterator()), "1,9") << "removed from the transaction's copy";
  tx->commit();
  tx->close();
  EXPECT_EQ(walk(set.iterator()), "1,9");
}

TEST_F(CollectionsTest, DequeEnds) {
  auto value = makeRef<DequeValue>(state_testing::anyType());
  StatefulDeque deque(value);
  // push adds at the head and poll takes from the head, so 2 comes back before 1. add, addLast and
  // offer below append at the tail instead.
  deque.push(Value::integer(1));
  deque.push(Value::integer(2));
  EXPECT_EQ(deque.poll().asInteger(), 2);
  EXPECT_EQ(deque.pollFirst().asInteger(), 1);
  EXPECT_TRUE(deque.poll().isAbsent());
  EXPECT_TRUE(deque.peekLast().isAbsent());
  deque.add(Value::integer(1));
  deque.addLast(Value::integer(2));
  EXPECT_TRUE(deque.offer(Value::integer(1)));
  EXPECT_EQ(deque.peekLast().asInteger(), 1);
  EXPECT_EQ(walk(deque.iterator()), "1,2,1");
  EXPECT_EQ(walk(deque.descendingIterator()), "1,2,1");
  EXPECT_TRUE(deque.remove(Value::integer(1)));
  EXPECT_EQ(walk(deque.iterator()), "2,1") << "the first occurrence from the head";
  EXPECT_FALSE(deque.remove(Value::integer(7)));
}

// What happens to the list 1,2,3 between making a cursor and removing the
// element it returned last.
struct CursorCase {
  const char* name;
  int steps;                                     // next() calls before the removal
  // May be empty, in which case the loop makes no change between the steps and the removal.
  std::function<void(StatefulList&)> elsewhere;  // a change not made through the cursor
  bool inTransaction;                            // the cursor is made before a transaction opens
  const char* failure;                           // of the removal, or "none"
  const char* after;                             // the list afterwards, as the remover sees it
  const char* rest;                              // what the cursor walks after the removal
};

TEST_F(CollectionsTest, ListCursorRemovalsLandOnTheElementReturnedLast) {
  const char* cme = "java.util.ConcurrentModificationException";
  // A removal under a transaction must hit the same element in the staged copy. After two steps
  // the cursor last returned 2, from index 1. An append leaves 2 there, so it is removed.
  // Inserting 0 in front puts 1 at that index, and removing the first element puts 3 there, so
  // both must fail and leave the copy as it was. The rest always comes from the original contents:
  // the appended 4 is not walked, and a staged 9 still reads as 3.
  const CursorCase cases[] = {
      {"live, no copy", 2, nullptr, false, "none", "1,3", "3"},
      {"transaction appends", 2, [](StatefulList& l) { l.add(Value::integer(4)); }, true, "none", "1,3,4", "3"},
      {"transaction changes a later element", 1, [](StatefulList& l) { l.set(2, Value::integer(9)); }, true, "none",
       "2,9", "2,3"},
      {"transaction inserts before", 2, [](StatefulList& l) { l.add(0, Value::integer(0)); }, true, cme, "0,1,2,3",
       "3"},
      {"transaction removes before", 2, [](StatefulList& l) { l.remove(0); }, true, cme, "2,3", "3"},
  };
  for (const CursorCase& c : cases) {
    auto value = collection<ListValue>({1, 2, 3});
    StatefulList list(value);
    // Has to come before the transaction is opened, so that the cursor starts on the live contents
    // and the later staged change happens apart from it.
    ListCursor cursor = list.iterator();
    Tx::Ptr tx = c.inTransaction ? Tx::open(nullptr) : nullptr;
    for (int i = 0; i < c.steps; ++i) cursor.next();
    if (c.elsewhere) c.elsewhere(list);
    EXPECT_EQ(failureText([&] { cursor.remove(); }), c.failure) << c.name;
    EXPECT_EQ(text(value->view()), c.after) << c.name;
    std::vector<Value> rest;
    while (cursor.hasNext()) rest.push_back(cursor.next());
    EXPECT_EQ(text(rest), c.rest) << c.name;
    if (tx) {
      // Closing without a commit drops the staged change and the cursor's removal alike. It also
      // keeps the next pass from opening its transaction nested under this one.
      tx->close();
      EXPECT_EQ(text(value->view()), "1,2,3") << c.name << ": rolled back";
    }
  }
}

// The rest of a walk, ending in the failure's kind when a step fails.
template <class Cursor>
std::string walkRest(Cursor& cursor) {
  std::vector<Value> seen;
  try {
    while (cursor.hasNext()) seen.push_back(cursor.next());
  } catch (const core::Failure& failure) {
    // The comma is added only after at least one element: a failure on the first step gives the
    // bare type name, one after the element 2 gives "2," followed by the name.
    return text(seen) + (seen.empty() ? "" : ",") + std::string(failure.hostTypeName());
  }
  return text(seen);
}

// A collection 1,2,3 whose buffer an earlier copy shares: a cursor walks it
// while the collection (or its copy) changes, which clones the buffer. The
// cursor must meet the change as if it had been made in place.
TEST_F(CollectionsTest, CursorsFollowTheLiveCollectionThroughACopyOnWriteClone) {
  const std::string cme = "java.util.ConcurrentModificationException";
  struct Case {
    const char* name;
    // Makes the collection and its copy, takes one step with a cursor, makes
    // the change and answers the rest of the walk; `after` gets the contents
    // of the collection and the copy.
    std::function<std::string(std::string& after)> body;
    std::string rest;
    const char* after;
  };
  // Copies the value and answers the copy, after checking that both use one buffer. The caller
  // must hold the result: it is the second user of the buffer that makes the next write clone it
  // instead of changing it in place.
  auto shared = [](const auto& value) {
    Value keep = copy(Value(value));
    using V = typename std::remove_reference_t<decltype(*value)>;
    EXPECT_EQ(&keep.template as<V>()->storage().liveContents(), &value->storage().liveContents())
        << "the copy shares the buffer";
    return keep.template ref<V>();
  };
  auto listCase = [&](int steps, std::function<void(StatefulList&, ListCursor&, StatefulList&)> change) {
    // Captures by value because the closure runs from the table loop, long after the parameters
    // steps and change have gone out of scope.
    return [=](std::string& after) {
      auto value = collection<ListValue>({1, 2, 3});
      // The copy is made before the cursor, so the cursor starts on a buffer that is already
      // shared and the change after it triggers the clone.
      auto keep = shared(value);
      StatefulList list(value), copied(keep);
      ListCursor cursor = list.iterator();
      for (int i = 0; i < steps; ++i) cursor.next();
      change(list, cursor, copied);
      std::string rest = walkRest(cursor);
      after = text(value->view()) + "/" + text(keep->view());
      return rest;
    };
  };
  auto dequeCase = [&](std::function<void(StatefulDeque&, DequeCursor&)> change) {
    return [=](std::string& after) {
      auto value = collection<DequeValue>({1, 2, 3});
      auto keep = shared(value);
      StatefulDeque deque(value);
      DequeCursor cursor = deque.iterator();
      cursor.next();
      change(deque, cursor);
      std::string rest = walkRest(cursor);
      after = text(value->view()) + "/" + text(keep->view());
      return rest;
    };
  };
  auto setCase = [&](std::function<void(StatefulSet&, SetCursor&)> change) {
    return [=](std::string& after) {
      auto value = makeRef<SetValue>(state_testing::anyType());
      StatefulSet set(value);
      for (int i = 1; i <= 3; ++i) set.add(Value::integer(i));
      // The copy is taken once the three elements are in; taken earlier, the first add would
      // already have separated the two buffers.
      auto keep = shared(value);
      SetCursor cursor = set.iterator();
      cursor.next();
      change(set, cursor);
      std::string rest = walkRest(cursor);
      after = walk(set.iterator()) + "/" + walk(StatefulSet(keep).iterator());
      return rest;
    };
  };
  auto mapCase = [&](std::function<void(StatefulMap&, KeyCursor&)> change) {
    return [=](std::string& after) {
      auto value = makeRef<MapValue>(state_testing::anyType());
      StatefulMap map(value);
      for (int i = 1; i <= 3; ++i) map.put(Value::integer(i), Value::integer(i));
      auto keep = shared(value);
      KeyCursor cursor = map.keys();
      cursor.next();
      change(map, cursor);
      std::string rest = walkRest(cursor);
      after = walk(map.keys()) + "/" + walk(StatefulMap(keep).keys());
      return rest;
    };
  };
  auto step = [](auto& cursor) { cursor.next(); };
  // Changes of size made past the cursor must end the walk with the modification failure, even
  // after the last step, where the append makes a further element appear. A set at index 2 keeps
  // the size, so the walk goes on and must read 9 from the clone, not 3 from the old buffer.
  // Removals through the cursor are allowed. When the copy appends, it is the copy that moves to a
  // new buffer, so the cursor notices nothing.
  const Case cases[] = {
      {"list append", listCase(1, [](StatefulList& l, ListCursor&, StatefulList&) { l.add(Value::integer(4)); }), cme,
       "1,2,3,4/1,2,3"},
      {"list append after the last step",
       listCase(3, [](StatefulList& l, ListCursor&, StatefulList&) { l.add(Value::integer(4)); }), cme,
       "1,2,3,4/1,2,3"},
      {"list set keeps the size",
       listCase(1, [](StatefulList& l, ListCursor&, StatefulList&) { l.set(2, Value::integer(9)); }), "2,9",
       "1,2,9/1,2,3"},
      {"list removal through the cursor", listCase(1, [](StatefulList&, ListCursor& c, StatefulList&) { c.remove(); }),
       "2,3", "2,3/1,2,3"},
      {"list removal through the cursor, twice",
       listCase(1,
                [&](StatefulList&, ListCursor& c, StatefulList&) {
                  // The first removal clones the buffer and the second works on the clone. The
                  // cursor has to keep its position and its expected size in step with both, or
                  // the step in between would fail.
                  c.remove();
                  step(c);
                  c.remove();
                }),
       "3", "3/1,2,3"},
      {"the copy appends",
       listCase(1, [](StatefulList&, ListCursor&, StatefulList& copied) { copied.add(Value::integer(4)); }), "2,3",
       "1,2,3/1,2,3,4"},
      {"deque push", dequeCase([](StatefulDeque& d, DequeCursor&) { d.push(Value::integer(0)); }), cme,
       "0,1,2,3/1,2,3"},
      {"deque removal through the cursor", dequeCase([](StatefulDeque&, DequeCursor& c) { c.remove(); }), "2,3",
       "2,3/1,2,3"},
      {"set add", setCase([](StatefulSet& s, SetCursor&) { s.add(Value::integer(4)); }), cme, "1,2,3,4/1,2,3"},
      {"set removal through the cursor", setCase([](StatefulSet&, SetCursor& c) { c.remove(); }), "2,3", "2,3/1,2,3"},
      {"map put of a new key", mapCase([](StatefulMap& m, KeyCursor&) { m.put(Value::integer(4), Value::integer(4)); }),
       cme, "1,2,3,4/1,2,3"},
      {"map removal through the cursor", mapCase([](StatefulMap&, KeyCursor& c) { c.remove(); }), "2,3", "2,3/1,2,3"},
  };
  for (const Case& c : cases) {
    std::string after;
    EXPECT_EQ(c.body(after), c.rest) << c.name;
    EXPECT_EQ(after, c.after) << c.name;
  }
}

TEST_F(CollectionsTest, ListCursorRemovalsAfterACopyFollowTheCursor) {
  auto value = collection<ListValue>({1, 2, 3, 4});
  StatefulList list(value);
  ListCursor cursor = list.iterator();
  auto tx = Tx::open(nullptr);
  list.add(Value::integer(5));
  while (cursor.hasNext()) {
    Value v = cursor.next();
    // The cursor's own removals shift later elements in the staged copy. After 1 is removed from
    // 1,2,3,4,5, the value 3 sits at index 1 there but still at index 2 in the contents being
    // walked, so the removal must allow for the one before it.
    if (v.asInteger() % 2 == 1) cursor.remove();
  }
  EXPECT_EQ(text(value->view()), "2,4,5") << "the appended element is not walked";
  tx->commit();
  tx->close();
  EXPECT_EQ(text(value->view()), "2,4,5");
}

TEST_F(CollectionsTest, CursorStateRulesShareOneTable) {
  struct Case {
    const char* name;
    std::function<void()> body;
    const char* failure;
  };
  auto list = collection<ListValue>({1, 2});
  auto deque = collection<DequeValue>({1, 2});
  auto set = makeRef<SetValue>(state_testing::anyType());
  StatefulSet(set).add(Value::integer(1));
  // The list cases share one list and depend on their order: the double removal takes out 1 before
  // failing, and the last case appends 9 to the remaining 2. That gives the 2,9 checked at the
  // end.
  const Case cases[] = {
      {"list remove before next", [&] { StatefulList(list).iterator().remove(); }, "java.lang.IllegalStateException"},
      {"list remove twice",
       [&] {
         ListCursor c = StatefulList(list).iterator();
         c.next();
         c.remove();
         c.remove();
       },
       "java.lang.IllegalStateException"},
      {"deque remove before next", [&] { StatefulDeque(deque).iterator().remove(); },
       "java.lang.IllegalStateException"},
      {"set remove before next", [&] { StatefulSet(set).iterator().remove(); }, "java.lang.IllegalStateException"},
      {"list next past the end",
       [&] {
         ListCursor c = StatefulList(list).iterator();
         while (true) c.next();
       },
       "java.util.NoSuchElementException"},
      {"live list changed under the cursor",
       [&] {
         ListCursor c = StatefulList(list).iterator();
         c.next();
         StatefulList(list).add(Value::integer(9));
         // The cursor had reached the end of the one-element list, yet this step must report the
         // modification rather than return the new 9 or report that no element is left.
         c.next();
       },
       "java.util.ConcurrentModificationException"},
  };
  for (const Case& c : cases) EXPECT_EQ(failureText(c.body), c.failure) << c.name;
  EXPECT_EQ(text(list->view()), "2,9");
}

TEST_F(CollectionsTest, RemovingEveryElementThroughTheCursorEmptiesTheList) {
  auto value = collection<ListValue>({1, 2, 3});
  // The handle is a temporary that is gone after this statement, so the cursor must work without
  // it; the list itself is kept by value.
  ListCursor cursor = StatefulList(value).iterator();
  while (cursor.hasNext()) {
    cursor.next();
    cursor.remove();
  }
  EXPECT_FALSE(cursor.hasNext());
  EXPECT_EQ(text(value->view()), "");
}

TEST_F(CollectionsTest, ACommitThatKeepsTheSizeLetsALiveCursorGoOn) {
  struct Case {
    const char* name;
    std::function<void(StatefulList&)> staged;
    const char* walked;
  };
  // The commit writes into the live container in place. With three elements before and after, the
  // cursor goes on and reads the committed 9 at index 2; with four, its next step fails.
  const Case cases[] = {
      {"same size", [](StatefulList& l) { l.set(2, Value::integer(9)); }, "1,9"},
      {"longer", [](StatefulList& l) { l.add(Value::integer(4)); }, "1,java.util.ConcurrentModificationException"},
  };
  for (const Case& c : cases) {
    auto value = collection<ListValue>({1, 2, 3});
    StatefulList list(value);
    ListCursor cursor = list.iterator();
    cursor.next();
    cursor.next();
    auto tx = Tx::open(nullptr);
    c.staged(list);
    tx->commit();
    tx->close();
    // Only a starting text. The cursor has already passed 1 and 2, so what follows the comma is
    // the outcome of the third step.
    std::string walked = "1";
    try {
      while (cursor.hasNext()) walked += "," + std::to_string(cursor.next().asInteger());
    } catch (const core::Failure& failure) {
      walked += "," + std::string(failure.hostTypeName());
    }
    EXPECT_EQ(walked, c.walked) << c.name;
  }
}

TEST_F(CollectionsTest, DequeCursorRemovalsInBothDirections) {
  const char* cme = "java.util.ConcurrentModificationException";
  struct Case {
    const char* name;
    bool descending;
    int steps;
    std::function<void(StatefulDeque&)> elsewhere;
    bool inTransaction;
    const char* failure;
    const char* after;
  };
  // A position counts from the end where the walk began, so changes at the opposite end are
  // harmless. Backward after two steps the cursor last returned 2, second from the tail; pushing 0
  // keeps it there and the removal gives 0,1,3. Appending 4 after one backward step puts 4 where 3
  // was, and pushing 0 after one forward step puts 0 where 1 was, so both removals must fail.
  const Case cases[] = {
      {"forward, live", false, 2, nullptr, false, "none", "1,3"},
      {"backward, live", true, 1, nullptr, false, "none", "1,2"},
      {"forward, transaction appends", false, 1, [](StatefulDeque& d) { d.add(Value::integer(4)); }, true, "none",
       "2,3,4"},
      {"backward, transaction pushes", true, 2, [](StatefulDeque& d) { d.push(Value::integer(0)); }, true, "none",
       "0,1,3"},
      {"forward, transaction pushes", false, 1, [](StatefulDeque& d) { d.push(Value::integer(0)); }, true, cme,
       "0,1,2,3"},
      {"backward, transaction appends", true, 1, [](StatefulDeque& d) { d.add(Value::integer(4)); }, true, cme,
       "1,2,3,4"},
  };
  for (const Case& c : cases) {
    auto value = collection<DequeValue>({1, 2, 3});
    StatefulDeque deque(value);
    DequeCursor cursor = c.descending ? deque.descendingIterator() : deque.iterator();
    Tx::Ptr tx = c.inTransaction ? Tx::open(nullptr) : nullptr;
    for (int i = 0; i < c.steps; ++i) cursor.next();
    if (c.elsewhere) c.elsewhere(deque);
    EXPECT_EQ(failureText([&] { cursor.remove(); }), c.failure) << c.name;
    EXPECT_EQ(text(value->view()), c.after) << c.name;
    // Ends the staging before the next pass, whose deque would otherwise be changed inside this
    // transaction.
    if (tx) tx->close();
  }
}

TEST_F(CollectionsTest, StandaloneListsHoldTheirOwnStorage) {
  std::vector<Value> elements = state_testing::ints({4, 5});
  // Builds a list with no value supplied by the caller; the elements are copied in, so the later
  // append must not reach the vector.
  StatefulList list = RuntimeCollections::list(elements);
  list.add(Value::integer(6));
  EXPECT_EQ(walk(list.iterator()), "4,5,6");
  EXPECT_EQ(text(elements), "4,5") << "the argument is not kept";
}

}  // namespace
}  // namespace vesk::values
