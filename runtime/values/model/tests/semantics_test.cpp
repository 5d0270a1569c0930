/*
 * Checks how runtime values compare, hash, copy, print and report their type and size, using small
 * containers built by the helpers at the top. Much of it concerns copy-on-write: copy() lets a
 * container share its contents, owned() and write() detach the side that changes, and the tests
 * then read both sides through textForm() or view(). Tables of cases drive the equality, hash,
 * enum, range and text tests, with the row's name or inputs attached to the failure message in
 * most of them. The tests keep no state between them, so they can run in whatever order the
 * framework picks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/values/model/closure.hpp"
#include "runtime/values/model/object_value.hpp"
#include "runtime/values/model/semantics.hpp"
#include "runtime/values/model/tests/test_support.hpp"

namespace vesk::values {
namespace {

using core::ir::CoreValueCategory;
using core::ir::WellKnownTypes;

// Gives the named builtin a single integer type argument, even for a map or a pair and even when
// strings or lists are stored in it. The expectations here therefore rest on the values held, not
// on the declared element type.
core::ir::CoreTypePtr seqType(const char* name) {
  return builtinDeclared(name, {WellKnownTypes::integerType()}, CoreValueCategory::VALUE);
}

// Works for container kinds whose contents offer push_back, so lists, arrays, stacks and queues
// can be built alike. The values go in as the instances given, without a call to copy(), which
// lets a test keep a handle to an element and later ask whether a container still holds that same
// instance.
template <class V>
Ref<V> sequence(const char* name, std::initializer_list<Value> values) {
  auto made = makeRef<V>(seqType(name));
  for (const auto& value : values) made->write().push_back(value);
  return made;
}

// Entries go through mapPut, so a key given twice replaces the earlier value instead of adding an
// entry, and the order given is the insertion order.
Ref<MapValue> mapOf(std::initializer_list<std::pair<Value, Value>> entries) {
  auto map = makeRef<MapValue>(seqType("std.core.Map"));
  for (const auto& [key, value] : entries) mapPut(*map, key, value);
  return map;
}

// Separate calls use the same definition id, so their results belong to one enum and can differ
// only in variant and payload. The payload is passed on without std::move: it is not given up, its
// values are still held here during the call, and the enum therefore gets copies of them. The last
// test moves its payload to see the other behaviour.
Ref<EnumValue> option(const char* variant, std::vector<Value> payload) {
  auto type = testing::userType(testing::definition(3), CoreValueCategory::VALUE);
  return enumeration(testing::definition(3), type, "Option", variant, payload, nullptr);
}

// One row of the equality table. A row marked equal also promises equal hashes, which the loop
// below checks.
struct EqualityCase {
  const char* name;
  Value left;
  Value right;
  bool equal;
};

// Equality depends on the kind as well as the contents: an integer 1 is not a long 1, and a list
// is not an array holding the same element. Sequences compare in order while maps ignore it, and
// null differs from a value that is absent.
TEST(ValueSemanticsTest, Equality) {
  double nan = std::numeric_limits<double>::quiet_NaN();
  Value storedNan = Value::doubleValue(nan);
  // Compared with itself below and expected to be unequal. A shortcut answering true for two
  // handles to one instance would break this row, because the NaN inside is not equal to itself.
  Value nanList = sequence<ListValue>("std.core.List", {storedNan});
  // The counterpart without a NaN: the same self-comparison must be true here.
  Value plainList = sequence<ListValue>("std.core.List", {Value::doubleValue(1.5)});
  std::vector<EqualityCase> cases = {
      {"int vs long", Value::integer(1), Value::longValue(1), false},
      {"int vs int", Value::integer(5), Value::integer(5), true},
      {"zeros", Value::doubleValue(0.0), Value::doubleValue(-0.0), true},
      {"float zeros", Value::floatValue(0.0f), Value::floatValue(-0.0f), true},
      {"two NaNs", Value::doubleValue(nan), Value::doubleValue(std::nan("1")), false},
      {"a stored NaN with itself", storedNan, storedNan, false},
      {"a list holding NaN with itself", nanList, nanList, false},
      {"a list with itself", plainList, plainList, true},
      {"strings by units", Value::string("abc"), Value::string("abc"), true},
      {"null vs absent", Value::null(), Value(), false},
      {"null vs null", Value::null(), Value::null(), true},
      {"list vs array", sequence<ListValue>("std.core.List", {Value::integer(1)}),
       sequence<ArrayValue>("std.core.Array", {Value::integer(1)}), false},
      {"stack vs queue", sequence<StackValue>("std.core.Stack", {Value::integer(1)}),
       sequence<QueueValue>("std.core.Queue", {Value::integer(1)}), false},
      {"lists in order", sequence<ListValue>("std.core.List", {Value::integer(1), Value::integer(2)}),
       sequence<ListValue>("std.core.List", {Value::integer(2), Value::integer(1)}), false},
      {"maps in any order", mapOf({{Value::integer(1), Value::string("a")}, {Value::integer(2), Value::string("b")}}),
       mapOf({{Value::integer(2), Value::string("b")}, {Value::integer(1), Value::string("a")}}), true},
      {"enum payloads", option("Some", {Value::integer(1)}), option("Some", {Value::integer(2)}), false},
      {"enum equal", option("Some", {Value::integer(1)}), option("Some", {Value::integer(1)}), true},
      {"code points", Value::codePoint(0x41), Value::codePoint(0x41), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(equal(c.left, c.right), c.equal) << c.name;
    // Hashes are compared only for equal rows, since unequal values may share a hash. The rows
    // that matter most are the two zeros, whose bits differ, and the two maps filled in opposite
    // order.
    if (c.equal) {
      EXPECT_EQ(hash(c.left), hash(c.right)) << c.name;
    }
  }
}

// Pins exact hash numbers, so a change of the hash formula fails here even if it stays consistent
// with equality. The pair gives 31 * 1 + 2 = 33, the string 97 * 31 + 98 = 3105, and the long
// folds its upper and lower halves, 1 ^ 1 = 0. Negative zero must give 0, as its raw bits would
// not, because it equals positive zero.
TEST(ValueSemanticsTest, FixedHashes) {
  struct Case {
    const char* name;
    Value value;
    std::int32_t hash;
  };
  std::vector<Case> cases = {
      {"empty list", sequence<ListValue>("std.core.List", {}), 0x4C495354},
      {"empty array", sequence<ArrayValue>("std.core.Array", {}), 0x41525259},
      {"empty set", makeRef<SetValue>(seqType("std.core.Set")), 0x53455400},
      {"empty map", mapOf({}), 0x4D415000},
      {"pair 1 2", newPair(seqType("std.core.Pair"), Value::integer(1), Value::integer(2)), 33},
      {"negative zero", Value::doubleValue(-0.0), 0},
      {"true", Value::boolean(true), 1231},
      {"false", Value::boolean(false), 1237},
      {"long", Value::longValue(0x100000001LL), 0},
      {"string", Value::string("ab"), 97 * 31 + 98},
      {"float NaN", Value::floatValue(std::numeric_limits<float>::quiet_NaN()), 0x7FC00000},
  };
  for (const auto& c : cases) EXPECT_EQ(hash(c.value), c.hash) << c.name;
  // valueHash() takes the payload into account, while hashCode() gives the same number for both
  // payloads. The two are not interchangeable.
  EXPECT_NE(option("Some", {Value::integer(1)})->valueHash(), option("Some", {Value::integer(2)})->valueHash());
  EXPECT_EQ(option("Some", {Value::integer(1)})->hashCode(), option("Some", {Value::integer(2)})->hashCode());
}

// Walks through the kinds of content in turn: nested lists, lists of plain values, class objects,
// stacks and enum payloads. A change on one side must not show on the other, except through class
// objects, which both sides share.
TEST(ValueSemanticsTest, CopiesAreDeepDownToSharedKinds) {
  auto inner = sequence<ListValue>("std.core.List", {Value::integer(1)});
  auto outer = sequence<ListValue>("std.core.List", {Value(inner)});
  Value copied = copy(Value(outer));
  ASSERT_TRUE(copied.isHeap(HeapKind::LIST));
  EXPECT_FALSE(copied.sameInstance(Value(outer)));
  EXPECT_TRUE(equal(copied, Value(outer)));
  // The element is reached through owned(), which first gives the copy its own elements. Reached
  // through view() it could still be the very list the source holds, and the push would then show
  // up in inner.
  copied.as<ListValue>()->storage().owned()[0].as<ListValue>()->write().push_back(Value::integer(2));
  EXPECT_EQ(inner->view().size(), 1u);

  // Lists of shared kinds share their buffer until one side writes.
  auto plain = sequence<ListValue>("std.core.List", {Value::integer(1), Value::integer(2)});
  // Tested in both directions: the copy grows to three elements while the source keeps two, then
  // the source overwrites its first element with 9 while the copy still reads 1.
  Value plainCopy = copy(Value(plain));
  plainCopy.as<ListValue>()->write().push_back(Value::integer(3));
  EXPECT_EQ(plain->view().size(), 2u);
  EXPECT_EQ(size(plainCopy), 3);
  plain->write()[0] = Value::integer(9);
  EXPECT_EQ(plainCopy.as<ListValue>()->view()[0].asInteger(), 1);

  // Class objects are shared, not copied.
  auto info = testing::aggregate(testing::definition(9), "Thing", {});
  // The IDENTITY category is what makes this a class object. With VALUE it would be a value
  // object, which is copied instead.
  Value object = ObjectValue::create(info, testing::userType(testing::definition(9), CoreValueCategory::IDENTITY));
  auto holder = sequence<ListValue>("std.core.List", {object});
  EXPECT_TRUE(copy(Value(holder)).as<ListValue>()->view()[0].sameInstance(object));

  // Stacks keep their top, queues their head.
  auto stack = makeRef<StackValue>(seqType("std.core.Stack"));
  stack->write().push_front(Value(sequence<ListValue>("std.core.List", {})));
  // Pushed last at the front, so 7 is the top with the empty list beneath it. A copy that rebuilt
  // the stack by pushing in reading order would turn it round and fail the next check.
  stack->write().push_front(Value::integer(7));
  Value stackCopy = copy(Value(stack));
  EXPECT_EQ(stackCopy.as<StackValue>()->view().front().asInteger(), 7);
  EXPECT_TRUE(equal(stackCopy, Value(stack)));

  // Enum payloads are the enum's own copies.
  auto list = sequence<ListValue>("std.core.List", {Value::integer(1)});
  // The enum takes its copy while the list is still [1]. The push after it makes the list [1, 2],
  // which the enum's text must not show.
  auto some = option("Some", {Value(list)});
  list->write().push_back(Value::integer(2));
  EXPECT_EQ(textForm(Value(some)), "Option.Some([1])");
}

// A copy shares its source's contents at every level, and a side that
// changes them first takes copies of the elements: each side then sees only
// its own changes, at whatever depth they are made.
TEST(ValueSemanticsTest, NestedCopiesShareUntilEitherSideChanges) {
  auto deepest = sequence<ListValue>("std.core.List", {Value::integer(1)});
  auto middle = sequence<ListValue>("std.core.List", {Value(deepest)});
  auto top = sequence<ListValue>("std.core.List", {Value(middle)});
  Value copied = copy(Value(top));
  auto& copyOfTop = *copied.as<ListValue>();
  // Nothing has been written yet, so the two sides still have one buffer, and the element seen
  // through the copy is the source's own middle list.
  EXPECT_TRUE(copyOfTop.storage().shared());
  EXPECT_TRUE(copyOfTop.view()[0].sameInstance(top->view()[0])) << "the copy made no element";

  // The deepest list changed through the copy: only the copy sees it.
  Value copiedMiddle = copyOfTop.storage().owned()[0];
  EXPECT_FALSE(copyOfTop.storage().shared());
  EXPECT_FALSE(copiedMiddle.sameInstance(top->view()[0]));
  // copiedMiddle is a handle to the element inside the copy, not another copy of it, so this push
  // shows up in the text of copied.
  copiedMiddle.as<ListValue>()->storage().owned()[0].as<ListValue>()->write().push_back(Value::integer(2));
  EXPECT_EQ(textForm(copied), "[[[1, 2]]]");
  EXPECT_EQ(textForm(Value(top)), "[[[1]]]");

  // Then through the source: the copy keeps what it had.
  top->storage().owned()[0].as<ListValue>()->storage().owned()[0].as<ListValue>()->write().push_back(Value::integer(3));
  EXPECT_EQ(textForm(Value(top)), "[[[1, 3]]]");
  EXPECT_EQ(textForm(copied), "[[[1, 2]]]");

  // Maps and pairs share the same way; a map's values are taken with their keys.
  auto map = mapOf({{Value::string("k"), Value(sequence<ListValue>("std.core.List", {}))}});
  Value mapCopy = copy(Value(map));
  EXPECT_TRUE(mapCopy.as<MapValue>()->storage().shared());
  // The lookup runs on the detached contents, so the list it finds belongs to the copy. The 4
  // therefore appears under the key in the copy only.
  mapCopy.as<MapValue>()
      ->storage()
      .owned()
      .get(Value::string("k"))
      ->as<ListValue>()
      ->write()
      .push_back(Value::integer(4));
  EXPECT_EQ(textForm(Value(map)), "{k=[]}");
  EXPECT_EQ(textForm(mapCopy), "{k=[4]}");
  auto pair = newPair(seqType("std.core.Pair"), Value(sequence<ListValue>("std.core.List", {})), Value::integer(0));
  Value pairCopy = copy(Value(pair));
  EXPECT_TRUE(pairCopy.as<PairValue>()->storage().shared());
  // Index 0 is the first half of the pair. Its list in the source must still print as empty.
  pairCopy.as<PairValue>()->storage().owned()[0].as<ListValue>()->write().push_back(Value::integer(5));
  EXPECT_EQ(textForm(Value(pair)), "([], 0)");
}

// copyReleased() may hand back the container itself when the caller held the last reference, which
// saves a copy nobody could tell apart. With a second holder it must copy, or that holder would
// see later changes.
TEST(ValueSemanticsTest, AReleasedContainerIsTakenOnlyWhenNothingElseHoldsIt) {
  // Held only by the caller: the list and the map are their own copies.
  auto list = sequence<ListValue>("std.core.List", {Value::integer(1)});
  // Noted before the move empties the reference. It is only compared as an address afterwards,
  // never followed.
  HeapValue* listObject = list.get();
  Value taken = copyReleased(Value(std::move(list)));
  EXPECT_EQ(taken.heap(), listObject);
  auto map = mapOf({{Value::string("k"), Value::integer(1)}});
  HeapValue* mapObject = map.get();
  EXPECT_EQ(copyReleased(Value(std::move(map))).heap(), mapObject);

  // Held elsewhere too: a copy, which the other holder does not see change.
  auto kept = sequence<ListValue>("std.core.List", {Value::integer(1)});
  // Value(kept) adds a reference while kept keeps its own, so the container has two holders during
  // the call.
  Value copied = copyReleased(Value(kept));
  EXPECT_NE(copied.heap(), kept.get());
  copied.as<ListValue>()->write().push_back(Value::integer(2));
  EXPECT_EQ(textForm(Value(kept)), "[1]");
  EXPECT_EQ(textForm(copied), "[1, 2]");
  auto keptMap = mapOf({{Value::string("k"), Value::integer(1)}});
  Value copiedMap = copyReleased(Value(keptMap));
  mapPut(*copiedMap.as<MapValue>(), Value::string("j"), Value::integer(2));
  EXPECT_EQ(textForm(Value(keptMap)), "{k=1}");

  // Other kinds are copied as copy() copies them.
  auto pair = newPair(seqType("std.core.Pair"), Value::integer(1), Value::integer(0));
  HeapValue* pairObject = pair.get();
  EXPECT_NE(copyReleased(Value(std::move(pair))).heap(), pairObject);
}

// Types are compared by content through the dereferenced pointers, so two separate type objects
// describing the same type would pass.
TEST(ValueSemanticsTest, TypesAndSizes) {
  EXPECT_EQ(*runtimeType(Value::integer(1)), *WellKnownTypes::integerType());
  EXPECT_EQ(*runtimeType(Value::longValue(1)), *WellKnownTypes::longType());
  EXPECT_EQ(builtinType(Value::string("x")).value(), "std.core.String");
  EXPECT_EQ(builtinType(Value::codePoint(0x41)).value(), "std.core.CodePoint");
  EXPECT_EQ(builtinType(Value::boolean(true)).value(), "std.core.Boolean");
  // A try block instead of EXPECT_THROW, because the message is checked as well. FAIL() ends the
  // test if nothing was thrown.
  try {
    runtimeType(Value::null());
    FAIL();
  } catch (const core::IllegalStateFailure& failure) {
    EXPECT_EQ(failure.messageText(), "interface receiver has no builtin type");
  }
  // An absent value fails in another way than null does: NullPointerFailure here,
  // IllegalStateFailure above.
  EXPECT_THROW(runtimeType(Value()), core::NullPointerFailure);
  // Size counts UTF-16 units: one for the letter and two for the surrogate pair of the second
  // character, 3 in total, though the text has two code points and five bytes.
  EXPECT_EQ(size(Value::string("a\xF0\x9F\x98\x80")), 3);
  EXPECT_EQ(size(Value(mapOf({{Value::integer(1), Value::integer(2)}}))), 1);
  try {
    size(Value::integer(3));
    FAIL();
  } catch (const core::IllegalStateFailure& failure) {
    EXPECT_EQ(failure.messageText(), "value has no size");
  }
}

// An enum value is its own copy. Whatever its payload holds, the enum that
// copy() answers and the general copy (copyEnumByPayload) answer the same:
// equality, hash and text, and what is read out of the payload is a copy
// whose changes reach neither of them.
TEST(ValueSemanticsTest, AnEnumValueIsItsOwnCopyAndAnswersWhatItsGeneralCopyAnswers) {
  auto info = testing::aggregate(testing::definition(12), "Point", {{"x", WellKnownTypes::integerType()}});
  auto pointType = testing::userType(testing::definition(12), CoreValueCategory::VALUE);
  // Makes a value object, which belongs to its holder and is copied with it, in contrast to the
  // class object counter below.
  auto point = [&](std::int32_t x) {
    return Value(ObjectValue::create(info, pointType, {{info->fields()[0].key(), Value::integer(x)}}, {}));
  };
  auto classInfo = testing::aggregate(testing::definition(13), "Counter", {{"n", WellKnownTypes::integerType()}});
  Value counter =
      ObjectValue::create(classInfo, testing::userType(testing::definition(13), CoreValueCategory::IDENTITY));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<Value> payload;
    bool reflexive;  // equal to itself (no NaN inside)
  };
  std::vector<Case> cases = {
      {"no payload", {}, true},
      {"scalars", {Value::integer(1), Value::string("a")}, true},
      {"a NaN", {Value::doubleValue(nan)}, false},
      {"a list", {Value(sequence<ListValue>("std.core.List", {Value::integer(1)}))}, true},
      {"a value object", {point(3)}, true},
      {"a class object", {counter}, true},
      {"an enum holding a map",
       {Value(option("Some", {Value(mapOf({{Value::string("k"), Value::integer(1)}}))}))},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // option() copies the payload, so the changes made further down cannot reach the table row
    // either.
    Value original(option("Some", c.payload));
    // (A value object's text names the object, so the hash stands for the
    // contents here.)
    const std::int32_t contents = hash(original);
    Value shared = copy(original);
    // Same instance: for an enum, copy() makes nothing new. copyEnumByPayload() below does build a
    // second object, and the two have to be indistinguishable apart from identity.
    EXPECT_TRUE(shared.sameInstance(original));
    EXPECT_TRUE(copiesAsItself(original));
    Value general(copyEnumByPayload(*original.as<EnumValue>()));
    EXPECT_FALSE(general.sameInstance(original));
    // Asked in both directions. For the row with the NaN the answer is false even though the
    // contents came from one source, so equality may not be used there to show that nothing
    // changed; the hash does that.
    EXPECT_EQ(equal(shared, general), c.reflexive);
    EXPECT_EQ(equal(general, shared), c.reflexive);
    EXPECT_EQ(hash(general), contents);
    // In the row without payload both sides are empty, so only the variant can tell them apart.
    EXPECT_FALSE(equal(shared, Value(option("None", {}))));

    // Changes to what is read out of either stay with the reader.
    for (const Value& holder : {shared, general}) {
      for (std::int32_t i = 0; i < static_cast<std::int32_t>(c.payload.size()); ++i) {
        // field() answers a copy of the payload element. The branches below change it in the way
        // its kind allows; as() gives null for another kind, so a row runs only the branch that
        // fits.
        Value element = holder.as<EnumValue>()->field(i);
        if (auto* list = element.as<ListValue>()) list->write().push_back(Value::integer(9));
        if (auto* object = element.as<ObjectValue>()) {
          // Class objects are left out, since they are shared by copies and a write would reach
          // the payload itself.
          if (isValueObject(*object)) object->writeRawField(info->fields()[0].key(), Value::integer(9));
        }
        if (auto* inner = element.as<EnumValue>()) {
          // An enum copies as itself, so element may be the very enum in the payload. The map is
          // still protected, because the second field() call answers a copy of it, which is
          // dropped after the put.
          inner->field(0).as<MapValue>()->write().put(Value::string("j"), Value::integer(2));
        }
      }
    }
    // Compared with the hash taken before the changes, which would differ if one of them had
    // reached the payload.
    EXPECT_EQ(hash(original), contents);
    EXPECT_EQ(hash(general), contents);
    EXPECT_EQ(equal(original, general), c.reflexive);

    // A list of enums shares its buffer with its copy; a change of the
    // copy replaces an element and leaves the source as it was.
    auto list = makeRef<ListValue>(seqType("std.core.List"));
    list->write().push_back(original);
    Value listCopy = copy(Value(list));
    EXPECT_TRUE(listCopy.as<ListValue>()->storage().shared());
    listCopy.as<ListValue>()->write()[0] = Value(option("None", {}));
    EXPECT_TRUE(list->view()[0].sameInstance(original));
  }

  // A class object in the payload is shared by every copy, as it is by any
  // copy of a container that holds it.
  Value holder(option("Some", {counter}));
  // payload() is read here instead of field(), so the instance actually stored is the one
  // compared.
  EXPECT_TRUE(copyEnumByPayload(*holder.as<EnumValue>())->payload()[0].sameInstance(counter));
}

// The end is exclusive and the step may be negative. From 0 to 10 by 3 gives 0, 3, 6 and 9, so
// size 4; from 10 to 0 by -3 gives 10, 7, 4 and 1. A step pointing away from the end gives an
// empty range, not a failure.
TEST(ValueSemanticsTest, RangeSizesAndIteration) {
  struct Case {
    std::int32_t start, end, step, size;
  };
  auto type = seqType("std.core.Range");
  for (auto c :
       std::vector<Case>{{0, 10, 3, 4}, {10, 0, -3, 4}, {5, 5, 1, 0}, {0, 10, -1, 0}, {2147483640, 2147483647, 5, 2}}) {
    EXPECT_EQ(RangeValue(type, c.start, c.end, c.step).size(), c.size) << c.start << " " << c.end << " " << c.step;
  }
  // From the smallest to the largest integer there are 4294967295 steps, more than a 32-bit size
  // can hold, so size() must throw and not wrap.
  EXPECT_THROW(
      RangeValue(type, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), 1).size(),
      core::ArithmeticOverflowFailure);
  // After 2147483645 the next step would be 2147483650, past the largest 32-bit integer. Wrapped,
  // it would turn negative and look smaller than the end, so the iterator has to stop without
  // relying on that sum.
  RangeValue top(type, 2147483640, 2147483647, 5);
  auto it = top.iterator();
  std::vector<std::int32_t> seen;
  while (it.hasNext()) seen.push_back(it.next());
  EXPECT_EQ(seen, (std::vector<std::int32_t>{2147483640, 2147483645}));
}

// An absent value prints as Void and differs from null. Large doubles switch to exponent form, and
// strings inside containers are printed without quotes.
TEST(ValueSemanticsTest, TextForms) {
  struct Case {
    Value value;
    const char* text;
  };
  std::vector<Case> cases = {
      {Value(), "Void"},
      {Value::null(), "null"},
      {Value::doubleValue(1e7), "1.0E7"},
      {Value::doubleValue(100.5), "100.5"},
      {Value::floatValue(1.0f), "1.0"},
      {Value::longValue(-42), "-42"},
      {Value::codePoint(0x1F600), "\xF0\x9F\x98\x80"},
      {option("Some", {Value::integer(1)}), "Option.Some(1)"},
      {option("None", {}), "Option.None"},
      {sequence<ListValue>("std.core.List", {Value::integer(1), Value::string("a")}), "[1, a]"},
      {mapOf({{Value::string("k"), Value::integer(1)}}), "{k=1}"},
  };
  for (const auto& c : cases) EXPECT_EQ(textForm(c.value), c.text);
  EXPECT_EQ(FieldKey(core::ids::DefinitionId(core::ids::DefinitionGroupId(core::ids::ContentHash({})), 0), "count")
                .toString(),
            "FieldKey[owner=0000000000000000000000000000000000000000000000000000000000000000:0, name=count]");
}

// A missing key is reported differently by each lookup: mapGetOrNull() answers null, mapGet()
// throws.
TEST(ValueSemanticsTest, MapPrimitives) {
  auto map = mapOf({{Value::integer(1), Value::string("a")}});
  EXPECT_TRUE(mapContains(*map, Value::integer(1)));
  EXPECT_TRUE(mapGetOrNull(*map, Value::integer(2)).isNull());
  EXPECT_THROW(mapGet(*map, Value::integer(2)), core::IllegalStateFailure);
  // The key is already there, so its value is replaced and the size stays 1.
  mapPut(*map, Value::integer(1), Value::string("b"));
  EXPECT_EQ(textForm(mapGet(*map, Value::integer(1))), "b");
  EXPECT_EQ(map->view().size(), 1u);
}

// The payload given up to a new enum value keeps the values nobody else
// holds (a constructor's evaluated arguments) and copies the others.
TEST(ValueSemanticsTest, AnEnumTakesTheGivenUpPayloadValuesNobodyElseHolds) {
  auto kept = sequence<ListValue>("std.core.List", {Value::integer(1)});
  HeapValue* keptList = kept.get();
  Value held(sequence<ListValue>("std.core.List", {Value::integer(2)}));
  std::vector<Value> payload;
  // The reference is moved, which leaves the payload as the list's only holder; the value pushed
  // next is still held by the local variable too.
  payload.push_back(Value(std::move(kept)));
  payload.push_back(held);
  auto type = testing::userType(testing::definition(3), CoreValueCategory::VALUE);
  auto made = enumeration(testing::definition(3), type, "Option", "Both", std::move(payload), nullptr);
  // The first list is taken over as the same object. The second was copied, so pushing 3 onto the
  // held one leaves the enum's at [2].
  EXPECT_EQ(made->payload()[0].heap(), keptList);
  EXPECT_FALSE(made->payload()[1].sameInstance(held));
  held.as<ListValue>()->write().push_back(Value::integer(3));
  EXPECT_EQ(textForm(Value(made)), "Option.Both([1], [2])");
}

}  // namespace
}  // namespace vesk::values
