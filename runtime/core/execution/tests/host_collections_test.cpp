// The plain host collections and files: what the guest programs cannot see
// through the linked calls (map order after removals, iteration after a
// change, the classes' places among the host types).

#include "runtime/core/execution/host_collections.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_file.hpp"

namespace vesk::core::execution {
namespace {

// Writes the entries in the order forEach visits them, each closed by a semicolon, so a single
// string comparison checks order and content together.
std::string entriesOf(const HostMap& map) {
  std::string out;
  map.forEach(
      [&](const HostValue& key, const HostValue& value) { out += key.toString() + "=" + value.toString() + ";"; });
  return out;
}

TEST(HostLinkedHashMap, KeepsInsertionOrderThroughReplacementAndRemoval) {
  HostLinkedHashMap map;
  EXPECT_TRUE(map.put("a", std::int32_t{1}).isNull());
  map.put("b", std::int32_t{2});
  map.put("c", std::int32_t{3});
  // Replacing a value returns the old one and leaves the key in its place, so a stays first.
  // Removing b and putting it back moves it to the end: a, c, b.
  EXPECT_EQ(map.put("a", std::int32_t{10}), HostValue(std::int32_t{1}));
  EXPECT_EQ(entriesOf(map), "a=10;b=2;c=3;");
  EXPECT_EQ(map.remove("b"), HostValue(std::int32_t{2}));
  EXPECT_TRUE(map.remove("b").isNull());
  map.put("b", std::int32_t{4});
  EXPECT_EQ(entriesOf(map), "a=10;c=3;b=4;");
  EXPECT_EQ(map.get("c"), HostValue(std::int32_t{3}));
  EXPECT_EQ(map.size(), 3);
  // The host null is a key like any other.
  map.put(HostValue(), "none");
  EXPECT_TRUE(map.containsKey(HostValue()));
  EXPECT_EQ(map.get(HostValue()), HostValue("none"));
  EXPECT_EQ(map.toString(), "{a=10, c=3, b=4, null=none}");
}

TEST(HostArrayList, IteratesAndRefusesToGoOnAfterAChange) {
  auto list = std::make_shared<HostArrayList>();
  list->add("x");
  // A null element is stored like any other, so a null from next() does not mark the end. Only
  // hasNext() or the failure after the last element does.
  list->add(HostValue());
  auto iterator = list->iterator();
  ASSERT_TRUE(iterator->hasNext());
  EXPECT_EQ(iterator->next(), HostValue("x"));
  EXPECT_TRUE(iterator->next().isNull());
  EXPECT_FALSE(iterator->hasNext());
  EXPECT_THROW(iterator->next(), NoSuchElementFailure);

  // This iterator is made before the list grows, so its very first step must fail and not return a
  // stale element.
  auto changed = list->iterator();
  list->add("y");
  EXPECT_THROW(changed->next(), ConcurrentModificationFailure);

  try {
    // The list now holds x, null and y, so 2 is the last valid index.
    list->get(3);
    FAIL() << "an index past the end must fail";
  } catch (const IndexOutOfRangeFailure& failure) {
    EXPECT_EQ(failure.messageText(), "Index 3 out of bounds for length 3");
  }
  // The argument type selects the operation: an int32 removes by position and returns the element,
  // while a HostValue removes the matching element and returns whether there was one. The list
  // shrinks from x, null, y to null, y and then to y.
  EXPECT_EQ(list->remove(std::int32_t{0}), HostValue("x"));
  EXPECT_TRUE(list->remove(HostValue()));
  EXPECT_FALSE(list->remove("absent"));
  EXPECT_EQ(list->toString(), "[y]");
}

TEST(HostCollectionClasses, StandWhereTheHostPutsThem) {
  const auto& arrayList = *HostArrayList::javaClass();
  EXPECT_TRUE(HostList::javaClass()->isAssignableFrom(arrayList));
  EXPECT_TRUE(HostCollection::javaClass()->isAssignableFrom(arrayList));
  EXPECT_TRUE(host_classes::iterable()->isAssignableFrom(arrayList));
  EXPECT_EQ(arrayList.superclass()->binaryName(), "java.util.AbstractList");
  // Interfaces keep their declared order, and List has to come first.
  EXPECT_EQ(arrayList.interfaces().front()->binaryName(), "java.util.List");
  EXPECT_FALSE(HostMap::javaClass()->isAssignableFrom(arrayList));

  const auto& linked = *HostLinkedHashMap::javaClass();
  EXPECT_TRUE(HostMap::javaClass()->isAssignableFrom(linked));
  EXPECT_EQ(linked.superclass()->binaryName(), "java.util.HashMap");
  EXPECT_FALSE(HostCollection::javaClass()->isAssignableFrom(linked));

  const auto& file = *HostFile::javaClass();
  EXPECT_TRUE(host_classes::serializable()->isAssignableFrom(file));
  EXPECT_EQ(file.superclass(), host_classes::object());
}

TEST(HostFile, KeepsItsPathNormalised) {
  const struct {
    // Repeated slashes shrink to one and a trailing slash is dropped, so a//b/ becomes a/b. The
    // root keeps its slash, and the empty path stays empty.
    std::string given, path;
  } cases[] = {{"a/b", "a/b"}, {"a//b/", "a/b"}, {"/", "/"}, {"", ""}, {"//x", "/x"}};
  for (const auto& c : cases) EXPECT_EQ(HostFile(c.given).getPath(), c.path) << c.given;
  // The cast selects the constructor that takes a pointer, which must refuse null.
  EXPECT_THROW(HostFile(static_cast<const std::string*>(nullptr)), NullPointerFailure);
  // Equality works on the normalised path, so two spellings of one path are equal.
  EXPECT_TRUE(HostFile("a/b").equals(HostFile("a//b")));
}

}  // namespace
}  // namespace vesk::core::execution
