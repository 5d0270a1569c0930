// The collection operations one by one: their guest failures, what they copy
// and what they hand out, and the semantics of each collection kind.

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "runtime/interpreter/intrinsics/tests/collection_test_support.hpp"

namespace vesk::interpreter {
namespace {

using namespace collection_testing;
using I = IntrinsicId;
using values::ArrayValue;
using values::DequeValue;
using values::ListValue;
using values::MapValue;
using values::PairValue;
using values::QueueValue;
using values::SetValue;
using values::StackValue;

// Runs the collection operations one at a time through `call`, which takes an operation id, a
// receiver, arguments and, for constructors, the type to build. The answers, and the text form of
// the values involved, are compared with literal expectations. Most tests are tables whose rows
// build their own collections, so a mutation in one row can't reach the next. Whether something
// was copied is found by changing one side after the operation and reading the other. Iterators
// are driven as a loop would drive them: create one, ask for a next element, take it.
class CollectionIntrinsicsTest : public CollectionTest {};

// Every guest-visible failure: its code, its location and its exact message,
// with the receiver unchanged afterwards.
TEST_F(CollectionIntrinsicsTest, GuestFailuresNameTheirCodeSiteAndMessage) {
  // `receiver` is a factory and not a value because several rows share `three` or `emptyList`;
  // each row gets a collection of its own when its turn comes.
  struct Case {
    const char* name;
    std::function<Value()> receiver;
    std::function<void(const Value&)> body;
    // A guest failure reads as code, @site and message. A receiver of the wrong kind is an
    // internal failure instead, so its text carries a Java class name and has neither code nor
    // site.
    const char* failure;
  };
  auto three = [] { return Value(list({1, 2, 3})); };
  auto emptyList = [] { return Value(list({})); };
  // Constructing operations have no receiver; the bodies of these rows ignore the value they are
  // given.
  auto none = [] { return Value(); };
  const Case cases[] = {
      {"list index read past the end", three, [](const Value& r) { call(I::LIST_INDEX_READ, r, {integer(3)}); },
       "VESK-RUNTIME-0001 @7: index 3 is outside collection size 3"},
      {"list index read below 0", three, [](const Value& r) { call(I::LIST_INDEX_READ, r, {integer(-1)}); },
       "VESK-RUNTIME-0001 @7: index -1 is outside collection size 3"},
      {"list get", three, [](const Value& r) { call(I::LIST_GET, r, {integer(4)}); },
       "VESK-RUNTIME-0001 @7: index 4 is outside collection size 3"},
      {"list index write", three,
       [](const Value& r) {
         // The arguments are the index, then the value. Index 3 equals the size, so a write just
         // past the end fails and doesn't append.
         call(I::LIST_INDEX_WRITE, r, {integer(3), integer(9)});
       },
       "VESK-RUNTIME-0001 @7: index 3 is outside collection size 3"},
      {"removeAt", three, [](const Value& r) { call(I::LIST_REMOVE_AT, r, {integer(3)}); },
       "VESK-RUNTIME-0001 @7: index 3 is outside collection size 3"},
      {"array index write",
       [] {
         return Value(ints<ArrayValue>("Array", {1, 2}));
       },
       [](const Value& r) {
         call(I::ARRAY_INDEX_WRITE, r, {integer(2), integer(9)});
       },
       "VESK-RUNTIME-0001 @7: index 2 is outside collection size 2"},
      {"array index read of an empty array", [] { return Value(ints<ArrayValue>("Array", {})); },
       [](const Value& r) { call(I::ARRAY_INDEX_READ, r, {integer(0)}); },
       "VESK-RUNTIME-0001 @7: index 0 is outside collection size 0"},
      {"map index read of a missing key", [] { return Value(map({1})); },
       [](const Value& r) { call(I::MAP_INDEX_READ, r, {integer(2)}); },
       "VESK-RUNTIME-0002 @7: map key does not exist"},
      {"removeLast of an empty list", emptyList, [](const Value& r) { call(I::LIST_REMOVE_LAST, r); },
       "VESK-RUNTIME-0003 @7: List is empty"},
      {"last of an empty list", emptyList, [](const Value& r) { call(I::LIST_LAST, r); },
       "VESK-RUNTIME-0003 @7: List is empty"},
      {"last of an empty array", [] { return Value(ints<ArrayValue>("Array", {})); },
       [](const Value& r) { call(I::ARRAY_LAST, r); }, "VESK-RUNTIME-0003 @7: Array is empty"},
      {"pop of an empty stack", [] { return Value(ints<StackValue>("Stack", {})); },
       [](const Value& r) { call(I::STACK_POP, r); }, "VESK-RUNTIME-0003 @7: Stack is empty"},
      {"peek of an empty queue", [] { return Value(ints<QueueValue>("Queue", {})); },
       [](const Value& r) { call(I::QUEUE_PEEK, r); }, "VESK-RUNTIME-0003 @7: Queue is empty"},
      {"removeLast of an empty deque", [] { return Value(ints<DequeValue>("Deque", {})); },
       [](const Value& r) { call(I::DEQUE_REMOVE_LAST, r); }, "VESK-RUNTIME-0003 @7: Deque is empty"},
      {"next of an exhausted iterator", [] { return call(I::LIST_ITERATOR, Value(list({}))); },
       [](const Value& r) { call(I::ITERATOR_NEXT, r); }, "VESK-RUNTIME-0003 @7: iterator is exhausted"},
      {"range step 0", none,
       [](const Value&) {
         // The arguments are start, end and step. The body does nothing but construct the range,
         // so a zero step is refused there and not at the first walk.
         call(I::RANGE_CONSTRUCT, {}, {integer(0), integer(3), integer(0)}, builtin("Range", {}));
       },
       "VESK-RUNTIME-0006 @7: range step must not be zero"},
      {"size of a range beyond Integer", none,
       [](const Value&) {
         // The end is exclusive and the step is 1, so the count is 2147483647 + 2147483648 =
         // 4294967295. That is about twice what a 32-bit Integer can hold, which is why the size
         // has to be a failure and not a wrapped number.
         Value range = call(
             I::RANGE_CONSTRUCT, {},
             {integer(std::numeric_limits<std::int32_t>::min()), integer(std::numeric_limits<std::int32_t>::max())},
             builtin("Range", {}));
         call(I::SIZE, range);
       },
       "VESK-RUNTIME-0006 @7: range size exceeds Integer"},
      {"Array.filled with a negative size", none,
       [](const Value&) {
         // The size comes first, then the value to fill with. Zero lies inside the accepted range:
         // a list filled with size 0 is simply [].
         call(I::ARRAY_FILLED, {}, {integer(-1), integer(0)}, builtin("Array", {integerType()}));
       },
       "VESK-RUNTIME-0006 @7: collection size is outside 0..2147483647"},
      {"isEmpty of an array", [] { return Value(ints<ArrayValue>("Array", {})); },
       [](const Value& r) { call(I::IS_EMPTY, r); }, "java.lang.IllegalStateException: invalid isEmpty receiver"},
      {"size of a value without one", [] { return Value::boolean(true); }, [](const Value& r) { call(I::SIZE, r); },
       "java.lang.IllegalStateException: value has no size"},
      {"a receiver of another kind", [] { return Value(ints<ArrayValue>("Array", {})); },
       [](const Value& r) { call(I::LIST_ADD, r, {integer(1)}); },
       "java.lang.IllegalStateException: invalid List receiver"},
  };
  for (const Case& c : cases) {
    Value receiver = c.receiver();
    // The text is taken before the body runs, because the body works on this same receiver and not
    // on a copy. Only heap values have contents that a failed operation could have changed.
    std::string before = receiver.isHeap() ? form(receiver) : "";
    EXPECT_EQ(failureOf([&] { c.body(receiver); }), c.failure) << c.name;
    if (!before.empty()) {
      EXPECT_EQ(form(receiver), before) << c.name << ": a failed operation changes nothing";
    }
  }
}

// Each row puts [1] into an outer list, gets it out by one operation, adds 99 to the answer and
// looks whether the outer list shows it. Only the index read does, giving [[1, 99]], so a change
// made through `outer[0]` reaches the stored element, while one made through `get` is lost with
// the copy.
TEST_F(CollectionIntrinsicsTest, ValuesEnterAndLeaveAsCopiesWhileIndexReadsAnswerTheStoredElement) {
  auto listOfLists = [] { return values::makeRef<ListValue>(builtin("List", {builtin("List", {integerType()})})); };
  auto mutateInner = [](const Value& inner) { call(I::LIST_ADD, inner, {integer(99)}); };
  struct Case {
    const char* name;
    // Answers the value handed out; `outer` holds one list element [1].
    std::function<Value(const Value& outer)> handOut;
    bool stored;  // whether the answer is the stored element itself
    // The two removing rows expect [] because the element has left the list; their answer has to
    // be usable without it.
    const char* outerAfterChange;
  };
  const Case cases[] = {
      {"index read", [](const Value& o) { return call(I::LIST_INDEX_READ, o, {integer(0)}); }, true, "[[1, 99]]"},
      {"get", [](const Value& o) { return call(I::LIST_GET, o, {integer(0)}); }, false, "[[1]]"},
      {"last", [](const Value& o) { return call(I::LIST_LAST, o); }, false, "[[1]]"},
      {"removeLast", [](const Value& o) { return call(I::LIST_REMOVE_LAST, o); }, false, "[]"},
      {"removeAt", [](const Value& o) { return call(I::LIST_REMOVE_AT, o, {integer(0)}); }, false, "[]"},
      {"reversed", [](const Value& o) { return call(I::LIST_INDEX_READ, call(I::LIST_REVERSED, o), {integer(0)}); },
       false, "[[1]]"},
      {"iterator next",
       [](const Value& o) {
         Value iterator = call(I::LIST_ITERATOR, o);
         return call(I::ITERATOR_NEXT, iterator);
       },
       false, "[[1]]"},
  };
  for (const Case& c : cases) {
    Value inner(list({1}));
    Value outer(listOfLists());
    call(I::LIST_ADD, outer, {inner});
    mutateInner(inner);
    EXPECT_EQ(form(outer), "[[1]]") << c.name << ": add stores a copy";
    // A value copy of the outer list shares its buffer until one side writes.
    Value other = values::copy(outer);
    Value answer = c.handOut(outer);
    // The answer is compared with the first element still stored. After removeLast and removeAt
    // nothing is stored, and `view()[0]` would read past the end, so a default Value takes its
    // place and gives the expected false.
    EXPECT_EQ(answer.sameInstance(outer.as<ListValue>()->view().empty() ? Value() : outer.as<ListValue>()->view()[0]),
              c.stored)
        << c.name;
    // In the index read row this writes into the stored element itself. `other` began with the
    // same buffer, so the outer list must have been separated from it by the time the element was
    // handed out; otherwise `other` would turn into [[1, 99]] as well.
    mutateInner(answer);
    EXPECT_EQ(form(outer), c.outerAfterChange) << c.name;
    EXPECT_EQ(form(other), "[[1]]") << c.name << ": the earlier copy never changes";
  }
}

TEST_F(CollectionIntrinsicsTest, FilledAndPairsCopyEachValueTheyStore) {
  Value inner(list({1}));
  Value filled = call(I::ARRAY_FILLED, {}, {integer(2), inner}, builtin("Array", {builtin("List", {integerType()})}));
  // Index reads answer the stored element, so this changes slot 0 in place. Had the fill stored
  // one copy in both slots, the result would be [[1, 2], [1, 2]].
  call(I::LIST_ADD, call(I::ARRAY_INDEX_READ, filled, {integer(0)}), {integer(2)});
  EXPECT_EQ(form(filled), "[[1, 2], [1]]");
  EXPECT_EQ(form(inner), "[1]");
  EXPECT_EQ(form(call(I::LIST_FILLED, {}, {integer(0), inner}, builtin("List", {integerType()}))), "[]");

  Value pair = call(I::PAIR_CONSTRUCT, {}, {inner, text("b")}, builtin("Pair", {}));
  call(I::LIST_ADD, inner, {integer(3)});
  Value first = call(I::PAIR_FIRST_READ, pair);
  call(I::LIST_ADD, first, {integer(4)});
  EXPECT_EQ(form(pair), "([1], b)") << "neither the constructor's argument nor the read answer is the stored list";
  // `inner` is [1, 3] by now. The write copies it too, so the 5 added afterwards must not show up
  // in the pair.
  call(I::PAIR_SECOND_WRITE, pair, {inner});
  call(I::LIST_ADD, inner, {integer(5)});
  EXPECT_EQ(form(pair), "([1], [1, 3])");
  EXPECT_EQ(form(call(I::PAIR_SECOND_READ, pair)), "[1, 3]");
  // The write above passed its value alone; here a default Value fills an earlier place. The store
  // has to take the last argument, as taking the first would lose the "z".
  call(I::PAIR_FIRST_WRITE, pair, {Value(), text("z")});
  EXPECT_EQ(form(pair), "(z, [1, 3])") << "a member store's value comes last, after the place of an index";
}

TEST_F(CollectionIntrinsicsTest, ArrayIndexWriteChecksFirstAndStoresACopyAfterAValueCopy) {
  Value array(ints<ArrayValue>("Array", {1, 2}));
  Value copy = values::copy(array);
  call(I::ARRAY_INDEX_WRITE, array, {integer(1), integer(5)});
  EXPECT_EQ(form(array), "[1, 5]");
  EXPECT_EQ(form(copy), "[1, 2]") << "copy-on-write: the shared buffer is cloned on the first write";
  // Each side has its own buffer after the first write, so this one must show in `copy` alone.
  call(I::ARRAY_INDEX_WRITE, copy, {integer(0), integer(8)});
  EXPECT_EQ(form(array), "[1, 5]");
  EXPECT_EQ(form(copy), "[8, 2]");
}

TEST_F(CollectionIntrinsicsTest, MapsKeepInsertionOrderAndReportMissingKeysByMember) {
  // The helper gives each key ten times itself as its value, so this is {1=10, 2=20, 3=30}.
  Value m(map({1, 2, 3}));
  // Both the put and the index write insert or replace. Key 2 is present and only changes its
  // value to 200; key 4 is new and goes to the end.
  call(I::MAP_PUT, m, {integer(2), integer(200)});
  call(I::MAP_INDEX_WRITE, m, {integer(4), integer(40)});
  EXPECT_EQ(form(m), "{1=10, 2=200, 3=30, 4=40}") << "an existing key keeps its place";
  // A missing key is null from get and false from containsKey. Only the index read treats it as a
  // failure, with code VESK-RUNTIME-0002.
  EXPECT_TRUE(call(I::MAP_GET, m, {integer(9)}).isNull());
  EXPECT_FALSE(call(I::MAP_CONTAINS_KEY, m, {integer(9)}).asBoolean());
  EXPECT_TRUE(call(I::MAP_CONTAINS_KEY, m, {integer(3)}).asBoolean());
  EXPECT_EQ(call(I::MAP_INDEX_READ, m, {integer(3)}).asInteger(), 30);
  // The answer tells whether the key was there, so removing it again is false and not a failure.
  // Four entries less one leave the size of 3 checked below.
  EXPECT_TRUE(call(I::MAP_REMOVE, m, {integer(1)}).asBoolean());
  EXPECT_FALSE(call(I::MAP_REMOVE, m, {integer(1)}).asBoolean());
  EXPECT_EQ(call(I::SIZE, m).asInteger(), 3);
  EXPECT_FALSE(call(I::IS_EMPTY, m).asBoolean());
  EXPECT_TRUE(
      call(I::IS_EMPTY, call(I::MAP_CONSTRUCT, {}, {}, builtin("Map", {integerType(), integerType()}))).asBoolean());
}

// Keys and elements compare by value equality and hash, nested collections
// included: an equal list is the same key, whatever instance carries it.
TEST_F(CollectionIntrinsicsTest, NestedCollectionsAreKeysAndElementsByEquality) {
  CoreTypePtr listType = builtin("List", {integerType()});
  Value keyed = call(I::MAP_CONSTRUCT, {}, {}, builtin("Map", {listType, integerType()}));
  Value key(list({1, 2}));
  call(I::MAP_PUT, keyed, {key, integer(1)});
  call(I::LIST_ADD, key, {integer(3)});
  EXPECT_EQ(form(keyed), "{[1, 2]=1}") << "the key was copied on entry";
  // A new list instance equal to the stored key finds the existing entry: the value goes from 1 to
  // 2 and no second entry appears.
  call(I::MAP_PUT, keyed, {Value(list({1, 2})), integer(2)});
  EXPECT_EQ(form(keyed), "{[1, 2]=2}");
  EXPECT_EQ(call(I::MAP_INDEX_READ, keyed, {Value(list({1, 2}))}).asInteger(), 2);
  // Lists compare element by element in order, so [2, 1] is another key than [1, 2]. Maps, below,
  // ignore the order.
  EXPECT_FALSE(call(I::MAP_CONTAINS_KEY, keyed, {Value(list({2, 1}))}).asBoolean());

  Value set = call(I::SET_CONSTRUCT, {}, {}, builtin("Set", {builtin("Map", {integerType(), integerType()})}));
  EXPECT_TRUE(call(I::SET_ADD, set, {Value(map({1, 2}))}).asBoolean());
  // Both maps hold 1=10 and 2=20, inserted in opposite order. Their hashes must agree as well as
  // their equality, or the lookup could miss the stored element.
  EXPECT_FALSE(call(I::SET_ADD, set, {Value(map({2, 1}))}).asBoolean()) << "maps are equal in any order";
  EXPECT_TRUE(call(I::SET_CONTAINS, set, {Value(map({2, 1}))}).asBoolean());
  EXPECT_TRUE(call(I::SET_ADD, set, {Value(map({1}))}).asBoolean());
  // The refused duplicate left the first map in place, so the text still shows that map's own
  // insertion order, 1 before 2.
  EXPECT_EQ(form(set), "[{1=10, 2=20}, {1=10}]");
  EXPECT_TRUE(call(I::SET_REMOVE, set, {Value(map({2, 1}))}).asBoolean());
  EXPECT_FALSE(call(I::SET_REMOVE, set, {Value(map({2, 1}))}).asBoolean());
  EXPECT_EQ(form(set), "[{1=10}]");
}

// Stacks, queues and deques: which end each member uses, and the order
// their iterators walk (head first, a stack's top being its head).
TEST_F(CollectionIntrinsicsTest, StacksQueuesAndDequesUseTheirEnds) {
  struct Step {
    I id;
    int argument;  // 0: none
  };
  struct Case {
    const char* name;
    const char* typeName;
    I construct;
    I iterate;
    std::vector<Step> steps;
    const char* answers;  // what the steps answered, "-" for none
    const char* walk;
  };
  // The last column is what remains, read from the head. The stack holds 3,2,1 from its top and
  // pop takes 3, leaving 2,1; the queue holds 1,2,3 and remove takes 1, leaving 2,3. The deque's
  // four adds give 4,2,1,3, so the peeks answer 4 and 3, the removals take the same two, and 2,1
  // is left.
  const Case cases[] = {
      {"stack",
       "Stack",
       I::STACK_CONSTRUCT,
       I::STACK_ITERATOR,
       {{I::STACK_PUSH, 1}, {I::STACK_PUSH, 2}, {I::STACK_PUSH, 3}, {I::STACK_PEEK, 0}, {I::STACK_POP, 0}},
       "-,-,-,3,3",
       "2,1"},
      {"queue",
       "Queue",
       I::QUEUE_CONSTRUCT,
       I::QUEUE_ITERATOR,
       {{I::QUEUE_ADD, 1}, {I::QUEUE_ADD, 2}, {I::QUEUE_ADD, 3}, {I::QUEUE_PEEK, 0}, {I::QUEUE_REMOVE, 0}},
       "-,-,-,1,1",
       "2,3"},
      {"deque",
       "Deque",
       I::DEQUE_CONSTRUCT,
       I::DEQUE_ITERATOR,
       {{I::DEQUE_ADD_LAST, 1},
        {I::DEQUE_ADD_FIRST, 2},
        {I::DEQUE_ADD_LAST, 3},
        {I::DEQUE_ADD_FIRST, 4},
        {I::DEQUE_PEEK_FIRST, 0},
        {I::DEQUE_PEEK_LAST, 0},
        {I::DEQUE_REMOVE_FIRST, 0},
        {I::DEQUE_REMOVE_LAST, 0}},
       "-,-,-,-,4,3,4,3",
       "2,1"},
  };
  for (const Case& c : cases) {
    Value deque = call(c.construct, {}, {}, builtin(c.typeName, {integerType()}));
    std::string answers;
    for (const Step& step : c.steps) {
      std::vector<Value> arguments;
      // Since 0 means no argument, the elements in the tables start at 1.
      if (step.argument) arguments.push_back(integer(step.argument));
      Value answer = call(step.id, deque, arguments);
      if (!answers.empty()) answers += ",";
      // Adding operations answer an absent value, which holds no integer to read, so it is written
      // as a dash.
      answers += answer.isAbsent() ? "-" : std::to_string(answer.asInteger());
    }
    EXPECT_EQ(answers, c.answers) << c.name;
    // The iterator is made only after the last step, because a removal or an add under a running
    // iterator would make its next step fail.
    Value iterator = call(c.iterate, deque);
    std::string walk;
    while (call(I::ITERATOR_HAS_NEXT, iterator).asBoolean()) {
      if (!walk.empty()) walk += ",";
      walk += std::to_string(call(I::ITERATOR_NEXT, iterator).asInteger());
    }
    EXPECT_EQ(walk, c.walk) << c.name;
    // Each row ends with two elements, 3 - 1 or 4 - 2. Checking after the walk also shows that
    // iterating consumes nothing.
    EXPECT_EQ(call(I::SIZE, deque).asInteger(), 2) << c.name;
    EXPECT_EQ(values::runtimeType(deque)->toString(), builtin(c.typeName, {integerType()})->toString()) << c.name;
  }
}

// The end is exclusive, and a step that is left out or null counts as 1. The size is the distance
// divided by the step, rounded up: (0, 10, 3) has 4 values because 10 / 3 is a little over 3. A
// step that points away from the end gives an empty range, not a failure.
TEST_F(CollectionIntrinsicsTest, RangesCountAndWalkWithoutWrappingAround) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    std::vector<Value> arguments;
    std::int32_t size;
    const char* walk;
  };
  // The rows near the limits are where 32-bit arithmetic would go wrong. From 2147483640 by 5 the
  // walk takes 2147483645, and the next candidate, 2147483650, doesn't fit; wrapped, it would be
  // negative, hence below the end, and the walk would go on. The last row is the mirror image,
  // stopping just short of the smallest Integer.
  const Case cases[] = {
      {{integer(0), integer(10), integer(3)}, 4, "0,3,6,9"},
      {{integer(10), integer(0), integer(-3)}, 4, "10,7,4,1"},
      {{integer(0), integer(0)}, 0, ""},
      {{integer(1), integer(0)}, 0, ""},
      {{integer(0), integer(10), integer(-1)}, 0, ""},
      {{integer(0), integer(3), Value::null()}, 3, "0,1,2"},
      {{integer(kMax - 7), integer(kMax), integer(5)}, 2, "2147483640,2147483645"},
      {{integer(kMax - 2), integer(kMax)}, 2, "2147483645,2147483646"},
      {{integer(kMin), integer(kMin), integer(1)}, 0, ""},
      {{integer(kMin + 2), integer(kMin), integer(-1)}, 2, "-2147483646,-2147483647"},
  };
  for (const Case& c : cases) {
    Value range = call(I::RANGE_CONSTRUCT, {}, c.arguments, builtin("Range", {}));
    std::string name = form(range);
    EXPECT_EQ(call(I::SIZE, range).asInteger(), c.size) << name;
    Value iterator = call(I::RANGE_ITERATOR, range);
    std::string walk;
    while (call(I::ITERATOR_HAS_NEXT, iterator).asBoolean()) {
      if (!walk.empty()) walk += ",";
      walk += std::to_string(call(I::ITERATOR_NEXT, iterator).asInteger());
    }
    EXPECT_EQ(walk, c.walk) << name;
    // Taking one more element after the walk must fail with the same code as an empty list's
    // iterator, and not repeat the last value or step beyond the end.
    EXPECT_EQ(failureOf([&] { call(I::ITERATOR_NEXT, iterator); }), "VESK-RUNTIME-0003 @7: iterator is exhausted")
        << name;
  }
}

TEST_F(CollectionIntrinsicsTest, ReversedAndSizesKeepTheReceiversType) {
  Value array(ints<ArrayValue>("Array", {1, 2, 3}));
  Value reversed = call(I::ARRAY_REVERSED, array);
  EXPECT_EQ(form(reversed), "[3, 2, 1]");
  EXPECT_TRUE(reversed.isHeap(values::HeapKind::ARRAY));
  // Dereferencing compares the types themselves and not the pointers to them.
  EXPECT_TRUE(*values::runtimeType(reversed) == *values::runtimeType(array));
  EXPECT_EQ(form(array), "[1, 2, 3]");
  EXPECT_EQ(call(I::ARRAY_LAST, array).asInteger(), 3);

  auto builder = values::makeRef<values::BuilderValue>(builtin("StringBuilder", {}), u"a\U0001F600");
  // The letter takes one unit and the character beyond U+FFFF takes a surrogate pair, so 1 + 2 = 3
  // although there are only two characters.
  EXPECT_EQ(call(I::SIZE, Value(builder)).asInteger(), 3) << "UTF-16 units";
  EXPECT_EQ(call(I::SIZE, array).asInteger(), 3);
  EXPECT_TRUE(call(I::IS_EMPTY, call(I::LIST_CONSTRUCT, {}, {}, builtin("List", {integerType()}))).asBoolean());
}

}  // namespace
}  // namespace vesk::interpreter
