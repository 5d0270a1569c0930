// The filtered and sorted views: one change per change of the source or of
// the rule, the source's order kept among equal items, writes refused, and a
// view that goes while its source lives on.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/base/failure.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "ui/toolkit/derived_lists.hpp"

namespace vesk::ui::toolkit {
namespace {

using Texts = ObservableList<std::string>;

// The view is compared as a whole list after each step, while a running count of change events
// shows that a step which alters nothing in the view is not announced.
TEST(DerivedListsTest, FilteredListFollowsSourceAndPredicateInOneStep) {
  auto source = std::make_shared<Texts>();
  source->addAll({"apple", "bean", "apricot"});
  auto view = FilteredList<std::string>::create(source);
  EXPECT_EQ(view->items().items(), (std::vector<std::string>{"apple", "bean", "apricot"}));

  // The count reaches 1 when the predicate drops "bean" and 2 when "apex" arrives; "corn" must
  // leave it at 2.
  int changes = 0;
  view->items().addChangeListener([&](const Texts::Change&) { ++changes; });
  view->setPredicate([](const std::string& text) { return text.starts_with("ap"); });
  EXPECT_EQ(view->items().items(), (std::vector<std::string>{"apple", "apricot"}));
  EXPECT_EQ(changes, 1);

  // "apex" passes the predicate and lands last because the view keeps the source's order, not an
  // alphabetical one.
  source->add("apex");
  source->add("corn");  // passes nothing: the view stays and says nothing
  EXPECT_EQ(view->items().items(), (std::vector<std::string>{"apple", "apricot", "apex"}));
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(view->getSource(), source);

  // failureOf runs the write and hands back what it threw, so the type can be checked: a derived
  // list is refused as an unsupported operation.
  const core::FailurePtr refused = core::failureOf([&] { view->items().add(std::string("x")); });
  ASSERT_NE(refused, nullptr);
  EXPECT_NE(dynamic_cast<const core::UnsupportedOperationFailure*>(refused.get()), nullptr);
}

// Without a comparator the view mirrors the source, both at the start and after the comparator is
// set back to null.
TEST(DerivedListsTest, SortedListIsStableAndFollowsABoundComparator) {
  auto source = std::make_shared<Texts>();
  source->addAll({"bb", "a", "cc", "d"});
  auto view = SortedList<std::string>::create(source);
  EXPECT_EQ(view->items().items(), source->items());

  using Comparator = SortedList<std::string>::Comparator;
  auto table = std::make_shared<SortedList<std::string>::ComparatorProperty>();
  // Bound while the table's property is still unset and before the listener is added, so the count
  // below covers just what later sets of the table and the source cause.
  view->comparatorProperty()->bind(table);
  int changes = 0;
  view->items().addChangeListener([&](const Texts::Change&) { ++changes; });
  // By length: equal lengths keep the source's order.
  table->set(std::make_shared<const Comparator>([](const std::string& a, const std::string& b) {
    // The sizes are made signed before subtracting: for "a" and "bb" the result must be -1, while
    // the unsigned difference would wrap to a huge value.
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
  }));
  // From bb, a, cc, d the lengths are 2, 1, 2, 1: the short ones move forward as a, d and the long
  // ones stay as bb, cc.
  EXPECT_EQ(view->items().items(), (std::vector<std::string>{"a", "d", "bb", "cc"}));
  EXPECT_EQ(changes, 1);

  // Replaces "bb", so the source is now e, a, cc, d; the new item has length 1 and comes before
  // "a" because it stands first in the source. This is the second change, and clearing the
  // comparator is the third.
  source->set(0, "e");
  EXPECT_EQ(view->items().items(), (std::vector<std::string>{"e", "a", "d", "cc"}));
  table->set(nullptr);
  EXPECT_EQ(view->items().items(), source->items());
  EXPECT_EQ(changes, 3);
}

// Checks ownership in both directions: a view keeps what it reads from alive, but the source does
// not keep its views alive.
TEST(DerivedListsTest, ViewsStackAndGoWhileTheSourceLives) {
  auto source = std::make_shared<ObservableList<core::execution::HostValue>>();
  source->addAll({core::execution::HostValue(std::string("b")), core::execution::HostValue(std::string("a"))});
  auto filtered = FilteredList<core::execution::HostValue>::create(source);
  // An aliasing pointer: it points at the filter's item list but shares ownership of the filter
  // itself, so whoever holds the list holds the filter that feeds it.
  std::shared_ptr<ObservableList<core::execution::HostValue>> filteredItems(filtered, &filtered->items());
  auto sorted = SortedList<core::execution::HostValue>::create(filteredItems);
  sorted->setComparator(std::make_shared<const SortedList<core::execution::HostValue>::Comparator>(
      [](const core::execution::HostValue& a, const core::execution::HostValue& b) {
        // compare() gives a negative, zero or positive number, which is the form the comparator
        // answers in.
        return a.toString().compare(b.toString());
      }));
  // After these two resets the sorted view's own source pointer is what still holds the filter;
  // without it the "0" added next would not get through.
  filtered.reset();
  filteredItems.reset();
  source->add(core::execution::HostValue(std::string("0")));
  // An assertion rather than an expectation, because the at() calls below rely on three items. The
  // source holds b, a, 0 and the view shows 0, a, b.
  ASSERT_EQ(sorted->items().size(), 3);
  EXPECT_EQ(sorted->items().at(0).toString(), "0");
  EXPECT_EQ(sorted->items().at(2).toString(), "b");

  // The weak pointer watches without owning, so it expires at the reset only if neither the source
  // nor a listener left on it holds the view.
  std::weak_ptr<SortedList<core::execution::HostValue>> gone = sorted;
  sorted.reset();
  EXPECT_TRUE(gone.expired());
  source->add(core::execution::HostValue(std::string("c")));  // reaches no view
  EXPECT_EQ(source->size(), 4);
}

}  // namespace
}  // namespace vesk::ui::toolkit
