// The observable list: the change each operation makes, the owner's rules
// and hooks, the stable sort's one permutation, and a list of texts as the
// host's java.util.List.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/binding/stub_support.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "ui/toolkit/observable_list.hpp"

namespace vesk::ui::toolkit {
namespace {

using List = ObservableList<std::string>;
using Kind = List::Change::Kind;

// Writes a change as one line, so that a whole history can be compared as a list of strings.
// Removing "a" and "D" together from the front gives "removed 0..0 -a -D". The kind is used as an
// index into the table, so the order of the words must match the order of the enumerators.
std::string describe(const List::Change& change) {
  static const char* kinds[] = {"added", "removed", "replaced", "permuted"};
  std::string text = std::string(kinds[static_cast<int>(change.kind)]) + " " + std::to_string(change.from) + ".." +
                     std::to_string(change.to);
  for (const auto& each : change.removed) text += " -" + each;
  for (std::size_t each : change.permutation) text += " " + std::to_string(each);
  return text;
}

TEST(ObservableListTest, EveryOperationMakesOneChangeThenOneInvalidation) {
  List list;
  std::vector<std::string> heard;
  list.addChangeListener([&](const List::Change& change) { heard.push_back(describe(change)); });
  list.addListener(InvalidationListener::of([&](Observable&) { heard.emplace_back("invalidated"); }));

  // Each effective call adds two entries to heard, the change first and the invalidation after it.
  // The list goes from [b] to [a, b], [a, b, c, d], [a, b, c, D], [a, c, D] and [a, D], and clear
  // then reports both remaining items in a single change.
  list.add("b");
  list.add(0, "a");
  list.addAll({"c", "d"});
  EXPECT_EQ(list.set(3, "D"), "d");
  EXPECT_EQ(list.removeAt(1), "b");
  EXPECT_TRUE(list.remove("c"));
  // A text that is not in the list, an empty addition and the second clear on an already empty
  // list alter nothing, so none of them may leave an entry in heard.
  EXPECT_FALSE(list.remove("zz"));
  list.addAll({});
  list.clear();
  list.clear();
  // The range is half open and counts positions after the change: adding two items behind two
  // others is 2..4. A removal leaves an empty range at the place where the items were, and the old
  // values travel in the change itself.
  EXPECT_EQ(heard, (std::vector<std::string>{"added 0..1", "invalidated", "added 0..1", "invalidated", "added 2..4",
                                             "invalidated", "replaced 3..4 -d", "invalidated", "removed 1..1 -b",
                                             "invalidated", "removed 1..1 -c", "invalidated", "removed 0..0 -a -D",
                                             "invalidated"}));

  EXPECT_EQ(core::failureOf([&] { list.at(0); })->message().value_or(""), "Index 0 out of bounds for length 0");
  // An empty list takes an insertion at index 0 alone; index 1 would leave a gap, so it fails and
  // the list stays empty.
  EXPECT_NE(core::failureOf([&] { list.add(1, "x"); }), nullptr);
  EXPECT_TRUE(list.empty());
}

TEST(ObservableListTest, SortIsStableAndOnePermutationOrNothing) {
  List list;
  list.addAll({"b2", "a1", "b1", "a2"});
  std::vector<std::string> heard;
  list.addChangeListener([&](const List::Change& change) { heard.push_back(describe(change)); });
  // Looks at the first letter only, so b2 equals b1 and a1 equals a2. Only a stable sort keeps b2
  // before b1.
  auto byLetter = [](const std::string& x, const std::string& y) { return int(x[0]) - int(y[0]); };
  list.sort(byLetter);
  EXPECT_EQ(list.items(), (std::vector<std::string>{"a1", "a2", "b2", "b1"}));
  // b2 went from 0 to 2, a1 from 1 to 0, b1 from 2 to 3, a2 from 3 to 1.
  EXPECT_EQ(heard, (std::vector<std::string>{"permuted 0..4 2 0 3 1"}));
  // The items are already in order, so no item would move and no change is reported; heard keeps
  // its single entry.
  list.sort(byLetter);
  EXPECT_EQ(heard.size(), 1U);
}

// The comparison may be guest code: one that answers at random keeps every
// item, and one that changes the list ends the sort with the host's failure.
TEST(ObservableListTest, SortSurvivesAnyComparisonAndRefusesOneThatChangesTheList) {
  List list;
  std::vector<std::string> items;
  for (int i = 0; i < 100; ++i) items.push_back(std::to_string(i));
  list.addAll(items);
  // A fixed seed gives the same sequence of answers on every run, so a failure can be repeated.
  // The state is unsigned because its multiplication overflows, which is defined as wrapping for
  // unsigned types only.
  unsigned state = 7;
  list.sort([&](const std::string&, const std::string&) {
    state = state * 1103515245U + 12345U;
    return static_cast<int>((state >> 16) % 3) - 1;
  });
  // No order can be expected after such a comparison, so both sides are sorted before they are
  // compared. That checks the contents alone: nothing lost and nothing doubled.
  std::vector<std::string> kept = list.items();
  std::sort(kept.begin(), kept.end());
  std::sort(items.begin(), items.end());
  EXPECT_EQ(kept, items);

  List shrinking;
  shrinking.addAll({"c", "b", "a"});
  EXPECT_EQ(core::failureOf([&] {
              shrinking.sort([&](const std::string& x, const std::string& y) {
                // The size check lets the removal happen once, at the first comparison. It takes
                // "c" away, and the sort must not write its own three items back over the two that
                // remain.
                if (shrinking.size() == 3) shrinking.removeAt(0);
                return x.compare(y);
              });
            })->toString(),
            "java.util.ConcurrentModificationException");
  EXPECT_EQ(shrinking.items(), (std::vector<std::string>{"b", "a"})) << "as the comparison left it";
}

TEST(ObservableListTest, TheOwnersRulesRefuseBeforeAndFollowAfterEachChange) {
  std::vector<std::string> followed;
  List::Rules rules;
  // Called before the list is touched, so throwing here refuses the whole operation. The index in
  // replacing is the place about to be overwritten; an item found there is no duplicate, which is
  // what allows setting "x" again at position 0.
  rules.check = [](std::span<const std::string> incoming, std::size_t replacing,
                   const ObservableListBase<std::string>& list) {
    for (std::size_t i = 0; i < incoming.size(); ++i) {
      const std::size_t at = list.indexOf(incoming[i]);
      // Searches only the incoming items before this one. For z, z the first finds an empty range
      // and passes, and the second finds the first and is refused, although the list itself holds
      // no z.
      const bool again = std::find(incoming.begin(), incoming.begin() + static_cast<std::ptrdiff_t>(i), incoming[i]) !=
                         incoming.begin() + static_cast<std::ptrdiff_t>(i);
      if (again || (at != List::npos && at != replacing)) {
        throw core::InvalidArgumentFailure("duplicate children added: " + incoming[i]);
      }
    }
  };
  rules.added = [&](const std::string& item) { followed.push_back("+" + item); };
  rules.removed = [&](const std::string& item) { followed.push_back("-" + item); };
  // The hooks keep a reference to followed, which is declared first and so outlives the list.
  List children(std::move(rules));
  children.addAll({"x", "y"});
  EXPECT_EQ(core::failureOf([&] { children.add("x"); })->message().value_or(""), "duplicate children added: x");
  EXPECT_NE(core::failureOf([&] { children.addAll({"z", "z"}); }), nullptr);
  children.set(0, "x");  // the same item in its own place
  children.set(1, "w");
  children.clear();
  // Neither refused call left a trace, not even the first z of the refused pair. Setting an item
  // in its own place still counts as taking it out and putting it in, hence "-x" then "+x".
  EXPECT_EQ(followed, (std::vector<std::string>{"+x", "+y", "-x", "+x", "-y", "+w", "-x", "-w"}));

  // A whole new list: one change, and the rules follow only what left or came.
  children.addAll({"a", "b", "c"});
  // Drops the entries made by filling the list, so that only the effect of setAll is recorded from
  // here on.
  followed.clear();
  std::vector<std::string> changes;
  children.addChangeListener([&](const List::Change& change) {
    changes.push_back(std::to_string(change.from) + "-" + std::to_string(change.to) + " of " +
                      std::to_string(change.removed.size()));
  });
  // From a, b, c to c, a, d: the listener hears one change over the whole range 0-3 with all three
  // old items removed, but the hooks run only for b, which left, and d, which came. The items a
  // and c merely moved.
  children.setAll({"c", "a", "d"});
  EXPECT_EQ(followed, (std::vector<std::string>{"-b", "+d"}));
  EXPECT_EQ(children.items(), (std::vector<std::string>{"c", "a", "d"}));
  children.setAll({"c", "a", "d"});  // the same list: nothing
  EXPECT_NE(core::failureOf([&] { children.setAll({"e", "e"}); }), nullptr);
  EXPECT_EQ(children.items(), (std::vector<std::string>{"c", "a", "d"}));  // a refused list changes nothing
  EXPECT_EQ(changes, std::vector<std::string>{"0-3 of 3"});
}

TEST(ObservableListTest, AChangeListenerThatDestroysTheListEndsTheNotification) {
  auto list = std::make_unique<List>();
  int told = 0;
  // The lambda holds the owning pointer by reference, so reset destroys the list while its own add
  // is still running. After that neither the second change listener nor the invalidation listener
  // may be called, and told stays at 1.
  list->addChangeListener([&](const List::Change&) {
    ++told;
    list.reset();
  });
  list->addChangeListener([&](const List::Change&) { ++told; });
  list->addListener(InvalidationListener::of([&](Observable&) { ++told; }));
  list->add("gone");
  EXPECT_EQ(told, 1);
}

using core::execution::HostList;
using core::execution::HostValue;

// Gives the failure as its class name and message, or "none" when the body ends normally, so that
// a missing failure shows up as a plain text mismatch.
std::string failureDescription(const std::function<void()>& body) {
  const core::FailurePtr failure = core::failureOf(body);
  return failure ? failure->toString() : "none";
}

TEST(ObservableListTest, ATextListIsTheHostsListWithTheSameRulesAndChanges) {
  // Lives on the stack and is lent to value below through a shared pointer whose deleter does
  // nothing, so it must outlive value and every use of host.
  List list;
  std::vector<std::string> heard;
  list.addChangeListener([&](const List::Change& change) { heard.push_back(describe(change)); });
  // Where a stub finds it: an instance of java.util.List, cast to the host's interface.
  const HostValue value = core::execution::HostObjectPtr(std::shared_ptr<List>(&list, [](List*) {}));
  EXPECT_TRUE(HostList::javaClass()->isInstance(value));
  HostList& host = *binding::receiver<HostList>(value, *HostList::javaClass());
  // Both pointers lead to one object seen through two interfaces. That is why changes made through
  // host are heard by the listener registered on list.
  EXPECT_EQ(&host, static_cast<HostList*>(&list));

  EXPECT_TRUE(host.add(HostValue("a")));
  EXPECT_TRUE(host.add(std::string("b")));
  list.add("c");  // the typed member, beside the host's
  EXPECT_EQ(host.size(), 3);
  EXPECT_EQ(host.get(1), HostValue("b"));
  EXPECT_TRUE(host.contains(HostValue("c")));
  EXPECT_FALSE(host.contains(HostValue(std::int32_t{1}))) << "a value of another class is simply not there";
  EXPECT_FALSE(host.contains(HostValue()));
  // Passed as a HostValue, the number 1 is an item to look for and not an index, so nothing is
  // found and "b" at position 1 stays.
  EXPECT_FALSE(host.remove(HostValue(std::int32_t{1})));
  EXPECT_TRUE(host.remove(HostValue("a")));
  // The plain int32 picks the other overload, which removes by index and returns the removed item.
  // With "a" already gone, index 0 holds "b".
  EXPECT_EQ(host.remove(std::int32_t{0}), HostValue("b"));
  EXPECT_EQ(list.items(), (std::vector<std::string>{"c"}));
  host.clear();
  EXPECT_TRUE(host.isEmpty());
  EXPECT_EQ(heard, (std::vector<std::string>{"added 0..1", "added 1..2", "added 2..3", "removed 0..0 -a",
                                             "removed 0..0 -b", "removed 0..0 -c"}));

  // Values the list cannot hold are refused as the host's cast refuses them.
  EXPECT_EQ(failureDescription([&] { host.add(HostValue(std::int32_t{7})); }),
            "java.lang.ClassCastException: class java.lang.Integer cannot be cast to class java.lang.String");
  EXPECT_EQ(failureDescription([&] { host.add(HostValue()); }), "java.lang.NullPointerException");
  EXPECT_EQ(failureDescription([&] { host.get(0); }),
            "java.lang.IndexOutOfBoundsException: Index 0 out of bounds for length 0");
  // The same call on an empty list fails for a negative index too, with the index and the length
  // in the message.
  EXPECT_EQ(failureDescription([&] { host.remove(std::int32_t{-1}); }),
            "java.lang.IndexOutOfBoundsException: Index -1 out of bounds for length 0");
  EXPECT_EQ(heard.size(), 6U) << "a refused value changes nothing";
}

TEST(ObservableListTest, HostIteratorsEndWhenTheListChangesOrGoes) {
  auto list = std::make_unique<List>();
  list->addAll({"a", "b"});
  HostList& host = *list;
  auto iterator = host.iterator();
  EXPECT_TRUE(iterator->hasNext());
  EXPECT_EQ(iterator->next(), HostValue("a"));
  EXPECT_EQ(iterator->next(), HostValue("b"));
  EXPECT_FALSE(iterator->hasNext());
  // Running past the end without any change to the list is a different failure from a concurrent
  // change, and leaves the list as it was.
  EXPECT_EQ(failureDescription([&] { iterator->next(); }), "java.util.NoSuchElementException");

  auto replaced = host.iterator();
  // The iterator was made before the replacement and still returns "A", so it reads the list as it
  // stands and not a copy taken at the start.
  list->set(0, "A");  // a replacement is no structural change
  EXPECT_EQ(replaced->next(), HostValue("A"));
  list->add("c");
  EXPECT_EQ(failureDescription([&] { replaced->next(); }), "java.util.ConcurrentModificationException");
  // A new iterator is needed because the addition has already ended the last one. Sorting keeps
  // the size but moves the items, and that is enough to end an iterator.
  auto sorted = host.iterator();
  list->sort([](const std::string& x, const std::string& y) { return y.compare(x); });
  EXPECT_EQ(failureDescription([&] { sorted->next(); }), "java.util.ConcurrentModificationException");

  // This iterator outlives its list, so it must notice the destruction without reading the freed
  // items: hasNext answers false and next fails. The reference host dangles after the reset and is
  // not used again.
  auto orphan = host.iterator();
  list.reset();
  EXPECT_FALSE(orphan->hasNext());
  EXPECT_EQ(failureDescription([&] { orphan->next(); }), "java.util.ConcurrentModificationException");
}

}  // namespace
}  // namespace vesk::ui::toolkit
